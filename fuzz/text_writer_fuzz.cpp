// text_writer: the input is one option byte and a rich text. Option bit 0 picks the writer's
// size (16 or 24), bits 1..4 its colour, bits 5..7 an origin near an edge of the target. The
// text is copied into an exactly sized block followed by three zero bytes, so that an operand
// of a trailing code stays inside the block and any read beyond it is a finding. TextWriter::Step
// runs with a 64-byte scratch until the text ends, then TextWriter::Draw, DrawText and
// DrawTextCentered take the same bytes, all through the in-process RGB565 DrawFont into a
// canary-guarded 640x480 target. The inserted names hold control codes, GBK pairs, a trailing
// lead byte and 300 bytes of text; item key 0 names itself.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz/canary_target.h"
#include "fuzz/fake_glyphs.h"
#include "fuzz/rgb565_screen.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/core/text/text_draw.h"
#include "game/core/text/text_inserts.h"
#include "game/core/text/text_writer.h"
#include "tests/support/fake_glyph_source.h"

namespace {

constexpr std::size_t kScratch = 64;

struct Origin {
  std::int32_t x;
  std::int32_t y;
};
constexpr Origin kOrigins[8] = {{0, 0},   {620, 0},   {0, 470},   {630, 470},
                                {-5, 10}, {300, 200}, {636, 100}, {100, 476}};

class NastyInserts : public TextInserts {
 public:
  NastyInserts()
      : names_{std::string("\x07\x01\x01"
                           "\x06\x08\x09self",
                           10),
               std::string(300, 'w'), "lead at the end\xB0",
               std::string("\x02\x0C\x03\xC8\x05\xB0\xA1\x01\x04\xD6\xD0\x1F", 12),
               std::string("\x07\xFF\xFF\x02", 4)} {}

  std::int32_t MoneyGain() const override { return INT_MIN; }
  std::int32_t LearnedCharacter() const override { return 1; }
  std::int32_t LearnedMagic() const override { return 3; }
  std::string_view ItemName(std::int32_t key) const override { return Name(key); }
  std::string_view CharacterName(std::int32_t number) const override { return Name(number); }
  std::string_view MagicName(std::int32_t number) const override { return Name(number); }

 private:
  std::string_view Name(std::int32_t number) const {
    if (number < 0 || number >= static_cast<std::int32_t>(std::size(names_))) return {};
    return names_[number];
  }

  std::string names_[5];
};

CanaryTarget* target = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  BindRgb565Screen();
  UseFakeGlyphs();
  static std::vector<SpriteChip> chips(80);
  for (std::size_t k = 0; k < chips.size(); ++k) {
    for (auto& row : chips[k].rows) {
      for (auto& pixel : row.pixels) pixel = static_cast<std::uint16_t>(0x8410 + 33 * k);
    }
  }
  SetGlyphColourChips(chips);
  static NastyInserts inserts;
  SetTextInserts(&inserts);
  target = new CanaryTarget;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t option = data[0];
  const std::size_t length = size - 1;
  const auto block = std::make_unique<char[]>(length + 3);
  std::memcpy(block.get(), data + 1, length);
  std::memset(block.get() + length, 0, 3);
  const char* text = block.get();
  const Origin origin = kOrigins[option >> 5];
  const std::int32_t colour = option >> 1 & 15;

  TextWriter writer;
  writer.SetOrigin(origin.x, origin.y);
  writer.size = (option & 1) != 0 ? 24 : 16;
  writer.colour = colour;
  writer.lineHeight = 20;
  char scratch[kScratch];
  // Each byte of the text gives at most one character, or an insert of at most a scratch of
  // them: more steps than that would never end.
  const std::size_t bound = (length + 1) * kScratch + 16;
  std::size_t steps = 0;
  for (const char* p = text; p != nullptr; ++steps) {
    Require(steps <= bound);
    p = writer.Step(target->Info(), p, scratch, nullptr);
  }
  TextWriter other;
  other.SetOrigin(origin.x, origin.y);
  other.Draw(target->Info(), text);
  SetFontSize(writer.size);
  DrawText(target->Info(), origin.x, origin.y, colour, text);
  DrawTextCentered(target->Info(), origin.x, 640, origin.y, colour, text);
  SetFontSize(16);
  target->RequireUnchangedOutside(RECT{0, 0, 640, 480});
  return 0;
}
