// The world-map screen: the world map view in mode 2 with a frame loop of its own.
#include "game/core/data/settings.h"
#include "game/core/input/cursor_images.h"
#include "game/core/input/input_state.h"
#include "game/core/program/game_thread.h"
#include "game/core/state/game_state.h"
#include "game/core/state/pass_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/maps/world_map_view.h"
#include "game/menus/status_panel.h"
#include "game/menus/window_manager.h"

namespace {

constexpr KeyMask kCancel = KeyMask{1} << 27;

// The view lives on the screen's stack: no frame may reach it after the screen left.
struct WorldMapScope {
  Game& game;
  ~WorldMapScope() { game.worldMap = nullptr; }
};

}  // namespace

void Game::RunWorldMapScreen() {
  SetMode(2);
  if (statusPanel != nullptr) {
    statusPanel->BeginMessage();
    // Texts appear at once on this screen.
    statusPanel->forcedDelay = 0;
    // BeginMessage hides the cursor a level; the world map keeps it.
    if (state != nullptr) state->CursorDispLevel += 1;
  }
  WorldMapView view;
  const WorldMapScope scope{*this};
  worldMap = &view;
  view.Init();
  view.Draw();
  TransitionIn(8, 0, 30, kActivePointer, 2);
  bool drawThisPass = true;
  bool done = false;
  while (!done) {
    AdvanceFrameA();
    RepaintRequested = false;
    RestoreSurfaces();
    UpdatePointer();
    Input.Poll();
    view.Update();
    view.ShowNearestTown();
    if (windowManager != nullptr) windowManager->Tick();
    Input.SetCursor(kActivePointer);
    IdleScene();
    if (drawThisPass) {
      DrawFrame(0, 0x82);
      if (windowManager != nullptr) windowManager->DrawWindows();
      drawThisPass = Present(static_cast<std::uint32_t>(Settings.FrameStep()), Settings.frame.sync);
    } else {
      drawThisPass = true;
    }
    // Tested on this pass's own poll, so a release left over from the menu cannot end it.
    done = (Input.released & kCancel) != 0;
    YieldToWindowThread();
  }
  view.Close();
  SetMode(1);
  GameState* kept = AllocTempState();
  CopyState(*kept, *state);
  ResetScene();
  CopyState(*state, *kept);
  FreeTempState(kept);
  SyncActorCount();
  BuildDrawList();
  if (scene != nullptr) scene->ResetCaches();
  TransitionIn(8, 0, 30, kActivePointer, 2);
  if (statusPanel != nullptr) statusPanel->Reset();
}
