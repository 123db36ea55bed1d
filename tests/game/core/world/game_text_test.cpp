// The game object hands its system chips and live state to text while it lives.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include "game/core/graphics/chip_set.h"
#include "game/core/text/text_draw.h"
#include "game/core/text/text_inserts.h"
#include "game/core/world/game.h"
#include "tests/game/core/world/world_fixture.h"

namespace worldtest {
namespace {

// Its money answer of -7 matches neither gold value the test sets (1234 and 5), so an answer that
// came from here could not pass for the game's.
class OuterInserts final : public TextInserts {
 public:
  std::int32_t MoneyGain() const override { return -7; }
  std::int32_t LearnedCharacter() const override { return -1; }
  std::int32_t LearnedMagic() const override { return -1; }
  std::string_view ItemName(std::int32_t) const override { return {}; }
  std::string_view CharacterName(std::int32_t) const override { return {}; }
  std::string_view MagicName(std::int32_t) const override { return {}; }
};

TEST(GameText, TheGameInstallsItsGlyphColoursAndInsertsAndPutsBackTheOuterOnes) {
  WorldGlobals globals;
  const SpriteChip outerChips[65] = {};
  OuterInserts outerInserts;
  // Both setters return what was installed before. The test keeps it to put back at the end, so
  // later tests find the same chips and inserts.
  const std::span<const SpriteChip> before = SetGlyphColourChips(outerChips);
  TextInserts* const insertsBefore = SetTextInserts(&outerInserts);
  {
    // The block bounds the game's life: the checks after its closing brace see what its destructor
    // put back.
    TestGame game;
    EXPECT_EQ(WindowManager::Instance(), game.windowManager);
    const std::span<const SpriteChip> chips = GlyphColourChips();
    EXPECT_EQ(chips.data(), game.systemChips->chips);
    EXPECT_EQ(chips.size(), static_cast<std::size_t>(game.systemChips->chipCount));
    // The sample system chips carry the glyph colours from chip 64 on.
    ASSERT_GT(chips.size(), static_cast<std::size_t>(kGlyphColourChip + 8));
    // Nine colours, chips 64 to 72; the size check above keeps the last index in range.
    for (int c = 0; c < 9; ++c) {
      const SpriteChip& chip = chips[kGlyphColourChip + c];
      EXPECT_NE(chip.rows[0].pixels[0], chip.rows[15].pixels[0]) << "a gradient, colour " << c;
    }

    TextInserts* const inserts = CurrentTextInserts();
    ASSERT_NE(inserts, nullptr);
    ASSERT_NE(inserts, &outerInserts);
    game.state->GetGold = 1234;
    EXPECT_EQ(inserts->MoneyGain(), 1234);
    // A second value after the inserts were fetched shows that they read the live state, not a
    // copy taken when the game was built.
    game.state->GetGold = 5;
    EXPECT_EQ(inserts->MoneyGain(), 5);
  }
  EXPECT_EQ(GlyphColourChips().data(), outerChips);
  // Nor does the game leave its window manager behind as the one manager.
  EXPECT_EQ(WindowManager::Instance(), nullptr);
  EXPECT_EQ(CurrentTextInserts(), &outerInserts);
  SetGlyphColourChips(before);
  SetTextInserts(insertsBefore);
}

}  // namespace
}  // namespace worldtest
