/*
 * Drives one frame in a fixed order on the Game from Game::Instance, which must exist: frame
 * counters and input first, then scripts, actors and camera, then output. Timing passes from one
 * call to the next through draw alone, so the caller must hand back the same variable.
 */
#include "game/core/world/frame_step.h"

#include "game/core/data/settings.h"
#include "game/core/input/input_state.h"
#include "game/core/program/game_thread.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/script/script_engine.h"
#include "game/menus/window_manager.h"

void FrameStep(bool& draw) {
  Game& game = *Game::Instance();
  game.AdvanceFrameA();
  game.AdvanceFrameB();
  game.RestoreSurfaces();
  game.UpdatePointer();
  Input.Poll();
  if (game.scriptEngine != nullptr) game.scriptEngine->RunEventScript();
  game.RunActorScripts();
  game.UpdateWindows();
  game.AdvanceClock();
  game.UpdateActors();
  if (game.scene != nullptr) game.scene->AnimateChips();
  game.IdleScene();
  game.PointerCursor();
  game.UpdateCamera(0);
  if (draw) {
    if ((game.state->SystemFlag & kFieldHidden) == 0) game.DrawFrame(0, 0x82);
    game.windowManager->DrawWindows();
    draw = game.Present(static_cast<std::uint32_t>(Settings.FrameStep()), Settings.frame.sync);
  } else {
    game.GlidePointer(false, 0);
    draw = true;
  }
  YieldToWindowThread();
  // Last, so that no earlier call of this frame works on a scene just replaced.
  game.ChangeMap();
}
