// The leader overlay (type 31) placed by a map's effect line and by AddEffect in scenes the
// scene writer made.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/core/state/actor.h"
#include "game/effects/ground/leader_overlay_effect.h"
#include "tests/game/effects/scripts/effect_script_scene.h"

namespace effectscripts {
namespace {

using LeaderOverlayScript = EffectScriptScene;

ScriptSceneOptions LayeredScene() {
  ScriptSceneOptions options;
  options.sceneKind = 0;
  return options;
}

// The leader enters at cell (20, 12), among cells marked as scenery it walks behind.
const std::string kMarkedGround = "rect 18 10 5 5 1#0x20\n";

TEST_F(LeaderOverlayScript, TheLeaderOverlayFromTheMapTakesTheLeaderOnMarkedCellsOnly) {
  Enter(PlainMap(kMarkedGround + EffectLine(31)),
        "init: StartMapEffects\n Return\n"
        "pass: SendEffectMessage 266, 4, 0, 0, 0\n Return\n",
        {"pass"}, LayeredScene());
  auto* overlay = Find<LeaderOverlayEffect>();
  ASSERT_NE(overlay, nullptr);
  Actor& leader = state().Actor[0];
  bench().RunFrames(2);
  EXPECT_TRUE(overlay->Covering());
  EXPECT_NE(leader.Status & leader_overlay::kDrawnByEffect, 0);

  // Off the marked cells the map draws the leader again from the next frame on.
  leader.DispPosX = 40 * 16;
  leader.DispPosY = 30 * 16;
  leader.X = 40;
  leader.Y = 30;
  bench().RunFrames(1);
  EXPECT_FALSE(overlay->Covering());
  EXPECT_EQ(leader.Status & leader_overlay::kDrawnByEffect, 0);
  EXPECT_EQ(RunScript(0), 4);
}

TEST_F(LeaderOverlayScript, TheLeaderOverlayAddedByAScriptWorksOnALayeredMapAndNotOnASortedOne) {
  Enter(PlainMap(kMarkedGround), "init: AddEffect 31\n StartMapEffects\n Return\n", {},
        LayeredScene());
  ASSERT_EQ(effectCount(), 1);
  bench().RunFrames(2);
  EXPECT_NE(state().Actor[0].Status & leader_overlay::kDrawnByEffect, 0);

  Enter(PlainMap(kMarkedGround), "init: AddEffect 31\n StartMapEffects\n Return\n");
  ASSERT_EQ(effectCount(), 1);
  const std::int32_t status = state().Actor[0].Status;
  bench().RunFrames(30);
  EXPECT_EQ(state().Actor[0].Status, status);
  EXPECT_FALSE(dynamic_cast<LeaderOverlayEffect*>(effect(0))->Covering());
}

}  // namespace
}  // namespace effectscripts
