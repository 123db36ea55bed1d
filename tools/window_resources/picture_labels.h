#pragma once

// Words painted into the menu pictures: short capitals of the project's alphabet, one pixel per
// art pixel, centred in a box, in a colour that stands out from the box's fill.

#include <cstdint>
#include <string_view>

namespace qrvtools {

// A label's height (the art's rows above the baseline) and its advance per character.
inline constexpr std::int32_t kLabelHeight = 7;
inline constexpr std::int32_t kLabelAdvance = 6;

// The width of `text` in pixels: the last character has no gap after it.
std::int32_t LabelWidth(std::string_view text);

// Whether `text` fits inside a box of `width` x `height` with its one-pixel border, leaving a
// pixel to either side.
bool LabelFits(std::string_view text, std::int32_t width, std::int32_t height);

// Whether pixel (x, y) of the box (left, top)-(right, bottom) is ink of `text` centred in it.
bool LabelInk(std::string_view text, std::int32_t left, std::int32_t top, std::int32_t right,
              std::int32_t bottom, std::int32_t x, std::int32_t y);

// The ink colour for a box filled with RGB555 `fill`: white or black on the normal look, yellow
// or dark blue on a highlighted one, so that a label shows which look is drawn.
std::uint16_t LabelColour(std::uint16_t fill, bool highlighted);

}  // namespace qrvtools
