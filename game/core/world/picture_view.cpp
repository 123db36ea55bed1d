// The picture view: a still capture of the field view that the maps' zoomed frames stretch.
#include <algorithm>
#include <cstdint>

#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/scene_kind.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/world/game.h"
#include "game/core/world/view_pictures.h"
#include "game/field/maps/map.h"

namespace {

constexpr std::int32_t kPictureWidth = 512;
constexpr std::int32_t kPictureHeight = 320;

// The back buffer's view rectangle into the picture; black when the back buffer cannot be read.
void CapturePicture(Bitmap& picture, std::uint32_t sceneKind) {
  LockInfo back{};
  if (ScreenHandles.back == nullptr || ScreenTable.Lock == nullptr ||
      !ScreenTable.Lock(ScreenHandles.back, &back)) {
    picture.Clear();
    return;
  }
  const auto left = static_cast<std::uint32_t>(ViewRect.left);
  const auto top = static_cast<std::uint32_t>(ViewRect.top);
  for (std::int32_t y = 0; y < kPictureHeight; ++y) {
    std::uint16_t* out = picture.pixels + static_cast<std::ptrdiff_t>(y) * kPictureWidth;
    const std::uint32_t row = top + static_cast<std::uint32_t>(y);
    for (std::int32_t x = 0; x < kPictureWidth; ++x) {
      const std::uint32_t column = left + static_cast<std::uint32_t>(x);
      // A surface smaller than the view leaves the rest black.
      out[x] = row < back.height && column < back.width
                   ? back.bits[static_cast<std::size_t>(row) * back.pitch + column]
                   : 0;
    }
  }
  // The sorted maps compose the picture themselves, from RGB555.
  if (SceneComposesIn555(static_cast<int>(sceneKind))) picture.RestorePixels();
  ScreenTable.Unlock(&back);
}

}  // namespace

void Game::OpenPictureView(std::int32_t drawValue, std::int32_t viewValue, std::int32_t mask) {
  DrawScene(drawValue, mask);
  pictureViewValue = viewValue;
  pictureViewMask = mask;
  pictureGrey = 0;
  pictureGreyShown = -1;
  // A second open captures into the open picture, so no block is stranded below a new mark.
  if (pictureView == nullptr) {
    pictureViewMark = ArenaBottom();
    pictureView = ArenaNew<Bitmap>();
    pictureView->Create(kPictureWidth, kPictureHeight, false);
    pictureViewEnd = ArenaBottom();
  }
  CapturePicture(*pictureView, sceneKind);
  pictureRect[0] = 0;
  pictureRect[1] = 0;
  pictureRect[2] = kPictureWidth;
  pictureRect[3] = kPictureHeight;
}

void Game::ClosePictureView() {
  // Releasing a null mark would empty the whole arena.
  if (pictureView == nullptr) return;
  // Blocks taken above the picture since it opened are still in use (a battle action that
  // began while another's spotlight was up); the picture's block then goes with the mark
  // below it.
  if (ArenaBottom() == pictureViewEnd) ArenaRelease(pictureViewMark);
  pictureViewMark = nullptr;
  pictureViewEnd = nullptr;
  pictureView = nullptr;
  if (scene != nullptr) scene->ResetCaches();
}

void Game::RedrawPictureGrey() {
  // The sorted maps compose over the view surface each frame, so a grey drawn there is lost.
  if (pictureView == nullptr || SceneComposesIn555(static_cast<int>(sceneKind))) return;
  LockInfo view{};
  if (ScreenHandles.view == nullptr || ScreenTable.Lock == nullptr ||
      !ScreenTable.Lock(ScreenHandles.view, &view)) {
    return;
  }
  // The level is a grey taken off all three channels. A battle dims up to level 60 (twice the
  // steps of a fade); past the darkest grey the picture stays at it rather than wrapping back
  // to undimmed halfway through.
  pictureView->drawMode = kDrawSubtract;
  pictureView->composeParam = GreyLevel(std::clamp(pictureGrey, 0, 31));
  pictureView->Draw(&view, 0, 0);
  pictureView->drawMode = kDrawNormal;
  ScreenTable.Unlock(&view);
}

void Game::DrawPictureView() {
  // Effects compute the rectangle from file data, so the arithmetic is done in 64 bits.
  const std::int64_t x0 = pictureRect[0];
  const std::int64_t y0 = pictureRect[1];
  const std::int64_t x1 = pictureRect[2];
  const std::int64_t y1 = pictureRect[3];
  if (x0 >= x1 || y0 >= y1) return;
  const std::int64_t width = x1 - x0;
  const std::int64_t height = y1 - y0;
  const std::int64_t sourceLeft = std::max<std::int64_t>(x0, 0);
  const std::int64_t sourceTop = std::max<std::int64_t>(y0, 0);
  const std::int64_t sourceRight = std::min<std::int64_t>(x1, 512);
  const std::int64_t sourceBottom = std::min<std::int64_t>(y1, 320);
  const std::int64_t left = std::max<std::int64_t>(ViewRect.left, ViewRect.left - x0 * 512 / width);
  const std::int64_t top = std::max<std::int64_t>(ViewRect.top, ViewRect.top - y0 * 320 / height);
  const std::int64_t right =
      std::min<std::int64_t>(ViewRect.right, ViewRect.left + x1 * 512 / width);
  const std::int64_t bottom =
      std::min<std::int64_t>(ViewRect.bottom, ViewRect.top + y1 * 320 / height);
  // An empty source or destination has nothing to stretch.
  if (sourceLeft >= sourceRight || sourceTop >= sourceBottom || left >= right || top >= bottom) {
    return;
  }
  if (ScreenTable.BltStretch == nullptr) return;
  const RECT source{static_cast<std::int32_t>(sourceLeft), static_cast<std::int32_t>(sourceTop),
                    static_cast<std::int32_t>(sourceRight),
                    static_cast<std::int32_t>(sourceBottom)};
  const RECT destination{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                         static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
  ScreenTable.BltStretch(ScreenHandles.back, &destination, ScreenHandles.view, &source);
}
