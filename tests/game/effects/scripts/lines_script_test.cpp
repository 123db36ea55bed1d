// The lightning and pillar (type 5) and the rain (type 14) placed by a map's effect lines and by
// AddEffect in scenes the scene writer made, driven by the scenes' scripts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/effects/weather/lightning_effect.h"
#include "game/effects/weather/scatter_points_effect.h"
#include "tests/game/effects/scripts/effect_script_scene.h"

namespace effectscripts {
namespace {

using LinesScript = EffectScriptScene;

// A pillar of id 2 and bolts of id 4 from the map; scripts move them by address, step all of
// them with a negative address, and ask for a chip set with words only (which nobody answers).
TEST_F(LinesScript, MapLightningFollowsMessageTwoFiftySix) {
  Enter(PlainMap(EffectLine(5, {1, 2, 20, 15, 3}) + EffectLine(5, {0, 4, 22, 14, 2})),
        "init: StartMapEffects\n Return\n"
        "pillar: SendEffectMessage 256, 2, 1, 0, 0\n Return\n"
        "all: SetWork 9, [-1 =]\n SendEffectMessageWork 256, 9, 9, 0, 0\n Return\n"
        "query: SendEffectMessage 0, 0x6002, 0x6003, 0, 0\n Return\n",
        {"pillar", "all", "query"});
  ASSERT_EQ(effectCount(), 2);
  auto* pillar = dynamic_cast<LightningEffect*>(bench().game().effects[0]);
  auto* bolts = dynamic_cast<LightningEffect*>(bench().game().effects[1]);
  ASSERT_NE(pillar, nullptr);
  ASSERT_NE(bolts, nullptr);
  ASSERT_TRUE(pillar->Ready());
  ASSERT_TRUE(bolts->Ready());
  EXPECT_EQ(pillar->ChipFile(), 0x6002);
  EXPECT_NE(pillar->Chips(), nullptr);
  EXPECT_EQ(pillar->Stage(), 0);
  EXPECT_EQ(bolts->Stage(), 0);

  RunScript(0);
  EXPECT_EQ(pillar->Stage(), 1);
  EXPECT_EQ(bolts->Stage(), 0);
  bench().RunFrames(33);
  EXPECT_EQ(pillar->Stage(), 2);

  RunScript(1);
  EXPECT_EQ(pillar->Stage(), 3);
  EXPECT_EQ(bolts->Stage(), 1);
  bench().RunFrames(8);

  // The words alone carry no query: the register keeps the script's own word 0.
  EXPECT_EQ(RunScript(2), 0x6002);
  EXPECT_EQ(pillar->Stage(), 3);
}

// Rain from the map over two water cells; scripts switch it off and on.
TEST_F(LinesScript, MapRainSwitchesByMessageTwoSeventyEight) {
  Enter(PlainMap("rect 22 14 2 1 1#0x40\n" + EffectLine(14, {0})),
        "init: StartMapEffects\n Return\n"
        "off: SendEffectMessage 278, 0, 0, 0, 0\n Return\n"
        "on: SetWork 9, [1 =]\n SendEffectMessageWork 278, 9, 0, 0, 0\n Return\n",
        {"off", "on"});
  ASSERT_EQ(effectCount(), 1);
  auto* rain = Find<ScatterPointsEffect>();
  ASSERT_NE(rain, nullptr);
  ASSERT_TRUE(rain->Ready());
  EXPECT_EQ(rain->GlintCount(), 2);
  EXPECT_TRUE(rain->Enabled());
  bench().RunFrames(4);
  RunScript(0);
  EXPECT_FALSE(rain->Enabled());
  bench().RunFrames(4);
  RunScript(1);
  EXPECT_TRUE(rain->Enabled());
  bench().RunFrames(4);
}

// AddEffect with 16 zeros: bolts of count 0 (inert) and rain in mode 0 (working); frames and
// messages run.
TEST_F(LinesScript, AddEffectWithZerosMakesInertBoltsAndWorkingRain) {
  Enter(PlainMap(""),
        "init: AddEffect 5\n AddEffect 14\n StartMapEffects\n Return\n"
        "step: SendEffectMessage 256, 0, 1, 0, 0\n SendEffectMessage 278, 0, 0, 0, 0\n"
        " SendEffectMessage 2, 16, 16, 16, 0\n Return\n",
        {"step"});
  ASSERT_EQ(effectCount(), 2);
  auto* bolts = Find<LightningEffect>();
  auto* rain = Find<ScatterPointsEffect>();
  ASSERT_NE(bolts, nullptr);
  ASSERT_NE(rain, nullptr);
  EXPECT_EQ(bolts->Count(), 0);
  EXPECT_EQ(bolts->List().vertices, nullptr);
  EXPECT_TRUE(rain->Ready());
  bench().RunFrames(10);
  RunScript(0);
  EXPECT_EQ(bolts->Stage(), 1);
  EXPECT_FALSE(rain->Enabled());
  EXPECT_EQ(rain->Red(), 16);
  bench().RunFrames(10);
}

// On the layered chip map: the pillar and the rain together, started by the map and stepped by
// a script, on the device path.
TEST_F(LinesScript, OnTheLayeredMapThePillarAndRainRunTogether) {
  ScriptSceneOptions options;
  options.sceneKind = 0;
  options.enable3D = true;
  Enter(
      PlainMap("rect 18 10 4 2 1#0x40\n" + EffectLine(5, {1, 6, 20, 12, 6}) + EffectLine(14, {0})),
      "init: StartMapEffects\n Return\n"
      "go: SendEffectMessage 256, 6, 10, 0, 0\n Return\n",
      {"go"}, options);
  ASSERT_EQ(effectCount(), 2);
  auto* pillar = Find<LightningEffect>();
  auto* rain = Find<ScatterPointsEffect>();
  ASSERT_NE(pillar, nullptr);
  ASSERT_NE(rain, nullptr);
  EXPECT_EQ(rain->GlintCount(), 8);
  RunScript(0);
  EXPECT_EQ(pillar->Stage(), 10);
  bench().RunFrames(60);
  EXPECT_EQ(pillar->Stage(), 11);
}

}  // namespace
}  // namespace effectscripts
