/*
 * Checks the tool's tables against the sheet built from them and against the game's own defaults.
 * The texts are compared after conversion from GBK, control ids tie the rows to the pages, and the
 * ranges and names are checked on the rows themselves. The last test has the game and the tool
 * write their defaults into separate stores and compares the results byte for byte, so a default
 * changed on one side alone is noticed.
 */
#include "settings/settings_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>
#include <vector>

#include "game/core/data/settings.h"
#include "host/text.h"
#include "settings/settings_page.h"
#include "tests/settings/settings_fixture.h"

namespace {

using host::dialog::ControlIds;

TEST(SettingsTexts, ConvertToThePartsTexts) {
  // The references below point into pages, so it is kept as a local. The controls are taken by
  // position, and std::get throws if another kind of control stands there, which makes their order
  // part of the test.
  const auto pages = qrvconf::SettingsSheet().pages;
  const auto& display = std::get<host::dialog::RadioPair>(pages[0].controls[0]);
  const auto& video = std::get<host::dialog::RadioPair>(pages[0].controls[1]);
  const auto& engine2d = std::get<host::dialog::RadioPair>(pages[2].controls[0]);
  const auto& engine3d = std::get<host::dialog::RadioPair>(pages[2].controls[1]);
  const struct {
    std::string stored;
    const char* utf8;
  } cases[] = {
      {qrvconf::kCaption, "TessarineIV for Windows 环境设定"},
      {qrvconf::kDisplayTitle, "显示"},
      {qrvconf::kSoundTitle, "声音"},
      {qrvconf::kTroubleshootingTitle, "故障解决"},
      {display.firstText, "全屏模式"},
      {display.secondText, "窗口模式"},
      {video.firstText, "显示"},
      {video.secondText, "系统"},
      {std::get<host::dialog::RadioPair>(pages[0].controls[2]).firstText, "ON"},
      {std::get<host::dialog::RadioPair>(pages[0].controls[2]).secondText, "OFF"},
      {engine2d.firstText, "开启"},
      {engine2d.secondText, "关闭"},
      {engine2d.groupLabel, "2D引擎"},
      {engine3d.groupLabel, "3D引擎"},
      {qrvconf::ComboSettings()[0].choices, "x1,x2,x4,Fix"},
      {qrvconf::ComboSettings()[1].choices, "WAVE,MIDI,无"},
      {qrvconf::kDefaultsButtonText, "标准设定(&R)"},
      {qrvconf::kAccessFailed, "访问注册表失败。"},
      {qrvconf::kDefaultsQuestion, "这个操作无法取消。\n确定要执行吗？\n"},
      {qrvconf::kDefaultsQuestionCaption, "确定"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::ToUtf8(c.stored, host::TextEncoding::kGbk), c.utf8);
}

// Lists the value names of a page in the order of its controls, by matching control ids with the
// rows of the three tables. A control without a row adds nothing, so the caller's comparison shows
// it as a missing name.
std::vector<std::string> PageValueNames(const host::dialog::PageSpec& page) {
  const std::vector<int> ids = ControlIds(page);
  auto has = [&](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  std::vector<std::string> names;
  for (const auto& control : page.controls) {
    int id = 0;
    if (const auto* radio = std::get_if<host::dialog::RadioPair>(&control)) id = radio->firstId;
    if (const auto* combo = std::get_if<host::dialog::ComboBox>(&control)) id = combo->id;
    if (const auto* slider = std::get_if<host::dialog::SliderTrio>(&control)) id = slider->sliderId;
    // A push button stores no value, so its id stands in the list as text and the search through
    // the tables is skipped.
    if (const auto* button = std::get_if<host::dialog::PushButton>(&control)) {
      names.push_back(std::to_string(button->id));
      continue;
    }
    for (const auto& row : qrvconf::RadioSettings()) {
      // Both ids are compared because the first button of a pair may be the off one: for
      // IgnoreDirect3D, 1036 stands for 0 and 1037 for 1.
      if (row.onId == id || row.offId == id) names.push_back(row.valueName);
    }
    for (const auto& row : qrvconf::SliderSettings()) {
      // A slider counts only if its edit box and spin are on the same page, as the three work as a
      // group.
      if (row.sliderId == id && has(row.editId) && has(row.spinId)) names.push_back(row.valueName);
    }
    for (const auto& row : qrvconf::ComboSettings()) {
      if (row.comboId == id) names.push_back(row.valueName);
    }
  }
  return names;
}

TEST(SettingsTables, EachPageHoldsItsRowsInOrder) {
  const auto pages = qrvconf::SettingsSheet().pages;
  // Stops the test here if the count is wrong, since the pages are then reached by index.
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(PageValueNames(pages[0]),
            (std::vector<std::string>{"ScreenMode", "OnVideo", "EnableDirect3D", "FrameRate",
                                      "MessageWait", "1023"}));
  EXPECT_EQ(PageValueNames(pages[1]),
            (std::vector<std::string>{"BGM", "BGMVolume", "SEVolume", "1023"}));
  EXPECT_EQ(PageValueNames(pages[2]),
            (std::vector<std::string>{"HardwareAcceleration", "IgnoreDirect3D", "EnableMovie",
                                      "EnableDirectInput", "EnablePad", "1023"}));
  // Ids are reduced to one per page before they go in, so a count of two below means two pages and
  // not a repeat within one.
  std::multiset<int> everyId;
  for (const auto& page : pages) {
    const std::vector<int> ids = ControlIds(page);
    const std::set<int> unique(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), ids.size()) << "an id twice on page " << page.title;
    for (int id : unique) {
      // The defaults button has the same id on the three pages, so it is left out of the check for
      // repeats.
      if (id != qrvconf::kDefaultsButton) everyId.insert(id);
    }
  }
  for (int id : everyId) EXPECT_EQ(everyId.count(id), 1u) << id << " on two pages";
}

TEST(SettingsTables, ThirteenValuesWithNonEmptyRanges) {
  std::set<std::string> names;
  for (const auto& row : qrvconf::RadioSettings()) names.insert(row.valueName);
  for (const auto& row : qrvconf::SliderSettings()) {
    names.insert(row.valueName);
    // Equal ends fail as well, since a slider needs at least two positions.
    EXPECT_LT(row.valueMinimum, row.valueMaximum) << row.valueName;
    EXPECT_LT(row.sliderMinimum, row.sliderMaximum) << row.valueName;
  }
  for (const auto& row : qrvconf::ComboSettings()) names.insert(row.valueName);
  EXPECT_EQ(names.size(), 13u);
  // These two values can stand in the same key but are not the tool's, so no row may claim them; a
  // save would overwrite them.
  EXPECT_FALSE(names.contains("SaveNumber"));
  EXPECT_FALSE(names.contains("PixelFormat"));
}

class SettingsDefaults : public qrvtest::SettingsToolTest {};

TEST_F(SettingsDefaults, AgreeWithTheGames) {
  // The game's defaults in one store...
  qrvtest::TempFolder gameStore;
  // Replaces the fixture's folder for a while, so that the two sets of defaults cannot overwrite
  // each other.
  host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, gameStore.Path());
  Settings = SettingsRecord{};
  ASSERT_TRUE(WriteSettings());
  host::RegistryKey game;
  // Opened before the folder is switched back, so that this key goes on reading the game's store
  // while the other reads the tool's.
  ASSERT_TRUE(
      game.Open(host::RegistryRoot::kCurrentUser, kSettingsKey, host::RegistryAccess::kQuery));
  // ...the tool's in another.
  host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, temp_.Path());
  qrvtest::MemorySheet& sheet = OpenAllPages();
  // Sets the defaults on the pages. They were all opened just before, so Apply writes every row of
  // the tables.
  sheet.GetSheet().QuerySiblings(1);
  sheet.Apply();
  host::RegistryKey tool;
  ASSERT_TRUE(
      tool.Open(host::RegistryRoot::kCurrentUser, kSettingsKey, host::RegistryAccess::kQuery));
  int compared = 0;
  auto compare = [&](const char* name) {
    // Counted before the assertion, which leaves just the lambda when it fails. The remaining
    // names are still compared and the count still comes to 13.
    ++compared;
    const auto toolValue = tool.Query(name);
    const auto gameValue = game.Query(name);
    ASSERT_TRUE(toolValue && gameValue) << name;
    EXPECT_EQ(toolValue->type, host::kRegDword) << name;
    EXPECT_EQ(toolValue->bytes, gameValue->bytes) << name;
  };
  for (const auto& row : qrvconf::RadioSettings()) compare(row.valueName);
  for (const auto& row : qrvconf::SliderSettings()) compare(row.valueName);
  for (const auto& row : qrvconf::ComboSettings()) compare(row.valueName);
  EXPECT_EQ(compared, 13);
  // The table's default is a position in the list, while the game keeps a pair of frame numbers,
  // so the pair is converted before the two are compared.
  EXPECT_EQ(qrvconf::ComboSettings()[0].defaultValue,
            FrameRateFromFramePair(SettingsRecord{}.configuredFrame));
  // This fixture does not reset the global record by itself, so the test leaves it at its
  // defaults.
  Settings = SettingsRecord{};
}

}  // namespace
