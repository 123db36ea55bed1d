/*
 * Draws flat or smooth, textured and blended triangles and lines into a 16-bit target entirely in
 * software, with integer arithmetic after the corners are snapped. Draw checks the call, turns the
 * stored render states into one PixelRules, then cuts the vertex or index list into primitives.
 * DrawTriangle and DrawLine find the pixels and interpolate colour and texture position, and
 * PixelRules::Put clips, samples, modulates, blends and packs the result. States and texture
 * bindings persist between calls, so they must be set before the draw that depends on them.
 */
#include "tests/support/device3d_model.h"

#include <algorithm>
#include <cmath>

namespace device3d_model {
namespace {

using i64 = std::int64_t;
using i128 = __int128;

// Corners beyond this many pixels from the origin are dropped, as non-finite ones are.
constexpr double kCoordinateLimit = 1048576.0;
// Measured in whole textures after the shift in TexturePositions; a primitive reaching further
// than this is drawn with its vertex colour alone.
constexpr double kTextureSpanLimit = 64.0;

struct Rgba {
  int r;
  int g;
  int b;
  int a;
};

// The right and bottom edges are exclusive, so a rectangle whose edges meet or cross contains no
// pixel.
struct Clip {
  int left;
  int top;
  int right;
  int bottom;
  bool Inside(i64 x, i64 y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// C++ division truncates towards zero, which would bend interpolation around zero: -1 / 16 gives
// 0, but the floor is -1. The divisor may be negative too, as a counter-clockwise triangle's area
// is.
i128 FloorDiv(i128 a, i128 b) {
  i128 q = a / b;
  if (a % b != 0 && ((a < 0) != (b < 0))) --q;
  return q;
}

// Takes the wide type so the clamp happens before narrowing; rounded gradients can carry a colour
// slightly outside 0..255.
int Hold(i128 v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v); }

// a * b / 255, rounded to nearest.
int Mul(int a, int b) {
  // Avoids a division and keeps 255 as an exact one: for 255 * 255, t is 65153, t >> 8 is 254, and
  // (65153 + 254) >> 8 is 255.
  const int t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

Rgba VertexColour(const D3DTLVERTEX& v) {
  return {static_cast<int>((v.color >> 16) & 255), static_cast<int>((v.color >> 8) & 255),
          static_cast<int>(v.color & 255), static_cast<int>(v.color >> 24)};
}

// Repeats the top bits at the bottom so the full range is reached: 31 becomes 255 and 16 becomes
// 132. Shifting right by 3 gives the original value back.
int Expand5(int c) { return (c << 3) | (c >> 2); }

Rgba Texel(const Texture& texture, int x, int y) {
  // Textures are 256 x 256 and the masks make them repeat in both directions; position -1 reads
  // texel 255.
  const std::uint16_t t = texture.texels[(y & 255) * 256 + (x & 255)];
  if (texture.argb4444) {
    return {((t >> 8) & 15) * 17, ((t >> 4) & 15) * 17, (t & 15) * 17, ((t >> 12) & 15) * 17};
  }
  return {Expand5((t >> 10) & 31), Expand5((t >> 5) & 31), Expand5(t & 31),
          (t & 0x8000) != 0 ? 255 : 0};
}

// su, sv: texel positions with 8 fraction bits.
Rgba Sample(const Texture& texture, i64 su, i64 sv, bool bilinear) {
  if (!bilinear) return Texel(texture, static_cast<int>(su >> 8), static_cast<int>(sv >> 8));
  // Texel centres lie at half positions, so half a texel is taken off before splitting into index
  // and weight. With su = 128 texel 0 gets the full weight; with su = 0, x is -1 and fu is 128, an
  // even mix of texels 255 and 0 across the wrap.
  const i64 pu = su - 128;
  const i64 pv = sv - 128;
  const int x = static_cast<int>(pu >> 8);
  const int y = static_cast<int>(pv >> 8);
  const int fu = static_cast<int>(pu & 255);
  const int fv = static_cast<int>(pv & 255);
  const Rgba c00 = Texel(texture, x, y);
  const Rgba c10 = Texel(texture, x + 1, y);
  const Rgba c01 = Texel(texture, x, y + 1);
  const Rgba c11 = Texel(texture, x + 1, y + 1);
  auto mix = [&](int a00, int a10, int a01, int a11) {
    // The four weights add up to 65536, so adding 32768 before the shift rounds to nearest and the
    // result stays within 0..255.
    return (a00 * (256 - fu) * (256 - fv) + a10 * fu * (256 - fv) + a01 * (256 - fu) * fv +
            a11 * fu * fv + 32768) >>
           16;
  };
  return {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g),
          mix(c00.b, c10.b, c01.b, c11.b), mix(c00.a, c10.a, c01.a, c11.a)};
}

// The target stores no alpha, so a pixel read back counts as opaque.
Rgba ReadPixel(pixel_model::Layout layout, std::uint16_t p) {
  if (layout == pixel_model::Layout::kRgb565) {
    const int g = (p >> 5) & 63;
    return {Expand5((p >> 11) & 31), (g << 2) | (g >> 4), Expand5(p & 31), 255};
  }
  return {Expand5((p >> 10) & 31), Expand5((p >> 5) & 31), Expand5(p & 31), 255};
}

// Drops the low bits without rounding or dithering. This undoes the widening in ReadPixel exactly,
// so a blend that keeps the destination leaves the stored word unchanged.
std::uint16_t Pack(pixel_model::Layout layout, const Rgba& c) {
  if (layout == pixel_model::Layout::kRgb565) {
    return static_cast<std::uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
  }
  return static_cast<std::uint16_t>(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
}

// One channel's blend factor; channel 3 is alpha.
int Factor(std::uint32_t factor, int src, int srcAlpha, int dst) {
  // Factors 7 and 8 are destination alpha and its inverse, constant because the target is opaque.
  // The default stands for 10, since Draw refuses values outside 1..10 when blending is on.
  switch (factor) {
    case 1:
      return 0;
    case 2:
      return 255;
    case 3:
      return src;
    case 4:
      return 255 - src;
    case 5:
      return srcAlpha;
    case 6:
      return 255 - srcAlpha;
    case 7:
      return 255;
    case 8:
      return 0;
    case 9:
      return dst;
    default:
      return 255 - dst;
  }
}

// Fixes a corner to the nearest sixteenth of a pixel, halves going up: 10.03 becomes 160. The
// range check comes before the casts, which would be undefined for infinities or huge values.
bool SnapCorner(const D3DTLVERTEX& v, i64& x, i64& y) {
  const double sx = v.sx;
  const double sy = v.sy;
  if (!std::isfinite(sx) || !std::isfinite(sy) || std::fabs(sx) > kCoordinateLimit ||
      std::fabs(sy) > kCoordinateLimit) {
    return false;
  }
  x = static_cast<i64>(std::floor(sx * 16.0 + 0.5));
  y = static_cast<i64>(std::floor(sy * 16.0 + 0.5));
  return true;
}

// Texel positions with 8 fraction bits of a primitive's texture coordinates, moved by whole
// textures so the first lies in [0, 1); false when they still span too many textures.
bool TexturePositions(const D3DTLVERTEX* const* corners, int n, i64* us, i64* vs) {
  // Textures repeat, so moving all corners by the same whole number changes no texel but keeps the
  // numbers small: u of 5.25 and 6.0 becomes 0.25 and 1.0, stored as 16384 and 65536.
  const double u0 = corners[0]->tu;
  const double v0 = corners[0]->tv;
  if (!std::isfinite(u0) || !std::isfinite(v0)) return false;
  const double shiftU = std::floor(u0);
  const double shiftV = std::floor(v0);
  for (int i = 0; i < n; ++i) {
    const double u = corners[i]->tu - shiftU;
    const double v = corners[i]->tv - shiftV;
    // Written as a negated comparison so that a NaN in a later corner fails as well.
    if (!(std::fabs(u) <= kTextureSpanLimit) || !(std::fabs(v) <= kTextureSpanLimit)) {
      return false;
    }
    us[i] = static_cast<i64>(std::floor(u * 65536.0 + 0.5));
    vs[i] = static_cast<i64>(std::floor(v * 65536.0 + 0.5));
  }
  return true;
}

// The state of one draw call, gathered once by Draw and shared by its primitives. It borrows the
// target and the texture, so it must not outlive the call.
struct PixelRules {
  const Target* target;
  Clip clip;
  const Texture* texture;  // null: untextured
  bool bilinear;
  bool modulateAlpha;
  bool blend;
  std::uint32_t srcFactor;
  std::uint32_t destFactor;

  void Put(i64 x, i64 y, const Rgba& vertex, i64 su, i64 sv, bool textured) const {
    if (!clip.Inside(x, y)) return;
    Rgba src = vertex;
    if (textured && texture != nullptr) {
      const Rgba t = Sample(*texture, su, sv, bilinear);
      // Alpha is multiplied by the vertex alpha under modulateAlpha and otherwise comes from the
      // texel alone. This must precede blending, whose factors use the resulting alpha.
      src = {Mul(t.r, vertex.r), Mul(t.g, vertex.g), Mul(t.b, vertex.b),
             modulateAlpha ? Mul(t.a, vertex.a) : t.a};
    }
    std::uint16_t& pixel = target->pixels[y * target->pitch + x];
    Rgba out = src;
    if (blend) {
      const Rgba dst = ReadPixel(target->layout, pixel);
      auto mix = [&](int s, int d) {
        const int fs = Factor(srcFactor, s, src.a, d);
        const int fd = Factor(destFactor, s, src.a, d);
        // The two products can add up to 510, hence the cap. With factors 5 and 6, alpha 128,
        // source 200 and destination 100, the sum is 100 + 50 = 150.
        return std::min(255, Mul(s, fs) + Mul(d, fd));
      };
      out = {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), 255};
    }
    pixel = Pack(target->layout, out);
  }
};

// A value varying linearly over a triangle, with 16 fraction bits: base is its value at corner 0,
// gx and gy its change per whole pixel, x0 and y0 that corner in sixteenths.
struct Plane {
  i128 base = 0;
  i128 gx = 0;
  i128 gy = 0;
  i64 x0 = 0;
  i64 y0 = 0;
  bool narrow = false;  // every product at a pixel fits 64 bits
  i128 At(i64 x, i64 y) const {
    if (narrow) {
      // Same result as the wide path but without slow 128-bit division. The correction turns
      // truncation into a floor: a sum of -17 gives -1 - 1 = -2.
      const i64 sum = static_cast<i64>(gx) * (16 * x - x0) + static_cast<i64>(gy) * (16 * y - y0);
      return base + (sum / 16 - (sum % 16 != 0 && sum < 0 ? 1 : 0));
    }
    return base + FloorDiv(gx * (16 * x - x0) + gy * (16 * y - y0), 16);
  }
};

// Solves for the gradients through three corners; area must not be zero. Its sign may be negative,
// because the numerators change sign with it. For corners (0,0), (160,0), (0,160) with values 0,
// 100, 0, nx is 16000 and area 25600, so gx is 10 * 65536, ten per pixel.
Plane MakePlane(const i64* xs, const i64* ys, i64 area, i128 a0, i128 a1, i128 a2) {
  const i128 nx = (a1 - a0) * (ys[2] - ys[0]) - (a2 - a0) * (ys[1] - ys[0]);
  const i128 ny = (a2 - a0) * (xs[1] - xs[0]) - (a1 - a0) * (xs[2] - xs[0]);
  Plane p;
  p.base = a0 * 65536;
  p.gx = FloorDiv(nx * 16 * 65536, area);
  p.gy = FloorDiv(ny * 16 * 65536, area);
  p.x0 = xs[0];
  p.y0 = ys[0];
  // Corners lie within 2^25 sixteenths and drawn pixels within 2^14, so offsets stay below 2^26;
  // gradients below 2^35 keep both products and their sum inside 64 bits.
  const i128 limit = i128{1} << 35;
  p.narrow = p.gx < limit && p.gx > -limit && p.gy < limit && p.gy > -limit;
  return p;
}

// Top-left rule with clockwise corners on a y-down screen: inside is positive; on an edge, a
// pixel belongs to a top edge (running right) or a left edge (running up).
bool Covered(const i64* xs, const i64* ys, const int* order, i64 px, i64 py) {
  for (int e = 0; e < 3; ++e) {
    const int a = order[e];
    const int b = order[(e + 1) % 3];
    const i64 dx = xs[b] - xs[a];
    const i64 dy = ys[b] - ys[a];
    const i64 value = dx * (py - ys[a]) - dy * (px - xs[a]);
    if (value > 0) continue;
    // Two triangles sharing an edge, both put in clockwise order, run along it in opposite
    // directions, so just one of them claims a pixel lying on it. Without this, seams would show
    // gaps or be blended twice.
    if (value == 0 && (dy < 0 || (dy == 0 && dx > 0))) continue;
    return false;
  }
  return true;
}

void DrawTriangle(const PixelRules& rules, const D3DTLVERTEX* const* corners, bool gouraud,
                  std::uint32_t cullMode) {
  i64 xs[3];
  i64 ys[3];
  // One unusable corner drops the whole triangle.
  for (int i = 0; i < 3; ++i) {
    if (!SnapCorner(*corners[i], xs[i], ys[i])) return;
  }
  // Twice the signed area, positive when the corners run clockwise on screen. Zero must leave
  // here, as MakePlane divides by it.
  const i64 area = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (ys[1] - ys[0]) * (xs[2] - xs[0]);
  if (area == 0) return;
  // Mode 2 drops clockwise triangles and mode 3 counter-clockwise ones; other values keep both.
  if ((cullMode == 2 && area > 0) || (cullMode == 3 && area < 0)) return;
  const int clockwise[3] = {0, 1, 2};
  const int turned[3] = {0, 2, 1};
  // Only the edge test needs clockwise corners. The planes keep the caller's order and the signed
  // area, and flat shading still takes corner 0.
  const int* order = area > 0 ? clockwise : turned;

  Rgba colours[3];
  for (int i = 0; i < 3; ++i) colours[i] = VertexColour(*corners[i]);
  Plane planes[4];
  if (gouraud) {
    const int Rgba::*channels[4] = {&Rgba::r, &Rgba::g, &Rgba::b, &Rgba::a};
    for (int c = 0; c < 4; ++c) {
      planes[c] = MakePlane(xs, ys, area, colours[0].*channels[c], colours[1].*channels[c],
                            colours[2].*channels[c]);
    }
  }
  i64 us[3];
  i64 vs[3];
  const bool textured = rules.texture != nullptr && TexturePositions(corners, 3, us, vs);
  Plane uPlane;
  Plane vPlane;
  if (textured) {
    uPlane = MakePlane(xs, ys, area, us[0], us[1], us[2]);
    vPlane = MakePlane(xs, ys, area, vs[0], vs[1], vs[2]);
  }

  // Clipping the bounding box first keeps loops short for distant corners and keeps pixel offsets
  // within the bound MakePlane relies on. The box may be a little too large, as Covered decides
  // exactly.
  const i64 minX = std::max<i64>(rules.clip.left, FloorDiv(*std::min_element(xs, xs + 3), 16));
  const i64 maxX =
      std::min<i64>(rules.clip.right - 1, FloorDiv(*std::max_element(xs, xs + 3), 16) + 1);
  const i64 minY = std::max<i64>(rules.clip.top, FloorDiv(*std::min_element(ys, ys + 3), 16));
  const i64 maxY =
      std::min<i64>(rules.clip.bottom - 1, FloorDiv(*std::max_element(ys, ys + 3), 16) + 1);
  for (i64 y = minY; y <= maxY; ++y) {
    for (i64 x = minX; x <= maxX; ++x) {
      // Coverage and interpolation are evaluated at whole pixel coordinates, not at pixel centres.
      if (!Covered(xs, ys, order, 16 * x, 16 * y)) continue;
      Rgba colour = colours[0];
      if (gouraud) {
        colour = {Hold(planes[0].At(x, y) >> 16), Hold(planes[1].At(x, y) >> 16),
                  Hold(planes[2].At(x, y) >> 16), Hold(planes[3].At(x, y) >> 16)};
      }
      i64 su = 0;
      i64 sv = 0;
      if (textured) {
        su = static_cast<i64>(uPlane.At(x, y) >> 16);
        sv = static_cast<i64>(vPlane.At(x, y) >> 16);
      }
      rules.Put(x, y, colour, su, sv, textured);
    }
  }
}

// Line ends go to whole pixels, unlike triangle corners: 10.5 becomes 11 and -0.5 becomes 0.
bool RoundEnd(const D3DTLVERTEX& v, i64& x, i64& y) {
  const double sx = v.sx;
  const double sy = v.sy;
  if (!std::isfinite(sx) || !std::isfinite(sy) || std::fabs(sx) > kCoordinateLimit ||
      std::fabs(sy) > kCoordinateLimit) {
    return false;
  }
  x = static_cast<i64>(std::floor(sx + 0.5));
  y = static_cast<i64>(std::floor(sy + 0.5));
  return true;
}

// Steps one pixel at a time along the longer axis and carries the other axis as a 16-bit fraction.
// The pixel at the far end of the walk is left out.
void DrawLine(const PixelRules& rules, const D3DTLVERTEX& first, const D3DTLVERTEX& second,
              bool gouraud) {
  i64 x1, y1, x2, y2;
  if (!RoundEnd(first, x1, y1) || !RoundEnd(second, x2, y2)) return;
  const D3DTLVERTEX* ends[2] = {&first, &second};
  // Zeroed because the steps below are computed for untextured lines too.
  i64 us[2] = {0, 0};
  i64 vs[2] = {0, 0};
  const bool textured = rules.texture != nullptr && TexturePositions(ends, 2, us, vs);

  i64 ex = x2 - x1;
  i64 ey = y2 - y1;
  // An exact diagonal counts as steep.
  const bool steep = (ex < 0 ? -ex : ex) <= (ey < 0 ? -ey : ey);
  // The walk runs towards larger coordinates, so a line given backwards starts at its second end
  // and omits its first: (10,5) to (0,5) fills x 0 to 9.
  const bool swap = steep ? ey < 0 : ex < 0;
  if (swap) {
    ex = -ex;
    ey = -ey;
  }
  const i64 length = steep ? ey : ex;
  // Ends that round to the same pixel draw nothing, and the divisions below need a non-zero
  // length.
  if (length == 0) return;
  const int s = swap ? 1 : 0;
  const int e = 1 - s;
  i64 x = swap ? x2 : x1;
  i64 y = swap ? y2 : y1;

  const Rgba cs = VertexColour(*ends[s]);
  const Rgba ce = VertexColour(*ends[e]);
  auto stepOf = [length](i64 from, i64 to) { return ((to - from) * 65536) / length; };
  const i64 stepR = stepOf(cs.r, ce.r);
  const i64 stepG = stepOf(cs.g, ce.g);
  const i64 stepB = stepOf(cs.b, ce.b);
  const i64 stepA = stepOf(cs.a, ce.a);
  const i64 stepU = stepOf(us[s], us[e]);
  const i64 stepV = stepOf(vs[s], vs[e]);
  // Taken from the first vertex as given, even when the walk is reversed.
  const Rgba flat = VertexColour(first);

  const i64 step = steep ? (ex * 65536) / ey : (ey * 65536) / ex;
  const i64 rowMove = step >= 0 ? 1 : -1;
  // Starting at one half rounds the minor axis to nearest. From (0,0) to (4,1) the step is 16384,
  // so x 0 and 1 lie on row 0, and x 2 and 3 on row 1.
  i64 frac = 0x8000;
  for (i64 i = 0; i < length; ++i) {
    Rgba colour = flat;
    if (gouraud) {
      colour = {Hold(((i128{cs.r} << 16) + i128{i} * stepR) >> 16),
                Hold(((i128{cs.g} << 16) + i128{i} * stepG) >> 16),
                Hold(((i128{cs.b} << 16) + i128{i} * stepB) >> 16),
                Hold(((i128{cs.a} << 16) + i128{i} * stepA) >> 16)};
    }
    const i64 su = static_cast<i64>(((i128{us[s]} << 16) + i128{i} * stepU) >> 16);
    const i64 sv = static_cast<i64>(((i128{vs[s]} << 16) + i128{i} * stepV) >> 16);
    rules.Put(x, y, colour, su, sv, textured);
    frac += step;
    if (steep) {
      y += 1;
      // The shift floors, so a negative fraction moves x by -1, and the mask below then brings the
      // fraction back into 0..65535.
      x += frac >> 16;
    } else {
      x += 1;
      // The slope here is under one row per pixel, so any bit above the fraction means a move of
      // exactly one row, in the direction of the slope.
      if ((frac & ~i64{0xFFFF}) != 0) y += rowMove;
    }
    frac &= 0xFFFF;
  }
}

}  // namespace

// Until told otherwise, a model shades smoothly, uses no texture, filter or blending, and drops
// counter-clockwise triangles.
Device3DModel::Device3DModel() {
  // The device's power-on states.
  states_ = {{kStateTextureHandle, 0},   {kStateShadeMode, 2},   {kStateTextureMag, 1},
             {kStateTextureMin, 1},      {kStateSourceBlend, 2}, {kStateDestBlend, 1},
             {kStateTextureMapBlend, 2}, {kStateCullMode, 3},    {kStateDithering, 0},
             {kStateAlphaBlendEnable, 0}};
}

// A state that was not set reads as 0.
std::uint32_t Device3DModel::RenderState(std::uint32_t state) const {
  const auto found = states_.find(state);
  return found == states_.end() ? 0 : found->second;
}

int Device3DModel::DrawPrimitive(const Target& target, int type, const D3DTLVERTEX* vertices,
                                 int count) {
  return Draw(target, type, vertices, count, nullptr, 0, false);
}

int Device3DModel::DrawIndexedPrimitive(const Target& target, int type, const D3DTLVERTEX* vertices,
                                        int vertexCount, const std::uint16_t* indices,
                                        int indexCount) {
  return Draw(target, type, vertices, vertexCount, indices, indexCount, true);
}

// Returns 1 for a refused call, before any pixel is touched, and 0 otherwise, even if nothing was
// visible. State errors are checked before the empty-count exit, so an empty call with an unbound
// texture handle is still refused.
int Device3DModel::Draw(const Target& target, int type, const D3DTLVERTEX* vertices,
                        int vertexCount, const std::uint16_t* indices, int indexCount,
                        bool indexed) {
  if (type != kLineList && type != kLineStrip && type != kTriangleList) return 1;
  // A missing array with something to read in it is the caller's error.
  if ((vertices == nullptr && vertexCount > 0) ||
      (indexed && indices == nullptr && indexCount > 0)) {
    return 1;
  }
  PixelRules rules{};
  rules.target = &target;
  const std::uint32_t handle = RenderState(kStateTextureHandle);
  if (handle != 0) {
    const auto found = textures_.find(handle);
    if (found == textures_.end()) return 1;
    rules.texture = &found->second;
  }
  rules.blend = RenderState(kStateAlphaBlendEnable) != 0;
  rules.srcFactor = RenderState(kStateSourceBlend);
  rules.destFactor = RenderState(kStateDestBlend);
  // Factors matter only while blending is on, so bad ones are accepted when it is off.
  if (rules.blend && (rules.srcFactor < 1 || rules.srcFactor > 10 || rules.destFactor < 1 ||
                      rules.destFactor > 10)) {
    return 1;
  }
  // The magnification state alone selects the filter; the minification state has no effect on
  // drawing.
  rules.bilinear = RenderState(kStateTextureMag) == 2;
  rules.modulateAlpha = RenderState(kStateTextureMapBlend) == 4;
  // The view port is cut to the target, which keeps Put from writing outside the pixel array.
  rules.clip = {std::max(0, target.viewport.left), std::max(0, target.viewport.top),
                std::min(target.width, target.viewport.right),
                std::min(target.height, target.viewport.bottom)};
  const bool gouraud = RenderState(kStateShadeMode) == 2;
  // Negative counts draw nothing.
  if (vertexCount <= 0 || (indexed && indexCount <= 0)) return 0;

  const int count = indexed ? indexCount : vertexCount;
  // An index past the vertices gives null, and the primitive using it is skipped while the rest
  // are drawn. In a strip that loses both lines meeting at that corner.
  auto corner = [&](int k) -> const D3DTLVERTEX* {
    const int index = indexed ? indices[k] : k;
    return index < vertexCount ? &vertices[index] : nullptr;
  };
  if (type == kTriangleList) {
    // Leftover corners are ignored: seven make two triangles.
    for (int t = 0; t + 2 < count; t += 3) {
      const D3DTLVERTEX* corners[3] = {corner(t), corner(t + 1), corner(t + 2)};
      if (corners[0] == nullptr || corners[1] == nullptr || corners[2] == nullptr) continue;
      DrawTriangle(rules, corners, gouraud, RenderState(kStateCullMode));
    }
    return 0;
  }
  // A strip reuses the end of one line as the start of the next, so three corners give two lines,
  // where a list gives one.
  const int stride = type == kLineList ? 2 : 1;
  for (int k = 0; k + 1 < count; k += stride) {
    const D3DTLVERTEX* a = corner(k);
    const D3DTLVERTEX* b = corner(k + 1);
    if (a == nullptr || b == nullptr) continue;
    DrawLine(rules, *a, *b, gouraud);
  }
  return 0;
}

}  // namespace device3d_model
