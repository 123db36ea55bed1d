#include "game/core/audio/movie.h"

#include <algorithm>
#include <string>

#include "game/core/base/constants.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "game/core/input/key_mask.h"
#include "host/thread.h"

namespace {

MovieHooks gHooks;

// The field view, kept on both pages while the screen fades.
constexpr RECT kViewRect = {16, 16, 528, 336};
// Any button: the decide, cancel, mouse and joystick buttons all set it; the arrows do not.
constexpr KeyMask kAnyButton = KeyBits({33});

void FadeStepOf(std::int32_t step, std::intptr_t a, std::intptr_t) {
  reinterpret_cast<Movie*>(a)->FadeStep(step);
}

// Calls `draw` with the back surface locked.
template <class Draw>
void WithBackLocked(Draw draw) {
  LockInfo lock{};
  if (ScreenHandles.back == nullptr || !ScreenTable.Lock(ScreenHandles.back, &lock)) return;
  draw(&lock);
  ScreenTable.Unlock(&lock);
}

}  // namespace

void SetMovieHooks(const MovieHooks& hooks) { gHooks = hooks; }
const MovieHooks& CurrentMovieHooks() { return gHooks; }

std::uint32_t MovieVolume(std::int32_t bgmVolume, std::int32_t step) {
  // The setting comes from the store unchecked: in 64 bits, then to the volume scale.
  const std::int64_t volume = std::int64_t{bgmVolume} * (256 - step) / 256;
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(volume, 0, 0x10000));
}

bool Movie::Open() {
  Close();
  // Without a bound screen library there is nothing to show a movie on.
  if (ScreenTable.CreateMovie == nullptr) return false;
  const std::string path = DataFolder + "\\" + fileName_;
  ScreenHandles.movie =
      ScreenTable.CreateMovie(ScreenHandles.screen, path.c_str(), Settings.OnVideo);
  if (ScreenHandles.movie == nullptr) return false;
  ScreenTable.SetVolumeMovie(ScreenHandles.movie, MovieVolume(Settings.BGMVolume, 0));
  return true;
}

void Movie::Close() {
  if (ScreenHandles.movie == nullptr) return;
  ScreenTable.StopMovie(ScreenHandles.movie);
  ScreenTable.ReleaseMovie(ScreenHandles.movie);
  ScreenHandles.movie = nullptr;
}

void Movie::Play() {
  // A movie that cannot be made is simply skipped.
  if (!Open()) return;
  ScreenTable.StartMovie(ScreenHandles.movie);
  std::uint32_t ownClock = 0;
  std::uint32_t* frameClock = gHooks.frameClock != nullptr ? gHooks.frameClock : &ownClock;
  bool more = true;
  do {
    if (gHooks.restoreSurfaces != nullptr) gHooks.restoreSurfaces();
    ScreenTable.FillScreen(ScreenHandles.back, 0, &kWholeScreen);
    Input.Poll();
    Input.UpdatePointer(0, 0);
    more = ScreenTable.RenderMovie(ScreenHandles.movie);
    WithBackLocked([](LockInfo* lock) { Input.DrawCursor(lock, true); });
    host::SetCurrentThreadPriority(host::ThreadPriority::kNormal);
    ScreenTable.Flip(ScreenHandles.screen, frameClock, 0, 1, true);
    host::SetCurrentThreadPriority(host::ThreadPriority::kAboveNormal);
    Input.SwapCursorRecords();
    WithBackLocked([](LockInfo* lock) { Input.EraseCursor(lock, 0, &kWholeScreen); });
    if (gHooks.yieldPoint != nullptr) gHooks.yieldPoint();
    if ((Input.pressed & kAnyButton) != 0) {
      ScreenTable.SyncPrevFrame(ScreenHandles.screen, &kViewRect);
      // Without the game's fade (before the game object exists) the movie just ends.
      if (gHooks.fadeScreen != nullptr) {
        gHooks.fadeScreen(&FadeStepOf, reinterpret_cast<std::intptr_t>(this), 0);
      }
      break;
    }
  } while (more);
  Close();
}

void Movie::FadeStep(std::int32_t step) {
  ScreenTable.SetVolumeMovie(ScreenHandles.movie, MovieVolume(Settings.BGMVolume, step));
}
