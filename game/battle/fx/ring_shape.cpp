/*
 * Builds a ring as a closed strip of quads between two circles and places it anew on demand. Setup
 * or SetupPlain must run first: it registers the shape, fixes the point count and writes the
 * indices and texture edges. Set reuses these and rewrites positions, colours and texture
 * coordinates, so a ring is animated by calling Set again.
 */
#include "game/battle/fx/ring_shape.h"

#include <algorithm>

#include "game/battle/control/battle.h"
#include "game/battle/fx/fx_texture_page.h"
#include "game/core/base/sine_table.h"

namespace {

constexpr float kTexels = 256.0f;

}  // namespace

void RingShape::Setup(std::int32_t n, std::int32_t softwareToo, std::int32_t textureFile,
                      std::int32_t u, std::int32_t v, std::int32_t w, std::int32_t h) {
  Init();
  if (CurrentBattle != nullptr) CurrentBattle->RegisterOverlay(this);
  // The arrays are inline: a ring never has more points than they hold.
  segments = std::clamp(n, 1, kMaxSegments);
  const std::int32_t count = segments;
  SetVertices(vertices, 2 * count);
  SetIndices(indices, 6 * count);
  // Two triangles for each segment, closed by the modulo: with 4 points, segment 3 yields 7, 0, 3
  // and 7, 4, 0.
  for (std::int32_t i = 0; i < count; ++i) {
    const auto inner = static_cast<std::uint16_t>(i + count);
    const auto next = static_cast<std::uint16_t>((i + 1) % count);
    std::uint16_t* tri = indices + 6 * i;
    tri[0] = inner;
    tri[1] = next;
    tri[2] = static_cast<std::uint16_t>(i);
    tri[3] = inner;
    tri[4] = static_cast<std::uint16_t>(next + count);
    tri[5] = next;
  }
  if (softwareToo == 0) softwareVisible = 0;
  if (textureFile > 0) {
    // Selected before SetTextured, which copies the page's texel pointer as it is at that moment.
    EffectTexturePage.Select(textureFile);
    SetTextured(1);
    uLeft = static_cast<float>(u) / kTexels;
    vTop = static_cast<float>(v) / kTexels;
    // The right and bottom edges name the last texel inside the rectangle: u 0 and w 64 give 63 /
    // 256.
    uRight = static_cast<float>(u + w - 1) / kTexels;
    vBottom = static_cast<float>(v + h - 1) / kTexels;
  } else {
    uLeft = vTop = uRight = vBottom = 0;
  }
}

void RingShape::SetupPlain(std::int32_t n, std::int32_t softwareToo) {
  Setup(n, softwareToo, 0, 0, 0, 0, 0);
}

void RingShape::Set(std::int32_t cx, std::int32_t cy, std::int32_t outerRadius,
                    std::int32_t innerRadius, std::uint32_t outerColour, std::uint32_t innerColour,
                    std::int32_t rotation, float yScale) {
  const std::int32_t n = segments;
  const float turnCos = static_cast<float>(SineTable[(rotation + 64) & 255]) / 65536.0f;
  const float turnSin = static_cast<float>(SineTable[rotation & 255]) / 65536.0f;
  for (std::int32_t k = 0; k < 2; ++k) {
    const std::int32_t radius = k == 0 ? outerRadius : innerRadius;
    const std::uint32_t colour = k == 0 ? outerColour : innerColour;
    const float v = k == 0 ? vTop : vBottom;
    for (std::int32_t j = 0; j < n; ++j) {
      // Integer division puts the points on whole angle units: with n 12, point 1 lies at 21.
      const std::int32_t a = (256 * j / n) & 255;
      float dx = static_cast<float>(FxScale(radius, SineTable[(a + 64) & 255]));
      // Scaled before the turn, so a flattened ring rotates as one ellipse.
      float dy = yScale * static_cast<float>(FxScale(radius, SineTable[a]));
      if (rotation != 0) {
        const float turnedX = dx * turnCos - dy * turnSin;
        dy = dx * turnSin + dy * turnCos;
        dx = turnedX;
      }
      D3DTLVERTEX& out = vertices[k * n + j];
      out.sx = static_cast<float>(cx) + dx;
      out.sy = static_cast<float>(cy) - dy;
      out.color = colour;
      // Alternating edges mirror the texture from one segment to the next; an even n keeps this up
      // across the closing segment.
      out.tu = (j & 1) == 0 ? uLeft : uRight;
      out.tv = v;
    }
  }
  visible = 1;
}

void RingShape::SetFlat(std::int32_t cx, std::int32_t cy, std::int32_t outerRadius,
                        std::int32_t innerRadius, std::uint32_t outerColour,
                        std::uint32_t innerColour, float yScale) {
  Set(cx, cy, outerRadius, innerRadius, outerColour, innerColour, 0, yScale);
}
