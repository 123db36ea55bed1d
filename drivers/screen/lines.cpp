// One-pixel lines: DrawLine into any 16-bit target through a clip rectangle, and the list forms
// that draw pairs or strips of list vertices into the locked back buffer.

#include <cstdint>
#include <cstdlib>

#include "drivers/screen/build_config.h"
#include "drivers/screen/direct3d.h"
#include "drivers/screen/pixel_blend.h"
#include "drivers/screen/primitive_cores.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/screen_record.h"
#include "drivers/screen/shared/raster_setup.h"

namespace screen {
namespace {

constexpr std::uint32_t kOutLineLeft = 0x1;
constexpr std::uint32_t kOutLineRight = 0x10;
constexpr std::uint32_t kOutLineTop = 0x100;
constexpr std::uint32_t kOutLineBottom = 0x1000;

// Right and bottom are exclusive.
std::uint32_t LineOutcode(std::int32_t x, std::int32_t y, const RECT& clip) {
  std::uint32_t code = x < clip.left ? kOutLineLeft : x >= clip.right ? kOutLineRight : 0;
  code |= y < clip.top ? kOutLineTop : y >= clip.bottom ? kOutLineBottom : 0;
  return code;
}

// Moves an end onto the rectangle along the line's slope dx, dy: first in x, then in y.
void MoveEnd(std::int32_t& x, std::int32_t& y, std::int32_t dx, std::int32_t dy, const RECT& clip) {
  if (x < clip.left) {
    y += (clip.left - x) * dy / dx;
    x = clip.left;
  } else if (x >= clip.right) {
    y += (clip.right - x - 1) * dy / dx;
    x = clip.right - 1;
  }
  if (y < clip.top) {
    x += (clip.top - y) * dx / dy;
    y = clip.top;
  } else if (y >= clip.bottom) {
    x += (clip.bottom - y - 1) * dx / dy;
    y = clip.bottom - 1;
  }
}

bool InLineLimits(std::int32_t coordinate) {
  return coordinate >= kMinRasterPosition && coordinate <= kMaxRasterPosition;
}

// The screen-format colour of a list vertex: the upper five bits of each 8-bit channel.
template <class Layout>
std::uint16_t VertexColour(std::uint32_t color) {
  const std::uint32_t red = color >> 19 & 31;
  const std::uint32_t green = color >> 11 & 31;
  const std::uint32_t blue = color >> 3 & 31;
  return static_cast<std::uint16_t>(red << kRedShift<Layout> | green << kGreenShift<Layout> | blue);
}

// The software form of the list entry points: the back buffer locked for the whole list.
template <class Layout>
void DrawBackLines(ScreenRecord* screen, const PrimitiveList* list, bool strip) {
  if (screen->back == nullptr) return;
  SurfaceHandle back{0, screen, screen->back, 640, 480};
  LockInfo lock{};
  if (!Lock<Layout>(&back, &lock)) return;
  DrawLineList<Layout>(&lock, list, strip, &screen->viewRect);
  Unlock<Layout>(&lock);
}

}  // namespace

template <class Layout>
void DrawLine(LockInfo* target, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              std::uint16_t colour, std::uint32_t alpha, const RECT* clip) {
  // Beyond the limits the products of the clipping overflow.
  if (!InLineLimits(x1) || !InLineLimits(y1) || !InLineLimits(x2) || !InLineLimits(y2)) return;
  const std::uint16_t source = ScalePixel<Layout>(colour, alpha);
  const std::uint32_t c1 = LineOutcode(x1, y1, *clip);
  const std::uint32_t c2 = LineOutcode(x2, y2, *clip);
  if (c1 & c2) return;
  const std::int32_t dx = x2 - x1;
  const std::int32_t dy = y2 - y1;
  if (c1 != 0) MoveEnd(x1, y1, dx, dy, *clip);
  if (c2 != 0) MoveEnd(x2, y2, dx, dy, *clip);
  if (LineOutcode(x1, y1, *clip) != 0 || LineOutcode(x2, y2, *clip) != 0) return;

  std::int32_t ex = x2 - x1;
  std::int32_t ey = y2 - y1;
  const bool steep = std::abs(ex) <= std::abs(ey);
  std::int32_t x = x1;
  std::int32_t y = y1;
  if (steep ? ey < 0 : ex < 0) {
    // Start at the end with the smaller coordinate along the long axis.
    x = x2;
    y = y2;
    ex = -ex;
    ey = -ey;
  }
  const std::int32_t length = steep ? ey : ex;
  if (length == 0) return;
  const std::ptrdiff_t pitch = target->pitch;
  std::uint16_t* pixel = target->bits + y * pitch + x;
  const std::uint32_t keep = 32 - alpha;
  const auto write = [&](std::uint16_t* p) {
    *p = alpha == 32 ? source : static_cast<std::uint16_t>(ScalePixel<Layout>(*p, keep) + source);
  };
  std::int32_t frac = 0x8000;
  if (steep) {
    const std::int32_t step = ex * 65536 / ey;
    for (std::int32_t k = 0; k < length; ++k) {
      write(pixel);
      frac += step;
      pixel += pitch + (frac >> 16);
      frac &= 0xFFFF;
    }
  } else {
    const std::int32_t step = ey * 65536 / ex;
    const std::ptrdiff_t rowMove = step >= 0 ? pitch : -pitch;
    for (std::int32_t k = 0; k < length; ++k) {
      write(pixel);
      frac += step;
      pixel += 1;
      if ((frac & ~0xFFFF) != 0) pixel += rowMove;
      frac &= 0xFFFF;
    }
  }
}

template <class Layout>
void DrawLineList(LockInfo* target, const PrimitiveList* list, bool strip, const RECT* clip) {
  const std::int32_t count = list->vertexCount;
  const std::int32_t lines = strip ? count - 1 : count / 2;
  const std::int32_t stride = strip ? 1 : 2;
  for (std::int32_t k = 0; k < lines; ++k) {
    const D3DTLVERTEX& from = list->vertices[k * stride];
    const D3DTLVERTEX& to = list->vertices[k * stride + 1];
    // Out of the limits (or not a number) the truncation itself is undefined.
    if (!InRasterLimits(from.sx) || !InRasterLimits(from.sy) || !InRasterLimits(to.sx) ||
        !InRasterLimits(to.sy)) {
      continue;
    }
    const std::uint32_t alpha = (from.color >> 24) * 32 / 255;
    DrawLine<Layout>(target, static_cast<std::int32_t>(from.sx), static_cast<std::int32_t>(from.sy),
                     static_cast<std::int32_t>(to.sx), static_cast<std::int32_t>(to.sy),
                     VertexColour<Layout>(from.color), alpha, clip);
  }
}

namespace {

// The device's form: the list's states, then one line list or strip.
template <class Layout>
void DrawDeviceLines(ScreenRecord* screen, const PrimitiveList* list, bool strip) {
  host::DeviceTarget target;
  if (!DeviceTargetOf<Layout>(screen, &target, strip ? "DrawConnectLines" : "DrawLines")) return;
  BeginScene<Layout>(screen);
  SetPrimitiveState(screen, list);
  screen->device->DrawPrimitive(
      target, strip ? host::PrimitiveType::kLineStrip : host::PrimitiveType::kLineList,
      reinterpret_cast<const host::DeviceVertex*>(list->vertices), list->vertexCount);
}

}  // namespace

template <class Layout>
void DrawLines(ScreenRecord* screen, const PrimitiveList* list, bool use3D) {
  if (use3D && screen->enable3D) {
    DrawDeviceLines<Layout>(screen, list, false);
  } else {
    DrawBackLines<Layout>(screen, list, false);
  }
}

template <class Layout>
void DrawConnectLines(ScreenRecord* screen, const PrimitiveList* list, bool use3D) {
  if (use3D && screen->enable3D) {
    DrawDeviceLines<Layout>(screen, list, true);
  } else {
    DrawBackLines<Layout>(screen, list, true);
  }
}

template void DrawLineList<BuildLayout>(LockInfo*, const PrimitiveList*, bool, const RECT*);
QRV_SCREEN_INSTANTIATE(DrawLine)
QRV_SCREEN_INSTANTIATE(DrawLines)
QRV_SCREEN_INSTANTIATE(DrawConnectLines)

}  // namespace screen
