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

// ---- The rectangles the effect shapes sample, painted over the grid.

// A soft edge: 1 in the middle of 0..size, falling to 0 at both ends.
double Middle(int at, int size) {
  const double half = size / 2.0;
  return std::max(0.0, 1.0 - std::abs(at + 0.5 - half) / half);
}

// Brightness of one texel of a shape rectangle; (x, y) inside it, (w, h) its size.
using RectShape = int (*)(int x, int y, int w, int h);

// A streak: bright along its middle row, thinning towards both ends.
int StreakTexel(int x, int y, int w, int h) {
  return Level(31.0 * Middle(y, h) * std::sqrt(Middle(x, w)));
}

// A round glow filling the rectangle.
int RoundTexel(int x, int y, int w, int h) {
  const double dx = (x + 0.5 - w / 2.0) / (w / 2.0);
  const double dy = (y + 0.5 - h / 2.0) / (h / 2.0);
  return Level(31.0 * std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy)));
}

// A band across the rectangle: bright in its middle rows, black along its first and last, the
// same along its length.
int BandTexel(int /*x*/, int y, int /*w*/, int h) {
  const double middle = Middle(y, h);
  return Level(31.0 * middle * middle);
}

// Shard frames 0..4, 48 x 48 each: a diamond, brighter in the later frames.
int ShardTexel(int x, int y, int /*w*/, int /*h*/) {
  const int frame = x / 48;
  const double d = std::abs(x % 48 - 23.5) + std::abs(y - 23.5);
  return Level((8.0 + 23.0 * frame / 4.0) * std::max(0.0, 1.0 - d / 24.0));
}

// Column chip frames 0..6, 8 x 8 each: a wedge pointing left, brighter in the later frames.
int ChipTexel(int x, int y, int /*w*/, int /*h*/) {
  const int frame = x / 8;
  const int across = x % 8;
  return std::abs(y - 4) <= across / 2 ? Level(6.0 + 25.0 * frame / 6.0) : 0;
}

// The portal: a dark doorway inside a bright frame, lighter towards its foot; the outermost
// texels stay black.
int PortalTexel(int x, int y, int w, int h) {
  const int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
  if (edge == 0) return 0;
  if (edge < 5) return Level(31.0 - (edge - 1) * 4);
  return Level(4.0 + 12.0 * y / h);
}

struct ShapeRect {
  int page;
  int u, v, w, h;
  RectShape shape;
};

constexpr ShapeRect kShapeRects[] = {
    {0, 0, 80, 64, 16, StreakTexel},   // spark streaks
    {0, 64, 192, 16, 16, RoundTexel},  // burst streaks
    {0, 0, 144, 240, 48, ShardTexel},  // shard frames
    {0, 144, 128, 56, 8, ChipTexel},   // column chips
    {0, 64, 128, 16, 16, BandTexel},   // aura beams
    {0, 64, 0, 64, 16, BandTexel},     // spin ring band
    {0, 192, 64, 64, 16, BandTexel},   // second spin ring band
    {0, 0, 208, 32, 32, RoundTexel},   // bloom
    {0, 0, 192, 64, 16, StreakTexel},  // petal ribbon
    {1, 0, 0, 64, 128, PortalTexel},   // portal
};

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
  for (const ShapeRect& rect : kShapeRects) {
    if (rect.page != page) continue;
    for (int y = 0; y < rect.h; ++y) {
      for (int x = 0; x < rect.w; ++x) {
        const auto at = static_cast<std::size_t>(rect.v + y) * kEffectPageSide +
                        static_cast<std::size_t>(rect.u + x);
        pixels[at] = Tinted(page, rect.shape(x, y, rect.w, rect.h));
      }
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
