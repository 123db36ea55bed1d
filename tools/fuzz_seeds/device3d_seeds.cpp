// Seeds of the device3d fuzz target: the device's state combinations and its bad input.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fuzz_seeds/device3d_input.h"
#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/fuzz_seeds/tl_vertices.h"

namespace {

using qrvtools::Device3DFuzzInput;
using qrvtools::Device3DFuzzState;

// shade, cull, blending, texture blend, source, destination, filter; texture -1: none.
Device3DFuzzInput Draw(std::uint8_t type, std::vector<std::uint32_t> s, int texture,
                       std::vector<D3DTLVERTEX> vertices) {
  Device3DFuzzInput input;
  input.type = type;
  const std::uint8_t numbers[] = {9, 22, 27, 21, 19, 20, 17, 18};
  // Seven values feed eight states: at k = 7 the index falls back to 6, so states 17 and 18 both
  // get the filter value. `s` must hold at least seven entries.
  for (std::size_t k = 0; k < 8; ++k) {
    input.states.push_back({numbers[k], 0, s[k < 7 ? k : 6]});
  }
  if (texture >= 0) {
    // The value here is a texture index; the kind byte asks for that texture's live handle in its
    // place. With -1 the input has no entry for state 1 at all.
    input.states.push_back(
        {1, Device3DFuzzInput::kLiveHandle, static_cast<std::uint32_t>(texture)});
  }
  // vertexCount stays 0, so BuildDevice3DFuzzInput writes the size of this array instead.
  input.vertices = std::move(vertices);
  return input;
}

// ORs the flag in, so options set earlier survive. indexCount stays 0 and the builder takes it
// from the array.
Device3DFuzzInput Indexed(Device3DFuzzInput input, std::vector<std::uint16_t> indices) {
  input.options |= Device3DFuzzInput::kIndexed;
  input.indices = std::move(indices);
  return input;
}

void WriteDevice3DSeeds(const std::filesystem::path& folder) {
  // Values in the order Draw expects. `additive` differs from `opaque` only in blending (1 for 0)
  // and destination (2 for 1).
  const std::vector<std::uint32_t> opaque = {2, 1, 0, 2, 2, 1, 1};
  const std::vector<std::uint32_t> alpha = {2, 1, 1, 4, 5, 6, 2};
  const std::vector<std::uint32_t> additive = {2, 1, 1, 2, 2, 2, 1};
  const std::vector<D3DTLVERTEX> tri = {Vertex(20, 20, 0xFF102030), Vertex(600, 40, 0x80FFFFFF),
                                        Vertex(40, 460, 0x00FF0000)};
  Device3DFuzzInput view =
      Draw(4, alpha, -1, {Vertex(-50, 150), Vertex(300, -40), Vertex(700, 500)});
  // The corners at x = -50, y = -40 and (700, 500) lie beyond all four edges of this rectangle, so
  // the triangle has to be clipped on each side.
  view.viewport[0] = 16, view.viewport[1] = 16, view.viewport[2] = 528, view.viewport[3] = 336;
  Device3DFuzzInput refused = Draw(4, opaque, -1, tri);
  // Right now equals left, both 0, which leaves a view port without width.
  refused.viewport[2] = 0;
  Device3DFuzzInput stale = Draw(4, opaque, -1, tri);
  // Draw got texture -1, so this is the input's only entry for state 1.
  stale.states.push_back({1, Device3DFuzzInput::kStaleHandle, 1});
  Device3DFuzzInput lost = Draw(4, alpha, 3, tri);
  lost.options |= Device3DFuzzInput::kLoseTextures;
  Device3DFuzzInput negative = Indexed(Draw(4, opaque, -1, tri), {0, 1, 2});
  // The builder writes negative fields as they are, but still appends the three vertices and three
  // indices. On reading, both loops run zero times and those bytes stay unread.
  negative.vertexCount = -3;
  negative.indexCount = -6;
  Device3DFuzzInput everyType =
      Draw(2, alpha, 1,
           {Vertex(0, 0, 0xFFFF0000, -0.5f, 0.5f), Vertex(639, 479, 0xFF00FF00, 3.5f, 1.0f),
            Vertex(639, 0), Vertex(-1048576.0f, 300), Vertex(1048576.0f, 301)});
  // There are no indices, so as a line strip the last two vertices give a line from x = -1048576
  // to 1048576, 2,097,152 pixels long: the extreme that kMaxVertices is chosen for.
  everyType.options |= Device3DFuzzInput::kEveryType | Device3DFuzzInput::kRgb555;
  Device3DFuzzInput portable =
      Draw(4, additive, 2,
           {Vertex(5, 5, 0xFF0080FF, 0.2f, 0.1f), Vertex(630, 30, 0x40FF8000, 2.7f, 0.4f),
            Vertex(60, 470, 0xC000FF00, 0.5f, 3.3f)});
  portable.options |= Device3DFuzzInput::kPortableSpans;
  // In "index-past-vertices" index 9 exceeds the three vertices, and eight indices leave two over
  // after two triangles. "non-finite" holds three triangles, the last with a finite but huge x.
  const struct {
    const char* name;
    Device3DFuzzInput input;
  } seeds[] = {
      {"opaque", Draw(4, opaque, -1, tri)},
      {"flat-cull-cw", Draw(4, {1, 2, 0, 2, 2, 1, 1}, -1, tri)},
      {"additive-fan", Draw(4, additive, -1,
                            {Vertex(320, 240, 0xFF404040), Vertex(100, 100, 0xFF000000),
                             Vertex(540, 100, 0xFFFF0000), Vertex(320, 240, 0xFF404040),
                             Vertex(540, 100, 0xFFFF0000), Vertex(540, 380, 0xFF00FF00)})},
      {"bilinear-wrap", Draw(4, {2, 1, 1, 4, 5, 6, 2}, 2,
                             {Vertex(10, 10, 0xFFFFFFFF, 0.998f, 0.999f),
                              Vertex(600, 10, 0xFFFFFFFF, 1.002f, 0.999f),
                              Vertex(10, 470, 0xFFFFFFFF, 0.998f, 64.5f)})},
      {"nearest-far-coordinates",
       Draw(4, {2, 1, 0, 2, 2, 1, 1}, 0,
            {Vertex(10, 10, 0xFFFFFFFF, -3.5f, -3.5f), Vertex(600, 10, 0xFFFFFFFF, 4.5f, -3.5f),
             Vertex(10, 470, 0xFFFFFFFF, -3.5f, 1e30f)})},
      {"non-finite", Draw(4, opaque, -1,
                          {Vertex(kNan, 10), Vertex(100, 10), Vertex(10, 100),
                           Vertex(kInfinity, 10), Vertex(100, -kInfinity), Vertex(10, 100),
                           Vertex(2000000.0f, 10), Vertex(100, 10), Vertex(10, 100)})},
      {"index-past-vertices", Indexed(Draw(4, opaque, -1, tri), {0, 1, 2, 0, 9, 2, 2, 1})},
      {"negative-counts", negative},
      {"view-port", view},
      {"view-port-refused", refused},
      {"stale-handle", stale},
      {"textures-lost", lost},
      {"bad-blend-factor", Draw(4, {2, 1, 1, 4, 0, 11, 1}, -1, tri)},
      {"lines-every-type", everyType},
      {"portable-spans", portable},
      {"empty", Device3DFuzzInput{}},
  };
  for (const auto& seed : seeds) {
    // "opaque" takes 159 bytes: 11 up to the state count, 8 states of 6, 4 for the two counts and
    // 3 vertices of 32. "empty" still takes 15, as the fixed fields are written.
    const std::vector<std::uint8_t> bytes = qrvtools::BuildDevice3DFuzzInput(seed.input);
    // The size is passed explicitly because the bytes contain zeros, which would end a C string
    // early.
    qrvtools::WriteSeed(
        folder, seed.name,
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
}

}  // namespace

QRV_SEED_WRITER("device3d", WriteDevice3DSeeds);
