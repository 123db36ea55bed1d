/*
 * Draws two kinds of debris thrown out of an impact. Setup takes one host random number per piece
 * and derives all its variation from it, so a piece keeps its course between updates. Shards carry
 * their own clocks, which Update advances after drawing, while chips measure their age from a
 * common start time. Both recompute every vertex around the position passed in, so the debris
 * follows that point.
 */
#include "game/battle/shapes/meteor_shapes.h"

#include <algorithm>
#include <cmath>

#include "game/battle/fx/fx_texture_page.h"
#include "game/battle/shapes/effect_curve.h"
#include "game/battle/shapes/shape_block_internal.h"
#include "game/core/base/sine_table.h"
#include "host/random.h"

namespace {

std::int32_t MeteorTrunc(double v) { return static_cast<std::int32_t>(std::trunc(v)); }

}  // namespace

// ---- ShardShape

ShardShape* ShardShape::Create() {
  ShardShape* shape = TakeShapeBlock<ShardShape>();
  if (shape != nullptr) shape->Setup();
  return shape;
}

void ShardShape::Setup() {
  Init();
  RegisterShape(this);
  SetVertices(vertices, 4 * kQuads);
  SetIndices(indices, 6 * kQuads);
  TextureShape(this, FxTexturePage::kCommonPage);
  for (Quad& quad : quads) {
    const std::int32_t r = host::NextRandom();
    // A start of 0 to -1024, in steps of 256, staggers the shards: r = 7 gives -512.
    quad.clock = static_cast<std::int16_t>(-(r % 5) * 256);
    quad.draw = static_cast<std::int16_t>(r);
  }
}

// The two shards leave on roughly opposite sides, since k adds half a turn. This jitter and Reach
// use the same remainder: a draw of 30 gives directions 6 and 134 and a reach of 10.
std::int32_t ShardShape::Direction(std::int32_t k) const { return quads[k].draw % 12 + 128 * k; }

std::int32_t ShardShape::Orientation(std::int32_t k) const { return quads[k].draw % 256; }

std::int32_t ShardShape::Reach(std::int32_t k) const { return quads[k].draw % 12 + 4; }

void ShardShape::Update(std::int32_t x, std::int32_t y) {
  const CurvePoint side[] = {{0, 19.2}, {1920, 51.2}, {3840, 64}};
  const CurvePoint grey[] = {{0, 255}, {1920, 255}, {3840, 0}};
  for (std::int32_t k = 0; k < kQuads; ++k) {
    const std::int32_t clock = quads[k].clock;
    // A shard still waiting below 0 is drawn in its end state too, not hidden.
    const std::int32_t c = clock < 0 || clock > kLife ? kLife : clock;
    const double h = EffectCurve::BrokenLine(side, 3, c) / 2;
    const std::int32_t g = MeteorTrunc(EffectCurve::BrokenLine(grey, 3, c));
    // The grey value does not tint the shard, whose colour stays white. It picks one of five
    // texture cells, 48 texels wide: 255 gives cell 4, and the fade counts down to cell 0.
    const std::int32_t f = g / 52;
    const double S = Reach(k);
    // The middle abscissa lies beyond the end one; the parabola is taken as it stands.
    const CurvePoint flight[] = {{0, 0}, {11'520, 0.8 * S}, {3840, S}};
    // With a reach of 10, clock 1920 gives 5.9, cut to 5, and clock 3840 gives the full 10.
    const double D = MeteorTrunc(EffectCurve::Lagrange(flight, 3, c));
    const std::int32_t rise = (-32 * c) / 3840;
    const double cd = ShapeCos(Direction(k));
    const double sd = ShapeSin(Direction(k));
    const double co = ShapeCos(Orientation(k));
    const double so = ShapeSin(Orientation(k));
    static constexpr int kRight[4] = {0, 1, 1, 0};
    static constexpr int kLow[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
      const double p = kRight[i] == 0 ? -h : h;
      const double q = kLow[i] == 0 ? -h : h;
      PlaceVertex(vertices[4 * k + i], x + D * cd + p * co - q * so,
                  y + D * sd + p * so + q * co + rise, 0xFFFFFF,
                  Texel(kRight[i] == 0 ? 48 * f : 48 * f + 47), Texel(kLow[i] == 0 ? 144 : 191));
    }
  }
  WriteQuadIndices(indices, kQuads);
  // Past its life a shard only shows its end state, so its clock need not run on.
  const std::int32_t step = ShapeClockStep();
  for (Quad& quad : quads) {
    // The cap is applied before narrowing to 16 bits. Without it a long-lived clock would wrap to
    // negative, climb back through 0 and play the flight again.
    quad.clock = static_cast<std::int16_t>(std::min(quad.clock + step, kLife + 1));
  }
  visible = 1;
}

// ---- ColumnShape

ColumnShape* ColumnShape::Create() {
  ColumnShape* shape = TakeShapeBlock<ColumnShape>();
  if (shape != nullptr) shape->Setup();
  return shape;
}

void ColumnShape::Setup() {
  Init();
  RegisterShape(this);
  SetVertices(vertices, 3 * kPieces);
  SetIndices(indices, 3 * kPieces);
  TextureShape(this, FxTexturePage::kCommonPage);
  // The triangles share no corners, so the index list simply counts up.
  for (std::int32_t k = 0; k < 3 * kPieces; ++k) indices[k] = static_cast<std::uint16_t>(k);
  for (Piece& piece : pieces) {
    const std::int32_t r = host::NextRandom();
    const std::int64_t b = r % 64 + 48;
    // Angles of 96 to 119 with the negated sine send every chip up and to the left. For r = 100
    // the radius is 84, the angle 100, the offset -4 and the life 5376.
    const std::int32_t a = 96 + r % 24;
    piece.offset = r % 16 - 8;
    // Divided by 65535, not 65536: the pieces fly a hair further than the radius.
    piece.endX = static_cast<std::int32_t>(b * SineTable[(a + 64) & 255] / 65535);
    piece.endY = -static_cast<std::int32_t>(b * SineTable[a & 255] / 65535);
    piece.life = (r % 11 + 20) * 256;
  }
  // The start is set back by 1536, so the chips are already on their way when first drawn.
  startTime = ShapeFrameClock() - 1536;
}

void ColumnShape::Update(std::int32_t x, std::int32_t y) {
  const auto e = static_cast<std::int32_t>(ShapeFrameClock() - startTime);
  for (std::int32_t k = 0; k < kPieces; ++k) {
    const Piece& piece = pieces[k];
    const double T = piece.life;
    const double half = piece.life / 2;
    // Holding the age at the chip's life keeps the parabolas from running past their end point.
    const std::int32_t t = std::min(e, piece.life);
    const CurvePoint across[] = {{0, 0}, {half, 0.7 * piece.endX}, {T, 1.0 * piece.endX}};
    // The chip climbs slightly past endY after its half-life, then sinks back to 0.8 of it.
    const CurvePoint up[] = {{0, 0}, {half, 1.0 * piece.endY}, {T, 0.8 * piece.endY}};
    const CurvePoint grey[] = {{0, 255}, {0.7 * T, 255}, {T, 0}};
    const double dx = EffectCurve::Lagrange(across, 3, t);
    const double dy = EffectCurve::Lagrange(up, 3, t);
    const std::int32_t g = MeteorTrunc(EffectCurve::BrokenLine(grey, 3, t));
    // As with the shards, the grey value selects a texture cell, here 5 down to 0 and 8 texels
    // wide. Cell 5 holds for most of the first 70 percent of the life.
    const std::int32_t f = g / 43;
    static constexpr int kP[3] = {-4, 4, 4};
    static constexpr int kQ[3] = {0, -4, 4};
    const std::int32_t us[3] = {144 + 8 * f, 152 + 8 * f, 152 + 8 * f};
    static constexpr int kTv[3] = {132, 128, 136};
    for (int i = 0; i < 3; ++i) {
      PlaceVertex(vertices[3 * k + i], x + piece.offset + dx + kP[i], y + piece.offset + dy + kQ[i],
                  0xFFFFFF, Texel(us[i]), Texel(kTv[i]));
    }
  }
  visible = 1;
}
