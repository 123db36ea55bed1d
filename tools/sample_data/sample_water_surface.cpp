#include "tools/sample_data/sample_water_surface.h"

#include <algorithm>
#include <cmath>

#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/sample_data/sample_colours.h"

namespace qrvtools {
namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr std::uint16_t MaskedRgb555(int r, int g, int b) {
  return static_cast<std::uint16_t>((r & 31) << 10 | (g & 31) << 5 | (b & 31));
}

// One chip from a brightness function 0..1 of the distance-like value it is given; a pixel
// of brightness 0 is hidden.
template <class BrightnessFn>
ChipFields ShadeChip(std::uint16_t colour, BrightnessFn&& brightness) {
  ChipFields chip;
  for (int row = 0; row < 16; ++row) {
    bool translucent = false;
    for (int column = 0; column < 16; ++column) {
      const double b = std::clamp(brightness(column + 0.5 - 8.0, row + 0.5 - 8.0), 0.0, 1.0);
      const std::uint8_t alpha = AlphaByte(b);
      chip.alphas[row][column] = alpha;
      chip.pixels[row][column] = alpha == 0 ? 0 : colour;
      if (alpha == 0) {
        chip.masks[row] |= static_cast<std::uint16_t>(0x8000 >> column);
      } else if (alpha < 255) {
        translucent = true;
      }
    }
    if (translucent) chip.flags[row] = 0x8000;
  }
  return chip;
}

}  // namespace

std::vector<std::uint8_t> WaterSurfaceTexture() {
  ImageResource image;
  image.width = kSampleWaterSurfaceSide;
  image.height = kSampleWaterSurfaceSide;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Whole periods over the side keep the picture seamless when the grid wraps it.
      const double swell = std::sin(2 * kPi * (x + y) * 3 / kSampleWaterSurfaceSide);
      const double ripple = std::sin(2 * kPi * (x - 2 * y) * 5 / kSampleWaterSurfaceSide);
      const int light = static_cast<int>(std::lround(3.0 * swell + 1.5 * ripple));
      image.pixels.push_back(MaskedRgb555(3 + light / 2, 10 + light, 20 + light));
    }
  }
  return BuildImage(image);
}

std::vector<std::uint8_t> DropletChips() {
  std::vector<ChipFields> chips;
  // Droplets: a round head that thins into a short tail below.
  for (int k = 0; k < 3; ++k) {
    const double radius = 2.0 + 0.5 * k;
    chips.push_back(ShadeChip(MaskedRgb555(26, 29, 31), [radius](double x, double y) {
      const double stretched = y > 0 ? y / 2.0 : y;
      return 1.2 - std::hypot(x, stretched) / radius;
    }));
  }
  // Glints: a four-pointed star that grows to frame 3 and shrinks again.
  for (int k = 0; k < 7; ++k) {
    const double size = 1.5 + 2.0 * (3 - std::abs(k - 3));
    chips.push_back(ShadeChip(MaskedRgb555(31, 31, 30), [size](double x, double y) {
      const double star = std::min(std::abs(x), std::abs(y)) * 3.0 + std::hypot(x, y);
      return 1.0 - star / size;
    }));
  }
  return BuildChips(chips);
}

void AddSampleWaterSurfaceEntries(std::map<FileId, ArchiveEntry>& entries) {
  entries[kSampleWaterSurfaceTextureFile] = ArchiveEntry::Packed(WaterSurfaceTexture());
  entries[kSampleDropletChipFile] = ArchiveEntry::Packed(DropletChips());
}

}  // namespace qrvtools
