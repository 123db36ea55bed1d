#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/battle/fx/fx_prim.h"

// Helpers the shape sources share.

// Puts the shape into the battle's overlay table (nothing outside a battle).
void RegisterShape(FxPrim* prim);
// Selects the page and makes the shape sample it.
void TextureShape(FxPrim* prim, std::int32_t fileId);
// The quad list (4k, 4k + 1, 4k + 2), (4k, 4k + 2, 4k + 3) for k = 0..quads-1.
void WriteQuadIndices(std::uint16_t* indices, std::int32_t quads);
// A texel coordinate of the 256 x 256 page.
inline float Texel(std::int32_t t) { return static_cast<float>(t) / 256.0f; }
inline void PlaceVertex(D3DTLVERTEX& v, double x, double y, std::uint32_t colour, float u,
                        float tv) {
  v.sx = static_cast<float>(x);
  v.sy = static_cast<float>(y);
  v.color = colour;
  v.tu = u;
  v.tv = tv;
}
