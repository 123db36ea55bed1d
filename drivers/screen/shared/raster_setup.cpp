#include "drivers/screen/shared/raster_setup.h"

#include <utility>

namespace screen {
namespace {

bool InTextureLimits(float coordinate) {
  return coordinate >= -kMaxTextureCoordinate && coordinate <= kMaxTextureCoordinate;
}

// False when the vertex lies outside the limits; its corner is then left unfinished.
bool Convert(const D3DTLVERTEX& vertex, bool textured, RasterVertex* corner) {
  if (!InRasterLimits(vertex.sx) || !InRasterLimits(vertex.sy)) return false;
  if (textured && (!InTextureLimits(vertex.tu) || !InTextureLimits(vertex.tv))) return false;
  const std::uint32_t color = vertex.color;
  corner->outcode = 0;
  corner->x = static_cast<std::int32_t>(vertex.sx);
  corner->y = static_cast<std::int32_t>(vertex.sy);
  // The upper five bits of each 8-bit channel as an 8.8 value; alpha A as ((A >> 2) + 1) >> 1.
  corner->r = static_cast<std::int16_t>((color >> 11) & 0x1F00);
  corner->g = static_cast<std::int16_t>((color >> 3) & 0x1F00);
  corner->b = static_cast<std::int16_t>((color & 0xF8) << 5);
  corner->a = static_cast<std::int16_t>((((color >> 19) & 0x1F80) + 0x80) & 0x3F00);
  corner->u = textured ? static_cast<std::int32_t>(vertex.tu * 16777216.0f) : 0;
  corner->v = textured ? static_cast<std::int32_t>(vertex.tv * 16777216.0f) : 0;
  return true;
}

}  // namespace

bool SetupTriangle(TriangleSetup* setup, const D3DTLVERTEX* first, const D3DTLVERTEX* second,
                   const D3DTLVERTEX* third, bool cull) {
  const bool textured = setup->texels != nullptr;
  RasterVertex* c = setup->corners;
  if (!Convert(*first, textured, &c[0]) || !Convert(*second, textured, &c[1]) ||
      !Convert(*third, textured, &c[2])) {
    return false;
  }
  // Within the limits both products and their difference fit 32 bits.
  const std::int32_t area =
      (c[1].x - c[0].x) * (c[2].y - c[1].y) - (c[1].y - c[0].y) * (c[2].x - c[1].x);
  if (area == 0) return false;
  setup->first = &c[0];
  setup->second = &c[1];
  setup->third = &c[2];
  if (area < 0) {
    if (cull) return false;
    std::swap(setup->second, setup->third);
  }
  return true;
}

}  // namespace screen
