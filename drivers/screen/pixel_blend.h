#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "drivers/screen/pixel_layout.h"

// Helpers the software drawing families share: pixel pairs in 32-bit words, scaling a pair
// by two levels, and the per-channel forms of the bitmap routines.

namespace screen {

// A pair word holds the pixel at the lower address in its low half.
static_assert(std::endian::native == std::endian::little);

inline std::uint32_t LoadPair(const std::uint16_t* pixels) {
  std::uint32_t pair;
  std::memcpy(&pair, pixels, sizeof pair);
  return pair;
}

inline void StorePair(std::uint16_t* pixels, std::uint32_t pair) {
  std::memcpy(pixels, &pair, sizeof pair);
}

// Pairs in the target start at 4-byte boundaries; a pixel at an odd word goes alone.
inline bool IsPairAligned(const std::uint16_t* pixel) {
  return (reinterpret_cast<std::uintptr_t>(pixel) & 2) == 0;
}

// Scales one pixel with a single multiply: blue and red stay in the low half, green moves to
// the high half, so each channel has room for its product.
template <class Layout>
constexpr std::uint32_t ScaleSpread(std::uint32_t pixel, std::uint32_t level) {
  constexpr std::uint32_t kSpread =
      std::uint32_t{Layout::kGreenMask} << 16 | Layout::kRedMask | Layout::kBlueMask;
  std::uint32_t spread = (pixel | pixel << 16) & kSpread;
  spread = (spread * level >> 5) & kSpread;
  return (spread | spread >> 16) & 0xFFFF;
}

// Scales the low pixel of a pair by lowLevel and the high one by highLevel.
template <class Layout>
constexpr std::uint32_t ScalePixelPair(std::uint32_t pair, std::uint32_t lowLevel,
                                       std::uint32_t highLevel) {
  if (lowLevel == highLevel) return ScalePixelPair<Layout>(pair, lowLevel);
  return ScaleSpread<Layout>(pair & 0xFFFF, lowLevel) | ScaleSpread<Layout>(pair >> 16, highLevel)
                                                            << 16;
}

// Where the channels of a pixel sit: blue at bit 0, green's upper five bits and red above it.
template <class Layout>
inline constexpr int kGreenShift = std::countr_zero(Layout::kGreenMask);
template <class Layout>
inline constexpr int kRedShift = std::countr_zero(Layout::kRedMask);

// ScalePixel in 16-bit arithmetic (a channel times a level fits 16 bits), which compilers
// turn into eight pixels per vector step when it runs over a row.
template <class Layout>
constexpr std::uint16_t ScaleLane(std::uint16_t pixel, std::uint16_t level) {
  const auto scale = [level](int channel) {
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>((channel & 0x1F) * level) >> 5);
  };
  return static_cast<std::uint16_t>(scale(pixel >> kRedShift<Layout>) << kRedShift<Layout> |
                                    scale(pixel >> kGreenShift<Layout>) << kGreenShift<Layout> |
                                    scale(pixel));
}

// The three 5-bit channels of a pixel.
struct Channels {
  std::int32_t red;
  std::int32_t green;
  std::int32_t blue;
};

template <class Layout>
constexpr Channels SplitChannels(std::uint32_t pixel) {
  return {static_cast<std::int32_t>(pixel >> kRedShift<Layout> & 0x1F),
          static_cast<std::int32_t>(pixel >> kGreenShift<Layout> & 0x1F),
          static_cast<std::int32_t>(pixel & 0x1F)};
}

// Packs channels of 0..31; the lowest green bit of RGB565 stays 0.
template <class Layout>
constexpr std::uint16_t JoinChannels(std::int32_t red, std::int32_t green, std::int32_t blue) {
  return static_cast<std::uint16_t>(red << kRedShift<Layout> | green << kGreenShift<Layout> | blue);
}

// The 256-step blend: every channel of `to` weighted by level / 256 against `from`, with a
// flooring shift, so level 0 gives `from` and 256 gives `to`.
template <class Layout>
constexpr std::uint16_t BlendPixelsMmx(std::uint32_t to, std::uint32_t from, std::int32_t level) {
  const Channels a = SplitChannels<Layout>(to);
  const Channels b = SplitChannels<Layout>(from);
  return JoinChannels<Layout>(b.red + ((a.red - b.red) * level >> 8),
                              b.green + ((a.green - b.green) * level >> 8),
                              b.blue + ((a.blue - b.blue) * level >> 8));
}

// BlendPixelsMmx in 16-bit lanes, which compilers draw eight pixels per vector step over a
// row. The same for every level of magnitude up to kLaneLevelLimit: a channel difference
// times such a level fits 16 bits.
inline constexpr std::int32_t kLaneLevelLimit = 1024;

template <class Layout>
constexpr std::uint16_t BlendLane(std::uint16_t to, std::uint16_t from, std::int16_t level) {
  const auto blend = [&](int shift) {
    const auto a = static_cast<std::int16_t>(to >> shift & 0x1F);
    const auto b = static_cast<std::int16_t>(from >> shift & 0x1F);
    const auto scaled = static_cast<std::int16_t>((a - b) * level);
    return static_cast<std::uint16_t>(b + (scaled >> 8));
  };
  return static_cast<std::uint16_t>(blend(kRedShift<Layout>) << kRedShift<Layout> |
                                    blend(kGreenShift<Layout>) << kGreenShift<Layout> | blend(0));
}

}  // namespace screen
