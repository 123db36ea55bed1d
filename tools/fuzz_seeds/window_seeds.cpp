// Seeds of the script_windows fuzz target: operations, then 0xFF 0xFF and the frame input
// (3 bytes a frame), then 0xFF 0xFF and NUL-separated texts.
#include <cstdint>
#include <string>

#include "tools/fuzz_seeds/seed_text.h"
#include "tools/fuzz_seeds/seed_writers.h"

namespace {

// Operation byte 0, the placement and size, then the cancel value and row count. The braces build
// a two-character string from the two bytes; parentheses would mean a repeat count and a
// character. A cancel of -1 is stored as 0xFF.
std::string Choice(std::uint32_t x, std::uint32_t y, std::uint32_t columns, std::uint32_t lines,
                   std::int8_t cancel, std::uint8_t rows) {
  return std::string(1, '\0') + U16(x) + U16(y) + U16(columns) + U16(lines) +
         std::string{static_cast<char>(cancel), static_cast<char>(rows)};
}

// The mask goes out as two halves, low one first: 0x5 gives 5 and then 0. `items` is a number in
// one byte; the texts themselves come in the last part of the seed.
std::string Ask(std::int8_t result, std::int8_t cancel, std::uint32_t mask, std::uint8_t items) {
  return std::string{'\x02', static_cast<char>(result), static_cast<char>(cancel)} +
         U16(mask & 0xFFFF) + U16(mask >> 16) + std::string(1, static_cast<char>(items));
}

std::string Frames(std::uint8_t n) { return std::string{'\x03', static_cast<char>(n)}; }

// The parts are std::string, so NUL bytes inside them survive the joining.
std::string Seed(const std::string& ops, const std::string& input, const std::string& texts) {
  return ops + "\xFF\xFF" + input + "\xFF\xFF" + texts;
}

// One frame: key choice (1 up, 2 down, 5 decide, 6 click, 10 cancel), pointer mode, x, y.
std::string WindowKey(std::uint8_t key, bool pointer = false, std::uint8_t x = 100,
                      std::uint8_t y = 100) {
  // Bit 5 carries the pointer mode above the key choice, so key 6 with the pointer is 0x26. x and
  // y are written in either mode, which keeps a frame at 3 bytes.
  return std::string{static_cast<char>(key | (pointer ? 0x20 : 0)), static_cast<char>(x),
                     static_cast<char>(y)};
}

// Each copy ends in its own NUL: Rows(3, "ROW") is 12 bytes, and n = 0 gives an empty string.
std::string Rows(int n, const std::string& text) {
  std::string all;
  for (int i = 0; i < n; ++i) all += text + std::string(1, '\0');
  return all;
}

void WriteWindowSeeds(const std::filesystem::path& folder) {
  using qrvtools::WriteSeed;
  WriteSeed(folder, "choice-at-origin",
            Seed(Choice(0, 0, 12, 3, -1, 3) + Frames(6), WindowKey(0) + WindowKey(2) + WindowKey(5),
                 Rows(3, "ROW")));
  WriteSeed(
      folder, "choice-far-off",
      Seed(Choice(40, 30, 20, 5, 2, 5) + Frames(4), WindowKey(0) + WindowKey(10), Rows(5, "FAR")));
  WriteSeed(folder, "choice-past-right-bottom",
            Seed(Choice(30, 18, 40, 6, 0, 6) + Frames(4),
                 WindowKey(0, true, 200, 200) + WindowKey(6, true, 200, 200),
                 Rows(6,
                      "\x02\x03"
                      "EDGE\x01")));
  WriteSeed(folder, "choice-largest-placement",
            Seed(Choice(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, -1, 2) + Frames(3), "", Rows(2, "X")));
  WriteSeed(folder, "choice-no-rows",
            Seed(Choice(2, 14, 12, 3, -1, 0) + Frames(4),
                 WindowKey(0) + WindowKey(10) + WindowKey(5), ""));
  WriteSeed(folder, "choice-40-rows",
            Seed(Choice(1, 1, 8, 10, 5, 40) + Frames(8), "", Rows(40, "R")));
  // The braces keep the second byte, 0; a plain literal converted to std::string would end before
  // it.
  WriteSeed(folder, "notice-70",
            Seed(std::string{'\x01', '\x00'}, WindowKey(0) + WindowKey(5), std::string(70, 'N')));
  WriteSeed(folder, "notice-200",
            Seed(std::string{'\x01', '\x01'}, WindowKey(0) + WindowKey(5), std::string(200, 'W')));
  WriteSeed(folder, "ask-yes-no",
            Seed(Ask(0, 1, 3, 0), WindowKey(0) + WindowKey(2) + WindowKey(5), "\x02\x05Save?"));
  WriteSeed(folder, "ask-40-items-row-35",
            Seed(Ask(35, 2, 0xFFFFFFFF, 40), WindowKey(0) + WindowKey(5) + WindowKey(10),
                 "Pick\x01" + Rows(40, "ITEM")));
  // Four \x01 codes split the prompt into five lines; the NUL after it separates it from the first
  // row.
  WriteSeed(folder, "ask-five-line-prompt-20-items",
            Seed(Ask(0, 0, 0x5, 20),
                 WindowKey(0, true, 120, 150) + WindowKey(6, true, 120, 150) + WindowKey(10),
                 "L1\x01L2\x01L3\x01L4\x01L5 long line of text" + std::string(1, '\0') +
                     Rows(20, "CHOICE")));
  // No NUL follows the text, so the seed's last byte is the lead byte 0xB0 with no partner.
  WriteSeed(folder, "lead-byte-at-end",
            Seed(Ask(0, 0, 1, 1) + std::string{'\x01', '\x00'}, "", "ab\xB0"));
}

}  // namespace

QRV_SEED_WRITER("script_windows", WriteWindowSeeds);
