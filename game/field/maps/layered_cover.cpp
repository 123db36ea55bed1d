// Cover masks and cover images of the layered chip map: the map pixels in front of a sprite,
// compared per pixel with the driver chips' level planes over the 80 x 64 block the sprite can
// touch.
#include <algorithm>
#include <cstring>
#include <limits>

#include "game/core/graphics/bitmap.h"
#include "game/field/maps/layered_chip_map.h"
#include "game/field/maps/tile_list.h"

namespace {

// One mask word holds the 16 pixels of one cell, so a mask row of 5 words spans 80 pixels, the
// same width as a row of the cover image.
constexpr int kMaskWords = 5;
constexpr int kImagePitch = 80;

// The block's first cell row and column for a sprite at pixel row y of cell column cellX.
std::int32_t BlockRow(std::int32_t y, std::int32_t tileRow) {
  // The block's top edge is y - 48. For y = 100 the first cell row is 6 - 3 = 3, which begins at
  // pixel 48, and the callers' offset of -4 then skips its first four rows.
  return Mod(std::int64_t{FloorDiv16(y)} - 3 + tileRow, kMapRows);
}
// The block starts one cell to the left of cellX and wraps at the map's edges, so cellX = 0 starts
// in the last map column. cellX arrives unscaled, hence the 64-bit sum: taking 1 from the smallest
// int would overflow.
std::int32_t BlockColumn(std::int32_t cellX, std::int32_t column) {
  return Mod(std::int64_t{cellX} - 1 + column, kMapColumns);
}

// The mask rows a cell fills: first mask row, first chip row, row count.
struct CellRows {
  std::int32_t first;
  std::int32_t chipRow;
  std::int32_t count;
};
// Clips a cell's 16 rows to a target of `count` rows. With count 64, an offset of -4 gives target
// row 0, chip row 4 and 12 rows, and an offset of 60 gives target row 60, chip row 0 and 4 rows. A
// cell wholly outside gets a count of zero or less, which callers must take as nothing to draw.
CellRows RowsOf(std::int32_t rowOffset, std::int32_t count) {
  if (rowOffset < 0) return CellRows{0, -rowOffset, std::min(rowOffset + 16, count)};
  return CellRows{rowOffset, 0, std::max(0, std::min(16, count - rowOffset))};
}

// A sprite's depth against a block row: `z` plus the row's offset, held at the ends of the int
// range (every level plane compares the same with a depth that far).
std::int32_t RowDepth(std::int32_t z, std::int64_t offset) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(std::int64_t{z} + offset, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
}

// Where the 256-pixel overlay starts against the block: only the low bits of the position count,
// so the position wraps as the overlay repeats.
std::int32_t OverlayOrigin(std::int32_t position, std::uint32_t shift, std::uint32_t mask) {
  // For x = 100, shift 16 and mask 0xF0 the result is -80, matching a block whose left edge is at
  // pixel 80. The mask 0xF0 also drops the position within the cell, because the block begins on a
  // cell edge. Unsigned arithmetic keeps negative positions well defined.
  return -static_cast<std::int32_t>((static_cast<std::uint32_t>(position) - shift) & mask);
}

}  // namespace

// Writes one cell's column of the mask: `rows` already points at the cell's word, and successive
// rows lie kMaskWords apart. A set bit marks a map pixel in front of the sprite. `zRel` is the
// depth at the cell's own row 0, even when that row lies above the mask.
void LayeredChipMap::FillCoverRows(std::uint16_t* rows, const MapCell& cell, std::int32_t rowOffset,
                                   std::int32_t zRel, std::int32_t count, std::int32_t step) const {
  const CellRows span = RowsOf(rowOffset, count);
  if (span.count <= 0) return;
  std::uint16_t* word = rows + span.first * kMaskWords;
  // A cell's height counts in units of 16 depth steps. Below zero the sprite is behind every
  // level, since levels are unsigned, so full words are written without reading the chip; from 240
  // on the words are cleared.
  const std::int64_t b = std::int64_t{zRel} - 16 * std::int64_t{cell.height};
  if (b < 0 || b >= 240) {
    const std::uint16_t all = b < 0 ? 0xFFFF : 0;
    for (std::int32_t i = 0; i < span.count; ++i) word[i * kMaskWords] = all;
    return;
  }
  const std::uint8_t* levels = driverChips[ShownChip(cell)].levels;
  // When the cell starts above the mask, the depth must first be moved to the first visible chip
  // row. With b = 20, step 1 and offset -4, chip row 4 starts at e = 16 and the next row uses 15.
  std::int64_t e = rowOffset < 0 ? b + std::int64_t{step} * rowOffset : b;
  for (std::int32_t i = 0; i < span.count; ++i) {
    const std::uint8_t* row = levels + (span.chipRow + i) * 16;
    std::uint16_t bits = 0;
    for (int p = 0; p < 16; ++p) {
      // Pixel 0 is the leftmost and takes the top bit. The comparison is strict, so a level equal
      // to the depth leaves the sprite visible.
      if (e < row[p]) bits |= static_cast<std::uint16_t>(0x8000 >> p);
    }
    word[i * kMaskWords] = bits;
    e -= step;
  }
}

// Fills a mask of 64 rows by 5 words. Mask row m is tested at depth z + 63 - m, so the bottom row
// has depth z. All its words are assigned, so the caller need not clear them, but without driver
// chips the mask stays as it was.
void LayeredChipMap::DrawCover(std::uint16_t* rows, std::int32_t cellX, std::int32_t y,
                               std::int32_t z) {
  if (driverChips == nullptr) return;
  const std::int32_t ym = Mod(y, 16);
  // The loop visits four cell rows when y is on a cell edge, and five otherwise: ym = 4 gives the
  // offsets -4, 12, 28, 44 and 60.
  for (std::int32_t tr = 0, offset = -ym; offset < 64; ++tr, offset += 16) {
    const std::int32_t cy = BlockRow(y, tr);
    const std::int32_t zRel = RowDepth(z, ym + 63 - 16 * tr);
    for (int c = 0; c < kMaskWords; ++c) {
      FillCoverRows(rows + c, Cell(BlockColumn(cellX, c), cy), offset, zRel, 64, 1);
    }
  }
}

// A mask of 16 rows that starts at pixel row y itself. Its row m has depth z + step * (15 - m), so
// `step` sets how fast depth changes with height.
void LayeredChipMap::DrawCoverStrip(std::uint16_t* rows, std::int32_t cellX, std::int32_t y,
                                    std::int32_t z, std::int32_t step) {
  if (driverChips == nullptr) return;
  const std::int32_t ym = Mod(y, 16);
  // When y is on a cell edge the second cell row has offset 16, and RowsOf gives it no rows.
  for (std::int32_t tr = 0; tr < 2; ++tr) {
    const std::int32_t cy = Mod(std::int64_t{FloorDiv16(y)} + tr, kMapRows);
    const std::int32_t zRel = RowDepth(z, std::int64_t{step} * (ym + 15 - 16 * tr));
    for (int c = 0; c < kMaskWords; ++c) {
      FillCoverRows(rows + c, Cell(BlockColumn(cellX, c), cy), 16 * tr - ym, zRel, 16, step);
    }
  }
}

// The narrow form covers two columns, beginning at cellX itself and not one cell to its left. Rows
// are still 5 words apart, so words 2 to 4 of each row are left untouched.
void LayeredChipMap::DrawCoverSmall(std::uint16_t* rows, std::int32_t cellX, std::int32_t y,
                                    std::int32_t z) {
  if (driverChips == nullptr) return;
  const std::int32_t ym = Mod(y, 16);
  for (std::int32_t tr = 0; tr < 2; ++tr) {
    const std::int32_t cy = Mod(std::int64_t{FloorDiv16(y)} + tr, kMapRows);
    const std::int32_t zRel = RowDepth(z, ym + 15 - 16 * tr);
    for (int c = 0; c < 2; ++c) {
      FillCoverRows(rows + c, Cell(Mod(std::int64_t{cellX} + c, kMapColumns), cy), 16 * tr - ym,
                    zRel, 16, 1);
    }
  }
}

// Builds the mask from the lower chip's layer code instead of its levels, so no depth is involved.
// It reads cell.lower directly, not the animation frame that ShownChip would choose.
void LayeredChipMap::DrawCoverUpper(std::uint16_t* rows, std::int32_t cellX, std::int32_t y) {
  if (driverChips == nullptr) return;
  const std::int32_t ym = Mod(y, 16);
  for (std::int32_t tr = 0, offset = -ym; offset < 64; ++tr, offset += 16) {
    const std::int32_t cy = BlockRow(y, tr);
    for (int c = 0; c < kMaskWords; ++c) {
      const MapCell& cell = Cell(BlockColumn(cellX, c), cy);
      const CellRows span = RowsOf(offset, 64);
      std::uint16_t* word = rows + c + span.first * kMaskWords;
      // Without flag 0x10 the code is not read and the cell's whole area is marked.
      if ((cell.cellFlags & 0x10) == 0) {
        for (std::int32_t i = 0; i < span.count; ++i) word[i * kMaskWords] = 0xFFFF;
        continue;
      }
      const std::uint8_t* code = driverChips[cell.lower < driverChipCount ? cell.lower : 0].alpha;
      for (std::int32_t i = 0; i < span.count; ++i) {
        // Each row of the code is 8 units; a run never reads past its row.
        const std::uint8_t* unit = code + (span.chipRow + i) * 16;
        std::uint16_t bits = 0;
        for (int pair = 0; pair < 8;) {
          const std::uint8_t b0 = unit[2 * pair];
          const std::uint8_t b1 = unit[2 * pair + 1];
          // A first byte with its top bit set is a run: the second byte plus one is the number of
          // pixel pairs sharing one value. Bytes 0xA0, 0x03 at pair 2 hold value 32 for pairs 2 to
          // 5 and set bits 0x0FF0.
          if (b0 >= 0x80) {
            const int n = std::min(b1 + 1, 8 - pair);
            if ((b0 & 0x3F) == 32) {
              for (int j = 0; j < n; ++j)
                bits |= static_cast<std::uint16_t>(0xC000 >> (2 * (pair + j)));
            }
            pair += n;
          } else {
            // Otherwise the pairs are stored one by one, and the top two bits of the second byte
            // give their number, 1 to 4. The values are therefore masked to six bits before bit
            // 0x20 is tested.
            const int n = std::min((b1 >> 6) + 1, 8 - pair);
            for (int j = 0; j < n; ++j) {
              const std::uint8_t left = unit[2 * (pair + j)] & 0x3F;
              const std::uint8_t right = unit[2 * (pair + j) + 1] & 0x3F;
              if ((left & 0x20) != 0)
                bits |= static_cast<std::uint16_t>(0x8000 >> (2 * (pair + j)));
              if ((right & 0x20) != 0)
                bits |= static_cast<std::uint16_t>(0x4000 >> (2 * (pair + j)));
            }
            pair += n;
          }
        }
        word[i * kMaskWords] = bits;
      }
    }
  }
}

namespace {

// Stops at the first cell for which `visit` returns true. The first row and column may be negative
// or past the edge; both are wrapped before the visit.
template <typename Visit>
bool AnyBlockCell(std::int32_t firstRow, std::int32_t rowCount, std::int32_t firstColumn,
                  std::int32_t columnCount, Visit visit) {
  for (std::int32_t r = 0; r < rowCount; ++r) {
    for (std::int32_t c = 0; c < columnCount; ++c) {
      if (visit(Mod(std::int64_t{firstColumn} + c, kMapColumns),
                Mod(std::int64_t{firstRow} + r, kMapRows))) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// A cheap test that lets a caller skip the cover work. It errs towards true: an upper chip or a
// cover chip in the block counts whatever its height. An overlay counts even when no driver chips
// are loaded.
bool LayeredChipMap::NeedsCover(std::int32_t cellX, std::int32_t y, std::int32_t z) {
  if (overlay != nullptr) return true;
  if (driverChips == nullptr) return false;
  const std::int32_t rowCount = Mod(y, 16) == 0 ? 4 : 5;
  return AnyBlockCell(FloorDiv16(y) - 3, rowCount, cellX - 1, kMaskWords,
                      [&](std::int32_t cx, std::int32_t cy) {
                        const MapCell& cell = Cell(cx, cy);
                        if (cell.upper < driverChipCount) return true;
                        if (driverChips[ShownChip(cell)].coverChip != kNoCoverChip) return true;
                        // The light plane has one height for the whole map, so this result does
                        // not depend on the cell.
                        return lightHeight >= z;
                      });
}

// Looks at the same cells as DrawCoverSmall: two columns and one row, or two rows when y is not on
// a cell edge.
bool LayeredChipMap::NeedsCoverSmall(std::int32_t cellX, std::int32_t y, std::int32_t z) {
  if (overlay != nullptr) return true;
  if (driverChips == nullptr) return false;
  const std::int32_t rowCount = Mod(y, 16) == 0 ? 1 : 2;
  return AnyBlockCell(FloorDiv16(y), rowCount, cellX, 2, [&](std::int32_t cx, std::int32_t cy) {
    const MapCell& cell = Cell(cx, cy);
    if (cell.upper < driverChipCount) return true;
    if (driverChips[ShownChip(cell)].coverChip != kNoCoverChip) return true;
    return lightHeight >= z;
  });
}

// Copies or clears whole rows of a cell. Cleared rows get weight zero as well as colour zero. With
// `alpha` null, copied rows take `uniformWeight` throughout.
void LayeredChipMap::CopyCoverRows(std::uint16_t* colours, std::uint8_t* weights,
                                   const std::uint16_t* pixels, const std::uint8_t* alpha,
                                   const std::uint8_t* levels, std::int32_t rowOffset,
                                   std::int32_t r, std::int32_t count,
                                   std::int32_t uniformWeight) const {
  const CellRows span = RowsOf(rowOffset, count);
  for (std::int32_t i = 0; i < span.count; ++i) {
    const std::int32_t chipRow = span.chipRow + i;
    std::uint16_t* c = colours + (span.first + i) * kImagePitch;
    std::uint8_t* w = weights + (span.first + i) * kImagePitch;
    // The level of the row's first pixel decides for all 16 pixels. With r = 10 and levels of 6,
    // chip rows 0 to 4 are cleared and row 5 is the first copied, as 10 - 5 is below 6. At r = 32
    // or more neither the levels nor the pixels are read.
    const bool copy = r <= 0 || (r < 32 && r - chipRow < levels[chipRow * 16]);
    if (!copy) {
      std::fill(c, c + 16, std::uint16_t{0});
      std::fill(w, w + 16, std::uint8_t{0});
      continue;
    }
    std::memcpy(c, pixels + chipRow * 16, 32);
    if (alpha != nullptr) {
      std::memcpy(w, alpha + chipRow * 16, 16);
    } else {
      std::fill(w, w + 16, static_cast<std::uint8_t>(uniformWeight));
    }
  }
}

// Takes the cell's image from one source: the upper chip if there is one, else the cover chip of
// the shown lower chip, else the light plane.
void LayeredChipMap::CoverImageTile(std::uint16_t* colours, std::uint8_t* weights,
                                    const MapCell& cell, std::int32_t rowOffset, std::int32_t zRel,
                                    std::int32_t count) const {
  std::int32_t chip = -1;
  std::int64_t h = 0;
  if (cell.upper < driverChipCount) {
    chip = cell.upper;
    h = std::int64_t{cell.upperLevel} * 16;
  } else {
    const DriverMapChip& lower = driverChips[ShownChip(cell)];
    if (lower.coverChip != kNoCoverChip && lower.coverChip < driverChipCount) {
      chip = lower.coverChip;
      h = (std::int64_t{lower.coverLayer} + cell.height) * 16;
    }
  }
  if (chip >= 0) {
    // An upperLevel of 2 puts the chip at height 32, so a zRel of 40 leaves r = 8. Clamping r to
    // -1..32 changes no outcome, because CopyCoverRows treats all values up to 0 alike and all
    // from 32 on alike. The weights come from alphaPlanes, since a chip's own alpha field may hold
    // a layer code.
    const std::int64_t r = std::int64_t{zRel} - h;
    const DriverMapChip& source = driverChips[chip];
    CopyCoverRows(colours, weights, source.pixels,
                  alphaPlanes + static_cast<std::size_t>(chip) * 256, source.levels, rowOffset,
                  static_cast<std::int32_t>(std::clamp<std::int64_t>(r, -1, 32)), count, 0);
    return;
  }
  // The light plane; a level outside the banks covers nothing.
  const std::int32_t level = lightLevels[0];
  const std::int64_t r = std::int64_t{zRel} - lightHeight;
  // The bank test must come before lights[level] is indexed. Passing r = 32 only clears the rows,
  // which is why null pointers are allowed here.
  if (std::int64_t{lightHeight} + 16 < zRel || level >= kLightBanks) {
    CopyCoverRows(colours, weights, nullptr, nullptr, nullptr, rowOffset, 32, count, 0);
    return;
  }
  CopyCoverRows(colours, weights, lights[level], nullptr, zeroLevels, rowOffset,
                static_cast<std::int32_t>(std::clamp<std::int64_t>(r, -1, 32)), count, level);
}

// Fills an 80 x 64 image and its weights, using the same cells and depths as DrawCover, then
// merges the overlay over it.
void LayeredChipMap::BuildCoverMask(std::uint16_t* colours, std::uint8_t* weights, std::int32_t x,
                                    std::int32_t y, std::int32_t z) {
  if (driverChips == nullptr) return;
  const std::int32_t ym = Mod(y, 16);
  const std::int32_t cellX = FloorDiv16(x);
  for (std::int32_t tr = 0, offset = -ym; offset < 64; ++tr, offset += 16) {
    const std::int32_t cy = BlockRow(y, tr);
    const std::int32_t zRel = RowDepth(z, ym + 63 - 16 * tr);
    for (int c = 0; c < kMaskWords; ++c) {
      CoverImageTile(colours + 16 * c, weights + 16 * c, Cell(BlockColumn(cellX, c), cy), offset,
                     zRel, 64);
    }
  }
  if (overlay == nullptr) return;
  LockInfo image{nullptr, kImagePitch, 64, kImagePitch, colours};
  const std::int32_t xm = Mod(x, 16);
  // The block's left edge is the cell edge left of x, less 16, so a clip from xm on limits the
  // merge to the 64 columns beginning at x - 16.
  const RECT clip{xm, 0, xm + 64, 64};
  const std::int32_t px = OverlayOrigin(x, 16, 0xF0);
  const std::int32_t py = OverlayOrigin(y, 48, 0xFF);
  // The overlay repeats every 256 pixels and its seam can cross the block. For y = 248, py is
  // -200, so the first copy ends at row 55 and the copy 256 lower supplies rows 56 to 63.
  for (const std::int32_t dy : {0, 256}) {
    for (const std::int32_t dx : {0, 256})
      overlay->DrawMergeAlpha(&image, weights, px + dx, py + dy, &clip);
  }
}

// The 16-row form of BuildCoverMask, beginning at y itself. The overlay's vertical shift is
// therefore 0 instead of 48.
void LayeredChipMap::DrawChipRow(std::uint16_t* colours, std::uint8_t* weights, std::int32_t x,
                                 std::int32_t y, std::int32_t z) {
  if (driverChips == nullptr) return;
  const std::int32_t ym = Mod(y, 16);
  const std::int32_t cellX = FloorDiv16(x);
  for (std::int32_t tr = 0; tr < 2; ++tr) {
    const std::int32_t cy = Mod(std::int64_t{FloorDiv16(y)} + tr, kMapRows);
    const std::int32_t zRel = RowDepth(z, ym + 15 - 16 * tr);
    for (int c = 0; c < kMaskWords; ++c) {
      CoverImageTile(colours + 16 * c, weights + 16 * c, Cell(BlockColumn(cellX, c), cy),
                     16 * tr - ym, zRel, 16);
    }
  }
  if (overlay == nullptr) return;
  LockInfo image{nullptr, kImagePitch, 16, kImagePitch, colours};
  const std::int32_t xm = Mod(x, 16);
  const RECT clip{xm, 0, xm + 64, 16};
  const std::int32_t px = OverlayOrigin(x, 16, 0xF0);
  const std::int32_t py = OverlayOrigin(y, 0, 0xFF);
  for (const std::int32_t dy : {0, 256}) {
    for (const std::int32_t dx : {0, 256})
      overlay->DrawMergeAlpha(&image, weights, px + dx, py + dy, &clip);
  }
}
