#pragma once

#include <cstdint>

#include "game/battle/fx/fx_prim.h"

// A band between two concentric rings of n points each, drawn as 2n triangles: the chant
// range ring and the handlers' rings. Its arrays are inline.
struct RingShape : FxPrim {
  static constexpr std::int32_t kMaxSegments = 32;

  // Init, registered, n segments (1..32); softwareToo 0 keeps it off the software path;
  // textureFile > 0 selects that page and maps the texture rectangle (u, v, w, h) on it.
  void Setup(std::int32_t n, std::int32_t softwareToo, std::int32_t textureFile, std::int32_t u,
             std::int32_t v, std::int32_t w, std::int32_t h);
  void SetupPlain(std::int32_t n, std::int32_t softwareToo);
  // Places both rings around (cx, cy), turned by the angle index `rotation` (256 a turn), the
  // y offsets scaled by yScale; shows the ring.
  void Set(std::int32_t cx, std::int32_t cy, std::int32_t outerRadius, std::int32_t innerRadius,
           std::uint32_t outerColour, std::uint32_t innerColour, std::int32_t rotation,
           float yScale);
  void SetFlat(std::int32_t cx, std::int32_t cy, std::int32_t outerRadius, std::int32_t innerRadius,
               std::uint32_t outerColour, std::uint32_t innerColour, float yScale);

  std::int32_t segments = 0;
  float uLeft = 0;
  float vTop = 0;
  float uRight = 0;
  float vBottom = 0;
  // Outer ring 0..n-1, inner ring n..2n-1.
  D3DTLVERTEX vertices[2 * kMaxSegments];
  std::uint16_t indices[6 * kMaxSegments];
};
