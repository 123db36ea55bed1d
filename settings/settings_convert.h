#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_tables.h"

namespace qrvconf {

// Integer conversions between a slider row's value range and its slider range.
int SliderFromValue(const SliderSetting& row, std::int32_t value);
std::int32_t ValueFromSlider(const SliderSetting& row, int position);
std::int32_t ClampToValueRange(const SliderSetting& row, std::int32_t value);

// The number typed into an edit box: white space, an optional sign, at least one ASCII digit
// (saturating at the int range); what follows the digits is ignored. Nothing without a digit.
std::optional<int> ParseEditNumber(std::string_view text);
std::string FormatSliderPosition(int position);
// "x1,x2,x4,Fix" -> its entries in order.
std::vector<std::string> SplitChoices(std::string_view choices);

}  // namespace qrvconf
