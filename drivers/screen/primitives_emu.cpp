// The software path of primitive lists: the list's triangles rasterised into the locked back
// buffer, clipped to the view rectangle, with the filler its fields choose.

#include <cstdint>

#include "drivers/screen/build_config.h"
#include "drivers/screen/primitive_cores.h"
#include "drivers/screen/raster_fill.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/screen_record.h"
#include "drivers/screen/shared/raster_setup.h"

namespace screen {
namespace {

constexpr std::int32_t kBlendSourceAlpha = 5;
constexpr std::int32_t kBlendOne = 2;
constexpr std::int32_t kShadeFlat = 1;
constexpr std::int32_t kCullNone = 1;

// In software a source factor of 5 always blends by weight, a destination factor of 2 always
// adds, and every other pair is opaque; flag bit 0 keys texel 0 out of flat textured lists.
template <class L>
FillFunction ChooseFiller(const PrimitiveList& list) {
  const bool flat = list.shadeMode == kShadeFlat;
  const bool textured = list.texture != 0;
  if (list.srcBlend == kBlendSourceAlpha) {
    if (flat) return textured ? FillFlatTextureAlpha<L> : FillFlatAlpha<L>;
    return textured ? FillGouraudTextureAlpha<L> : FillGouraudAlpha<L>;
  }
  if (list.destBlend == kBlendOne) {
    if (flat) return textured ? FillFlatTextureAdd<L> : FillFlatAdd<L>;
    return textured ? FillGouraudTextureAdd<L> : FillGouraudAdd<L>;
  }
  if (flat) {
    if (!textured) return FillFlat<L>;
    return (list.flags & 1) != 0 ? FillFlatTextureKey<L> : FillFlatTexture<L>;
  }
  return textured ? FillGouraudTexture<L> : FillGouraud<L>;
}

}  // namespace

template <class Layout>
void RasterizeList(LockInfo* target, const PrimitiveList* list, const RECT* clip) {
  if (clip->right <= clip->left || clip->bottom <= clip->top) return;
  const FillFunction fill = ChooseFiller<Layout>(*list);
  const bool cull = list->cullMode != kCullNone;
  const D3DTLVERTEX* vertices = list->vertices;
  const std::int32_t vertexCount = list->vertexCount;
  TriangleSetup setup;
  setup.texels = reinterpret_cast<const std::uint16_t*>(list->texture);
  if (list->indices == nullptr) {
    const std::int32_t triangles = vertexCount / 3;
    for (std::int32_t k = 0; k < triangles; ++k) {
      const D3DTLVERTEX* v = vertices + 3 * k;
      if (SetupTriangle(&setup, &v[0], &v[1], &v[2], cull)) fill(target, &setup, clip);
    }
    return;
  }
  const std::int32_t triangles = list->indexCount / 3;
  const std::uint16_t* index = list->indices;
  for (std::int32_t k = 0; k < triangles; ++k, index += 3) {
    // An index past the vertices would read outside the caller's array.
    if (index[0] >= vertexCount || index[1] >= vertexCount || index[2] >= vertexCount) continue;
    if (SetupTriangle(&setup, &vertices[index[0]], &vertices[index[1]], &vertices[index[2]],
                      cull)) {
      fill(target, &setup, clip);
    }
  }
}

template <class Layout>
bool DrawPrimitivesEmu(ScreenRecord* screen, const PrimitiveList* list) {
  if (screen->back == nullptr) return false;
  SurfaceHandle back{0, screen, screen->back, 640, 480};
  LockInfo lock{};
  if (!Lock<Layout>(&back, &lock)) return false;
  RasterizeList<Layout>(&lock, list, &screen->viewRect);
  return Unlock<Layout>(&lock);
}

template void RasterizeList<BuildLayout>(LockInfo*, const PrimitiveList*, const RECT*);
QRV_SCREEN_INSTANTIATE(DrawPrimitivesEmu)

}  // namespace screen
