/*
 * Tests the client area's shape against 4:3 by cross-multiplying in 64 bits, so no int overflows,
 * then keeps the limiting side whole and derives the other.
 */
#include "host/full_screen.h"

#include <cstdint>

namespace host {

FrameRect FrameRectFor(int clientWidth, int clientHeight) {
  if (clientWidth <= 0 || clientHeight <= 0) return {};
  const std::int64_t w = clientWidth;
  const std::int64_t h = clientHeight;
  FrameRect rect;
  // For 1920x1080, 5760 >= 4320, so the picture is 1440x1080 at x = 240.
  if (w * 3 >= h * 4) {
    rect.height = clientHeight;
    rect.width = static_cast<int>(h * 4 / 3);
    rect.x = (clientWidth - rect.width) / 2;
  } else {
    rect.width = clientWidth;
    rect.height = static_cast<int>(w * 3 / 4);
    rect.y = (clientHeight - rect.height) / 2;
  }
  return rect;
}

}  // namespace host
