#pragma once

#include <algorithm>
#include <cstdint>

#include "game/core/graphics/chip_set.h"

// A pattern's cover mask as the effects of marked ground build it: 64 rows of five words, the
// size the map's cover routines write and the pattern drawing reads, between two guard words.
// A guard that changed shows a routine that wrote past the mask; tests check it.
struct GuardedCoverMask {
  static constexpr std::uint32_t kGuard = 0xC0DE5AFEu;
  static constexpr int kWords = kPatternCoverRows * kCoverRowWords;
  // The 16 rows a cover strip fills: the pattern's bottom chip row.
  static constexpr int kStripFirstRow = kPatternCoverRows - kChipCoverRows;

  std::uint32_t before = kGuard;
  std::uint16_t rows[kWords] = {};
  std::uint32_t after = kGuard;

  bool Intact() const { return before == kGuard && after == kGuard; }

  std::uint16_t* Row(int row) { return rows + row * kCoverRowWords; }
  const std::uint16_t* Row(int row) const { return rows + row * kCoverRowWords; }
  // Where a 16-row strip goes: the last chip row of the pattern.
  std::uint16_t* StripRows() { return Row(kStripFirstRow); }

  void Clear() { std::fill(rows, rows + kWords, std::uint16_t{0}); }
  // Rows first .. first + count - 1 (cut to the mask) hide every pixel.
  void CoverRows(int first, int count) {
    const int from = std::clamp(first, 0, kPatternCoverRows);
    const int to = std::clamp(first + std::max(count, 0), from, kPatternCoverRows);
    std::fill(rows + from * kCoverRowWords, rows + to * kCoverRowWords, std::uint16_t{0xFFFF});
  }
  // Word `word` (0..4, one map cell column) hides every pixel in rows first .. 63.
  void CoverColumn(int word, int first) {
    if (word < 0 || word >= kCoverRowWords) return;
    for (int r = std::max(first, 0); r < kPatternCoverRows; ++r) Row(r)[word] = 0xFFFF;
  }
};
static_assert(sizeof(GuardedCoverMask) == 4 + 2 * GuardedCoverMask::kWords + 4,
              "the guards sit right against the rows");
