/*
 * Copies a chip set's pixels to the arena and writes them back before a recolouring. Keep comes
 * first; each change then runs Restore, the recolouring and Finish.
 */
#include "game/effects/base/kept_chips.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "game/core/base/arena.h"
#include "game/core/graphics/chip_set.h"

void KeptChips::Keep(const ChipSet& chips) {
  count_ = std::max(chips.chipCount, 0);
  if (count_ > 0 && chips.chips != nullptr) {
    const std::size_t size = static_cast<std::size_t>(count_) * kChipSize;
    chips_ = static_cast<SpriteChip*>(ArenaAlloc(size));
    std::memcpy(chips_, chips.chips, size);
  }
}

bool KeptChips::Restore(ChipSet* chips) const {
  if (chips_ == nullptr || chips == nullptr || chips->chips == nullptr) return false;
  std::memcpy(chips->chips, chips_, static_cast<std::size_t>(count_) * kChipSize);
  // The converted copies belong to the pixels just overwritten, so they must not outlive them.
  chips->convertedChips.Clear();
  return true;
}

void KeptChips::Finish(ChipSet& chips) const {
  chips.PremultiplyAlpha(0, count_);
  chips.ConvertPixels(0, count_);
}
