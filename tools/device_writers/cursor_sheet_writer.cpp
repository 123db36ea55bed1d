#include "tools/device_writers/cursor_sheet_writer.h"

#include <cmath>

#include "tools/archive/byte_append.h"

namespace qrvtools {
namespace {

constexpr int kSize = 24;
constexpr std::size_t kUnreadBytes = 576;
constexpr std::uint16_t kBlack = 0x0000;
constexpr std::uint16_t kSetColours[3] = {0x7FFF, 0x7FE0, 0x03FF};  // white, yellow, cyan

// Fills the pixels for which `inside` holds, with a dark rim where a neighbour lies outside.
template <class Inside>
CursorSheetImage Shape(std::uint16_t colour, Inside inside) {
  CursorSheetImage image;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (!inside(x, y)) continue;
      const bool rim =
          !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      image.Set(x, y, rim ? kBlack : colour);
    }
  }
  return image;
}

// An arrow through the image's centre pointing along direction code `direction`: 0 left, and
// an eighth of a turn clockwise for each code after it (2 up, 4 right, 6 down).
CursorSheetImage Arrow(int direction, std::uint16_t colour) {
  constexpr double kPi = 3.14159265358979;
  const double angle = kPi - direction * (kPi / 4);
  // Screen y grows downwards.
  const double ux = std::cos(angle);
  const double uy = -std::sin(angle);
  return Shape(colour, [=](int x, int y) {
    if (x < 0 || y < 0 || x >= kSize || y >= kSize) return false;
    const double px = x + 0.5 - kSize / 2.0;
    const double py = y + 0.5 - kSize / 2.0;
    const double along = px * ux + py * uy;
    const double across = std::abs(-px * uy + py * ux);
    if (along > 11.5 || along < -9) return false;
    return along > 2 ? across <= (11.5 - along) * 0.75 : across <= 2.5;
  });
}

// The plain pointer: tip at (0, 0).
CursorSheetImage Pointer(std::uint16_t colour) {
  return Shape(colour, [](int x, int y) {
    if (x < 0 || y < 0 || x >= kSize || y >= kSize) return false;
    return x <= y && 11 * y + 5 * x <= 176;
  });
}

}  // namespace

void CursorSheetImage::Set(int x, int y, std::uint16_t colour) {
  masks[y] &= ~(std::uint32_t{1} << (23 - x));
  pixels[y][x] = colour;
}

std::vector<std::uint8_t> BuildCursorSheet(std::span<const CursorSheetImage> images) {
  std::vector<std::uint8_t> sheet;
  for (const CursorSheetImage& image : images) {
    for (int row = 0; row < kSize; ++row) {
      PutU32(sheet, image.masks[row]);
      for (const std::uint16_t pixel : image.pixels[row]) PutU16(sheet, pixel);
    }
    sheet.insert(sheet.end(), kUnreadBytes, 0);
  }
  return sheet;
}

std::vector<CursorSheetImage> SampleCursorImages() {
  std::vector<CursorSheetImage> images(28);
  for (int set = 0; set < 3; ++set) {
    for (int direction = 0; direction < 8; ++direction) {
      images[10 * set + direction] = Arrow(direction, kSetColours[set]);
    }
  }
  images[8] = Pointer(kSetColours[1]);
  images[9] = Pointer(kSetColours[0]);
  return images;
}

}  // namespace qrvtools
