// The event scene (type 32) placed by a map's effect line and by AddEffect, driven by a scene's
// scripts with message 13.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/graphics/sync_rects.h"
#include "game/effects/event_scene/event_scene_3d.h"
#include "tests/game/effects/scripts/effect_script_scene.h"

namespace effectscripts {
namespace {

using EventSceneScript = EffectScriptScene;

const std::string kEventSceneCode =
    "init: StartMapEffects\n Return\n"
    "arm: SendEffectMessage 13, 3, 0, 0, 0\n Return\n"
    "sparks: SendEffectMessage 13, 0, 0, 0, 0\n Return\n"
    "other: SendEffectMessage 14, 2, 0, 0, 0\n Return\n";

ScriptSceneOptions LayeredEventScene() {
  ScriptSceneOptions options;
  options.sceneKind = 0;
  return options;
}

TEST_F(EventSceneScript, TheMapsEventSceneDrawsTheArmAndThenPlaysTheSparks) {
  Enter(PlainMap(EffectLine(32)), kEventSceneCode, {"arm", "sparks", "other"}, LayeredEventScene());
  auto* scene = Find<EventScene3D>();
  ASSERT_NE(scene, nullptr);
  ASSERT_TRUE(scene->Ready());
  EXPECT_EQ(scene->Sequence(), -1);
  // Another id changes nothing.
  RunScript(2);
  EXPECT_EQ(scene->Sequence(), -1);

  const std::int32_t cx = ViewRect.left + 256;
  const std::int32_t cy = ViewRect.top + 160;
  // The arm's reach round the view centre.
  const RECT centre{cx - 100, cy - 100, cx + 101, cy + 101};
  bench().RunFrames(1);
  const std::vector<std::uint16_t> before = bench().BackPixels(centre);
  RunScript(0);
  EXPECT_EQ(scene->Sequence(), 3);
  bench().RunFrames(1);
  // The arm is drawn round the view centre, and it moved toward the leader.
  const std::vector<std::uint16_t> after = bench().BackPixels(centre);
  EXPECT_NE(after, before);
  // White at level 32 keeps every channel bit (RGB565 has no lowest green bit there).
  EXPECT_NE(std::find(after.begin(), after.end(), std::uint16_t{0xFFDF}), after.end());
  EXPECT_NE(scene->ArmAngle1(), 0.0);

  RunScript(1);
  EXPECT_EQ(scene->Sequence(), 0);
  EXPECT_EQ(scene->Phase(), 1);
  EXPECT_TRUE(scene->Sequence0().Started());
  EXPECT_EQ(scene->Sequence0().Mesh().FaceCount(), 32);
  bench().RunFrames(130);
  EXPECT_EQ(scene->Phase(), 2);
  EXPECT_GT(scene->Sequence0().Sparks().LiveCount(), 0);
}

TEST_F(EventSceneScript, AScriptsMessageReachesItBehindAnotherEffect) {
  Enter(PlainMap(EffectLine(6, {0, 0, 0, 200}) + EffectLine(32)), kEventSceneCode,
        {"arm", "sparks"});
  ASSERT_EQ(effectCount(), 2);
  auto* scene = Find<EventScene3D>();
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(effect(1), scene);
  RunScript(1);
  EXPECT_EQ(scene->Sequence(), 0);
  EXPECT_TRUE(scene->Sequence0().Started());
  bench().RunFrames(3);
  EXPECT_EQ(scene->Phase(), 1);
}

TEST_F(EventSceneScript, AddEffectMakesOneThatPlaysToo) {
  Enter(PlainMap(""),
        "init: AddEffect 32\n StartMapEffects\n Return\n" +
            kEventSceneCode.substr(kEventSceneCode.find("arm:")),
        {"arm", "sparks"}, LayeredEventScene());
  auto* scene = Find<EventScene3D>();
  ASSERT_NE(scene, nullptr);
  ASSERT_TRUE(scene->Ready());
  RunScript(0);
  EXPECT_EQ(scene->Sequence(), 3);
  bench().RunFrames(2);
  EXPECT_NE(scene->ArmAngle1(), 0.0);
  RunScript(1);
  EXPECT_EQ(scene->Sequence(), 0);
  bench().RunFrames(2);
  EXPECT_EQ(scene->Phase(), 1);
}

}  // namespace
}  // namespace effectscripts
