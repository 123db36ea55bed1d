#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/contracts/screen_records.h"

// Addressing inside the images and rectangles the drawing routines take. Sizes are signed, so
// an empty or inverted rectangle has no rows to draw.

namespace screen {

inline std::uint16_t* PixelAt(const LockInfo* image, std::int32_t x, std::int32_t y) {
  return image->bits + static_cast<std::ptrdiff_t>(y) * image->pitch + x;
}

inline std::int32_t RectWidth(const RECT* rect) { return rect->right - rect->left; }
inline std::int32_t RectHeight(const RECT* rect) { return rect->bottom - rect->top; }

inline bool IsEmpty(const RECT* rect) { return RectWidth(rect) <= 0 || RectHeight(rect) <= 0; }

}  // namespace screen
