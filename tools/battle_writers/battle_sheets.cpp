/*
 * Fills chip, pattern, image and sound data with computed test content and passes it to the
 * matching Build function for its bytes. Chips and patterns meet only by number, as a pattern cell
 * stores a chip index, so a sheet's two halves need matching counts. No state is kept between
 * calls.
 */
#include "tools/battle_writers/battle_sheets.h"

#include <stdexcept>

#include "tools/device_writers/sound_resource_writer.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/image_writer.h"

namespace qrvtools {

std::uint16_t FixtureChipColour(int n) {
  // Odd multipliers take each channel through all 32 levels before repeating, so chips n and n +
  // 32 share a colour; n = 1 gives (10, 18, 30), or 0x2A5E.
  const int r = (n * 7 + 3) % 32;
  const int g = (n * 13 + 5) % 32;
  const int b = (n * 19 + 11) % 32;
  return static_cast<std::uint16_t>(r << 10 | g << 5 | b | (n == 0 ? 0x0001 : 0));
}

std::vector<std::uint8_t> SolidChips(int count) {
  // A negative count gives an empty sheet instead of wrapping to a huge size.
  std::vector<ChipFields> chips(static_cast<std::size_t>(count < 0 ? 0 : count));
  for (std::size_t n = 0; n < chips.size(); ++n) {
    for (auto& row : chips[n].pixels) row.fill(FixtureChipColour(static_cast<int>(n)));
    for (auto& row : chips[n].alphas) row.fill(255);
  }
  return BuildChips(chips);
}

std::vector<std::uint8_t> UnitSheetPatterns(int width, int height, int count) {
  if (width < 1 || width > 4 || height < 1 || height > 4) {
    throw std::invalid_argument("a unit sheet pattern is 1..4 chips wide and high");
  }
  std::vector<PatternCells> patterns(static_cast<std::size_t>(count < 0 ? 0 : count));
  for (int k = 0; k < static_cast<int>(patterns.size()); ++k) {
    PatternCells& cells = patterns[static_cast<std::size_t>(k)];
    cells.fill(kNoChip);
    // Row 3 is the bottom: width 3 and height 2 fill cells 8..10 and 12..14, all with chip k.
    for (int row = 4 - height; row < 4; ++row) {
      for (int column = 0; column < width; ++column) {
        cells[static_cast<std::size_t>(row * 4 + column)] = static_cast<std::uint16_t>(k);
      }
    }
  }
  return BuildPatterns(patterns);
}

std::vector<std::uint8_t> UnitSheetChips(int count) { return SolidChips(count); }

std::vector<std::uint8_t> SingleChipPatterns(int count, int chips) {
  std::vector<PatternCells> patterns(static_cast<std::size_t>(count < 0 ? 0 : count));
  for (std::size_t k = 0; k < patterns.size(); ++k) {
    patterns[k].fill(kNoChip);
    // Cell 12 is row 3, column 0. With 32 chips, pattern 40 shows chip 8; without chips, the
    // modulo by zero is avoided.
    patterns[k][12] = static_cast<std::uint16_t>(chips > 0 ? static_cast<int>(k) % chips : 0);
  }
  return BuildPatterns(patterns);
}

std::vector<std::uint8_t> FixturePicture(int width, int height) {
  ImageResource image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Adding 1 keeps the level in 1..31, within five bits and never black: (40, 20) gives 4, or
      // 0x1084.
      const auto v = static_cast<std::uint16_t>((x / 16 + y / 16) % 31 + 1);
      image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(v << 10 | v << 5 | v);
    }
  }
  return BuildImage(image);
}

std::vector<std::uint8_t> FillerPicture() { return FixturePicture(1, 1); }

std::vector<std::uint8_t> SilentSound() {
  const std::vector<std::int32_t> samples(64, 0);
  return BuildSoundResource(1, samples);
}

}  // namespace qrvtools
