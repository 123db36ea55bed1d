// The camp-menu screen: the camp menu over a darkened picture of the view with the chapter and
// place captions, run modally, then what its result asks for.
#include "game/core/audio/music.h"
#include "game/core/base/arena.h"
#include "game/core/base/exceptions.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/input/cursor_images.h"
#include "game/core/input/input_state.h"
#include "game/core/save/file_error_text.h"
#include "game/core/save/save_file.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/menus/camp/camp_menu.h"
#include "game/menus/camp/chapter_captions.h"
#include "game/menus/notice_window.h"
#include "game/menus/window_manager.h"

namespace {

constexpr std::int32_t kCampBackgroundPicture = 0x100B;

enum CampResult : std::int32_t {
  kBackToField = 0,
  kWorldMap = 1,
  kRest = 2,
  kLoad = 3,
  kToTitle = 4
};

// The view as it is with the camp background over it, and the captions.
void BuildBackground(Bitmap& background, const GameState& state) {
  Bitmap picture;
  picture.Load(kCampBackgroundPicture, true);
  SyncViewRect();
  LockInfo back{};
  if (ScreenHandles.back != nullptr && ScreenTable.Lock(ScreenHandles.back, &back)) {
    background.CaptureBehind(picture, &back, ViewRect.left, ViewRect.top);
    ScreenTable.Unlock(&back);
  } else {
    background.Clear();
  }
  LockInfo desc;
  background.GetDesc(&desc);
  DrawCampCaptions(&desc, state.PartNo, state.TownNo);
}

}  // namespace

void Game::RunSystemMenu() {
  void* const mark = ArenaAlloc(0);
  mode = kModeCampMenu;
  WindowManager& manager = *windowManager;
  BuildBackground(manager.backgroundPicture, *state);
  ArenaRelease(mark);
  manager.SetBackground(manager.backgroundPicture);
  const std::int32_t music = state->BGMNo;
  std::int32_t result = kBackToField;
  if (CampMenu* menu = NewWindow<CampMenu>(&result)) {
    OpenWindow(menu, -1);
    TransitionIn(8, 0, 30, kActivePointer, 2);
    manager.RunModal(-1, true);
  }
  switch (result) {
    case kWorldMap:
      RunWorldMapScreen();
      return;
    case kRest:
      TransitionOut(8, 0, 20, -1);
      state->Party.FullRecover(-1);
      break;
    case kLoad: {
      // Read before the field is let go: a slot damaged since the page tried it leaves the
      // field as it stood.
      const TempState loaded;
      try {
        LoadSaveFile(loaded.Get(), Settings.SaveNumber);
      } catch (const FileException& e) {
        ShowNotice(FileErrorDisplayText(e.code).c_str(), false, 0, 0);
        break;
      }
      SetMode(kModeField);
      MusicManager.FadeOut(kMusicFadeMs, true);
      ApplyLoadedState(loaded.Get(), true);
      Input.steerWithoutButton = false;
      return;
    }
    case kToTitle:
      return;
    default:
      break;
  }
  ArenaRelease(mark);
  mode = kModeField;
  manager.LeaveBackground();
  if (scene != nullptr) scene->viewSurface = ScreenHandles.view;
  const bool musicChanged = state->BGMNo != music;
  if (musicChanged) MusicManager.FadeOut(kMusicFadeMs, true);
  if (scene != nullptr) scene->ResetCaches();
  ResetActorLinks();
  TransitionIn(8, 0, 30, kActivePointer, 2);
  if (musicChanged) PlayMusic(state->BGMNo, true);
}
