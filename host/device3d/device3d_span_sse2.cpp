/*
 * Shades horizontal runs of 16-bit pixels eight at a time with SSE2, giving the same integers as a
 * per-pixel calculation. PrepareSpans turns a row description's steps into per-lane tables and
 * stores in row.loop the span function that fits the states, so it has to run before that loop is
 * called. Each loop then builds a chunk's colour from flat values or stepped planes, multiplies in
 * a texture sample, blends with the target and packs to 5-5-5 or 5-6-5. Plane values are fixed
 * point with 20 fraction bits; the starting values are read from the row by the loop, not by
 * PrepareSpans.
 */
#include "host/device3d/device3d_span_sse2.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace host::device3d_detail {

// The helpers are small and called per chunk of eight: forced inline, the chunk loop keeps its
// vectors in registers.
namespace {

// Eight 16-bit lanes fill one 128-bit register. The Start methods take references to arrays of
// exactly this length, so the tables in SpanRow have to match it.
constexpr int kLanes = 8;
// Colour steps below this keep eight pixels' plane offsets within 32 bits.
constexpr std::int64_t kNarrowStep = std::int64_t{1} << 26;
// A plane's whole part is held to this range before the 32-bit sum: the clamp to 0..255 gives
// the same answer, since one chunk moves it by less than 2^10.
constexpr std::int64_t kWholeLimit = std::int64_t{1} << 24;

// The cast keeps the low 16 bits, so a mask such as 0xFF00 can be passed as a plain int and
// arrives as that bit pattern.
[[gnu::always_inline]] inline __m128i Set(int v) { return _mm_set1_epi16(static_cast<short>(v)); }

// a x b / 255 rounded exactly, per 16-bit lane of bytes: t = a b + 128 < 2^16.
[[gnu::always_inline]] inline __m128i Mul(__m128i a, __m128i b) {
  // Adding t >> 8 before the last shift turns a division by 256 into one by 255. For 128 x 255: t
  // = 32768, plus 128 is 32896, and >> 8 gives 128. At the top, 255 x 255 gives 65153 + 254 =
  // 65407, still inside the lane, and the result is 255.
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), Set(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Widens 5 bits to 8 by repeating the top bits at the bottom, so both ends are exact: 31 becomes
// 248 | 7 = 255 and 0 stays 0. Input above 31 would spill out of the byte.
[[gnu::always_inline]] inline __m128i Five(__m128i c) {
  return _mm_or_si128(_mm_slli_epi16(c, 3), _mm_srli_epi16(c, 2));
}

// One chunk's colour, a register per channel. Every lane holds 0..255, which Mul and Pack rely on:
// a larger value would overflow the product or run into the neighbouring bit field.
struct Rgba {
  __m128i r;
  __m128i g;
  __m128i b;
  __m128i a;
};

[[gnu::always_inline]] inline Rgba ExpandTexels(bool argb4444, __m128i w) {
  if (argb4444) {
    const __m128i m = Set(15);
    // 17 spreads a nibble over a byte: 15 x 17 = 255 and 8 x 17 = 136 = 0x88. The alpha nibble
    // needs no mask, since the logical shift by 12 leaves nothing above it.
    const __m128i k = Set(17);
    return {_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(w, 8), m), k),
            _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(w, 4), m), k),
            _mm_mullo_epi16(_mm_and_si128(w, m), k), _mm_mullo_epi16(_mm_srli_epi16(w, 12), k)};
  }
  const __m128i m = Set(31);
  return {Five(_mm_and_si128(_mm_srli_epi16(w, 10), m)),
          Five(_mm_and_si128(_mm_srli_epi16(w, 5), m)), Five(_mm_and_si128(w, m)),
          _mm_and_si128(_mm_srai_epi16(w, 15), Set(255))};
}

// c0 (256 - f) + c1 f: at most 255 x 256, so it fits a 16-bit lane.
[[gnu::always_inline]] inline __m128i Lerp(__m128i c0, __m128i c1, __m128i f) {
  return _mm_add_epi16(_mm_mullo_epi16(c0, _mm_sub_epi16(Set(256), f)), _mm_mullo_epi16(c1, f));
}

// ((256 - fv) row0 + fv row1 + 32768) >> 16 in 32-bit lanes: the bilinear sum with its rows
// factored out, which is the same integer.
[[gnu::always_inline]] inline __m128i Mix(__m128i row0, __m128i row1, __m128i fv) {
  // fv is at most 255, so this weight lies in 1..256. Rows reach 65280, above the signed 16-bit
  // range, which is why the high halves come from the unsigned multiply; interleaving low and high
  // halves then rebuilds the full 32-bit products.
  const __m128i gv = _mm_sub_epi16(Set(256), fv);
  const __m128i lo0 = _mm_mullo_epi16(row0, gv);
  const __m128i hi0 = _mm_mulhi_epu16(row0, gv);
  const __m128i lo1 = _mm_mullo_epi16(row1, fv);
  const __m128i hi1 = _mm_mulhi_epu16(row1, fv);
  const __m128i half = _mm_set1_epi32(32768);
  const __m128i low = _mm_srli_epi32(
      _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(lo0, hi0), _mm_unpacklo_epi16(lo1, hi1)),
                    half),
      16);
  const __m128i high = _mm_srli_epi32(
      _mm_add_epi32(_mm_add_epi32(_mm_unpackhi_epi16(lo0, hi0), _mm_unpackhi_epi16(lo1, hi1)),
                    half),
      16);
  // The largest sum is 65280 x 256 + 32768, which shifts down to 255, so the signed saturation of
  // the pack never changes a value. Low before high keeps the pixels in order.
  return _mm_packs_epi32(low, high);
}

// The first digit of each w is the column and the second the row: w00 and w10 share the upper row
// and are blended by fu, then the two rows are blended by fv. Alpha is filtered like the colours.
[[gnu::always_inline]] inline Rgba Bilinear(bool argb4444, __m128i w00, __m128i w10, __m128i w01,
                                            __m128i w11, __m128i fu, __m128i fv) {
  const Rgba c00 = ExpandTexels(argb4444, w00);
  const Rgba c10 = ExpandTexels(argb4444, w10);
  const Rgba c01 = ExpandTexels(argb4444, w01);
  const Rgba c11 = ExpandTexels(argb4444, w11);
  const auto channel = [&](__m128i Rgba::*c) {
    return Mix(Lerp(c00.*c, c10.*c, fu), Lerp(c01.*c, c11.*c, fu), fv);
  };
  return {channel(&Rgba::r), channel(&Rgba::g), channel(&Rgba::b), channel(&Rgba::a)};
}

// The order of words is fixed by this call: upper left, upper right, lower left, lower right.
[[gnu::always_inline]] inline Rgba Bilinear(bool argb4444, const std::uint16_t (&words)[4][kLanes],
                                            __m128i fu, __m128i fv) {
  const auto load = [&](int i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(words[i]));
  };
  return Bilinear(argb4444, load(0), load(1), load(2), load(3), fu, fv);
}

// The texels at eight 16-bit indices.
[[gnu::always_inline]] inline __m128i Fetch(const std::uint16_t* texels, __m128i index) {
  // The extract gives a zero-extended int, so indices from 0x8000 up stay positive. All eight
  // lanes are read, even those past the end of a run, so texels has to hold a full 65536 entries.
  __m128i out = _mm_cvtsi32_si128(texels[_mm_extract_epi16(index, 0)]);
  out = _mm_insert_epi16(out, texels[_mm_extract_epi16(index, 1)], 1);
  out = _mm_insert_epi16(out, texels[_mm_extract_epi16(index, 2)], 2);
  out = _mm_insert_epi16(out, texels[_mm_extract_epi16(index, 3)], 3);
  out = _mm_insert_epi16(out, texels[_mm_extract_epi16(index, 4)], 4);
  out = _mm_insert_epi16(out, texels[_mm_extract_epi16(index, 5)], 5);
  out = _mm_insert_epi16(out, texels[_mm_extract_epi16(index, 6)], 6);
  return _mm_insert_epi16(out, texels[_mm_extract_epi16(index, 7)], 7);
}

// Gives the blend weight, 0..255, for one channel. src and dst are that channel's own values,
// while srcAlpha is shared by the three colour channels. A number without a case also ends up as
// zero.
[[gnu::always_inline]] inline __m128i Factor(std::uint32_t factor, __m128i src, __m128i srcAlpha,
                                             __m128i dst) {
  const __m128i full = Set(255);
  switch (factor) {
    case 2:
    case 7:  // the target has no alpha: it reads as opaque
      return full;
    case 3:
      return src;
    case 4:
      return _mm_sub_epi16(full, src);
    case 5:
      return srcAlpha;
    case 6:
      return _mm_sub_epi16(full, srcAlpha);
    case 9:
      return dst;
    case 10:
      return _mm_sub_epi16(full, dst);
    default:  // 1 zero, 8 inverse destination alpha
      return _mm_setzero_si128();
  }
}

// Inverse of Pack for the colour bits: a target word expanded here and packed again unchanged
// gives back the same fields. Six-bit green repeats its top two bits, so 63 becomes 252 | 3 = 255.
// In the 5-5-5 layout the masks drop the top bit.
[[gnu::always_inline]] inline Rgba ExpandTarget(bool rgb565, __m128i w) {
  const __m128i m = Set(31);
  if (rgb565) {
    const __m128i g = _mm_and_si128(_mm_srli_epi16(w, 5), Set(63));
    return {Five(_mm_srli_epi16(w, 11)), _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4)),
            Five(_mm_and_si128(w, m)), Set(255)};
  }
  return {Five(_mm_and_si128(_mm_srli_epi16(w, 10), m)),
          Five(_mm_and_si128(_mm_srli_epi16(w, 5), m)), Five(_mm_and_si128(w, m)), Set(255)};
}

// Cuts the low bits off without rounding: a red of 135 becomes 16, just as 128 does. Alpha is not
// stored, and the top bit of a 5-5-5 word is written as zero.
[[gnu::always_inline]] inline __m128i Pack(bool rgb565, const Rgba& c) {
  const __m128i blue = _mm_srli_epi16(c.b, 3);
  if (rgb565) {
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(c.r, 3), 11),
                                     _mm_slli_epi16(_mm_srli_epi16(c.g, 2), 5)),
                        blue);
  }
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(c.r, 3), 10),
                                   _mm_slli_epi16(_mm_srli_epi16(c.g, 3), 5)),
                      blue);
}

// Scalar counterpart of Pack for a single flat colour, with the same truncation so filled and
// shaded pixels agree. c is in the order r, g, b, a and has to be within 0..255 already.
std::uint16_t PackOne(bool rgb565, const int (&c)[4]) {
  return rgb565
             ? static_cast<std::uint16_t>(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3))
             : static_cast<std::uint16_t>(((c[0] >> 3) << 10) | ((c[1] >> 3) << 5) | (c[2] >> 3));
}

int Clamp255(std::int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v); }

// The Gouraud channels of one chunk. Narrow planes step in 32 bits: lane k's value is
// whole + ((fraction + k step) >> 20), the same floor as (value + k step) >> 20.
struct ColourPlanes {
  // A private copy that Channel advances, so the row itself stays unchanged.
  std::int64_t value[4];
  const SpanRow& row;

  explicit ColourPlanes(const SpanRow& r) : row(r) {
    for (int i = 0; i < 4; ++i) value[i] = r.value[i];
  }

  // Returns channel i for the current chunk and moves its plane on to the next, so it has to be
  // called exactly once per channel and chunk, in chunk order.
  [[gnu::always_inline]] inline __m128i Channel(int i, int lanes) {
    const std::int64_t step = row.step[i];
    if (!row.narrowColour) {
      // A steep plane is evaluated pixel by pixel in 64 bits. Lanes past the run stay zero, and
      // they are not copied back to the target.
      alignas(16) std::uint16_t out[kLanes] = {};
      std::int64_t v = value[i];
      for (int k = 0; k < lanes; ++k, v += step) {
        out[k] = static_cast<std::uint16_t>(Clamp255(v >> 20));
      }
      value[i] = v;
      return _mm_load_si128(reinterpret_cast<const __m128i*>(out));
    }
    // Starting again from the 64-bit value in each chunk means no error or range limit builds up
    // along the row. That is why rows too wide for ChannelLanes can still take this path.
    const std::int64_t whole = std::clamp(value[i] >> 20, -kWholeLimit, kWholeLimit);
    const __m128i base = _mm_set1_epi32(static_cast<int>(whole));
    const __m128i fraction = _mm_set1_epi32(static_cast<int>(value[i] & 0xFFFFF));
    const auto* lane = reinterpret_cast<const __m128i*>(row.laneSteps[i]);
    // The arithmetic shift floors negative sums too. With whole 10, fraction 524288 (one half) and
    // a step of -1048576, lane 3 sums to -2621440, which shifts to -3 and gives 7, the floor of
    // 7.5.
    const __m128i low = _mm_add_epi32(base, _mm_srai_epi32(_mm_add_epi32(fraction, lane[0]), 20));
    const __m128i high = _mm_add_epi32(base, _mm_srai_epi32(_mm_add_epi32(fraction, lane[1]), 20));
    value[i] += step * kLanes;
    // The pack saturates to the signed 16-bit range before the clamp, so even a whole part of 2^24
    // ends at 255 and not at a wrapped value.
    return _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(low, high), _mm_setzero_si128()), Set(255));
  }
};

void Fill(std::uint16_t* pixel, std::int64_t count, std::uint16_t word) {
  const __m128i fill = _mm_set1_epi16(static_cast<short>(word));
  std::int64_t k = 0;
  // Only whole groups of eight that fit in count are stored wide, unaligned; the rest is written
  // singly, so nothing past the run is touched. A count of zero writes nothing.
  for (; k + kLanes <= count; k += kLanes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel + k), fill);
  }
  for (; k < count; ++k) pixel[k] = word;
}

// Any row: the general loop, for the planes too steep to step in 32 bits.
void ShadeSpanAny(const RasterSetup& setup, const SpanRow& row, std::uint16_t* pixel,
                  std::int64_t count, std::int64_t /*room*/) {
  const DeviceStates& states = setup.states;
  const bool rgb565 = setup.target.layout == DeviceLayout::kRgb565;
  const bool blend = states.alphaBlendEnable != 0;
  if (!row.gouraud && !row.textured && !blend) {
    Fill(pixel, count, PackOne(rgb565, row.flat));
    return;
  }
  const bool argb4444 = setup.texture.argb4444;
  const bool bilinear = states.textureMag == 2;
  const bool modulateAlpha = states.textureMapBlend == 4;
  const std::uint16_t* texels = setup.texture.texels;
  ColourPlanes colour(row);
  std::int64_t tu = row.value[4];
  std::int64_t tv = row.value[5];
  const Rgba flat{Set(row.flat[0]), Set(row.flat[1]), Set(row.flat[2]), Set(row.flat[3])};

  for (std::int64_t done = 0; done < count; done += kLanes, pixel += kLanes) {
    const int lanes = static_cast<int>(std::min<std::int64_t>(kLanes, count - done));
    Rgba c = flat;
    if (row.gouraud) {
      c = {colour.Channel(0, lanes), colour.Channel(1, lanes), colour.Channel(2, lanes),
           colour.Channel(3, lanes)};
    }
    if (row.textured) {
      alignas(16) std::uint16_t words[4][kLanes] = {};
      alignas(16) std::uint16_t fu[kLanes] = {};
      alignas(16) std::uint16_t fv[kLanes] = {};
      Rgba t;
      if (!bilinear) {
        for (int k = 0; k < lanes; ++k, tu += row.step[4], tv += row.step[5]) {
          // The first shift removes the plane's fraction, leaving 1/256 texels; the second leaves
          // whole texels, and the mask wraps them. Position -1 floors to texel -1 and wraps to
          // 255.
          const auto x = static_cast<int>(((tu >> 20) >> 8) & 255);
          const auto y = static_cast<int>(((tv >> 20) >> 8) & 255);
          words[0][k] = texels[y * kTextureSize + x];
        }
        t = ExpandTexels(argb4444, _mm_load_si128(reinterpret_cast<const __m128i*>(words[0])));
      } else {
        for (int k = 0; k < lanes; ++k, tu += row.step[4], tv += row.step[5]) {
          // Half a texel is taken off so that a texel's centre gets weight zero for its neighbour.
          // Position 10.5 is 2688; less 128 it is 2560, so x0 = 10 and fu = 0. Position 0 becomes
          // -128, so x0 = 255, x1 = 0 and fu = 128, blending across the wrap.
          const std::int64_t su = (tu >> 20) - 128;
          const std::int64_t sv = (tv >> 20) - 128;
          const auto x0 = static_cast<int>((su >> 8) & 255);
          const auto y0 = static_cast<int>((sv >> 8) & 255);
          const int x1 = (x0 + 1) & 255;
          const int y1 = (y0 + 1) & 255;
          words[0][k] = texels[y0 * kTextureSize + x0];
          words[1][k] = texels[y0 * kTextureSize + x1];
          words[2][k] = texels[y1 * kTextureSize + x0];
          words[3][k] = texels[y1 * kTextureSize + x1];
          fu[k] = static_cast<std::uint16_t>(su & 255);
          fv[k] = static_cast<std::uint16_t>(sv & 255);
        }
        t = Bilinear(argb4444, words, _mm_load_si128(reinterpret_cast<const __m128i*>(fu)),
                     _mm_load_si128(reinterpret_cast<const __m128i*>(fv)));
      }
      // With textureMapBlend 4 the texture's alpha is scaled by the colour's alpha; with other
      // values it replaces it. The blend below uses this result as source alpha.
      c = {Mul(t.r, c.r), Mul(t.g, c.g), Mul(t.b, c.b), modulateAlpha ? Mul(t.a, c.a) : t.a};
    }
    alignas(16) std::uint16_t tail[kLanes] = {};
    __m128i* out = reinterpret_cast<__m128i*>(pixel);
    // The last chunk may be shorter than eight. Working on a stack copy lets the load and store
    // stay eight words wide while only the run's own pixels are read and written.
    if (lanes < kLanes) {
      std::memcpy(tail, pixel, static_cast<std::size_t>(lanes) * sizeof(std::uint16_t));
      out = reinterpret_cast<__m128i*>(tail);
    }
    if (blend) {
      const Rgba d = ExpandTarget(rgb565, _mm_loadu_si128(out));
      const auto mix = [&](__m128i s, __m128i dc) {
        const __m128i sum = _mm_add_epi16(Mul(s, Factor(states.sourceBlend, s, c.a, dc)),
                                          Mul(dc, Factor(states.destBlend, s, c.a, dc)));
        // Each product is at most 255, so the sum is at most 510 and fits the lane; the minimum
        // then saturates it.
        return _mm_min_epi16(sum, Set(255));
      };
      // The new colour is built completely before it is assigned, so all three channels are mixed
      // with the same source alpha, which is carried over unchanged.
      c = {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), c.a};
    }
    _mm_storeu_si128(out, Pack(rgb565, c));
    if (lanes < kLanes) {
      std::memcpy(pixel, tail, static_cast<std::size_t>(lanes) * sizeof(std::uint16_t));
    }
  }
}

// The widest view port whose rows step Gouraud colour in lanes.
constexpr std::int64_t kLaneRowLimit = std::int64_t{1} << 16;

// Lanes below n set.
[[gnu::always_inline]] inline __m128i LanesBelow(std::int64_t n) {
  // For n = 3 lanes 0, 1 and 2 become all ones and the other five zero. The caller passes 1..7,
  // well inside the signed 16-bit compare.
  return _mm_cmpgt_epi16(Set(static_cast<int>(n)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
}

// One Gouraud channel stepped in 32-bit lanes: each lane's whole part and its fraction of 2^20,
// so a chunk's channel is the whole part and the next chunk adds eight steps with a carry. The
// whole part starts held to +-kWholeLimit; a row of at most kLaneRowLimit pixels moves it by
// less than 2^22, so the clamp to 0..255 gives the same answer.
struct ChannelLanes {
  // Element 0 holds pixels 0..3 of the chunk and element 1 pixels 4..7, for whole and fraction
  // alike.
  __m128i whole[2];
  __m128i fraction[2];
  __m128i step8;

  // Needs a narrow step: below 2^26, seven or eight steps plus a fraction fit in 32 bits.
  // laneSteps is read with an aligned load, so it has to sit on a 16-byte boundary.
  [[gnu::always_inline]] inline void Start(std::int64_t value, std::int64_t step,
                                           const std::int32_t (&laneSteps)[kLanes]) {
    const __m128i base =
        _mm_set1_epi32(static_cast<int>(std::clamp(value >> 20, -kWholeLimit, kWholeLimit)));
    const __m128i f = _mm_set1_epi32(static_cast<int>(value & 0xFFFFF));
    const auto* lane = reinterpret_cast<const __m128i*>(laneSteps);
    for (int h = 0; h < 2; ++h) {
      const __m128i sum = _mm_add_epi32(f, _mm_load_si128(lane + h));
      whole[h] = _mm_add_epi32(base, _mm_srai_epi32(sum, 20));
      fraction[h] = _mm_and_si128(sum, _mm_set1_epi32(0xFFFFF));
    }
    step8 = _mm_set1_epi32(static_cast<int>(step * kLanes));
  }

  // This chunk's values held to 0..255.
  [[gnu::always_inline]] inline __m128i Now() const {
    return _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(whole[0], whole[1]), _mm_setzero_si128()),
                         Set(255));
  }

  [[gnu::always_inline]] inline void Next() {
    for (int h = 0; h < 2; ++h) {
      // The shift and the mask split the sum so that the fraction stays in 0..2^20 - 1 even when
      // the colour falls. Fraction 262144 with step8 -524288 gives -262144: the whole part drops
      // by 1 and the fraction becomes 786432.
      const __m128i sum = _mm_add_epi32(fraction[h], step8);
      whole[h] = _mm_add_epi32(whole[h], _mm_srai_epi32(sum, 20));
      fraction[h] = _mm_and_si128(sum, _mm_set1_epi32(0xFFFFF));
    }
  }
};

// A texture position stepped in lanes: texels wrap at 256, so only bits 20..35 of the plane's
// value matter (the texel and its 8 fraction bits). Each lane keeps those bits and the 20 below;
// eight steps add their own bits and the carry out of the fraction. The 64-bit sums wrap as
// unsigned: lanes past the run may leave the plane's range, and their texels are not kept.
struct PositionLanes {
  __m128i whole;        // 16-bit lanes
  __m128i fraction[2];  // 32-bit lanes, below 2^20
  // Low 16 bits of eight steps' whole part, followed by their 20 fraction bits. A negative step is
  // held modulo 2^64, so its fraction is still positive and the carry is only ever 0 or 1.
  __m128i stepWhole;
  __m128i stepFraction;

  [[gnu::always_inline]] inline void Start(std::int64_t value, std::int64_t step,
                                           const std::uint16_t (&laneWhole)[kLanes],
                                           const std::int32_t (&laneFraction)[kLanes]) {
    const auto start = static_cast<std::uint64_t>(value);
    const __m128i f = _mm_set1_epi32(static_cast<int>(start & 0xFFFFF));
    const auto* lane = reinterpret_cast<const __m128i*>(laneFraction);
    __m128i carry[2];
    for (int h = 0; h < 2; ++h) {
      // Both terms are below 2^20, so the sum's carry is 0 or 1. For a step of -2^19, lane 1 holds
      // whole 0xFFFF and fraction 0x80000; from a start fraction of 0x80000 the carry is 1, which
      // cancels the 0xFFFF and leaves the start's whole part with fraction 0.
      const __m128i sum = _mm_add_epi32(f, _mm_load_si128(lane + h));
      carry[h] = _mm_srli_epi32(sum, 20);
      fraction[h] = _mm_and_si128(sum, _mm_set1_epi32(0xFFFFF));
    }
    whole =
        _mm_add_epi16(_mm_add_epi16(Set(static_cast<std::uint16_t>(start >> 20)),
                                    _mm_load_si128(reinterpret_cast<const __m128i*>(laneWhole))),
                      _mm_packs_epi32(carry[0], carry[1]));
    const std::uint64_t eight = static_cast<std::uint64_t>(step) * kLanes;
    stepWhole = Set(static_cast<std::uint16_t>(eight >> 20));
    stepFraction = _mm_set1_epi32(static_cast<int>(eight & 0xFFFFF));
  }

  [[gnu::always_inline]] inline __m128i Now() const { return whole; }

  [[gnu::always_inline]] inline void Next() {
    __m128i carry[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i sum = _mm_add_epi32(fraction[h], stepFraction);
      carry[h] = _mm_srli_epi32(sum, 20);
      fraction[h] = _mm_and_si128(sum, _mm_set1_epi32(0xFFFFF));
    }
    // The 16-bit addition wraps at 65536, which is 256 texels of 256 parts, so the wrap is exactly
    // the texture's repeat.
    whole = _mm_add_epi16(whole, _mm_add_epi16(stepWhole, _mm_packs_epi32(carry[0], carry[1])));
  }
};

// Picked by PickBlend and passed as a template argument, so the choice costs nothing inside the
// pixel loop.
enum BlendKind { kNoBlend, kAlphaBlend, kAnyBlend };

// The rows the common states draw: Gouraud colour stepped in lanes (narrow steps only), the
// blend chosen once per triangle with source-alpha / inverse-source-alpha unrolled, and a short
// chunk read and written whole when the view port has room, keeping the pixels past the run.
template <bool kGouraud, bool kTextured, BlendKind kBlend>
void ShadeSpanFast(const RasterSetup& setup, const SpanRow& row, std::uint16_t* pixel,
                   std::int64_t count, std::int64_t room) {
  // room is the number of words from pixel onward that may be read and written, and it shrinks
  // together with left. textured rows need texels set, since the pointer is not tested here.
  const DeviceStates& states = setup.states;
  const bool rgb565 = setup.target.layout == DeviceLayout::kRgb565;
  const bool argb4444 = setup.texture.argb4444;
  const bool bilinear = states.textureMag == 2;
  const bool modulateAlpha = states.textureMapBlend == 4;
  const std::uint16_t* texels = setup.texture.texels;
  ChannelLanes channel[4];
  if constexpr (kGouraud) {
    for (int i = 0; i < 4; ++i) channel[i].Start(row.value[i], row.step[i], row.laneSteps[i]);
  }
  PositionLanes u;
  PositionLanes v;
  if constexpr (kTextured) {
    u.Start(row.value[4], row.step[4], row.lanePositionWhole[0], row.lanePositionFraction[0]);
    v.Start(row.value[5], row.step[5], row.lanePositionWhole[1], row.lanePositionFraction[1]);
  }
  const Rgba flat{Set(row.flat[0]), Set(row.flat[1]), Set(row.flat[2]), Set(row.flat[3])};

  for (std::int64_t left = count; left > 0; left -= kLanes, room -= kLanes, pixel += kLanes) {
    Rgba c = flat;
    if constexpr (kGouraud) {
      c = {channel[0].Now(), channel[1].Now(), channel[2].Now(), channel[3].Now()};
    }
    if constexpr (kTextured) {
      const __m128i pu = u.Now();
      const __m128i pv = v.Now();
      const __m128i rowMask = Set(0xFF00);
      Rgba t;
      if (!bilinear) {
        // The high byte of pv is the texel row and the high byte of pu the column, so masking one
        // and shifting the other gives row x 256 + column directly. Row 2, column 5 is index 517.
        const __m128i index = _mm_or_si128(_mm_and_si128(pv, rowMask), _mm_srli_epi16(pu, 8));
        t = ExpandTexels(argb4444, Fetch(texels, index));
      } else {
        const __m128i su = _mm_sub_epi16(pu, Set(128));
        const __m128i sv = _mm_sub_epi16(pv, Set(128));
        const __m128i x0 = _mm_srli_epi16(su, 8);
        // The column sits in the low byte and needs a mask to wrap from 255 to 0. The row sits in
        // the high byte, where adding 256 wraps by itself; its mask only clears the fraction.
        const __m128i x1 = _mm_and_si128(_mm_add_epi16(x0, Set(1)), Set(255));
        const __m128i y0 = _mm_and_si128(sv, rowMask);
        const __m128i y1 = _mm_and_si128(_mm_add_epi16(sv, Set(256)), rowMask);
        t = Bilinear(argb4444, Fetch(texels, _mm_or_si128(y0, x0)),
                     Fetch(texels, _mm_or_si128(y0, x1)), Fetch(texels, _mm_or_si128(y1, x0)),
                     Fetch(texels, _mm_or_si128(y1, x1)), _mm_and_si128(su, Set(255)),
                     _mm_and_si128(sv, Set(255)));
      }
      c = {Mul(t.r, c.r), Mul(t.g, c.g), Mul(t.b, c.b), modulateAlpha ? Mul(t.a, c.a) : t.a};
    }
    // The last chunk of a row (the common case for small triangles) needs no next one.
    if (left > kLanes) {
      if constexpr (kGouraud) {
        for (ChannelLanes& lanes : channel) lanes.Next();
      }
      if constexpr (kTextured) {
        u.Next();
        v.Next();
      }
    }
    // A short chunk with no room for eight words goes through a copy.
    alignas(16) std::uint16_t tail[kLanes] = {};
    __m128i* out = reinterpret_cast<__m128i*>(pixel);
    const bool whole = left >= kLanes;
    const bool copied = !whole && room < kLanes;
    if (copied) {
      std::memcpy(tail, pixel, static_cast<std::size_t>(left) * sizeof(std::uint16_t));
      out = reinterpret_cast<__m128i*>(tail);
    }
    // The target is loaded only when it is needed, for blending or to keep the pixels past a short
    // run. A full chunk without blending overwrites all eight words.
    const __m128i before = (kBlend != kNoBlend || !whole) ? _mm_loadu_si128(out) : __m128i{};
    if constexpr (kBlend == kAlphaBlend) {
      const Rgba d = ExpandTarget(rgb565, before);
      // Same arithmetic as factors 5 and 6 through Factor, with the inverse computed once for the
      // three channels.
      const __m128i inverse = _mm_sub_epi16(Set(255), c.a);
      const auto mix = [&](__m128i s, __m128i dc) {
        return _mm_min_epi16(_mm_add_epi16(Mul(s, c.a), Mul(dc, inverse)), Set(255));
      };
      c = {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), c.a};
    } else if constexpr (kBlend == kAnyBlend) {
      const Rgba d = ExpandTarget(rgb565, before);
      const auto mix = [&](__m128i s, __m128i dc) {
        const __m128i sum = _mm_add_epi16(Mul(s, Factor(states.sourceBlend, s, c.a, dc)),
                                          Mul(dc, Factor(states.destBlend, s, c.a, dc)));
        return _mm_min_epi16(sum, Set(255));
      };
      c = {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), c.a};
    }
    __m128i words = Pack(rgb565, c);
    if (!whole) {
      // Lanes past the run get back the words read above. With room for eight, those neighbours
      // are really rewritten with their old values, so nothing else may be writing them at the
      // same time.
      const __m128i keep = LanesBelow(left);
      words = _mm_or_si128(_mm_and_si128(keep, words), _mm_andnot_si128(keep, before));
    }
    _mm_storeu_si128(out, words);
    // Only the run's own words return from the copy; the zero padding behind them stays in tail.
    if (copied) {
      std::memcpy(pixel, tail, static_cast<std::size_t>(left) * sizeof(std::uint16_t));
    }
  }
}

template <bool kGouraud, bool kTextured>
SpanLoop PickBlend(const DeviceStates& states) {
  if (states.alphaBlendEnable == 0) return &ShadeSpanFast<kGouraud, kTextured, kNoBlend>;
  // 5 is source alpha and 6 its inverse, as in Factor. Other pairs go through the general factor
  // lookup with the same result rules.
  if (states.sourceBlend == 5 && states.destBlend == 6) {
    return &ShadeSpanFast<kGouraud, kTextured, kAlphaBlend>;
  }
  return &ShadeSpanFast<kGouraud, kTextured, kAnyBlend>;
}

void FillSpan(const RasterSetup& setup, const SpanRow& row, std::uint16_t* pixel,
              std::int64_t count, std::int64_t /*room*/) {
  Fill(pixel, count, PackOne(setup.target.layout == DeviceLayout::kRgb565, row.flat));
}

}  // namespace

// Reads the steps, the gouraud and textured flags, the clip width and the states, so it has to run
// again when one of them changes. New starting values alone need no new call.
void PrepareSpans(const RasterSetup& setup, SpanRow& row) {
  row.narrowColour = true;
  for (int i = 0; i < 4; ++i) {
    // One steep channel makes the whole row wide. The bounds are exclusive: 2^26 is 64 colour
    // levels per pixel, and a step of exactly that size already counts as steep.
    row.narrowColour = row.narrowColour && row.step[i] > -kNarrowStep && row.step[i] < kNarrowStep;
  }
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < kLanes; ++k) {
      // At most 7 x 2^26, which fits in 32 bits. Steep steps might not, so their table is zeroed;
      // ColourPlanes does not read it in that case.
      row.laneSteps[i][k] = row.narrowColour ? static_cast<std::int32_t>(row.step[i] * k) : 0;
    }
  }
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < kLanes; ++k) {
      // Multiplied as unsigned, so a negative step wraps in a defined way and splits into a 16-bit
      // whole part and a non-negative fraction, as PositionLanes expects. Position steps therefore
      // need no narrowness test.
      const std::uint64_t offset =
          static_cast<std::uint64_t>(row.step[4 + i]) * static_cast<std::uint64_t>(k);
      row.lanePositionWhole[i][k] = static_cast<std::uint16_t>(offset >> 20);
      row.lanePositionFraction[i][k] = static_cast<std::int32_t>(offset & 0xFFFFF);
    }
  }
  const DeviceStates& states = setup.states;
  if (!row.gouraud && !row.textured && states.alphaBlendEnable == 0) {
    row.loop = &FillSpan;
  } else if (row.gouraud &&
             (!row.narrowColour || setup.clip.right - setup.clip.left > kLaneRowLimit)) {
    row.loop = &ShadeSpanAny;
  } else if (row.gouraud) {
    row.loop = row.textured ? PickBlend<true, true>(states) : PickBlend<true, false>(states);
  } else {
    row.loop = row.textured ? PickBlend<false, true>(states) : PickBlend<false, false>(states);
  }
}
}  // namespace host::device3d_detail

#endif  // __SSE2__
