#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Copies `count` pixels (not negative) from `source` to `target`, which may overlap. Rows apart
// go through memcpy: a checked build's memmove copies byte by byte.
inline void CopyPixels(std::uint16_t* target, const std::uint16_t* source, std::int32_t count) {
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(std::uint16_t);
  const auto t = reinterpret_cast<std::uintptr_t>(target);
  const auto s = reinterpret_cast<std::uintptr_t>(source);
  if (t + bytes <= s || s + bytes <= t) {
    std::memcpy(target, source, bytes);
  } else {
    std::memmove(target, source, bytes);
  }
}

}  // namespace screen
