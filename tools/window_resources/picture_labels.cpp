/*
 * Decides pixel by pixel whether a point is label ink, so a picture can be computed without a
 * drawing buffer. LabelWidth serves both the fit test and LabelInk's centring, while LabelColour
 * picks the ink shade separately.
 */
#include "tools/window_resources/picture_labels.h"

#include <array>

#include "tools/window_resources/letter_art.h"

namespace qrvtools {

std::int32_t LabelWidth(std::string_view text) {
  return text.empty() ? 0 : kLabelAdvance * static_cast<std::int32_t>(text.size()) - 1;
}

bool LabelFits(std::string_view text, std::int32_t width, std::int32_t height) {
  return LabelWidth(text) <= width - 4 && kLabelHeight <= height - 2;
}

bool LabelInk(std::string_view text, std::int32_t left, std::int32_t top, std::int32_t right,
              std::int32_t bottom, std::int32_t x, std::int32_t y) {
  if (text.empty()) return false;
  // Odd leftovers round towards the left: "BUY" is 17 wide, so in a box from 12 to 52 it starts at
  // 12 + 23 / 2 = 23.
  const std::int32_t dx = x - (left + (right - left - LabelWidth(text)) / 2);
  const std::int32_t dy = y - (top + (bottom - top - kLabelHeight) / 2);
  if (dx < 0 || dy < 0 || dy >= kLabelHeight || dx >= LabelWidth(text)) return false;
  const std::int32_t column = dx % kLabelAdvance;
  if (column >= 5) return false;
  const auto code = static_cast<unsigned char>(text[static_cast<std::size_t>(dx / kLabelAdvance)]);
  return (ArtRows(code)[static_cast<std::size_t>(dy)] & (0x10 >> column)) != 0;
}

std::uint16_t LabelColour(std::uint16_t fill, bool highlighted) {
  const int red = fill >> 10 & 31;
  const int green = fill >> 5 & 31;
  const int blue = fill & 31;
  // The weights add up to 10, so white scores 310 and 155 is half of it.
  const bool light = 3 * red + 6 * green + blue >= 155;
  if (highlighted) return light ? std::uint16_t{0x000E} : std::uint16_t{0x7FE8};
  return light ? std::uint16_t{0x0000} : std::uint16_t{0x7FFF};
}

}  // namespace qrvtools
