#include "tools/battle_writers/fx_texture_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/resource_writers/image_writer.h"

namespace qrvtools {

namespace {

// Brightness 0..31 of one cell's texel; (x, y) run 0..63 inside the cell.
using CellShape = int (*)(int column, int x, int y);

// Distance from the cell's centre, in texels.
double CentreDistance(int x, int y) {
  const double dx = x - 31.5;
  const double dy = y - 31.5;
  return std::sqrt(dx * dx + dy * dy);
}

int Level(double value) { return std::clamp(static_cast<int>(value), 0, 31); }

// A bright line of `half` texels either side of `radius`, fading over `fade` more.
int RingLevel(double distance, double radius, double half, double fade) {
  const double off = std::abs(distance - radius);
  if (off <= half) return 31;
  return Level(31.0 * (1.0 - (off - half) / fade));
}

int Ring(int column, int x, int y) {
  const double d = CentreDistance(x, y);
  switch (column) {
    case 0:
      return RingLevel(d, 26, 1, 3);
    case 1:
      return RingLevel(d, 22, 5, 4);
    case 2:
      return RingLevel(d, 20, 0, 10);
    default:
      return std::max(RingLevel(d, 27, 1, 2), RingLevel(d, 17, 1, 2));
  }
}

int Glow(int column, int x, int y) {
  static constexpr double kRadius[4] = {10, 16, 24, 31};
  const double r = kRadius[column];
  const double t = 1.0 - CentreDistance(x, y) / r;
  if (t <= 0) return 0;
  // The larger glows are softer: their brightness falls off with a higher power.
  return Level(31.0 * std::pow(t, 1.0 + column * 0.5));
}

int Spark(int column, int x, int y) {
  const double dx = std::abs(x - 31.5);
  const double dy = std::abs(y - 31.5);
  const double d = CentreDistance(x, y);
  const double core = 31.0 * std::max(0.0, 1.0 - d / 6.0);
  double rays = 0;
  switch (column) {
    case 0:  // four rays along the axes
      rays = std::max(std::max(0.0, 1.0 - dx / 1.5) * (1.0 - dy / 32.0),
                      std::max(0.0, 1.0 - dy / 1.5) * (1.0 - dx / 32.0));
      break;
    case 1: {  // eight rays: the axes and the diagonals
      const double axis = std::max(std::max(0.0, 1.0 - dx / 1.5) * (1.0 - dy / 32.0),
                                   std::max(0.0, 1.0 - dy / 1.5) * (1.0 - dx / 32.0));
      const double diagonal = std::max(0.0, 1.0 - std::abs(dx - dy) / 1.5) * (1.0 - d / 40.0);
      rays = std::max(axis, diagonal);
      break;
    }
    case 2:  // a short thick cross
      rays = (dx < 3 && dy < 20) || (dy < 3 && dx < 20) ? 0.8 : 0.0;
      break;
    default:  // a dot
      break;
  }
  return Level(std::max(core, 31.0 * rays));
}

int Band(int column, int /*x*/, int y) {
  // Bright along the top row, down to black at a depth that grows with the column.
  const int depth = 16 * (column + 1);
  return y >= depth ? 0 : Level(31.0 * (depth - y) / depth);
}

constexpr CellShape kRows[4] = {Ring, Glow, Spark, Band};

// Page 0 is warm white, page 1 cool blue; brightness scales the tint.
std::uint16_t Tinted(int page, int level) {
  const int r = page == 0 ? level : level * 12 / 31;
  const int g = page == 0 ? level * 29 / 31 : level * 22 / 31;
  const int b = page == 0 ? level * 24 / 31 : level;
  return static_cast<std::uint16_t>(r << 10 | g << 5 | b);
}

}  // namespace

std::vector<std::uint16_t> EffectTexturePagePixels(int page) {
  std::vector<std::uint16_t> pixels(static_cast<std::size_t>(kEffectPageSide) * kEffectPageSide);
  for (int y = 0; y < kEffectPageSide; ++y) {
    for (int x = 0; x < kEffectPageSide; ++x) {
      const int level =
          kRows[y / kEffectCellSide](x / kEffectCellSide, x % kEffectCellSide, y % kEffectCellSide);
      pixels[static_cast<std::size_t>(y) * kEffectPageSide + static_cast<std::size_t>(x)] =
          Tinted(page, level);
    }
  }
  return pixels;
}

std::vector<std::uint8_t> EffectTexturePagePicture(int page) {
  ImageResource image;
  image.width = kEffectPageSide;
  image.height = kEffectPageSide;
  image.pixels = EffectTexturePagePixels(page);
  return BuildImage(image);
}

}  // namespace qrvtools
