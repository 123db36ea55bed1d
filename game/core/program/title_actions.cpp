/*
 * Carries out the row chosen in the title list. The ways into a game share one sequence: fade out
 * music and screen, switch to field mode, clear the live state, fill it from a save or the opening
 * scene, set kFieldHidden, write the result and close the list. Saves are first read into a
 * temporary state, so a failed or cancelled load leaves the live game as it was. The result is 1
 * for a loaded game and 0 for a new one, and is left alone while the title stays open.
 */
#include "game/core/program/title_actions.h"

#include "game/core/audio/movie.h"
#include "game/core/audio/music.h"
#include "game/core/base/arena.h"
#include "game/core/base/constants.h"
#include "game/core/base/exceptions.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/program/game_thread.h"
#include "game/core/save/save_file.h"
#include "game/core/state/game_hooks.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/script/scene_data.h"
#include "game/menus/options/title_options_frame.h"
#include "game/menus/save/load_dialog.h"
#include "game/menus/select_window.h"
#include "game/menus/system_sounds.h"
#include "game/menus/title_menu_list.h"
#include "game/menus/window_manager.h"
#include "host/clock.h"

namespace {

constexpr std::int32_t kContinueFadeMs = 3000;
constexpr std::uint32_t kMoviePauseMs = 2000;
// "上次挂断的自动存档", a new line, "是否读取？" (GBK).
constexpr char kContinuePrompt[] =
    "\xC9\xCF\xB4\xCE\xB9\xD2\xB6\xCF\xB5\xC4\xD7\xD4\xB6\xAF\xB4\xE6\xB5\xB5"
    "\x01"
    "\xCA\xC7\xB7\xF1\xB6\xC1\xC8\xA1\xA3\xBF";
constexpr std::int32_t kAskCancelled = -1;

// Reads slot 1 into `state` and copies it onto slot 0; a failing copy is ignored.
bool LoadSlotOne(GameState& state) {
  try {
    LoadSaveFile(state, 1);
  } catch (const FileException&) {
    return false;
  }
  // The destination slot comes first. Copying only after a good load keeps slot 0 as it was when
  // slot 1 cannot be read.
  CopySaveFile(0, 1);
  return true;
}

}  // namespace

void RunTitleAction(std::int32_t row, Window& list, std::uint8_t* result) {
  switch (row) {
    case kTitleContinue:
      TitleContinue(list, result);
      break;
    case kTitleLoad:
      TitleLoad(list, result);
      break;
    case kTitleNewGame:
      TitleNewGame(list, result);
      break;
    case kTitleOptions:
      TitleOptions();
      break;
    case kTitleQuit:
      TitleQuit();
      break;
    // A row outside 0 to 4 does nothing and leaves the list open.
    default:
      break;
  }
}

void TitleContinue(Window& list, std::uint8_t* result) {
  Game& game = *Game::Instance();
  // Each return below has to free this state itself.
  GameState* loaded = AllocTempState();
  bool fromSlotZero = true;
  try {
    LoadSaveFile(*loaded, 0);
  } catch (const FileException&) {
    fromSlotZero = false;
  }
  bool asked = false;
  if (fromSlotZero) {
    AskParams params;
    params.prompt = kContinuePrompt;
    params.cancelValue = kAskCancelled;
    params.enabledMask = 3;
    // Stands when the question cannot be shown: the choice then falls to slot 1, as if the player
    // had answered No.
    std::int32_t answer = 1;
    try {
      answer = AskChoice(params);
      asked = true;
    } catch (const FileException&) {
      answer = 1;
    }
    // A cancelled question (-1) goes back to the title, with the list open and the result
    // unwritten.
    if (answer != 0 && answer != 1) {
      FreeTempState(loaded);
      return;
    }
    // Answer 0 keeps what was already read from slot 0; answer 1 makes LoadSlotOne read over it.
    fromSlotZero = answer == 0;
  }
  if (!fromSlotZero && !LoadSlotOne(*loaded)) {
    // Freed first, so the temporary state is not held through the movies and the scene load.
    // TitleNewGame then writes the result and closes the list itself.
    FreeTempState(loaded);
    TitleNewGame(list, result);
    return;
  }
  // No question was shown when slot 0 was unreadable or AskChoice threw; the sound is played here
  // just for those cases.
  if (!asked) PlayDecideSound();
  ScreenTable.SyncPrevFrame(ScreenHandles.screen, &kWholeScreen);
  MusicManager.FadeOut(kContinueFadeMs, true);
  game.FadeScreen(nullptr, 0, 0);
  game.SetMode(kModeField);
  game.state->Clear();
  game.ClearScreen(false);
  game.FadeInScreen();
  game.ClearScreen(false);
  game.ApplyLoadedState(*loaded, false);
  // Set on the live state after the save is applied; TitleLoad instead sets it in the loaded state
  // beforehand.
  game.state->SystemFlag |= kFieldHidden;
  *result = 1;
  CloseWindow(&list);
  FreeTempState(loaded);
}

void TitleLoad(Window& list, std::uint8_t* result) {
  Game& game = *Game::Instance();
  GameState* loaded = AllocTempState();
  // When the dialog loads nothing, only the temporary state is freed and the title goes on.
  if (RunLoadDialog(*loaded)) {
    MusicManager.FadeOut(kContinueFadeMs, true);
    game.FadeScreen(nullptr, 0, 0);
    game.SetMode(kModeField);
    game.state->Clear();
    game.ClearScreen(false);
    game.FadeInScreen();
    game.ClearScreen(false);
    loaded->SystemFlag |= kFieldHidden;
    game.ApplyLoadedState(*loaded, false);
    *result = 1;
    CloseWindow(&list);
  }
  FreeTempState(loaded);
}

void TitleNewGame(Window& list, std::uint8_t* result) {
  Game& game = *Game::Instance();
  PlayDecideSound();
  MusicManager.FadeOut(kContinueFadeMs, true);
  game.FadeScreen(nullptr, 0, 0);
  if (Settings.EnableMovie) {
    host::SleepMs(kMoviePauseMs);
    game.SetMode(kModeMovie);
    // Each movie is closed before the next one is created.
    for (const char* name : {kOpeningMovie1, kOpeningMovie2}) {
      Movie movie(name);
      movie.Play();
      movie.Close();
    }
    host::SleepMs(kMoviePauseMs);
  }
  game.SetMode(kModeField);
  game.state->Clear();
  game.ClearScreen(false);
  game.FadeInScreen();
  game.ClearScreen(false);
  game.LoadScene(kOpeningScene, kOpeningEntry);
  if (game.sceneData != nullptr) {
    // Both scripts run before the effects and the draw list are prepared, so these are built from
    // the scene as the scripts left it.
    game.sceneData->RunInitScript();
    game.sceneData->RunEntryScript();
  }
  game.UpdateAmbientSe(false);
  game.SceneAfterLoad();
  game.PrepareEffects();
  game.BuildDrawList();
  if (game.scene != nullptr) {
    game.scene->redrawAll = 1;
    game.scene->ResetCaches();
  }
  // Has to come after the Clear above, which would drop a flag set earlier.
  game.state->SystemFlag |= kFieldHidden;
  *result = 0;
  CloseWindow(&list);
}

void TitleOptions() {
  WindowManager& manager = *WindowManager::Instance();
  // A zero-size allocation takes no room and just marks the arena's top; releasing to it gives
  // back whatever was allocated since.
  void* const mark = ArenaAlloc(0);
  // The title list is in its own modal run, so its count is put back however this function ends.
  const std::int32_t savedModal = manager.modalCount;
  auto* frame = NewWindow<TitleOptionsFrame>();
  if (frame != nullptr) {
    OpenWindow(frame, -1);
    const std::int32_t slot = frame->Slot();
    // A frame that could not make its menu is already closing: there is nothing to run.
    if (manager.slots[slot].closing == 0) {
      // Only the frame's close ends this loop.
      manager.modalCount = 1;
      manager.RunModal(slot, true);
    }
  }
  manager.modalCount = savedModal;
  ArenaRelease(mark);
}

void TitleQuit() {
  Game& game = *Game::Instance();
  PlayDecideSound();
  MusicManager.FadeOut(kMusicFadeMs, true);
  game.FadeScreen(nullptr, 0, 0);
  // Does not return, so the fades have to come first.
  ExitGameThread(&game, 0);
}

// The title's list, opened in front of every window.
std::int32_t Game::OpenTitleMenu(std::uint8_t* result) {
  TitleMenuList* list = NewWindow<TitleMenuList>(result);
  // The caller gets -1 when no list could be made, else the slot it was opened in.
  if (list == nullptr) return -1;
  OpenWindow(list, -1);
  return list->Slot();
}
