/*
 * Draws framed windows in two ways, chosen by `opaque`. An opaque window takes its backdrop once
 * in Open, and Draw then paints that picture darkened into the layer. A translucent one has its
 * layer area cleared by Erase; DrawFrame darkens the live scene on the back surface, and
 * CopyTranslucent lays the window's content over it. The outer rectangle is in layer coordinates
 * and goes through RectToScreen before it is used on the back surface. The frame itself is drawn
 * straight to the back surface for both kinds.
 */
#include "game/menus/framed_window.h"

#include <algorithm>
#include <cstring>

#include "game/core/base/arena.h"
#include "game/core/base/constants.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/surface_blits.h"
#include "game/menus/frame_services.h"
#include "game/menus/layer_clip.h"
#include "game/menus/window_manager.h"

namespace {

constexpr std::int32_t kDarkenShift = 2;

// The order of the eight chips within one style. DrawFrame adds frameStyle * 8, so for style 1 the
// top left corner is chip 8 and the bottom right one is chip 15.
enum FrameChip {
  kTopLeft = 0,
  kTop = 1,
  kTopRight = 2,
  kLeft = 3,
  kRight = 4,
  kBottomLeft = 5,
  kBottom = 6,
  kBottomRight = 7,
};

// An edge laid from its far end: chips at origin + d for d = start, start - 16, ... while d > 0.
// Calls `draw(d)` for the chips whose place lies in [lo, hi] (the chip set's clipping draws
// nothing of the others, so a huge window costs only its visible chips) and returns the offset
// after the last chip, in (-16, 0] (or `start` when that is not above 0).
template <class Draw>
std::int64_t FwLayEdge(std::int64_t origin, std::int64_t start, std::int64_t lo, std::int64_t hi,
                       const Draw& draw) {
  if (start <= 0) return start;
  // The end is computed rather than counted, because the loop may skip chips. An edge 50 long has
  // start 34: chips go to 34, 18 and 2, and the end is 34 - 32 - 16 = -14.
  const std::int64_t end = start - (start - 1) / 16 * 16 - 16;
  std::int64_t d = start;
  // Jumps in whole chips past the places above hi, so the 16 pixel grid is kept: with origin 0, d
  // 34 and hi 20 the excess of 14 rounds up to 16 and d becomes 18.
  if (origin + d > hi) d -= (origin + d - hi + 15) / 16 * 16;
  for (; d > 0 && origin + d >= lo; d -= 16) draw(d);
  return end;
}

}  // namespace

void FramedWindow::Open() {
  // The layout comes first, since CaptureBackdrop takes its size and place from the outer
  // rectangle.
  Layout();
  WindowManager& manager = *WindowManager::Instance();
  const std::int32_t slot = Slot();
  if (!opaque) {
    if (manager.IsAllocated(slot)) manager.slots[slot].translucent = 1;
  } else if (SnapshotFlag) {
    CaptureBackdrop();
  } else {
    manager.SnapshotBehind(slot);
  }
}

void FramedWindow::Erase() {
  if (opaque || ScreenHandles.layer == nullptr) return;
  const WindowManager& manager = *WindowManager::Instance();
  // The layer's own coordinates start at 0, so its rectangle is built from the size of layerRect,
  // not from its place on the screen.
  const RECT layer{0, 0, manager.layerRect.right - manager.layerRect.left,
                   manager.layerRect.bottom - manager.layerRect.top};
  const RECT rect = IntersectRect(outer, layer);
  if (!IsEmptyRect(rect)) ScreenTable.FillScreen(ScreenHandles.layer, 0, &rect);
}

void FramedWindow::Draw(LockInfo* layer) {
  if (!opaque) return;
  const RECT clip = ClipToSurface(*layer, outer);
  if (IsEmptyRect(clip)) return;
  // The window's own picture begins at its outer corner, while the shared one is laid from the
  // layer's origin and the clip picks out the part behind this window.
  if (backdrop != nullptr) {
    backdrop->DrawDarkened(layer, outer.left, outer.top, &clip, kDarkenShift);
  } else {
    WindowManager::Instance()->backgroundPicture.DrawDarkened(layer, 0, 0, &clip, kDarkenShift);
  }
}

void FramedWindow::DrawFrame() {
  WindowManager& manager = *WindowManager::Instance();
  TempBlock coverBlock(kChipCoverRows * kCoverRowWords * sizeof(std::uint16_t));
  auto* cover = static_cast<std::uint16_t*>(coverBlock.Get());
  LockInfo back;
  if (ScreenHandles.back == nullptr || !ScreenTable.Lock(ScreenHandles.back, &back)) return;
  const RECT r = manager.RectToScreen(outer);
  const std::int32_t slot = Slot();
  // The scene is darkened in place before the frame is laid over it. CopyTranslucent has to run
  // after this, or the content would be darkened too.
  if (manager.IsAllocated(slot) && manager.slots[slot].translucent != 0) {
    const RECT dark = IntersectRect(r, ClipToSurface(back, kWholeScreen));
    if (!IsEmptyRect(dark)) {
      ScreenTable.DarkenBitmap(&back, dark.left, dark.top, &back, &dark, kDarkenShift);
    }
  }
  ChipSet& chips = manager.frameChips;
  const std::int32_t base = frameStyle * 8;
  const auto chip = [&](std::int32_t x, std::int32_t y, std::int32_t which,
                        const std::uint16_t* mask) {
    chips.DrawClipped(&back, x, y, base + which, mask, 0, 0, 0);
  };
  chip(r.left - 16, r.top - 16, kTopLeft, nullptr);
  chip(r.right, r.top - 16, kTopRight, nullptr);
  chip(r.left - 16, r.bottom, kBottomLeft, nullptr);
  chip(r.right, r.bottom, kBottomRight, nullptr);
  // Edges are laid from the far end; the first chip is shifted and masked so that it never
  // reaches into the corner.
  const std::int64_t d =
      FwLayEdge(r.left, std::int64_t{r.right} - r.left - 16, chips.clipLeft - 15,
                chips.clipRight - 1, [&](std::int64_t at) {
                  chip(static_cast<std::int32_t>(r.left + at), r.top - 16, kTop, nullptr);
                  chip(static_cast<std::int32_t>(r.left + at), r.bottom, kBottom, nullptr);
                });
  std::memset(cover, 0, kChipCoverRows * kCoverRowWords * sizeof(std::uint16_t));
  // One bit for each column, the highest for the leftmost. With d = -14 the mask is 0xFFFC: 14
  // columns over the corner are hidden and the last two fill the gap. With d = 0 nothing is
  // hidden.
  const auto hiddenColumns = static_cast<std::uint16_t>(~(0xFFFFu >> -d));
  for (int row = 0; row < kChipCoverRows; ++row) cover[row * kCoverRowWords] = hiddenColumns;
  chip(static_cast<std::int32_t>(r.left + d), r.top - 16, kTop, cover);
  chip(static_cast<std::int32_t>(r.left + d), r.bottom, kBottom, cover);

  const std::int64_t e =
      FwLayEdge(r.top, std::int64_t{r.bottom} - r.top - 16, chips.clipTop - 15,
                chips.clipBottom - 1, [&](std::int64_t at) {
                  chip(r.left - 16, static_cast<std::int32_t>(r.top + at), kLeft, nullptr);
                  chip(r.right, static_cast<std::int32_t>(r.top + at), kRight, nullptr);
                });
  // The column mask must be cleared before the block is used again, because the side edges hide
  // whole rows: e = -14 covers rows 0 to 13 and leaves two.
  std::memset(cover, 0, kChipCoverRows * kCoverRowWords * sizeof(std::uint16_t));
  for (std::int64_t row = 0; row < -e; ++row) {
    std::fill_n(cover + row * kCoverRowWords, kCoverRowWords, std::uint16_t{0xFFFF});
  }
  chip(r.left - 16, static_cast<std::int32_t>(r.top + e), kLeft, cover);
  chip(r.right, static_cast<std::int32_t>(r.top + e), kRight, cover);
  ScreenTable.Unlock(&back);
}

void FramedWindow::CopyTranslucent() {
  WindowManager& manager = *WindowManager::Instance();
  const std::int32_t slot = Slot();
  if (!manager.IsAllocated(slot) || manager.slots[slot].translucent == 0) return;
  const RECT layer{0, 0, manager.layerRect.right - manager.layerRect.left,
                   manager.layerRect.bottom - manager.layerRect.top};
  const RECT source = IntersectRect(outer, layer);
  if (IsEmptyRect(source)) return;
  // The target is cut to the screen as well, since the layer may reach beyond it.
  const RECT bound = IntersectRect(manager.layerRect, kWholeScreen);
  BltThruClipped(ScreenHandles.back, manager.layerRect.left + source.left,
                 manager.layerRect.top + source.top, ScreenHandles.layer, &source, &bound, 0);
}

void FramedWindow::CaptureBackdrop() {
  WindowManager& manager = *WindowManager::Instance();
  const std::int32_t slot = Slot();
  const bool wasVisible = manager.IsAllocated(slot) && manager.slots[slot].visible != 0;
  // The window is hidden while the scene is redrawn, or it would appear in its own backdrop. Its
  // earlier visibility is put back before the size check can return.
  manager.Show(slot, false);
  manager.Services().DrawScene();
  manager.DrawWindows();
  manager.Show(slot, wasVisible);
  const std::int32_t width = outer.right - outer.left;
  const std::int32_t height = outer.bottom - outer.top;
  if (width <= 0 || height <= 0) return;
  backdrop = ArenaNew<Bitmap>();
  backdrop->Create(width, height, false);
  // Filled first, because the copy below covers just the part on the screen and does not happen at
  // all when the lock fails.
  backdrop->Fill(0);
  // Only the part of the outer rectangle that lies on the screen.
  const RECT onScreen = manager.RectToScreen(outer);
  LockInfo back;
  if (ScreenHandles.back == nullptr || !ScreenTable.Lock(ScreenHandles.back, &back)) return;
  const RECT source = IntersectRect(onScreen, ClipToSurface(back, kWholeScreen));
  if (!IsEmptyRect(source)) {
    // The offset keeps the picture aligned with the window: if its left edge is at screen x -10,
    // the copy starts at column 10 of the picture.
    backdrop->CopyFrom(source.left - onScreen.left, source.top - onScreen.top, &back, &source);
  }
  ScreenTable.Unlock(&back);
}
