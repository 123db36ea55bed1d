/*
 * Mixes two sets of sixteen 16-bit pixels channel by channel, purely on registers, so loading and
 * storing stay with the caller. Fixed-point levels go through LevelTopsOf16, then
 * LaneLevelsFromTop16, whose factors BlendLanesAvx2 applies; HalfBlendAvx2 needs no levels. Being
 * always_inline with an AVX2 target, these can only be called from functions compiled for AVX2
 * themselves.
 */
#pragma once

// The SSE2 lane blends of lane_blend_sse2.h sixteen pixels at a time in AVX2, the same steps on
// wider registers. Built into every x86-64 build and taken only where the processor has AVX2
// (TransitionRowLoops).

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QRV_SCREEN_AVX2_ROWS 1
#include <immintrin.h>

#include <cstdint>

#include "drivers/screen/lane_blend_sse2.h"
#include "drivers/screen/pixel_blend.h"

namespace screen {

struct LaneLevels16 {
  __m256i toTop;
  __m256i fromTop;
  __m256i low;
};

// Expects level << kLevelTop in each lane, level 0..256. The low factor must be level * 64, so a
// shift of 5 is doubled: level 256 gives 8192, then 16384, still positive in a signed lane.
template <class Layout>
[[gnu::target("avx2"), gnu::always_inline]] inline LaneLevels16 LaneLevelsFromTop16(__m256i toTop) {
  const __m256i fromTop = _mm256_sub_epi16(_mm256_set1_epi16(256 << kLevelTop<Layout>), toTop);
  if constexpr (kLevelTop<Layout> == 5) return {toTop, fromTop, _mm256_add_epi16(toTop, toTop)};
  return {toTop, fromTop, toTop};
}

// toTop of sixteen 16.16 levels: packing works within each half of a register, so low holds
// levels 0..3 and 8..11, high 4..7 and 12..15.
template <class Layout>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LevelTopsOf16(__m256i low,
                                                                         __m256i high) {
  constexpr int kShift = 16 - kLevelTop<Layout>;
  // Clears the fraction bits left under the level: with kLevelTop 5, level 128.5 (0x808000) shifts
  // to 4112 and masks to 4096, which is 128 * 32.
  const __m256i whole = _mm256_set1_epi16(static_cast<short>(-(1 << kLevelTop<Layout>)));
  return _mm256_and_si256(
      _mm256_packs_epi32(_mm256_srai_epi32(low, kShift), _mm256_srai_epi32(high, kShift)), whole);
}

template <class Layout>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i BlendLanesAvx2(
    __m256i to, __m256i from, const LaneLevels16& levels) {
  const __m256i red = _mm256_set1_epi16(static_cast<short>(Layout::kRedMask));
  const __m256i green = _mm256_set1_epi16(static_cast<short>(Layout::kGreenMask));
  const __m256i blue = _mm256_set1_epi16(static_cast<short>(Layout::kBlueMask));
  const __m256i redSum =
      _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_and_si256(to, red), levels.toTop),
                       _mm256_mulhi_epu16(_mm256_and_si256(from, red), levels.fromTop));
  const __m256i r = _mm256_and_si256(_mm256_slli_epi16(redSum, kRedShift<Layout> - 8), red);
  const __m256i fromGreen = _mm256_and_si256(from, green);
  // The difference can be negative, hence the signed multiply. Red cannot go this way, as its
  // difference moved up two bits would overflow the lane.
  const __m256i greenStep = _mm256_mulhi_epi16(
      _mm256_slli_epi16(_mm256_sub_epi16(_mm256_and_si256(to, green), fromGreen), 2), levels.low);
  const __m256i g = _mm256_add_epi16(
      fromGreen, _mm256_and_si256(greenStep, _mm256_set1_epi16(
                                                 static_cast<short>(-(1 << kGreenShift<Layout>)))));
  const __m256i fromBlue = _mm256_and_si256(from, blue);
  // The high half floors downwards: from 31 to 0 at level 128 the step is -15.5, taken as -16,
  // leaving 15.
  const __m256i b = _mm256_add_epi16(
      fromBlue, _mm256_mulhi_epi16(
                    _mm256_slli_epi16(_mm256_sub_epi16(_mm256_and_si256(to, blue), fromBlue), 2),
                    levels.low));
  return _mm256_or_si256(_mm256_or_si256(r, g), b);
}

template <class Layout>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i HalfBlendAvx2(__m256i to, __m256i from) {
  const __m256i halves = _mm256_set1_epi16(static_cast<short>(Layout::kShadeMask));
  const __m256i lows = _mm256_set1_epi16(static_cast<short>(kChannelLowBits<Layout>));
  const __m256i sum = _mm256_add_epi16(_mm256_and_si256(_mm256_srli_epi16(to, 1), halves),
                                       _mm256_and_si256(_mm256_srli_epi16(from, 1), halves));
  // Restores the one lost when both halves dropped a set bit: 31 and 29 give 15 + 14 + 1 = 30.
  return _mm256_add_epi16(sum, _mm256_and_si256(_mm256_and_si256(to, from), lows));
}

}  // namespace screen
#endif
