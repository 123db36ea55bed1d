// Cross-fades of two images: one level for the whole rectangle, a level interpolated from
// the rectangle's corners, and a warped 16x16 block taken from two planes.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "drivers/screen/build_config.h"
#include "drivers/screen/image_rows.h"
#include "drivers/screen/pixel_blend.h"
#include "drivers/screen/screen_core.h"

namespace screen {
namespace {

// The two planes of DrawUVChip's source: 512 pixels a row, the second 0x28000 pixels on.
constexpr std::int32_t kUvRowPixels = 512;
constexpr std::ptrdiff_t kUvPlaneOffset = 0x28000;

constexpr std::int32_t kOne = 65536;  // 1.0 in 16.16

// (to - from) * 65536 / parts, toward zero.
std::int32_t FixedStep(std::int32_t from, std::int32_t to, std::int32_t parts) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(to) - from) * kOne / parts);
}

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
  for (std::int32_t j = 0; j < height; ++j, left += leftStep, right += rightStep) {
    std::uint16_t* target = PixelAt(dst, x, y + j);
    const std::uint16_t* first = PixelAt(a, rect->left, rect->top + j);
    const std::uint16_t* second = PixelAt(b, rect->left, rect->top + j);
    const std::int32_t step = (right - left) / width;
    std::int32_t level = left;
    std::int32_t i = 0;
    if (lanes && step == 0) {
      const auto one = static_cast<std::int16_t>(left >> 16);
      for (; i + 16 <= drawn; i += 16) {
        std::uint16_t out[16];
        for (int k = 0; k < 16; ++k) out[k] = BlendLane<Layout>(second[i + k], first[i + k], one);
        std::memcpy(target + i, out, sizeof out);
      }
    } else if (lanes) {
      for (; i + 16 <= drawn; i += 16) {
        std::int16_t at[16];
        for (int k = 0; k < 16; ++k, level += step) at[k] = static_cast<std::int16_t>(level >> 16);
        std::uint16_t out[16];
        for (int k = 0; k < 16; ++k) out[k] = BlendLane<Layout>(second[i + k], first[i + k], at[k]);
        std::memcpy(target + i, out, sizeof out);
      }
    }
    for (; i < drawn; ++i, level += step) {
      target[i] = BlendPixelsMmx<Layout>(second[i], first[i], level >> 16);
    }
  }
}

template <class Layout>
void DrawUVChip(LockInfo* dst, std::int32_t x, std::int32_t y, const std::uint16_t* source,
                const std::int32_t* corners, std::uint32_t level) {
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
