// Rectangle moves between surfaces, colour fills and the whole-surface fade. A rectangle
// that does not fit, or a surface that is locked, makes the call fail without touching a
// pixel, as the display hardware's blits refused it.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "drivers/screen/build_config.h"
#include "drivers/screen/image_rows.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/screen_record.h"

namespace screen {
namespace {

RECT WholeOf(const ScreenSurface& surface) {
  return RECT{0, 0, static_cast<std::int32_t>(surface.width),
              static_cast<std::int32_t>(surface.height)};
}

bool IsEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

bool IsInside(const RECT& rect, const ScreenSurface& surface) {
  return rect.left >= 0 && rect.top >= 0 &&
         rect.right <= static_cast<std::int64_t>(surface.width) &&
         rect.bottom <= static_cast<std::int64_t>(surface.height);
}

// A usable, non-empty rectangle: the given one, or the whole surface for null.
bool ValidRect(const RECT* given, const ScreenSurface& surface, RECT& out) {
  out = given != nullptr ? *given : WholeOf(surface);
  return !IsEmpty(out) && IsInside(out, surface);
}

// The destination of a w x h copy at (x, y).
bool ValidDestination(std::int32_t x, std::int32_t y, const RECT& source, const ScreenSurface& dst,
                      RECT& out) {
  const std::int64_t right = static_cast<std::int64_t>(x) + (source.right - source.left);
  const std::int64_t bottom = static_cast<std::int64_t>(y) + (source.bottom - source.top);
  if (x < 0 || y < 0 || right > dst.width || bottom > dst.height) return false;
  out = RECT{x, y, static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
  return true;
}

std::uint16_t* SurfacePixelAt(const ScreenSurface& surface, std::int32_t x, std::int32_t y) {
  return surface.pixels + static_cast<std::ptrdiff_t>(y) * surface.pitch + x;
}

// Copies pixel by pixel in the order that never reads a source pixel already overwritten, so
// a copy within one surface acts as if the source were unchanged. With `keyed`, source pixels
// equal to `key` are left out.
void CopyRect(const ScreenSurface& dst, const RECT& to, const ScreenSurface& src, const RECT& from,
              bool keyed, std::uint16_t key) {
  const std::int32_t width = from.right - from.left;
  const std::int32_t height = from.bottom - from.top;
  const bool backwards = &dst == &src && SurfacePixelAt(dst, to.left, to.top) >
                                             SurfacePixelAt(src, from.left, from.top);
  for (std::int32_t i = 0; i < height; ++i) {
    const std::int32_t row = backwards ? height - 1 - i : i;
    std::uint16_t* out = SurfacePixelAt(dst, to.left, to.top + row);
    const std::uint16_t* in = SurfacePixelAt(src, from.left, from.top + row);
    if (!keyed) {
      CopyPixels(out, in, width);
      continue;
    }
    for (std::int32_t j = 0; j < width; ++j) {
      const std::int32_t column = backwards ? width - 1 - j : j;
      if (in[column] != key) out[column] = in[column];
    }
  }
}

bool FastBlt(SurfaceHandle* dst, std::int32_t x, std::int32_t y, SurfaceHandle* src,
             const RECT* srcRect, bool keyed, std::uint32_t colourKey) {
  const ScreenSurface& from = *src->surface;
  const ScreenSurface& to = *dst->surface;
  RECT source{};
  RECT target{};
  if (from.locked || to.locked || !ValidRect(srcRect, from, source) ||
      !ValidDestination(x, y, source, to, target)) {
    return false;
  }
  ++dst->surface->changes;
  CopyRect(to, target, from, source, keyed, static_cast<std::uint16_t>(colourKey));
  return true;
}

}  // namespace

template <class Layout>
bool Blt(SurfaceHandle* dst, std::int32_t x, std::int32_t y, SurfaceHandle* src,
         const RECT* srcRect) {
  return FastBlt(dst, x, y, src, srcRect, false, 0);
}

template <class Layout>
bool BltThru(SurfaceHandle* dst, std::int32_t x, std::int32_t y, SurfaceHandle* src,
             const RECT* srcRect, std::uint32_t colourKey) {
  return FastBlt(dst, x, y, src, srcRect, true, colourKey);
}

template <class Layout>
ScreenResult BltStretch(SurfaceHandle* dst, const RECT* dstRect, SurfaceHandle* src,
                        const RECT* srcRect) {
  const ScreenSurface& from = *src->surface;
  const ScreenSurface& to = *dst->surface;
  RECT source{};
  RECT target{};
  if (from.locked || to.locked || !ValidRect(srcRect, from, source) ||
      !ValidRect(dstRect, to, target)) {
    return kScreenFailed;
  }
  ++dst->surface->changes;
  const std::int64_t sw = source.right - source.left;
  const std::int64_t sh = source.bottom - source.top;
  const std::int64_t dw = target.right - target.left;
  const std::int64_t dh = target.bottom - target.top;
  // Within one surface the source is read from a copy, so the result does not depend on the
  // order pixels are written in.
  std::unique_ptr<std::uint16_t[]> copy;
  const std::uint16_t* base = SurfacePixelAt(from, source.left, source.top);
  std::int64_t pitch = from.pitch;
  if (&from == &to) {
    copy.reset(new (std::nothrow) std::uint16_t[static_cast<std::size_t>(sw * sh)]);
    if (!copy) return kScreenFailed;
    for (std::int64_t row = 0; row < sh; ++row) {
      std::memcpy(copy.get() + row * sw, base + row * pitch,
                  static_cast<std::size_t>(sw) * sizeof(std::uint16_t));
    }
    base = copy.get();
    pitch = sw;
  }
  // Target column dx reads source column dx * sw / dw, stepped along the row without a
  // division per pixel: column * dw + error stays dx * sw, with 0 <= error < dw.
  const std::int64_t step = sw / dw;
  const std::int64_t rest = sw % dw;
  for (std::int64_t dy = 0; dy < dh; ++dy) {
    const std::uint16_t* in = base + dy * sh / dh * pitch;
    std::uint16_t* out =
        SurfacePixelAt(to, target.left, target.top + static_cast<std::int32_t>(dy));
    // A row of the same width is a plain copy (a picture shown at its own size, every frame).
    if (sw == dw) {
      std::memcpy(out, in, static_cast<std::size_t>(dw) * sizeof(std::uint16_t));
      continue;
    }
    std::int64_t column = 0;
    std::int64_t error = 0;
    for (std::int64_t dx = 0; dx < dw; ++dx) {
      out[dx] = in[column];
      column += step;
      error += rest;
      if (error >= dw) {
        error -= dw;
        ++column;
      }
    }
  }
  return kScreenOk;
}

template <class Layout>
bool FillScreen(SurfaceHandle* handle, std::uint32_t colour, const RECT* rect) {
  const ScreenSurface& surface = *handle->surface;
  RECT area{};
  if (surface.locked || !ValidRect(rect, surface, area)) return false;
  ++handle->surface->changes;
  // Byte fills and row copies: the C library's own loops, at their full speed in every build
  // (an instrumented build checks each such call once, not each pixel).
  const auto pixel = static_cast<std::uint16_t>(colour);
  const std::size_t bytes = static_cast<std::size_t>(area.right - area.left) * sizeof(pixel);
  std::uint16_t* first = SurfacePixelAt(surface, area.left, area.top);
  if ((pixel & 0xFF) == (pixel >> 8)) {
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
      std::memset(SurfacePixelAt(surface, area.left, y), pixel & 0xFF, bytes);
    }
    return true;
  }
  std::fill(first, SurfacePixelAt(surface, area.right, area.top), pixel);
  for (std::int32_t y = area.top + 1; y < area.bottom; ++y) {
    std::memcpy(SurfacePixelAt(surface, area.left, y), first, bytes);
  }
  return true;
}

template <class Layout>
bool FadeScreen(SurfaceHandle* handle, const std::uint32_t* image, std::uint32_t level) {
  LockInfo lock{};
  if (!Lock<Layout>(handle, &lock)) return false;
  const std::uint32_t words = lock.width / 2;
  for (std::uint32_t y = 0; y < lock.height; ++y) {
    std::uint16_t* row = lock.bits + static_cast<std::size_t>(y) * lock.pitch;
    for (std::uint32_t i = 0; i < words; ++i) {
      const std::uint32_t pair = ScalePixelPair<Layout>(*image++, level);
      row[2 * i] = static_cast<std::uint16_t>(pair);
      row[2 * i + 1] = static_cast<std::uint16_t>(pair >> 16);
    }
  }
  Unlock<Layout>(&lock);
  return true;
}

QRV_SCREEN_INSTANTIATE(Blt)
QRV_SCREEN_INSTANTIATE(BltThru)
QRV_SCREEN_INSTANTIATE(BltStretch)
QRV_SCREEN_INSTANTIATE(FillScreen)
QRV_SCREEN_INSTANTIATE(FadeScreen)

}  // namespace screen
