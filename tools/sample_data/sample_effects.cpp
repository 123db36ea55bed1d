#include "tools/sample_data/sample_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "tools/effect_writers/effect_grids.h"
#include "tools/resource_writers/image_writer.h"

namespace qrvtools {
namespace {

constexpr std::uint16_t Rgb(int r, int g, int b) {
  return static_cast<std::uint16_t>(std::clamp(r, 0, 31) << 10 | std::clamp(g, 0, 31) << 5 |
                                    std::clamp(b, 0, 31));
}

// The pond: an ellipse of water in grass, a sand shore, ripples 18 pixels apart.
constexpr int kPondX = 256;
constexpr int kPondY = 168;
constexpr int kPondA = 176;
constexpr int kPondB = 96;
constexpr int kRippleSpacing = 18;

std::uint16_t PondPixel(int x, int y, int frame) {
  const double dx = static_cast<double>(x - kPondX) / kPondA;
  const double dy = static_cast<double>(y - kPondY) / kPondB;
  const double d = std::sqrt(dx * dx + dy * dy);
  if (d >= 1.12) return (x * 7 + y * 13) % 11 == 0 ? Rgb(9, 20, 7) : Rgb(6, 16, 5);
  if (d >= 1.0) return (x * 5 + y * 3) % 7 == 0 ? Rgb(22, 19, 10) : Rgb(25, 22, 13);
  const int r = static_cast<int>(d * kPondB);
  const int phase = (r - 6 * frame + 3 * kRippleSpacing) % kRippleSpacing;
  if (phase < 2) return Rgb(14, 21, 29);
  if (phase < 4) return Rgb(8, 14, 25);
  return Rgb(3 + r / 40, 9 + r / 32, 20);
}

// Rain streaks, each a short slanted run of rising values over a zero ground; the two windows
// the tile compositor adds meet at the palette's upper half only where streaks cross.
std::vector<std::uint8_t> WeatherMask() {
  constexpr int kSide = 256;
  std::vector<std::uint8_t> plane(kSide * kSide, 0);
  std::uint32_t seed = 12'345;
  const auto next = [&seed] {
    seed = seed * 1'103'515'245u + 12'345u;
    return static_cast<int>(seed >> 16 & 0x7FFF);
  };
  for (int streak = 0; streak < 160; ++streak) {
    const int x0 = next() % kSide;
    const int y0 = next() % kSide;
    const int length = 8 + next() % 12;
    for (int k = 0; k < length; ++k) {
      const int x = (x0 + k / 4) % kSide;
      const int y = (y0 + k) % kSide;
      plane[static_cast<std::size_t>(y * kSide + x)] =
          static_cast<std::uint8_t>(96 + 159 * (k + 1) / length);
    }
  }
  std::vector<WeatherPaletteEntry> palette(kWeatherPaletteEntries);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int v = static_cast<int>(i);
    palette[i] = {Rgb(16 + v / 40, 18 + v / 40, 24 + v / 80),
                  static_cast<std::uint8_t>(std::clamp((v - 96) * 255 / 320, 0, 255)), 0};
  }
  return BuildWeatherMask(kSide, kSide, plane, palette);
}

// 512 columns (the palette entries) by 64 rows (the sweep): from a dim blue-grey to a pale one;
// the alpha of a column rises with it, the first 96 entries clear.
std::vector<std::uint8_t> WeatherPalettePicture() {
  ImageResource image;
  image.width = 512;
  image.height = 64;
  for (int row = 0; row < image.height; ++row) {
    for (int i = 0; i < image.width; ++i) {
      image.pixels.push_back(Rgb(12 + i / 64 + row / 8, 14 + i / 64 + row / 8, 22 + row / 16));
      image.alpha.push_back(static_cast<std::uint8_t>(std::clamp((i - 96) * 32 / 320, 0, 32)));
    }
  }
  return BuildImage(image);
}

// A sky 512 x 480 that repeats from its bottom to its top: a triangle-wave gradient between
// deep and pale blue with soft cloud wisps placed on the wrap.
std::vector<std::uint8_t> CloudBackdrop() {
  ImageResource image;
  image.width = 512;
  image.height = 480;
  struct Wisp {
    int x, y, a, b;
  };
  constexpr Wisp kWisps[] = {{80, 40, 70, 10},    {300, 120, 90, 12}, {450, 260, 60, 9},
                             {160, 330, 100, 14}, {380, 430, 80, 11}, {20, 470, 60, 8}};
  for (int y = 0; y < image.height; ++y) {
    const int t = std::abs(y * 512 / image.height - 256);  // 0..256, equal at both ends
    for (int x = 0; x < image.width; ++x) {
      int white = 0;
      for (const Wisp& w : kWisps) {
        for (const int wrap : {-image.height, 0, image.height}) {
          const int dx = x - w.x;
          const int dy = y - w.y - wrap;
          const int inside = 256 - (dx * dx * 256 / (w.a * w.a) + dy * dy * 256 / (w.b * w.b));
          white = std::max(white, inside);
        }
      }
      const int r = 4 + t * 12 / 256 + white * 20 / 256;
      const int g = 8 + t * 12 / 256 + white * 18 / 256;
      image.pixels.push_back(Rgb(r, g, 22 + t * 6 / 256 + white * 4 / 256));
    }
  }
  return BuildImage(image);
}

}  // namespace

std::vector<TileAnimationPicture> SamplePondFrames() {
  std::vector<TileAnimationPicture> frames(3);
  for (int f = 0; f < 3; ++f) {
    for (int y = 0; y < kTileAnimationHeight; ++y) {
      for (int x = 0; x < kTileAnimationWidth; ++x) {
        frames[f].pixels[static_cast<std::size_t>(y) * kTileAnimationWidth + x] =
            PondPixel(x, y, f);
      }
    }
  }
  return frames;
}

void AddSampleEffectEntries(std::map<FileId, ArchiveEntry>& entries) {
  entries[kSamplePondAnimationFile] = ArchiveEntry::Packed(BuildTileAnimation(SamplePondFrames()));
  entries[kSampleCloudBackdropFile] = ArchiveEntry::Packed(CloudBackdrop());
  entries[kSampleWeatherMaskFile] = ArchiveEntry::Packed(WeatherMask());
  entries[kSampleWeatherPaletteFile] = ArchiveEntry::Packed(WeatherPalettePicture());
}

}  // namespace qrvtools
