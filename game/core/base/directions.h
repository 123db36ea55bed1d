#pragma once

#include <array>
#include <cstdint>

// Direction codes 0..7 run left, up-left, up, up-right, right, down-right, down, down-left;
// screen y grows downwards.
struct DirectionPair {
  std::int32_t dx;
  std::int32_t dy;
};

inline constexpr std::array<DirectionPair, 8> DirectionTable = {{
    {-1, 0},
    {-1, -1},
    {0, -1},
    {1, -1},
    {1, 0},
    {1, 1},
    {0, 1},
    {-1, 1},
}};

// Key bits: 1 up, 2 down, 4 left, 8 right. Up wins over down and left over right; 0 gives -1,
// other bits without any of the four give 2 (up).
int DirectionFromKeys(std::uint32_t bits);

// Copies the pair of `code` (only its low three bits count).
void DirectionVector(DirectionPair& out, int code);

// The direction of a displacement from its signs; (0, 0) gives 6 (down).
int DirectionFromDelta(int dx, int dy);
