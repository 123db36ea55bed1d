/*
 * Draws triangle lists into a 16-bit target with plain 64-bit integer arithmetic, one triangle at
 * a time. RasterizeList chooses the member, turns vertices into fixed-point corners, drops or
 * turns triangles by their winding, clips them and passes the polygon to TriangleDrawer. The
 * drawer splits the outline into a left and a right chain, interpolates both for each row, shades
 * the row into a buffer and writes it in pairs of pixels. Truncations, flooring shifts and 16- and
 * 32-bit wraps are part of the result, so rearranging an expression that is equal on paper can
 * change pixels.
 */
#include "tests/support/raster_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace pixel_model {
namespace {

enum class Rule { kReplace, kKeyed, kBlend, kAdd };

// What the drawer needs to know of a chosen row: `flat` takes colour and weight from the
// triangle's first corner, `textured` takes the colour from a texel, and `rule` says how a pixel
// meets the target.
struct Member {
  const char* name;
  bool flat;
  bool textured;
  Rule rule;
};

// The choice table, first matching row.
Member Choose(const PrimitiveList& list) {
  const bool flat = list.shadeMode == 1;
  const bool textured = list.texture != 0;
  // The order of the tests matters: source factor 5 with destination factor 2 blends and does not
  // add.
  if (list.srcBlend == 5) {
    if (flat) {
      return textured ? Member{"FillFlatTextureAlpha", true, true, Rule::kBlend}
                      : Member{"FillFlatAlpha", true, false, Rule::kBlend};
    }
    return textured ? Member{"FillGouraudTextureAlpha", false, true, Rule::kBlend}
                    : Member{"FillGouraudAlpha", false, false, Rule::kBlend};
  }
  if (list.destBlend == 2) {
    if (flat) {
      return textured ? Member{"FillFlatTextureAdd", true, true, Rule::kAdd}
                      : Member{"FillFlatAdd", true, false, Rule::kAdd};
    }
    return textured ? Member{"FillGouraudTextureAdd", false, true, Rule::kAdd}
                    : Member{"FillGouraudAdd", false, false, Rule::kAdd};
  }
  if (flat && !textured) return {"FillFlat", true, false, Rule::kReplace};
  // Bit 0 of the flags counts only for flat, textured, opaque lists; the Gouraud texture row below
  // ignores it.
  if (flat && (list.flags & 1) == 0) return {"FillFlatTexture", true, true, Rule::kReplace};
  if (flat) return {"FillFlatTextureKey", true, true, Rule::kKeyed};
  if (!textured) return {"FillGouraud", false, false, Rule::kReplace};
  return {"FillGouraudTexture", false, true, Rule::kReplace};
}

// The 16-bit wrap of a channel value.
std::int64_t Wrap16(std::int64_t value) { return static_cast<std::int16_t>(value & 0xFFFF); }

// Integer division truncating toward zero and a flooring shift, in 64 bits: within the
// limits the library's 32-bit arithmetic gives the same numbers.
std::int64_t Div(std::int64_t a, std::int64_t b) { return a / b; }
std::int64_t Shr(std::int64_t a, int bits) {
  // Negative values are negated, rounded up and negated back, which floors without shifting a
  // negative number: -5 by 1 bit gives -((5 + 1) >> 1) = -3.
  return a >= 0 ? a >> bits : -((-a + (std::int64_t{1} << bits) - 1) >> bits);
}

struct Corner {
  std::int64_t x, y;
  std::int64_t c[4];  // r, g, b, a as 8.8
  std::int64_t u, v;  // 8.24
};

// Gives nothing when a position is not finite or out of range, and RasterizeList then skips the
// whole triangle. Texture coordinates are checked only for textured members, so untextured
// vertices may hold anything there.
std::optional<Corner> MakeCorner(const D3DTLVERTEX& vertex, bool textured) {
  const auto position = [](float f) -> std::optional<std::int64_t> {
    if (!std::isfinite(f)) return std::nullopt;
    const double t = std::trunc(static_cast<double>(f));
    // The limit applies after truncation, so 16383.9 still passes as 16383.
    if (t < -16384 || t > 16383) return std::nullopt;
    return static_cast<std::int64_t>(t);
  };
  const auto texture = [](float f) -> std::optional<std::int64_t> {
    if (!std::isfinite(f) || f < -63.0f || f > 63.0f) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(static_cast<double>(f) * 16777216.0));
  };
  Corner corner{};
  const auto x = position(vertex.sx);
  const auto y = position(vertex.sy);
  if (!x || !y) return std::nullopt;
  corner.x = *x;
  corner.y = *y;
  if (textured) {
    const auto u = texture(vertex.tu);
    const auto v = texture(vertex.tv);
    if (!u || !v) return std::nullopt;
    corner.u = *u;
    corner.v = *v;
  }
  const std::uint32_t color = vertex.color;
  const std::uint32_t alphaByte = color >> 24;
  const std::uint32_t red = color >> 16 & 0xFF;
  const std::uint32_t green = color >> 8 & 0xFF;
  const std::uint32_t blue = color & 0xFF;
  // Keeps the top five bits of the byte as the whole part: 255 becomes 31 * 256 = 7936.
  corner.c[0] = (red >> 3) * 256;
  corner.c[1] = (green >> 3) * 256;
  corner.c[2] = (blue >> 3) * 256;
  // Rounds the alpha byte to a weight 0..32: 255 gives (63 + 1) >> 1 = 32, 128 gives 33 >> 1 = 16
  // and 3 gives 0.
  corner.c[3] = (((alphaByte >> 2) + 1) >> 1) * 256;
  return corner;
}

// One bit for each side: 1 left, 2 top, 4 right, 8 bottom. A corner exactly on the right or bottom
// edge counts as inside; spans and rows stop before their end, so that column and row are still
// not drawn.
std::uint8_t Outcode(const Corner& p, const RECT& clip) {
  std::uint8_t code = 0;
  if (p.x < clip.left) {
    code |= 1;
  } else if (p.x > clip.right) {
    code |= 4;
  }
  if (p.y < clip.top) {
    code |= 2;
  } else if (p.y > clip.bottom) {
    code |= 8;
  }
  return code;
}

std::int64_t Along(std::int64_t diff, std::int64_t den, std::int64_t d) {
  // Takes the slope in 16.16 first and rounds only the product: diff 10, den 4 and d 3 give 163840
  // * 3 + 0x8000, which shifts down to 8 for 7.5.
  return Shr(Div(diff * 65536, den) * d + 0x8000, 16);
}

// The crossing of prev -> cur with the clip edge of `bit`.
Corner Cross(const Corner& prev, const Corner& cur, int bit, const RECT& clip) {
  Corner out{};
  const bool vertical = bit == 1 || bit == 4;
  std::int64_t den;
  std::int64_t d;
  if (vertical) {
    const std::int64_t edge = bit == 1 ? clip.left : clip.right;
    // Never zero, because Cross is called only when the two corners lie on different sides of this
    // edge.
    den = cur.x - prev.x;
    d = edge - prev.x;
    out.x = edge;
    out.y = prev.y + Along(cur.y - prev.y, den, d);
  } else {
    const std::int64_t edge = bit == 2 ? clip.top : clip.bottom;
    den = cur.y - prev.y;
    d = edge - prev.y;
    out.y = edge;
    out.x = prev.x + Along(cur.x - prev.x, den, d);
  }
  for (int k = 0; k < 4; ++k) out.c[k] = Wrap16(prev.c[k] + Along(cur.c[k] - prev.c[k], den, d));
  // Texture coordinates divide before multiplying and do not round, unlike the channels above: a
  // difference of 10 over 4, taken 3 steps, is 2 * 3 = 6.
  out.u = prev.u + Div(cur.u - prev.u, den) * d;
  out.v = prev.v + Div(cur.v - prev.v, den) * d;
  return out;
}

// The clipped polygon; empty when nothing is left or a pass would need more than 16 corners.
std::vector<Corner> ClipPolygon(std::vector<Corner> polygon, const RECT& clip) {
  int any = 0;
  for (const Corner& p : polygon) any |= Outcode(p, clip);
  // The sides are cut in the order left, top, right, bottom. Each crossing is rounded, so another
  // order could give slightly different corners.
  for (int bit : {1, 2, 4, 8}) {
    if ((any & bit) == 0) continue;
    std::vector<Corner> out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const Corner& prev = polygon[(i + polygon.size() - 1) % polygon.size()];
      const Corner& cur = polygon[i];
      const bool prevOut = (Outcode(prev, clip) & bit) != 0;
      const bool curOut = (Outcode(cur, clip) & bit) != 0;
      // The crossing goes in before `cur`, which keeps the corners in order around the polygon.
      if (prevOut != curOut) out.push_back(Cross(prev, cur, bit, clip));
      if (!curOut) out.push_back(cur);
    }
    if (out.size() > 16) return {};
    polygon = std::move(out);
    if (polygon.empty()) return {};
  }
  return polygon;
}

// One side of the polygon from its top corner: `direction` -1 walks backwards (left side).
std::vector<const Corner*> Chain(const std::vector<Corner>& polygon, int top, int bottom,
                                 int direction) {
  const int n = static_cast<int>(polygon.size());
  // The chain points into `polygon`, which must outlive it unmoved.
  std::vector<const Corner*> chain{&polygon[top]};
  for (int step = 1; step < n; ++step) {
    // Adding n before the second remainder handles backward steps: from corner 0 of 4, one step
    // back is -1, then 3.
    const Corner& next = polygon[((top + direction * step) % n + n) % n];
    const Corner* last = chain.back();
    if (next.y < last->y) break;
    if (next.y > last->y) {
      // Corners on the same row are not chained but replaced by the outermost one, the smallest x
      // on the left or the largest on the right. Heights in a chain therefore strictly increase
      // and no edge has zero height.
      chain.push_back(&next);
    } else if (direction < 0 ? next.x < last->x : next.x > last->x) {
      chain.back() = &next;
    }
  }
  // If the walk stopped above the lowest corner, this closes the chain, so its edges cover every
  // row down to there.
  if (chain.back()->y < polygon[bottom].y) chain.push_back(&polygon[bottom]);
  return chain;
}

// The values of a chain on `row`: x in 16.16 with its half pixel, channels, u and v; false
// when no edge of the chain covers the row.
struct EdgeValues {
  std::int64_t x;
  std::int64_t c[4];
  std::int64_t u, v;
};

bool ValuesAt(const std::vector<const Corner*>& chain, std::int64_t row, EdgeValues* out) {
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    const Corner& p = *chain[i];
    const Corner& q = *chain[i + 1];
    // An edge owns its top row but not its bottom row, so a row where two edges meet belongs to
    // the lower one alone.
    if (row < p.y || row >= q.y) continue;
    const std::int64_t dy = q.y - p.y;
    const std::int64_t k = row - p.y;
    const std::int64_t xStep = Div((q.x - p.x) * 65536, dy);
    // Half a step samples the middle of the row, and 0x8000 adds half a pixel. From (10, 0) to
    // (14, 8) the step is 0.5, so row 0 gives 10.75 and row 1 gives 11.25, which Span floors to
    // columns 10 and 11.
    out->x = p.x * 65536 + Div(xStep, 2) + 0x8000 + k * xStep;
    for (int j = 0; j < 4; ++j) {
      const std::int64_t step = Wrap16(Div(q.c[j] - p.c[j], dy));
      out->c[j] = Wrap16(p.c[j] + Div(step, 2) + k * step);
    }
    const std::int64_t uStep = Div(q.u - p.u, dy);
    const std::int64_t vStep = Div(q.v - p.v, dy);
    out->u = p.u + Div(uStep, 2) + k * uStep;
    out->v = p.v + Div(vStep, 2) + k * vStep;
    return true;
  }
  return false;
}

std::uint16_t Pack(Layout layout, std::int64_t r, std::int64_t g, std::int64_t b) {
  if (layout == Layout::kRgb565) {
    // RGB565 green keeps one fraction bit to fill its six-bit field: 15.5, held as 3968, becomes
    // 31. The masks cut off overflow instead of limiting it, so interpolated channels are clamped
    // before they get here.
    return static_cast<std::uint16_t>((r >> 8 & 31) << 11 | (g >> 7 & 63) << 5 | (b >> 8 & 31));
  }
  return static_cast<std::uint16_t>((r >> 8 & 31) << 10 | (g >> 8 & 31) << 5 | (b >> 8 & 31));
}

std::uint16_t Add(Layout layout, std::uint16_t d, std::uint16_t s) {
  const Rgb a = Split(layout, d);
  const Rgb b = Split(layout, s);
  // The sums saturate, 20 + 20 giving 31. Since Split and Join carry five bits of green, the
  // lowest green bit of an RGB565 target is cleared.
  return Join(layout, {std::min(31, a.red + b.red), std::min(31, a.green + b.green),
                       std::min(31, a.blue + b.blue)});
}

struct Pixel {
  std::uint16_t source;
  int weight;
};

class TriangleDrawer {
 public:
  TriangleDrawer(Layout layout, const LockInfo& target, const Member& member,
                 const std::uint16_t* texels, const Corner& first)
      : layout_(layout), target_(target), member_(member), texels_(texels), first_(first) {}

  void Draw(const std::vector<Corner>& polygon) {
    if (polygon.size() < 2) return;
    int top = 0;
    int bottom = 0;
    for (int i = 0; i < static_cast<int>(polygon.size()); ++i) {
      // Strict comparisons keep the first of several equally high corners; Chain then moves each
      // side to its own outer corner.
      if (polygon[i].y < polygon[top].y) top = i;
      if (polygon[i].y > polygon[bottom].y) bottom = i;
    }
    // All corners lie on one row, so there is nothing to fill.
    if (top == bottom) return;
    const auto left = Chain(polygon, top, bottom, -1);
    const auto right = Chain(polygon, top, bottom, +1);
    for (std::int64_t row = polygon[top].y; row < polygon[bottom].y; ++row) {
      EdgeValues l;
      EdgeValues r;
      if (!ValuesAt(left, row, &l) || !ValuesAt(right, row, &r)) return;
      Span(row, l, r);
    }
  }

 private:
  void Span(std::int64_t row, const EdgeValues& l, const EdgeValues& r) {
    const std::int64_t xl = Shr(l.x, 16);
    // The right column is not included, so triangles that share an edge do not both draw it, and
    // an empty or reversed span is skipped before n is used as a divisor.
    const std::int64_t n = Shr(r.x, 16) - xl;
    if (n <= 0) return;
    std::vector<Pixel> pixels;
    std::int64_t step[4];
    // The extra 8 bits are there to round the step to the nearest unit: a difference of 5 over 2
    // pixels is 640 + 0x80, shifted down to 3.
    for (int j = 0; j < 4; ++j) step[j] = Wrap16(Shr(Div((r.c[j] - l.c[j]) * 256, n) + 0x80, 8));
    const std::int64_t uStep = Wrap32(Div(r.u - l.u, n) * 256);
    const std::int64_t vStep = Wrap32(Div(r.v - l.v, n) * 256);
    for (std::int64_t i = 0; i < n; ++i) {
      std::int64_t c[4];
      for (int j = 0; j < 4; ++j) c[j] = Wrap16(l.c[j] + Div(step[j], 2) + 0x80 + i * step[j]);
      // Multiplying 8.24 by 256 pushes the whole part out of the low 32 bits, so the texture
      // repeats and the top byte is the texel index: 0.5 gives column 128 and -0.25 gives column
      // 192. The 0x8000 is a small bias added before scaling.
      const std::uint64_t u =
          static_cast<std::uint64_t>((l.u + 0x8000) * 256 + Div(uStep, 2) + i * uStep) & 0xFFFFFFFF;
      const std::uint64_t v =
          static_cast<std::uint64_t>((l.v + 0x8000) * 256 + Div(vStep, 2) + i * vStep) & 0xFFFFFFFF;
      pixels.push_back(Shade(c, u >> 24, v >> 24));
    }
    // The pitch is counted in 16-bit pixels, not bytes.
    std::uint16_t* line = target_.bits + row * target_.pitch + xl;
    // Pairs are counted from the left end of the span, whatever column that is.
    for (std::int64_t i = 0; i < n; i += 2) {
      const bool pair = i + 1 < n;
      const Pixel& a = pixels[i];
      const Pixel* b = pair ? &pixels[i + 1] : nullptr;
      // Whether the pair (or the single pixel) is written at all.
      bool written = true;
      // One visible pixel makes both of the pair go through Write. That can show even at weight 0,
      // because scaling an RGB565 target pixel by 32 / 32 still clears its lowest green bit, while
      // a skipped pair keeps it.
      if (member_.rule == Rule::kBlend) written = a.weight != 0 || (b && b->weight != 0);
      if (member_.rule == Rule::kAdd) written = a.source != 0 || (b && b->source != 0);
      if (!written) continue;
      Write(&line[i], a);
      if (b) Write(&line[i + 1], *b);
    }
  }

  // The 32-bit wrap of a texture step, kept as a signed value.
  static std::int64_t Wrap32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFF));
  }

  // Texels replace the interpolated colour and are not tinted by it; the vertex colour then
  // matters only through its alpha, as the weight.
  Pixel Shade(const std::int64_t* c, std::uint64_t column, std::uint64_t texelRow) const {
    Pixel pixel{};
    if (member_.textured) {
      pixel.source = texels_[texelRow * 256 + column];
    } else if (member_.flat) {
      pixel.source = Pack(layout_, first_.c[0], first_.c[1], first_.c[2]);
    } else {
      const auto held = [](std::int64_t value) {
        // Interpolation can run slightly past the ends. Without the clamp 0x2000 would pack as 0,
        // turning a full channel dark.
        return std::clamp<std::int64_t>(value, 0, 0x1FFF);
      };
      pixel.source = Pack(layout_, held(c[0]), held(c[1]), held(c[2]));
    }
    if (member_.flat) {
      pixel.weight = static_cast<int>(first_.c[3] >> 8);
    } else {
      // Keeps both the weight and its complement 32 - weight within the 0..32 that ScalePixel
      // expects.
      pixel.weight = static_cast<int>(std::clamp<std::int64_t>(Shr(c[3], 8), 0, 32));
    }
    return pixel;
  }

  void Write(std::uint16_t* p, const Pixel& pixel) const {
    switch (member_.rule) {
      case Rule::kReplace:
        *p = pixel.source;
        break;
      case Rule::kKeyed:
        if (pixel.source != 0) *p = pixel.source;
        break;
      // Both parts are truncated before they are added, so no channel can carry into the next, but
      // a little brightness is lost: 31 over 31 at weight 12 gives 19 + 11 = 30.
      case Rule::kBlend:
        *p = static_cast<std::uint16_t>(ScalePixel(layout_, *p, 32 - pixel.weight) +
                                        ScalePixel(layout_, pixel.source, pixel.weight));
        break;
      case Rule::kAdd:
        *p = Add(layout_, *p, pixel.source);
        break;
    }
  }

  Layout layout_;
  const LockInfo& target_;
  Member member_;
  const std::uint16_t* texels_;
  Corner first_;
};

}  // namespace

const char* RasterMemberName(const PrimitiveList& list) { return Choose(list).name; }

void RasterizeList(Layout layout, const LockInfo& target, const PrimitiveList& list,
                   const RECT& clip) {
  const Member member = Choose(list);
  const auto* texels = reinterpret_cast<const std::uint16_t*>(list.texture);
  std::vector<std::array<int, 3>> triangles;
  if (list.indices == nullptr) {
    // Leftover vertices that do not fill a triangle are ignored: 8 vertices make two triangles.
    for (int k = 0; k + 2 < list.vertexCount; k += 3) triangles.push_back({k, k + 1, k + 2});
  } else {
    for (int k = 0; k + 2 < list.indexCount; k += 3) {
      const std::array<int, 3> t{list.indices[k], list.indices[k + 1], list.indices[k + 2]};
      // An index past the vertices drops its own triangle only; the following ones keep their
      // grouping by three.
      if (t[0] < list.vertexCount && t[1] < list.vertexCount && t[2] < list.vertexCount) {
        triangles.push_back(t);
      }
    }
  }
  for (const auto& t : triangles) {
    std::vector<Corner> corners;
    for (int i : t) {
      const auto corner = MakeCorner(list.vertices[i], member.textured);
      if (!corner) break;
      corners.push_back(*corner);
    }
    if (corners.size() != 3) continue;
    // Twice the signed area of the truncated corners, positive when they run clockwise on a screen
    // whose y grows downward: (0, 0), (10, 0), (0, 10) gives 100.
    const std::int64_t area = (corners[1].x - corners[0].x) * (corners[2].y - corners[1].y) -
                              (corners[1].y - corners[0].y) * (corners[2].x - corners[1].x);
    if (area == 0 || (area < 0 && list.cullMode != 1)) continue;
    // Swapping makes each remaining triangle clockwise, which Chain relies on when it walks
    // backwards for the left side and forwards for the right.
    if (area < 0) std::swap(corners[1], corners[2]);
    // The swap leaves corner 0 alone, so this is the list's own first vertex. It is saved before
    // clipping, which may cut that corner away while flat members still need its colour and
    // weight.
    const Corner first = corners[0];
    const int codes =
        Outcode(corners[0], clip) & Outcode(corners[1], clip) & Outcode(corners[2], clip);
    // A shared bit means that all three corners lie beyond the same side. Triangles without one
    // may still miss the clip rectangle, and ClipPolygon then leaves nothing to draw.
    if (codes != 0) continue;
    if (member.flat && member.rule == Rule::kBlend && (first.c[3] >> 8) == 0) continue;
    TriangleDrawer(layout, target, member, texels, first).Draw(ClipPolygon(corners, clip));
  }
}

}  // namespace pixel_model
