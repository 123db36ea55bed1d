#pragma once

// The 256-step blend (BlendPixelsMmx) of eight pixels in SSE2, for levels 0..256, pixel for
// pixel the portable loops. Multiplying high keeps the shifts few: with a level in 0..256 every
// channel's weighted part is a product that fits a 16-bit lane.

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>

#include "drivers/screen/pixel_blend.h"

namespace screen {

// The factors of eight levels (0..256 each).
struct LaneLevels {
  __m128i toTop;    // level, aligned so that red at the top of a lane times it is red * level
  __m128i fromTop;  // 256 - level, the same way
  __m128i low;      // level * 64
};

// The lowest bit of every channel.
template <class Layout>
inline constexpr std::uint16_t kChannelLowBits =
    static_cast<std::uint16_t>((Layout::kRedMask & ~(Layout::kRedMask << 1)) |
                               (Layout::kGreenMask & ~(Layout::kGreenMask << 1)) |
                               (Layout::kBlueMask & ~(Layout::kBlueMask << 1)));

// How far toTop is shifted up from the level.
template <class Layout>
inline constexpr int kLevelTop = 16 - kRedShift<Layout>;

// The factors from toTop alone (level << kLevelTop): one subtraction, and a doubling or nothing,
// since red sits at bit 10 or 11.
template <class Layout>
[[gnu::always_inline]] inline LaneLevels LaneLevelsFromTop(__m128i toTop) {
  static_assert(kLevelTop<Layout> == 5 || kLevelTop<Layout> == 6);
  const __m128i fromTop = _mm_sub_epi16(_mm_set1_epi16(256 << kLevelTop<Layout>), toTop);
  if constexpr (kLevelTop<Layout> == 5) return {toTop, fromTop, _mm_add_epi16(toTop, toTop)};
  return {toTop, fromTop, toTop};
}

template <class Layout>
[[gnu::always_inline]] inline LaneLevels LaneLevelsFor(__m128i level) {
  return LaneLevelsFromTop<Layout>(_mm_slli_epi16(level, kLevelTop<Layout>));
}

// toTop of eight 16.16 levels (0..256 once shifted), four in each of low and high.
template <class Layout>
[[gnu::always_inline]] inline __m128i LevelTopsOf(__m128i low, __m128i high) {
  constexpr int kShift = 16 - kLevelTop<Layout>;
  const __m128i whole = _mm_set1_epi16(static_cast<short>(-(1 << kLevelTop<Layout>)));
  return _mm_and_si128(_mm_packs_epi32(_mm_srai_epi32(low, kShift), _mm_srai_epi32(high, kShift)),
                       whole);
}

// Every channel of `to` weighted by its level / 256 against `from`, floored. Red is the sum
// to * level + from * (256 - level), at most 31 * 256, moved into place. Green and blue are
// from + floor((to - from) * level / 256): the difference in place, moved up two bits, times
// level * 64, high half, is that quotient at the channel's place over bits below it, which the
// mask drops (blue has none). A sum of 0..31 in place cannot carry into the next channel.
template <class Layout>
[[gnu::always_inline]] inline __m128i BlendLanesSse2(__m128i to, __m128i from,
                                                     const LaneLevels& levels) {
  const __m128i red = _mm_set1_epi16(static_cast<short>(Layout::kRedMask));
  const __m128i green = _mm_set1_epi16(static_cast<short>(Layout::kGreenMask));
  const __m128i blue = _mm_set1_epi16(static_cast<short>(Layout::kBlueMask));
  const __m128i redSum = _mm_add_epi16(_mm_mulhi_epu16(_mm_and_si128(to, red), levels.toTop),
                                       _mm_mulhi_epu16(_mm_and_si128(from, red), levels.fromTop));
  const __m128i r = _mm_and_si128(_mm_slli_epi16(redSum, kRedShift<Layout> - 8), red);
  const __m128i fromGreen = _mm_and_si128(from, green);
  const __m128i greenStep = _mm_mulhi_epi16(
      _mm_slli_epi16(_mm_sub_epi16(_mm_and_si128(to, green), fromGreen), 2), levels.low);
  const __m128i g = _mm_add_epi16(
      fromGreen,
      _mm_and_si128(greenStep, _mm_set1_epi16(static_cast<short>(-(1 << kGreenShift<Layout>)))));
  const __m128i fromBlue = _mm_and_si128(from, blue);
  const __m128i b = _mm_add_epi16(
      fromBlue, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(_mm_and_si128(to, blue), fromBlue), 2),
                                levels.low));
  return _mm_or_si128(_mm_or_si128(r, g), b);
}

// The same at level 128, where every channel is floor((to + from) / 2): both halved, plus the
// lowest bit where both have it.
template <class Layout>
[[gnu::always_inline]] inline __m128i HalfBlendSse2(__m128i to, __m128i from) {
  const __m128i halves = _mm_set1_epi16(static_cast<short>(Layout::kShadeMask));
  const __m128i lows = _mm_set1_epi16(static_cast<short>(kChannelLowBits<Layout>));
  const __m128i sum = _mm_add_epi16(_mm_and_si128(_mm_srli_epi16(to, 1), halves),
                                    _mm_and_si128(_mm_srli_epi16(from, 1), halves));
  return _mm_add_epi16(sum, _mm_and_si128(_mm_and_si128(to, from), lows));
}

}  // namespace screen
#endif
