#include "host/device3d/device3d_raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "host/device3d/device3d_span_sse2.h"
#include "host/device3d/raster_path.h"

namespace host::device3d_detail {

namespace {

std::atomic<bool> widePlanesOnly{false};

bool WidePlanesOnly() { return widePlanesOnly.load(std::memory_order_relaxed); }

__extension__ typedef __int128 Wide;

// Vertices beyond this many pixels from the origin are dropped rather than drawn.
constexpr double kCoordinateLimit = 1048576.0;
// Texture coordinates more than this many textures from the first vertex's draw no texture.
constexpr double kTextureSpanLimit = 64.0;

Wide FloorDiv(Wide num, std::int64_t den) {
  // Most planes' numerators fit 64 bits, where the division is a single instruction.
  if (num > std::numeric_limits<std::int64_t>::min() &&
      num <= std::numeric_limits<std::int64_t>::max()) {
    const auto narrow = static_cast<std::int64_t>(num);
    std::int64_t q = narrow / den;
    if ((narrow % den != 0) && ((narrow < 0) != (den < 0))) {
      --q;
    }
    return q;
  }
  Wide q = num / den;
  if ((num % den != 0) && ((num < 0) != (den < 0))) {
    --q;
  }
  return q;
}

struct Color {
  int r;
  int g;
  int b;
  int a;
};

Color VertexColor(std::uint32_t color) {
  return {static_cast<int>((color >> 16) & 0xFF), static_cast<int>((color >> 8) & 0xFF),
          static_cast<int>(color & 0xFF), static_cast<int>(color >> 24)};
}

// a x b / 255 rounded exactly.
int Mul(int a, int b) {
  const int t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

Color Texel(const RasterTexture& texture, int tx, int ty) {
  const std::uint16_t w = texture.texels[ty * kTextureSize + tx];
  if (texture.argb4444) {
    return {((w >> 8) & 15) * 17, ((w >> 4) & 15) * 17, (w & 15) * 17, ((w >> 12) & 15) * 17};
  }
  const auto five = [](int c) { return (c << 3) | (c >> 2); };
  return {five((w >> 10) & 31), five((w >> 5) & 31), five(w & 31), (w & 0x8000) != 0 ? 255 : 0};
}

// tu, tv: texel positions with 8 fraction bits, any whole number of textures away.
Color Sample(const RasterTexture& texture, bool bilinear, std::int64_t tu, std::int64_t tv) {
  if (!bilinear) {
    return Texel(texture, static_cast<int>((tu >> 8) & 255), static_cast<int>((tv >> 8) & 255));
  }
  const std::int64_t su = tu - 128;
  const std::int64_t sv = tv - 128;
  const int x0 = static_cast<int>((su >> 8) & 255);
  const int y0 = static_cast<int>((sv >> 8) & 255);
  const int x1 = (x0 + 1) & 255;
  const int y1 = (y0 + 1) & 255;
  const int fu = static_cast<int>(su & 255);
  const int fv = static_cast<int>(sv & 255);
  const Color c00 = Texel(texture, x0, y0);
  const Color c10 = Texel(texture, x1, y0);
  const Color c01 = Texel(texture, x0, y1);
  const Color c11 = Texel(texture, x1, y1);
  const int w00 = (256 - fu) * (256 - fv);
  const int w10 = fu * (256 - fv);
  const int w01 = (256 - fu) * fv;
  const int w11 = fu * fv;
  const auto mix = [&](int Color::*channel) {
    return (c00.*channel * w00 + c10.*channel * w10 + c01.*channel * w01 + c11.*channel * w11 +
            32768) >>
           16;
  };
  return {mix(&Color::r), mix(&Color::g), mix(&Color::b), mix(&Color::a)};
}

int Factor(std::uint32_t factor, int channelSrc, int srcAlpha, int channelDst) {
  switch (factor) {
    case 2:
      return 255;
    case 3:
      return channelSrc;
    case 4:
      return 255 - channelSrc;
    case 5:
      return srcAlpha;
    case 6:
      return 255 - srcAlpha;
    case 7:  // the target has no alpha: it reads as opaque
      return 255;
    case 9:
      return channelDst;
    case 10:
      return 255 - channelDst;
    default:  // 1 zero, 8 inverse destination alpha
      return 0;
  }
}

// Texture blend, frame-buffer blend and the write of one pixel. `textured` says whether tu, tv
// are meaningful.
void Shade(const RasterSetup& setup, std::uint16_t* pixel, Color color, bool textured,
           std::int64_t tu, std::int64_t tv) {
  const DeviceStates& states = setup.states;
  if (textured) {
    const Color texel = Sample(setup.texture, states.textureMag == 2, tu, tv);
    const int alpha = states.textureMapBlend == 4 ? Mul(texel.a, color.a) : texel.a;
    color = {Mul(texel.r, color.r), Mul(texel.g, color.g), Mul(texel.b, color.b), alpha};
  }
  const bool rgb565 = setup.target.layout == DeviceLayout::kRgb565;
  if (states.alphaBlendEnable != 0) {
    const std::uint16_t word = *pixel;
    const auto five = [](int c) { return (c << 3) | (c >> 2); };
    Color dst;
    if (rgb565) {
      const int g = (word >> 5) & 63;
      dst = {five((word >> 11) & 31), (g << 2) | (g >> 4), five(word & 31), 255};
    } else {
      dst = {five((word >> 10) & 31), five((word >> 5) & 31), five(word & 31), 255};
    }
    const auto blend = [&](int src, int d) {
      const int sum = Mul(src, Factor(states.sourceBlend, src, color.a, d)) +
                      Mul(d, Factor(states.destBlend, src, color.a, d));
      return std::min(sum, 255);
    };
    color = {blend(color.r, dst.r), blend(color.g, dst.g), blend(color.b, dst.b), color.a};
  }
  if (rgb565) {
    *pixel =
        static_cast<std::uint16_t>(((color.r >> 3) << 11) | ((color.g >> 2) << 5) | (color.b >> 3));
  } else {
    *pixel =
        static_cast<std::uint16_t>(((color.r >> 3) << 10) | ((color.g >> 3) << 5) | (color.b >> 3));
  }
}

bool Usable(float v) { return std::isfinite(v) && std::fabs(v) <= kCoordinateLimit; }

// 1/16-pixel fixed point, halves up.
std::int64_t Snap(float v) {
  return static_cast<std::int64_t>(std::floor(static_cast<double>(v) * 16.0 + 0.5));
}

// Texture coordinates of a primitive as texel positions with 8 fraction bits, moved by a whole
// number of textures so the first vertex's lie in [0, 1). False when they cannot be drawn so.
template <int N>
bool TexturePositions(const float (&coords)[N], std::int64_t (&out)[N]) {
  if (!std::isfinite(coords[0])) {
    return false;
  }
  const double shift = std::floor(static_cast<double>(coords[0]));
  for (int i = 0; i < N; ++i) {
    if (!std::isfinite(coords[i])) {
      return false;
    }
    const double moved = static_cast<double>(coords[i]) - shift;
    if (!(std::fabs(moved) <= kTextureSpanLimit)) {
      return false;
    }
    out[i] = static_cast<std::int64_t>(std::floor(moved * 65536.0 + 0.5));
  }
  return true;
}

// One attribute's plane over a triangle: its gradients per pixel, floor-divided to 16 fraction
// bits. Values are kept scaled by 16 more (corner offsets are in 1/16 pixel), so a pixel's value
// is one floor shift of the sum: (c0 << 20) + gx (16x - X0) + gy (16y - Y0), >> 20.
struct Plane {
  Wide base;
  Wide dx;
  Wide dy;
};

Plane MakePlane(std::int64_t c0, std::int64_t c1, std::int64_t c2, std::int64_t dx1,
                std::int64_t dy1, std::int64_t dx2, std::int64_t dy2, std::int64_t area) {
  const Wide numX = static_cast<Wide>(c1 - c0) * dy2 - static_cast<Wide>(c2 - c0) * dy1;
  const Wide numY = static_cast<Wide>(c2 - c0) * dx1 - static_cast<Wide>(c1 - c0) * dx2;
  return {static_cast<Wide>(c0) * (1 << 20), FloorDiv(numX * (16 * 65536), area),
          FloorDiv(numY * (16 * 65536), area)};
}

// A plane walked along a row: the 16.16 value at the current pixel. Acc is 64-bit when every
// value the triangle's box can reach fits, else 128-bit; both give the same numbers.
template <typename Acc>
struct PlaneWalk {
  Acc value = 0;
  Acc step = 0;
  Acc Floor() const { return value >> 20; }
  // A texture position needs only its low bits: texels wrap.
  std::int64_t Position() const { return static_cast<std::int64_t>(Floor()); }
};

template <typename Acc>
PlaneWalk<Acc> StartRow(const Plane& plane, std::int64_t dxFromCorner, std::int64_t dyFromCorner) {
  return {static_cast<Acc>(plane.base + plane.dx * dxFromCorner + plane.dy * dyFromCorner),
          static_cast<Acc>(plane.dx * 16)};
}

template <typename T>
int Clamp255(T v) {
  return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v);
}

Wide Magnitude(Wide v) { return v < 0 ? -v : v; }

std::int64_t CeilDiv(std::int64_t num, std::int64_t den) {  // den > 0
  return num >= 0 ? (num + den - 1) / den : -((-num) / den);
}

std::int64_t FloorDivNarrow(std::int64_t num, std::int64_t den) {  // den > 0
  return num >= 0 ? num / den : -((-num + den - 1) / den);
}

// An edge function along the rows: its value at the box's left column of the current row.
struct Edge {
  std::int64_t value;
  std::int64_t stepX;
  std::int64_t stepY;
  std::int64_t bias;  // 0 for top-left edges, 1 otherwise
};

// What a triangle's rows need once the edges and planes are set up.
struct TriangleRows {
  Edge edges[3];
  std::int64_t left;
  std::int64_t right;
  std::int64_t top;
  std::int64_t bottom;
  std::int64_t x0;
  std::int64_t y0;
  bool gouraud;
  bool textured;
  Plane planes[6];  // red, green, blue, alpha, u, v
  Color flat;
};

// One edge's bound on the covered columns, row by row: the first column for an edge whose
// function grows to the right, the last for one that falls, or for a vertical one whether the
// row is covered at all. The quotient is stepped with its remainder, so the bound equals the
// per-row division (need / stepX, rounded toward the inside) with one division per triangle.
struct EdgeBound {
  int kind;            // 1: first column, -1: last column, 0: all or nothing
  std::int64_t q;      // the bound of the current row (kind 0: the need)
  std::int64_t r;      // its remainder, 0 <= r < d
  std::int64_t d;      // |stepX|
  std::int64_t stepQ;  // the row step, floor-divided by d
  std::int64_t stepR;
  std::int64_t stepY;

  explicit EdgeBound(const Edge& edge) : kind(0), q(0), r(0), d(1), stepQ(0), stepR(0) {
    const std::int64_t need = edge.bias - edge.value;
    stepY = edge.stepY;
    if (edge.stepX == 0) {
      q = need;
      return;
    }
    d = edge.stepX > 0 ? edge.stepX : -edge.stepX;
    stepQ = FloorDivNarrow(stepY, d);
    stepR = stepY - stepQ * d;
    if (edge.stepX > 0) {  // need = q d - r
      kind = 1;
      q = CeilDiv(need, d);
      r = q * d - need;
    } else {  // -need = q d + r
      kind = -1;
      q = FloorDivNarrow(-need, d);
      r = -need - q * d;
    }
  }

  // The next row: the edge function grows by stepY.
  void Next() {
    if (kind == 0) {
      q -= stepY;
      return;
    }
    r += stepR;
    const bool carry = r >= d;
    if (carry) r -= d;
    q += kind > 0 ? -stepQ - (carry ? 1 : 0) : stepQ + (carry ? 1 : 0);
  }
};

template <typename Acc>
void WalkRows(const RasterSetup& setup, TriangleRows& rows) {
  const DeviceTarget& target = setup.target;
  const std::int64_t width = rows.right - rows.left;
  [[maybe_unused]] const bool sse2 = UseSse2DeviceSpans();
  EdgeBound bounds[3] = {EdgeBound(rows.edges[0]), EdgeBound(rows.edges[1]),
                         EdgeBound(rows.edges[2])};
#if defined(__SSE2__)
  // The SSE2 rows: every sum fits 64 bits here (FitsNarrow), so the planes are taken narrow once
  // and a row's start needs no wide products. Only the planes in use are started.
  SpanRow span;  // set field by field: zeroing its lane table per triangle costs more
  for (int i = 0; i < 6; ++i) {
    span.value[i] = 0;
    span.step[i] = 0;
  }
  std::int64_t base[6] = {};
  std::int64_t gradientX[6] = {};
  std::int64_t gradientY[6] = {};
  const int firstPlane = rows.gouraud ? 0 : 4;
  const int endPlane = rows.textured ? 6 : 4;
  if constexpr (std::is_same_v<Acc, std::int64_t>) {
    if (sse2) {
      for (int i = firstPlane; i < endPlane; ++i) {
        base[i] = static_cast<std::int64_t>(rows.planes[i].base);
        gradientY[i] = static_cast<std::int64_t>(rows.planes[i].dy);
        gradientX[i] = static_cast<std::int64_t>(rows.planes[i].dx);
        span.step[i] = gradientX[i] * 16;
      }
      span.gouraud = rows.gouraud;
      span.textured = rows.textured;
      span.flat[0] = rows.flat.r;
      span.flat[1] = rows.flat.g;
      span.flat[2] = rows.flat.b;
      span.flat[3] = rows.flat.a;
      PrepareSpans(setup, span);
    }
  }
#endif
  for (std::int64_t py = rows.top; py <= rows.bottom; ++py) {
    // The covered columns of the row, solved per edge: the same pixels a per-pixel test finds.
    std::int64_t first = 0;
    std::int64_t last = width;
    for (EdgeBound& bound : bounds) {
      if (bound.kind > 0) {
        first = std::max(first, bound.q);
      } else if (bound.kind < 0) {
        last = std::min(last, bound.q);
      } else if (bound.q > 0) {
        last = -1;
      }
      bound.Next();
    }
    if (first > last) {
      continue;
    }
    const std::int64_t fromX = (rows.left + first) * 16 - rows.x0;
    const std::int64_t fromY = py * 16 - rows.y0;
    std::uint16_t* pixel =
        target.pixels + static_cast<std::ptrdiff_t>(py) * target.pitch + rows.left + first;
#if defined(__SSE2__)
    if constexpr (std::is_same_v<Acc, std::int64_t>) {
      if (sse2) {
        for (int i = firstPlane; i < endPlane; ++i) {
          span.value[i] = base[i] + gradientX[i] * fromX + gradientY[i] * fromY;
        }
        span.loop(setup, span, pixel, last - first + 1, setup.clip.right - (rows.left + first));
        continue;
      }
    }
#endif
    PlaneWalk<Acc> walk[6];
    if (rows.gouraud) {
      for (int i = 0; i < 4; ++i) {
        walk[i] = StartRow<Acc>(rows.planes[i], fromX, fromY);
      }
    }
    if (rows.textured) {
      walk[4] = StartRow<Acc>(rows.planes[4], fromX, fromY);
      walk[5] = StartRow<Acc>(rows.planes[5], fromX, fromY);
    }
    for (std::int64_t k = first; k <= last; ++k, ++pixel) {
      Color color = rows.flat;
      if (rows.gouraud) {
        color = {Clamp255(walk[0].Floor()), Clamp255(walk[1].Floor()), Clamp255(walk[2].Floor()),
                 Clamp255(walk[3].Floor())};
        for (int i = 0; i < 4; ++i) {
          walk[i].value += walk[i].step;
        }
      }
      std::int64_t tu = 0;
      std::int64_t tv = 0;
      if (rows.textured) {
        tu = walk[4].Position();
        tv = walk[5].Position();
        walk[4].value += walk[4].step;
        walk[5].value += walk[5].step;
      }
      Shade(setup, pixel, color, rows.textured, tu, tv);
    }
  }
}

// Whether every plane value the box can reach, and a step, fit 64 bits with room to spare.
bool FitsNarrow(const TriangleRows& rows) {
  const Wide reachX =
      std::max(Magnitude(rows.left * 16 - rows.x0), Magnitude((rows.right + 1) * 16 - rows.x0));
  const Wide reachY =
      std::max(Magnitude(rows.top * 16 - rows.y0), Magnitude((rows.bottom + 1) * 16 - rows.y0));
  const Wide limit = static_cast<Wide>(1) << 60;
  // Planes not in use are zero and always fit.
  const int firstPlane = rows.gouraud ? 0 : 4;
  const int endPlane = rows.textured ? 6 : 4;
  for (int i = firstPlane; i < endPlane; ++i) {
    const Plane& plane = rows.planes[i];
    const Wide dx = Magnitude(plane.dx);
    const Wide dy = Magnitude(plane.dy);
    if (dx >= limit || dy >= limit ||
        Magnitude(plane.base) + dx * (reachX + 16) + dy * reachY >= limit) {
      return false;
    }
  }
  return true;
}

}  // namespace

void SetWidePlanesOnly(bool wide) { widePlanesOnly.store(wide); }

void DrawTriangle(const RasterSetup& setup, const DeviceVertex& v0, const DeviceVertex& v1,
                  const DeviceVertex& v2) {
  const DeviceVertex* corner[3] = {&v0, &v1, &v2};
  std::int64_t x[3];
  std::int64_t y[3];
  for (int i = 0; i < 3; ++i) {
    if (!Usable(corner[i]->sx) || !Usable(corner[i]->sy)) {
      return;
    }
    x[i] = Snap(corner[i]->sx);
    y[i] = Snap(corner[i]->sy);
  }
  const std::int64_t dx1 = x[1] - x[0];
  const std::int64_t dy1 = y[1] - y[0];
  const std::int64_t dx2 = x[2] - x[0];
  const std::int64_t dy2 = y[2] - y[0];
  const std::int64_t area = dx1 * dy2 - dy1 * dx2;  // > 0: clockwise on a y-down screen
  if (area == 0) {
    return;
  }
  const std::uint32_t cull = setup.states.cullMode;
  if ((cull == 2 && area > 0) || (cull == 3 && area < 0)) {
    return;
  }

  // Edges in clockwise order; a pixel on an edge belongs to the triangle only for a top edge
  // (flat, interior below) or a left edge (going up), so shared edges are drawn once.
  int order[3] = {0, 1, 2};
  if (area < 0) {
    std::swap(order[1], order[2]);
  }
  TriangleRows rows;  // not zeroed: only the planes in use are set and read
  const std::int64_t minX = std::min({x[0], x[1], x[2]});
  const std::int64_t maxX = std::max({x[0], x[1], x[2]});
  const std::int64_t minY = std::min({y[0], y[1], y[2]});
  const std::int64_t maxY = std::max({y[0], y[1], y[2]});
  rows.left = std::max<std::int64_t>(setup.clip.left, (minX + 15) >> 4);
  rows.right = std::min<std::int64_t>(setup.clip.right - 1, maxX >> 4);
  rows.top = std::max<std::int64_t>(setup.clip.top, (minY + 15) >> 4);
  rows.bottom = std::min<std::int64_t>(setup.clip.bottom - 1, maxY >> 4);
  if (rows.left > rows.right || rows.top > rows.bottom) {
    return;
  }
  for (int i = 0; i < 3; ++i) {
    const int a = order[i];
    const int b = order[(i + 1) % 3];
    const std::int64_t ex = x[b] - x[a];
    const std::int64_t ey = y[b] - y[a];
    const bool topLeft = (ey == 0 && ex > 0) || ey < 0;
    rows.edges[i] = {ex * (rows.top * 16 - y[a]) - ey * (rows.left * 16 - x[a]), -ey * 16, ex * 16,
                     topLeft ? 0 : 1};
  }
  rows.x0 = x[0];
  rows.y0 = y[0];

  rows.gouraud = setup.states.shadeMode == 2;
  rows.flat = VertexColor(v0.color);
  if (rows.gouraud) {
    const Color c0 = rows.flat;
    const Color c1 = VertexColor(v1.color);
    const Color c2 = VertexColor(v2.color);
    const int Color::*channels[4] = {&Color::r, &Color::g, &Color::b, &Color::a};
    for (int i = 0; i < 4; ++i) {
      rows.planes[i] =
          MakePlane(c0.*channels[i], c1.*channels[i], c2.*channels[i], dx1, dy1, dx2, dy2, area);
    }
  }
  rows.textured = setup.texture.texels != nullptr;
  if (rows.textured) {
    std::int64_t u[3];
    std::int64_t v[3];
    rows.textured = TexturePositions<3>({v0.tu, v1.tu, v2.tu}, u) &&
                    TexturePositions<3>({v0.tv, v1.tv, v2.tv}, v);
    if (rows.textured) {
      rows.planes[4] = MakePlane(u[0], u[1], u[2], dx1, dy1, dx2, dy2, area);
      rows.planes[5] = MakePlane(v[0], v[1], v[2], dx1, dy1, dx2, dy2, area);
    }
  }
  if (!WidePlanesOnly() && FitsNarrow(rows)) {
    WalkRows<std::int64_t>(setup, rows);
  } else {
    WalkRows<Wide>(setup, rows);
  }
}

void DrawLine(const RasterSetup& setup, const DeviceVertex& v0, const DeviceVertex& v1) {
  if (!Usable(v0.sx) || !Usable(v0.sy) || !Usable(v1.sx) || !Usable(v1.sy)) {
    return;
  }
  const auto whole = [](float v) {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(v) + 0.5));
  };
  std::int64_t x[2] = {whole(v0.sx), whole(v1.sx)};
  std::int64_t y[2] = {whole(v0.sy), whole(v1.sy)};
  bool textured = setup.texture.texels != nullptr;
  std::int64_t u[2] = {0, 0};
  std::int64_t v[2] = {0, 0};
  if (textured) {
    textured = TexturePositions<2>({v0.tu, v1.tu}, u) && TexturePositions<2>({v0.tv, v1.tv}, v);
  }
  const Color first = VertexColor(v0.color);
  Color c[2] = {first, VertexColor(v1.color)};

  // One pixel per step along the long axis from the end with the smaller coordinate there; the
  // far end is not drawn, and the starting half puts the short axis on the nearest pixel.
  const bool steep = std::abs(x[1] - x[0]) <= std::abs(y[1] - y[0]);
  const std::int64_t along = steep ? y[1] - y[0] : x[1] - x[0];
  if (along == 0) {
    return;
  }
  if (along < 0) {
    std::swap(x[0], x[1]);
    std::swap(y[0], y[1]);
    std::swap(u[0], u[1]);
    std::swap(v[0], v[1]);
    std::swap(c[0], c[1]);
  }
  const std::int64_t length = std::abs(along);
  const std::int64_t startMajor = steep ? y[0] : x[0];
  const std::int64_t startMinor = steep ? x[0] : y[0];
  const std::int64_t minorDelta = steep ? x[1] - x[0] : y[1] - y[0];
  const std::int64_t step = minorDelta * 65536 / length;
  const std::int64_t majorLow = steep ? setup.clip.top : setup.clip.left;
  const std::int64_t majorHigh = steep ? setup.clip.bottom : setup.clip.right;
  const std::int64_t minorLow = steep ? setup.clip.left : setup.clip.top;
  const std::int64_t minorHigh = steep ? setup.clip.right : setup.clip.bottom;
  const std::int64_t firstK = std::max<std::int64_t>(0, majorLow - startMajor);
  const std::int64_t lastK = std::min<std::int64_t>(length, majorHigh - startMajor);

  // Attributes in 16.16 from the starting end.
  const auto slope = [length](std::int64_t from, std::int64_t to) {
    return (to - from) * 65536 / length;
  };
  const auto at = [](std::int64_t from, std::int64_t slopeValue, std::int64_t k) {
    return (from * 65536 + k * slopeValue) >> 16;
  };
  const bool gouraud = setup.states.shadeMode == 2;
  const int Color::*channels[4] = {&Color::r, &Color::g, &Color::b, &Color::a};
  std::int64_t colorSlope[4];
  for (int i = 0; i < 4; ++i) {
    colorSlope[i] = slope(c[0].*channels[i], c[1].*channels[i]);
  }
  const std::int64_t uSlope = slope(u[0], u[1]);
  const std::int64_t vSlope = slope(v[0], v[1]);
  const DeviceTarget& target = setup.target;
  // A flat, untextured, unblended line writes one word throughout.
  const bool plain = !gouraud && !textured && setup.states.alphaBlendEnable == 0;
  if (plain) {
    std::uint16_t word = 0;
    Shade(setup, &word, first, false, 0, 0);
    // The same pixels as the loop below, with the axis choice taken out of the pixel loop.
    const std::ptrdiff_t majorStride = steep ? target.pitch : 1;
    const std::ptrdiff_t minorStride = steep ? 1 : target.pitch;
    for (std::int64_t k = firstK; k < lastK; ++k) {
      const std::int64_t minor = startMinor + ((32768 + k * step) >> 16);
      if (minor >= minorLow && minor < minorHigh) {
        target.pixels[(startMajor + k) * majorStride + minor * minorStride] = word;
      }
    }
    return;
  }
  for (std::int64_t k = firstK; k < lastK; ++k) {
    const std::int64_t major = startMajor + k;
    const std::int64_t minor = startMinor + ((32768 + k * step) >> 16);
    if (minor < minorLow || minor >= minorHigh) {
      continue;
    }
    const std::int64_t px = steep ? minor : major;
    const std::int64_t py = steep ? major : minor;
    Color pixel = first;
    if (gouraud) {
      int channel[4];
      for (int i = 0; i < 4; ++i) {
        channel[i] = Clamp255(at(c[0].*channels[i], colorSlope[i], k));
      }
      pixel = {channel[0], channel[1], channel[2], channel[3]};
    }
    Shade(setup, target.pixels + static_cast<std::ptrdiff_t>(py) * target.pitch + px, pixel,
          textured, textured ? at(u[0], uSlope, k) : 0, textured ? at(v[0], vSlope, k) : 0);
  }
}

}  // namespace host::device3d_detail
