/*
 * Builds a soft glow sprite as two archive entries, the chips and the patterns that place them.
 * The glow is an ellipse drawn as two 16 x 16 halves at two brightness levels. Each pattern names
 * its pair of chips by index, so the chip list and the pattern loop must agree on the order.
 */
#include "tools/sample_data/sample_pillar.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/resource_writers/chip_writer.h"

namespace qrvtools {
namespace {

// Half of a 32 x 16 glow: the left half (side 0) or the right (side 1), `bright` 0..1.
ChipFields GlowHalf(int side, double bright) {
  ChipFields chip;
  for (int row = 0; row < 16; ++row) {
    bool translucent = false;
    for (int column = 0; column < 16; ++column) {
      // Measuring from pixel centres keeps the halves symmetric where they meet: column 15 of side
      // 0 gives -0.03125, column 0 of side 1 gives +0.03125.
      const double dx = (side * 16 + column + 0.5 - 16.0) / 16.0;
      const double dy = (row + 0.5 - 8.0) / 8.0;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d >= 1.0) {
        chip.masks[row] |= static_cast<std::uint16_t>(0x8000 >> column);
        continue;
      }
      const double core = 1.0 - d;
      // The level stays within 20..31, so times 8 it fits a byte and level - 8 never goes
      // negative.
      const int level = static_cast<int>(std::lround(20.0 + 11.0 * core * bright));
      chip.pixels[row][column] =
          ToRgb555(static_cast<std::uint8_t>((level - 4) * 8), static_cast<std::uint8_t>(level * 8),
                   static_cast<std::uint8_t>((level - 8) * 8));
      const auto alpha =
          static_cast<std::uint8_t>(std::lround(255.0 * core * (0.5 + 0.5 * bright)));
      chip.alphas[row][column] = alpha == 0 ? 1 : alpha;
      translucent = translucent || chip.alphas[row][column] < 255;
    }
    chip.flags[row] = translucent ? 0x8000 : 0;
  }
  return chip;
}

}  // namespace

void AddSamplePillarEntries(std::map<FileId, ArchiveEntry>& entries) {
  // Pattern p takes chips 2p and 2p + 1, left half first; pattern 1 uses chips 2 and 3.
  const std::vector<ChipFields> chips = {GlowHalf(0, 0.5), GlowHalf(1, 0.5), GlowHalf(0, 1.0),
                                         GlowHalf(1, 1.0)};
  std::vector<PatternCells> patterns(kSamplePillarPatterns);
  for (int p = 0; p < kSamplePillarPatterns; ++p) {
    patterns[p].fill(kNoChip);
    // The bottom row's middle columns: the glow centred on the pillar's foot.
    patterns[p][13] = static_cast<std::uint16_t>(2 * p);
    patterns[p][14] = static_cast<std::uint16_t>(2 * p + 1);
  }
  entries[kSamplePillarChipFile] = ArchiveEntry::Packed(BuildChips(chips));
  entries[kSamplePillarPatternFile] = ArchiveEntry::Packed(BuildPatterns(patterns));
}

}  // namespace qrvtools
