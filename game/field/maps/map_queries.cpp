// What actors and scripts ask of the cell grid: heights, passability, cell flags, cell copies
// and trigger areas.
#include <algorithm>
#include <cstdint>

#include "game/field/maps/map.h"
#include "game/field/script/scene_file.h"

namespace {

std::int64_t ClampInto(std::int64_t v, std::int32_t minBound, std::int32_t maxBound,
                       std::int32_t size) {
  // std::clamp needs lo <= hi; bounds set from a malformed rectangle may cross.
  v = std::max<std::int64_t>(std::min<std::int64_t>(v, maxBound), minBound);
  return std::clamp<std::int64_t>(v, 0, size - 1);
}

bool MaskBit(const MapCell& cell, std::int64_t d) {
  return d < 0 || (d < 14 && ((cell.levelMask >> d) & 1) != 0);
}

std::uint16_t TextureOffset(std::int64_t x, std::int64_t y) {
  return static_cast<std::uint16_t>(((y % 4) * 4 + (x % 4)) * 256);
}

bool InGrid(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  return x >= 0 && y >= 0 && x + w <= kMapColumns && y + h <= kMapRows;
}

}  // namespace

const MapCell& Map::CellAt(std::int32_t x, std::int32_t y) const {
  return Cell(static_cast<std::int32_t>(std::clamp(x, 0, kMapColumns - 1)),
              static_cast<std::int32_t>(std::clamp(y, 0, kMapRows - 1)));
}

const MapCell& Map::ClampedCell(std::int32_t x, std::int32_t y) const {
  return Cell(static_cast<std::int32_t>(ClampInto(x, minCellX, maxCellX, kMapColumns)),
              static_cast<std::int32_t>(ClampInto(y, minCellY, maxCellY, kMapRows)));
}

std::int32_t Map::GetPassMask(std::int32_t x, std::int32_t y, std::int32_t z) const {
  if ((ClampedCell(x, y).levelMask & kBlockedCellBit) != 0) return 15;
  std::int32_t result = 0;
  for (std::int32_t k = 3; k >= 0; --k) {
    const std::int64_t row = std::int64_t{y} - k;
    const MapCell& cell =
        Cell(static_cast<std::int32_t>(ClampInto(x, minCellX, maxCellX, kMapColumns)),
             static_cast<std::int32_t>(ClampInto(row, minCellY, maxCellY, kMapRows)));
    const std::int64_t d = std::int64_t{z} + k - cell.height;
    result = (result << 1) | (MaskBit(cell, d) ? 1 : 0);
  }
  return result;
}

std::int32_t Map::ProbeHeight(std::int32_t x, std::int32_t y, std::int32_t z) const {
  const auto column = static_cast<std::int32_t>(ClampInto(x, minCellX, maxCellX, kMapColumns));
  // The rows where the clamp is the identity; outside them one cell repeats, and a run of one
  // cell is answered at once instead of walked level by level.
  const std::int64_t lo = std::max<std::int64_t>(minCellY, 0);
  const std::int64_t hi = std::min<std::int64_t>(maxCellY, kMapRows - 1);
  std::int64_t row = std::int64_t{y} + 1;
  std::int64_t level = std::int64_t{z} - 1;
  for (;;) {
    const auto clampedRow = static_cast<std::int32_t>(ClampInto(row, minCellY, maxCellY, kMapRows));
    const MapCell& cell = Cell(column, clampedRow);
    if (IsEmptyCell(cell)) return 0;
    // How many further rows read this same cell.
    std::int64_t run = 1;
    if (lo >= hi || row >= hi) {
      run = INT64_MAX;
    } else if (row < lo) {
      run = lo - row + 1;
    }
    const std::int64_t d0 = level - cell.height;
    if (MaskBit(cell, d0)) return static_cast<std::int32_t>(level + 1);
    // Levels level - 1 .. level - run + 1 on the same cell: the first hit from the top.
    const std::int64_t lowest = run == INT64_MAX ? INT64_MIN : d0 - run + 1;
    const std::int64_t top = std::min<std::int64_t>(d0 - 1, 13);
    for (std::int64_t d = top; d >= 0 && d >= lowest; --d) {
      if (((cell.levelMask >> d) & 1) != 0) return static_cast<std::int32_t>(cell.height + d + 1);
    }
    // The walk passed below the ground: the level under it, height - 1, answers.
    if (lowest <= -1) return cell.height;
    row += run;
    level -= run;
  }
}

std::int32_t Map::GetTopHeight(std::int32_t x, std::int32_t y) const {
  const MapCell& cell = ClampedCell(x, y);
  std::int32_t top = cell.height + 1;
  for (std::int32_t d = 13; d >= 0; --d) {
    if (((cell.levelMask >> d) & 1) != 0) return top + d;
  }
  return top;
}

void Map::ClearCellFlags(std::uint8_t mask) {
  for (MapCell& cell : cells) cell.cellFlags &= static_cast<std::uint8_t>(~mask);
  ResetCaches();
}

namespace {

void CopyCell(Map& map, const MapCell& source, std::int64_t x, std::int64_t y, bool whole) {
  MapCell& target = map.Cell(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
  MapCell copy = source;
  if (!whole) {
    copy.upper = target.upper;
    copy.extra = target.extra;
    copy.upperLevel = target.upperLevel;
  }
  copy.x = static_cast<std::uint16_t>(x);
  copy.y = static_cast<std::uint16_t>(y);
  copy.textureOffset = TextureOffset(x, y);
  target = copy;
}

}  // namespace

void Map::CopyCells(std::int32_t srcX, std::int32_t srcY, std::int32_t dstX, std::int32_t dstY,
                    std::int32_t width, std::int32_t height, std::int32_t whole) {
  // A rectangle that leaves the grid copies nothing: scene files pass these.
  if (width <= 0 || height <= 0 || !InGrid(srcX, srcY, width, height) ||
      !InGrid(dstX, dstY, width, height)) {
    return;
  }
  for (std::int32_t r = 0; r < height; ++r) {
    for (std::int32_t c = 0; c < width; ++c) {
      // Overlapping rectangles read cells already written, so copy one cell at a time.
      const MapCell source = Cell(srcX + c, srcY + r);
      CopyCell(*this, source, dstX + c, dstY + r, whole != 0);
    }
  }
}

void Map::CopyCellStrip(std::int32_t srcX, std::int32_t srcY, std::int32_t dstX, std::int32_t dstY,
                        std::int32_t width, std::int32_t height, std::int32_t whole) {
  if (width <= 0 || height <= 0 || !InGrid(dstX, dstY, width, height) ||
      !InGrid(srcX, srcY, 1, std::int64_t{width} * height)) {
    return;
  }
  for (std::int32_t c = 0; c < width; ++c) {
    for (std::int32_t r = 0; r < height; ++r) {
      const MapCell source = Cell(srcX, srcY + c * height + r);
      CopyCell(*this, source, dstX + c, dstY + r, whole != 0);
    }
  }
}

bool Map::InTriggerArea(const TriggerArea& area, std::int32_t x, std::int32_t y, std::int32_t z) {
  const std::int64_t dx = std::int64_t{x} - area.x;
  const std::int64_t dy = std::int64_t{y} - area.y;
  return (area.z < 0 || z == area.z) &&
         (area.x < 0 || (dx >= 0 && dx < static_cast<std::uint16_t>(area.width))) &&
         (area.y < 0 || (dy >= 0 && dy < static_cast<std::uint16_t>(area.height)));
}
