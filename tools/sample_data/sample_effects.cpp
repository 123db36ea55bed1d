#include "tools/sample_data/sample_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "tools/effect_writers/chain_sheets.h"
#include "tools/effect_writers/effect_grids.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/sample_data/sample_colours.h"
#include "tools/sample_data/sample_event_scene0.h"
#include "tools/sample_data/sample_event_scene1.h"
#include "tools/sample_data/sample_event_scene2.h"
#include "tools/sample_data/sample_flakes_wisps.h"
#include "tools/sample_data/sample_pillar.h"
#include "tools/sample_data/sample_storm.h"
#include "tools/sample_data/sample_water_surface.h"

namespace qrvtools {
namespace {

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
  if (d >= 1.12) return (x * 7 + y * 13) % 11 == 0 ? HeldRgb555(9, 20, 7) : HeldRgb555(6, 16, 5);
  if (d >= 1.0) return (x * 5 + y * 3) % 7 == 0 ? HeldRgb555(22, 19, 10) : HeldRgb555(25, 22, 13);
  const int r = static_cast<int>(d * kPondB);
  const int phase = (r - 6 * frame + 3 * kRippleSpacing) % kRippleSpacing;
  if (phase < 2) return HeldRgb555(14, 21, 29);
  if (phase < 4) return HeldRgb555(8, 14, 25);
  return HeldRgb555(3 + r / 40, 9 + r / 32, 20);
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
    palette[i] = {HeldRgb555(16 + v / 40, 18 + v / 40, 24 + v / 80),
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
      image.pixels.push_back(
          HeldRgb555(12 + i / 64 + row / 8, 14 + i / 64 + row / 8, 22 + row / 16));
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
      image.pixels.push_back(HeldRgb555(r, g, 22 + t * 6 / 256 + white * 4 / 256));
    }
  }
  return BuildImage(image);
}

// The sprite chips below are painted by functions of the pixel; alpha 0 hides a pixel.
struct Paint {
  std::uint16_t colour = 0;
  std::uint8_t alpha = 0;
};

template <class PixelFn>
ChipFields PaintChip(PixelFn&& pixel) {
  ChipFields chip;
  for (int row = 0; row < 16; ++row) {
    bool translucent = false;
    for (int column = 0; column < 16; ++column) {
      const Paint p = pixel(column, row);
      chip.pixels[row][column] = p.alpha == 0 ? 0 : p.colour;
      chip.alphas[row][column] = p.alpha;
      if (p.alpha == 0) {
        chip.masks[row] |= static_cast<std::uint16_t>(0x8000 >> column);
      } else if (p.alpha < 255) {
        translucent = true;
      }
    }
    chip.flags[row] = translucent ? 0x8000 : 0;
  }
  return chip;
}

// A pattern that shows one chip: the sprite effects draw a pattern's first entry as a single
// chip, and the first entry is the bottom-left cell.
PatternCells SingleChipPattern(int chip) {
  PatternCells cells;
  cells.fill(kNoChip);
  cells[12] = static_cast<std::uint16_t>(chip);
  return cells;
}

// A flame rising from the middle of a 64 x 64 frame's bottom, flickering over four frames.
Paint FlamePixel(int x, int y, int frame) {
  constexpr double kPi = 3.14159265358979323846;
  const double height = 30.0 + 3.0 * (frame % 2) + 2.0 * (frame / 2);
  const double up = 61.0 - y;
  if (up < 0.0 || up > height) return {};
  const double sway = 2.0 * std::sin(up / 6.0 + frame * kPi / 2.0) * up / height;
  const double halfWidth = 11.0 * std::sqrt(1.0 - up / height) * std::min(1.0, (up + 4.0) / 10.0);
  const double off = std::abs(x + 0.5 - 32.0 - sway);
  if (off > halfWidth) return {};
  const double core = 1.0 - off / (halfWidth + 0.01);
  if (core > 0.6 && up < height * 0.6) return {HeldRgb555(31, 30, 20), 255};
  if (core > 0.3) return {HeldRgb555(31, 21, 4), 255};
  return {HeldRgb555(28, 8, 2), 200};
}

std::vector<std::uint8_t> FlameChips(std::vector<PatternCells>& patterns) {
  std::vector<ChipFields> chips;
  for (int frame = 0; frame < kSampleFlameFrames; ++frame) {
    PatternCells cells;
    cells.fill(kNoChip);
    for (int cell = 0; cell < 16; ++cell) {
      const int left = cell % 4 * 16;
      const int top = cell / 4 * 16;
      const ChipFields chip =
          PaintChip([&](int x, int y) { return FlamePixel(left + x, top + y, frame); });
      bool shown = false;
      for (std::uint16_t mask : chip.masks) shown = shown || mask != 0xFFFF;
      if (!shown) continue;
      cells[static_cast<std::size_t>(cell)] = static_cast<std::uint16_t>(chips.size());
      chips.push_back(chip);
    }
    patterns.push_back(cells);
  }
  return BuildChips(chips);
}

// Eight puffs, each rounder, paler and thinner than the one before.
std::vector<std::uint8_t> SteamChips() {
  std::vector<ChipFields> chips;
  for (int k = 0; k < kSampleSteamChips; ++k) {
    const double radius = 3.0 + 0.6 * k;
    chips.push_back(PaintChip([&](int x, int y) {
      const double d = std::hypot(x - 7.5, y - 7.5) / radius;
      if (d >= 1.0) return Paint{};
      return Paint{HeldRgb555(26 + k / 2, 27 + k / 2, 28 + k / 3),
                   AlphaByte((0.85 - 0.08 * k) * (1.0 - d * d))};
    }));
  }
  return BuildChips(chips);
}

// Water rings in the bottom chip row of each frame: set 0 one widening ring, set 1 a double
// ring of muddier water; then a pair of prints per walking direction.
std::vector<std::uint8_t> WaterChips(std::vector<PatternCells>& patterns) {
  constexpr double kPi = 3.14159265358979323846;
  std::vector<ChipFields> chips;
  for (int pattern = 0; pattern < kSampleWaterPatterns; ++pattern) {
    const int set = pattern / 8;
    const int frame = pattern % 8;
    const double a = 8.0 + 3.0 * frame;
    const double b = std::min(7.0, a / 4.0);
    PatternCells cells;
    cells.fill(kNoChip);
    for (int column = 0; column < 4; ++column) {
      cells[static_cast<std::size_t>(12 + column)] = static_cast<std::uint16_t>(chips.size());
      chips.push_back(PaintChip([&](int x, int y) {
        const double dx = (column * 16 + x + 0.5 - 32.0) / a;
        const double dy = (y + 0.5 - 8.0) / b;
        const double d = std::sqrt(dx * dx + dy * dy);
        const double fade = 1.0 - frame / 9.0;
        if (std::abs(d - 1.0) * a < 1.2) {
          return set == 0 ? Paint{HeldRgb555(24, 28, 31), AlphaByte(0.9 * fade)}
                          : Paint{HeldRgb555(18, 20, 16), AlphaByte(0.9 * fade)};
        }
        if (set == 1 && std::abs(d - 0.6) * a < 0.9)
          return Paint{HeldRgb555(14, 16, 12), AlphaByte(0.7 * fade)};
        return Paint{};
      }));
    }
    patterns.push_back(cells);
  }
  for (int direction = 0; direction < 8; ++direction) {
    const double angle = direction * kPi / 4.0;
    const double ax = std::cos(angle);
    const double ay = std::sin(angle);
    chips.push_back(PaintChip([&](int x, int y) {
      for (const double side : {-1.0, 1.0}) {
        // Two soles side by side across the walking line, the right one a step ahead.
        const double cx = 7.5 - ay * 3.0 * side + ax * side;
        const double cy = 7.5 + ax * 3.0 * side + ay * side;
        const double u = (x - cx) * ax + (y - cy) * ay;
        const double v = -(x - cx) * ay + (y - cy) * ax;
        if ((u * u) / 9.0 + (v * v) / 2.25 <= 1.0)
          return Paint{HeldRgb555(9, 7, 4), AlphaByte(0.6)};
      }
      return Paint{};
    }));
  }
  return BuildChips(chips);
}

// A soft round glow, brightest in its middle.
std::vector<std::uint8_t> GlowChips() {
  const ChipFields glow = PaintChip([](int x, int y) {
    const double d = std::hypot(x - 7.5, y - 7.5) / 8.0;
    if (d >= 1.0) return Paint{};
    return Paint{HeldRgb555(31, 30, 22), AlphaByte((1.0 - d) * (1.0 - d))};
  });
  return BuildChips(std::span<const ChipFields>(&glow, 1));
}

// Streaks of falling water that repeat every 256 rows, so the scrolling texture loops; the
// alpha plane makes the gaps between streaks see-through.
std::vector<std::uint8_t> FountainTexture() {
  constexpr double kPi = 3.14159265358979323846;
  constexpr int kSide = kSampleFountainTextureSide;
  ImageResource image;
  image.width = kSide;
  image.height = kSide;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const double across = 0.5 + 0.5 * std::sin(2.0 * kPi * 12.0 * x / kSide);
      const double along = 0.5 + 0.5 * std::sin(2.0 * kPi * (4.0 * y / kSide + 3.0 * x / kSide));
      const double bright = across * (0.4 + 0.6 * along);
      const int level = static_cast<int>(bright * 10.0);
      image.pixels.push_back(HeldRgb555(18 + level, 22 + level, 31));
      image.alpha.push_back(static_cast<std::uint8_t>(std::lround(6.0 + 26.0 * bright)));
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

namespace {

void DrawSampleEffectEntries(std::map<FileId, ArchiveEntry>& entries) {
  entries[kSamplePondAnimationFile] = ArchiveEntry::Packed(BuildTileAnimation(SamplePondFrames()));
  entries[kSampleCloudBackdropFile] = ArchiveEntry::Packed(CloudBackdrop());
  entries[kSampleWeatherMaskFile] = ArchiveEntry::Packed(WeatherMask());
  entries[kSampleWeatherPaletteFile] = ArchiveEntry::Packed(WeatherPalettePicture());

  std::vector<PatternCells> flamePatterns;
  entries[kSampleFlameChipFile] = ArchiveEntry::Packed(FlameChips(flamePatterns));
  entries[kSampleFlamePatternFile] = ArchiveEntry::Packed(BuildPatterns(flamePatterns));
  entries[kSampleSteamChipFile] = ArchiveEntry::Packed(SteamChips());
  std::vector<PatternCells> waterPatterns;
  entries[kSampleWaterChipFile] = ArchiveEntry::Packed(WaterChips(waterPatterns));
  entries[kSampleWaterPatternFile] = ArchiveEntry::Packed(BuildPatterns(waterPatterns));
  entries[kSampleFountainTextureFile] = ArchiveEntry::Packed(FountainTexture());
  const PatternCells glowPattern = SingleChipPattern(0);
  entries[kSampleGlowChipFile] = ArchiveEntry::Packed(GlowChips());
  entries[kSampleGlowPatternFile] =
      ArchiveEntry::Packed(BuildPatterns(std::span<const PatternCells>(&glowPattern, 1)));
  // A brown rope and an iron chain; the splash is pale water.
  entries[kSampleLinkChipFile] =
      ArchiveEntry::Packed(BuildChainLinkSheet(HeldRgb555(17, 11, 5), HeldRgb555(19, 19, 21)));
  entries[kSampleSplashChipFile] = ArchiveEntry::Packed(BuildSplashChips(HeldRgb555(25, 29, 31)));
  entries[kSampleSplashPatternFile] = ArchiveEntry::Packed(BuildSplashPatterns());
  AddSampleStormEntries(entries);
  AddSampleWaterSurfaceEntries(entries);
  AddSampleFlakesWispsEntries(entries);
  AddSampleEventScene0Entries(entries);
  AddSamplePillarEntries(entries);
  AddSampleEventScene1Entries(entries);
  AddSampleEventScene2Entries(entries);
}

}  // namespace

void AddSampleEffectEntries(std::map<FileId, ArchiveEntry>& entries) {
  // The same pictures every time: drawn once per process (the effect tests take them for
  // nearly every test, and drawing costs more than copying).
  static const std::map<FileId, ArchiveEntry> drawn = [] {
    std::map<FileId, ArchiveEntry> fresh;
    DrawSampleEffectEntries(fresh);
    return fresh;
  }();
  for (const auto& [id, entry] : drawn) entries[id] = entry;
}

}  // namespace qrvtools
