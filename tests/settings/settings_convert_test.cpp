/*
 * Checks the conversions between stored numbers, slider positions and the text of an edit box. The
 * slider tests take their rows from the tool's real table by value name, so a changed range or
 * step there shows up here. The text tests fix what counts as a number and how a choice list is
 * split.
 */
#include "settings/settings_convert.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_tables.h"

namespace {

// An unknown name throws, so a renamed row fails its test at once.
const qrvconf::SliderSetting& Row(std::string_view name) {
  for (const qrvconf::SliderSetting& row : qrvconf::SliderSettings()) {
    if (name == row.valueName) return row;
  }
  throw std::runtime_error("no slider row");
}

TEST(SliderConversion, VolumesStepBy256) {
  const qrvconf::SliderSetting& volume = Row("BGMVolume");
  // The step rounds down: 1000 / 256 gives 3, and 65535 stays at 255, so the top position 256
  // needs the full 65536.
  const std::pair<int, int> toSlider[] = {{0, 0},       {255, 0},     {256, 1},    {1000, 3},
                                          {32768, 128}, {65535, 255}, {65536, 256}};
  for (const auto& [value, slider] : toSlider) {
    EXPECT_EQ(qrvconf::SliderFromValue(volume, value), slider) << value;
  }
  // The way back multiplies, 3 * 256 = 768, so a stored 1000 shown at position 3 would be saved as
  // 768.
  const std::pair<int, int> toValue[] = {{0, 0}, {3, 768}, {128, 32768}, {256, 65536}};
  for (const auto& [slider, value] : toValue) {
    EXPECT_EQ(qrvconf::ValueFromSlider(volume, slider), value) << slider;
  }
  EXPECT_EQ(qrvconf::ClampToValueRange(volume, -1), 0);
  EXPECT_EQ(qrvconf::ClampToValueRange(volume, 70000), 65536);
}

TEST(SliderConversion, MessageWaitMapsOntoItself) {
  const qrvconf::SliderSetting& wait = Row("MessageWait");
  for (int v = 0; v <= 8; ++v) {
    EXPECT_EQ(qrvconf::SliderFromValue(wait, v), v);
    EXPECT_EQ(qrvconf::ValueFromSlider(wait, v), v);
  }
}

TEST(ParseEditNumber, ReadsTheNumberAtTheStart) {
  struct Case {
    std::string text;
    std::optional<int> number;
  };
  // Leading white space is skipped, a sign must be followed directly by a digit, and reading stops
  // at the first other character. Numbers beyond an int stop at its limits, while 300 stays 300:
  // fitting it to a slider is a separate step.
  const Case cases[] = {
      {"128", 128},
      {"  42", 42},
      {"\t7", 7},
      {" \n\v\f\r9", 9},
      {"+7", 7},
      {"12abc", 12},
      {"300", 300},
      {"-5", -5},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"- 5", std::nullopt},
      {"+", std::nullopt},
      {"\xef\xbc\x8b"
       "5",
       std::nullopt},  // full-width plus, UTF-8
      {"\xa3\xab"
       "5",
       std::nullopt},                              // full-width plus, GBK
      {"\xa3\xb1\xa3\xb2", std::nullopt},          // full-width "12", GBK
      {"\xef\xbc\x91\xef\xbc\x92", std::nullopt},  // full-width "12", UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(qrvconf::ParseEditNumber(c.text), c.number) << c.text;
}

TEST(SplitChoices, KeepsTheEntriesInOrder) {
  EXPECT_EQ(qrvconf::SplitChoices("x1,x2,x4,Fix"),
            (std::vector<std::string>{"x1", "x2", "x4", "Fix"}));
  // The last entry is a two-byte GBK character and must come out whole.
  EXPECT_EQ(qrvconf::SplitChoices("WAVE,MIDI,\xce\xde"),
            (std::vector<std::string>{"WAVE", "MIDI", "\xce\xde"}));
  EXPECT_EQ(qrvconf::FormatSliderPosition(256), "256");
}

}  // namespace
