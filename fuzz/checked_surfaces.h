#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/screen/image_rows.h"
#include "fuzz/require.h"
#include "game/core/devices/plugin_host.h"

// The screen table's lock, fill and copies over a harness's own surfaces: every rectangle is
// checked against the surface it touches, as the clipped draws promise to stay inside.
using LockOfSurface = LockInfo (*)(SurfaceHandle*);

// The harness's lock of a surface, for the table's entries below.
inline LockOfSurface& CheckedLockOf() {
  static LockOfSurface lockOf = nullptr;
  return lockOf;
}

// The harness's own pixel loops are left out of the coverage instrumentation: traced, their
// per-pixel comparisons took half of every run and told the fuzzer nothing about the game. The
// address sanitizer still checks every pixel they touch.
#define QRV_HARNESS_LOOP __attribute__((no_sanitize("coverage")))

// Copies srcRect of src to (x, y) of dst; both must lie inside their surfaces, as the clipped
// blits promise.
QRV_HARNESS_LOOP inline bool CheckedBlt(SurfaceHandle* dst, std::int32_t x, std::int32_t y,
                                        SurfaceHandle* src, const RECT* rect, bool keyed) {
  const LockInfo from = CheckedLockOf()(src);
  const LockInfo to = CheckedLockOf()(dst);
  Require(rect->left >= 0 && rect->top >= 0 &&
          rect->right <= static_cast<std::int32_t>(from.width) &&
          rect->bottom <= static_cast<std::int32_t>(from.height) && rect->left <= rect->right &&
          rect->top <= rect->bottom);
  const std::int32_t w = rect->right - rect->left;
  const std::int32_t h = rect->bottom - rect->top;
  Require(x >= 0 && y >= 0 && x + w <= static_cast<std::int32_t>(to.width) &&
          y + h <= static_cast<std::int32_t>(to.height));
  for (std::int32_t r = 0; r < h; ++r) {
    const std::uint16_t* s =
        from.bits + static_cast<std::size_t>(rect->top + r) * from.pitch + rect->left;
    std::uint16_t* d = to.bits + static_cast<std::size_t>(y + r) * to.pitch + x;
    if (!keyed) {
      // A row at a time: the sanitizer checks both ranges once instead of every pixel (and
      // memcpy, not the sanitizer's byte-by-byte memmove, for rows that do not overlap).
      screen::CopyPixels(d, s, w);
      continue;
    }
    for (std::int32_t c = 0; c < w; ++c) {
      if (s[c] != 0) d[c] = s[c];
    }
  }
  return true;
}

// Fills rect (null: the whole surface) with colour; the rectangle must lie inside it.
QRV_HARNESS_LOOP inline bool CheckedFill(SurfaceHandle* handle, std::uint32_t colour,
                                         const RECT* rect) {
  const LockInfo info = CheckedLockOf()(handle);
  RECT r = rect != nullptr ? *rect
                           : RECT{0, 0, static_cast<std::int32_t>(info.width),
                                  static_cast<std::int32_t>(info.height)};
  Require(r.left >= 0 && r.top >= 0 && r.right <= static_cast<std::int32_t>(info.width) &&
          r.bottom <= static_cast<std::int32_t>(info.height));
  for (std::int32_t y = r.top; y < r.bottom; ++y) {
    for (std::int32_t x = r.left; x < r.right; ++x) {
      info.bits[static_cast<std::size_t>(y) * info.pitch + x] = static_cast<std::uint16_t>(colour);
    }
  }
  return true;
}

inline void InstallCheckedSurfaces(LockOfSurface lockOf) {
  CheckedLockOf() = lockOf;
  ScreenTable.Lock = [](SurfaceHandle* handle, LockInfo* out) {
    *out = CheckedLockOf()(handle);
    return true;
  };
  ScreenTable.Unlock = [](LockInfo*) { return true; };
  ScreenTable.FillScreen = CheckedFill;
  ScreenTable.Blt = [](SurfaceHandle* dst, std::int32_t x, std::int32_t y, SurfaceHandle* src,
                       const RECT* rect) { return CheckedBlt(dst, x, y, src, rect, false); };
  ScreenTable.BltThru = [](SurfaceHandle* dst, std::int32_t x, std::int32_t y, SurfaceHandle* src,
                           const RECT* rect,
                           std::uint32_t) { return CheckedBlt(dst, x, y, src, rect, true); };
}
