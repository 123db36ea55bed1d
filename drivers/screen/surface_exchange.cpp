// Plain exchanges between a surface and a memory image. Unlike the drawing routines they lock
// the surface themselves.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "drivers/screen/build_config.h"
#include "drivers/screen/image_rows.h"
#include "drivers/screen/screen_core.h"

namespace screen {
namespace {

// Copies a width x height block row by row.
void CopyBlock(const LockInfo* to, std::int32_t toX, std::int32_t toY, const LockInfo* from,
               std::int32_t fromX, std::int32_t fromY, std::int32_t width, std::int32_t height) {
  for (std::int32_t j = 0; j < height; ++j) {
    CopyPixels(PixelAt(to, toX, toY + j), PixelAt(from, fromX, fromY + j), width);
  }
}

}  // namespace

// Copies rect of the surface into image with its top left corner at (x, y). The result is false
// when the lock fails, and image is then left as it was.
template <class Layout>
bool KeepScreen(LockInfo* image, SurfaceHandle* surface, std::int32_t x, std::int32_t y,
                const RECT* rect) {
  LockInfo locked;
  if (!Lock<Layout>(surface, &locked)) return false;
  // An empty rect skips only the copy. The lock and unlock still run, so their result is returned
  // and the surface's change count still goes up.
  if (!IsEmpty(rect)) {
    CopyBlock(image, x, y, &locked, rect->left, rect->top, RectWidth(rect), RectHeight(rect));
  }
  return Unlock<Layout>(&locked);
}

// The reverse of KeepScreen: (x, y) is now the corner read in image, and rect is the area written
// on the surface.
template <class Layout>
bool StoreScreen(SurfaceHandle* surface, const LockInfo* image, const RECT* rect, std::int32_t x,
                 std::int32_t y) {
  LockInfo locked;
  if (!Lock<Layout>(surface, &locked)) return false;
  if (!IsEmpty(rect)) {
    CopyBlock(&locked, rect->left, rect->top, image, x, y, RectWidth(rect), RectHeight(rect));
  }
  return Unlock<Layout>(&locked);
}

// Exchanges rect with buffer, so a second call with the same arguments puts both back. The buffer
// is packed, with no gap between rows, and must hold width * height pixels.
template <class Layout>
bool SwapScreen(std::uint16_t* buffer, SurfaceHandle* surface, const RECT* rect) {
  // An empty rect gives 0 x 0, so neither the fill nor the loop touches a pixel or reads rect.
  const bool empty = IsEmpty(rect);
  const std::int32_t width = empty ? 0 : RectWidth(rect);
  const std::int32_t height = empty ? 0 : RectHeight(rect);
  LockInfo locked;
  if (!Lock<Layout>(surface, &locked)) {
    // On a failed lock the buffer's own pixels are replaced by zeros, not kept.
    std::fill_n(buffer, static_cast<std::size_t>(width) * height, std::uint16_t{0});
    return false;
  }
  for (std::int32_t j = 0; j < height; ++j) {
    std::uint16_t* row = PixelAt(&locked, rect->left, rect->top + j);
    // Row j starts at j * width in the buffer: for a rect 10 wide and 3 high, row 2 covers pixels
    // 20 to 29.
    std::swap_ranges(row, row + width, buffer + static_cast<std::ptrdiff_t>(j) * width);
  }
  return Unlock<Layout>(&locked);
}

QRV_SCREEN_INSTANTIATE(KeepScreen)
QRV_SCREEN_INSTANTIATE(StoreScreen)
QRV_SCREEN_INSTANTIATE(SwapScreen)

}  // namespace screen
