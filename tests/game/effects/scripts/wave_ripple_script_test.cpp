// The wavy background layer and the refraction ripples placed by a map's effect line and by
// AddEffect, driven by a scene's scripts.
#include <gtest/gtest.h>

#include "game/core/devices/screen_handles.h"
#include "game/effects/tiles/wave_layer_effect.h"
#include "game/effects/water/circle_ripple_effect.h"
#include "game/field/maps/map_cover.h"
#include "tests/game/effects/scripts/effect_script_scene.h"

namespace effectscripts {
namespace {

using WaveRippleScript = EffectScriptScene;

// Runs the wave layer and the ripples through whole scenes: Enter builds the map, its init script
// creates the effects, and later scripts send them messages. RunScript returns the result
// register, which in these scripts ends up holding the message's word 0, so effect state is
// checked separately through getters. Scene kind 0 selects the layered map the wave layer needs;
// the ripple tests keep the default scene.
ScriptSceneOptions WaveLayerScene() {
  ScriptSceneOptions options;
  options.sceneKind = 0;
  return options;
}

TEST_F(WaveRippleScript, TheLayeredMapsLineMakesTheWaveLayerAndMessage265ScrollsIt) {
  Enter(PlainMap(EffectLine(12, {300, -200, 3, 2, 5, 7, 900, -400, 0, 0, 3, 2})),
        "init: StartMapEffects\n Return\n"
        "scroll: SendEffectMessage 265, 256, -512, 0, 0\n Return\n",
        {"scroll"}, WaveLayerScene());
  ASSERT_EQ(effectCount(), 1);
  auto* layer = Find<WaveLayerEffect>();
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(layer->Ready());
  EXPECT_EQ(layer->Frames(), 3);
  EXPECT_EQ(layer->FramesPerStep(), 2);
  // The seventh value of the effect line, 900, arrives here unscaled.
  EXPECT_EQ(layer->Waves().columnPhaseSpeed, 900);
  // The message returns true and leaves word 0 in the result register.
  EXPECT_EQ(RunScript(0), 256);
  // Words 0 and 1 become the horizontal and vertical speeds as sent, sign included.
  EXPECT_EQ(layer->ScrollSpeedX(), 256);
  EXPECT_EQ(layer->ScrollSpeedY(), -512);
  bench().RunFrames(30);
  // The layer's drawing shows up on the map's cover source, so the flag is read only after frames
  // have run.
  EXPECT_TRUE(bench().map().CoverSource()->TransparentCopy());
}

TEST_F(WaveRippleScript, TheMapsLineMakesTheRipplesAndScriptsShowAndHideThePatterns) {
  Enter(PlainMap(EffectLine(29)),
        "init: StartMapEffects\n Return\n"
        "show: SendEffectMessage 283, 1, 0, 0, 0\n Return\n"
        "hide: SendEffectMessage 6, 2, 0, 0, 0\n Return\n"
        "pair: SendEffectMessage 7, 3, 4, 5, 0\n Return\n",
        {"show", "hide", "pair"});
  ASSERT_EQ(effectCount(), 1);
  auto* ripples = Find<CircleRippleEffect>();
  ASSERT_NE(ripples, nullptr);
  EXPECT_TRUE(ripples->Ready());
  EXPECT_FALSE(ripples->Showing());
  EXPECT_EQ(RunScript(0), 1);
  EXPECT_TRUE(ripples->Showing());
  // The live count depends on the clock, so it is set to zero first to make the count after 40
  // frames repeatable.
  bench().SetClock(0, 0, 0);
  bench().RunFrames(40);
  EXPECT_EQ(ripples->Ripples().LiveCount(), 2);
  // Message 6 hides the patterns that 283 showed, even though its word 0 is 2, not zero.
  EXPECT_EQ(RunScript(1), 2);
  EXPECT_FALSE(ripples->Showing());
  // A script's pairing words are only words: nothing changes.
  EXPECT_EQ(RunScript(2), 3);
  EXPECT_FALSE(ripples->Showing());
  bench().RunFrames(20);
}

TEST_F(WaveRippleScript, AddedWithZeroParametersTheWaveLayerStillDraws) {
  Enter(PlainMap(""), "init: AddEffect 12\n StartMapEffects\n Return\n", {}, WaveLayerScene());
  ASSERT_EQ(effectCount(), 1);
  auto* layer = Find<WaveLayerEffect>();
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(layer->Ready());
  // Zero frames does not make the layer inert: it is ready and still marks the cover source below.
  EXPECT_EQ(layer->Frames(), 0);
  bench().RunFrames(60);
  EXPECT_TRUE(bench().map().CoverSource()->TransparentCopy());
}

TEST_F(WaveRippleScript, AddedWithZeroParametersTheRipplesStillRun) {
  Enter(PlainMap(""), "init: AddEffect 29\n StartMapEffects\n Return\n");
  ASSERT_EQ(effectCount(), 1);
  auto* ripples = Find<CircleRippleEffect>();
  ASSERT_NE(ripples, nullptr);
  EXPECT_TRUE(ripples->Ready());
  bench().SetClock(0, 0, 0);
  bench().RunFrames(60);
  // No script sends 283 here, so ripples come alive without a request to show them: three by frame
  // 60.
  EXPECT_EQ(ripples->Ripples().LiveCount(), 3);
}

// Without WaveLayerScene the effect is still created and can be found, but it never becomes ready;
// the frames after that check that running it does no harm.
TEST_F(WaveRippleScript, OnASortedMapTheWaveLayerStaysInert) {
  Enter(PlainMap(""), "init: AddEffect 12\n StartMapEffects\n Return\n");
  auto* layer = Find<WaveLayerEffect>();
  ASSERT_NE(layer, nullptr);
  EXPECT_FALSE(layer->Ready());
  bench().RunFrames(30);
}

}  // namespace
}  // namespace effectscripts
