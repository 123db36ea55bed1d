/*
 * Drives the tool's three pages through loading, editing, saving, resetting to defaults and
 * failing saves. The tests put text in the key file, open the sheet, act on its controls by id,
 * and check both the controls and the exact text of the file. Three things are followed
 * throughout: which pages have been created, which are marked changed, and what the file holds. A
 * page loads its values when it is first shown, and a save writes the rows of the created pages,
 * so the order of Store, opening and switching matters.
 */
#include "settings/settings_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/message_box.h"
#include "host/text.h"
#include "tests/settings/settings_fixture.h"

namespace {

using qrvtest::kDisplayPage;
using qrvtest::kKeyHeader;
using qrvtest::kSoundPage;
using qrvtest::kTroubleshootingPage;
using qrvtest::MemoryControls;
using qrvtest::MemorySheet;

// The tool keeps its texts in GBK while the literals here are UTF-8, so Chinese texts are
// converted before they are compared.
std::string Utf8(const std::string& gbk) { return host::ToUtf8(gbk, host::TextEncoding::kGbk); }

// The page accessors are public because the check lambdas below reach them through a
// SettingsPageTest reference; from a derived test class, protected members would not be open to
// them that way.
class SettingsPageTest : public qrvtest::SettingsToolTest {
 public:
  MemoryControls& Display() { return *sheet_->Page(kDisplayPage); }
  MemoryControls& Sound() { return *sheet_->Page(kSoundPage); }
  MemoryControls& Trouble() { return *sheet_->Page(kTroubleshootingPage); }

 protected:
  // Every control of the three pages shows the defaults.
  void ExpectDefaults(int page) {
    SCOPED_TRACE(page);
    if (page == kDisplayPage) {
      EXPECT_TRUE(Display().IsChecked(1002));
      EXPECT_TRUE(Display().IsChecked(1024));
      EXPECT_TRUE(Display().IsChecked(1028));
      EXPECT_EQ(Display().SelectedChoice(1026), "Fix");
      EXPECT_EQ(Display().Position(1021), 4);
      EXPECT_EQ(Display().Text(1014), "4");
    } else if (page == kSoundPage) {
      EXPECT_EQ(Sound().SelectedChoice(1022), "WAVE");
      // 256 is the top of the volume slider and stands for a stored 65536.
      EXPECT_EQ(Sound().Position(1027), 256);
      EXPECT_EQ(Sound().Position(1030), 256);
      EXPECT_EQ(Sound().Text(1016), "256");
    } else {
      // These five buttons are the first of their pairs. Four of them store 1, but 1036 stores 0,
      // because its value, IgnoreDirect3D, says the opposite of its label.
      for (int id : {1034, 1036, 1038, 1043, 1040}) EXPECT_TRUE(Trouble().IsChecked(id)) << id;
      EXPECT_EQ(Utf8(std::get<host::dialog::RadioPair>(qrvconf::TroubleshootingPage().controls[1])
                         .firstText),
                "开启");
    }
  }
};

TEST_F(SettingsPageTest, WithoutAKeyThePagesShowTheDefaultsAndTheKeyIsCreatedEmpty) {
  OpenAllPages();
  for (int page : {kDisplayPage, kSoundPage, kTroubleshootingPage}) ExpectDefaults(page);
  // Loading creates the key, but the defaults on show are not written to it: the file holds the
  // header alone.
  EXPECT_EQ(KeyText(), kKeyHeader);
  EXPECT_FALSE(sheet_->GetSheet().ApplyEnabled());
}

TEST_F(SettingsPageTest, LoadShowsStoredValuesAndTheDefaultForWhatItCannotShow) {
  struct Case {
    const char* stored;
    std::function<void(SettingsPageTest&)> check;
  };
  // A number outside a slider's range goes to the nearer end, so a MessageWait of 0x14, or 20,
  // shows 8. One that matches no list entry shows the default: FrameRate 7 gives Fix. The
  // EnablePad cases vary the stored type: hex(3), hex(1) and a two-byte hex(4) fall back to the
  // default 1040, while four zero bytes as hex(0) are read as 0 and check 1041. The lower-case
  // name in the last case is still found.
  const Case cases[] = {
      {"\"BGMVolume\"=dword:00008000\n",
       [](SettingsPageTest& t) {
         // 0x8000 is 32768, and 32768 / 256 = 128; slider, spin and box must agree on it.
         EXPECT_EQ(t.Sound().Position(1027), 128);
         EXPECT_EQ(t.Sound().Position(1032), 128);
         EXPECT_EQ(t.Sound().Text(1015), "128");
       }},
      {"\"BGMVolume\"=dword:00011170\n\"SEVolume\"=dword:ffffffff\n",
       [](SettingsPageTest& t) {
         // 0x11170 is 70000, above the limit of 65536, so the slider stands at its top.
         EXPECT_EQ(t.Sound().Position(1027), 256);
         // ffffffff is taken as the signed number -1 and ends at the bottom, not at the top.
         EXPECT_EQ(t.Sound().Position(1030), 0);
       }},
      {"\"SEVolume\"=dword:000003e8\n",
       [](SettingsPageTest& t) { EXPECT_EQ(t.Sound().Position(1030), 3); }},
      {"\"MessageWait\"=dword:00000014\n",
       [](SettingsPageTest& t) { EXPECT_EQ(t.Display().Position(1021), 8); }},
      {"\"FrameRate\"=dword:00000007\n",
       [](SettingsPageTest& t) { EXPECT_EQ(t.Display().SelectedChoice(1026), "Fix"); }},
      {"\"FrameRate\"=dword:00000001\n",
       [](SettingsPageTest& t) { EXPECT_EQ(t.Display().SelectedChoice(1026), "x2"); }},
      {"\"FrameRate\"=dword:ffffffff\n",
       [](SettingsPageTest& t) { EXPECT_EQ(t.Display().SelectedChoice(1026), "Fix"); }},
      {"\"BGM\"=dword:00000002\n",
       [](SettingsPageTest& t) { EXPECT_EQ(Utf8(t.Sound().SelectedChoice(1022)), "无"); }},
      {"\"BGM\"=dword:00000005\n",
       [](SettingsPageTest& t) { EXPECT_EQ(t.Sound().SelectedChoice(1022), "WAVE"); }},
      {"\"ScreenMode\"=dword:00000005\n",
       [](SettingsPageTest& t) { EXPECT_TRUE(t.Display().IsChecked(1002)); }},
      {"\"ScreenMode\"=dword:00000000\n",
       [](SettingsPageTest& t) {
         EXPECT_TRUE(t.Display().IsChecked(1003));
         EXPECT_FALSE(t.Display().IsChecked(1002));
       }},
      {"\"IgnoreDirect3D\"=dword:00000001\n",
       [](SettingsPageTest& t) {
         EXPECT_TRUE(t.Trouble().IsChecked(1037));
         EXPECT_FALSE(t.Trouble().IsChecked(1036));
       }},
      {"\"EnablePad\"=hex(3):00,00,00,00\n",
       [](SettingsPageTest& t) { EXPECT_TRUE(t.Trouble().IsChecked(1040)); }},
      {"\"EnablePad\"=hex(4):00,00\n",
       [](SettingsPageTest& t) { EXPECT_TRUE(t.Trouble().IsChecked(1040)); }},
      {"\"EnablePad\"=hex(1):00,00,00,00\n",
       [](SettingsPageTest& t) { EXPECT_TRUE(t.Trouble().IsChecked(1040)); }},
      {"\"EnablePad\"=hex(0):00,00,00,00\n",
       [](SettingsPageTest& t) { EXPECT_TRUE(t.Trouble().IsChecked(1041)); }},
      {"\"enablepad\"=dword:00000000\n",
       [](SettingsPageTest& t) { EXPECT_TRUE(t.Trouble().IsChecked(1041)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Store(c.stored);
    OpenAllPages();
    c.check(*this);
    // Filling the controls while loading must not count as a change by the user, even where the
    // stored value had to be replaced.
    EXPECT_FALSE(sheet_->GetSheet().ApplyEnabled());
    // The next case needs a new sheet, as pages that already exist would keep the values they
    // loaded.
    sheet_.reset();
  }
}

class SettingsEvents : public SettingsPageTest {
 protected:
  void SetUp() override {
    SettingsPageTest::SetUp();
    // The volumes start at 128 and, since 0xff00 / 256 = 255, one step below the top, which leaves
    // the up arrow a single step.
    Store("\"BGMVolume\"=dword:00008000\n\"SEVolume\"=dword:0000ff00\n");
    OpenAllPages(kSoundPage);
  }
  bool Changed(int page) { return sheet_->GetSheet().IsChanged(page); }
};

TEST_F(SettingsEvents, MovingASliderShowsItsPositionInTheSpinAndTheBox) {
  sheet_->MoveSlider(1027, 100);
  // Slider 1027, spin 1032 and box 1015 are one group and show the same number.
  EXPECT_EQ(Sound().Position(1032), 100);
  EXPECT_EQ(Sound().Text(1015), "100");
  EXPECT_TRUE(Changed(kSoundPage));
  EXPECT_TRUE(sheet_->GetSheet().ApplyEnabled());
}

TEST_F(SettingsEvents, TheUpArrowStopsAtTheTop) {
  sheet_->ClickArrow(1033, +1);
  EXPECT_EQ(Sound().Position(1030), 256);
  EXPECT_EQ(Sound().Text(1016), "256");
  EXPECT_TRUE(Changed(kSoundPage));
  // The first click left the page marked, so the mark is cleared to show that the second one sets
  // nothing.
  sheet_->GetSheet().Unchanged(kSoundPage);
  sheet_->ClickArrow(1033, +1);  // at the end: no event
  EXPECT_FALSE(Changed(kSoundPage));
  EXPECT_EQ(Sound().Position(1030), 256);
}

TEST_F(SettingsEvents, RadioClicksAndPicksMarkThePageChanged) {
  sheet_->SwitchPage(kDisplayPage);
  sheet_->ClickRadio(1003);
  EXPECT_TRUE(Changed(kDisplayPage));
  // Cleared so that the pick below has to set the mark by itself.
  sheet_->GetSheet().Unchanged(kDisplayPage);
  sheet_->PickChoice(1026, 1);
  EXPECT_TRUE(Changed(kDisplayPage));
  EXPECT_FALSE(Changed(kSoundPage));
}

TEST_F(SettingsEvents, TheEditBoxTakesANumberOrShowsTheSliderAgain) {
  sheet_->FocusEdit(1015);
  // Entering the box selects its text, so typing replaces the old number; this alone is not a
  // change.
  EXPECT_TRUE(Sound().AllTextSelected(1015));
  EXPECT_FALSE(Changed(kSoundPage));

  struct Case {
    const char* typed;
    int slider;
    bool changed;
  };
  // Text without a leading number brings back the slider's 128 and leaves the page unmarked. A
  // number outside the slider's range is moved to the nearer end, 300 to 256 and -5 to 0, and
  // marks the page.
  const Case cases[] = {
      {"abc", 128, false},        {"300", 256, true},  {"  42", 42, true},
      {"99999999999", 256, true}, {"-5", 0, true},     {"", 128, false},
      {"12abc", 12, true},        {"- 5", 128, false}, {"\xa3\xb1\xa3\xb2", 128, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    sheet_->MoveSlider(1027, 128);
    // Moving the slider back to 128 marks the page itself, so the mark is cleared before the
    // typing under test.
    sheet_->GetSheet().Unchanged(kSoundPage);
    sheet_->TypeText(1015, c.typed);
    sheet_->LeaveEdit();
    EXPECT_EQ(Sound().Position(1027), c.slider);
    EXPECT_EQ(Sound().Position(1032), c.slider);
    EXPECT_EQ(Sound().Text(1015), std::to_string(c.slider));
    EXPECT_EQ(Changed(kSoundPage), c.changed);
  }
}

TEST_F(SettingsEvents, AHugeNumberInTheBoxIsSavedAsTheTopValue) {
  // The box is not left before Apply. The number is cut to the largest int, then to slider
  // position 256, and is saved as 256 * 256 = 65536, or 0x10000.
  sheet_->TypeText(1015, "99999999999");
  sheet_->Apply();  // commits the box first
  EXPECT_NE(KeyText().find("\"BGMVolume\"=dword:00010000\n"), std::string::npos) << KeyText();
}

class SettingsSave : public SettingsPageTest {};

TEST_F(SettingsSave, ApplyWritesTheCreatedPagesRowsAndKeepsEverythingElse) {
  // EnablePad is stored here with a type the page does not accept, so it loads as the default 1
  // and is saved as a dword in its old place. The other three values belong to no page and must
  // stay as they are.
  Store(
      "\"SaveNumber\"=dword:00000011\n\"EnablePad\"=hex(3):00,00,00,00\n"
      "\"PixelFormat\"=dword:00000003\n\"Custom\"=hex(1):61,00\n");
  OpenAllPages(kSoundPage);
  // Position 3 is saved as 3 * 256 = 768, or 0x300, and position 128 as 0x8000.
  sheet_->MoveSlider(1030, 3);
  sheet_->MoveSlider(1027, 128);
  sheet_->PickChoice(1022, 2);
  sheet_->SwitchPage(kTroubleshootingPage);
  sheet_->ClickRadio(1037);
  sheet_->Apply();
  // Values already in the file keep their place and new ones follow at the end, page by page.
  // Within a page the radio rows come first, then sliders, then lists, which is not the order of
  // the controls on the page.
  EXPECT_EQ(KeyText(), std::string(kKeyHeader) +
                           "\"SaveNumber\"=dword:00000011\n"
                           "\"EnablePad\"=dword:00000001\n"
                           "\"PixelFormat\"=dword:00000003\n"
                           "\"Custom\"=hex(1):61,00\n"
                           "\"ScreenMode\"=dword:00000001\n"
                           "\"OnVideo\"=dword:00000001\n"
                           "\"EnableDirect3D\"=dword:00000001\n"
                           "\"MessageWait\"=dword:00000004\n"
                           "\"FrameRate\"=dword:00000003\n"
                           "\"BGMVolume\"=dword:00008000\n"
                           "\"SEVolume\"=dword:00000300\n"
                           "\"BGM\"=dword:00000002\n"
                           "\"HardwareAcceleration\"=dword:00000001\n"
                           "\"IgnoreDirect3D\"=dword:00000001\n"
                           "\"EnableMovie\"=dword:00000001\n"
                           "\"EnableDirectInput\"=dword:00000001\n");
  for (int page : {kDisplayPage, kSoundPage, kTroubleshootingPage}) {
    EXPECT_FALSE(sheet_->GetSheet().IsChanged(page)) << page;
  }
  EXPECT_FALSE(sheet_->GetSheet().ApplyEnabled());
  sheet_->MoveSlider(1021, 8);  // not on this page: nothing
  sheet_->SwitchPage(kSoundPage);
  sheet_->MoveSlider(1030, 256);
  sheet_->Apply();
  EXPECT_NE(KeyText().find("\"SEVolume\"=dword:00010000\n"), std::string::npos);
}

TEST_F(SettingsSave, OnlyTheShownPageIsWrittenInRowOrder) {
  // Opening creates the display page alone, so no sound or troubleshooting value may appear. Apply
  // writes the page's rows although nothing was edited.
  OpenSheet();
  sheet_->Apply();
  EXPECT_EQ(KeyText(), std::string(kKeyHeader) +
                           "\"ScreenMode\"=dword:00000001\n"
                           "\"OnVideo\"=dword:00000001\n"
                           "\"EnableDirect3D\"=dword:00000001\n"
                           "\"MessageWait\"=dword:00000004\n"
                           "\"FrameRate\"=dword:00000003\n");
}

TEST_F(SettingsSave, QuerySiblingsWithZeroSavesThePage) {
  OpenSheet();
  sheet_->ClickRadio(1003);
  // An argument of 0 makes the pages save without Apply being pressed; elsewhere the tests pass 1
  // to set the defaults.
  EXPECT_EQ(sheet_->GetSheet().QuerySiblings(0), 0);
  EXPECT_NE(KeyText().find("\"ScreenMode\"=dword:00000000\n"), std::string::npos);
}

class SettingsDefaultsButton : public SettingsPageTest {
 protected:
  // Leaves unsaved edits on two pages and the third page not yet created, so the tests can tell
  // the three states apart. Radio 1024 is already checked, but clicking it still marks the display
  // page as changed.
  void SetUp() override {
    SettingsPageTest::SetUp();
    Store(
        "\"ScreenMode\"=dword:00000000\n\"BGMVolume\"=dword:00008000\n"
        "\"SaveNumber\"=dword:00000011\n");
    before_ = KeyText();
    OpenSheet();
    sheet_->SwitchPage(kSoundPage);
    sheet_->MoveSlider(1027, 10);
    sheet_->SwitchPage(kDisplayPage);
    sheet_->ClickRadio(1024);
  }
  std::string before_;
};

TEST_F(SettingsDefaultsButton, NoChangesNothing) {
  // The recorder supplies the answer to the question, so it has to exist before the button is
  // clicked.
  qrvtest::MessageBoxRecorder boxes({host::MessageAnswer::kNo});
  sheet_->ClickButton(qrvconf::kDefaultsButton);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(KeyText(), before_);
  EXPECT_TRUE(Display().IsChecked(1003));
  // Answering no keeps the unsaved edits too, not just the file.
  EXPECT_EQ(Sound().Position(1027), 10);
  EXPECT_TRUE(sheet_->GetSheet().IsChanged(kDisplayPage));
}

TEST_F(SettingsDefaultsButton, YesDeletesTheKeyAndShowsTheDefaults) {
  qrvtest::MessageBoxRecorder boxes({host::MessageAnswer::kYes});
  sheet_->ClickButton(qrvconf::kDefaultsButton);
  const auto calls = boxes.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].caption, "确定");
  EXPECT_EQ(calls[0].text, "这个操作无法取消。\n确定要执行吗？\n");
  EXPECT_EQ(calls[0].icon, host::MessageIcon::kInformation);
  EXPECT_EQ(calls[0].buttons, host::MessageButtons::kYesNo);
  // The key goes as soon as the question is answered, without waiting for OK or Apply.
  EXPECT_FALSE(KeyExists());
  ExpectDefaults(kDisplayPage);
  ExpectDefaults(kSoundPage);
  // The page whose button was clicked loses its mark, while the sound page still counts as
  // changed.
  EXPECT_FALSE(sheet_->GetSheet().IsChanged(kDisplayPage));
  EXPECT_TRUE(sheet_->GetSheet().IsChanged(kSoundPage));
  // Cancel neither brings the old values back nor writes the defaults.
  sheet_->Cancel();
  EXPECT_FALSE(KeyExists());
}

TEST_F(SettingsDefaultsButton, OkAfterYesWritesTheCreatedPagesDefaults) {
  qrvtest::MessageBoxRecorder boxes({host::MessageAnswer::kYes});
  sheet_->ClickButton(qrvconf::kDefaultsButton);
  sheet_->Ok();
  EXPECT_TRUE(sheet_->IsClosed());
  // Eight rows come from the two created pages. The troubleshooting page was never shown, so its
  // five are missing, and SaveNumber went with the deleted key.
  EXPECT_EQ(KeyText(), std::string(kKeyHeader) +
                           "\"ScreenMode\"=dword:00000001\n"
                           "\"OnVideo\"=dword:00000001\n"
                           "\"EnableDirect3D\"=dword:00000001\n"
                           "\"MessageWait\"=dword:00000004\n"
                           "\"FrameRate\"=dword:00000003\n"
                           "\"BGMVolume\"=dword:00010000\n"
                           "\"SEVolume\"=dword:00010000\n"
                           "\"BGM\"=dword:00000000\n");
}

TEST_F(SettingsDefaultsButton, APageFirstShownAfterYesShowsDefaultsAndRecreatesTheKey) {
  qrvtest::MessageBoxRecorder boxes({host::MessageAnswer::kYes});
  sheet_->ClickButton(qrvconf::kDefaultsButton);
  // The page loads after the key was deleted, so it finds no values, shows the defaults and
  // creates the key again with its header alone.
  sheet_->SwitchPage(kTroubleshootingPage);
  ExpectDefaults(kTroubleshootingPage);
  EXPECT_EQ(KeyText(), kKeyHeader);
}

TEST_F(SettingsPageTest, AStoreThatCannotBeOpenedFailsTheSheet) {
  // A plain file stands where the key's folder would have to be, so the key can be neither opened
  // nor created.
  std::ofstream(temp_.Path() + "/vantor") << "not a folder";
  MemorySheet& sheet = OpenSheet();
  EXPECT_TRUE(sheet.IsClosed());
  EXPECT_EQ(sheet.Result(), -1);
}

// As the commit hook, an answer of false makes a save fail.
bool RefuseCommit(const std::string&) { return false; }

TEST_F(SettingsPageTest, AFailedSaveIsReportedAndKeepsTheSheetOpen) {
  Store("\"BGMVolume\"=dword:00008000\n");
  const std::string before = KeyText();
  int failures = 0;
  // The hook counts how often the sheet reports a failed save.
  OpenSheet({[&] { ++failures; }});
  sheet_->SwitchPage(kSoundPage);
  sheet_->MoveSlider(1027, 3);
  host::SetRegistryCommitHook(RefuseCommit);
  sheet_->Apply();
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(KeyText(), before);
  // The edit is still unsaved, so Apply has to stay available for another try.
  EXPECT_TRUE(sheet_->GetSheet().ApplyEnabled());
  sheet_->Ok();
  EXPECT_EQ(failures, 2);
  EXPECT_FALSE(sheet_->IsClosed());
  EXPECT_EQ(KeyText(), before);
  // With the hook gone, the edit kept through both failures is saved by the next OK: 3 * 256 =
  // 768, or 0x300.
  host::SetRegistryCommitHook(nullptr);
  sheet_->Ok();
  EXPECT_EQ(failures, 2);
  EXPECT_TRUE(sheet_->IsClosed());
  EXPECT_NE(KeyText().find("\"BGMVolume\"=dword:00000300\n"), std::string::npos);
}

}  // namespace
