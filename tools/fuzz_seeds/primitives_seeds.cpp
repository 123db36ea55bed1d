// Seeds of the primitives fuzz target: the rasteriser's and the lines' edge cases.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fuzz_seeds/primitives_input.h"
#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/fuzz_seeds/tl_vertices.h"

namespace {

using qrvtools::PrimitivesFuzzInput;
using qrvtools::PrimitivesLine;

// A list through the clip (left, top, right, bottom).
PrimitivesFuzzInput List(RECT clip, std::int32_t shade, std::int32_t cull, std::int32_t src,
                         std::int32_t dst, std::vector<D3DTLVERTEX> vertices) {
  PrimitivesFuzzInput input;
  input.clip[0] = static_cast<std::uint16_t>(clip.left);
  input.clip[1] = static_cast<std::uint16_t>(clip.top);
  // Elements 2 and 3 hold the extent minus one, not the right and bottom edges: the view (16, 16,
  // 528, 336) gives 511 and 319. An empty rectangle would wrap to 65535 in the 16-bit cast.
  input.clip[2] = static_cast<std::uint16_t>(clip.right - clip.left - 1);
  input.clip[3] = static_cast<std::uint16_t>(clip.bottom - clip.top - 1);
  // The values are positional, so their order must follow the declaration of PrimitiveList.
  input.fields = PrimitiveList{0, shade, cull, 0, 0, 0, src, dst, nullptr, nullptr};
  input.vertices = std::move(vertices);
  // Set for untextured lists too, so Textured has only the option and the flags to add.
  input.textureSeed = 0x2641;
  return input;
}

// Takes and returns the input by value, so it can wrap a List call inside the seed table. The
// option is or-ed in and keeps the others, while the flags are replaced as a whole.
PrimitivesFuzzInput Textured(PrimitivesFuzzInput input, std::uint32_t flags = 0) {
  input.options |= PrimitivesFuzzInput::kTextured;
  input.fields.flags = flags;
  return input;
}

// The indices go in unchecked, since one seed depends on numbers past its vertices. The index
// count in the fields is left as it was.
PrimitivesFuzzInput Indexed(PrimitivesFuzzInput input, std::vector<std::uint16_t> indices) {
  input.options |= PrimitivesFuzzInput::kIndexed;
  input.indices = std::move(indices);
  return input;
}

void WritePrimitivesSeeds(const std::filesystem::path& folder) {
  const RECT screen{0, 0, 640, 480};
  const RECT view{16, 16, 528, 336};
  // No edge is even, unlike those of the other two clips; the size is 280 x 194.
  const RECT odd{21, 13, 301, 207};
  // List has no parameters for the counts, so this seed is built first and its counts are
  // overwritten below zero afterwards.
  PrimitivesFuzzInput negative = List(view, 1, 1, 2, 1, {Vertex(0, 0), Vertex(9, 0)});
  negative.fields.vertexCount = -3;
  negative.fields.indexCount = -6;
  PrimitivesFuzzInput lines = List(odd, 1, 1, 5, 6, {});
  // The rows include a zero-length line at (100, 100) and one that spans -16384 to 16383 on both
  // axes. The vertex list above is empty, so this seed has lines and no triangles.
  lines.lines = {{0, 0, 10, 5, 0xFFFF, 32},
                 {630, 10, 650, 10, 0xF800, 32},
                 {-10, 5, 5, -10, 0x07E0, 32},
                 {20, 20, 20000, 30, 0x001F, 32},
                 {22, 300, 300, 14, 0x1234, 12},
                 {100, 100, 100, 100, 0xFFFF, 0},
                 {-16384, 16383, 16383, -16384, 0xFFFF, 17}};
  // Coordinates in "beyond-limits" go one past -16384 to 16383, each bad vertex opening its own
  // triangle. The triples of "bad-indices" are good, bad (4 with four vertices), bad (0xFFFF),
  // good, so valid work follows the bad. Seven vertices leave one over after two triangles.
  // "degenerate" repeats a point, then puts (0, 0), (10, 5) and (30, 15) on one line. In
  // "gouraud-overshoot" alpha and red each rise by 8 over 512 pixels, one step in 64, and the clip
  // reaches 8 pixels further.
  const struct {
    const char* name;
    PrimitivesFuzzInput input;
  } seeds[] = {
      {"small-triangle", List(screen, 1, 1, 2, 1, {Vertex(0, 0), Vertex(10, 0), Vertex(0, 10)})},
      {"counter-clockwise-culled",
       List(view, 1, 2, 2, 1, {Vertex(20, 20), Vertex(20, 90), Vertex(90, 20)})},
      {"clip-corner",
       List(odd, 2, 1, 5, 6,
            {Vertex(10, 5, 0x80FF0000), Vertex(40, 20, 0xFF00FF00), Vertex(15, 30, 0x200000FF)})},
      {"far-corners", Textured(List(odd, 2, 1, 2, 2,
                                    {Vertex(-16000, -9000, 0xFF102030, -3, 2),
                                     Vertex(16000, 300, 0xFF405060, 63, -63),
                                     Vertex(40, 16383, 0xFF708090, 1, 1)}))},
      {"beyond-limits", List(view, 2, 1, 2, 1,
                             {Vertex(16384, 10), Vertex(50, 60), Vertex(10, 90), Vertex(-16385, 10),
                              Vertex(50, 60), Vertex(10, 90), Vertex(kNan, 10), Vertex(50, 60),
                              Vertex(10, 90), Vertex(10, kInfinity), Vertex(50, 60), Vertex(10, 90),
                              Vertex(1e9f, 10), Vertex(50, 60), Vertex(10, 90)})},
      {"texture-limits",
       Textured(List(view, 1, 1, 2, 1,
                     {Vertex(20, 20, 0xFFFFFFFF, 64, 0), Vertex(200, 30), Vertex(30, 200),
                      Vertex(20, 20, 0xFFFFFFFF, 0, kNan), Vertex(200, 30), Vertex(30, 200),
                      Vertex(20, 20, 0xFFFFFFFF, -63, 63), Vertex(200, 30, 0xFFFFFFFF, 63, -63),
                      Vertex(30, 200)}),
                1)},
      {"bad-indices",
       Indexed(List(view, 2, 1, 2, 1,
                    {Vertex(20, 20), Vertex(200, 30), Vertex(30, 200), Vertex(300, 300)}),
               {0, 1, 2, 1, 4, 3, 0xFFFF, 0, 1, 1, 3, 2})},
      {"negative-counts", negative},
      {"seven-vertices", List(view, 2, 1, 2, 2,
                              {Vertex(20, 20), Vertex(200, 30), Vertex(30, 200), Vertex(210, 40),
                               Vertex(300, 300), Vertex(40, 210), Vertex(500, 20)})},
      {"degenerate", List(view, 1, 3, 5, 1,
                          {Vertex(20, 20), Vertex(20, 20), Vertex(30, 200), Vertex(0, 0),
                           Vertex(10, 5), Vertex(30, 15)})},
      {"additive-texture",
       Textured(List(screen, 2, 1, 3, 2,
                     {Vertex(0, 0, 0xFF000000, 0, 0), Vertex(5, 0, 0xFF000000, 5.0f / 256, 0),
                      Vertex(0, 1000, 0xFF000000, 0, 0)}))},
      {"gouraud-overshoot",
       List(RECT{0, 0, 520, 4}, 2, 1, 5, 6,
            {Vertex(0, 0, 0xF7F00000), Vertex(512, 0, 0xFFF80000), Vertex(0, 16000, 0xF7F00000)})},
      {"lines", lines},
      {"empty", PrimitivesFuzzInput{}},
  };
  for (const auto& seed : seeds) {
    // Kept in a named local because the string_view below only points into it. The view is given
    // its size, so zero bytes do not end the seed early.
    const std::vector<std::uint8_t> bytes = qrvtools::BuildPrimitivesFuzzInput(seed.input);
    qrvtools::WriteSeed(
        folder, seed.name,
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
}

}  // namespace

QRV_SEED_WRITER("primitives", WritePrimitivesSeeds);
