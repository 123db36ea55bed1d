#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qrvtools {

// One 24x24 cursor image: per row a mask of the transparent columns (bit 23 = column 0, a set
// bit = transparent) and 24 RGB555 pixels.
struct CursorSheetImage {
  std::array<std::uint32_t, 24> masks;
  std::array<std::array<std::uint16_t, 24>, 24> pixels{};

  CursorSheetImage() { masks.fill(0xFFFFFF); }
  // Makes (x, y) opaque with `colour`.
  void Set(int x, int y, std::uint16_t colour);
};

// The cursor file: one 1,824-byte record per image (24 rows of {u32 mask, 24 u16 pixels},
// then 576 zero bytes), little-endian.
std::vector<std::uint8_t> BuildCursorSheet(std::span<const CursorSheetImage> images);

// The sample data's 28 images: for each of three colours an arrow for each of the eight
// directions (images 10 x set + direction; direction 0 points left, 2 up, 4 right, 6 down),
// two plain pointers with the tip at the top-left corner (images 8 and 9), and two blank
// images (18 and 19).
std::vector<CursorSheetImage> SampleCursorImages();

}  // namespace qrvtools
