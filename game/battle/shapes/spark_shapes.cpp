/*
 * Animates four particle shapes, each a table of separately timed streaks, rays or beams whose
 * pose is computed from curves over their clocks. Create takes a heap block and runs Setup, which
 * registers the shape and rolls the particles' starting values. Update rewrites the vertices and
 * indices around the point it is given, and only then ages the clocks by ShapeClockStep, so the
 * first Update shows the starting clocks. A negative clock is a start delay.
 */
#include "game/battle/shapes/spark_shapes.h"

#include <algorithm>
#include <cmath>

#include "game/battle/fx/fx_texture_page.h"
#include "game/battle/rules/effect_random.h"
#include "game/battle/shapes/effect_curve.h"
#include "game/battle/shapes/shape_block_internal.h"
#include "game/core/base/sine_table.h"
#include "host/random.h"

namespace {

// Rounds toward zero: 73.6 gives 73 and -2.7 gives -2.
std::int32_t Trunc(double v) { return static_cast<std::int32_t>(std::trunc(v)); }

// Writes a streak's quad: corners (-a, -b), (+a, -b), (+a, +b), (-a, +b) along the angle, the
// centre pushed out by `out` and down by `lift`.
void PlaceStreak(D3DTLVERTEX* quad, double x, double y, double out, double a, double b,
                 std::int32_t angle, double lift, std::uint32_t colour, const float u[2],
                 const float v[2]) {
  // With angle 0, out 10, a 4 and b 2 the corners lie at x + 6 and x + 14, y - 2 and y + 2. The
  // lift is added after the rotation, so it shifts the quad on the screen whatever the angle.
  const double c = ShapeCos(angle);
  const double s = ShapeSin(angle);
  static constexpr int kSideP[4] = {0, 1, 1, 0};
  static constexpr int kSideQ[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    const double p = kSideP[i] == 0 ? -a : a;
    const double q = kSideQ[i] == 0 ? -b : b;
    PlaceVertex(quad[i], x + (out + p) * c - q * s, y + (out + p) * s + q * c + lift, colour,
                u[kSideP[i]], v[kSideQ[i]]);
  }
}

}  // namespace

// ---- SparkShape

SparkShape* SparkShape::Create() {
  SparkShape* shape = TakeShapeBlock<SparkShape>();
  if (shape != nullptr) shape->Setup();
  return shape;
}

void SparkShape::Setup() {
  Init();
  RegisterShape(this);
  // The arrays are attached before they are filled; their contents come with the first Update,
  // which ends by setting visible.
  SetVertices(vertices, kVertices);
  SetIndices(indices, kIndices);
  TextureShape(this, FxTexturePage::kCommonPage);
  softwareVisible = 0;
  for (std::int32_t k = 0; k < kStreaks; ++k) {
    const std::int32_t r = host::NextRandom();
    Streak& streak = streaks[k];
    // Even streaks start 2048 clock units late, eight updates at a step of 256, so the sparks
    // leave in two waves.
    streak.clock = (k & 1) != 0 ? 0 : -2048;
    streak.angle = static_cast<std::int16_t>(256 * k / 36 + r % 12);
    // Length runs from 16 to 71, and width and life follow from it: 4 to 17, and 42 * 256 to 51 *
    // 256. Longer streaks therefore live longer.
    streak.length = static_cast<std::int16_t>(r % 56 + 16);
    streak.width = static_cast<std::int16_t>(streak.length / 4);
    streak.life = (streak.length / 6 + 40) * 256;
  }
}

void SparkShape::Update(std::int32_t x, std::int32_t y) {
  static constexpr float kU[2] = {0.0f, 64.0f / 256.0f};
  static constexpr float kV[2] = {80.0f / 256.0f, 96.0f / 256.0f};
  for (std::int32_t k = 0; k < kStreaks; ++k) {
    Streak& streak = streaks[k];
    const double T = streak.life;
    const double L = streak.length;
    const double W = streak.width;
    // The stored clock keeps growing past the life; the clamp holds a spent streak at its end
    // pose, where grey is 0.
    const double c = std::clamp(streak.clock, 0, streak.life);
    const CurvePoint halfLength[] = {{0, L}, {T / 2, 0.8 * L}, {T, 0.1 * L}};
    const CurvePoint halfWidth[] = {{0, W}, {T / 2, 0.8 * W}, {T, 0.5 * W}};
    const CurvePoint grey[] = {{0, 255}, {0.7 * T, 255}, {T, 0}};
    const double a = 0.5 * EffectCurve::BrokenLine(halfLength, 3, c);
    const double b = 0.5 * EffectCurve::BrokenLine(halfWidth, 3, c);
    // The grey curve starts at 255, so a waiting streak, clamped to 0, would show at full
    // brightness without this test.
    const std::int32_t g = streak.clock < 0 ? 0 : Trunc(EffectCurve::BrokenLine(grey, 3, c));
    const double d0 = Trunc(1.3 * L + 32);
    // The knot at 3 * T is never reached; it bends the curve so that the streak slows down. A
    // length of 32 gives d0 = 73, of which about 59 percent is covered at half life.
    const CurvePoint flight[] = {{0, 0}, {T, d0}, {3 * T, 0.8 * d0}};
    const double out = Trunc(EffectCurve::Lagrange(flight, 3, c));
    PlaceStreak(vertices + 4 * k, x, y, out, a, b, streak.angle, 0, GreyColour(g), kU, kV);
  }
  WriteQuadIndices(indices, kStreaks);
  const std::int32_t step = ShapeClockStep();
  for (Streak& streak : streaks) streak.clock += step;
  visible = 1;
}

// ---- BurstShape

BurstShape* BurstShape::Create() {
  BurstShape* shape = TakeShapeBlock<BurstShape>();
  if (shape != nullptr) shape->Setup();
  return shape;
}

void BurstShape::Setup() {
  Init();
  RegisterShape(this);
  SetVertices(vertices, kVertices);
  SetIndices(indices, kIndices);
  TextureShape(this, FxTexturePage::kCommonPage);
  SetBlend(1);
  for (std::int32_t k = 0; k < kStreaks; ++k) {
    const std::int32_t r = host::NextRandom();
    // The generator's sequence includes a second draw per streak that nothing uses.
    static_cast<void>(host::NextRandom());
    Streak& streak = streaks[k];
    // Delay, angle, length and life all come from the one draw r. Delays reach 15 * 256 units, and
    // lives run from 24 * 256 to 35 * 256.
    streak.clock = -(r % 16) * 256;
    streak.angle = static_cast<std::int16_t>(256 * k / 36 + r % 12);
    streak.length = static_cast<std::int16_t>(r % 48 + 16);
    streak.life = ((r % 48) / 4 + 24) * 256;
  }
}

void BurstShape::Update(std::int32_t x, std::int32_t y) {
  static constexpr float kU[2] = {64.0f / 256.0f, 80.0f / 256.0f};
  static constexpr float kV[2] = {192.0f / 256.0f, 208.0f / 256.0f};
  for (std::int32_t k = 0; k < kStreaks; ++k) {
    const Streak& streak = streaks[k];
    const std::int32_t L = streak.length;
    const double T = streak.life;
    const std::int32_t c = std::max(streak.clock, 0);
    std::int32_t g = 255;
    double lift = 0;
    double t = 0;
    // For the first 12,800 units (50 updates at a step of 256) the streak gathers: t stays 0, so
    // distance and size hold still while grey climbs from 0 and the lift settles from 48 to 0.
    // Starting at grey 0 also keeps delayed streaks black. Afterwards t runs from 0 and stops at
    // the life.
    if (c < 12'800) {
      const CurvePoint gather[] = {{0, 0}, {6400, 255}, {12'800, 255}};
      const CurvePoint rise[] = {{0, 48}, {6400, 16}, {12'800, 0}};
      g = Trunc(EffectCurve::BrokenLine(gather, 3, c));
      lift = EffectCurve::Lagrange(rise, 3, c);
    } else {
      t = std::min(c - 12'800, streak.life);
    }
    // Both scale with a length of 16..63: E goes from 6 to 17 and B from 16 to 188.
    const std::int32_t E = (12 * L - 192) / 48 + 6;
    const std::int32_t B = (176 * L - 2816) / 48 + 16;
    const CurvePoint swing[] = {
        {0, static_cast<double>(B)}, {0.1 * T, B + 32.0}, {0.8 * T, 0.8 * B}, {T, 0}};
    // The quad starts as a square of side 0.8 * E and ends 5 * L long with width 0, so a spent
    // streak covers no area although its grey is still 255.
    const CurvePoint halfLength[] = {{0, 0.8 * E}, {0.5 * T, static_cast<double>(E)}, {T, 5.0 * L}};
    const CurvePoint halfWidth[] = {{0, 0.8 * E}, {0.5 * T, static_cast<double>(E)}, {T, 0}};
    const double out = Trunc(EffectCurve::Lagrange(swing, 4, t));
    const double a = 0.5 * EffectCurve::BrokenLine(halfLength, 3, t);
    const double b = 0.5 * EffectCurve::BrokenLine(halfWidth, 3, t);
    PlaceStreak(vertices + 4 * k, x, y, out, a, b, streak.angle, lift, GreyColour(g), kU, kV);
  }
  WriteQuadIndices(indices, kStreaks);
  const std::int32_t step = ShapeClockStep();
  for (Streak& streak : streaks) streak.clock += step;
  visible = 1;
}

// ---- GlowShape

GlowShape* GlowShape::Create() {
  GlowShape* shape = TakeShapeBlock<GlowShape>();
  if (shape != nullptr) shape->Setup();
  return shape;
}

void GlowShape::Setup() {
  Init();
  RegisterShape(this);
  SetVertices(vertices, kVertices);
  SetIndices(indices, kIndices);
  for (std::int32_t k = 0; k < kRays; ++k) {
    const std::int32_t r = host::NextRandom();
    Ray& ray = rays[k];
    ray.angle = static_cast<std::int16_t>((16 * k + r % 32) & 255);
    ray.clock = -(r % 10) * 256;
    ray.life = (r % 30 + 30) * 256;
    // Zero size keeps a delayed ray empty until its clock reaches 0 and Update rolls the real
    // values.
    ray.length = 0;
    ray.width = 0;
    ray.spin = 0;
  }
}

void GlowShape::Update(std::int32_t x, std::int32_t y) {
  for (std::int32_t k = 0; k < kRays; ++k) {
    Ray& ray = rays[k];
    const std::int32_t T = ray.life;
    // Outside its life a ray is posed at t = T, where grey is 0. Posing a waiting ray at 0 instead
    // would repeat the roll below on each update.
    const std::int32_t t = ray.clock < 0 || ray.clock > T ? T : ray.clock;
    // The roll needs a clock of exactly 0, so the start delay has to be a whole number of steps:
    // -2304 gets there in nine updates at a step of 256. Update never winds the clock back, so a
    // ray plays once.
    if (t == 0) {
      const std::int32_t r = host::NextRandom();
      ray.angle = static_cast<std::int16_t>((ray.angle + 96 + r % 64) & 255);
      ray.length = static_cast<std::int16_t>(r % 128 + 128);
      ray.width = static_cast<std::int16_t>(r % 5 + 4);
      ray.spin = static_cast<std::int16_t>((r & 1) != 0 ? -(r % 32 + 32) : r % 32 + 32);
    }
    const double L = ray.length;
    const double W = ray.width;
    const CurvePoint length[] = {
        {0, 0}, {0.3 * T, L}, {0.7 * T, 0.8 * L}, {static_cast<double>(T), 0.4 * L}};
    const CurvePoint width[] = {
        {0, 0}, {static_cast<double>(T / 2), W}, {static_cast<double>(T), 0.5 * W}};
    const CurvePoint grey[] = {
        {0, 0}, {static_cast<double>(T / 2), 255}, {static_cast<double>(T), 0}};
    const std::int32_t len = Trunc(EffectCurve::BrokenLine(length, 4, t));
    const std::int32_t wid = Trunc(EffectCurve::BrokenLine(width, 3, t));
    const std::int32_t g = Trunc(EffectCurve::Lagrange(grey, 3, t));
    // Multiplying before dividing keeps the integer result: a spin of 40 at half life turns the
    // ray by 20, while spin / T alone would be 0.
    std::int32_t a = ray.angle + ray.spin * t / T;
    if (a < 0) a += 256;
    D3DTLVERTEX* tri = vertices + 3 * k;
    // Blue is about half of red and green, so full brightness is 0xFFFF80. The two outer corners
    // get colour 0, which fades the ray outward.
    const std::uint32_t centre = (static_cast<std::uint32_t>(g & 0xFF) << 16) |
                                 (static_cast<std::uint32_t>(g & 0xFF) << 8) |
                                 static_cast<std::uint32_t>(g * 128 / 255);
    PlaceVertex(tri[0], x, y, centre, 0, 0);
    for (int i = 0; i < 2; ++i) {
      const std::int32_t b = i == 0 ? a : a + wid;
      PlaceVertex(tri[1 + i], x + FxScale(len, SineTable[(b + 64) & 255]),
                  y + FxScale(len, SineTable[b & 255]), 0, 0, 0);
    }
    for (int i = 0; i < 3; ++i) indices[3 * k + i] = static_cast<std::uint16_t>(3 * k + i);
  }
  const std::int32_t step = ShapeClockStep();
  for (Ray& ray : rays) ray.clock += step;
  visible = 1;
}

// ---- AuraShape

AuraShape* AuraShape::Create() {
  AuraShape* shape = TakeShapeBlock<AuraShape>();
  if (shape != nullptr) shape->Setup();
  return shape;
}

void AuraShape::Setup() {
  static constexpr std::int32_t kDelay[kBeams] = {0, 38, 38, 45, 75, 75, 83, 83};
  Init();
  RegisterShape(this);
  SetVertices(vertices, kVertices);
  SetIndices(indices, kIndices);
  TextureShape(this, FxTexturePage::kCommonPage);
  std::int32_t order[kBeams] = {0, 1, 2, 3, 4, 5, 6, 7};
  // Swapping keeps order a permutation of 0..7, which the clock assignment below relies on. The
  // draws here, for base and in the loop must keep their number and order, or later draws shift.
  for (std::int32_t i = 0; i < kBeams; ++i) std::swap(order[i], order[NextRandom() % kBeams]);
  const std::int32_t base = NextRandom() % 8;
  for (std::int32_t k = 0; k < kBeams; ++k) {
    const std::int32_t v = NextRandom();
    const std::int32_t i = order[k];
    Beam& beam = beams[k];
    // Each beam has its own sector of 32 angle units, an eighth of a turn, with up to 15 units of
    // jitter inside it.
    beam.angle = static_cast<std::int16_t>(32 * ((base + k) % 8) + v % 16);
    beam.life = (80 + 40 * i / 7) * 256;
    const std::int32_t sway = 12 * i / 7 + 10;
    beam.sway = static_cast<std::int16_t>((k & 1) != 0 ? -sway : sway);
    beam.width = static_cast<std::int16_t>(4 + ((i & 1) != 0 ? v % 8 : v % 4));
    beam.offsetX = static_cast<std::int16_t>(2 - 4 * i / 7);
    beam.offsetY = static_cast<std::int16_t>(4 - 8 * i / 7);
    // Delay k goes to beam i while the other fields go to beam k. Each beam still gets exactly one
    // clock, because order holds each index once.
    beams[i].clock = -kDelay[k] * 256;
  }
}

void AuraShape::Update(std::int32_t x, std::int32_t y) {
  static constexpr float kU[4] = {64.0f / 256, 80.0f / 256, 80.0f / 256, 64.0f / 256};
  static constexpr float kV[4] = {128.0f / 256, 128.0f / 256, 144.0f / 256, 144.0f / 256};
  for (std::int32_t k = 0; k < kBeams; ++k) {
    Beam& beam = beams[k];
    const double T = beam.life;
    std::int32_t c = std::max(beam.clock, 0);
    // An expired beam resumes at a fifth of its life: 20,480 goes back to 4096. By then it has
    // full length, and the sway curve has the same value there as at T, so the jump does not show
    // and the start sound is not repeated.
    if (c > beam.life) {
      beam.clock = Trunc(0.2 * T);
      c = beam.clock;
    }
    if (beam.clock == 0) ShapeSound(kStartSound);
    const CurvePoint reach[] = {{0, 0}, {0.1 * T, 500}, {T, 500}};
    const double m = beam.sway;
    const CurvePoint sway[] = {{0, 0},
                               {0.2 * T, static_cast<double>(beam.sway / 2)},
                               {0.4 * T, m},
                               {T, static_cast<double>(beam.sway / 2)}};
    const double s = EffectCurve::BrokenLine(reach, 3, c);
    const double h = beam.width / 2;
    const std::int32_t g = beam.clock < 0 ? 0 : 255;
    std::int32_t angle = beam.angle + Trunc(EffectCurve::Lagrange(sway, 4, c));
    if (angle < 0) angle += 256;
    const double cs = ShapeCos(angle);
    const double sn = ShapeSin(angle);
    static constexpr int kFar[4] = {0, 1, 1, 0};
    static constexpr int kLow[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
      // The centre lies s out along the beam, so the near edge stays at the origin and the far
      // edge reaches 2 * s, at most 1000.
      const double p = kFar[i] == 0 ? -s : s;
      const double q = kLow[i] == 0 ? -h : h;
      PlaceVertex(vertices[4 * k + i], x + beam.offsetX + (s + p) * cs - q * sn,
                  y + beam.offsetY + (s + p) * sn + q * cs, kFar[i] == 0 ? GreyColour(g) : 0, kU[i],
                  kV[i]);
    }
  }
  WriteQuadIndices(indices, kBeams);
  const std::int32_t step = ShapeClockStep();
  for (Beam& beam : beams) beam.clock += step;
  visible = 1;
}
