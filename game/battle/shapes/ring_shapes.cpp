/*
 * Draws rings in two ways: a single tilted, flattened band whose radii the caller supplies, and a
 * group of flat rings that shrink and pulse on the frame clock. The band takes its shape and lean
 * from Setup and fades as its first radius nears a limit. The group owns separately allocated
 * rings, repeats its cycle for as long as it is updated, and gives everything back in Release.
 */
#include "game/battle/shapes/ring_shapes.h"

#include <algorithm>
#include <cmath>

#include "game/battle/fx/fx_texture_page.h"
#include "game/battle/shapes/effect_curve.h"
#include "game/battle/shapes/shape_block_internal.h"
#include "game/core/base/sine_table.h"
#include "host/random.h"

// Shared by all spin rings and raised once per Setup. Its parity decides the lean, so the
// alternation carries on from one effect to the next.
std::int32_t SpinRingShape::builtCount = 0;

// ---- SpinRingShape

SpinRingShape* SpinRingShape::Create(std::int32_t n, std::int32_t u, std::int32_t v, std::int32_t w,
                                     std::int32_t h) {
  SpinRingShape* shape = TakeShapeBlock<SpinRingShape>();
  if (shape != nullptr) shape->Setup(n, u, v, w, h);
  return shape;
}

void SpinRingShape::Setup(std::int32_t n, std::int32_t u, std::int32_t v, std::int32_t w,
                          std::int32_t h) {
  Init();
  RegisterShape(this);
  // The arrays are inline: a ring never has more points than they hold.
  segments = std::clamp(n, 1, kMaxSegments);
  SetVertices(vertices, 2 * segments);
  SetIndices(indices, 6 * segments);
  TextureShape(this, FxTexturePage::kCommonPage);
  softwareVisible = 0;
  uLeft = Texel(u);
  vTop = Texel(v);
  uRight = Texel(u + w - 1);
  vBottom = Texel(v + h - 1);
  for (std::int32_t i = 0; i < segments; ++i) {
    // The clamp leaves at least one segment, so the remainder has a divisor. The last segment
    // wraps to point 0 and closes the band: with 8 segments, i = 7 gives the triangles (7, 0, 15)
    // and (0, 8, 15).
    const auto next = static_cast<std::uint16_t>((i + 1) % segments);
    std::uint16_t* tri = indices + 6 * i;
    tri[0] = static_cast<std::uint16_t>(i);
    tri[1] = next;
    tri[2] = static_cast<std::uint16_t>(i + segments);
    tri[3] = next;
    tri[4] = static_cast<std::uint16_t>(next + segments);
    tri[5] = static_cast<std::uint16_t>(i + segments);
  }
  const std::int32_t r = host::NextRandom();
  // For r = 75 the ring is flattened to 0.65 of its height and tilted by 27 steps, or by 229 when
  // it leans the other way.
  squash = 0.3 + (r % 40) * 0.01;
  tilt = 16 + r % 32;
  // Every second ring of the run leans the other way, so that a pair crosses.
  if (builtCount % 2 == 1) tilt = 256 - tilt;
  ++builtCount;
}

void SpinRingShape::Update(std::int32_t cx, std::int32_t cy, std::int32_t fadeRadius,
                           std::int32_t radius1, std::int32_t radius2) {
  std::int32_t g = 0;
  const double fadeFrom = 0.8 * fadeRadius;
  // With a fadeRadius of 100 the ring is fully bright up to a radius1 of 80, has grey 127 at 90
  // and is black from 100 on. Only radius1 counts, and both edges take the same colour.
  if (radius1 <= fadeFrom) {
    g = 255;
  } else if (radius1 < fadeRadius) {
    g = static_cast<std::int32_t>(
        std::trunc(255.0 * (fadeRadius - radius1) / (fadeRadius - fadeFrom)));
  }
  const std::uint32_t colour = GreyColour(g);
  const double ct = ShapeCos(tilt);
  const double st = ShapeSin(tilt);
  const std::int32_t n = segments;
  for (std::int32_t k = 0; k < 2; ++k) {
    const std::int32_t radius = k == 0 ? radius1 : radius2;
    for (std::int32_t j = 0; j < n; ++j) {
      const std::int32_t a = 256 * j / n;
      const double dx = FxScale(radius, SineTable[(a + 64) & 255]);
      // The circle is flattened first and tilted afterwards; the other order would flatten along
      // the screen axis instead of the ring's own.
      const double dy = squash * FxScale(radius, SineTable[a & 255]);
      // Neighbouring points alternate between the left and right texture edge, so the picture is
      // mirrored from segment to segment. An even point count is needed for the closing segment to
      // continue the pattern.
      PlaceVertex(vertices[k * n + j], cx + dx * ct - dy * st, cy + dx * st + dy * ct, colour,
                  (j & 1) == 0 ? uLeft : uRight, k == 0 ? vTop : vBottom);
    }
  }
  visible = 1;
}

// ---- RingGroupShape

namespace {

// The second ring starts half a cycle after the first, so one is bright while the other is faint.
constexpr std::int32_t kRingGroupStarts[RingGroupShape::kRings] = {0, 7680, 15'360};
// 0.7 of the cycle, taken in single precision.
constexpr double kRingGroupMiddle = static_cast<double>(0.7f) * 15'360.0;

}  // namespace

RingGroupShape* RingGroupShape::Create() {
  void* block = EffectHeap.Alloc(kBlockBytes);
  if (block == nullptr) return nullptr;
  static_assert(sizeof(RingGroupShape) <= kBlockBytes);
  static_assert(sizeof(RingShape) <= kRingBlockBytes);
  auto* group = new (block) RingGroupShape;
  for (RingShape*& ring : group->rings) {
    void* ringBlock = EffectHeap.Alloc(kRingBlockBytes);
    // Release hands back the rings built so far together with the group, so the caller gets a full
    // group or null.
    if (ringBlock == nullptr) {
      group->Release();
      return nullptr;
    }
    ring = new (ringBlock) RingShape;
    ring->SetupPlain(24, 0);
  }
  group->buildTime = ShapeFrameClock();
  return group;
}

void RingGroupShape::Update(std::int32_t x, std::int32_t y, std::int32_t v) {
  const auto e = static_cast<std::int32_t>(ShapeFrameClock() - buildTime);
  const CurvePoint grey[] = {{0, 0}, {kRingGroupMiddle, static_cast<double>(v)}, {kCycle, 0}};
  const CurvePoint outer[] = {{0, 128}, {kRingGroupMiddle, 42}, {kCycle, 16}};
  const CurvePoint band[] = {{0, 32}, {kRingGroupMiddle, 21}, {kCycle, 16}};
  // The third ring is never set, so it stays hidden.
  for (std::int32_t k = 0; k < 2; ++k) {
    if (rings[k] == nullptr) continue;
    const std::int32_t start = kRingGroupStarts[k];
    // Before its start a ring is held at the end of the cycle, where grey is 0. At an age of
    // 10,240 the first ring is at 10,240 and the second at 2560.
    const std::int32_t c = e < start ? kCycle : (e - start) % kCycle;
    const auto g = static_cast<std::int32_t>(std::trunc(EffectCurve::BrokenLine(grey, 3, c)));
    // Scales the grey to about half brightness: 255 becomes 128.
    const std::int32_t n = g * 128 / 255;
    const auto R = static_cast<std::int32_t>(std::trunc(EffectCurve::BrokenLine(outer, 3, c)));
    const auto B = static_cast<std::int32_t>(std::trunc(EffectCurve::BrokenLine(band, 3, c)));
    // The inner radius is R - B, which goes from 96 through 21 to 0, so the ring closes into a
    // small disc of radius 16 as it fades out.
    rings[k]->SetFlat(x, y, R, R - B, 0, GreyColour(n), 0.5f);
  }
}

void RingGroupShape::Release() {
  for (RingShape*& ring : rings) {
    if (ring != nullptr) ring->Release();
    ring = nullptr;
  }
  EffectHeap.Free(this);
}
