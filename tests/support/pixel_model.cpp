/*
 * Unpacks 16-bit pixels into 5-bit channels, works on each as a plain int and packs them again, so
 * scaling, blending and conversion all rest on Split and Join.
 */
#include "tests/support/pixel_model.h"

namespace pixel_model {

const char* LayoutName(Layout layout) { return layout == Layout::kRgb565 ? "RGB565" : "RGB555"; }

Rgb Split(Layout layout, std::uint16_t pixel) {
  if (layout == Layout::kRgb565) {
    return {pixel >> 11 & 0x1F, pixel >> 6 & 0x1F, pixel & 0x1F};
  }
  return {pixel >> 10 & 0x1F, pixel >> 5 & 0x1F, pixel & 0x1F};
}

std::uint16_t Join(Layout layout, Rgb c) {
  if (layout == Layout::kRgb565) {
    // Nothing is masked here, so a channel outside 0..31 would spill into its neighbour.
    return static_cast<std::uint16_t>(c.red << 11 | c.green << 6 | c.blue);
  }
  return static_cast<std::uint16_t>(c.red << 10 | c.green << 5 | c.blue);
}

std::uint16_t ScalePixel(Layout layout, std::uint16_t pixel, int weight) {
  const Rgb c = Split(layout, pixel);
  return Join(layout, {c.red * weight >> 5, c.green * weight >> 5, c.blue * weight >> 5});
}

std::uint16_t Blend256(Layout layout, std::uint16_t to, std::uint16_t from, int level) {
  const Rgb a = Split(layout, to);
  const Rgb b = Split(layout, from);
  // The shift floors negative products: from 10 toward 5 at level 128, -640 >> 8 is -3, giving 7
  // rather than 8.
  const auto mix = [level](int ca, int cb) { return cb + ((ca - cb) * level >> 8); };
  return Join(layout, {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)});
}

std::uint16_t FromRgb555(Layout layout, std::uint16_t pixel) {
  return Join(layout, Split(Layout::kRgb555, pixel));
}

int GreenFieldMax(Layout layout) { return layout == Layout::kRgb565 ? 63 : 31; }

}  // namespace pixel_model
