// Seeds of the text_writer fuzz target: an option byte (bit 0 size 24, bits 1..4 colour,
// bits 5..7 the origin) and a rich text.
#include <string>
#include <string_view>

#include "tools/fuzz_seeds/seed_writers.h"

namespace {

void WriteTextWriterSeeds(const std::filesystem::path& folder) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the length of a literal, so texts with embedded NULs, such as
  // colour-operand-zero, stay whole; a conversion from const char* would stop at the first NUL.
  // Literals are split where a letter such as B or e follows a hex escape, because \x01B would
  // otherwise be read as one escape.
  const struct {
    const char* name;
    unsigned char option;
    std::string_view text;
  } seeds[] = {
      {"plain", 0x00, "Hello, world"sv},
      {"new-line", 0x02,
       "A\x01"
       "B\x01\x01"
       "C"sv},
      {"colour-entry", 0x04,
       "\x02\x03"
       "a\x02\x0C"
       "b\x02\x0D"
       "c"sv},
      {"colour-index", 0x06,
       "\x03\x05"
       "a\x03\xFF"
       "b"sv},
      {"sizes", 0x01,
       "\x05"
       "big\x04"
       "small"sv},
      {"money", 0x20, "gain \x06!"sv},
      {"item", 0x40, "got \x07\x02\x01 and \x07\x03\x01"sv},
      {"character-magic", 0x60, "\x08 learns \x09"sv},
      {"ignored-codes", 0x80,
       "\x0A\x0B\x10\x1F"
       "x"sv},
      {"gbk-pairs", 0xA1, "\xB0\xA1\xD6\xD0\xB9\xFA\x81\x40\xFE\xFE"sv},
      {"lead-before-end", 0xC0, "ab\xB0"sv},
      {"colour-operand-zero", 0x00,
       "\x02\x00"
       "A\x03\x00"
       "B"sv},
      {"trailing-colour-code", 0x00, "A\x03"sv},
      {"trailing-item-code", 0x00, "A\x07"sv},
      {"self-naming-item", 0xE0,
       "\x07\x01\x01"
       "end"sv},
      {"unknown-item", 0x00,
       "\x07\x00\x01"
       "Q"sv},
      {"long-name", 0x21, "\x07\x02\x01\x07\x02\x01\x07\x02\x01"sv},
      {"right-edge", 0xC0, std::string_view("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW")},
  };
  for (const auto& seed : seeds) {
    // The option byte comes first, as a one-character string so that 0x00 is kept. 0xA1, for
    // example, is size bit 1, colour 0 and origin 5.
    std::string input(1, static_cast<char>(seed.option));
    // Appending a string_view copies by length, NULs included.
    input += seed.text;
    qrvtools::WriteSeed(folder, seed.name, input);
  }
}

}  // namespace

QRV_SEED_WRITER("text_writer", WriteTextWriterSeeds);
