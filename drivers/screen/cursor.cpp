// The software cursor's clip rectangle and pixel routines: a 24x24 image drawn over the target
// with its background saved, and the background put back, both clipped to the screen record's
// cursor clip rectangle.

#include <algorithm>
#include <bit>
#include <cstring>

#include "drivers/screen/build_config.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/screen_record.h"

namespace screen {
namespace {

constexpr int kCursorSize = 24;
constexpr std::uint32_t kAllColumns = 0xFFFFFF;
constexpr std::uint32_t kColumn0 = 1u << 23;

// The part of an image at (x, y) that lies inside a clip rectangle.
struct CursorWindow {
  std::uint32_t columns = 0;  // bit 23 = column 0
  int firstRow = 0;
  int endRow = 0;
};

// False when nothing of the image lies inside `clip`.
bool ClipCursor(const RECT& clip, std::int32_t x, std::int32_t y, CursorWindow& out) {
  const std::int64_t left = clip.left;
  const std::int64_t top = clip.top;
  const std::int64_t right = clip.right;
  const std::int64_t bottom = clip.bottom;
  if (x <= left - kCursorSize || x >= right || y <= top - kCursorSize || y >= bottom) return false;
  std::uint32_t columns = kAllColumns;
  if (x < left) columns >>= left - x;
  if (x > right - kCursorSize) columns &= kAllColumns << (x - right + kCursorSize);
  out.columns = columns & kAllColumns;
  out.firstRow = y < top ? static_cast<int>(top - y) : 0;
  out.endRow = y > bottom - kCursorSize ? static_cast<int>(bottom - y) : kCursorSize;
  return true;
}

// Calls copy(first column, count) for each run of set bits of `columns`, leftmost first.
template <class Copy>
void ForEachRun(std::uint32_t columns, Copy copy) {
  while (columns != 0) {
    const int first = std::countl_zero(columns << 8);
    const int count = std::countl_one(columns << (8 + first));
    copy(first, count);
    columns &= ~((kColumn0 >> first) * 2 - (kColumn0 >> (first + count - 1)));
  }
}

const RECT& CursorClipOf(const LockInfo* target) { return target->handle->screen->cursorClip; }

// The target pixel under column `column` of image row `row`; inside the clip by then.
std::uint16_t* TargetPixel(const LockInfo* target, std::int32_t x, std::int32_t y, int row,
                           int column) {
  return target->bits + ((static_cast<std::ptrdiff_t>(y) + row) * target->pitch + x + column);
}

}  // namespace

template <class Layout>
RECT* SetCurClip(ScreenRecord* screen, const RECT* rect) {
  screen->cursorClip = *rect;
  return &screen->cursorClip;
}

template <class Layout>
void DrawCursor(LockInfo* dst, std::int32_t x, std::int32_t y, const CursorImage* image,
                CursorImage* save) {
  CursorWindow window;
  if (!ClipCursor(CursorClipOf(dst), x, y, window)) return;
  for (int row = 0; row < kCursorSize; ++row) {
    CursorRow& saved = save->rows[row];
    if (row < window.firstRow || row >= window.endRow) {
      saved.mask = 0;
      continue;
    }
    const CursorRow& source = image->rows[row];
    const std::uint32_t drawn = ~source.mask & window.columns;
    saved.mask = drawn;
    ForEachRun(drawn, [&](int first, int count) {
      std::uint16_t* target = TargetPixel(dst, x, y, row, first);
      const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(std::uint16_t);
      std::memcpy(saved.pixels + first, target, bytes);
      std::memcpy(target, source.pixels + first, bytes);
    });
  }
}

template <class Layout>
void EraseCursor(LockInfo* dst, std::int32_t x, std::int32_t y, const CursorImage* save,
                 const RECT* area) {
  const RECT& cursorClip = CursorClipOf(dst);
  const RECT clip{std::max(area->left, cursorClip.left), std::max(area->top, cursorClip.top),
                  std::min(area->right, cursorClip.right),
                  std::min(area->bottom, cursorClip.bottom)};
  if (clip.left >= clip.right || clip.top >= clip.bottom) return;
  CursorWindow window;
  if (!ClipCursor(clip, x, y, window)) return;
  for (int row = window.firstRow; row < window.endRow; ++row) {
    const CursorRow& saved = save->rows[row];
    ForEachRun(saved.mask & window.columns, [&](int first, int count) {
      std::memcpy(TargetPixel(dst, x, y, row, first), saved.pixels + first,
                  static_cast<std::size_t>(count) * sizeof(std::uint16_t));
    });
  }
}

QRV_SCREEN_INSTANTIATE(SetCurClip)
QRV_SCREEN_INSTANTIATE(DrawCursor)
QRV_SCREEN_INSTANTIATE(EraseCursor)

}  // namespace screen
