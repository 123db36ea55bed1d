// The 3-D device on a 640 x 480 target of each layout (its SSE2 span loops and its portable
// ones), beside SDL2's software SDL_RenderGeometry over an RGB565 surface, the screen driver's
// software path for the same lists (DrawPrimitivesEmu's core) and a memset of the covered
// pixels. Before any timing, every drawing of ours is checked against its committed frame sum,
// so an optimised build is shown to draw the pixels the debug build draws; a differing sum
// stops the program with an error. Inputs are built from a fixed seed before timing.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_table.h"
#include "drivers/screen/primitive_cores.h"
#include "host/device3d/device3d.h"
#include "host/device3d/raster_path.h"
#include "host/device3d/soft_device3d.h"

namespace {

// The workloads are laid out to fit this size. The line ends are also drawn from it, so a change
// alters the inputs as well as the committed sums.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The committed frame sums depend on the whole sequence of draws, so an extra draw anywhere in
// Inputs changes the rows built after it.
std::mt19937& Random() {
  static std::mt19937 engine(20261215);
  return engine;
}

// The engine's words are the same in every standard library; its distributions are not.
int Between(int lo, int hi) {
  // Both ends are included: Between(-3, 3) takes the word modulo 7 and adds it to -3. One engine
  // word is used per call, even when lo equals hi. hi must not be below lo.
  return lo + static_cast<int>(Random()() % static_cast<std::uint32_t>(hi - lo + 1));
}

// Alpha goes in the top byte, and a single draw fills the 24 colour bits. The default range gives
// opaque colours but still uses a word for the alpha.
std::uint32_t RandomColour(int alphaLo = 255, int alphaHi = 255) {
  return static_cast<std::uint32_t>(Between(alphaLo, alphaHi)) << 24 |
         static_cast<std::uint32_t>(Between(0, 0xFFFFFF));
}

// Depth 0.5 and reciprocal w 1 are the same for every vertex, so no workload has perspective.
D3DTLVERTEX Vertex(float x, float y, std::uint32_t colour, float tu = 0, float tv = 0) {
  return D3DTLVERTEX{x, y, 0.5f, 1.0f, colour, 0, tu, tv};
}

// What one row draws and how each renderer is set for it.
struct Workload {
  // Also the key into kGolden and the second half of each benchmark's name, so it must be unique
  // and have an entry there.
  const char* name = "";
  bool lines = false;
  // With lines set, each two vertices make a segment. Otherwise they are taken through indices, or
  // three at a time when indices is empty.
  std::vector<D3DTLVERTEX> vertices;
  std::vector<std::uint16_t> indices;
  // The device's states.
  std::uint32_t shade = 2;
  // Direct3D's numbers: 1 is zero, 2 is one, 5 is source alpha and 6 is one minus source alpha.
  // The defaults, one and zero, amount to a plain overwrite. For shade, 1 is flat and 2 Gouraud.
  std::uint32_t srcBlend = 2;
  std::uint32_t destBlend = 1;
  bool blend = false;
  int texture = -1;  // slot 0 A1R5G5B5, slot 2 A4R4G4B4
  // 1 is nearest and 2 linear, used for both magnifying and shrinking.
  std::uint32_t filter = 1;
  // 2 multiplies the texel's colour by the vertex colour; 4 multiplies the alphas too.
  std::uint32_t mapBlend = 2;
  // SDL's nearest blend mode.
  SDL_BlendMode sdlMode = SDL_BLENDMODE_NONE;
  // The pixels a draw writes (a pixel written twice counts twice).
  std::int64_t covered = 0;
};

// The light map's mesh: 34 x 22 vertices at 16-pixel steps from (16, 16), two triangles per cell.
template <class Colour>
void LightGrid(Workload& w, Colour colour) {
  // 33 x 21 cells give 1386 triangles. The mesh spans x 16 to 544 and y 16 to 352, inside the
  // target, and its texture coordinates run from 0 to 1 across the whole of it.
  constexpr int kColumns = 34;
  constexpr int kRows = 22;
  for (int j = 0; j < kRows; ++j) {
    for (int i = 0; i < kColumns; ++i) {
      w.vertices.push_back(Vertex(static_cast<float>(16 + 16 * i), static_cast<float>(16 + 16 * j),
                                  colour(), static_cast<float>(i) / (kColumns - 1),
                                  static_cast<float>(j) / (kRows - 1)));
    }
  }
  // The largest index is 21 * 34 + 33 = 747, well within 16 bits.
  const auto at = [](int x, int y) { return static_cast<std::uint16_t>(y * kColumns + x); };
  for (int j = 0; j + 1 < kRows; ++j) {
    for (int i = 0; i + 1 < kColumns; ++i) {
      // Both triangles use the diagonal from (i, j) to (i + 1, j + 1) and wind the same way. The
      // first cell gives 0, 1, 35 and 0, 35, 34.
      w.indices.insert(w.indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j),
                                         at(i + 1, j + 1), at(i, j + 1)});
    }
  }
}

// The constructor draws the texels first and then the rows in order. A new row that draws at
// random belongs at the end, or the rows after it change and their committed sums no longer hold.
// It also needs its own entry in kGolden.
struct Inputs {
  std::vector<Workload> rows;
  // Texels: random words, so both formats see every alpha.
  std::vector<std::uint16_t> texels1555 = std::vector<std::uint16_t>(256 * 256);
  std::vector<std::uint16_t> texels4444 = std::vector<std::uint16_t>(256 * 256);

  Inputs() {
    for (std::uint16_t& t : texels1555) t = static_cast<std::uint16_t>(Between(0, 0xFFFF));
    for (std::uint16_t& t : texels4444) t = static_cast<std::uint16_t>(Between(0, 0xFFFF));

    Workload flat;
    flat.name = "flat_grid";
    // One colour for all vertices, so it doesn't matter which vertex a flat triangle takes its
    // colour from, and no random word is used.
    LightGrid(flat, [] { return 0xFF3080C0u; });
    flat.shade = 1;
    rows.push_back(flat);

    Workload light;
    light.name = "gouraud_alpha_grid";
    // Alpha varies over its whole range from vertex to vertex, so both colour and blend weight
    // change along a span.
    LightGrid(light, [] { return RandomColour(0, 255); });
    light.srcBlend = 5;
    light.destBlend = 6;
    light.blend = true;
    light.sdlMode = SDL_BLENDMODE_BLEND;
    rows.push_back(light);

    Workload fan;
    fan.name = "additive_fan";
    constexpr int kSegments = 64;
    // The angle depends on k alone, so the edge two neighbouring triangles share has the same end
    // points in both. The colour is drawn at each call, so it differs across that edge. With
    // radius 220 the fan reaches y 20 to 460 and stays on the target.
    const auto rim = [](int k) {
      const double angle = 6.283185307179586 * k / kSegments;
      return Vertex(static_cast<float>(320 + 220 * std::cos(angle)),
                    static_cast<float>(240 + 220 * std::sin(angle)), RandomColour());
    };
    for (int k = 0; k < kSegments; ++k) {
      // Items in a braced list are evaluated from left to right, so the colours are drawn in a
      // fixed order: centre, rim(k), rim(k + 1). The result is a plain list of 192 vertices with
      // no indices.
      fan.vertices.insert(fan.vertices.end(),
                          {Vertex(320, 240, RandomColour()), rim(k), rim(k + 1)});
    }
    // Source one and destination one add the two colours. SDL's add mode also multiplies the
    // source by its alpha, which makes no difference here as the colours are opaque.
    fan.destBlend = 2;
    fan.blend = true;
    fan.sdlMode = SDL_BLENDMODE_ADD;
    rows.push_back(fan);

    Workload nearest;
    nearest.name = "texture_nearest";
    // Setting the top bit of each channel keeps it at 128 or more, so modulation darkens a texel
    // to about half at the most.
    LightGrid(nearest, [] { return RandomColour(255, 255) | 0xFF808080u; });
    nearest.texture = 0;
    nearest.srcBlend = 5;
    nearest.destBlend = 6;
    nearest.blend = true;
    nearest.sdlMode = SDL_BLENDMODE_BLEND;
    rows.push_back(nearest);

    Workload bilinear;
    bilinear.name = "texture_alpha_bilinear";
    LightGrid(bilinear, [] { return RandomColour(128, 255) | 0x00808080u; });
    bilinear.texture = 2;
    bilinear.filter = 2;
    // The vertex alphas, 128 to 255, have an effect through this mode, which multiplies them by
    // the texel's alpha.
    bilinear.mapBlend = 4;
    bilinear.srcBlend = 5;
    bilinear.destBlend = 6;
    bilinear.blend = true;
    bilinear.sdlMode = SDL_BLENDMODE_BLEND;
    rows.push_back(bilinear);

    // 2,000 triangles of a 50 x 20 mesh of 10-pixel cells, the inner vertices moved a little.
    Workload small;
    small.name = "small_triangles";
    // 51 x 21 vertices, 1071 in all. Those on the border are not moved, so the outline stays the
    // rectangle from (60, 100) to (560, 300). Triangles share vertices through the indices, so a
    // moved vertex moves for all its neighbours and opens no gap.
    for (int j = 0; j <= 20; ++j) {
      for (int i = 0; i <= 50; ++i) {
        const bool inner = i > 0 && i < 50 && j > 0 && j < 20;
        const int jx = inner ? Between(-3, 3) : 0;
        const int jy = inner ? Between(-3, 3) : 0;
        small.vertices.push_back(Vertex(static_cast<float>(60 + 10 * i + jx),
                                        static_cast<float>(100 + 10 * j + jy), RandomColour()));
      }
    }
    for (int j = 0; j < 20; ++j) {
      for (int i = 0; i < 50; ++i) {
        // A row holds 51 vertices for 50 cells, hence the step of 51.
        const auto at = [](int x, int y) { return static_cast<std::uint16_t>(y * 51 + x); };
        small.indices.insert(small.indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1),
                                                   at(i, j), at(i + 1, j + 1), at(i, j + 1)});
      }
    }
    rows.push_back(small);

    Workload lines;
    lines.name = "lines";
    lines.lines = true;
    lines.shade = 1;
    // 1024 end points make 512 separate lines.
    for (int k = 0; k < 512 * 2; ++k) {
      // Drawn one statement each: a call's arguments are evaluated in no fixed order, and the
      // committed sums are of y drawn before x.
      const int y = Between(0, kHeight - 1);
      const int x = Between(0, kWidth - 1);
      lines.vertices.push_back(Vertex(static_cast<float>(x), static_cast<float>(y), 0xFFFFFFFF));
    }
    rows.push_back(lines);
  }
};

const Inputs& Shared() {
  static const Inputs inputs;
  return inputs;
}

// A target of one layout with a fixed pattern, so blends read varied pixels.
struct Image {
  // The pattern takes nothing from Random(), so making an Image doesn't disturb the inputs. Values
  // wrap at 16 bits; pixel (1, 0) is 481 and pixel (0, 1) is 1313.
  std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(kWidth * kHeight);
  host::DeviceLayout layout;
  explicit Image(host::DeviceLayout l) : layout(l) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        pixels[y * kWidth + x] = static_cast<std::uint16_t>((x * 37 + y * 101) * 13);
      }
    }
    // This layout has 15 colour bits, so the top bit starts clear.
    if (layout == host::DeviceLayout::kRgb555) {
      for (std::uint16_t& p : pixels) p &= 0x7FFF;
    }
  }
  // The result points into pixels, so it is valid while this Image lives.
  host::DeviceTarget Target() {
    return host::DeviceTarget{pixels.data(), kWidth, kWidth, kHeight, layout};
  }
  std::uint64_t Sum() const {  // FNV-1a over the words, low byte first
    // Taking bytes by shifting, not from memory, gives the same sum on machines of either byte
    // order. Each step is reversible, so two frames that differ in a single byte have different
    // sums.
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::uint16_t p : pixels) {
      for (int shift : {0, 8}) {
        h ^= static_cast<std::uint8_t>(p >> shift);
        h *= 0x100000001B3ull;
      }
    }
    return h;
  }
};

// The CPU device with the four textures the screen libraries make, set for one workload.
class Device {
 public:
  // Keeps a reference to the workload, which must outlive the device. Textures and states are set
  // here once, and Draw submits nothing but geometry, so the timed loops don't include the setup.
  explicit Device(const Workload& w) : w_(w) {
    const Inputs& in = Shared();
    std::uint32_t handles[4] = {};
    for (int slot = 0; slot < 4; ++slot) {
      // Slots 0 and 1 share the A1R5G5B5 words, slots 2 and 3 the A4R4G4B4 ones. Workload::texture
      // picks among these.
      const bool argb4444 = slot >= 2;
      std::uint16_t* texels =
          const_cast<std::uint16_t*>(argb4444 ? in.texels4444.data() : in.texels1555.data());
      host::TextureSlot* made = device_.CreateTexture(
          argb4444 ? host::SoftDevice3D::Argb4444() : host::SoftDevice3D::Argb1555(), texels);
      // A texture that could not be made gets handle 0, the value used for no texture.
      handles[slot] = made != nullptr ? device_.TextureHandle(made) : 0;
    }
    device_.BeginScene();
    device_.SetRenderState(host::kStateTextureHandle, w.texture >= 0 ? handles[w.texture] : 0);
    device_.SetRenderState(host::kStateShadeMode, w.shade);
    device_.SetRenderState(host::kStateTextureMag, w.filter);
    device_.SetRenderState(host::kStateTextureMin, w.filter);
    device_.SetRenderState(host::kStateSourceBlend, w.srcBlend);
    device_.SetRenderState(host::kStateDestBlend, w.destBlend);
    device_.SetRenderState(host::kStateTextureMapBlend, w.mapBlend);
    // 1 is Direct3D's value for no culling, so triangles are drawn whichever way they wind.
    device_.SetRenderState(host::kStateCullMode, 1);
    device_.SetRenderState(host::kStateAlphaBlendEnable, w.blend ? 1 : 0);
  }

  // vertices must hold as many entries as the workload, because the count comes from there. Lines
  // are tested first, then the missing indices select the plain triangle list.
  host::DeviceResult Draw(const host::DeviceTarget& target, const D3DTLVERTEX* vertices) {
    const auto* v = reinterpret_cast<const host::DeviceVertex*>(vertices);
    const auto count = static_cast<std::int32_t>(w_.vertices.size());
    if (w_.lines) return device_.DrawPrimitive(target, host::PrimitiveType::kLineList, v, count);
    if (w_.indices.empty()) {
      return device_.DrawPrimitive(target, host::PrimitiveType::kTriangleList, v, count);
    }
    return device_.DrawIndexedPrimitive(target, host::PrimitiveType::kTriangleList, v, count,
                                        w_.indices.data(),
                                        static_cast<std::int32_t>(w_.indices.size()));
  }

 private:
  const Workload& w_;
  host::SoftDevice3D device_;
};

// Draw reinterprets one type as the other. This checks the size alone; the fields must also match
// in order and type.
static_assert(sizeof(host::DeviceVertex) == sizeof(D3DTLVERTEX));

// Writes counted: blue 1 added over black for every pixel a draw writes.
std::int64_t CountCovered(const Workload& w) {
  // The copy keeps the geometry but drops everything that would change the value added: flat
  // shade, no texture, one plus one.
  Workload count = w;
  count.shade = 1;
  count.texture = -1;
  count.srcBlend = 2;
  count.destBlend = 2;
  count.blend = true;
  // Blue 8 of 255 is 1 in the five-bit field, so each write adds one and a pixel written twice
  // reads 2. The field holds counts up to 31.
  for (D3DTLVERTEX& v : count.vertices) v.color = 0xFF000008;
  Image zero(host::DeviceLayout::kRgb565);
  std::fill(zero.pixels.begin(), zero.pixels.end(), 0);
  Device device(count);
  device.Draw(zero.Target(), count.vertices.data());
  std::int64_t covered = 0;
  for (std::uint16_t p : zero.pixels) covered += p & 0x1F;
  return covered;
}

// The software path's list for a workload: its nearest fields (flat or Gouraud, the blend pair,
// the texture's words as they are).
PrimitiveList EmuList(const Workload& w, const D3DTLVERTEX* vertices) {
  const Inputs& in = Shared();
  // The list owns nothing. It points into the workload and the shared texels, which must live
  // until the drawing is done.
  PrimitiveList list{};
  list.shadeMode = static_cast<std::int32_t>(w.shade);
  list.cullMode = 1;
  list.texture = w.texture < 0 ? 0
                               : reinterpret_cast<std::intptr_t>(
                                     w.texture >= 2 ? in.texels4444.data() : in.texels1555.data());
  // Blending off is written as the factors one and zero, a plain overwrite, since no separate
  // enable is set in the list. The filter and the texture blend mode are not passed on either, so
  // the textured rows do different work here than on the device.
  list.srcBlend = w.blend ? static_cast<std::int32_t>(w.srcBlend) : 2;
  list.destBlend = w.blend ? static_cast<std::int32_t>(w.destBlend) : 1;
  list.vertices = const_cast<D3DTLVERTEX*>(vertices);
  list.vertexCount = static_cast<std::int32_t>(w.vertices.size());
  list.indices = w.indices.empty() ? nullptr : const_cast<std::uint16_t*>(w.indices.data());
  list.indexCount = static_cast<std::int32_t>(w.indices.size());
  return list;
}

constexpr RECT kWhole{0, 0, kWidth, kHeight};

void DrawEmu(Image& image, const Workload& w) {
  // Width is given again as the fourth value, as the image's rows have no padding. The lock and
  // list are rebuilt for each draw and so fall inside the timing, a small fixed cost.
  LockInfo lock{nullptr, kWidth, kHeight, kWidth, image.pixels.data()};
  const PrimitiveList list = EmuList(w, w.vertices.data());
  if (w.lines) {
    screen::DrawLineList<screen::Rgb565>(&lock, &list, false, &kWhole);
  } else {
    screen::RasterizeList<screen::Rgb565>(&lock, &list, &kWhole);
  }
}

// Committed frame sums: one draw of each row over the pattern target. Both span paths must give
// the device's sums; the software path has its own.
struct Golden {
  const char* row;
  std::uint64_t device565;
  std::uint64_t device555;
  std::uint64_t emu565;
};

// One entry per workload, matched by name. A change to the inputs, to the target's pattern or to
// the pixels drawn needs new sums. For flat_grid the device and the software path have the same
// RGB565 sum; in the other rows the two differ.
constexpr Golden kGolden[] = {
    {"flat_grid", 0x7434C2FF98F5A317ull, 0xEA7AEBCEC50A7297ull, 0x7434C2FF98F5A317ull},
    {"gouraud_alpha_grid", 0xAE3E71E9D92C12BAull, 0x74316AC50DEE2F74ull, 0xD221205A967E96FDull},
    {"additive_fan", 0xD82509B3476FEA78ull, 0x38ADB15E9BFCFA89ull, 0x086925CD63620D2Full},
    {"texture_nearest", 0x02808AB48A3629DEull, 0x7FB6A195FFA276C8ull, 0x84B7C590EA4715BDull},
    {"texture_alpha_bilinear", 0x098C04B270994EE6ull, 0x768C847C2AE875F4ull, 0xA683124673B0C6BDull},
    {"small_triangles", 0x737CD6867577527Dull, 0x1F46FAC30FE8450Bull, 0xF8FCBC368C9F1AA0ull},
    {"lines", 0x17A5CC1A394E3F45ull, 0xD1167CCFF31592C5ull, 0x17138D89DFD18F85ull},
};

// Null when the name has no entry, which CheckFrameSums treats as a failure.
const Golden* FindGolden(const char* row) {
  for (const Golden& g : kGolden) {
    if (std::strcmp(g.row, row) == 0) return &g;
  }
  return nullptr;
}

// Prints the sum that was drawn beside the expected one, so the message holds the value needed
// when a change to the drawing is intended.
bool SumMatches(const char* what, const char* row, std::uint64_t sum, std::uint64_t golden) {
  if (sum == golden) return true;
  std::fprintf(stderr,
               "device3d_bench: %s %s drew frame sum 0x%016" PRIX64
               ", the committed sum is 0x%016" PRIX64 "\n",
               what, row, sum, golden);
  return false;
}

// Every drawing of ours against its committed sum; false (after naming each difference) when any
// differs.
bool CheckFrameSums() {
  bool good = true;
  for (const Workload& w : Shared().rows) {
    const Golden* golden = FindGolden(w.name);
    if (golden == nullptr) {
      std::fprintf(stderr, "device3d_bench: no committed sum for %s\n", w.name);
      good = false;
      continue;
    }
    for (bool portable : {false, true}) {
      host::UsePortableDeviceSpansForTests(portable);
      for (host::DeviceLayout layout : {host::DeviceLayout::kRgb565, host::DeviceLayout::kRgb555}) {
        // A fresh target and device for each combination. A blend depends on what is already
        // there, so the sum stands for exactly one draw over the pattern.
        Image image(layout);
        Device device(w);
        if (device.Draw(image.Target(), w.vertices.data()) != host::kDeviceOk) {
          std::fprintf(stderr, "device3d_bench: the device refused %s\n", w.name);
          good = false;
        }
        const bool rgb565 = layout == host::DeviceLayout::kRgb565;
        const std::string what = std::string("device ") + (rgb565 ? "RGB565" : "RGB555") +
                                 (portable ? " portable" : " SSE2");
        // SumMatches comes before && good so that it runs, and prints, even after an earlier
        // failure. With the operands swapped, just the first difference would be reported.
        good = SumMatches(what.c_str(), w.name, image.Sum(),
                          rgb565 ? golden->device565 : golden->device555) &&
               good;
      }
    }
    // Leaves the switch as the benchmarks and the next check expect it.
    host::UsePortableDeviceSpansForTests(false);
    Image emu(host::DeviceLayout::kRgb565);
    DrawEmu(emu, w);
    good = SumMatches("software path", w.name, emu.Sum(), golden->emu565) && good;
  }
  return good;
}

void OursDevice(benchmark::State& state, const Workload& w, host::DeviceLayout layout,
                bool portable) {
  host::UsePortableDeviceSpansForTests(portable);
  // Asked after the switch is set to false, so a no means the build lacks these loops. The row is
  // then skipped, or portable times would appear under an SSE2 name.
  if (portable == false && !host::UseSse2DeviceSpans()) {
    state.SkipWithError("this build has no SSE2 span loops");
    return;
  }
  // Iterations draw over their own result, and blended rows therefore read changing pixels. The
  // committed sums cover the first draw.
  Image image(layout);
  Device device(w);
  const host::DeviceTarget target = image.Target();
  for (auto _ : state) {
    // The result is not tested here, because CheckFrameSums has already seen the device accept
    // this workload for each layout and span path.
    device.Draw(target, w.vertices.data());
    benchmark::ClobberMemory();
  }
  host::UsePortableDeviceSpansForTests(false);
  state.SetItemsProcessed(state.iterations() * w.covered);
}

// Uses the device's pixel count for its items, though this path may cover slightly different
// pixels, so that the rates share one base.
void OursSoftware(benchmark::State& state, const Workload& w) {
  Image image(host::DeviceLayout::kRgb565);
  for (auto _ : state) {
    DrawEmu(image, w);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * w.covered);
}

// The limit: as many pixels as the row writes, set by memset.
void Memset(benchmark::State& state, const Workload& w) {
  Image image(host::DeviceLayout::kRgb565);
  const auto bytes = static_cast<std::size_t>(w.covered) * sizeof(std::uint16_t);
  // At least one element, so that data() is a real address even if a row covers no pixels.
  std::vector<std::uint16_t> room(static_cast<std::size_t>(std::max<std::int64_t>(w.covered, 1)));
  for (auto _ : state) {
    // The bytes form one unbroken run with no spans to set up and nothing to read, which is why
    // the row serves as a limit.
    std::memset(room.data(), 0x42, bytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * w.covered);
}

// SDL's software renderer on an RGB565 surface; the video subsystem is not needed.
class SdlTarget {
 public:
  // Each step depends on the one before: without a surface no renderer is asked for, and callers
  // need test renderer() alone.
  SdlTarget()
      : surface_(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 16, SDL_PIXELFORMAT_RGB565),
                 &SDL_FreeSurface),
        renderer_(surface_ ? SDL_CreateSoftwareRenderer(surface_.get()) : nullptr,
                  &SDL_DestroyRenderer) {}
  SDL_Renderer* renderer() const { return renderer_.get(); }

  // A 256 x 256 ARGB4444 texture (SDL has no modulate-alpha of A1R5G5B5 or A4R4G4B4 texels of
  // its own: the nearest is an ARGB4444 texture blended by its alpha).
  SDL_Texture* Texture(bool bilinear) {
    if (!renderer_) return nullptr;
    // The textured rows all use the A4R4G4B4 words here, including texture_nearest, whose device
    // row reads A1R5G5B5. The target keeps ownership of the texture, and a second call replaces
    // it.
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB4444,
                                     SDL_TEXTUREACCESS_STATIC, 256, 256));
    if (texture_) {
      SDL_UpdateTexture(texture_.get(), nullptr, Shared().texels4444.data(), 256 * 2);
      SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(texture_.get(),
                              bilinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    return texture_.get();
  }

 private:
  // The order matters: members are destroyed from last to first, so the texture goes before its
  // renderer, and the renderer before the surface it draws on.
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface_;
  std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> renderer_;
  std::unique_ptr<SDL_Texture, decltype(&SDL_DestroyTexture)> texture_{nullptr,
                                                                       &SDL_DestroyTexture};
};

void Sdl(benchmark::State& state, const Workload& w) {
  SdlTarget target;
  if (target.renderer() == nullptr) {
    state.SkipWithError("SDL could not make a software renderer");
    return;
  }
  // Applies to lines and untextured triangles. For textured ones SDL uses the texture's own blend
  // mode, set in Texture.
  SDL_SetRenderDrawBlendMode(target.renderer(), w.sdlMode);
  if (w.lines) {
    SDL_SetRenderDrawColor(target.renderer(), 255, 255, 255, 255);
    for (auto _ : state) {
      // One call for each pair, since SDL's call for many points would join them into a single
      // connected line.
      for (std::size_t k = 0; k + 1 < w.vertices.size(); k += 2) {
        SDL_RenderDrawLineF(target.renderer(), w.vertices[k].sx, w.vertices[k].sy,
                            w.vertices[k + 1].sx, w.vertices[k + 1].sy);
      }
      // SDL may queue drawing commands. The flush makes it do the drawing inside the iteration
      // being timed.
      SDL_RenderFlush(target.renderer());
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * w.covered);
    return;
  }
  SDL_Texture* texture = w.texture >= 0 ? target.Texture(w.filter == 2) : nullptr;
  std::vector<SDL_Vertex> vertices;
  for (const D3DTLVERTEX& v : w.vertices) {
    // SDL interpolates vertex colours and has no flat mode, so a flat row gets its first vertex's
    // colour everywhere. That equals the device's result for flat_grid, where all colours are the
    // same.
    const std::uint32_t c = w.shade == 1 ? w.vertices[0].color : v.color;
    vertices.push_back(SDL_Vertex{SDL_FPoint{v.sx, v.sy},
                                  SDL_Color{static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                                            static_cast<Uint8>(c), static_cast<Uint8>(c >> 24)},
                                  SDL_FPoint{v.tu, v.tv}});
  }
  // SDL takes these indices as int, so they are widened once, ahead of the timing. An empty list
  // is passed as null, and SDL then takes the vertices three at a time.
  const std::vector<int> indices(w.indices.begin(), w.indices.end());
  for (auto _ : state) {
    SDL_RenderGeometry(
        target.renderer(), texture, vertices.data(), static_cast<int>(vertices.size()),
        indices.empty() ? nullptr : indices.data(), static_cast<int>(indices.size()));
    SDL_RenderFlush(target.renderer());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * w.covered);
}

// Gives names such as sdl/flat_grid, which link a timed row to its place in the table.
std::string Name(const char* renderer, const Workload& w) {
  return std::string(renderer) + "/" + w.name;
}

// Names outlive the reporter's table, which keeps pointers to them.
std::vector<std::string>& Names() {
  static std::vector<std::string> names;
  return names;
}

// The pointer stays good while the vector keeps its storage. Growth could move the strings, and
// short ones hold their text inside themselves, so space must be reserved before the first call.
const char* Keep(std::string name) {
  Names().push_back(std::move(name));
  return Names().back().c_str();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  Inputs& in = const_cast<Inputs&>(Shared());
  for (Workload& w : in.rows) w.covered = CountCovered(w);
  // A failed check ends the program with 1, so figures are never printed for drawings that differ
  // from the committed ones.
  if (!CheckFrameSums()) {
    std::fprintf(stderr, "device3d_bench: frame sums differ from the committed ones; no timing\n");
    return 1;
  }

  // Each row keeps seven names. Reserving eight leaves room, so no push reallocates; raise this if
  // a row gets more than eight.
  Names().reserve(in.rows.size() * 8);
  std::vector<qrvbench::Comparison> comparisons;
  const auto add = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMicrosecond);
  };
  // The lambdas below hold w by reference and run after this loop has ended. That works because w
  // is an element of the static inputs, not a local, and in.rows must not be resized from here on.
  for (const Workload& w : in.rows) {
    const char* sse2 = Keep(Name("device565_sse2", w));
    const char* portable = Keep(Name("device565_portable", w));
    const char* sse2555 = Keep(Name("device555_sse2", w));
    const char* portable555 = Keep(Name("device555_portable", w));
    const char* sdl = Keep(Name("sdl", w));
    const char* emu = Keep(Name("software", w));
    const char* memset = Keep(Name("limit_memset", w));
    add(sse2, [&w](benchmark::State& s) { OursDevice(s, w, host::DeviceLayout::kRgb565, false); });
    add(portable,
        [&w](benchmark::State& s) { OursDevice(s, w, host::DeviceLayout::kRgb565, true); });
    add(sse2555,
        [&w](benchmark::State& s) { OursDevice(s, w, host::DeviceLayout::kRgb555, false); });
    add(portable555,
        [&w](benchmark::State& s) { OursDevice(s, w, host::DeviceLayout::kRgb555, true); });
    add(sdl, [&w](benchmark::State& s) { Sdl(s, w); });
    add(emu, [&w](benchmark::State& s) { OursSoftware(s, w); });
    add(memset, [&w](benchmark::State& s) { Memset(s, w); });
    // The SSE2 loops are compared with SDL, the software path and the memset limit, and the
    // portable ones with SDL. The last pair sets our two RGB555 paths against each other.
    comparisons.push_back({sse2, w.name, sdl});
    comparisons.push_back({portable, w.name, sdl});
    comparisons.push_back({sse2, w.name, emu});
    comparisons.push_back({sse2, w.name, memset});
    comparisons.push_back({sse2555, w.name, portable555});
  }
  qrvbench::RatioReporter reporter(
      "device / theirs, time per draw of each workload", comparisons,
      "The blend goal is at most half SDL's time: a ratio of 0.50 or less against sdl/<row>.");
  // The reporter gets the finished comparison list, so rows have to be added before it is made.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
