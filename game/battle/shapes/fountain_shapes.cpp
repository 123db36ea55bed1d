/*
 * Builds and animates two timed effects: ribbons that fly along curved paths, and blades that open
 * from a base line. Create draws all random numbers right after seeding the effect generator and
 * stores the resulting paths, corners and delays. Update then works only from those and from the
 * clock elapsed since buildTime. A failed allocation sends Create through Release, which accepts a
 * half-built shape, so the caller gets a whole shape or null.
 */
#include "game/battle/shapes/fountain_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "game/battle/fx/fx_texture_page.h"
#include "game/battle/rules/effect_random.h"
#include "game/battle/shapes/effect_curve.h"
#include "game/battle/shapes/shape_block_internal.h"
#include "game/core/base/sine_table.h"

namespace {

std::int32_t FountainTrunc(double v) { return static_cast<std::int32_t>(std::trunc(v)); }

// The quads (i, i + 1, i + 13), (i + 1, i + 14, i + 13) between the petal's two rows: the same
// for every petal, so one list serves them all.
std::array<std::uint16_t, PetalShape::kIndices> MakePetalIndices() {
  std::array<std::uint16_t, PetalShape::kIndices> out{};
  for (int i = 0; i < 12; ++i) {
    const int quad[6] = {i, i + 1, i + 13, i + 1, i + 14, i + 13};
    for (int j = 0; j < 6; ++j)
      out[static_cast<std::size_t>(6 * i + j)] = static_cast<std::uint16_t>(quad[j]);
  }
  return out;
}

// Kept at namespace scope because every petal is handed its address and may outlive the Setup call
// that passed it.
std::array<std::uint16_t, PetalShape::kIndices> PetalIndices = MakePetalIndices();

// Shuffles 0..n-1 by the effect generator: entry i swaps with entry (value mod n).
template <std::size_t N>
std::array<std::int32_t, N> ShuffledList() {
  // Starting from 0..N-1 and only swapping keeps each value in the list exactly once. A call draws
  // N numbers, so adding or moving a call shifts every later draw of the seeded sequence.
  std::array<std::int32_t, N> list{};
  for (std::size_t i = 0; i < N; ++i) list[i] = static_cast<std::int32_t>(i);
  for (std::size_t i = 0; i < N; ++i) {
    std::swap(list[i], list[static_cast<std::size_t>(NextRandom()) % N]);
  }
  return list;
}

constexpr double kPathAbscissae[3] = {0, 3072, 7680};

// The parabola meets the three path values exactly and runs on past the last one. Petals rely on
// that: their clock climbs to just under 15,360, twice the last abscissa, so they keep flying
// along the extended curve.
double PathAt(const std::int32_t* values, double t) {
  const CurvePoint points[3] = {{kPathAbscissae[0], static_cast<double>(values[0])},
                                {kPathAbscissae[1], static_cast<double>(values[1])},
                                {kPathAbscissae[2], static_cast<double>(values[2])}};
  return EffectCurve::Lagrange(points, 3, t);
}

}  // namespace

// ---- PetalShape

PetalShape* PetalShape::Create() {
  PetalShape* shape = TakeShapeBlock<PetalShape>();
  if (shape != nullptr) shape->Setup();
  return shape;
}

void PetalShape::Setup() {
  Init();
  RegisterShape(this);
  SetVertices(vertices, kVertices);
  SetIndices(PetalIndices.data(), kIndices);
  TextureShape(this, FxTexturePage::kCommonPage);
  list.cullMode = 1;
}

// The ribbon trails behind its head. At clock 7680, s is 1536 and the 13 columns sit at clocks
// 2008 to 7680, the last one on the head. Below 6144 the span is the clock itself, so the ribbon
// grows out of the start point, and at 0 it has no length.
void PetalShape::Update(std::int32_t a, const PetalPath& path) {
  const std::int32_t s = std::max(a - 6144, 0);
  const std::int32_t span = std::min(a, 6144);
  for (std::int32_t i = 0; i < 13; ++i) {
    const std::int32_t t1 = s + i * span / 13;
    const std::int32_t t2 = s + (i + 1) * span / 13;
    const double A = PathAt(path.x, t1);
    const double B = PathAt(path.y, t1);
    const double C = PathAt(path.x, t2);
    const double D = PathAt(path.y, t2);
    // The factor is 256 / (2 * pi), turning radians into steps of the shared 256-step turn. Each
    // column is then spread 8 units to both sides, at right angles to this heading.
    const std::int32_t h = FountainTrunc(std::atan2(D - B, C - A) * 40.74366543152252);
    const double ch = ShapeCos(h);
    const double sh = ShapeSin(h);
    for (std::int32_t row = 0; row < 2; ++row) {
      const double y0 = row == 0 ? -8 : 8;
      PlaceVertex(vertices[13 * row + i], C - y0 * sh, D + y0 * ch, 0xFFFFFF, Texel(16 * i / 3),
                  Texel(row == 0 ? 192 : 208));
    }
  }
  visible = 1;
}

// ---- FountainShape

FountainShape* FountainShape::Create(std::int32_t x, std::int32_t y, std::int32_t direction) {
  // The fountain is a plain owner block, not a drawn primitive. Its petal pointers start as null,
  // which lets Release run after any failed petal.
  void* block = EffectHeap.Alloc(kBlockBytes);
  if (block == nullptr) return nullptr;
  static_assert(sizeof(FountainShape) <= kBlockBytes);
  auto* fountain = new (block) FountainShape;
  // The seed must be set before the shuffle, and the draw order kept, or the paths and delays
  // change.
  EffectRandomSeed = 1519;
  const std::array<std::int32_t, kPetals> order = ShuffledList<kPetals>();
  const double cd = ShapeCos(direction);
  const double sd = ShapeSin(direction);
  for (std::int32_t k = 0; k < kPetals; ++k) {
    fountain->petals[k] = PetalShape::Create();
    if (fountain->petals[k] == nullptr) {
      fountain->Release();
      return nullptr;
    }
    // The delays are the multiples of 1280 from 0 to 14,080 in shuffled order, so the twelve
    // starts are spread evenly over one cycle of 15,360.
    fountain->delays[k] = order[static_cast<std::size_t>(k)] * 1280;
    // The middle points lie on a half circle of radius 192 behind the start: g is the forward part
    // and u the sideways part. For k = 6, f is 64, so g is -192 and u is 0.
    const std::int32_t f = 128 * k / 12;
    const std::int32_t g = FountainTrunc(192.0 * SineTable[(f - 128) & 255] / 65536.0);
    const std::int32_t u = FountainTrunc(192.0 * SineTable[(f + 64) & 255] / 65536.0);
    const std::int32_t n = NextRandom();
    // The end point lies 200 further forward and keeps only some tenths of the sideways part: with
    // n % 10 = 5, a u of 192 becomes 96.
    const std::int32_t w = (n % 10) * u / 10;
    PetalPath& path = fountain->paths[k];
    path.x[0] = x;
    path.x[1] = x + FountainTrunc(g * cd - u * sd);
    path.x[2] = x + FountainTrunc((g + 200) * cd - w * sd);
    path.y[0] = y;
    path.y[1] = y - FountainTrunc(u * cd + g * sd);
    path.y[2] = y - FountainTrunc(w * cd + (g + 200) * sd);
  }
  fountain->buildTime = ShapeFrameClock();
  return fountain;
}

// A petal still waiting for its delay counts as held. The call that releases the last petal
// therefore still answers true, and the next one answers false. The fountain's own block stays
// allocated until Release.
bool FountainShape::Update() {
  bool held = false;
  const auto since = static_cast<std::int32_t>(ShapeFrameClock() - buildTime);
  for (std::int32_t k = 0; k < kPetals; ++k) {
    PetalShape*& petal = petals[k];
    if (petal == nullptr) continue;
    held = true;
    const std::int32_t age = since - delays[k];
    if (age < 0) continue;
    // Four cycles of 15,360 make up a petal's life.
    if (age >= 61'440) {
      petal->Release();
      petal = nullptr;
      continue;
    }
    const std::int32_t a = age % 15'360;
    // The sound belongs to the update whose clock falls exactly on a cycle start. A petal delayed
    // by 1280 sounds at 1280, 16,640 and so on.
    if (a == 0) ShapeSound(kSound);
    petal->Update(a, paths[k]);
  }
  return held;
}

void FountainShape::Release() {
  for (PetalShape*& petal : petals) {
    if (petal != nullptr) petal->Release();
    petal = nullptr;
  }
  EffectHeap.Free(this);
}

// ---- TwinBandShape

TwinBandShape* TwinBandShape::Create(std::int32_t x, std::int32_t y, std::int32_t c,
                                     std::int32_t d) {
  TwinBandShape* band = TakeShapeBlock<TwinBandShape>();
  if (band == nullptr) return nullptr;
  // The owner holds the arrays; it is not drawn itself.
  band->Init();
  for (std::int32_t h = 0; h < 2; ++h) {
    void* block = EffectHeap.Alloc(kHeadBytes);
    if (block == nullptr) {
      band->Release();
      return nullptr;
    }
    FxPrim* head = new (block) FxPrim;
    head->Init();
    RegisterShape(head);
    // Each head draws 24 of the owner's 48 vertices, four per blade. Indices count from the head's
    // own first vertex, so one list of six quads serves both heads.
    head->SetVertices(band->vertices + 24 * h, 24);
    head->SetIndices(band->indices, 36);
    if (h == 1) head->registeredFlag = 0;
    band->heads[h] = head;
  }
  WriteQuadIndices(band->indices, 6);
  EffectRandomSeed = 240;
  // The three shuffles deal out lengths, delays and directions in that order, so each value of a
  // set goes to exactly one blade.
  const std::array<std::int32_t, kBlades> s1 = ShuffledList<kBlades>();
  const std::array<std::int32_t, kBlades> s2 = ShuffledList<kBlades>();
  const std::array<std::int32_t, kBlades> s3 = ShuffledList<kBlades>();
  static constexpr std::int16_t kDelay[kBlades] = {0, 20, 22, 24, 44, 47, 48, 70, 74, 75, 78, 80};
  // Multiplies a 16.16 value by a whole number and rounds to the nearest by adding half a unit
  // first: 0.5 times 5 gives 3.
  const auto scaled = [](std::int64_t raw, std::int64_t n) {
    return static_cast<std::int32_t>((raw * n + 0x8000) >> 16);
  };
  for (std::int32_t k = 0; k < kBlades; ++k) {
    const std::int32_t m = NextRandom();
    const std::size_t at = static_cast<std::size_t>(k);
    // Each blade gets its own twelfth of the turn plus a jitter of up to 31 steps. A sector of 3
    // and m = 40 give 64 + 8 = 72.
    const std::int32_t t = s3[at] * 256 / 12 + m % 32;
    const std::int64_t cosT = SineTable[(t + 64) & 255];
    const std::int64_t sinT = SineTable[t & 255];
    // A band of no depth keeps every base point on the centre line.
    const std::int32_t halfDepth = d / 2;
    // A d of 0 or 1 halves to 0, which must not become the divisor of the remainder.
    const std::int32_t depth = halfDepth > 0 ? m % halfDepth : 0;
    const std::int32_t x0 = x + static_cast<std::int32_t>(((cosT * c) / 2 + 0x8000) >> 16);
    const std::int32_t y0 = y + scaled(sinT, depth);
    // Lengths run from 100 to 191.
    const std::int32_t L = s1[static_cast<std::size_t>((k + 8) % 12)] * 100 / 12 + 100;
    const std::int32_t x1 = x0 + scaled(cosT, L);
    const std::int32_t y1 = y0 + scaled(sinT, L);
    // Corners 2 and 3 give the open blade its width, a wide edge at the tip and a narrow one at
    // the base, in nearly the same direction. With m = 100 the tip edge is 52 long at t + 35, and
    // the base edge is 3 long at t + 33.
    const std::int32_t u = t + (m >> 5) % 64 + 32;
    const std::int32_t w = m % 64 + 16;
    const std::int32_t x2 = x1 + scaled(SineTable[(u + 64) & 255], w);
    const std::int32_t y2 = y1 + scaled(SineTable[u & 255], w);
    const std::int32_t v = u + (m >> 5) % 6 - 5;
    const std::int32_t z = m % 5 + 3;
    const std::int32_t x3 = x0 + scaled(SineTable[(v + 64) & 255], z);
    const std::int32_t y3 = y0 + scaled(SineTable[v & 255], z);
    Blade& blade = band->blades[k];
    blade = Blade{static_cast<std::int16_t>(x0),
                  static_cast<std::int16_t>(y0),
                  static_cast<std::int16_t>(x1),
                  static_cast<std::int16_t>(y1),
                  static_cast<std::int16_t>(x2),
                  static_cast<std::int16_t>(y2),
                  static_cast<std::int16_t>(x3),
                  static_cast<std::int16_t>(y3),
                  kDelay[s2[at]],
                  0};
  }
  band->buildTime = ShapeFrameClock();
  return band;
}

void TwinBandShape::Update() {
  const auto frames = static_cast<std::int32_t>(ShapeFrameClock() - buildTime) / 256;
  const CurvePoint opening[] = {{0, 0}, {60, 30}, {120, 100}};
  for (std::int32_t k = 0; k < kBlades; ++k) {
    Blade& blade = blades[k];
    const std::int32_t e = frames - blade.delay;
    // q is the opening progress, from 0 to 120. A blade waits at 0, holds 40 for its first 30
    // frames, jumps to 88 at frame 30 and reaches 120 at frame 50, where it stays until the shape
    // is released.
    std::int32_t q = 120;
    if (e < 0) {
      q = 0;
    } else if (e < 30) {
      q = 40;
    } else if (e < 50) {
      q = 80 * e / 50 + 40;
    }
    // The flag makes each blade sound once, at the first update on or after its delay, even if the
    // exact frame was passed over.
    if (q > 0 && blade.sounded == 0) {
      blade.sounded = 1;
      ShapeSound(kSound);
    }
    // p is the opened share in percent: q = 40 gives 15, 88 gives 57 and 120 gives 100. At 0,
    // corners 2 and 3 fall on corners 1 and 0, so the quad has no area.
    const std::int32_t p = FountainTrunc(EffectCurve::Lagrange(opening, 3, q));
    D3DTLVERTEX* quad = vertices + 4 * k;
    PlaceVertex(quad[0], blade.x0, blade.y0, 0xFFFFFF, 0, 0);
    PlaceVertex(quad[1], blade.x1, blade.y1, 0, 0, 0);
    PlaceVertex(quad[2], blade.x1 + (blade.x2 - blade.x1) * p / 100,
                blade.y1 + (blade.y2 - blade.y1) * p / 100, 0, 0, 0);
    PlaceVertex(quad[3], blade.x0 + (blade.x3 - blade.x0) * p / 100,
                blade.y0 + (blade.y3 - blade.y0) * p / 100, 0xFFFFFF, 0, 0);
  }
  for (FxPrim* head : heads) {
    if (head != nullptr) head->visible = 1;
  }
}

// The heads go first because they point into the vertex and index arrays inside this block.
void TwinBandShape::Release() {
  for (FxPrim*& head : heads) {
    if (head != nullptr) head->Release();
    head = nullptr;
  }
  EffectHeap.Free(this);
}
