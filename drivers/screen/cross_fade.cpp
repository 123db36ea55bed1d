// Cross-fades of two images: one level for the whole rectangle, a level interpolated from
// the rectangle's corners, and a warped 16x16 block taken from two planes.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "drivers/screen/build_config.h"
#include "drivers/screen/image_rows.h"
#include "drivers/screen/lane_blend_avx2.h"
#include "drivers/screen/lane_blend_sse2.h"
#include "drivers/screen/pixel_blend.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/shared/blend_path.h"

namespace screen {
namespace {

// The two planes of DrawUVChip's source: 512 pixels a row, the second 0x28000 pixels on.
constexpr std::int32_t kUvRowPixels = 512;
constexpr int kUvRowShift = std::countr_zero(static_cast<std::uint32_t>(kUvRowPixels));
constexpr std::ptrdiff_t kUvPlaneOffset = 0x28000;

constexpr std::int32_t kOne = 65536;  // 1.0 in 16.16

// (to - from) * 65536 / parts, toward zero.
std::int32_t FixedStep(std::int32_t from, std::int32_t to, std::int32_t parts) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(to) - from) * kOne / parts);
}

// BltAlpha2's row in 16-bit lanes, sixteen pixels a step, at the 16.16 levels level,
// level + step, ..., each within the lane limit once shifted. Returns how many pixels it drew.
template <class Layout>
std::int32_t FadeRowLanes(std::uint16_t* target, const std::uint16_t* first,
                          const std::uint16_t* second, std::int32_t count, std::int32_t level,
                          std::int32_t step) {
  std::int32_t i = 0;
  if (step == 0) {
    const auto one = static_cast<std::int16_t>(level >> 16);
    for (; i + 16 <= count; i += 16) {
      std::uint16_t out[16];
      for (int k = 0; k < 16; ++k) out[k] = BlendLane<Layout>(second[i + k], first[i + k], one);
      std::memcpy(target + i, out, sizeof out);
    }
    return i;
  }
  for (; i + 16 <= count; i += 16) {
    std::int16_t at[16];
    for (int k = 0; k < 16; ++k, level += step) at[k] = static_cast<std::int16_t>(level >> 16);
    std::uint16_t out[16];
    for (int k = 0; k < 16; ++k) out[k] = BlendLane<Layout>(second[i + k], first[i + k], at[k]);
    std::memcpy(target + i, out, sizeof out);
  }
  return i;
}

bool FadeLevelsInRange(const std::int32_t* levels, std::int32_t count) {
  return std::all_of(levels, levels + count,
                     [](std::int32_t level) { return level >= 0 && level <= 256; });
}

#if defined(__SSE2__)
[[gnu::always_inline]] inline __m128i FadeLoad(const std::uint16_t* pixels) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
}

[[gnu::always_inline]] inline void FadeStore(std::uint16_t* pixels, __m128i value) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), value);
}

// BltAlpha2's row in SSE2, eight pixels a step at the 16.16 levels level, level + step, ...,
// each 0..256 once shifted. Returns how many pixels it drew.
template <class Layout>
std::int32_t FadeRowSse2(std::uint16_t* target, const std::uint16_t* first,
                         const std::uint16_t* second, std::int32_t count, std::int32_t level,
                         std::int32_t step) {
  std::int32_t i = 0;
  if (step == 0 && level >> 16 == 128) {
    for (; i + 8 <= count; i += 8) {
      FadeStore(target + i, HalfBlendSse2<Layout>(FadeLoad(second + i), FadeLoad(first + i)));
    }
  } else if (step == 0) {
    const LaneLevels levels =
        LaneLevelsFor<Layout>(_mm_set1_epi16(static_cast<short>(level >> 16)));
    for (; i + 8 <= count; i += 8) {
      FadeStore(target + i,
                BlendLanesSse2<Layout>(FadeLoad(second + i), FadeLoad(first + i), levels));
    }
  } else {
    __m128i low = _mm_setr_epi32(level, level + step, level + 2 * step, level + 3 * step);
    __m128i high = _mm_add_epi32(low, _mm_set1_epi32(4 * step));
    const __m128i advance = _mm_set1_epi32(8 * step);
    for (; i + 8 <= count; i += 8) {
      const LaneLevels levels = LaneLevelsFromTop<Layout>(LevelTopsOf<Layout>(low, high));
      FadeStore(target + i,
                BlendLanesSse2<Layout>(FadeLoad(second + i), FadeLoad(first + i), levels));
      low = _mm_add_epi32(low, advance);
      high = _mm_add_epi32(high, advance);
    }
  }
  return i;
}

#if defined(QRV_SCREEN_AVX2_ROWS)
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i FadeLoad16(const std::uint16_t* pixels) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
}

[[gnu::target("avx2"), gnu::always_inline]] inline void FadeStore16(std::uint16_t* pixels,
                                                                    __m256i value) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), value);
}

// FadeRowSse2 sixteen pixels a step, where the processor has AVX2.
template <class Layout>
[[gnu::target("avx2")]] std::int32_t FadeRowAvx2(std::uint16_t* target, const std::uint16_t* first,
                                                 const std::uint16_t* second, std::int32_t count,
                                                 std::int32_t level, std::int32_t step) {
  std::int32_t i = 0;
  if (step == 0 && level >> 16 == 128) {
    for (; i + 16 <= count; i += 16) {
      FadeStore16(target + i, HalfBlendAvx2<Layout>(FadeLoad16(second + i), FadeLoad16(first + i)));
    }
  } else if (step == 0) {
    const LaneLevels16 levels = LaneLevelsFromTop16<Layout>(
        _mm256_set1_epi16(static_cast<short>((level >> 16) << kLevelTop<Layout>)));
    for (; i + 16 <= count; i += 16) {
      FadeStore16(target + i,
                  BlendLanesAvx2<Layout>(FadeLoad16(second + i), FadeLoad16(first + i), levels));
    }
  } else {
    // Levels 0..3 and 8..11 in low, 4..7 and 12..15 in high (LevelTopsOf16).
    __m256i low = _mm256_add_epi32(
        _mm256_set1_epi32(level),
        _mm256_mullo_epi32(_mm256_set1_epi32(step), _mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11)));
    __m256i high = _mm256_add_epi32(low, _mm256_set1_epi32(4 * step));
    const __m256i advance = _mm256_set1_epi32(16 * step);
    for (; i + 16 <= count; i += 16) {
      const LaneLevels16 levels = LaneLevelsFromTop16<Layout>(LevelTopsOf16<Layout>(low, high));
      FadeStore16(target + i,
                  BlendLanesAvx2<Layout>(FadeLoad16(second + i), FadeLoad16(first + i), levels));
      low = _mm256_add_epi32(low, advance);
      high = _mm256_add_epi32(high, advance);
    }
  }
  return i;
}
#endif

// Four lanes of start + k * step, k = 0..3.
__m128i UvRamp(std::int32_t start, std::int32_t step) {
  return _mm_setr_epi32(start, start + step, start + 2 * step, start + 3 * step);
}

// Each lane divided by 16 or by 2, toward zero.
__m128i UvSixteenth(__m128i x) {
  return _mm_srai_epi32(_mm_add_epi32(x, _mm_srli_epi32(_mm_srai_epi32(x, 31), 28)), 4);
}

__m128i UvHalf(__m128i x) { return _mm_srai_epi32(_mm_add_epi32(x, _mm_srli_epi32(x, 31)), 1); }

// DrawUVChip for levels 0..256 in SSE2: the edges of four rows at a time, their texel offsets
// column by column (offsets[i][k] is row k's pixel i), then each row's texels gathered into
// lanes, blended and written.
template <class Layout>
void UvChipSse2(LockInfo* dst, std::int32_t x, std::int32_t y, const std::uint16_t* source,
                const std::int32_t* corners, std::uint32_t level) {
  const std::int32_t leftUStep = FixedStep(corners[0], corners[4], 16);
  const std::int32_t leftVStep = FixedStep(corners[1], corners[5], 16);
  const std::int32_t rightUStep = FixedStep(corners[2], corners[6], 16);
  const std::int32_t rightVStep = FixedStep(corners[3], corners[7], 16);
  __m128i leftU = UvRamp(corners[0] * kOne + leftUStep / 2, leftUStep);
  __m128i leftV = UvRamp(corners[1] * kOne + leftVStep / 2, leftVStep);
  __m128i rightU = UvRamp(corners[2] * kOne + rightUStep / 2, rightUStep);
  __m128i rightV = UvRamp(corners[3] * kOne + rightVStep / 2, rightVStep);
  const std::uint16_t* planeB = source + kUvPlaneOffset;
  const LaneLevels levels = LaneLevelsFor<Layout>(_mm_set1_epi16(static_cast<short>(level)));
  alignas(16) std::int32_t offsets[16][4];
  for (int r = 0; r < 16; r += 4) {
    const __m128i uStep = UvSixteenth(_mm_sub_epi32(rightU, leftU));
    const __m128i vStep = UvSixteenth(_mm_sub_epi32(rightV, leftV));
    __m128i u = _mm_add_epi32(leftU, UvHalf(uStep));
    __m128i v = _mm_add_epi32(leftV, UvHalf(vStep));
    for (auto& column : offsets) {
      const __m128i row = _mm_slli_epi32(_mm_srai_epi32(v, 16), kUvRowShift);
      _mm_store_si128(reinterpret_cast<__m128i*>(column),
                      _mm_add_epi32(_mm_srai_epi32(u, 16), row));
      u = _mm_add_epi32(u, uStep);
      v = _mm_add_epi32(v, vStep);
    }
    leftU = _mm_add_epi32(leftU, _mm_set1_epi32(4 * leftUStep));
    leftV = _mm_add_epi32(leftV, _mm_set1_epi32(4 * leftVStep));
    rightU = _mm_add_epi32(rightU, _mm_set1_epi32(4 * rightUStep));
    rightV = _mm_add_epi32(rightV, _mm_set1_epi32(4 * rightVStep));
    for (int k = 0; k < 4; ++k) {
      std::uint16_t* target = PixelAt(dst, x, y + r + k);
      for (int h = 0; h < 16; h += 8) {
        __m128i from = _mm_cvtsi32_si128(source[offsets[h][k]]);
        __m128i to = _mm_cvtsi32_si128(planeB[offsets[h][k]]);
        // _mm_insert_epi16 takes its lane as a constant.
        const auto gather = [&]<int... kLane>(std::integer_sequence<int, kLane...>) {
          ((from = _mm_insert_epi16(from, source[offsets[h + kLane][k]], kLane),
            to = _mm_insert_epi16(to, planeB[offsets[h + kLane][k]], kLane)),
           ...);
        };
        gather(std::integer_sequence<int, 1, 2, 3, 4, 5, 6, 7>{});
        FadeStore(target + h, BlendLanesSse2<Layout>(to, from, levels));
      }
    }
  }
}
#endif

}  // namespace

template <class Layout>
void BltAlpha(LockInfo* dst, const LockInfo* a, const LockInfo* b, std::int32_t x, std::int32_t y,
              const RECT* rect, std::uint32_t level) {
  if (IsEmpty(rect)) return;
  // Whole pairs from rect.left; callers pass even widths.
  const std::int32_t drawn = RectWidth(rect) / 2 * 2;
  const auto keepA = static_cast<std::uint16_t>(32 - level);
  const auto keepB = static_cast<std::uint16_t>(level);
  for (std::int32_t j = 0; j < RectHeight(rect); ++j) {
    std::uint16_t* target = PixelAt(dst, x, y + j);
    const std::uint16_t* first = PixelAt(a, rect->left, rect->top + j);
    const std::uint16_t* second = PixelAt(b, rect->left, rect->top + j);
    std::int32_t i = 0;
    // Sixteen pixels at a time through a local row, in vector steps.
    for (; i + 16 <= drawn; i += 16) {
      std::uint16_t out[16];
      for (int k = 0; k < 16; ++k) {
        out[k] = static_cast<std::uint16_t>(ScaleLane<Layout>(first[i + k], keepA) +
                                            ScaleLane<Layout>(second[i + k], keepB));
      }
      std::memcpy(target + i, out, sizeof out);
    }
    for (; i < drawn; i += 2) {
      StorePair(target + i, ScalePixelPair<Layout>(LoadPair(first + i), 32 - level) +
                                ScalePixelPair<Layout>(LoadPair(second + i), level));
    }
  }
}

template <class Layout>
void BltAlpha2(LockInfo* dst, const LockInfo* a, const LockInfo* b, std::int32_t x, std::int32_t y,
               const RECT* rect, const std::int32_t* levels) {
  if (IsEmpty(rect)) return;
  const std::int32_t width = RectWidth(rect);
  const std::int32_t height = RectHeight(rect);
  // Groups of four pixels; a remainder is not drawn.
  const std::int32_t drawn = width & ~3;
  std::int32_t left = levels[0] * kOne;
  std::int32_t right = levels[1] * kOne;
  const std::int32_t leftStep = FixedStep(levels[0], levels[2], height);
  const std::int32_t rightStep = FixedStep(levels[1], levels[3], height);
  // Every level drawn lies between the corners' (steps truncate toward zero), so with corners
  // inside the lane limit each row goes through 16-bit lanes.
  const bool lanes = std::all_of(levels, levels + 4, [](std::int32_t level) {
    return level >= -kLaneLevelLimit && level <= kLaneLevelLimit;
  });
  // The same holds for the SIMD rows, which take levels 0..256.
  const RowLoops loops = FadeLevelsInRange(levels, 4) ? TransitionRowLoops() : RowLoops::kPortable;
  for (std::int32_t j = 0; j < height; ++j, left += leftStep, right += rightStep) {
    std::uint16_t* target = PixelAt(dst, x, y + j);
    const std::uint16_t* first = PixelAt(a, rect->left, rect->top + j);
    const std::uint16_t* second = PixelAt(b, rect->left, rect->top + j);
    const std::int32_t step = (right - left) / width;
    std::int32_t i = 0;
#if defined(QRV_SCREEN_AVX2_ROWS)
    if (loops == RowLoops::kAvx2) i = FadeRowAvx2<Layout>(target, first, second, drawn, left, step);
#endif
#if defined(__SSE2__)
    if (loops != RowLoops::kPortable) {
      i += FadeRowSse2<Layout>(target + i, first + i, second + i, drawn - i, left + i * step, step);
    }
#endif
    if (loops == RowLoops::kPortable && lanes) {
      i = FadeRowLanes<Layout>(target, first, second, drawn, left, step);
    }
    std::int32_t level = left + i * step;
    for (; i < drawn; ++i, level += step) {
      target[i] = BlendPixelsMmx<Layout>(second[i], first[i], level >> 16);
    }
  }
}

template <class Layout>
void DrawUVChip(LockInfo* dst, std::int32_t x, std::int32_t y, const std::uint16_t* source,
                const std::int32_t* corners, std::uint32_t level) {
#if defined(__SSE2__)
  if (level <= 256 && TransitionRowLoops() != RowLoops::kPortable) {
    UvChipSse2<Layout>(dst, x, y, source, corners, level);
    return;
  }
#endif
  // Left and right edges in 16.16, each starting half a step below its top corner.
  const std::int32_t leftUStep = FixedStep(corners[0], corners[4], 16);
  const std::int32_t leftVStep = FixedStep(corners[1], corners[5], 16);
  const std::int32_t rightUStep = FixedStep(corners[2], corners[6], 16);
  const std::int32_t rightVStep = FixedStep(corners[3], corners[7], 16);
  std::int32_t leftU = corners[0] * kOne + leftUStep / 2;
  std::int32_t leftV = corners[1] * kOne + leftVStep / 2;
  std::int32_t rightU = corners[2] * kOne + rightUStep / 2;
  std::int32_t rightV = corners[3] * kOne + rightVStep / 2;
  // The chip's texels first, then one blend over them all: a vector read of a row just written
  // pixel by pixel would wait for those writes.
  // Offsets in vector steps (|v >> 16| * 512 fits 32 bits), then the texels by them.
  std::int32_t offsets[256];
  for (int r = 0; r < 16; ++r) {
    const std::int32_t uStep = (rightU - leftU) / 16;
    const std::int32_t vStep = (rightV - leftV) / 16;
    const std::int32_t u = leftU + uStep / 2;
    const std::int32_t v = leftV + vStep / 2;
    for (int i = 0; i < 16; ++i) {
      offsets[16 * r + i] = ((u + i * uStep) >> 16) + ((v + i * vStep) >> 16) * kUvRowPixels;
    }
    leftU += leftUStep;
    leftV += leftVStep;
    rightU += rightUStep;
    rightV += rightVStep;
  }
  const std::uint16_t* planeB = source + kUvPlaneOffset;
  std::uint16_t to[256];
  std::uint16_t from[256];
  for (int i = 0; i < 256; ++i) {
    to[i] = planeB[offsets[i]];
    from[i] = source[offsets[i]];
  }
  const std::int32_t blend = static_cast<std::int32_t>(level);
  std::uint16_t out[256];
  if (blend >= -kLaneLevelLimit && blend <= kLaneLevelLimit) {
    for (int i = 0; i < 256; ++i) {
      out[i] = BlendLane<Layout>(to[i], from[i], static_cast<std::int16_t>(blend));
    }
  } else {
    for (int i = 0; i < 256; ++i) out[i] = BlendPixelsMmx<Layout>(to[i], from[i], blend);
  }
  for (int r = 0; r < 16; ++r) std::memcpy(PixelAt(dst, x, y + r), out + 16 * r, 32);
}

QRV_SCREEN_INSTANTIATE(BltAlpha)
QRV_SCREEN_INSTANTIATE(BltAlpha2)
QRV_SCREEN_INSTANTIATE(DrawUVChip)

}  // namespace screen
