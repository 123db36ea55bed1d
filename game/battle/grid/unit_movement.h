#pragma once

#include <cstdint>

// Movement and distances are Battle members (battle.h; bodies in grid/unit_movement.cpp).
// This header holds what they share with their callers.

// A map position of the battle: cell x, y and height z.
struct BattleCell {
  std::int32_t x;
  std::int32_t y;
  std::int32_t z;
};

// Cells a unit of a width covers left and right of its own column.
struct FootprintExtents {
  std::int32_t left;
  std::int32_t right;
};

// Widths 0 and 1 cover their own column, 2 one more to the right, 3 one each side, 4 one
// left and two right; field actors count as width 2, height 3.
FootprintExtents FootprintOf(std::int32_t width);

inline constexpr std::int32_t kFieldActorWidth = 2;
inline constexpr std::int32_t kFieldActorHeight = 3;
// Actor status bits that take an actor or unit out of the way: hidden, and out of play.
inline constexpr std::int32_t kOutOfWay = 0x80 | 0x20;

// The distance answered for a unit that is hidden or out of play.
inline constexpr std::int32_t kFarAway = 32767;
