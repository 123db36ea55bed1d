#pragma once

#include <cstdint>

#include "host/display.h"

// The two channel layouts of the screen library's 16-bit pixels. Every routine that works on
// packed pixels is a template on one of these, so one source builds both libraries.

namespace screen {

struct Rgb565 {
  // The format the host's texture takes frames in.
  static constexpr host::PixelFormat kHostFormat = host::PixelFormat::kRgb565;
  // The display masks the build needs.
  static constexpr std::uint16_t kDisplayRedMask = 0xF800;
  static constexpr std::uint16_t kDisplayGreenMask = 0x07E0;
  static constexpr std::uint16_t kDisplayBlueMask = 0x001F;
  // The five bits of each channel in one pixel (green: its upper five bits), and in a pair of
  // pixels packed into one 32-bit word.
  static constexpr std::uint16_t kRedMask = 0xF800;
  static constexpr std::uint16_t kGreenMask = 0x07C0;
  static constexpr std::uint16_t kBlueMask = 0x001F;
  static constexpr std::uint32_t kRedPairMask = 0xF800F800;
  static constexpr std::uint32_t kGreenPairMask = 0x07C007C0;
  static constexpr std::uint32_t kBluePairMask = 0x001F001F;
  // Every channel halved: (p >> 1) & kShadeMask.
  static constexpr std::uint16_t kShadeMask = 0x7BCF;
  // A quarter of every channel, truncated: (p >> 2) & kBlurQuarterMask; adding
  // (p >> 1) & kBlurRoundMask rounds it half up.
  static constexpr std::uint16_t kBlurQuarterMask = 0x39C7;
  static constexpr std::uint16_t kBlurRoundMask = 0x0841;
};

struct Rgb555 {
  static constexpr host::PixelFormat kHostFormat = host::PixelFormat::kRgb555;
  static constexpr std::uint16_t kDisplayRedMask = 0x7C00;
  static constexpr std::uint16_t kDisplayGreenMask = 0x03E0;
  static constexpr std::uint16_t kDisplayBlueMask = 0x001F;
  static constexpr std::uint16_t kRedMask = 0x7C00;
  static constexpr std::uint16_t kGreenMask = 0x03E0;
  static constexpr std::uint16_t kBlueMask = 0x001F;
  static constexpr std::uint32_t kRedPairMask = 0x7C007C00;
  static constexpr std::uint32_t kGreenPairMask = 0x03E003E0;
  static constexpr std::uint32_t kBluePairMask = 0x001F001F;
  static constexpr std::uint16_t kShadeMask = 0x3DEF;
  static constexpr std::uint16_t kBlurQuarterMask = 0x1CE7;
  static constexpr std::uint16_t kBlurRoundMask = 0x0421;
};

// Scales each channel of both pixels of a pair by level / 32, truncating (level 0..32). Bits
// that belong to no channel, the lowest green bit of RGB565 among them, come out 0.
template <class Layout>
constexpr std::uint32_t ScalePixelPair(std::uint32_t pair, std::uint32_t level) {
  const std::uint32_t blue = ((pair & Layout::kBluePairMask) * level >> 5) & Layout::kBluePairMask;
  const std::uint32_t green =
      ((pair >> 5) & (Layout::kGreenPairMask >> 5)) * level & Layout::kGreenPairMask;
  const std::uint32_t red =
      ((pair >> 5) & (Layout::kRedPairMask >> 5)) * level & Layout::kRedPairMask;
  return red | green | blue;
}

// The same for one pixel.
template <class Layout>
constexpr std::uint16_t ScalePixel(std::uint16_t pixel, std::uint32_t level) {
  return static_cast<std::uint16_t>(ScalePixelPair<Layout>(pixel, level));
}

}  // namespace screen
