// The software rasteriser and lines on a 640x480 RGB565 target through the view (16, 16) -
// (528, 336), beside SDL2's software renderer, pixman's triangles and a memset of the covered
// pixels. Every row counts the pixels its workload covers; a table of ours / theirs time
// ratios follows the figures. Inputs are random with a fixed seed and built before timing.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/ratio_table.h"
#include "drivers/screen/primitive_cores.h"

namespace {

using Layout = screen::Rgb565;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The right and bottom edges are exclusive, so the view is 512 x 320 = 163840 pixels, which the 32
// x 20 grid of 16-pixel cells fills exactly.
constexpr RECT kView{16, 16, 528, 336};
// The grid: 32 x 20 cells of 16 x 16 pixels, two triangles each.
constexpr int kColumns = 32;
constexpr int kRows = 20;
constexpr int kCell = 16;

// One engine serves all the inputs, so their values depend on the order of the draws: an extra
// draw shifts every value drawn after it.
std::mt19937& Random() {
  static std::mt19937 engine(20260426);
  return engine;
}

// Both ends are included, so a pixel position must be drawn up to right - 1 or bottom - 1.
int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Random()); }

// A 640x480 target with the lock record that describes it. `pixels` must stay declared before
// `lock`, whose initialiser takes the buffer's address; a copied Image would still point at the
// pixels of the first one.
struct Image {
  std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(kWidth * kHeight, 0x1234);
  LockInfo lock{nullptr, kWidth, kHeight, kWidth, pixels.data()};
};

// A workload: the list and the pixels a draw of it covers.
struct Geometry {
  std::vector<D3DTLVERTEX> vertices;
  // Empty means that every three vertices in turn form a triangle.
  std::vector<std::uint16_t> indices;
  PrimitiveList list{0, 1, 1, 0, 0, 0, 2, 1, nullptr, nullptr};
  std::int64_t covered = 0;

  // Call this once the vertices and indices are complete: the list keeps raw pointers into both
  // vectors, which a later insertion could leave dangling. The count comes from a real draw with a
  // changed copy of the list, so it follows the rasteriser's own rule for edges, and the texture,
  // shading and blending of the workload have no influence on it.
  void Finish() {
    list.vertices = vertices.data();
    list.vertexCount = static_cast<std::int32_t>(vertices.size());
    list.indices = indices.empty() ? nullptr : indices.data();
    list.indexCount = static_cast<std::int32_t>(indices.size());
    // Pixels written: blue 1 added over zero counts every write.
    Image zero;
    // An Image starts at 0x1234, whose low five bits would add 20 to the count for each pixel.
    std::fill(zero.pixels.begin(), zero.pixels.end(), 0);
    PrimitiveList count = list;
    count.texture = 0;
    count.shadeMode = 1;
    count.srcBlend = 2;
    count.destBlend = 2;
    std::vector<D3DTLVERTEX> blue = vertices;
    // Blue 8 of 255 becomes 8 >> 3 = 1 in the five-bit channel, so a pixel written three times
    // holds 3. The count is exact while no pixel is written more than 31 times; the small
    // triangles, 8000 with an area of 8 each, average about 0.4 writes per pixel.
    for (D3DTLVERTEX& v : blue) v.color = 0xFF000008;
    count.vertices = blue.data();
    screen::RasterizeList<Layout>(&zero.lock, &count, &kView);
    covered = 0;
    for (std::uint16_t pixel : zero.pixels) covered += pixel & 0x1F;
  }
};

// Depth and rhw are the same for every vertex, so workloads differ just in position, colour and
// texture coordinates.
D3DTLVERTEX Vertex(float x, float y, std::uint32_t colour, float tu = 0, float tv = 0) {
  return D3DTLVERTEX{x, y, 0.5f, 1.0f, colour, 0, tu, tv};
}

// The grid over the view; `colour` gives each vertex its colour.
template <class Colour>
Geometry Grid(Colour colour) {
  // Neighbouring cells share their corners: 33 x 21 = 693 vertices serve 1280 triangles through
  // 3840 indices. `colour` is called once per vertex, row by row, and the texture coordinates run
  // from 0 to 1 over the whole view, so the texture is shown once.
  Geometry g;
  for (int j = 0; j <= kRows; ++j) {
    for (int i = 0; i <= kColumns; ++i) {
      g.vertices.push_back(Vertex(static_cast<float>(kView.left + i * kCell),
                                  static_cast<float>(kView.top + j * kCell), colour(),
                                  static_cast<float>(i) / kColumns, static_cast<float>(j) / kRows));
    }
  }
  for (int j = 0; j < kRows; ++j) {
    for (int i = 0; i < kColumns; ++i) {
      // A row has 33 vertices, one more than its cells, so at(1, 1) is 34. The largest index,
      // at(32, 20) = 692, fits 16 bits easily.
      const auto at = [](int x, int y) {
        return static_cast<std::uint16_t>(y * (kColumns + 1) + x);
      };
      // Both triangles share the diagonal from top left to bottom right and have the same winding;
      // cell (0, 0) gives 0, 1, 34 and 0, 34, 33.
      g.indices.insert(g.indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j),
                                         at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  return g;
}

// The member initialisers run in declaration order before the constructor's body, so the random
// colours of gouraudAlphaGrid are drawn before the texels, triangles and line points. Lists hold
// addresses of the vectors in here, so the object is built once, in place, and then left
// unchanged.
struct Inputs {
  Geometry flatGrid = Grid([] { return 0xFF3080C0u; });
  Geometry twoTriangles;
  Geometry smallTriangles;
  Geometry gouraudAlphaGrid = Grid([] {
    return static_cast<std::uint32_t>(Between(0, 255)) << 24 |
           static_cast<std::uint32_t>(Between(0, 0xFFFFFF));
  });
  Geometry texturedGrid = Grid([] { return 0xFFFFFFFFu; });
  Geometry additiveGrid = Grid([] { return 0xFFFFFFFFu; });
  // The size must match the 256 x 256 texture that SdlTarget uploads from this buffer.
  std::vector<std::uint16_t> texels = std::vector<std::uint16_t>(256 * 256);
  std::vector<D3DTLVERTEX> linePoints;
  PrimitiveList lines{0, 1, 1, -1, 0, 0, 2, 1, nullptr, nullptr};
  std::int64_t linePixels = 0;

  Inputs() {
    for (std::uint16_t& texel : texels) texel = static_cast<std::uint16_t>(Between(1, 0xFFFF));
    const float l = kView.left, t = kView.top, r = kView.right, b = kView.bottom;
    // The same diagonal and winding as a grid cell, stretched over the whole view, so nearly all
    // the work is filling rather than set-up.
    twoTriangles.vertices = {Vertex(l, t, 0xFF3080C0), Vertex(r, t, 0xFF3080C0),
                             Vertex(r, b, 0xFF3080C0), Vertex(l, t, 0xFF3080C0),
                             Vertex(r, b, 0xFF3080C0), Vertex(l, b, 0xFF3080C0)};
    for (int k = 0; k < 8000; ++k) {
      // The offset of 5 keeps the far corners inside: x is at most 523 and x + 4 at most 527,
      // below the exclusive edge 528. No small triangle is clipped.
      const float x = static_cast<float>(Between(kView.left, kView.right - 5));
      const float y = static_cast<float>(Between(kView.top, kView.bottom - 5));
      smallTriangles.vertices.insert(
          smallTriangles.vertices.end(),
          {Vertex(x, y, 0xFF3080C0), Vertex(x + 4, y, 0xFF3080C0), Vertex(x, y + 4, 0xFF3080C0)});
    }
    flatGrid.Finish();
    twoTriangles.Finish();
    smallTriangles.Finish();
    // These settings make the blended Gouraud workload, whose counterpart is drawn with
    // SDL_BLENDMODE_BLEND. Finish overrides them in its counting copy, so setting them before it
    // does not alter the count.
    gouraudAlphaGrid.list.shadeMode = 2;
    gouraudAlphaGrid.list.srcBlend = 5;
    gouraudAlphaGrid.list.destBlend = 6;
    gouraudAlphaGrid.Finish();
    texturedGrid.list.shadeMode = 2;
    texturedGrid.Finish();
    // The list carries the texels' bare address, so `texels` must not be reallocated from here on.
    texturedGrid.list.texture = reinterpret_cast<std::intptr_t>(texels.data());
    additiveGrid.list.destBlend = 2;
    additiveGrid.Finish();
    additiveGrid.list.texture = reinterpret_cast<std::intptr_t>(texels.data());
    // 2001 points make 2000 joined segments.
    for (int k = 0; k <= 2000; ++k) {
      linePoints.push_back(Vertex(static_cast<float>(Between(kView.left, kView.right - 1)),
                                  static_cast<float>(Between(kView.top, kView.bottom - 1)),
                                  0xFFFFFFFF));
    }
    // Taken after the last push_back, since growth of the vector moves its elements.
    lines.vertices = linePoints.data();
    lines.vertexCount = static_cast<std::int32_t>(linePoints.size());
    for (std::size_t k = 0; k + 1 < linePoints.size(); ++k) {
      // A segment counts its steps along the longer axis: from (20, 20) to (30, 24) that is 10
      // pixels. The shared end point is thus counted once, with the segment that starts there.
      linePixels += std::max(std::abs(static_cast<int>(linePoints[k + 1].sx - linePoints[k].sx)),
                             std::abs(static_cast<int>(linePoints[k + 1].sy - linePoints[k].sy)));
    }
  }
};

// Built on the first call and kept until the program ends, so the benchmarks can hold references
// into it. main calls it before it registers anything, which keeps the building out of the
// timings.
const Inputs& Shared() {
  static const Inputs inputs;
  return inputs;
}

// The target is not cleared between turns, so a blended workload draws over the result of the turn
// before. Items are covered pixels, which makes the reported rate pixels per second.
void Ours(benchmark::State& state, const Geometry& g) {
  Image target;
  for (auto _ : state) {
    screen::RasterizeList<Layout>(&target.lock, &g.list, &kView);
    // Makes the compiler treat the pixels as read, so that it cannot drop the writes.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * g.covered);
}

void OursLines(benchmark::State& state) {
  const Inputs& in = Shared();
  Image target;
  for (auto _ : state) {
    screen::DrawLineList<Layout>(&target.lock, &in.lines, true, &kView);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * in.linePixels);
}

// The limit: every covered pixel of the view written once, span by span.
void Memset(benchmark::State& state) {
  Image target;
  const std::int64_t covered = Shared().twoTriangles.covered;
  for (auto _ : state) {
    for (int y = kView.top; y < kView.bottom; ++y) {
      // memset counts bytes: 512 pixels are 1024 bytes. Each row needs its own call because the
      // rows start 640 pixels apart.
      std::memset(&target.pixels[y * kWidth + kView.left], 0x42,
                  (kView.right - kView.left) * sizeof(std::uint16_t));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * covered);
}

// SDL's software renderer on an RGB565 surface; the video subsystem is not needed.
class SdlTarget {
 public:
  // If the surface or the renderer cannot be made, renderer() returns null, and the benchmarks
  // check that before they draw.
  SdlTarget()
      : surface_(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 16, SDL_PIXELFORMAT_RGB565),
                 &SDL_FreeSurface),
        renderer_(surface_ ? SDL_CreateSoftwareRenderer(surface_.get()) : nullptr,
                  &SDL_DestroyRenderer) {
    if (renderer_) {
      const SDL_Rect clip{kView.left, kView.top, kView.right - kView.left,
                          kView.bottom - kView.top};
      SDL_RenderSetClipRect(renderer_.get(), &clip);
    }
  }
  SDL_Renderer* renderer() const { return renderer_.get(); }

  // A 256 x 256 RGB565 texture of the inputs' texels.
  SDL_Texture* Texture(SDL_BlendMode mode) {
    if (!renderer_) return nullptr;
    // The target owns the texture; another call frees the one returned before.
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB565,
                                     SDL_TEXTUREACCESS_STATIC, 256, 256));
    if (texture_) {
      // SDL takes the pitch in bytes, hence two per texel.
      SDL_UpdateTexture(texture_.get(), nullptr, Shared().texels.data(), 256 * 2);
      SDL_SetTextureBlendMode(texture_.get(), mode);
    }
    return texture_.get();
  }

 private:
  // The order of these members matters: they are destroyed in reverse, the texture before its
  // renderer and the renderer before the surface it draws on.
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface_;
  std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> renderer_;
  std::unique_ptr<SDL_Texture, decltype(&SDL_DestroyTexture)> texture_{nullptr,
                                                                       &SDL_DestroyTexture};
};

// Draws the same vertices and indices as Ours, converted to SDL's types before the timed loop, and
// divides by the same pixel count.
void SdlGeometry(benchmark::State& state, const Geometry& g, SDL_BlendMode mode, bool textured) {
  SdlTarget target;
  if (target.renderer() == nullptr) {
    state.SkipWithError("SDL could not make a software renderer");
    return;
  }
  SDL_Texture* texture = textured ? target.Texture(mode) : nullptr;
  // SDL takes the blend mode from the texture when there is one and from the renderer otherwise,
  // so both are set.
  SDL_SetRenderDrawBlendMode(target.renderer(), mode);
  std::vector<SDL_Vertex> vertices;
  for (const D3DTLVERTEX& v : g.vertices) {
    // The packed colour has alpha in the top byte: 0xFF3080C0 becomes red 0x30, green 0x80, blue
    // 0xC0 and alpha 0xFF.
    vertices.push_back(
        SDL_Vertex{SDL_FPoint{v.sx, v.sy},
                   SDL_Color{static_cast<Uint8>(v.color >> 16), static_cast<Uint8>(v.color >> 8),
                             static_cast<Uint8>(v.color), static_cast<Uint8>(v.color >> 24)},
                   SDL_FPoint{v.tu, v.tv}});
  }
  const std::vector<int> indices(g.indices.begin(), g.indices.end());
  for (auto _ : state) {
    SDL_RenderGeometry(
        target.renderer(), texture, vertices.data(), static_cast<int>(vertices.size()),
        indices.empty() ? nullptr : indices.data(), static_cast<int>(indices.size()));
    // SDL queues draw commands; without the flush the loop could time the queueing instead of the
    // drawing.
    SDL_RenderFlush(target.renderer());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * g.covered);
}

void SdlLines(benchmark::State& state) {
  const Inputs& in = Shared();
  SdlTarget target;
  if (target.renderer() == nullptr) {
    state.SkipWithError("SDL could not make a software renderer");
    return;
  }
  SDL_SetRenderDrawBlendMode(target.renderer(), SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(target.renderer(), 255, 255, 255, 255);
  std::vector<SDL_Point> points;
  for (const D3DTLVERTEX& v : in.linePoints) {
    // The points were drawn as whole numbers, so the casts lose nothing.
    points.push_back(SDL_Point{static_cast<int>(v.sx), static_cast<int>(v.sy)});
  }
  for (auto _ : state) {
    SDL_RenderDrawLines(target.renderer(), points.data(), static_cast<int>(points.size()));
    SDL_RenderFlush(target.renderer());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * in.linePixels);
}

// pixman: an opaque solid source composited OVER through the triangles' a1 coverage.
void PixmanTriangles(benchmark::State& state, const Geometry& g) {
  // pixman draws straight into this buffer without owning it, so `target` is declared before `dst`
  // and outlives it.
  Image target;
  std::unique_ptr<pixman_image_t, decltype(&pixman_image_unref)> dst(
      pixman_image_create_bits(PIXMAN_r5g6b5, kWidth, kHeight,
                               reinterpret_cast<std::uint32_t*>(target.pixels.data()), kWidth * 2),
      &pixman_image_unref);
  // pixman's channels have 16 bits; the top bytes match the 0xFF3080C0 of the flat workloads.
  const pixman_color_t colour{0x3000, 0x8000, 0xC000, 0xFFFF};
  std::unique_ptr<pixman_image_t, decltype(&pixman_image_unref)> solid(
      pixman_image_create_solid_fill(&colour), &pixman_image_unref);
  std::vector<pixman_triangle_t> triangles;
  const auto point = [](const D3DTLVERTEX& v) {
    return pixman_point_fixed_t{pixman_double_to_fixed(v.sx), pixman_double_to_fixed(v.sy)};
  };
  const auto corner = [&](std::size_t k) {
    // Resolves the k-th corner for both kinds of workload, indexed or plain, as pixman takes
    // separate triangles without indices.
    return point(g.vertices[g.indices.empty() ? k : g.indices[k]]);
  };
  const std::size_t corners = g.indices.empty() ? g.vertices.size() : g.indices.size();
  for (std::size_t k = 0; k + 2 < corners; k += 3) {
    triangles.push_back(pixman_triangle_t{corner(k), corner(k + 1), corner(k + 2)});
  }
  for (auto _ : state) {
    pixman_composite_triangles(PIXMAN_OP_OVER, solid.get(), dst.get(), PIXMAN_a1, 0, 0, 0, 0,
                               static_cast<int>(triangles.size()), triangles.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * g.covered);
}

// Both names must equal those registered in main, because RatioReporter looks up the times by name
// and prints "-" for a row it did not measure. Benchmark options that add a suffix to the name,
// such as a fixed iteration count, would break the match.
const std::vector<qrvbench::Comparison> kComparisons = {
    {"ours/FillFlat_grid", "flat opaque grid", "sdl/geometry_grid"},
    {"ours/FillFlat_grid", "flat opaque grid", "pixman/triangles_grid"},
    {"ours/FillFlat_two", "span-bound fill", "sdl/geometry_two"},
    {"ours/FillFlat_two", "span-bound fill", "pixman/triangles_two"},
    {"ours/FillFlat_two", "span-bound fill", "limit/memset_view"},
    {"ours/FillFlat_small", "set-up bound", "sdl/geometry_small"},
    {"ours/FillGouraudAlpha_grid", "blended Gouraud", "sdl/geometry_colour_blend"},
    {"ours/FillGouraudTexture_grid", "textured opaque", "sdl/geometry_texture"},
    {"ours/FillFlatTextureAdd_grid", "textured additive", "sdl/geometry_texture_add"},
    {"ours/DrawLineList", "lines", "sdl/draw_lines"},
};

}  // namespace

int main(int argc, char** argv) {
  const auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond);
  };
  // The lambdas below refer to these inputs and run later, inside RunSpecifiedBenchmarks.
  const Inputs& in = Shared();
  add("ours/FillFlat_grid", [&](benchmark::State& s) { Ours(s, in.flatGrid); });
  add("sdl/geometry_grid",
      [&](benchmark::State& s) { SdlGeometry(s, in.flatGrid, SDL_BLENDMODE_NONE, false); });
  add("pixman/triangles_grid", [&](benchmark::State& s) { PixmanTriangles(s, in.flatGrid); });
  add("ours/FillFlat_two", [&](benchmark::State& s) { Ours(s, in.twoTriangles); });
  add("sdl/geometry_two",
      [&](benchmark::State& s) { SdlGeometry(s, in.twoTriangles, SDL_BLENDMODE_NONE, false); });
  add("pixman/triangles_two", [&](benchmark::State& s) { PixmanTriangles(s, in.twoTriangles); });
  add("limit/memset_view", Memset);
  add("ours/FillFlat_small", [&](benchmark::State& s) { Ours(s, in.smallTriangles); });
  add("sdl/geometry_small",
      [&](benchmark::State& s) { SdlGeometry(s, in.smallTriangles, SDL_BLENDMODE_NONE, false); });
  add("ours/FillGouraudAlpha_grid", [&](benchmark::State& s) { Ours(s, in.gouraudAlphaGrid); });
  add("sdl/geometry_colour_blend", [&](benchmark::State& s) {
    SdlGeometry(s, in.gouraudAlphaGrid, SDL_BLENDMODE_BLEND, false);
  });
  add("ours/FillGouraudTexture_grid", [&](benchmark::State& s) { Ours(s, in.texturedGrid); });
  add("sdl/geometry_texture",
      [&](benchmark::State& s) { SdlGeometry(s, in.texturedGrid, SDL_BLENDMODE_NONE, true); });
  add("ours/FillFlatTextureAdd_grid", [&](benchmark::State& s) { Ours(s, in.additiveGrid); });
  add("sdl/geometry_texture_add",
      [&](benchmark::State& s) { SdlGeometry(s, in.additiveGrid, SDL_BLENDMODE_ADD, true); });
  add("ours/DrawLineList", OursLines);
  add("sdl/draw_lines", SdlLines);

  // Initialize removes the flags it knows from argv, so whatever is left is an unknown argument
  // and ends the program with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qrvbench::RatioReporter reporter("ours / theirs, time per draw of each workload", kComparisons);
  // The reporter collects each row's time as it is reported and prints the ratio table after the
  // last one.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
