// The water surface placed by a map's effect line and by AddEffect, driven by a scene's scripts
// with messages 262, 263 and 264.
#include <gtest/gtest.h>

#include "game/effects/water/grid_wave_effect.h"
#include "tests/game/effects/scripts/effect_script_scene.h"

namespace effectscripts {
namespace {

using GridWaveScript = EffectScriptScene;

const std::string kGridWaveDrive =
    "begin: SendEffectMessage 262, 0, 4, -6, 3\n Return\n"
    "advance: SendEffectMessage 263, 0, 0, 0, 0\n Return\n"
    // The stage comes back in the result register; 4 sets work 5 to 1, anything else to 2.
    "ask: If [(SendEffectMessage 264, 0, 0, 0, 0) 4 == =], other\n SetWork 5, [1 =]\n Return\n"
    "other: SetWork 5, [2 =]\n Return\n"
    "typed: SendEffectMessage 0, 1, 2, 3, 4\n SendEffectMessage 7, 1, 2, 3, 4\n"
    " SendEffectMessage 8, 1, 2, 3, 4\n SendEffectMessage 12, 1, 2, 3, 4\n Return\n";

TEST_F(GridWaveScript, TheMapsLineMakesItAndScriptsStartAdvanceAndAskIt) {
  Enter(PlainMap(EffectLine(11)), "init: StartMapEffects\n Return\n" + kGridWaveDrive,
        {"begin", "advance", "ask", "typed"}, ScriptSceneOptions{.sceneKind = 0});
  ASSERT_EQ(effectCount(), 1);
  auto* water = Find<GridWaveEffect>();
  ASSERT_NE(water, nullptr);
  EXPECT_TRUE(water->Ready());
  // The sample's texture is the 256 x 256 the software path needs.
  EXPECT_NE(water->SoftTexture(), nullptr);
  EXPECT_EQ(water->stage(), 0);
  bench().RunFrames(2);
  EXPECT_EQ(game().mapEffectFlags & 1, 0u);

  RunScript(0);
  EXPECT_EQ(water->actor(), 0);
  EXPECT_EQ(water->offsetX(), 4);
  EXPECT_EQ(water->offsetY(), -6);
  EXPECT_EQ(water->stage(), 3);
  EXPECT_EQ(water->sources().LiveCount(), 16);
  EXPECT_EQ(game().mapEffectFlags & 1, 1u);
  bench().RunFrames(30);
  EXPECT_GT(water->rings().LiveCount(), 0);

  RunScript(1);
  EXPECT_EQ(water->stage(), 4);
  EXPECT_EQ(RunScript(2), 4);
  EXPECT_EQ(state().Work[5], 1);
  EXPECT_EQ(water->stage(), 4);
  RunScript(1);
  RunScript(2);
  EXPECT_EQ(state().Work[5], 2);
  EXPECT_EQ(water->stage(), 5);

  // Messages that carry a payload from game code change nothing when a script sends them.
  EXPECT_EQ(RunScript(3), 1);
  EXPECT_EQ(water->stage(), 5);
  bench().RunFrames(60);
}

TEST_F(GridWaveScript, AddedWithZeroParametersItStartsStillAndRunsFromMessages) {
  Enter(PlainMap(""), "init: AddEffect 11\n StartMapEffects\n Return\n" + kGridWaveDrive,
        {"begin", "advance", "ask"});
  ASSERT_EQ(effectCount(), 1);
  auto* water = dynamic_cast<GridWaveEffect*>(effect(0));
  ASSERT_NE(water, nullptr);
  bench().RunFrames(10);
  EXPECT_EQ(water->stage(), 0);
  RunScript(0);
  RunScript(1);
  EXPECT_EQ(RunScript(2), 4);
  bench().RunFrames(120);
}

}  // namespace
}  // namespace effectscripts
