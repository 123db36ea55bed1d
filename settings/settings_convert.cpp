/*
 * Translates between stored numbers, slider positions and edit box text, and cuts choice lists
 * into entries. A loaded value is clamped and then scaled to a position, and a save scales the
 * position back. Nothing here keeps state; the two scaling functions divide by a row's span, so a
 * row's minimum and maximum must differ.
 */
#include "settings/settings_convert.h"

#include <algorithm>
#include <climits>

namespace qrvconf {

int SliderFromValue(const SliderSetting& row, std::int32_t value) {
  // 64-bit products: a value is clamped before it gets here, but stay exact anyway.
  const std::int64_t span = std::int64_t{row.valueMaximum} - row.valueMinimum;
  const std::int64_t steps = std::int64_t{row.sliderMaximum} - row.sliderMinimum;
  // The division truncates: on a 0..65536 row with 0..256 positions, 65535 gives 255 and only
  // 65536 gives 256.
  return static_cast<int>(row.sliderMinimum +
                          steps * (value - std::int64_t{row.valueMinimum}) / span);
}

std::int32_t ValueFromSlider(const SliderSetting& row, int position) {
  const std::int64_t span = std::int64_t{row.valueMaximum} - row.valueMinimum;
  const std::int64_t steps = std::int64_t{row.sliderMaximum} - row.sliderMinimum;
  // Position 255 gives 65280 on such a row, so a stored 65535 comes back as 65280 after a load and
  // a save.
  return static_cast<std::int32_t>(row.valueMinimum +
                                   span * (position - std::int64_t{row.sliderMinimum}) / steps);
}

std::int32_t ClampToValueRange(const SliderSetting& row, std::int32_t value) {
  return std::clamp(value, row.valueMinimum, row.valueMaximum);
}

std::optional<int> ParseEditNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                             text[i] == '\v' || text[i] == '\f' || text[i] == '\r')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  // Accumulated negatively, which reaches INT_MIN without overflow.
  int value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // The limit is the smallest value that can still take this digit: -214748364 takes an 8 and
    // lands on INT_MIN, but a 9 saturates. Once at INT_MIN, further digits leave it there.
    if (value < (INT_MIN + digit) / 10) {
      value = INT_MIN;
    } else {
      value = value * 10 - digit;
    }
  }
  if (negative) return value;
  // INT_MIN has no positive counterpart in int, so it becomes INT_MAX instead of being negated.
  return value == INT_MIN ? INT_MAX : -value;
}

std::string FormatSliderPosition(int position) { return std::to_string(position); }

std::vector<std::string> SplitChoices(std::string_view choices) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = choices.find(',', start);
    // For the last entry comma is npos and substr cuts the huge length to what is left. Empty text
    // therefore gives one empty entry.
    entries.emplace_back(choices.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return entries;
}

}  // namespace qrvconf
