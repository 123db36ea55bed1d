#pragma once

#include <cstdint>
#include <vector>

#include "drivers/contracts/screen_records.h"
#include "tests/support/pixel_model.h"
#include "tests/support/pixel_random.h"

// Seeded generator of valid primitive lists for the software rasteriser and the lines: corners
// mostly near the target and some far out (within the fixed point's limits), every member of
// the choice table, alpha bytes over 0..255, texture coordinates mostly in -3..3 and some up to
// +-63, lists with and without indices, vertex counts that are not multiples of 3, degenerate
// triangles, and clip rectangles at odd places inside the target.

namespace pixel_model {

// The thirteen members in the order of the choice table's rows by blending.
inline constexpr int kRasterMemberCount = 13;
extern const char* const kRasterMemberNames[kRasterMemberCount];

// A list and the arrays it points to. Head() points into this object, so it is valid while the
// object lives unmoved.
struct GeneratedList {
  PrimitiveList fields{};  // vertices, indices and texture are set by Head()
  std::vector<D3DTLVERTEX> vertices;
  std::vector<std::uint16_t> indices;
  bool indexed = false;
  std::vector<std::uint16_t> texels;  // 256 x 256 when textured

  PrimitiveList Head() const;
};

class PrimitiveRandom {
 public:
  PrimitiveRandom(PixelRandom& random, Layout layout) : random_(random), layout_(layout) {}

  // A list that chooses member `member` (0..12), for a target of width x height.
  GeneratedList List(int member, int width, int height);
  // A list of lines for the list forms.
  GeneratedList Lines(int width, int height);
  // A rectangle inside width x height with at least one pixel.
  RECT Clip(int width, int height);
  // A coordinate near 0..extent, now and then far outside it.
  float Coordinate(int extent);
  // A 256 x 256 texture of the layout's pixels, some of them 0.
  std::vector<std::uint16_t> Texture();

 private:
  D3DTLVERTEX Vertex(int width, int height, bool textured);
  std::uint32_t Colour();
  float TextureCoordinate();

  PixelRandom& random_;
  Layout layout_;
};

}  // namespace pixel_model
