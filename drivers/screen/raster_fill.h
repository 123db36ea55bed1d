#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "drivers/contracts/screen_records.h"
#include "drivers/screen/pixel_blend.h"
#include "drivers/screen/pixel_layout.h"
#include "drivers/screen/shared/raster_clip.h"
#include "drivers/screen/shared/raster_setup.h"

// The triangle fillers: one span loop on the pixel layout, shading, texturing and blending,
// whose thirteen instantiations are the members the list's fields choose. Each member steps
// only the attributes it uses; pixels go in pairs from the span's first pixel, each pair read
// and written as one 32-bit word, and the last pixel of an odd span alone.

namespace screen {

enum class Shading { kFlat, kGouraud };
enum class Texturing { kNone, kTexture, kKeyed };  // kKeyed: texel 0 leaves the pixel
enum class Blending { kReplace, kAlpha, kAdd };

// 8.8 channels into one pixel; RGB565 green keeps its first fraction bit as its lowest bit.
template <class Layout>
constexpr std::uint16_t Pack(std::int32_t r, std::int32_t g, std::int32_t b) {
  if constexpr (std::is_same_v<Layout, Rgb565>) {
    return static_cast<std::uint16_t>(((r >> 8) & 31) << 11 | ((g >> 7) & 63) << 5 |
                                      ((b >> 8) & 31));
  } else {
    return static_cast<std::uint16_t>(((r >> 8) & 31) << 10 | ((g >> 8) & 31) << 5 |
                                      ((b >> 8) & 31));
  }
}

// Per 5-bit channel min(31, d + s) for both halves of a pair; the lowest green bit of RGB565
// comes out 0.
template <class Layout>
constexpr std::uint32_t AddSaturatePair(std::uint32_t d, std::uint32_t s) {
  const auto channel = [d, s](int shift) {
    const std::uint32_t sum = ((d >> shift) & 0x001F001Fu) + ((s >> shift) & 0x001F001Fu);
    const std::uint32_t over = (sum & 0x00200020u) >> 5;
    return ((sum | over * 31) & 0x001F001Fu) << shift;
  };
  return channel(kRedShift<Layout>) | channel(kGreenShift<Layout>) | channel(0);
}

namespace raster {

// Span lengths up to this are divided through a table of reciprocals: two divisions a span
// would otherwise cost more than its pixels.
inline constexpr std::int32_t kReciprocalSpans = 1024;

struct SpanReciprocals {
  double of[kReciprocalSpans];
  constexpr SpanReciprocals() : of() {
    for (std::int32_t n = 1; n < kReciprocalSpans; ++n) of[n] = 1.0 / n;
  }
};
inline constexpr SpanReciprocals kSpanReciprocals{};

// x / n truncated toward zero, exactly, for |x| < 2^31 and n >= 1. Through the reciprocal the
// product is within 2^-21 of x / n, while a quotient that is not whole lies at least 1 / n from
// the next whole number, so a bias of 2^-12 makes the truncation exact.
inline std::int32_t DivideSpan(std::int32_t x, std::int32_t n) {
  if (n == 1 || n >= kReciprocalSpans) return x / n;
  const double magnitude = x < 0 ? -static_cast<double>(x) : static_cast<double>(x);
  const auto q = static_cast<std::int32_t>(magnitude * kSpanReciprocals.of[n] + 1.0 / 4096);
  return x < 0 ? -q : q;
}

// An 8.8 channel that wraps in 16 bits, and its step.
struct Channel {
  std::int16_t value;
  std::int16_t step;

  void StartEdge(std::int16_t from, std::int16_t to, std::int32_t dy) {
    const std::int32_t s = (to - from) / dy;
    step = static_cast<std::int16_t>(s);
    value = static_cast<std::int16_t>(from + s / 2);
  }
  void StartSpan(std::int16_t left, std::int16_t right, std::int32_t n) {
    const std::int32_t s = (DivideSpan((right - left) * 256, n) + 0x80) >> 8;
    step = static_cast<std::int16_t>(s);
    value = static_cast<std::int16_t>(left + s / 2 + 0x80);
  }
  void Advance() { value = static_cast<std::int16_t>(value + step); }
};

// Rounding can carry an interpolated value a little past its corners' range over a long
// span; it is held to the range instead of wrapping into another colour or weight.
inline std::int32_t ChannelValue(std::int16_t value) {
  return std::clamp<std::int32_t>(value, 0, 0x1FFF);
}
inline std::uint32_t WeightValue(std::int16_t value) {
  return static_cast<std::uint32_t>(std::clamp<std::int32_t>(value >> 8, 0, 32));
}

template <bool kColour, bool kWeight, bool kTexture>
struct Edge {
  std::int32_t rows;
  std::int32_t x;
  std::int32_t xStep;
  Channel r, g, b, a;
  std::int32_t u, v, uStep, vStep;

  void Start(const RasterVertex& p, const RasterVertex& q) {
    const std::int32_t dy = q.y - p.y;
    rows = dy;
    xStep = (q.x - p.x) * 65536 / dy;
    x = p.x * 65536 + xStep / 2 + 0x8000;
    if constexpr (kColour) {
      r.StartEdge(p.r, q.r, dy);
      g.StartEdge(p.g, q.g, dy);
      b.StartEdge(p.b, q.b, dy);
    }
    if constexpr (kWeight) a.StartEdge(p.a, q.a, dy);
    if constexpr (kTexture) {
      uStep = (q.u - p.u) / dy;
      vStep = (q.v - p.v) / dy;
      u = p.u + uStep / 2;
      v = p.v + vStep / 2;
    }
  }
  void Advance() {
    x += xStep;
    if constexpr (kColour) {
      r.Advance();
      g.Advance();
      b.Advance();
    }
    if constexpr (kWeight) a.Advance();
    if constexpr (kTexture) {
      u += uStep;
      v += vStep;
    }
  }
};

// A texture position along a span: 8.24 with the texel number in the top byte; wraps.
struct TexturePosition {
  std::uint32_t value;
  std::uint32_t step;

  void Start(std::int32_t left, std::int32_t right, std::int32_t n) {
    const auto s =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(DivideSpan(right - left, n)) << 8);
    step = static_cast<std::uint32_t>(s);
    value = (static_cast<std::uint32_t>(left + 0x8000) << 8) + static_cast<std::uint32_t>(s / 2);
  }
};

// The attributes a member steps along one span. Kept apart from anything in memory, so that
// the pixel stores cannot be taken to change them.
template <class Layout, bool kColour, bool kWeight, bool kTexture>
struct SpanCursor {
  Channel r, g, b, a;
  TexturePosition u, v;

  template <class EdgeType>
  void Start(const EdgeType& left, const EdgeType& right, std::int32_t n) {
    if constexpr (kColour) {
      r.StartSpan(left.r.value, right.r.value, n);
      g.StartSpan(left.g.value, right.g.value, n);
      b.StartSpan(left.b.value, right.b.value, n);
    }
    if constexpr (kWeight) a.StartSpan(left.a.value, right.a.value, n);
    if constexpr (kTexture) {
      u.Start(left.u, right.u, n);
      v.Start(left.v, right.v, n);
    }
  }
  std::uint32_t Source(const std::uint16_t* texels, std::uint32_t colour) const {
    if constexpr (kTexture) {
      return texels[(v.value >> 24) << 8 | u.value >> 24];
    } else if constexpr (kColour) {
      return Pack<Layout>(ChannelValue(r.value), ChannelValue(g.value), ChannelValue(b.value));
    } else {
      return colour;
    }
  }
  std::uint32_t Weight(std::uint32_t flatWeight) const {
    if constexpr (kWeight) {
      return WeightValue(a.value);
    } else {
      return flatWeight;
    }
  }
  void Step() {
    if constexpr (kColour) {
      r.Advance();
      g.Advance();
      b.Advance();
    }
    if constexpr (kWeight) a.Advance();
    if constexpr (kTexture) {
      u.value += u.step;
      v.value += v.step;
    }
  }
};

template <class Layout, Shading kS, Texturing kT, Blending kB>
class Filler {
 public:
  static constexpr bool kTextured = kT != Texturing::kNone;
  static constexpr bool kColour = kS == Shading::kGouraud && !kTextured;
  static constexpr bool kWeight = kS == Shading::kGouraud && kB == Blending::kAlpha;
  static constexpr bool kFlatWeight = kS == Shading::kFlat && kB == Blending::kAlpha;
  using EdgeType = Edge<kColour, kWeight, kTextured>;
  using Cursor = SpanCursor<Layout, kColour, kWeight, kTextured>;

  static void Fill(LockInfo* target, TriangleSetup* setup, const RECT* clip) {
    Constants constants;
    if (!Begin(*setup, &constants)) return;
    ClipStore store;
    if (!PrepareTriangle(setup, *clip, &store)) return;
    Walk(target, *setup, constants);
  }

 private:
  // What stays fixed over the triangle.
  struct Constants {
    const std::uint16_t* texels = nullptr;
    std::uint32_t colour = 0;
    std::uint32_t weight = 32;
    std::uint32_t scaledPair = 0;  // flat weighted: the source pair scaled by the weight
  };

  // False when nothing of the triangle can show.
  static bool Begin(const TriangleSetup& setup, Constants* c) {
    const RasterVertex& first = *setup.first;
    c->texels = setup.texels;
    if constexpr (!kTextured) c->colour = Pack<Layout>(first.r, first.g, first.b);
    if constexpr (kFlatWeight) {
      c->weight = static_cast<std::uint32_t>(first.a >> 8);
      if (c->weight == 0) return false;
      if constexpr (!kTextured)
        c->scaledPair = ScalePixelPair<Layout>(c->colour * 0x10001u, c->weight);
    }
    return true;
  }

  static void Walk(LockInfo* target, const TriangleSetup& setup, const Constants constants) {
    const EdgeChain& leftChain = setup.left;
    const EdgeChain& rightChain = setup.right;
    int li = 0;
    int ri = 0;
    EdgeType left;
    EdgeType right;
    left.Start(*leftChain.entries[0], *leftChain.entries[1]);
    right.Start(*rightChain.entries[0], *rightChain.entries[1]);
    const std::ptrdiff_t pitch = target->pitch;
    std::int32_t row = setup.topRow;
    std::uint16_t* line = target->bits + row * pitch;
    for (;;) {
      const std::int32_t rows = std::min(left.rows, right.rows);
      for (std::int32_t k = 0; k < rows; ++k) {
        Span(line, left, right, constants);
        left.Advance();
        right.Advance();
        line += pitch;
      }
      left.rows -= rows;
      right.rows -= rows;
      row += rows;
      if (row >= setup.bottomRow) return;
      // A chain without a further edge ends the polygon.
      if (left.rows > 0) {
        if (++ri + 1 >= rightChain.count) return;
        right.Start(*rightChain.entries[ri], *rightChain.entries[ri + 1]);
      } else {
        if (++li + 1 >= leftChain.count) return;
        left.Start(*leftChain.entries[li], *leftChain.entries[li + 1]);
      }
    }
  }

  // Kept out of line: inlined into the edge walk its loop would run short of registers.
  [[gnu::noinline]] static void Span(std::uint16_t* line, const EdgeType& left,
                                     const EdgeType& right, const Constants c) {
    const std::int32_t xl = left.x >> 16;
    std::int32_t n = (right.x >> 16) - xl;
    if (n <= 0) return;
    std::uint16_t* p = line + xl;
    if constexpr (kS == Shading::kFlat && !kTextured && kB == Blending::kReplace) {
      // An opaque flat span is a fill of one repeated pattern, four pixels a store.
      const std::uint64_t pattern = c.colour * 0x0001000100010001u;
      for (; n >= 4; n -= 4, p += 4) std::memcpy(p, &pattern, sizeof pattern);
      for (; n > 0; --n) *p++ = static_cast<std::uint16_t>(c.colour);
      return;
    }
    Cursor cursor;
    cursor.Start(left, right, n);
    for (; n >= 2; n -= 2, p += 2) {
      const std::uint32_t s0 = cursor.Source(c.texels, c.colour);
      const std::uint32_t w0 = cursor.Weight(c.weight);
      cursor.Step();
      const std::uint32_t s1 = cursor.Source(c.texels, c.colour);
      const std::uint32_t w1 = cursor.Weight(c.weight);
      cursor.Step();
      WritePair(p, s0, s1, w0, w1, c);
    }
    if (n != 0) WriteOne(p, cursor.Source(c.texels, c.colour), cursor.Weight(c.weight));
  }

  static void WritePair(std::uint16_t* p, std::uint32_t s0, std::uint32_t s1, std::uint32_t w0,
                        std::uint32_t w1, const Constants& c) {
    const std::uint32_t source = s0 | s1 << 16;
    if constexpr (kB == Blending::kReplace && kT == Texturing::kKeyed) {
      if (s0 == 0 || s1 == 0) {
        if (s0 == 0 && s1 == 0) return;
        const std::uint32_t d = LoadPair(p);
        StorePair(p, (s0 != 0 ? s0 : d & 0xFFFF) | (s1 != 0 ? s1 : d >> 16) << 16);
        return;
      }
      StorePair(p, source);
    } else if constexpr (kB == Blending::kReplace) {
      StorePair(p, source);
    } else if constexpr (kB == Blending::kAlpha) {
      if (w0 == 0 && w1 == 0) return;
      const std::uint32_t d = LoadPair(p);
      if constexpr (kFlatWeight && !kTextured) {
        StorePair(p, ScalePixelPair<Layout>(d, 32 - c.weight) + c.scaledPair);
      } else {
        StorePair(p, ScalePixelPair<Layout>(d, 32 - w0, 32 - w1) +
                         ScalePixelPair<Layout>(source, w0, w1));
      }
    } else {
      if (source == 0) return;
      StorePair(p, AddSaturatePair<Layout>(LoadPair(p), source));
    }
  }

  static void WriteOne(std::uint16_t* p, std::uint32_t s, std::uint32_t w) {
    if constexpr (kB == Blending::kReplace && kT == Texturing::kKeyed) {
      if (s != 0) *p = static_cast<std::uint16_t>(s);
    } else if constexpr (kB == Blending::kReplace) {
      *p = static_cast<std::uint16_t>(s);
    } else if constexpr (kB == Blending::kAlpha) {
      if (w == 0) return;
      *p = static_cast<std::uint16_t>(ScalePixel<Layout>(*p, 32 - w) + ScalePixel<Layout>(s, w));
    } else {
      if (s == 0) return;
      *p = static_cast<std::uint16_t>(AddSaturatePair<Layout>(*p, s));
    }
  }
};

}  // namespace raster

using FillFunction = void (*)(LockInfo* target, TriangleSetup* setup, const RECT* clip);

template <class Layout, Shading kS, Texturing kT, Blending kB>
inline constexpr FillFunction FillTriangle = &raster::Filler<Layout, kS, kT, kB>::Fill;

// The thirteen members.
template <class L>
inline constexpr FillFunction FillFlat =
    FillTriangle<L, Shading::kFlat, Texturing::kNone, Blending::kReplace>;
template <class L>
inline constexpr FillFunction FillGouraud =
    FillTriangle<L, Shading::kGouraud, Texturing::kNone, Blending::kReplace>;
template <class L>
inline constexpr FillFunction FillFlatTexture =
    FillTriangle<L, Shading::kFlat, Texturing::kTexture, Blending::kReplace>;
template <class L>
inline constexpr FillFunction FillFlatTextureKey =
    FillTriangle<L, Shading::kFlat, Texturing::kKeyed, Blending::kReplace>;
template <class L>
inline constexpr FillFunction FillGouraudTexture =
    FillTriangle<L, Shading::kGouraud, Texturing::kTexture, Blending::kReplace>;
template <class L>
inline constexpr FillFunction FillFlatAlpha =
    FillTriangle<L, Shading::kFlat, Texturing::kNone, Blending::kAlpha>;
template <class L>
inline constexpr FillFunction FillGouraudAlpha =
    FillTriangle<L, Shading::kGouraud, Texturing::kNone, Blending::kAlpha>;
template <class L>
inline constexpr FillFunction FillFlatTextureAlpha =
    FillTriangle<L, Shading::kFlat, Texturing::kTexture, Blending::kAlpha>;
template <class L>
inline constexpr FillFunction FillGouraudTextureAlpha =
    FillTriangle<L, Shading::kGouraud, Texturing::kTexture, Blending::kAlpha>;
template <class L>
inline constexpr FillFunction FillFlatAdd =
    FillTriangle<L, Shading::kFlat, Texturing::kNone, Blending::kAdd>;
template <class L>
inline constexpr FillFunction FillGouraudAdd =
    FillTriangle<L, Shading::kGouraud, Texturing::kNone, Blending::kAdd>;
template <class L>
inline constexpr FillFunction FillFlatTextureAdd =
    FillTriangle<L, Shading::kFlat, Texturing::kTexture, Blending::kAdd>;
template <class L>
inline constexpr FillFunction FillGouraudTextureAdd =
    FillTriangle<L, Shading::kGouraud, Texturing::kTexture, Blending::kAdd>;

}  // namespace screen
