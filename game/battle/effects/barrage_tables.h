#pragma once

#include <array>
#include <cstdint>

// The fixed layouts of the barrages: where meteors land around the caster and how long the
// volley waits between them, the bends of the missiles' flights, the cells the rocks fall on
// and the ring of quake pillars with the order they rise in.

struct BarrageOffset {
  std::int32_t x;
  std::int32_t y;
};

struct BarrageCell {
  std::int32_t x;
  std::int32_t y;
  std::int32_t z;
};

// Landing offsets of the meteors in cells, around the caster.
inline constexpr std::array<BarrageOffset, 8> kMeteorOffsets = {
    {{5, 0}, {-1, 2}, {2, -2}, {-4, 1}, {-2, -1}, {0, -4}, {3, 1}, {1, 4}}};
// Frames between two meteors; the series starts where the volley's draw says.
inline constexpr std::array<std::int32_t, 10> kMeteorDelays = {5, 6, 7, 18, 22, 7, 9, 6, 17, 16};

// A missile's three points: forward, sideways and height, each in percent of the way to the
// target.
inline constexpr std::array<std::array<BarrageCell, 3>, 4> kMissileBends = {{
    {{{0, 0, 0}, {-30, -50, 30}, {105, 18, 100}}},
    {{{0, 0, 0}, {-30, 50, 30}, {95, -14, 100}}},
    {{{0, 0, 0}, {-30, -50, 30}, {100, 0, 100}}},
    {{{0, 0, 0}, {-30, 50, 30}, {102, -4, 100}}},
}};

// The cells of the field the rocks fall on (absolute cells).
inline constexpr std::array<BarrageCell, 35> kRockCells = {{
    {9, 18, 6},  {14, 18, 6}, {11, 17, 6}, {17, 17, 6}, {20, 17, 6}, {10, 16, 6}, {9, 16, 6},
    {15, 16, 6}, {18, 16, 6}, {10, 15, 6}, {13, 15, 6}, {16, 15, 6}, {21, 15, 6}, {8, 14, 6},
    {22, 14, 6}, {16, 13, 7}, {21, 13, 6}, {9, 12, 6},  {14, 12, 7}, {22, 12, 6}, {17, 11, 7},
    {5, 10, 6},  {9, 10, 7},  {25, 10, 6}, {22, 9, 7},  {8, 6, 7},   {13, 6, 8},  {20, 6, 7},
    {9, 5, 7},   {17, 5, 8},  {22, 5, 7},  {9, 4, 6},   {20, 4, 6},  {10, 3, 6},  {20, 3, 6},
}};

// The quake's pillars stand on this ring around the caster and rise in the order below.
inline constexpr std::array<BarrageOffset, 12> kQuakeRing = {{{0, -3},
                                                              {-1, -2},
                                                              {1, -2},
                                                              {-2, -1},
                                                              {2, -1},
                                                              {-3, 0},
                                                              {3, 0},
                                                              {-2, 1},
                                                              {2, 1},
                                                              {-1, 2},
                                                              {1, 2},
                                                              {0, 3}}};
inline constexpr std::array<std::int32_t, 12> kQuakeOrder = {8, 4, 7, 2, 0, 9, 3, 10, 5, 1, 11, 6};

static_assert(kMeteorOffsets.size() == 8 && kMeteorDelays.size() == 10);
static_assert(kMissileBends.size() == 4 && kRockCells.size() == 35);
static_assert(kQuakeRing.size() == 12 && kQuakeOrder.size() == 12);

// The curve through (0, p0), (1/2, p1) and (1, p2) at s.
inline double BarrageQuadratic(double p0, double p1, double p2, double s) {
  return p0 + s * (4 * p1 - 3 * p0 - p2) + s * s * 2 * (p0 + p2 - 2 * p1);
}
