#pragma once

// The constant tables of the attack spells and the healing rain.

#include <array>
#include <cstdint>

// How the two homing bolts differ; motion rows lead with the routine, unused arguments 0.
struct HomingVariant {
  // Row of the burst records A.
  std::int32_t burstRow;
  std::int32_t offset[3];
  std::int32_t firstMotion[7];
  std::int32_t firstWait;
  std::int32_t secondMotion[7];
  std::int32_t secondWait;
  // Cells added to the owner's (x, y, z) for the start and to the target's for the end; the
  // start's y also moves by display units.
  std::int32_t from[3];
  std::int32_t fromDisplayY;
  std::int32_t to[3];
  std::int32_t imagePatterns[3];
  // Each image plays routine 1 (4, 0, 0) at launch.
  bool imageMotion;
  // -1: none.
  std::int32_t launchSound;
  std::int32_t speed;
  std::int32_t turn;
  std::int32_t imageDelays[3];
  std::int32_t arrivalOffset[3];
  std::int32_t arrivalSound;
  bool fountain;
  // Routine 7 on arrival.
  std::int32_t arrivalMotion[3];
  // Frames the bolt waits before it watches its last motion; 0 none.
  std::int32_t settleWait;
};

inline constexpr std::array<HomingVariant, 2> kHomingVariants = {{
    {0,         {0, -16, 16}, {2, 2, 0, 5}, 12,         {6, 4, 4, 6, 7, 6, 8},
     15,        {0, 0, 1},    -16,          {0, 0, 0},  {5, 4, 3},
     false,     -1,           1536,         256,        {3, 6, 8},
     {0, 0, 0}, 0x702B,       true,         {4, 6, 13}, 14},
    {2,
     {0, -32, 32},
     {6, 4, 3, 0, 2, 3, 0},
     12,
     {2, 4, 6, 9},
     15,
     {0, -2, 2},
     0,
     {0, 1, 1},
     {4, 2, 0},
     true,
     0x702F,
     1024,
     256,
     {4, 7, 9},
     {0, 4, -4},
     0x7030,
     false,
     {5, 10, 17},
     0},
}};
static_assert(kHomingVariants.size() == 2);

// The grid storm's shake, by step j = state * 2 + (call & 1): the picture's source rectangle
// and the units' swing.
inline constexpr int kShakeSteps = 10;
inline constexpr std::array<std::array<std::int32_t, 4>, kShakeSteps> kShakeR = {{
    {0, 0, 512, 320},
    {0, 0, 512, 320},
    {4, 0, 512, 320},
    {0, 0, 508, 320},
    {8, 0, 512, 320},
    {0, 0, 504, 320},
    {12, 0, 512, 320},
    {0, 0, 500, 320},
    {60, 0, 512, 320},
    {0, 0, 452, 320},
}};
inline constexpr std::array<std::int32_t, kShakeSteps> kShakeD = {0,  0, 2,  -2, 4,
                                                                  -4, 6, -6, 30, -30};
static_assert(kShakeR.size() == kShakeSteps && kShakeD.size() == kShakeSteps);

// The grid storm's rising sparks: their number and the glide (and start delay range) of each.
inline constexpr int kGridSparks = 6;
inline constexpr std::array<std::int32_t, kGridSparks> kGridSparkPeriods = {10, 10, 20, 20, 30, 30};
static_assert(kGridSparkPeriods.size() == kGridSparks);

// The pillars' flash sequence after the first flash: 1 flashes again, 0 waits, -1 ends.
inline constexpr std::array<std::int32_t, 19> kPillarFlashes = {0, 1, 0, 0, 0, 0, 0, 0, 0, 1,
                                                                0, 1, 0, 1, 0, 0, 0, 0, -1};
static_assert(kPillarFlashes.size() == 19);

// The healing rain starts drop i at clock i * interval (12 frames); a drop shows patterns
// 0..17, healing when it leaves the heal pattern.
inline constexpr std::uint32_t kHealDropInterval = 3072;
inline constexpr std::int32_t kHealDropLastPattern = 17;
inline constexpr std::int32_t kHealDropHealPattern = 5;
