// The falling flakes and the wandering wisps (types 25 and 22) placed by a map's effect lines
// and by AddEffect, driven by a scene's scripts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/world/actor_links.h"
#include "game/effects/lighting/light_map.h"
#include "game/effects/sprites/gradient_sprite_effect.h"
#include "game/effects/weather/falling_particle_effect.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tests/game/effects/scripts/effect_script_scene.h"

namespace effectscripts {
namespace {

using FlakesWispsScript = EffectScriptScene;

// Counts over the whole fixed pool of kFlakes sprites, live or not, so hidden and live flakes
// should add up to kFlakes: 24 live ones leave kFlakes - 24 hidden.
int FlakeSceneHiddenSprites(const FallingParticleEffect& flakes) {
  int hidden = 0;
  for (int i = 0; i < FallingParticleEffect::kFlakes; ++i) {
    hidden += (flakes.Sprites()[i].flags & OverlaySprite::kHidden) != 0 ? 1 : 0;
  }
  return hidden;
}

// The 200 in the fourth parameter must match params.value[3] of the light map built for comparison
// below, or the two grids differ before a light is added.
const std::string kWispDarkness = EffectLine(6, {0, 0, 0, 200});

// Returns a copy of the kLightPoints grid values, so a result kept by a test stays a snapshot when
// the map's grid changes later.
std::vector<std::int32_t> WispSceneLightValues(const LightMap& map) {
  return std::vector<std::int32_t>(map.Grid().Values(), map.Grid().Values() + kLightPoints);
}

TEST_F(FlakesWispsScript, FlakesFromTheMapFallWhenAScriptAsksForThem) {
  Enter(PlainMap(EffectLine(25)),
        "init: StartMapEffects\n Return\n"
        "snow: SendEffectMessage 274, 24, 0, 0, 0\n Return\n"
        "work: SetWork 9, [0 =]\n SendEffectMessageWork 274, 9, 9, 9, 9\n Return\n",
        {"snow", "work"});
  ASSERT_EQ(effectCount(), 1);
  auto* flakes = Find<FallingParticleEffect>();
  ASSERT_NE(flakes, nullptr);
  ASSERT_TRUE(flakes->Ready());
  // With no parameters on the effect line and no message yet, nothing may fall, however many
  // frames run.
  bench().RunFrames(10);
  EXPECT_EQ(flakes->LiveCount(), 0);
  EXPECT_EQ(FlakeSceneHiddenSprites(*flakes), FallingParticleEffect::kFlakes);

  // The message leaves its word 0 in the result register.
  EXPECT_EQ(RunScript(0), 24);
  // The target changes with the message itself, before a frame runs; the live count is checked
  // only after the frames that follow.
  EXPECT_EQ(flakes->TargetCount(), 24);
  bench().RunFrames(200);
  EXPECT_EQ(flakes->LiveCount(), 24);
  EXPECT_EQ(FlakeSceneHiddenSprites(*flakes), FallingParticleEffect::kFlakes - 24);

  // From a work word: 0 lets them all fall out.
  EXPECT_EQ(RunScript(1), 0);
  // Lowering the target does not have to remove live flakes at once, so the test gives them 400
  // frames to leave the view before it expects an empty pool.
  bench().RunFrames(400);
  EXPECT_EQ(flakes->LiveCount(), 0);
  EXPECT_EQ(FlakeSceneHiddenSprites(*flakes), FallingParticleEffect::kFlakes);
}

TEST_F(FlakesWispsScript, FlakesAddedWithZeroParametersWaitForTheirCount) {
  Enter(PlainMap(""),
        "init: AddEffect 25\n StartMapEffects\n Return\n"
        "snow: SendEffectMessage 274, 64, 0, 0, 0\n Return\n",
        {"snow"});
  ASSERT_EQ(effectCount(), 1);
  auto* flakes = dynamic_cast<FallingParticleEffect*>(effect(0));
  ASSERT_NE(flakes, nullptr);
  EXPECT_TRUE(flakes->Ready());
  bench().RunFrames(120);
  EXPECT_EQ(flakes->LiveCount(), 0);
  EXPECT_EQ(RunScript(0), 64);
  // Two frames are enough for all 64 to be live, so the 120 idle frames before the message were
  // not just a slow start.
  bench().RunFrames(2);
  EXPECT_EQ(flakes->LiveCount(), 64);
}

// Four wisps in the view at Prepare, drifting as tile nodes, each a light of the darkness; a
// script's message 8 carries no light map.
TEST_F(FlakesWispsScript, WispsFromTheMapWanderAndLightTheDarkness) {
  // The order of the two lines matters: the wisps come first in the effect list and have moved by
  // the time the light map collects its lights.
  Enter(PlainMap(EffectLine(22) + kWispDarkness),
        "init: StartMapEffects\n Return\n"
        "lights: SendEffectMessage 8, 7, 0, 0, 0\n Return\n",
        {"lights"});
  auto* wisps = Find<GradientSpriteEffect>();
  auto* darkness = Find<LightMap>();
  ASSERT_NE(wisps, nullptr);
  ASSERT_NE(darkness, nullptr);
  ASSERT_TRUE(wisps->Ready());
  const SortedTileMap* tiles = bench().sorted();
  ASSERT_NE(tiles, nullptr);
  std::vector<std::int32_t> start;
  // Only x is recorded, so the check below needs a horizontal change from every wisp; a move in y
  // alone would not count.
  for (int i = 0; i < GradientSpriteEffect::kWisps; ++i) start.push_back(wisps->WispAt(i).x);

  bench().RunFrames(30);
  int moved = 0;
  for (int i = 0; i < GradientSpriteEffect::kWisps; ++i) {
    moved += wisps->WispAt(i).x != start[static_cast<std::size_t>(i)] ? 1 : 0;
  }
  EXPECT_EQ(moved, GradientSpriteEffect::kWisps);
  EXPECT_GT(bench().NodesUsed(), 0u);
  EXPECT_GT(wisps->Trails().LiveCount(), 0);

  // The wisps come before the light map in the list: the lights are this frame's.
  std::vector<std::vector<std::int32_t>> lights;
  // The scroll is rounded down to a multiple of 16, for example 1047 to 1040. The lights must be
  // taken from the same origin as the light map's own, or the grids would not match.
  wisps->ForEachLight(tiles->scrollX & ~15, tiles->scrollY & ~15,
                      [&](std::int32_t x, std::int32_t y, std::int32_t s, std::int32_t r) {
                        lights.push_back({x, y, s, r});
                      });
  // Without this, a scene with no lights at all would pass the comparison, since both grids would
  // hold plain darkness.
  ASSERT_FALSE(lights.empty());
  SceneEffectParams params{};
  params.value[3] = 200;
  // A second light map outside the scene's effect list serves as the reference: same darkness,
  // prepared the same way, then given exactly the lights collected above.
  auto* expected = ArenaNew<LightMap>(params);
  expected->Prepare();
  for (const auto& l : lights) expected->AddLight(l[0], l[1], l[2], l[3]);
  const std::vector<std::int32_t> lit = WispSceneLightValues(*darkness);
  EXPECT_EQ(lit, WispSceneLightValues(*expected));
  EXPECT_EQ(RunScript(0), 7);
  // No RunFrames call comes between the snapshot and this check, so a difference would come from
  // the message and not from drifting wisps.
  EXPECT_EQ(WispSceneLightValues(*darkness), lit);
}

TEST_F(FlakesWispsScript, WispsAddedByAScriptWorkAsTheMapsDo) {
  Enter(PlainMap(""), "init: AddEffect 22\n StartMapEffects\n Return\n");
  ASSERT_EQ(effectCount(), 1);
  auto* wisps = dynamic_cast<GradientSpriteEffect*>(effect(0));
  ASSERT_NE(wisps, nullptr);
  EXPECT_TRUE(wisps->Ready());
  bench().RunFrames(120);
  EXPECT_GT(bench().NodesUsed(), 0u);
}

TEST_F(FlakesWispsScript, WispsOnALayeredMapStayInertAndFlakesStillFall) {
  ScriptSceneOptions options;
  // Scene kind 0 gives the layered map, which has no sorted tile lists for the wisps to join.
  options.sceneKind = 0;
  Enter(PlainMap(EffectLine(22) + EffectLine(25)),
        "init: StartMapEffects\n Return\n"
        "snow: SendEffectMessage 274, 8, 0, 0, 0\n Return\n",
        {"snow"}, options);
  auto* wisps = Find<GradientSpriteEffect>();
  auto* flakes = Find<FallingParticleEffect>();
  ASSERT_NE(wisps, nullptr);
  ASSERT_NE(flakes, nullptr);
  // The wisps are still created and stay in the list, only not ready; the flakes beside them must
  // work regardless.
  EXPECT_FALSE(wisps->Ready());
  EXPECT_TRUE(flakes->Ready());
  EXPECT_EQ(RunScript(0), 8);
  bench().RunFrames(60);
  EXPECT_EQ(flakes->LiveCount(), 8);
}

}  // namespace
}  // namespace effectscripts
