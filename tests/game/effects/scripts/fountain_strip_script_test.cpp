// The spark fountain and the chip strip (types 16 and 0) placed by a map's effect lines and by
// AddEffect in scenes the scene writer made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/effects/ground/chip_strip_effect.h"
#include "game/effects/sprites/marker_lines_effect.h"
#include "game/field/maps/map.h"
#include "tests/game/effects/scripts/effect_script_scene.h"

namespace effectscripts {
namespace {

using FountainStripScript = EffectScriptScene;

// The leader at cell (64, 50) puts the view's centre at (1040, 800), nearest the group-0 marker
// at (1032, 800), which shows at screen point (264, 176).
ScriptSceneOptions FountainView(bool enable3D) {
  // Both fountain paths share this view; enable3D alone selects between the software drawing,
  // checked by pixels, and the device drawing, checked by its log.
  ScriptSceneOptions options;
  options.leaderX = 64;
  options.leaderY = 50;
  options.enable3D = enable3D;
  return options;
}
// Reaches 64 pixels to either side of the marker's screen point (264, 176), 128 above it and 32
// below.
constexpr RECT kAroundTheFountain{200, 48, 328, 208};

TEST_F(FountainStripScript, TheFountainFromTheMapDrawsItsSparksOverTheMarker) {
  // The reference run has the same view and frame count but no effect line, so a pixel difference
  // later can only come from the fountain.
  Enter(PlainMap(""), "init: StartMapEffects\n Return\n", {}, FountainView(false));
  bench().RunFrames(20);
  const std::vector<std::uint16_t> plain = bench().BackPixels(kAroundTheFountain);

  Enter(PlainMap(EffectLine(16)),
        "init: StartMapEffects\n Return\n"
        "pass: SendEffectMessage 275, 9, 1, 0, 0\n Return\n",
        {"pass"}, FountainView(false));
  auto* fountain = Find<MarkerLinesEffect>();
  ASSERT_NE(fountain, nullptr);
  ASSERT_TRUE(fountain->Ready());
  EXPECT_EQ(MarkerLinesEffect::NearestMarker(0, bench().map().scrollX, bench().map().scrollY), 0);
  bench().RunFrames(20);
  EXPECT_NE(bench().BackPixels(kAroundTheFountain), plain);
  // It takes no messages: everything passes and word 0 comes back.
  EXPECT_EQ(RunScript(0), 9);
}

TEST_F(FountainStripScript, OnTheDevicePathTheFountainIsTheSampleTexturesEnvelope) {
  Enter(PlainMap(EffectLine(16)), "init: StartMapEffects\n Return\n", {}, FountainView(true));
  ASSERT_NE(Find<MarkerLinesEffect>(), nullptr);
  EXPECT_EQ(game().layerPictures[MarkerLinesEffect::kPictureLayer], MarkerLinesEffect::kPicture);
  bench().RunFrames(3);
  // Three frames must log this exact draw three times, so the fountain is drawn once per frame,
  // neither skipped nor doubled.
  EXPECT_EQ(
      std::count(bench().deviceLog().begin(), bench().deviceLog().end(), "draw 4 144 768 -> 0"), 3);
}

TEST_F(FountainStripScript, AFountainAddedWithZeroParametersIsGroupZerosFountain) {
  Enter(PlainMap(""), "init: AddEffect 16\n StartMapEffects\n Return\n", {}, FountainView(false));
  bench().RunFrames(20);
  // The pixels are copied out, and the fountain's own checks are made, before the second Enter
  // replaces this scene.
  const std::vector<std::uint16_t> added = bench().BackPixels(kAroundTheFountain);
  auto* fountain = Find<MarkerLinesEffect>();
  ASSERT_NE(fountain, nullptr);
  EXPECT_TRUE(fountain->Ready());
  EXPECT_EQ(fountain->Group(), 0);

  Enter(PlainMap(EffectLine(16)), "init: StartMapEffects\n Return\n", {}, FountainView(false));
  bench().RunFrames(20);
  // Exact equality also requires the sparks to run identically after each Enter; a random state
  // carried over from the first scene would break it.
  EXPECT_EQ(bench().BackPixels(kAroundTheFountain), added);
}

// Blocks 0..2 of cell rows 80..83 hold chips 2 and 3; block 3 starts with chip 0, so three
// images; cell (5, 81) names a chip the map does not hold.
const std::string kStripCells =
    "rect 0 80 12 4 2\nrect 2 80 2 4 3\nrect 12 80 4 4 0\nrect 5 81 1 1 4000\n";

TEST_F(FountainStripScript, TheStripFromTheMapCopiesTheBlocksAtPrepare) {
  Enter(PlainMap(kStripCells + EffectLine(0, {7})),
        "init: StartMapEffects\n Return\n"
        "pass: SendEffectMessage 8, -5, 0, 0, 0\n Return\n",
        {"pass"});
  auto* strip = Find<ChipStripEffect>();
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(strip->Ready());
  EXPECT_EQ(strip->Marker(), -1);
  EXPECT_EQ(strip->Parameter(), 7);
  // Block 3 begins at cell column 4 x 3 = 12, where chip 0 ends the strip, so only blocks 0 to 2
  // become images.
  ASSERT_EQ(strip->Count(), 3);
  const Map& map = bench().map();
  for (std::int32_t i = 0; i < 3; ++i) {
    for (std::int32_t y = 0; y < 64; ++y) {
      for (std::int32_t x = 0; x < 64; ++x) {
        // The images are stacked downwards in a picture 64 pixels wide. For i = 1, x = 20, y = 17
        // the index is (64 + 17) x 64 + 20 = 5204, and the cell is (4 + 1, 80 + 1) = (5, 81), the
        // one with the unknown chip.
        const std::uint16_t shown = strip->Picture()[(64 * i + y) * 64 + x];
        const std::int32_t chip = map.Cell(4 * i + x / 16, 80 + y / 16).lower;
        const std::uint16_t* pixels = map.ChipPixels(chip);
        // A chip without pixels must leave zeros in the picture, not what was there before or a
        // neighbour's pixels.
        const std::uint16_t expected = pixels != nullptr ? pixels[(y % 16) * 16 + x % 16] : 0;
        // ASSERT stops at the first wrong pixel; EXPECT could report up to 3 x 64 x 64 = 12288
        // failures.
        ASSERT_EQ(shown, expected) << i << " " << x << "," << y;
      }
    }
  }
  // Confirms that the loop really met the missing chip, so its zero branch was tested.
  EXPECT_EQ(map.ChipPixels(4000), nullptr);
  bench().RunFrames(3);
  // A negative word 0 must come back with its sign intact.
  EXPECT_EQ(RunScript(0), -5);
}

TEST_F(FountainStripScript, AStripAddedWithZeroParametersMakesTheSameImages) {
  // The map holds the same cells but no effect line, so the strip can only come from AddEffect.
  Enter(PlainMap(kStripCells), "init: AddEffect 0\n StartMapEffects\n Return\n");
  ASSERT_EQ(effectCount(), 1);
  auto* strip = dynamic_cast<ChipStripEffect*>(effect(0));
  ASSERT_NE(strip, nullptr);
  // The parameter is 0 here and 7 in the map's version, yet the count stays 3: it depends on the
  // cells, not on the parameter.
  EXPECT_EQ(strip->Parameter(), 0);
  EXPECT_EQ(strip->Count(), 3);
  bench().RunFrames(3);
}

}  // namespace
}  // namespace effectscripts
