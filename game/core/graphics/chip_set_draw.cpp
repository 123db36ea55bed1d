// Drawing of chip sets: the choice of the DrawChip variant, the pattern walk, the cover masks
// of clipped draws and the composed map chips of DrawChipGrid.
#include <cassert>
#include <cstring>

#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"

namespace {

constexpr SpriteChip MakeHiddenMaskChip() {
  SpriteChip chip{};
  for (SpriteChipRow& row : chip.rows) row.mask = 0xFFFF;
  return chip;
}

// Bits of the variant number, which is also the index into kPatternWalkers: alpha with overlay is
// 1 | 4 = 5 and ends in DrawChipAC.
constexpr int kAlphaBit = 1;
constexpr int kFillBit = 2;
constexpr int kOverlayBit = 4;
constexpr int kMaskBit = 8;

// Only the level in the high half fades; a colour with level 0 changes nothing.
bool Fades(std::uint32_t fill) { return (fill >> 16) != 0; }

// One call of a DrawChip member; a member passes on only the arguments of its letters.
struct ChipCall {
  LockInfo* surface;
  std::int32_t x;
  std::int32_t y;
  const SpriteChip* chip;
  const std::uint16_t* cover;
  std::int32_t coverShift;
  std::uint32_t alpha;
  std::uint32_t fill;
  const std::uint16_t* overlayColour;
  const std::uint8_t* overlayWeight;
  const SpriteChip* maskChip;
};

// The variant is a template argument, so each instance holds a single driver call and the pattern
// loop makes no choice per cell. The letters in a member's name follow its bits, and its extra
// arguments keep the order alpha, fill, overlay, mask chip.
template <int kVariant>
void CallMember(const ChipCall& k) {
  const ScreenDriver& t = ScreenTable;
  if constexpr (kVariant == 0) {
    t.DrawChip(k.surface, k.x, k.y, k.chip, k.cover, k.coverShift);
  } else if constexpr (kVariant == kAlphaBit) {
    t.DrawChipA(k.surface, k.x, k.y, k.chip, k.cover, k.coverShift, k.alpha);
  } else if constexpr (kVariant == kFillBit) {
    t.DrawChipF(k.surface, k.x, k.y, k.chip, k.cover, k.coverShift, k.fill);
  } else if constexpr (kVariant == (kAlphaBit | kFillBit)) {
    t.DrawChipAF(k.surface, k.x, k.y, k.chip, k.cover, k.coverShift, k.alpha, k.fill);
  } else if constexpr (kVariant == kOverlayBit) {
    t.DrawChipC(k.surface, k.x, k.y, k.chip, k.cover, k.coverShift, k.overlayColour,
                k.overlayWeight);
  } else if constexpr (kVariant == (kAlphaBit | kOverlayBit)) {
    t.DrawChipAC(k.surface, k.x, k.y, k.chip, k.cover, k.coverShift, k.alpha, k.overlayColour,
                 k.overlayWeight);
  } else if constexpr (kVariant == (kFillBit | kOverlayBit)) {
    t.DrawChipFC(k.surface, k.x, k.y, k.chip, k.cover, k.coverShift, k.fill, k.overlayColour,
                 k.overlayWeight);
  } else if constexpr (kVariant == (kAlphaBit | kFillBit | kOverlayBit)) {
    t.DrawChipAFC(k.surface, k.x, k.y, k.chip, k.cover, k.coverShift, k.alpha, k.fill,
                  k.overlayColour, k.overlayWeight);
  } else if constexpr (kVariant == kMaskBit) {
    t.DrawChipM(k.surface, k.x, k.y, k.chip, k.cover, k.coverShift, k.maskChip);
  } else if constexpr (kVariant == (kAlphaBit | kMaskBit)) {
    t.DrawChipAM(k.surface, k.x, k.y, k.chip, k.cover, k.coverShift, k.alpha, k.maskChip);
  } else if constexpr (kVariant == (kFillBit | kMaskBit)) {
    t.DrawChipFM(k.surface, k.x, k.y, k.chip, k.cover, k.coverShift, k.fill, k.maskChip);
  } else if constexpr (kVariant == (kAlphaBit | kFillBit | kMaskBit)) {
    t.DrawChipAFM(k.surface, k.x, k.y, k.chip, k.cover, k.coverShift, k.alpha, k.fill, k.maskChip);
  } else if constexpr (kVariant == (kOverlayBit | kMaskBit)) {
    t.DrawChipCM(k.surface, k.x, k.y, k.chip, k.cover, k.coverShift, k.overlayColour,
                 k.overlayWeight, k.maskChip);
  } else if constexpr (kVariant == (kAlphaBit | kOverlayBit | kMaskBit)) {
    t.DrawChipACM(k.surface, k.x, k.y, k.chip, k.cover, k.coverShift, k.alpha, k.overlayColour,
                  k.overlayWeight, k.maskChip);
  } else if constexpr (kVariant == (kFillBit | kOverlayBit | kMaskBit)) {
    t.DrawChipFCM(k.surface, k.x, k.y, k.chip, k.cover, k.coverShift, k.fill, k.overlayColour,
                  k.overlayWeight, k.maskChip);
  } else {
    // Stops the build if a variant number is used that has no branch of its own.
    static_assert(kVariant == (kAlphaBit | kFillBit | kOverlayBit | kMaskBit));
    t.DrawChipAFCM(k.surface, k.x, k.y, k.chip, k.cover, k.coverShift, k.alpha, k.fill,
                   k.overlayColour, k.overlayWeight, k.maskChip);
  }
}

// What one pattern draw hands to the walk of its variant.
struct PatternWalk {
  LockInfo* surface;
  std::int32_t x;
  std::int32_t y;
  const SpriteChip* chips;
  std::uint32_t chipCapacity;
  const ChipPattern* pattern;
  std::uint32_t chipBase;
  const std::uint16_t* cover;
  std::int32_t coverShift;
  std::uint32_t alpha;
  std::uint32_t fill;
  const std::uint16_t* overlayColour;
  const std::uint8_t* overlayWeight;
  const SpriteChip* maskChips;
  std::uint32_t maskCapacity;
  const ChipPattern* maskPattern;
  std::uint32_t maskChipBase;
};

// Cells skipped for naming a chip beyond the set, and the first such chip.
struct SkippedCells {
  int count = 0;
  std::uint32_t first = 0;
};

// Draws the non-empty cells column by column, bottom chip first.
template <int kVariant>
SkippedCells WalkPattern(const PatternWalk& w) {
  SkippedCells skipped;
  ChipCall call{w.surface, 0,      0,       nullptr, nullptr, w.coverShift,
                w.alpha,   w.fill, nullptr, nullptr, nullptr};
  // Advances in the loop header, so cells skipped by continue still count. Entry 0 is the bottom
  // chip of the left column, and entry 5 is column 1, row 2.
  int entry = 0;
  for (int c = 0; c < 4; ++c) {
    for (int r = 3; r >= 0; --r, ++entry) {
      const std::uint16_t number = w.pattern->cells[entry];
      if (number == kEmptyCell) continue;
      // Base and number add without wrapping: a base near 0xFFFF reaches past 0xFFFF.
      const std::uint32_t chip = w.chipBase + number;
      if (chip >= w.chipCapacity) {
        if (skipped.count++ == 0) skipped.first = chip;
        continue;
      }
      // Columns start at x - 16, x, x + 16 and x + 32, and rows run from y - 48 down to y. The
      // anchor (x, y) is thus the top left corner of the bottom chip in the second column.
      call.x = w.x - 16 + 16 * c;
      call.y = w.y - 48 + 16 * r;
      call.chip = w.chips + chip;
      // Sixteen cover rows down per chip row and one word right per column: column 2 of row 1
      // starts at word 16 * 5 + 2 = 82. The shift is passed to the driver separately and is the
      // same for all cells.
      call.cover = w.cover + (16 * r * kCoverRowWords + c);
      if constexpr ((kVariant & kOverlayBit) != 0) {
        // The overlay has one element per pixel, so here the cover shift is added to the offset
        // itself: column 2 of row 1 with shift 3 starts at 1280 + 32 + 3 = 1315. Without the
        // overlay bit the pointers may be null, and this step is not compiled.
        const std::int32_t offset = 16 * r * kOverlayPitch + 16 * c + w.coverShift;
        call.overlayColour = w.overlayColour + offset;
        call.overlayWeight = w.overlayWeight + offset;
      }
      if constexpr ((kVariant & kMaskBit) != 0) {
        // The mask chip comes from the same entry of the mask pattern. An empty cell or a number
        // beyond the mask set hides the drawn chip entirely and is not counted as skipped.
        const std::uint16_t maskNumber = w.maskPattern->cells[entry];
        const std::uint32_t maskChip = w.maskChipBase + maskNumber;
        call.maskChip = maskNumber == kEmptyCell || maskChip >= w.maskCapacity
                            ? &kHiddenMaskChip
                            : w.maskChips + maskChip;
      }
      CallMember<kVariant>(call);
    }
  }
  return skipped;
}

using PatternWalker = SkippedCells (*)(const PatternWalk&);

// Indexed by the letters A = 1, F = 2, C = 4, M = 8.
constexpr PatternWalker kPatternWalkers[16] = {
    WalkPattern<0>,  WalkPattern<1>,  WalkPattern<2>,  WalkPattern<3>,
    WalkPattern<4>,  WalkPattern<5>,  WalkPattern<6>,  WalkPattern<7>,
    WalkPattern<8>,  WalkPattern<9>,  WalkPattern<10>, WalkPattern<11>,
    WalkPattern<12>, WalkPattern<13>, WalkPattern<14>, WalkPattern<15>,
};

// The frame columns (bit 63 = column 0, at x - 16) that lie outside left .. right - 1.
std::uint64_t FrameColumnsOutside(std::int32_t x, std::int32_t left, std::int32_t right) {
  std::uint64_t hidden = 0;
  // Number of frame columns left of the clip edge: with x = 10 and left = 0 the frame starts at
  // -6, so the top 6 bits get set.
  const std::int64_t leftHidden = std::int64_t{left} - (x - 16);
  if (leftHidden >= 64) return ~std::uint64_t{0};
  if (leftHidden > 0) hidden |= ~std::uint64_t{0} << (64 - leftHidden);
  // First column at or past the right edge: x = 300 and right = 320 give 320 - 284 = 36, which
  // hides columns 36 to 63. The early returns keep both shifts within 0 to 63, as a shift by 64 or
  // by a negative count is undefined.
  const std::int64_t firstRightHidden = std::int64_t{right} - (x - 16);
  if (firstRightHidden <= 0) return ~std::uint64_t{0};
  if (firstRightHidden < 64) hidden |= ~std::uint64_t{0} >> firstRightHidden;
  return hidden;
}

}  // namespace

const std::uint16_t kClearCover[kPatternCoverRows * kCoverRowWords] = {};
const SpriteChip kHiddenMaskChip = MakeHiddenMaskChip();
// Rewritten by clipped draws and shared by all sets, so a cover built here holds only until the
// next clipped draw of the same kind.
std::uint16_t PatternClipCover[kPatternCoverRows * kCoverRowWords];
std::uint16_t ChipClipCover[kChipCoverRows * kCoverRowWords];

void ChipSet::DrawChipEntry(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t chip,
                            const std::uint16_t* cover, std::int32_t coverShift,
                            std::uint32_t alpha, std::uint32_t fill) {
  if (chip < 0 || chip >= chipCapacity) {
    NoteSkipped("chip", chip);
    return;
  }
  const SpriteChip* chipPtr = chips + chip;
  // Alpha is tested first: with alpha and a fading fill both set, DrawChipA is called and the fill
  // is not passed on. An alpha of 0 selects a draw without the alpha argument, not an invisible
  // chip.
  if (alpha != 0) {
    ScreenTable.DrawChipA(surface, x, y, chipPtr, cover, coverShift, alpha);
  } else if (Fades(fill)) {
    ScreenTable.DrawChipF(surface, x, y, chipPtr, cover, coverShift, fill);
  } else {
    ScreenTable.DrawChip(surface, x, y, chipPtr, cover, coverShift);
  }
}

void ChipSet::Draw(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t chip,
                   const std::uint16_t* coverMask, std::int32_t coverShift, std::uint32_t alpha,
                   std::uint32_t fill) {
  DrawChipEntry(surface, x, y, chip, coverMask != nullptr ? coverMask : kClearCover, coverShift,
                alpha, fill);
}

void ChipSet::DrawClipped(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t chip,
                          const std::uint16_t* coverMask, std::int32_t coverShift,
                          std::uint32_t alpha, std::uint32_t fill) {
  assert(coverShift >= 0 && coverShift <= 15);
  // Outside these the mask shifts below would reach 32 and hide nothing.
  if (x < clipLeft - 15 || x > clipRight - 1 || y < clipTop - 15 || y > clipBottom - 1) return;
  if (clipLeft <= x && x <= clipRight - 16 && clipTop <= y && y <= clipBottom - 16) {
    Draw(surface, x, y, chip, coverMask, coverShift, alpha, fill);
    return;
  }
  if (chip < 0 || chip >= chipCapacity) {
    NoteSkipped("chip", chip);
    return;
  }
  // The chip's 16 columns are bits 31 .. 16 before the shift.
  std::uint32_t hidden = 0;
  // At x = clipLeft - 3 the shift is 13 and leaves 0xE0000000, the three leftmost columns. The
  // early return above keeps this shift in 1 .. 15.
  if (x < clipLeft) hidden |= 0xFFFF0000u << (x - clipLeft + 16);
  // At x = clipRight - 5 the shift is 11, which sets the lower 11 of the chip's 16 bits and leaves
  // 5 columns open.
  if (x > clipRight - 16) hidden |= 0x0000FFFFu << (x - clipRight + 16);
  // Lines the mask up with the caller's cover, where column 0 sits coverShift bits in; the 16
  // columns can then reach into a second word.
  hidden >>= coverShift;
  const auto high = static_cast<std::uint16_t>(hidden >> 16);
  const auto low = static_cast<std::uint16_t>(hidden);
  // Rows top .. bottom - 1 stay open: y = clipTop - 5 hides rows 0 to 4, and clipBottom - y = 6
  // hides rows 6 to 15.
  const std::int32_t top = y < clipTop ? clipTop - y : 0;
  const std::int32_t bottom = clipBottom - y < 16 ? clipBottom - y : 16;
  const std::uint16_t* caller = coverMask != nullptr ? coverMask : kClearCover;
  for (int r = 0; r < kChipCoverRows; ++r) {
    // Two words are enough, since 16 columns after a shift of up to 15 end within 31 bits; the
    // other three words of a row are left as they were.
    std::uint16_t* row = ChipClipCover + r * kCoverRowWords;
    if (r < top || r >= bottom) {
      row[0] = 0xFFFF;
      row[1] = 0xFFFF;
    } else {
      row[0] = static_cast<std::uint16_t>(caller[r * kCoverRowWords] | high);
      row[1] = static_cast<std::uint16_t>(caller[r * kCoverRowWords + 1] | low);
    }
  }
  DrawChipEntry(surface, x, y, chip, ChipClipCover, coverShift, alpha, fill);
}

void ChipSet::DrawPattern(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t pattern,
                          std::uint16_t chipBase, const std::uint16_t* coverMask,
                          std::int32_t coverShift, std::uint32_t alpha, std::uint32_t fill,
                          const std::uint16_t* overlayColour, const std::uint8_t* overlayWeight,
                          const ChipSet* maskSet, std::int32_t maskPattern,
                          std::uint16_t maskChipBase) {
  if (pattern < 0 || pattern >= patternCapacity) {
    NoteSkipped("pattern", pattern);
    return;
  }
  // Unlike a single chip, a pattern can combine all four effects. overlayColour alone decides on
  // the overlay, so overlayWeight has to be given with it.
  const int variant = (alpha != 0 ? kAlphaBit : 0) | (Fades(fill) ? kFillBit : 0) |
                      (overlayColour != nullptr ? kOverlayBit : 0) |
                      (maskSet != nullptr ? kMaskBit : 0);
  PatternWalk walk{surface,
                   x,
                   y,
                   chips,
                   static_cast<std::uint32_t>(chipCapacity),
                   patterns + pattern,
                   chipBase,
                   coverMask != nullptr ? coverMask : kClearCover,
                   coverShift,
                   alpha,
                   fill,
                   overlayColour,
                   overlayWeight,
                   nullptr,
                   0,
                   nullptr,
                   maskChipBase};
  if (maskSet != nullptr) {
    if (maskPattern < 0 || maskPattern >= maskSet->patternCapacity) {
      // Every cell would be hidden.
      NoteSkipped("mask pattern", maskPattern);
      return;
    }
    walk.maskChips = maskSet->chips;
    walk.maskCapacity = static_cast<std::uint32_t>(maskSet->chipCapacity);
    walk.maskPattern = maskSet->patterns + maskPattern;
  }
  const SkippedCells skipped = kPatternWalkers[variant](walk);
  // One note for the whole pattern adds all its skipped cells to the counter and names the first
  // bad chip.
  if (skipped.count > 0) NoteSkipped("chip", skipped.first, skipped.count);
}

void ChipSet::DrawPatternClipped(LockInfo* surface, std::int32_t x, std::int32_t y,
                                 std::int32_t pattern, std::uint16_t chipBase,
                                 const std::uint16_t* coverMask, std::int32_t coverShift,
                                 std::uint32_t alpha, std::uint32_t fill,
                                 const std::uint16_t* overlayColour,
                                 const std::uint8_t* overlayWeight, const ChipSet* maskSet,
                                 std::int32_t maskPattern, std::uint16_t maskChipBase) {
  assert(coverShift >= 0 && coverShift <= 15);
  // Outside these the frame misses the clip rectangle and the masks could not hide it.
  if (x < clipLeft - 47 || x > clipRight + 15 || y < clipTop - 15 || y > clipBottom + 47) return;
  if (clipLeft + 16 <= x && x <= clipRight - 48 && clipTop + 48 <= y && y <= clipBottom - 16) {
    DrawPattern(surface, x, y, pattern, chipBase, coverMask, coverShift, alpha, fill, overlayColour,
                overlayWeight, maskSet, maskPattern, maskChipBase);
    return;
  }
  // The 64 frame columns placed at bits s .. s + 63 of the 80-bit row, in 64-bit pieces so
  // that no shift reaches the operand's width.
  const std::uint64_t hidden = FrameColumnsOutside(x, clipLeft, clipRight);
  // Fills the first four words; the coverShift columns pushed out at the low end return in the
  // fifth word. With shift 4, bits 3 .. 0 of hidden land in bits 15 .. 12 there, and with shift 0
  // the fifth word is 0.
  const std::uint64_t placed = hidden >> coverShift;
  const std::uint16_t words[kCoverRowWords] = {
      static_cast<std::uint16_t>(placed >> 48), static_cast<std::uint16_t>(placed >> 32),
      static_cast<std::uint16_t>(placed >> 16), static_cast<std::uint16_t>(placed),
      static_cast<std::uint16_t>(hidden << (16 - coverShift))};
  // At y = clipTop + 40 the frame starts 8 rows above the clip rectangle, and top = 8 hides rows 0
  // to 7. At y = clipBottom - 6, bottom = 54 hides the last 10 rows.
  const std::int32_t top = y < clipTop + 48 ? clipTop - y + 48 : 0;
  const std::int32_t bottom = y > clipBottom - 16 ? clipBottom - y + 48 : kPatternCoverRows;
  const std::uint16_t* caller = coverMask != nullptr ? coverMask : kClearCover;
  for (int r = 0; r < kPatternCoverRows; ++r) {
    std::uint16_t* row = PatternClipCover + r * kCoverRowWords;
    const bool outside = r < top || r >= bottom;
    for (int w = 0; w < kCoverRowWords; ++w) {
      row[w] = outside ? std::uint16_t{0xFFFF}
                       : static_cast<std::uint16_t>(caller[r * kCoverRowWords + w] | words[w]);
    }
  }
  // The pattern and mask pattern numbers are checked in DrawPattern; this method looks at the
  // position only.
  DrawPattern(surface, x, y, pattern, chipBase, PatternClipCover, coverShift, alpha, fill,
              overlayColour, overlayWeight, maskSet, maskPattern, maskChipBase);
}

void DrawChipGrid(std::int32_t x, std::int32_t y, ChipSet* const chipSets[kChipGridLayers],
                  const ChipGridCell* cells) {
  TempBlock block(sizeof(MapChipPixels));
  auto* pixels = static_cast<MapChipPixels*>(block.Get());
  LockInfo image{nullptr, 16, 16, 16, &pixels->pixels[0][0]};
  LockInfo back{};
  // With no back surface or a failed lock nothing is drawn, and since this return comes before a
  // lock is held, no Unlock is owed.
  if (ScreenHandles.back == nullptr || !ScreenTable.Lock(ScreenHandles.back, &back)) return;
  const ChipGridCell* cell = cells;
  for (int row = 0; row < kChipGridRows; ++row) {
    for (int column = 0; column < kChipGridColumns; ++column, ++cell) {
      // Clears the previous cell, which would otherwise show through where the layers leave pixels
      // open. A cell whose nine layers are empty is drawn as a black chip.
      std::memset(pixels, 0, sizeof(MapChipPixels));
      for (int layer = 0; layer < kChipGridLayers; ++layer) {
        if (cell->chip[layer] == kEmptyCell || chipSets[layer] == nullptr) continue;
        // Layers go on in rising order, so a later one lies over an earlier one. The position is
        // 0, 0 because the target is the scratch chip. A bad chip number counts as skipped in its
        // own set.
        chipSets[layer]->Draw(&image, 0, 0, cell->chip[layer], nullptr, 0, cell->alpha[layer],
                              static_cast<std::uint32_t>(cell->fill[layer]));
      }
      // The caller's array needs 32 x 6 = 192 cells, row by row: cell 33 is column 1 of row 1 and
      // lands at (x + 16, y + 16).
      ScreenTable.DrawMapChip(&back, x + 16 * column, y + 16 * row, pixels);
    }
  }
  ScreenTable.Unlock(&back);
}
