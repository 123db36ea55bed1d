// Fades of the whole screen and the grey flash of the view. Each runs frames of its own; a step
// after a late present is not drawn (it still keeps the surfaces, the pointer and the input up
// to date), so a slow machine finishes on time. The last step is always drawn.
#include <cstdlib>

#include "game/core/base/arena.h"
#include "game/core/base/constants.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/input/input_state.h"
#include "game/core/program/game_thread.h"
#include "game/core/state/pass_state.h"
#include "game/core/world/game.h"
#include "game/core/world/view_pictures.h"

namespace {

constexpr std::int32_t kFadeSteps = 32;
constexpr std::uint32_t kFadeBudget = 768;
constexpr std::uint32_t kFlashBudget = 512;

// The whole back buffer in a temporary block, drawn subtracting a grey.
class ScreenCopy {
 public:
  ScreenCopy() : block_(std::size_t{kScreenWidth} * kScreenHeight * 2) {
    bitmap.Create(kScreenWidth, kScreenHeight, false, static_cast<std::uint16_t*>(block_.Get()));
    bitmap.drawMode = kDrawSubtract;
    LockInfo back{};
    if (!ScreenTable.Lock(ScreenHandles.back, &back)) return;
    bitmap.CopyFrom(0, 0, &back, &kWholeScreen);
    ScreenTable.Unlock(&back);
  }

  void DrawMinusGrey(std::int32_t n) {
    bitmap.composeParam = GreyLevel(n);
    LockInfo back{};
    if (!ScreenTable.Lock(ScreenHandles.back, &back)) return;
    bitmap.Draw(&back, 0, 0);
    ScreenTable.Unlock(&back);
  }

  Bitmap bitmap;

 private:
  TempBlock block_;
};

}  // namespace

namespace {

// What every step of a fade and the flash does, drawn or not.
void KeepUp(Game& game) {
  RepaintRequested = false;
  game.RestoreSurfaces();
  game.UpdatePointer();
  Input.Poll();
}

// A step after a late present is skipped, never the last one. Clears `late` for a skipped step,
// whose present did not come late.
bool Skipped(bool& late, bool last) {
  if (!late || last) return false;
  late = false;
  return true;
}

}  // namespace

void Game::FadeScreen(FadeStepCallback callback, std::intptr_t a, std::intptr_t b) {
  ScreenCopy copy;
  bool late = false;
  for (std::int32_t i = 0; i < kFadeSteps; ++i) {
    KeepUp(*this);
    if (callback != nullptr) callback(i * 256 / (kFadeSteps - 1), a, b);
    if (Skipped(late, i == kFadeSteps - 1)) continue;
    copy.DrawMinusGrey(i);
    late = !Present(kFadeBudget, Settings.frame.sync);
    YieldToWindowThread();
    FadeAmbientSe(i * 8);
  }
  RestoreAmbientSe();
}

void Game::FadeInScreen() {
  ScreenCopy copy;
  bool late = false;
  for (std::int32_t n = kFadeSteps - 1; n >= 0; --n) {
    KeepUp(*this);
    if (Skipped(late, n == 0)) continue;
    copy.DrawMinusGrey(n);
    late = !Present(kFadeBudget, Settings.frame.sync);
    YieldToWindowThread();
  }
}

void Game::TransitionSlide(std::int32_t from, std::int32_t to, std::int32_t count) {
  ViewPicture picture;
  DrawNewView(*this, NewViewKind::kFlash, picture.bitmap);
  bool late = false;
  for (std::int32_t i = 0; i < count; ++i) {
    KeepUp(*this);
    if (Skipped(late, i == count - 1)) continue;
    // A single step shows where the flash ends.
    const std::int64_t level = count == 1 ? to : from + std::int64_t{to - from} * i / (count - 1);
    picture.bitmap.drawMode = level >= 0 ? kDrawAdd : kDrawSubtract;
    picture.bitmap.composeParam = GreyLevel(static_cast<std::int32_t>(std::llabs(level) & 31));
    DrawView(picture.bitmap);
    late = !Present(kFlashBudget, Settings.frame.sync);
    YieldToWindowThread();
  }
}
