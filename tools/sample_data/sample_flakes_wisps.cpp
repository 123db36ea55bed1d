#include "tools/sample_data/sample_flakes_wisps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/resource_writers/chip_writer.h"
#include "tools/sample_data/sample_colours.h"

namespace qrvtools {
namespace {

// A soft round spot of `radius` pixels about the chip's middle: `colour` fading out to the
// edge by `falloff` (1 linear, 2 softer). Pixels outside are hidden.
ChipFields SoftSpot(double radius, std::uint16_t colour, double falloff, double peak) {
  ChipFields chip;
  for (int row = 0; row < 16; ++row) {
    bool translucent = false;
    for (int column = 0; column < 16; ++column) {
      const double d = std::hypot(column - 7.5, row - 7.5) / radius;
      const double a = d >= 1.0 ? 0.0 : peak * std::pow(1.0 - d, falloff);
      const auto alpha =
          static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(a * 255.0)), 0, 255));
      chip.pixels[row][column] = alpha == 0 ? 0 : colour;
      chip.alphas[row][column] = alpha;
      if (alpha == 0) {
        chip.masks[row] |= static_cast<std::uint16_t>(0x8000 >> column);
      } else if (alpha < 255) {
        translucent = true;
      }
    }
    chip.flags[row] = translucent ? 0x8000 : 0;
  }
  return chip;
}

}  // namespace

void AddSampleFlakesWispsEntries(std::map<FileId, ArchiveEntry>& entries) {
  // Near, fast flakes are large and bright; far, slow ones small and dim.
  std::vector<ChipFields> flakes;
  for (int k = 0; k < kSampleFlakeChips; ++k) {
    const int grey = 31 - 2 * k;
    flakes.push_back(SoftSpot(4.5 - k, HeldRgb555(grey, grey, 31), 0.7, 1.0));
  }
  entries[kSampleFlakeChipFile] = ArchiveEntry::Packed(BuildChips(flakes));

  // Chip 0 the wisp's pale cyan glow; chips 1..5 its trail, smaller and fainter.
  std::vector<ChipFields> wisp;
  wisp.push_back(SoftSpot(8.0, HeldRgb555(24, 31, 31), 1.5, 1.0));
  for (int k = 1; k < kSampleWispPatterns; ++k) {
    wisp.push_back(SoftSpot(6.0 - 0.8 * k, HeldRgb555(20, 30, 31), 1.5, 0.8 - 0.13 * k));
  }
  entries[kSampleWispChipFile] = ArchiveEntry::Packed(BuildChips(wisp));
  // Each pattern shows its one chip in the bottom-left cell, the cell a single-chip put draws.
  std::vector<PatternCells> patterns(kSampleWispPatterns);
  for (int k = 0; k < kSampleWispPatterns; ++k) {
    patterns[k].fill(kNoChip);
    patterns[k][12] = static_cast<std::uint16_t>(k);
  }
  entries[kSampleWispPatternFile] = ArchiveEntry::Packed(BuildPatterns(patterns));
}

}  // namespace qrvtools
