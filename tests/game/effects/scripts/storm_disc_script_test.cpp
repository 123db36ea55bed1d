// The storm sky (type 19) and the spreading disc (type 30) placed by a map's effect lines and by
// AddEffect, switched and staged by a scene's scripts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/state/game_state.h"
#include "game/effects/tiles/timed_shade_effect.h"
#include "game/effects/weather/colour_table_effect.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tests/game/effects/scripts/effect_script_scene.h"

namespace effectscripts {
namespace {

using StormDiscScript = EffectScriptScene;

// Cloud band and bolt nodes of the frame just drawn.
int StormNodes(qrvtest::EffectBench& bench) {
  int n = 0;
  for (int row = 0; row < 21; ++row) {
    for (int col = 0; col < 33; ++col) {
      for (const qrvtest::BenchNode& node : bench.NodesAt(row, col)) {
        n += node.op == 11 || node.op == 22 ? 1 : 0;
      }
    }
  }
  return n;
}

int DiscNodes(qrvtest::EffectBench& bench) {
  int n = 0;
  for (int row = 0; row < 21; ++row) {
    for (int col = 0; col < 33; ++col) {
      for (const qrvtest::BenchNode& node : bench.NodesAt(row, col)) {
        n += (node.op == 3 || node.op == 4) && node.depth == 512 ? 1 : 0;
      }
    }
  }
  return n;
}

// The leader near the band (columns 31..63, rows 0..13) so the view holds part of it.
ScriptSceneOptions NearTheBand() {
  ScriptSceneOptions options;
  options.leaderX = 40;
  options.leaderY = 8;
  return options;
}

TEST_F(StormDiscScript, TheMapsStormIsSwitchedOffAndOnByAScript) {
  Enter(PlainMap(EffectLine(19)),
        "init: StartMapEffects\n Return\n"
        "off: SendEffectMessage 271, 0, 0, 0, 0\n Return\n"
        "on: SetWork 3, [1 =]\n SendEffectMessageWork 271, 3, 0, 0, 0\n Return\n",
        {"off", "on"}, NearTheBand());
  auto* storm = Find<ColourTableEffect>();
  ASSERT_NE(storm, nullptr);
  ASSERT_TRUE(storm->Ready());
  bench().RunFrames(1);
  EXPECT_GT(StormNodes(bench()), 0);
  // 271 passes on: the result register keeps word 0.
  EXPECT_EQ(RunScript(0), 0);
  EXPECT_FALSE(storm->Enabled());
  bench().RunFrames(1);
  EXPECT_EQ(StormNodes(bench()), 0);
  EXPECT_EQ(RunScript(1), 1);
  EXPECT_TRUE(storm->Enabled());
  bench().RunFrames(1);
  EXPECT_GT(StormNodes(bench()), 0);
}

TEST_F(StormDiscScript, AStormAddedWithZeroParametersWorksAsThePlacedOne) {
  Enter(PlainMap(""), "init: AddEffect 19\n StartMapEffects\n Return\n", {}, NearTheBand());
  auto* storm = Find<ColourTableEffect>();
  ASSERT_NE(storm, nullptr);
  EXPECT_TRUE(storm->Ready());
  bench().RunFrames(2);
  EXPECT_GT(StormNodes(bench()), 0);
}

// The script grows the disc with 282, reads its stage with 281 into an If, and steps it past
// its drawing stages with 280. The base texture stands in for a distorted-tile effect's.
TEST_F(StormDiscScript, ScriptsStageTheDiscAndReadItsStage) {
  Enter(PlainMap(EffectLine(30)),
        "init: StartMapEffects\n Return\n"
        "grow: SendEffectMessage 282, 1, 0, 0, 0\n Return\n"
        "ask: If [(SendEffectMessage 281, 0, 0, 0, 0) 2 ==], other\n"
        " SetWork 1, [22 =]\n Return\n"
        "other: SetWork 1, [11 =]\n Return\n"
        "step: SendEffectMessage 280, 0, 0, 0, 0\n Return\n",
        {"grow", "ask", "step"});
  auto* disc = Find<TimedShadeEffect>();
  ASSERT_NE(disc, nullptr);
  static std::vector<std::uint16_t> base(16 * 256, 0x1234);
  bench().sorted()->SetLayerSource(0, base.data());
  EXPECT_EQ(RunScript(0), 1);
  EXPECT_EQ(disc->Stage(), 1);
  RunScript(1);
  EXPECT_EQ(state().Work[1], 11);
  bench().RunFrames(480);
  EXPECT_EQ(disc->Stage(), 2);
  EXPECT_GT(DiscNodes(bench()), 0);
  // 281 leaves the stage in the result register, and the If sees it.
  RunScript(1);
  EXPECT_EQ(game().scriptEngine->result, 2);
  EXPECT_EQ(state().Work[1], 22);
  RunScript(2);
  EXPECT_EQ(disc->Stage(), 3);
  bench().RunFrames(1);
  EXPECT_EQ(DiscNodes(bench()), 0);
}

TEST_F(StormDiscScript, ADiscAddedWithZeroParametersWaitsInStageZero) {
  Enter(PlainMap(""), "init: AddEffect 30\n StartMapEffects\n Return\n");
  auto* disc = Find<TimedShadeEffect>();
  ASSERT_NE(disc, nullptr);
  EXPECT_TRUE(disc->Ready());
  EXPECT_EQ(disc->Stage(), 0);
  bench().RunFrames(10);
  EXPECT_EQ(DiscNodes(bench()), 0);
}

}  // namespace
}  // namespace effectscripts
