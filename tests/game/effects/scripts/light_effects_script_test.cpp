// The chip lights, light presets and wandering lights (types 7, 9 and 21) placed by a map's
// effect lines under the light map (type 6) and by AddEffect, driven by a scene's scripts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/effects/lighting/chip_light_effect.h"
#include "game/effects/lighting/light_map.h"
#include "game/effects/lighting/map_light_preset_effect.h"
#include "game/effects/sprites/wandering_light_effect.h"
#include "game/field/maps/layered_chip_map.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tests/game/effects/scripts/effect_script_scene.h"

namespace effectscripts {
namespace {

using LightEffectsScript = EffectScriptScene;

// The light map of these scenes: ambient darkness 200, no leader or actor lights, so its grid
// holds only what the other effects add. Listed after them, it asks once they have moved.
const std::string kDarkness = EffectLine(6, {0, 0, 0, 200});

// The light map's grid values.
std::vector<std::int32_t> LightValues(const LightMap& map) {
  return std::vector<std::int32_t>(map.Grid().Values(), map.Grid().Values() + kLightPoints);
}

// A light map prepared with the scenes' parameters and given `lights` (x, y, strength, radius).
std::vector<std::int32_t> ExpectedLightValues(
    const std::vector<std::vector<std::int32_t>>& lights) {
  SceneEffectParams params{};
  params.value[3] = 200;
  auto* expected = ArenaNew<LightMap>(params);
  expected->Prepare();
  for (const std::vector<std::int32_t>& l : lights) expected->AddLight(l[0], l[1], l[2], l[3]);
  return LightValues(*expected);
}

// Lanterns: chip 5 at three cells in the view and one below it; the chip light of the map is
// chip 5 of the lower bank, strength 10 with a pulse of 40 over 8 frames, radius 32.
TEST_F(LightEffectsScript, ChipLightsFromTheMapLightTheDarknessAndIgnoreAScriptsMessageEight) {
  const std::string map = PlainMap(
      "rect 25 15 1 1 5\nrect 30 15 1 1 5\nrect 28 20 1 1 5\n"
      "rect 28 90 1 1 5\n" +
      EffectLine(7, {0, 5, 10, 32, 40, 8}) + kDarkness);
  Enter(map,
        "init: StartMapEffects\n Return\n"
        "lights: SendEffectMessage 8, 41, 0, 0, 0\n Return\n"
        "work: SetWork 9, [-3 =]\n SendEffectMessageWork 8, 9, 9, 9, 9\n Return\n",
        {"lights", "work"});
  ASSERT_EQ(effectCount(), 2);
  auto* lights = Find<ChipLightEffect>();
  auto* darkness = Find<LightMap>();
  ASSERT_NE(lights, nullptr);
  ASSERT_NE(darkness, nullptr);
  ASSERT_TRUE(lights->Ready());
  // Row by row, then column by column.
  ASSERT_EQ(lights->Count(), 4);
  EXPECT_EQ(lights->Points()[0].x, 25 * 16 + 8);
  EXPECT_EQ(lights->Points()[0].y, 15 * 16 + 8);
  EXPECT_EQ(lights->Points()[1].x, 30 * 16 + 8);
  EXPECT_EQ(lights->Points()[2].y, 20 * 16 + 8);
  EXPECT_EQ(lights->Points()[3].y, 90 * 16 + 8);

  // Frame 4 of the 8-frame saw: the strength is the base, -10.
  bench().RunFrames(4);
  ASSERT_EQ(lights->Strength(state().Time), -10);
  const SortedTileMap* tiles = bench().sorted();
  ASSERT_NE(tiles, nullptr);
  const std::int32_t ox = tiles->scrollX & ~15;
  const std::int32_t oy = tiles->scrollY & ~15;
  std::vector<std::vector<std::int32_t>> expected;
  lights->ForEachLight(ox, oy, state().Time,
                       [&](std::int32_t x, std::int32_t y, std::int32_t s, std::int32_t r) {
                         expected.push_back({x, y, s, r});
                       });
  // The three lanterns near the view, not the one far below.
  ASSERT_EQ(expected.size(), 3u);
  const std::vector<std::int32_t> lit = LightValues(*darkness);
  EXPECT_EQ(lit, ExpectedLightValues(expected));
  EXPECT_NE(lit, ExpectedLightValues({}));

  // From a script, message 8 has no light map attached: nothing is added, the words pass.
  EXPECT_EQ(RunScript(0), 41);
  EXPECT_EQ(RunScript(1), -3);
  EXPECT_EQ(LightValues(*darkness), lit);
}

TEST_F(LightEffectsScript, ChipLightsAddedWithZeroParametersRunWithAPeriodOfOneFrame) {
  Enter(PlainMap("rect 25 15 2 1 0\n" + kDarkness),
        "init: AddEffect 7\n StartMapEffects\n Return\n");
  ASSERT_EQ(effectCount(), 2);
  auto* lights = dynamic_cast<ChipLightEffect*>(effect(0));
  ASSERT_NE(lights, nullptr);
  EXPECT_TRUE(lights->Ready());
  EXPECT_EQ(lights->Period(), 1);
  EXPECT_EQ(lights->Chip(), 0);
  EXPECT_EQ(lights->Count(), 2);
  bench().RunFrames(120);
  // Radius 0 and strength 0: the darkness stays as it is.
  EXPECT_EQ(LightValues(*Find<LightMap>()), ExpectedLightValues({}));
}

// Presets: A = p(3i), B = p(3i + 1) x 16 + p(3i + 2).
const std::vector<std::int32_t> kPresetParams = {40, 2, 3, 60, 4, 5, 80, 6, 7, 100, 8, 9};

TEST_F(LightEffectsScript, PresetsApplyTheFirstAtStartAndAnyFromAScriptOnASortedMap) {
  Enter(PlainMap(EffectLine(9, kPresetParams)),
        "init: StartMapEffects\n Return\n"
        "second: SendEffectMessage 266, 2, 0, 0, 0\n Return\n"
        "work: SetWork 3, [1 =]\n SendEffectMessageWork 266, 3, 0, 0, 0\n Return\n"
        "bad: SendEffectMessage 266, -1, 0, 0, 0\n SendEffectMessage 266, 4, 0, 0, 0\n"
        " SendEffectMessage 266, 1000, 0, 0, 0\n Return\n",
        {"second", "work", "bad"});
  ASSERT_NE(Find<MapLightPresetEffect>(), nullptr);
  const SortedTileMap* tiles = bench().sorted();
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles->fogLevel, 40);
  EXPECT_EQ(tiles->fogLine, 2 * 16 + 3);
  bench().RunFrames(2);
  // The effect stops 266 and leaves word 0 for the result register.
  EXPECT_EQ(RunScript(0), 2);
  EXPECT_EQ(tiles->fogLevel, 80);
  EXPECT_EQ(tiles->fogLine, 6 * 16 + 7);
  EXPECT_EQ(RunScript(1), 1);
  EXPECT_EQ(tiles->fogLevel, 60);
  EXPECT_EQ(tiles->fogLine, 4 * 16 + 5);
  // Outside the four presets nothing changes.
  EXPECT_EQ(RunScript(2), 1000);
  EXPECT_EQ(tiles->fogLevel, 60);
  EXPECT_EQ(tiles->fogLine, 4 * 16 + 5);
  bench().RunFrames(2);
}

TEST_F(LightEffectsScript, PresetsSetTheLightOfALayeredMap) {
  ScriptSceneOptions options;
  options.sceneKind = 0;
  Enter(PlainMap(EffectLine(9, kPresetParams)),
        "init: StartMapEffects\n Return\n"
        "last: SendEffectMessage 266, 3, 0, 0, 0\n Return\n",
        {"last"}, options);
  auto* layered = dynamic_cast<LayeredChipMap*>(&bench().map());
  ASSERT_NE(layered, nullptr);
  EXPECT_EQ(layered->lightHeight, 2 * 16 + 3);
  EXPECT_EQ(layered->lightLevels[0], 40);
  EXPECT_EQ(RunScript(0), 3);
  EXPECT_EQ(layered->lightHeight, 8 * 16 + 9);
  EXPECT_EQ(layered->lightLevels[0], 100);
  bench().RunFrames(2);
}

TEST_F(LightEffectsScript, PresetsAddedWithZeroParametersApplyZeros) {
  Enter(PlainMap(""),
        "init: AddEffect 9\n StartMapEffects\n Return\n"
        "again: SendEffectMessage 266, 3, 0, 0, 0\n Return\n",
        {"again"});
  ASSERT_EQ(effectCount(), 1);
  const SortedTileMap* tiles = bench().sorted();
  EXPECT_EQ(tiles->fogLevel, 0);
  EXPECT_EQ(tiles->fogLine, 0);
  EXPECT_EQ(RunScript(0), 3);
  EXPECT_EQ(tiles->fogLevel, 0);
  bench().RunFrames(120);
}

// Six glows placed in the view at Prepare, drifting, each a light of the darkness.
TEST_F(LightEffectsScript, WanderingLightsFromTheMapDriftInTheViewAndLightTheDarkness) {
  Enter(PlainMap(EffectLine(21) + kDarkness),
        "init: StartMapEffects\n Return\n"
        "lights: SendEffectMessage 8, 7, 0, 0, 0\n Return\n",
        {"lights"});
  auto* wanderers = Find<WanderingLightEffect>();
  auto* darkness = Find<LightMap>();
  ASSERT_NE(wanderers, nullptr);
  ASSERT_NE(darkness, nullptr);
  ASSERT_TRUE(wanderers->Ready());
  const SortedTileMap* tiles = bench().sorted();
  ASSERT_NE(tiles, nullptr);
  std::vector<std::int32_t> startX;
  for (int i = 0; i < WanderingLightEffect::kWanderers; ++i) {
    const WanderingLightEffect::Wanderer& w = wanderers->WandererAt(i);
    EXPECT_GE(w.x - tiles->scrollX, 0) << i;
    EXPECT_LE(w.x - tiles->scrollX, 512) << i;
    EXPECT_GE(w.y - tiles->scrollY, 0) << i;
    EXPECT_LE(w.y - tiles->scrollY, 320) << i;
    startX.push_back(w.x * 65'536 + w.y);
  }

  bench().RunFrames(60);
  int moved = 0;
  for (int i = 0; i < WanderingLightEffect::kWanderers; ++i) {
    const WanderingLightEffect::Wanderer& w = wanderers->WandererAt(i);
    moved += w.x * 65'536 + w.y != startX[static_cast<std::size_t>(i)] ? 1 : 0;
  }
  EXPECT_GT(moved, 0);
  // The glows went into the map's tile lists.
  EXPECT_GT(bench().NodesUsed(), 0u);

  std::vector<std::vector<std::int32_t>> expected;
  wanderers->ForEachLight(tiles->scrollX & ~15, tiles->scrollY & ~15,
                          [&](std::int32_t x, std::int32_t y, std::int32_t s, std::int32_t r) {
                            expected.push_back({x, y, s, r});
                          });
  EXPECT_FALSE(expected.empty());
  const std::vector<std::int32_t> lit = LightValues(*darkness);
  EXPECT_EQ(lit, ExpectedLightValues(expected));
  // A script's message 8 carries no light map.
  EXPECT_EQ(RunScript(0), 7);
  EXPECT_EQ(LightValues(*darkness), lit);
}

TEST_F(LightEffectsScript, WanderingLightsAddedByAScriptWorkAsTheMapsDo) {
  Enter(PlainMap(kDarkness), "init: AddEffect 21\n StartMapEffects\n Return\n");
  ASSERT_EQ(effectCount(), 2);
  auto* wanderers = dynamic_cast<WanderingLightEffect*>(effect(0));
  ASSERT_NE(wanderers, nullptr);
  EXPECT_TRUE(wanderers->Ready());
  bench().RunFrames(120);
  EXPECT_GT(bench().NodesUsed(), 0u);
}

}  // namespace
}  // namespace effectscripts
