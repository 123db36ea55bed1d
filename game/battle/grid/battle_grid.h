#pragma once

#include <cstdint>

// The battle grid: the cells the party can reach on foot inside the battle view, 64 columns
// wide. Column = map x - originX, row = map y + height - originY, so a cell one level higher
// sits one row up, as on screen.
inline constexpr int kGridColumns = 64;
// Rows of the work grid the flood fill starts from.
inline constexpr int kWorkGridRows = 80;
// Entries of the ring queue shared by the flood fill and the path search.
inline constexpr int kSearchQueueSize = 256;
// The direction byte of a cell not reached from anywhere.
inline constexpr std::uint8_t kNoDirection = 255;

struct GridCell {
  // The walking level 1..255; 0: not part of the battlefield.
  std::uint8_t height;
  // Bit d: the neighbour in direction d can be stepped onto (drop 4 .. climb 1).
  std::uint8_t stepOut;
  // Bit d: the neighbour in direction d can step onto this cell (drop 1 .. climb 4).
  std::uint8_t stepIn;
};
static_assert(sizeof(GridCell) == 3);

struct BattleGrid {
  std::int32_t originX = 0;
  std::int32_t originY = 0;
  std::int32_t rows = 0;
  // kGridColumns * rows cells, row by row; arena storage.
  GridCell* cells = nullptr;

  // Null outside the grid.
  GridCell* At(std::int32_t column, std::int32_t row) {
    if (column < 0 || column >= kGridColumns || row < 0 || row >= rows) return nullptr;
    return &cells[row * kGridColumns + column];
  }
  const GridCell* At(std::int32_t column, std::int32_t row) const {
    return const_cast<BattleGrid*>(this)->At(column, row);
  }
};

// One cell of a path search: the steps from the start (-1 unvisited) and the direction it was
// reached in (kNoDirection none).
struct SearchCell {
  std::int16_t steps;
  std::uint8_t direction;
  std::uint8_t spare;
};
static_assert(sizeof(SearchCell) == 4);

// A grid position: column, row.
struct GridPos {
  std::int32_t column;
  std::int32_t row;
};

struct SearchEntry {
  std::int32_t x;
  std::int32_t y;
  std::int32_t height;
  // Low 16 bits the step count, bits 16..23 a direction.
  std::int32_t info;
};

// Both indexes run downward modulo the size; the queue is full when a push would meet the tail.
struct SearchQueue {
  SearchEntry entries[kSearchQueueSize];
  std::int32_t head = 0;
  std::int32_t tail = 0;
};
