#pragma once

#include <cstdint>

struct Actor;

// Where a move starts and ends, in display units (16 a cell), and the float position a homing
// move steers. Effect actors carry it right after their actor record; a unit's actor can carry
// the same, so the move steps work on units too.
struct EffectMove {
  float fx = 0.0f;
  float fy = 0.0f;
  std::int32_t fromX = 0;
  std::int32_t fromY = 0;
  std::int32_t fromZ = 0;
  std::int32_t toX = 0;
  std::int32_t toY = 0;
  std::int32_t toZ = 0;
};

// Places the actor on the straight line from `from` to `to` at time `now` of a move that began
// at `start` and lasts `length` clock units. True (and nothing moved) when the move is over:
// a length of 0, or more than `length` elapsed; at exactly `length` the actor stands on the end.
bool InterpolateMove(Actor& actor, const EffectMove& move, std::uint32_t start,
                     std::uint32_t length, std::uint32_t now);

// The grid cell follows the display position (16 units a cell, rounded toward zero).
void SyncMoveCell(Actor& actor);

// The heading units of a homing move: 256 a turn.
inline constexpr double kHeadingPerRadian = 40.74366543152252;
inline constexpr double kRadianPerHeading = 0.024543692606171875;
// The most a homing move turns in one step, in heading units.
inline constexpr std::int32_t kMaxHomingTurn = 48;
// How far past the actor an overshoot move aims, in display units.
inline constexpr std::int32_t kOvershootDistance = 192;
