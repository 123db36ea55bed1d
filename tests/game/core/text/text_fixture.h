#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "game/core/text/text_inserts.h"
#include "tests/support/fake_glyph_source.h"
#include "tests/support/temp_folder.h"

// The font object set up as the run does (sample glyph tables) with a fake glyph source for
// every other code, 80 colour chips of the test's own (chip k filled with pixel 0x1000 + k), and
// the screen table's DrawFont recording each call.
namespace qrvtest {

struct GlyphCall {
  std::int32_t x;
  std::int32_t y;
  std::int32_t size;
  std::int32_t chip;                // index among the colour chips, -1 for another pattern
  std::vector<std::uint8_t> glyph;  // |size| rows of whole bytes

  bool operator==(const GlyphCall& other) const = default;
};
void PrintTo(const GlyphCall& call, std::ostream* out);

// Insert values of the test's own; unknown numbers give empty names.
class FakeInserts : public TextInserts {
 public:
  std::int32_t MoneyGain() const override { return gold; }
  std::int32_t LearnedCharacter() const override { return character; }
  std::int32_t LearnedMagic() const override { return magic; }
  std::string_view ItemName(std::int32_t key) const override { return Find(items, key); }
  std::string_view CharacterName(std::int32_t number) const override {
    return Find(characters, number);
  }
  std::string_view MagicName(std::int32_t number) const override { return Find(magics, number); }

  std::int32_t gold = 0;
  std::int32_t character = 0;
  std::int32_t magic = 0;
  std::map<std::int32_t, std::string> items;
  std::map<std::int32_t, std::string> characters;
  std::map<std::int32_t, std::string> magics;

 private:
  static std::string_view Find(const std::map<std::int32_t, std::string>& names,
                               std::int32_t number) {
    const auto found = names.find(number);
    return found == names.end() ? std::string_view() : std::string_view(found->second);
  }
};

class TextFixture : public ::testing::Test {
 public:
  static constexpr std::size_t kChipCount = 80;

 protected:
  TextFixture();
  ~TextFixture() override;

  // The calls recorded so far.
  static std::vector<GlyphCall>& Calls();
  // Where each recorded call drew: (x, y, size, chip).
  static std::vector<std::vector<std::int32_t>> Drawn();
  // DrawFont also draws into the target through the in-process RGB565 routine when set.
  static void DrawForReal(bool draw);

  TempFolder temp_;
  FakeGlyphSource source_;
  std::vector<SpriteChip> chips_;
  std::span<const SpriteChip> previousChips_;
  ScreenDriver previousTable_;
  LockInfo surface_;
  std::vector<std::uint16_t> pixels_;
};

}  // namespace qrvtest
