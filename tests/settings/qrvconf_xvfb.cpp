/*
 * Drives the settings window through its GTK widgets and compares the stored key as text. A test
 * usually stores a starting key, opens the sheet, clicks or changes controls by page and id, and
 * then reads the key back. Pump runs after each action so that GTK handles the events it caused
 * before anything is checked. Message boxes go to a recorder, which also supplies the answer, so
 * no test waits for a person.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/dialog/gtk_sheet.h"
#include "host/dialog/gtk_sheet_testing.h"
#include "settings/settings_main.h"
#include "tests/host/dialog/gtk_test_support.h"
#include "tests/settings/settings_fixture.h"

namespace {

using host::dialog::GtkSheet;
using host::dialog::testing::ControlWidget;
using qrvtest::kDisplayPage;
using qrvtest::kKeyHeader;
using qrvtest::kSoundPage;
using qrvtest::kTroubleshootingPage;
using qrvtest::Pump;

// BGMVolume is a value the sound page writes; the other three are not among the tool's own and
// must survive a save. 0x8000 is slider position 128, as one step is worth 256.
constexpr char kStoredBefore[] =
    "\"SaveNumber\"=dword:00000011\n"
    "\"PixelFormat\"=dword:00000003\n"
    "\"BGMVolume\"=dword:00008000\n"
    "\"Custom\"=hex(1):61,00\n";

class QrvconfWindow : public qrvtest::SettingsToolTest {
 protected:
  // The window goes first and its last events are handled while the fixture still stands; only
  // then does the base class clean up.
  void TearDown() override {
    window_.reset();
    Pump();
    SettingsToolTest::TearDown();
  }
  // Builds the sheet from the program's own description, page procedure and hooks. Widget and
  // ShowPage use window_ unchecked, so a test must call this first.
  GtkSheet& Open() {
    window_ = std::make_unique<GtkSheet>(qrvconf::SettingsSheet(), qrvconf::SettingsPageProc,
                                         qrvconf::SettingsSheetHooks());
    window_->Show();
    Pump();
    return *window_;
  }
  void ShowPage(int page) {
    gtk_notebook_set_current_page(GTK_NOTEBOOK(window_->Notebook()), page);
    Pump();
  }
  GtkWidget* Widget(int page, int id) { return ControlWidget(*window_, page, id); }
  void Click(GtkWidget* widget) {
    // A failed assertion leaves only this helper, and the calling test carries on after it.
    ASSERT_NE(widget, nullptr);
    gtk_button_clicked(GTK_BUTTON(widget));
    Pump();
  }

  std::unique_ptr<GtkSheet> window_;
};

// Only the display page is seen, so its five values are added after the stored ones, while
// BGMVolume keeps 0x8000 and no other sound value appears. The button 1003 gives ScreenMode 0 and
// the second list entry gives FrameRate 1; the other three values are defaults.
TEST_F(QrvconfWindow, OkWritesTheShownPageAndKeepsEverythingElse) {
  Store(kStoredBefore);
  Open();
  Click(Widget(kDisplayPage, 1003));
  gtk_combo_box_set_active(GTK_COMBO_BOX(Widget(kDisplayPage, 1026)), 1);
  Click(window_->OkButton());
  EXPECT_TRUE(window_->IsClosed());
  EXPECT_EQ(KeyText(), std::string(kKeyHeader) + kStoredBefore +
                           "\"ScreenMode\"=dword:00000000\n"
                           "\"OnVideo\"=dword:00000001\n"
                           "\"EnableDirect3D\"=dword:00000001\n"
                           "\"MessageWait\"=dword:00000004\n"
                           "\"FrameRate\"=dword:00000001\n");
}

// Each of the three pages has been shown, so each writes its values: five for display, three for
// sound and five for troubleshooting. BGMVolume was in the key already and is replaced where it
// stands, while new values follow at the end.
TEST_F(QrvconfWindow, EveryPageChangedThenEnterWritesAllThirteenValues) {
  Store(kStoredBefore);
  Open();
  ShowPage(kTroubleshootingPage);
  Click(Widget(kTroubleshootingPage, 1041));
  ShowPage(kSoundPage);
  // One step down takes the slider from 128 to 127, stored as 127 * 256 = 0x7f00.
  qrvtest::StepSlider(Widget(kSoundPage, 1027), false);
  GtkWidget* box = Widget(kSoundPage, 1016);
  qrvtest::SendFocus(box, true);
  // 300 is above the top position of 256. Stored as it is, it would be 0x12c00, but the key gets
  // 256 * 256 = 0x10000.
  gtk_entry_set_text(GTK_ENTRY(box), "300");
  // Activating the entry is what the Enter key does, and it has to save and close the sheet as OK
  // would.
  gtk_widget_activate(box);
  Pump();
  EXPECT_TRUE(window_->IsClosed());
  EXPECT_EQ(KeyText(), std::string(kKeyHeader) +
                           "\"SaveNumber\"=dword:00000011\n"
                           "\"PixelFormat\"=dword:00000003\n"
                           "\"BGMVolume\"=dword:00007f00\n"
                           "\"Custom\"=hex(1):61,00\n"
                           "\"ScreenMode\"=dword:00000001\n"
                           "\"OnVideo\"=dword:00000001\n"
                           "\"EnableDirect3D\"=dword:00000001\n"
                           "\"MessageWait\"=dword:00000004\n"
                           "\"FrameRate\"=dword:00000003\n"
                           "\"SEVolume\"=dword:00010000\n"
                           "\"BGM\"=dword:00000000\n"
                           "\"HardwareAcceleration\"=dword:00000001\n"
                           "\"IgnoreDirect3D\"=dword:00000000\n"
                           "\"EnableMovie\"=dword:00000001\n"
                           "\"EnableDirectInput\"=dword:00000001\n"
                           "\"EnablePad\"=dword:00000000\n");
}

TEST_F(QrvconfWindow, CancelAfterChangesWritesNothing) {
  Store(kStoredBefore);
  const std::string before = KeyText();
  Open();
  Click(Widget(kDisplayPage, 1003));
  ShowPage(kSoundPage);
  qrvtest::StepSlider(Widget(kSoundPage, 1030), false);
  Click(window_->CancelButton());
  EXPECT_TRUE(window_->IsClosed());
  EXPECT_EQ(window_->GetSheet().Result(), 0);
  // Comparing the whole text also rules out a rewrite that keeps the values but changes their
  // order.
  EXPECT_EQ(KeyText(), before);
}

TEST_F(QrvconfWindow, DefaultsWithYesDeleteTheKeyThenOkWritesTheDefaults) {
  Store(kStoredBefore);
  qrvtest::MessageBoxRecorder boxes({host::MessageAnswer::kYes});
  Open();
  Click(Widget(kDisplayPage, 1003));
  ShowPage(kSoundPage);
  Click(Widget(kSoundPage, qrvconf::kDefaultsButton));
  const auto calls = boxes.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].caption, "确定");
  EXPECT_EQ(calls[0].text, "这个操作无法取消。\n确定要执行吗？\n");
  EXPECT_EQ(calls[0].icon, host::MessageIcon::kInformation);
  EXPECT_EQ(calls[0].buttons, host::MessageButtons::kYesNo);
  // The key is gone as soon as the question is answered with yes, before OK is pressed, so a later
  // Cancel could not bring it back.
  EXPECT_FALSE(KeyExists());
  // The button was pressed on the sound page, yet the display page is reset as well: the earlier
  // click on 1003 is undone.
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Widget(kDisplayPage, 1002))));
  EXPECT_EQ(gtk_range_get_value(GTK_RANGE(Widget(kSoundPage, 1027))), 256);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(Widget(kSoundPage, 1015))), "256");
  Click(window_->OkButton());
  // The values the tool does not own went with the deleted key and do not return. Troubleshooting
  // values are missing because that page was never shown.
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

bool AnyVisibleWindow() {
  GList* windows = gtk_window_list_toplevels();
  bool visible = false;
  for (GList* item = windows; item != nullptr; item = item->next) {
    visible = visible || gtk_widget_get_visible(GTK_WIDGET(item->data));
  }
  // The list belongs to the caller but the windows in it do not, so only the list is freed.
  g_list_free(windows);
  return visible;
}

TEST_F(QrvconfWindow, AStoreThatCannotBeOpenedShowsTheFailureAndNoWindow) {
  std::filesystem::create_directories(temp_.Path());
  // A plain file takes the place of the settings folder, so the store cannot be opened, whatever
  // rights the user has.
  std::ofstream(temp_.Path() + "/vantor") << "not a folder";
  qrvtest::MessageBoxRecorder boxes;
  char name[] = "qrvconf";
  char* argv[] = {name, nullptr};
  // The program returns 0 here as well; the message box is the only sign of the failure.
  EXPECT_EQ(qrvconf::WinMain(1, argv), 0);
  const auto calls = boxes.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].caption, "TessarineIV for Windows 环境设定");
  EXPECT_EQ(calls[0].text, "访问注册表失败。");
  EXPECT_EQ(calls[0].icon, host::MessageIcon::kNone);
  EXPECT_EQ(calls[0].buttons, host::MessageButtons::kOk);
  Pump();
  EXPECT_FALSE(AnyVisibleWindow());
}

bool RefuseCommit(const std::string&) { return false; }

TEST_F(QrvconfWindow, AFailedSaveIsShownOnceAndKeepsTheSheetOpen) {
  Store(kStoredBefore);
  const std::string before = KeyText();
  qrvtest::MessageBoxRecorder boxes;
  Open();
  Click(Widget(kDisplayPage, 1003));
  // The hook is set only now, so opening the sheet is unaffected and just the save is refused.
  host::SetRegistryCommitHook(RefuseCommit);
  Click(window_->OkButton());
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text, "访问注册表失败。");
  EXPECT_FALSE(window_->IsClosed());
  EXPECT_TRUE(gtk_widget_get_visible(window_->Dialog()));
  // The Apply button stays usable because the changes are still unsaved.
  EXPECT_TRUE(gtk_widget_get_sensitive(window_->ApplyButton()));
  EXPECT_EQ(KeyText(), before);
  // The hook outlasts the window, so it has to be removed before the second try can succeed.
  host::SetRegistryCommitHook(nullptr);
  Click(window_->OkButton());
  EXPECT_TRUE(window_->IsClosed());
  // The choice made before the failure is still in the sheet and is saved without another click.
  EXPECT_NE(KeyText().find("\"ScreenMode\"=dword:00000000\n"), std::string::npos);
}

// The PNG's size from its header.
std::pair<int, int> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A PNG starts with an 8-byte signature, then the length and type of its first chunk, so the
  // width is at byte 16 and the height at 20. A missing or short file leaves zeros here and cannot
  // match a real window size.
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  auto word = [&](int at) {
    // PNG numbers have their highest byte first: 00 00 01 90 is 400.
    return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
  };
  return {word(16), word(20)};
}

// Compares each pixel with the top left one and stops at the first difference. An image that fails
// to load has no data and counts as one colour, so the caller's check fails for it too.
bool OneColour(const std::string& path) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  bool same = true;
  for (int y = 0; y < height && same && data != nullptr; ++y) {
    for (int x = 0; x < width && same; ++x) {
      // Rows are stride bytes apart, which can be more than width * 4, so the row offset must not
      // be worked out from the width.
      same = std::memcmp(data + y * stride + x * 4, data, 4) == 0;
    }
  }
  cairo_surface_destroy(image);
  return same;
}

TEST_F(QrvconfWindow, OneScreenshotPerPage) {
  Open();
  const std::string folder = QRV_SCREENSHOT_DIR;
  std::filesystem::create_directories(folder);
  const std::pair<int, const char*> pages[] = {
      {kDisplayPage, "qrvconf-display.png"},
      {kSoundPage, "qrvconf-sound.png"},
      {kTroubleshootingPage, "qrvconf-troubleshooting.png"}};
  std::vector<std::string> contents;
  for (const auto& [page, file] : pages) {
    ShowPage(page);
    const std::string path = folder + "/" + file;
    ASSERT_TRUE(host::dialog::testing::SavePagePng(*window_, path)) << file;
    // The picture has to cover the whole dialog, not just the page, and the size is taken anew for
    // each page.
    EXPECT_EQ(PngSize(path), std::make_pair(gtk_widget_get_allocated_width(window_->Dialog()),
                                            gtk_widget_get_allocated_height(window_->Dialog())))
        << file;
    EXPECT_FALSE(OneColour(path)) << file;
    std::ifstream in(path, std::ios::binary);
    contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The pages are compared in pairs, which catches a page switch that did not reach the picture.
  EXPECT_NE(contents[0], contents[1]);
  EXPECT_NE(contents[1], contents[2]);
  EXPECT_NE(contents[0], contents[2]);
}

}  // namespace
