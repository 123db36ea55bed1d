/*
 * Builds draw lists for a 3D device, with fixed cases for single rules and a seeded random sweep,
 * and draws them with the reference model. A case carries its vertices, indices, render states,
 * texture slot and view port; MakeTextures and NoiseTarget supply the texels and the background.
 * DrawWithModel turns a case into model calls on a target, and OutsideUnchanged then tells whether
 * pixels beyond the view port were touched. Equal seeds repeat the same data, so two renderers can
 * be given identical input.
 */
#include "tests/support/device3d_cases.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace device3d_model {
namespace {

using Layout = pixel_model::Layout;

// Depth is fixed at 0.5 and the reciprocal w at 1, so texture coordinates run linearly across the
// screen without perspective.
D3DTLVERTEX Vertex(float x, float y, std::uint32_t colour, float u = 0.0f, float v = 0.0f) {
  return {x, y, 0.5f, 1.0f, colour, 0, u, v};
}

DeviceCase Triangles(std::string name, std::vector<D3DTLVERTEX> vertices, const ListStates& s) {
  DeviceCase c;
  c.name = std::move(name);
  // Take the count before the move empties the vector. Cases that test a wrong count overwrite it
  // afterwards.
  c.vertexCount = static_cast<int>(vertices.size());
  c.vertices = std::move(vertices);
  c.states = StatesOf(s);
  return c;
}

// Two triangles over the rectangle, split along one diagonal or the other.
std::vector<D3DTLVERTEX> Quad(float left, float top, float right, float bottom,
                              std::uint32_t colour, bool otherDiagonal, float u0 = 0.0f,
                              float v0 = 0.0f, float u1 = 0.0f, float v1 = 0.0f) {
  // The corners go clockwise on the screen from the top left, and both splits keep their triangles
  // clockwise, so culling treats the two diagonals alike.
  const D3DTLVERTEX a = Vertex(left, top, colour, u0, v0);
  const D3DTLVERTEX b = Vertex(right, top, colour, u1, v0);
  const D3DTLVERTEX c = Vertex(right, bottom, colour, u1, v1);
  const D3DTLVERTEX d = Vertex(left, bottom, colour, u0, v1);
  if (otherDiagonal) return {a, b, d, b, c, d};
  return {a, b, c, a, c, d};
}

// The blend row the screen libraries ask for a list's flag bit 0 and blend pair.
ListStates BlendRow(ListStates s, bool flag0, int src, int dest) {
  // The order of the tests decides: pair (2, 2) wins over the flag, the flag turns the other pairs
  // into (5, 6), and only an unflagged (2, 1) switches blending off.
  if (src == 2 && dest == 2) {
    s.blend = 1, s.textureBlend = 2, s.src = 2, s.dest = 2;
  } else if (flag0) {
    s.blend = 1, s.textureBlend = 4, s.src = 5, s.dest = 6;
  } else if (src == 2 && dest == 1) {
    s.blend = 0, s.textureBlend = 2, s.src = 2, s.dest = 1;
  } else {
    s.blend = 1, s.textureBlend = 4, s.src = static_cast<std::uint32_t>(src);
    s.dest = static_cast<std::uint32_t>(dest);
  }
  return s;
}

// Draws the random choices from one engine, so a draw added or removed anywhere changes the cases
// after it. The standard fixes the engine's numbers but not those of the distributions, so a seed
// gives the same cases only with the same standard library.
class CaseRandom {
 public:
  explicit CaseRandom(std::uint32_t seed) : engine_(seed) {}
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }
  bool OneIn(int n) { return Between(1, n) == 1; }
  float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine_); }
  // Mostly on the 1/16 grid, now and then on a half step of it or anywhere.
  float Coordinate(float centre, float spread) {
    const float grid = std::round(Real(-spread, spread) * 16.0f) / 16.0f;
    // About 20% of the coordinates land halfway between grid points and 16% anywhere; the
    // remaining 64% keep the grid offset.
    if (OneIn(5)) return centre + grid + 1.0f / 32.0f;
    if (OneIn(5)) return centre + Real(-spread, spread);
    return centre + grid;
  }
  std::uint32_t Colour() {
    std::uint32_t c = 0;
    for (int i = 0; i < 4; ++i) {
      // A quarter of the channel bytes are forced to 0 or 255, ends that an even draw would hit
      // about once in 128.
      const int byte = OneIn(4) ? (OneIn(2) ? 0 : 255) : Between(0, 255);
      c = (c << 8) | static_cast<std::uint32_t>(byte);
    }
    return c;
  }
  // One in eight reaches up to 20 repeats of the texture either way, to exercise wrapping far from
  // zero.
  float TextureCoordinate() { return OneIn(8) ? Real(-20.0f, 20.0f) : Real(-3.0f, 3.0f); }

 private:
  std::mt19937 engine_;
};

// Fills in vertices, sometimes indices and sometimes a smaller view port. States, texture and type
// are set by the caller, and lines has to agree with the type.
void FillRandomList(CaseRandom& r, DeviceCase& c, bool lines) {
  const bool big = r.OneIn(8);
  const float spread = big ? 400.0f : static_cast<float>(r.Between(4, 80));
  // One triangle list in six has a vertex left over that completes no triangle, and a line case
  // may have a single vertex, which makes no line.
  const int count = lines ? r.Between(1, 9) : 3 * r.Between(1, 5) + (r.OneIn(6) ? 1 : 0);
  for (int i = 0; i < count; ++i) {
    // Centres may lie 40 pixels outside the 640 x 480 screen, so lists cross its edges.
    float cx = static_cast<float>(r.Between(-40, 680));
    float cy = static_cast<float>(r.Between(-40, 520));
    // The second and third vertex of a triple start from the one before, which keeps a triangle's
    // size near the spread instead of the whole screen.
    if (i % 3 != 0 && !c.vertices.empty()) {
      cx = c.vertices.back().sx;
      cy = c.vertices.back().sy;
    }
    c.vertices.push_back(Vertex(r.Coordinate(cx, spread), r.Coordinate(cy, spread), r.Colour(),
                                r.TextureCoordinate(), r.TextureCoordinate()));
  }
  c.vertexCount = count;
  if (r.OneIn(3)) {
    c.indexed = true;
    // A line case may have no indices at all; an empty indexed draw is meant to occur.
    const int indexCount = lines ? r.Between(0, 12) : 3 * r.Between(1, 6);
    for (int i = 0; i < indexCount; ++i) {
      // Random indices stay inside the vertex list. Indices past its end are left to
      // BadInputCases.
      c.indices.push_back(static_cast<std::uint16_t>(r.Between(0, count - 1)));
    }
    c.indexCount = indexCount;
  }
  if (r.OneIn(4)) {
    const int left = r.Between(0, 600);
    const int top = r.Between(0, 440);
    // The right and bottom edges start one past left and top, so the view port is at least one
    // pixel wide and high.
    c.viewport = {left, top, r.Between(left + 1, 640), r.Between(top + 1, 480)};
  }
}

}  // namespace

// Lists a case's states in the order they will be set. One filter value serves both magnifying and
// minifying.
std::vector<std::pair<std::uint32_t, std::uint32_t>> StatesOf(const ListStates& s) {
  return {{kStateShadeMode, s.shade},        {kStateCullMode, s.cull},
          {kStateAlphaBlendEnable, s.blend}, {kStateTextureMapBlend, s.textureBlend},
          {kStateSourceBlend, s.src},        {kStateDestBlend, s.dest},
          {kStateTextureMag, s.filter},      {kStateTextureMin, s.filter}};
}

// Fills the four 256 x 256 textures from one engine, slot after slot, so a slot's texels depend on
// those drawn before it.
TextureSet MakeTextures(std::uint32_t seed) {
  std::mt19937 engine(seed);
  TextureSet set;
  for (int slot = 0; slot < 4; ++slot) {
    auto& texels = set.texels[slot];
    texels.resize(256 * 256);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        std::uint16_t t = static_cast<std::uint16_t>(engine());
        // Columns 0..63 opaque and 64..127 clear, so the blends meet both ends of alpha.
        if (TextureSet::IsArgb4444(slot)) {
          // Alpha takes the top four bits in this format and the top bit alone in the other one,
          // so the masks differ. Columns 128 to 255 keep their random alpha.
          if (x < 64) t |= 0xF000;
          if (x >= 64 && x < 128) t &= 0x0FFF;
        } else {
          if (x < 64) t |= 0x8000;
          if (x >= 64 && x < 128) t &= 0x7FFF;
        }
        texels[y * 256 + x] = t;
      }
    }
  }
  return set;
}

// The target points into this image's pixels, so the image must outlive it and must not be resized
// meanwhile.
Target TargetImage::For(const RECT& viewport) {
  Target t;
  t.pixels = pixels.data();
  t.pitch = pitch;
  t.width = 640;
  t.height = 480;
  t.layout = layout;
  t.viewport = viewport;
  return t;
}

TargetImage NoiseTarget(Layout layout, int pitch, std::uint32_t seed) {
  std::mt19937 engine(seed);
  TargetImage image;
  image.pitch = pitch;
  image.layout = layout;
  // The pitch counts pixels and must be at least 640; what lies beyond column 639 is padding,
  // which also gets noise so that stray writes show.
  image.pixels.resize(static_cast<std::size_t>(pitch) * 480);
  for (std::uint16_t& p : image.pixels) {
    p = static_cast<std::uint16_t>(engine());
    // The 555 layout has no use for bit 15, so the noise leaves it clear.
    if (layout == Layout::kRgb555) p &= 0x7FFF;
  }
  return image;
}

// Runs through each combination of shade, cull, texture, filter, flag and blend pair: 2 * 3 * 5 *
// 2 * 2 * 9 = 1080 cases. The name holds the number and the settings, so a failing case can be
// found again.
std::vector<DeviceCase> RandomCases(std::uint32_t seed) {
  static const int kPairs[][2] = {{2, 1},  {2, 2}, {5, 6}, {5, 2}, {3, 4},
                                  {9, 10}, {7, 8}, {1, 3}, {10, 5}};
  CaseRandom r(seed);
  std::vector<DeviceCase> cases;
  int n = 0;
  for (std::uint32_t shade = 1; shade <= 2; ++shade) {
    for (std::uint32_t cull = 1; cull <= 3; ++cull) {
      for (int texture = -1; texture <= 3; ++texture) {
        for (std::uint32_t filter = 1; filter <= 2; ++filter) {
          for (int flag0 = 0; flag0 <= 1; ++flag0) {
            for (const auto& pair : kPairs) {
              ListStates s;
              s.shade = shade;
              s.cull = cull;
              s.filter = filter;
              // With the flag set, pairs other than (2, 2) end up with the same blend states, so
              // those cases differ in geometry alone.
              s = BlendRow(s, flag0 != 0, pair[0], pair[1]);
              DeviceCase c;
              // Every fourth case draws lines, taking turns between list (n = 3, 11) and strip (n
              // = 7, 15). Nine pairs are not a multiple of four, so the line cases move to other
              // pairs from one round to the next.
              const bool lines = n % 4 == 3;
              c.type = lines ? (n % 8 == 3 ? kLineList : kLineStrip) : kTriangleList;
              c.name = "random " + std::to_string(n) + ": shade " + std::to_string(shade) +
                       " cull " + std::to_string(cull) + " texture " + std::to_string(texture) +
                       " filter " + std::to_string(filter) + " flag " + std::to_string(flag0) +
                       " pair " + std::to_string(pair[0]) + "," + std::to_string(pair[1]) +
                       (lines ? " lines" : "");
              c.states = StatesOf(s);
              c.texture = texture;
              FillRandomList(r, c, lines);
              cases.push_back(std::move(c));
              ++n;
            }
          }
        }
      }
    }
  }
  return cases;
}

// Two triangles share a diagonal and are drawn additively, so a pixel on it that is drawn twice or
// missed stands out from the rest of the quad.
std::vector<DeviceCase> SharedEdgeCases() {
  ListStates additive;
  additive.shade = 1;
  additive.blend = 1;
  additive.src = 2;
  additive.dest = 2;
  // Adds 8 to each 8-bit channel, one step of a 5-bit channel: a pixel drawn once rises by one
  // step, one drawn twice by two, and a missed one stays.
  const std::uint32_t kStep = 0xFF080808;
  return {
      Triangles("quad on whole pixels", Quad(100, 100, 300, 220, kStep, false), additive),
      Triangles("quad on whole pixels, other diagonal", Quad(100, 100, 300, 220, kStep, true),
                additive),
      Triangles("quad on sixteenths", Quad(100.3125f, 99.75f, 301.5f, 219.0625f, kStep, false),
                additive),
      Triangles("quad on sixteenths, other diagonal",
                Quad(100.3125f, 99.75f, 301.5f, 219.0625f, kStep, true), additive),
  };
}

// Puts one triangle corner beyond each side of the view port, then a triangle that covers it and
// two lines that cross its edges. The corners have different colours, so a gradient that starts
// from the wrong place after clipping is visible.
std::vector<DeviceCase> ViewportCornerCases() {
  ListStates opaque;
  opaque.shade = 2;
  const RECT port{16, 16, 528, 336};
  std::vector<DeviceCase> cases = {
      Triangles("corner left",
                {Vertex(-50, 150, 0xFFFF0000), Vertex(200, 100, 0xFF00FF00),
                 Vertex(200, 250, 0xFF0000FF)},
                opaque),
      Triangles("corner above",
                {Vertex(250, -40, 0xFFFF0000), Vertex(350, 150, 0xFF00FF00),
                 Vertex(150, 150, 0xFF0000FF)},
                opaque),
      Triangles("corner right",
                {Vertex(600, 150, 0xFFFF0000), Vertex(400, 250, 0xFF00FF00),
                 Vertex(400, 100, 0xFF0000FF)},
                opaque),
      Triangles("corner below",
                {Vertex(250, 400, 0xFFFF0000), Vertex(150, 200, 0xFF00FF00),
                 Vertex(350, 200, 0xFF0000FF)},
                opaque),
      Triangles("larger than the view port",
                {Vertex(-1000, -1000, 0xFFFFFFFF), Vertex(2000, -1000, 0xFF808080),
                 Vertex(-1000, 2000, 0xFF000000)},
                opaque),
  };
  for (DeviceCase& c : cases) c.viewport = port;
  // Triangles is used just to fill in the case; the type is changed to lines below. The four
  // vertices make two lines, the second leaving at the bottom near x = 527, just inside the right
  // edge at 528.
  DeviceCase lines = Triangles("lines across the view port edges",
                               {Vertex(0, 8, 0xFFFFFFFF), Vertex(639, 400, 0xFF000000),
                                Vertex(520, 0, 0xFF00FF00), Vertex(530, 479, 0xFFFF00FF)},
                               opaque);
  lines.type = kLineList;
  lines.viewport = port;
  cases.push_back(std::move(lines));
  return cases;
}

// Draws both windings under each of the three cull modes. Red is clockwise and green
// counter-clockwise as seen on the screen, where y grows downwards, and they lie apart so that a
// missing one is plain to see.
std::vector<DeviceCase> CullCases() {
  std::vector<DeviceCase> cases;
  for (std::uint32_t cull = 1; cull <= 3; ++cull) {
    ListStates s;
    s.cull = cull;
    const std::string mode = " under cull " + std::to_string(cull);
    cases.push_back(Triangles(
        "clockwise" + mode,
        {Vertex(100, 100, 0xFFFF0000), Vertex(200, 100, 0xFFFF0000), Vertex(100, 200, 0xFFFF0000)},
        s));
    cases.push_back(Triangles(
        "counter-clockwise" + mode,
        {Vertex(300, 100, 0xFF00FF00), Vertex(300, 200, 0xFF00FF00), Vertex(400, 100, 0xFF00FF00)},
        s));
  }
  return cases;
}

std::vector<DeviceCase> BadInputCases() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  ListStates s;
  const std::vector<D3DTLVERTEX> good = {Vertex(10, 10, 0xFF123456), Vertex(90, 10, 0xFF654321),
                                         Vertex(10, 90, 0xFFABCDEF)};
  // The bad vertex ends a second triangle behind a good one, so the result shows whether the good
  // triangle survives bad input in the same list.
  auto withBad = [&](std::string name, D3DTLVERTEX bad) {
    std::vector<D3DTLVERTEX> v = good;
    v.push_back(Vertex(200, 200, 0xFFFFFFFF));
    v.push_back(Vertex(300, 200, 0xFFFFFFFF));
    v.push_back(bad);
    return Triangles(std::move(name), std::move(v), s);
  };
  std::vector<DeviceCase> cases = {
      withBad("a vertex at NaN", Vertex(nan, 300, 0xFFFFFFFF)),
      withBad("a vertex at +inf", Vertex(200, inf, 0xFFFFFFFF)),
      withBad("a vertex at -inf", Vertex(-inf, 300, 0xFFFFFFFF)),
      withBad("a vertex at 2,000,000", Vertex(2000000.0f, 300, 0xFFFFFFFF)),
      withBad("a vertex at -2,000,000", Vertex(200, -2000000.0f, 0xFFFFFFFF)),
  };
  DeviceCase index9 = Triangles("index 9 of 3 vertices", good, s);
  index9.indexed = true;
  // The middle triangle names vertex 9 of 3. The last one is valid again, with the opposite
  // winding, so it tells whether drawing goes on after a bad index.
  index9.indices = {0, 1, 2, 0, 9, 2, 2, 1, 0};
  index9.indexCount = 9;
  cases.push_back(index9);
  DeviceCase count7 = Triangles("index count 7", good, s);
  count7.indexed = true;
  // Seven indices make two triangles and leave one over.
  count7.indices = {0, 1, 2, 2, 1, 0, 1};
  count7.indexCount = 7;
  cases.push_back(count7);
  DeviceCase vertices7 = Triangles("vertex count 7", good, s);
  // Four more vertices give seven: two whole triangles and one left over.
  vertices7.vertices.push_back(Vertex(100, 300, 0xFF00FF00));
  vertices7.vertices.push_back(Vertex(200, 300, 0xFF00FF00));
  vertices7.vertices.push_back(Vertex(100, 400, 0xFF00FF00));
  vertices7.vertices.push_back(Vertex(300, 300, 0xFF00FF00));
  vertices7.vertexCount = 7;
  cases.push_back(vertices7);
  DeviceCase negative = Triangles("negative vertex count", good, s);
  // The vertices stay valid, so the negative count is the only thing wrong.
  negative.vertexCount = -3;
  cases.push_back(negative);
  DeviceCase negativeIndices = Triangles("negative index count", good, s);
  negativeIndices.indexed = true;
  negativeIndices.indices = {0, 1, 2};
  negativeIndices.indexCount = -3;
  cases.push_back(negativeIndices);
  DeviceCase badLine = Triangles(
      "lines with a NaN end and index 5 of 3",
      {Vertex(10, 10, 0xFFFFFFFF), Vertex(nan, 50, 0xFFFFFFFF), Vertex(80, 30, 0xFFFFFFFF)}, s);
  badLine.type = kLineStrip;
  badLine.indexed = true;
  // The strip's segments are 0-2, 2-1, 1-2, 2-5 and 5-0. Only the first has two usable ends, since
  // vertex 1 is at NaN and vertex 5 does not exist.
  badLine.indices = {0, 2, 1, 2, 5, 0};
  badLine.indexCount = 6;
  cases.push_back(badLine);
  return cases;
}

// Spreads 255 colour steps over 600 pixels, 0.425 a pixel, so a rounding error in the step adds up
// along the span. The third triangle changes alpha as well as colour along slanted edges.
DeviceCase GouraudSpanCase() {
  ListStates s;
  s.shade = 2;
  return Triangles(
      "Gouraud 0 to 255 over 600 pixels",
      {Vertex(20, 100, 0x00000000), Vertex(620, 100, 0xFFFFFFFF), Vertex(20, 103.5f, 0x00000000),
       Vertex(620, 100, 0xFFFFFFFF), Vertex(620, 104, 0xFFFFFFFF), Vertex(20, 103.5f, 0x00000000),
       Vertex(20, 200, 0xFFFF00FF), Vertex(620, 180, 0x0000FF00), Vertex(320, 260, 0x80FFFFFF)},
      s);
}

std::vector<DeviceCase> WrapCases() {
  std::vector<DeviceCase> cases;
  for (int slot : {0, 2}) {
    for (std::uint32_t filter = 1; filter <= 2; ++filter) {
      ListStates s;
      s.filter = filter;
      const std::string tail =
          " slot " + std::to_string(slot) + " filter " + std::to_string(filter);
      // Eight repeats over 512 pixels put 64 pixels on a repeat, or four texels to a pixel across,
      // starting from negative coordinates.
      DeviceCase wide =
          Triangles("u, v from -3.5 to 4.5" + tail,
                    Quad(64, 16, 576, 464, 0xFFFFFFFF, false, -3.5f, -3.5f, 4.5f, 4.5f), s);
      wide.texture = slot;
      cases.push_back(std::move(wide));
      // Two repeats of 256 texels over 512 pixels, and 20 texel rows over 20 pixel rows, give one
      // texel per pixel both ways. A texel chosen one off therefore shows directly.
      DeviceCase exact = Triangles(
          "u 0 to 2 over 512 pixels" + tail,
          Quad(64, 100, 576, 120, 0xFFFFFFFF, false, 0.0f, 0.25f, 2.0f, 0.25f + 20.0f / 256.0f), s);
      exact.texture = slot;
      cases.push_back(std::move(exact));
      // The strip's u runs from below 0 to past 3 and back to 2, so wrapping is met on lines in
      // both directions.
      DeviceCase line = Triangles(
          "a textured line strip" + tail,
          {Vertex(30, 300, 0xFFFFFFFF, -0.75f, 0.5f), Vertex(600, 320, 0xFF80FF80, 3.25f, 0.75f),
           Vertex(610, 470, 0xFFFFFFFF, 2.0f, 1.0f)},
          s);
      line.type = kLineStrip;
      line.texture = slot;
      cases.push_back(std::move(line));
    }
  }
  return cases;
}

std::vector<DeviceCase> TextureBlendCases() {
  std::vector<DeviceCase> cases;
  for (int slot : {0, 2}) {
    // The same quad is drawn with both values, so a difference in how vertex alpha and texel alpha
    // combine shows between the opaque half and the clear half.
    for (std::uint32_t textureBlend : {2u, 4u}) {
      ListStates s;
      s.blend = 1;
      s.textureBlend = textureBlend;
      s.src = 5;
      s.dest = 6;
      // u 0 to 0.5 over 128 pixels: columns 0..63 opaque texels, 64..127 clear ones.
      DeviceCase c =
          Triangles("vertex alpha 128, texture blend " + std::to_string(textureBlend) + " slot " +
                        std::to_string(slot),
                    Quad(100, 100, 228, 228, 0x80FFFFFF, false, 0.0f, 0.0f, 0.5f, 0.5f), s);
      c.texture = slot;
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

// A triangle whose colour and alpha are zero, drawn under the pair (5, 6). Its vertices are
// written out because their depth is 1280 instead of the 0.5 that Vertex sets.
DeviceCase TransparentCase() {
  ListStates s;
  s.shade = 1;
  s.cull = 1;
  s.blend = 1;
  s.textureBlend = 4;
  s.src = 5;
  s.dest = 6;
  DeviceCase c;
  c.name = "the transparent triangle";
  c.vertices = {{270, 190, 1280.0f, 1.0f, 0, 0, 0, 0},
                {370, 190, 1280.0f, 1.0f, 0, 0, 0, 0},
                {270, 290, 1280.0f, 1.0f, 0, 0, 0, 0}};
  c.vertexCount = 3;
  // The dithering state goes in first and the usual states follow, as DrawWithModel sets them in
  // list order.
  c.states = {{kStateDithering, 0}};
  for (const auto& state : StatesOf(s)) c.states.push_back(state);
  return c;
}

// Joins the fixed cases into one list; the random ones are not part of it. The order is that of
// the calls below, so a new group in the middle changes the positions of the later cases.
std::vector<DeviceCase> AllFixtureCases() {
  std::vector<DeviceCase> all;
  auto add = [&all](std::vector<DeviceCase> more) {
    for (DeviceCase& c : more) all.push_back(std::move(c));
  };
  add(SharedEdgeCases());
  add(ViewportCornerCases());
  add(CullCases());
  add(BadInputCases());
  add({GouraudSpanCase()});
  add(WrapCases());
  add(TextureBlendCases());
  add({TransparentCase()});
  ListStates noise;
  noise.shade = 2;
  noise.blend = 1;
  noise.textureBlend = 4;
  noise.src = 5;
  noise.dest = 6;
  // Two triangles cover the whole 640 x 480 screen with alpha 0 at every corner but varied
  // colours, so a colour that gets through the blend shows against the background.
  add({Triangles(
      "source alpha 0 under (5, 6)",
      {Vertex(0, 0, 0x00FFFFFF), Vertex(640, 0, 0x00FF0000), Vertex(0, 480, 0x0000FF00),
       Vertex(640, 0, 0x000000FF), Vertex(640, 480, 0x00808080), Vertex(0, 480, 0x0000FF00)},
      noise)});
  return all;
}

// Uses a new model for each call, so states and textures from an earlier case cannot leak in. The
// result is whatever the model's draw call returns.
int DrawWithModel(const DeviceCase& c, const TextureSet& textures, TargetImage& image) {
  Device3DModel model;
  for (int slot = 0; slot < 4; ++slot) {
    // Handles are the slot plus one, which leaves 0 free for no texture: a case's texture of -1
    // becomes handle 0 below.
    model.BindHandle(static_cast<std::uint32_t>(slot + 1),
                     {textures.texels[slot].data(), TextureSet::IsArgb4444(slot)});
  }
  for (const auto& [state, value] : c.states) model.SetRenderState(state, value);
  // Set after the case's own states, so the texture slot decides the handle even if the list holds
  // one.
  model.SetRenderState(kStateTextureHandle, static_cast<std::uint32_t>(c.texture + 1));
  const Target target = image.For(c.viewport);
  // Counts are passed as the case states them, not taken from the vectors, so the wrong counts of
  // BadInputCases reach the model.
  if (c.indexed) {
    return model.DrawIndexedPrimitive(target, c.type, c.vertices.data(), c.vertexCount,
                                      c.indices.data(), c.indexCount);
  }
  return model.DrawPrimitive(target, c.type, c.vertices.data(), c.vertexCount);
}

// Compares the pixels outside the view port, row padding included. Both images must have the same
// pitch and 480 rows, since positions are worked out from the first one alone.
bool OutsideUnchanged(const TargetImage& before, const TargetImage& after, const RECT& viewport) {
  const auto same = [&](std::size_t at, std::size_t count) {
    return count == 0 || std::memcmp(before.pixels.data() + at, after.pixels.data() + at,
                                     count * sizeof(std::uint16_t)) == 0;
  };
  const std::size_t pitch = static_cast<std::size_t>(before.pitch);
  // The edges are clamped to the screen, so padding past column 639 counts as outside even when
  // the view port is wider.
  const std::size_t left = static_cast<std::size_t>(std::clamp(viewport.left, 0, 640));
  const std::size_t right = static_cast<std::size_t>(std::clamp(viewport.right, 0, 640));
  for (int y = 0; y < 480; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * pitch;
    // An empty or inverted view port has no inside, so its rows are compared in full.
    const bool inside = y >= viewport.top && y < viewport.bottom && left < right;
    if (!inside) {
      if (!same(row, pitch)) return false;
      continue;
    }
    // Compares the parts on both sides of the view port. With edges 16 and 528 and a pitch of 672
    // these are columns 0 to 15 and 528 to 671.
    if (!same(row, left) || !same(row + right, pitch - right)) return false;
  }
  return true;
}

}  // namespace device3d_model
