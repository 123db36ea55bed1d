#include "game/core/base/directions.h"

int DirectionFromKeys(std::uint32_t bits) {
  if (bits == 0) return -1;
  int base = 2;
  int step = 2;
  if (bits & 1) {
    step = 1;
  } else if (bits & 2) {
    base = 6;
    step = -1;
  }
  if (bits & 4) return base - step;
  if (bits & 8) return base + step;
  return base;
}

void DirectionVector(DirectionPair& out, int code) {
  // Codes may come from game data; masking keeps a bad one inside the table.
  out = DirectionTable[code & 7];
}

int DirectionFromDelta(int dx, int dy) {
  if (dx == 0 && dy == 0) return 6;
  const int column = dx < 0 ? 1 : (dx == 0 ? 2 : 3);
  if (dy > 0) return (8 - column) % 8;
  if (dy == 0) return (10 - 2 * column) % 8;
  return column;
}
