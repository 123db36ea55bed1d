#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "game/core/graphics/chip_set.h"

// A cover mask for a whole pattern: 64 rows of five words, as the map's cover builders write
// them and the pattern draws read them. Guard words on both sides keep a short write or read
// from silently landing in the effect's neighbouring fields; Intact() tells whether anything
// wrote past the rows.
struct GuardedCoverMask {
  static constexpr int kWords = kPatternCoverRows * kCoverRowWords;
  static constexpr int kGuardWords = 8;
  static constexpr std::uint16_t kGuard = 0xA5C3;

  GuardedCoverMask() {
    std::fill(std::begin(front), std::end(front), kGuard);
    std::fill(std::begin(back), std::end(back), kGuard);
  }

  void Fill(std::uint16_t value) { std::fill(std::begin(rows), std::end(rows), value); }
  // Row r's five words.
  std::uint16_t* Row(int r) { return rows + r * kCoverRowWords; }
  bool Intact() const {
    return std::all_of(std::begin(front), std::end(front),
                       [](std::uint16_t w) { return w == kGuard; }) &&
           std::all_of(std::begin(back), std::end(back),
                       [](std::uint16_t w) { return w == kGuard; });
  }

  std::uint16_t front[kGuardWords];
  std::uint16_t rows[kWords] = {};
  std::uint16_t back[kGuardWords];
};
