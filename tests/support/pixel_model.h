#pragma once

#include <cstdint>

// Reference forms of the screen library's pixel arithmetic, written channel by channel so that
// tests can check the packed, paired routines against them. They share no code with the
// library.

namespace pixel_model {

enum class Layout { kRgb565, kRgb555 };

const char* LayoutName(Layout layout);

// The three channels of a pixel as 5-bit values (green: the upper five bits of its field).
struct Rgb {
  int red;
  int green;
  int blue;
};

Rgb Split(Layout layout, std::uint16_t pixel);
// Packs 5-bit channels; the lowest green bit of RGB565 is 0.
std::uint16_t Join(Layout layout, Rgb channels);

// Each channel times weight / 32, truncated (weight 0..32).
std::uint16_t ScalePixel(Layout layout, std::uint16_t pixel, int weight);

// Each channel of `from` moved toward `to` by level / 256 with a flooring shift.
std::uint16_t Blend256(Layout layout, std::uint16_t to, std::uint16_t from, int level);

// An RGB555 pixel in the layout's screen format.
std::uint16_t FromRgb555(Layout layout, std::uint16_t pixel);

// The largest value the green field holds (63 in RGB565, 31 in RGB555).
int GreenFieldMax(Layout layout);

}  // namespace pixel_model
