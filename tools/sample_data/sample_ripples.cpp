/*
 * Draws two rows of 16 x 16 chips pixel by pixel and packs each row as one archive entry. In both
 * shapes a pixel outside is hidden through its mask bit and gets no colour, while a row holding a
 * translucent pixel is flagged with 0x8000. The chip number alone decides size and shade.
 */
#include "tools/sample_data/sample_ripples.h"

#include <cstdlib>
#include <vector>

#include "tools/resource_writers/chip_writer.h"

namespace qrvtools {
namespace {

// A round drop whose radius grows along the row, light at its top-left edge.
ChipFields DropChip(int n) {
  ChipFields chip;
  // The radius runs 2..7 and starts over every six chips: n = 5 gives 7, n = 6 gives 2 again.
  const int radius = 2 + n % 6;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Doubled coordinates put the centre between pixels 7 and 8 without fractions, so the test
      // below compares with the doubled radius.
      const int dx = 2 * x - 15;
      const int dy = 2 * y - 15;
      const int d2 = dx * dx + dy * dy;
      if (d2 > 4 * radius * radius) {
        chip.masks[y] = static_cast<std::uint16_t>(chip.masks[y] | 0x8000u >> x);
        continue;
      }
      const bool rim = dx + dy < -2 * radius;
      chip.pixels[y][x] = rim ? ToRgb555(200, 230, 255) : ToRgb555(40, 96, 160 + 4 * n);
      chip.alphas[y][x] = rim ? 255 : 160;
      chip.flags[y] = 0x8000;
    }
  }
  return chip;
}

// A four-pointed glint whose arms grow along the row.
ChipFields GlintChip(int n) {
  ChipFields chip;
  const int arm = 1 + n % 7;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int dx = std::abs(x - 7);
      const int dy = std::abs(y - 7);
      const bool shown = (dx == 0 && dy <= arm) || (dy == 0 && dx <= arm) || (dx <= 1 && dy <= 1);
      if (!shown) {
        chip.masks[y] = static_cast<std::uint16_t>(chip.masks[y] | 0x8000u >> x);
        continue;
      }
      // The tip of the longest arm, 7 pixels out, gets 255 - 168 = 87; only the centre stays at
      // 255.
      const int fade = 255 - 24 * (dx + dy);
      chip.pixels[y][x] = ToRgb555(255, 255, 224);
      chip.alphas[y][x] = static_cast<std::uint8_t>(fade < 64 ? 64 : fade);
      if (chip.alphas[y][x] < 255) chip.flags[y] = 0x8000;
    }
  }
  return chip;
}

}  // namespace

void AddSampleRippleEntries(std::map<FileId, ArchiveEntry>& entries) {
  std::vector<ChipFields> drops;
  std::vector<ChipFields> glints;
  for (int n = 0; n < kSampleRippleChips; ++n) {
    drops.push_back(DropChip(n));
    glints.push_back(GlintChip(n));
  }
  entries[kSampleRippleDropChipFile] = ArchiveEntry::Packed(BuildChips(drops));
  entries[kSampleRippleGlintChipFile] = ArchiveEntry::Packed(BuildChips(glints));
}

}  // namespace qrvtools
