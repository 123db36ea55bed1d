#pragma once

#include <gtest/gtest.h>

#include <string>

#include "drivers/screen/pixel_layout.h"
#include "tests/support/pixel_model.h"

// The two pixel layouts as GoogleTest type parameters: the library's trait and the reference
// model's name for the same layout.

struct Rgb565Case {
  using Layout = screen::Rgb565;
  static constexpr pixel_model::Layout kModel = pixel_model::Layout::kRgb565;
};

struct Rgb555Case {
  using Layout = screen::Rgb555;
  static constexpr pixel_model::Layout kModel = pixel_model::Layout::kRgb555;
};

using LayoutCases = ::testing::Types<Rgb565Case, Rgb555Case>;

struct LayoutCaseNames {
  template <class Case>
  static std::string GetName(int) {
    return pixel_model::LayoutName(Case::kModel);
  }
};

// The lowest green bit of RGB565 is the only bit ScalePixel(p, 32) drops.
inline std::uint16_t KeepAfterFullScale(pixel_model::Layout layout) {
  return layout == pixel_model::Layout::kRgb565 ? 0xFFDF : 0x7FFF;
}
