#pragma once

#include <array>
#include <cstdint>

#include "game/battle/effects/effect_args.h"

// The burst records the actions hand to the burst children. Rows whose x and y are -1 are
// drawn on the child's start point, which the parent sets right after spawning it; the others
// carry a fixed screen point.
inline constexpr std::array<BurstParams, 12> kBurstRowsA{{
    {-1, -1, 0, 64, 20, 0, 0, 0, 16, 72, 164, 64, 0, 50, 0},
    {-1, -1, 70, 192, 24, 0, 0, 0, 0, 32, 90, 64, 0, 50, 1},
    {-1, -1, 0, 48, 25, 0, 0, 0, 255, 128, 32, 64, 0, 50, 0},
    {-1, -1, 70, 164, 20, 164, 32, 16, 0, 0, 0, 64, 0, 50, 0},
    {-1, -1, 70, 164, 40, 0, 0, 0, 16, 32, 164, 64, 0, 50, 0},
    {-1, -1, 0, 48, 60, 0, 0, 0, 192, 192, 224, 64, 0, 50, 0},
    {-1, -1, 0, 128, 60, 255, 128, 32, 0, 0, 0, 64, 0, 50, 0},
    {272, 131, 70, 320, 20, 255, 255, 255, 0, 0, 0, 0, 0, 100, 1},
    {341, 206, 70, 128, 45, 255, 0, 128, 0, 0, 0, 20, 32, 50, 1},
    {414, 183, 70, 128, 45, 255, 0, 128, 0, 0, 0, 64, 32, 50, 1},
    {270, 105, 70, 96, 30, 255, 224, 192, 0, 0, 0, 64, 16, 75, 1},
    // The textured layout: texture 8653, rectangle (128, 64) 16 x 64.
    {271, 194, 50, 160, 60, 8653, 128, 64, 16, 64, 0, 0, 0, 100, 1},
}};
static_assert(kBurstRowsA.size() == 12);

// One row per step of a boss's grid attack, then the template of its volley impacts (whose x
// and y the user replaces).
inline constexpr std::array<BurstParams, 6> kBurstRowsB{{
    {279, 154, 50, 160, 60, 156, 48, 8, 0, 0, 0, 44, 0, 35, 1},
    {279, 154, 50, 160, 60, 156, 48, 8, 0, 0, 0, 72, 0, 20, 1},
    {279, 154, 50, 160, 60, 156, 48, 8, 0, 0, 0, 99, 0, 40, 1},
    {279, 154, 50, 160, 60, 156, 48, 8, 0, 0, 0, 118, 0, 35, 1},
    {279, 154, 50, 160, 60, 156, 48, 8, 0, 0, 0, 150, 0, 20, 1},
    {0, 0, 70, 64, 15, 64, 0, 255, 0, 0, 0, 64, 0, 50, 0},
}};
static_assert(kBurstRowsB.size() == 6);

// Heap blocks the children take: a plain or textured ring, a spark spray or flare sparks, a
// spinning ring and the bloom's quad.
inline constexpr std::int32_t kBurstRingBytes = 2504;
inline constexpr std::int32_t kSparkBlockBytes = 5812;
inline constexpr std::int32_t kSpinRingBytes = 992;
inline constexpr std::int32_t kBloomQuadBytes = 224;

// Where a burst ring stands `frames` after its start, from a record of `duration` frames:
// the three-point curves of growth and fading give its size, centre and colours.
struct BurstFrame {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t outerRadius = 0;
  std::int32_t innerRadius = 0;
  std::uint32_t outerColour = 0;
  std::uint32_t innerColour = 0;
  std::int32_t rotation = 0;
  float yScale = 1.0f;
};

enum class BurstKind { kGrow, kImplode, kTextured };

// The ring of a burst record at elapsed frame t (0..duration; duration > 0), centred on
// (x0, y0) before its travel.
BurstFrame ComputeBurstFrame(BurstKind kind, const BurstParams& params, std::int32_t x0,
                             std::int32_t y0, std::int32_t t);
