/*
 * Rotates battle formations on the grid. A facing becomes an angle of 256 steps, and that angle
 * turns table offsets, or a distance back and to the side, into grid cells. Both rotations sum
 * their 16.16 products first and drop the fraction once. A separate table lookup tells whether a
 * spirit row is automatic.
 */
#include <cstdint>
#include <iterator>

#include "game/battle/setup/battle_setup.h"
#include "game/core/base/sine_table.h"

namespace {

struct Turn {
  std::int64_t cos;
  std::int64_t sin;
};

// 16.16 sine and cosine of an angle of the shared table; the index wraps, a full turn is 256.
Turn TurnOf(std::int32_t angle) {
  return Turn{SineTable[static_cast<std::size_t>((angle + 64) & 255)],
              SineTable[static_cast<std::size_t>(angle & 255)]};
}

// Drops the fraction of a 16.16 value toward zero.
std::int32_t Whole(std::int64_t fixed) { return static_cast<std::int32_t>(fixed / 65536); }

}  // namespace

// Only the even part of the facing counts: 0, 2, 4 and 6 give 192, 128, 64 and 0, and 3 gives the
// same as 2.
std::int32_t FormationAngle(std::int32_t facing) { return (192 - 32 * (facing & 6)) & 255; }

// The column step is doubled after truncation, so the result lies an even number of columns from
// the anchor. The cell index is not checked here and must lie inside the table.
GridPos FormationCellAt(GridPos anchor, std::int32_t cell, std::int32_t angle) {
  const FormationOffset offset = kFormationOffsets[cell];
  const Turn turn = TurnOf(angle);
  return GridPos{anchor.column + 2 * Whole(offset.x * turn.cos + offset.y * turn.sin),
                 anchor.row - Whole(offset.x * turn.sin - offset.y * turn.cos)};
}

GridPos AnchorCandidate(GridPos leader, std::int32_t back, std::int32_t side, std::int32_t angle) {
  const Turn turn = TurnOf(angle);
  return GridPos{leader.column + Whole(side * turn.cos - back * turn.sin),
                 leader.row - Whole(back * turn.cos + side * turn.sin)};
}

bool SpiritIsAuto(std::int32_t row) {
  if (row < 0 || row >= static_cast<std::int32_t>(std::size(kSpiritSkills))) return false;
  return kSpiritSkills[row] != 0;
}
