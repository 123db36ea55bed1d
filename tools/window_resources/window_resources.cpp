#include "tools/window_resources/window_resources.h"

#include "tools/device_writers/sound_resource_writer.h"
#include "tools/resource_writers/chip_writer.h"

namespace qrvtools {

namespace {

constexpr int kFrameStyles = 4;
constexpr int kChipsPerStyle = 8;

}  // namespace

std::uint16_t FrameChipColour(int chip, int column) {
  // Red: the chip within its style; green: the column; blue: the style.
  const int red = 4 + 3 * (chip % kChipsPerStyle);
  const int green = 8 + column;
  const int blue = 6 + 8 * (chip / kChipsPerStyle);
  return static_cast<std::uint16_t>(red << 10 | green << 5 | (blue & 31));
}

std::vector<std::uint8_t> WindowFrameChips() {
  std::vector<ChipFields> chips(kFrameStyles * kChipsPerStyle);
  for (int n = 0; n < static_cast<int>(chips.size()); ++n) {
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < 16; ++column) {
        chips[n].pixels[row][column] = FrameChipColour(n, column);
      }
      chips[n].alphas[row].fill(255);
    }
  }
  return BuildChips(chips);
}

std::vector<std::uint8_t> SilentSystemSound() {
  const std::vector<std::int32_t> samples(64, 0);
  return BuildSoundResource(1, samples);
}

}  // namespace qrvtools
