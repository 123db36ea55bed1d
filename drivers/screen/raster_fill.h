#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
    const std::int32_t s = (((right - left) * 256) / n + 0x80) >> 8;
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
    const auto s = static_cast<std::int32_t>(static_cast<std::uint32_t>((right - left) / n) << 8);
    step = static_cast<std::uint32_t>(s);
    value = (static_cast<std::uint32_t>(left + 0x8000) << 8) + static_cast<std::uint32_t>(s / 2);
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

  static void Fill(LockInfo* target, TriangleSetup* setup, const RECT* clip) {
    Filler filler;
    if (!filler.Begin(*setup)) return;
    ClipStore store;
    if (!PrepareTriangle(setup, *clip, &store)) return;
    filler.Walk(target, *setup);
  }

 private:
  // What stays fixed over the triangle; false when nothing of it can show.
  bool Begin(const TriangleSetup& setup) {
    const RasterVertex& first = *setup.first;
    texels_ = setup.texels;
    if constexpr (!kTextured) colour_ = Pack<Layout>(first.r, first.g, first.b);
    if constexpr (kFlatWeight) {
      weight_ = static_cast<std::uint32_t>(first.a >> 8);
      if (weight_ == 0) return false;
      if constexpr (!kTextured) {
        scaledPair_ = ScalePixelPair<Layout>(std::uint32_t{colour_} * 0x10001u, weight_);
      }
    }
    return true;
  }

  void Walk(LockInfo* target, const TriangleSetup& setup) {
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
        Span(line, left, right);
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

  void Span(std::uint16_t* line, const EdgeType& left, const EdgeType& right) {
    const std::int32_t xl = left.x >> 16;
    std::int32_t n = (right.x >> 16) - xl;
    if (n <= 0) return;
    std::uint16_t* p = line + xl;
    if constexpr (kS == Shading::kFlat && !kTextured && kB == Blending::kReplace) {
      // An opaque flat span is a fill of one repeated pattern.
      const std::uint32_t pattern = std::uint32_t{colour_} * 0x10001u;
      for (; n >= 2; n -= 2, p += 2) StorePair(p, pattern);
      if (n != 0) *p = colour_;
      return;
    }
    if constexpr (kColour) {
      r_.StartSpan(left.r.value, right.r.value, n);
      g_.StartSpan(left.g.value, right.g.value, n);
      b_.StartSpan(left.b.value, right.b.value, n);
    }
    if constexpr (kWeight) a_.StartSpan(left.a.value, right.a.value, n);
    if constexpr (kTextured) {
      u_.Start(left.u, right.u, n);
      v_.Start(left.v, right.v, n);
    }
    for (; n >= 2; n -= 2, p += 2) {
      const std::uint32_t s0 = Source();
      const std::uint32_t w0 = Weight();
      Step();
      const std::uint32_t s1 = Source();
      const std::uint32_t w1 = Weight();
      Step();
      WritePair(p, s0, s1, w0, w1);
    }
    if (n != 0) WriteOne(p, Source(), Weight());
  }

  std::uint32_t Source() const {
    if constexpr (kTextured) {
      return texels_[(v_.value >> 24) << 8 | u_.value >> 24];
    } else if constexpr (kColour) {
      return Pack<Layout>(ChannelValue(r_.value), ChannelValue(g_.value), ChannelValue(b_.value));
    } else {
      return colour_;
    }
  }

  std::uint32_t Weight() const {
    if constexpr (kWeight) {
      return WeightValue(a_.value);
    } else {
      return weight_;
    }
  }

  void Step() {
    if constexpr (kColour) {
      r_.Advance();
      g_.Advance();
      b_.Advance();
    }
    if constexpr (kWeight) a_.Advance();
    if constexpr (kTextured) {
      u_.value += u_.step;
      v_.value += v_.step;
    }
  }

  void WritePair(std::uint16_t* p, std::uint32_t s0, std::uint32_t s1, std::uint32_t w0,
                 std::uint32_t w1) const {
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
        StorePair(p, ScalePixelPair<Layout>(d, 32 - weight_) + scaledPair_);
      } else {
        StorePair(p, ScalePixelPair<Layout>(d, 32 - w0, 32 - w1) +
                         ScalePixelPair<Layout>(source, w0, w1));
      }
    } else {
      if (source == 0) return;
      StorePair(p, AddSaturatePair<Layout>(LoadPair(p), source));
    }
  }

  void WriteOne(std::uint16_t* p, std::uint32_t s, std::uint32_t w) const {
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

  const std::uint16_t* texels_ = nullptr;
  std::uint16_t colour_ = 0;
  std::uint32_t weight_ = 32;
  std::uint32_t scaledPair_ = 0;
  Channel r_{}, g_{}, b_{}, a_{};
  TexturePosition u_{}, v_{};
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
