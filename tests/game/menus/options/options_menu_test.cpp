// The options page: its rows and moves, each option's setter, the decide on a label row, stored
// values outside the ranges, the slider drag, and the page's pixels.
#include "game/menus/options/options_menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "drivers/screen/pixel_layout.h"
#include "game/core/base/arena.h"
#include "game/core/base/program_folder.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/input/input_state.h"
#include "game/core/state/pass_state.h"
#include "game/menus/camp/camp_pages.h"
#include "game/menus/layer_clip.h"
#include "game/menus/options/options_texts.h"
#include "host/text.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/core/run_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/support/temp_folder.h"

namespace optionstest {
namespace {

using menutest::Calls;
using menutest::kKeyClick;
using menutest::kKeyDecide;
using menutest::kKeyDown;
using menutest::kKeyLeft;
using menutest::kKeyRight;
using menutest::kKeyUp;

// Every setting the menu may touch, for "nothing changed" checks.
auto SettingsTuple() {
  const SettingsRecord& s = Settings;
  return std::make_tuple(s.ScreenMode, s.OnVideo, s.IgnoreDirect3D, s.EnableDirect3D, s.MessageWait,
                         s.BGM, s.BGMVolume, s.SEVolume, s.configuredFrame.sync,
                         s.configuredFrame.divisor, s.frame.sync, s.frame.divisor);
}

bool Answers3D(ScreenRecord*) { return true; }
bool Refuses3D(ScreenRecord*) { return false; }

// The page alone in the camp's place over the in-process screen, focused, keys only; the
// desktop 16-bit and 3-D available unless a test says otherwise.
template <class Layout>
class OptionsFixture : public menutest::PixelMenuTest<Layout> {
 protected:
  OptionsFixture() {
    WindowManager::SetInstance(this->manager);
    Input.mouseMode = false;
    Desktop16Bit = true;
    ScreenTable.GetEnable3D = &Answers3D;
    game_.mode = static_cast<std::uint32_t>(kModeField);
    this->sounds.clear();
  }
  ~OptionsFixture() override {
    Input.pressed = Input.released = Input.held = 0;
    Desktop16Bit = true;
  }

  OptionsMenu* OpenPage() {
    OptionsMenu* menu = NewOptionsMenu(-1);
    EXPECT_NE(menu, nullptr);
    OpenWindow(menu);
    this->manager->SetFocus(menu->Slot());
    this->manager->Tick();
    this->sounds.clear();
    return menu;
  }
  void ClosePage(OptionsMenu* menu) {
    CloseWindow(menu);
    this->manager->Tick();
  }
  void Tap(KeyMask key, int times = 1) {
    for (int i = 0; i < times; ++i) menutest::TapKey(*this->manager, key);
  }
  // The pointer over the middle of a row, in pointer mode, and one frame for it to be seen.
  void PointAt(OptionsMenu* menu, std::int32_t row) {
    RECT rect;
    ASSERT_TRUE(menu->RowRect(&rect, row));
    Input.mouseMode = true;
    Input.pointer =
        this->manager->ToScreen((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    this->manager->Tick();
  }

  worldtest::TestGame game_;
  menutest::TestGlyphs glyphs_;
};

using OptionsTest = OptionsFixture<screen::Rgb565>;

TEST(OptionsTextsTest, EveryConstantIsItsTextInGbk) {
  const std::string expected = host::FromUtf8("游戏数据保存失败。", host::TextEncoding::kGbk) +
                               "\x01" + host::FromUtf8("无法切换模式。", host::TextEncoding::kGbk);
  EXPECT_EQ(std::string(kScreenModeSaveFailed), expected);
}

TEST(OptionTablesTest, EachOptionOwnsItsLabelAndItsValueRows) {
  for (std::int32_t option = 0; option < kOptionCount; ++option) {
    SCOPED_TRACE(option);
    const OptionRow& row = kOptionRows[option];
    const std::int32_t label = OptionsMenu::LabelRow(option);
    const std::int32_t rows = row.kind == kOptionSlider ? 1 : row.count;
    for (std::int32_t r = label; r <= label + rows; ++r)
      EXPECT_EQ(OptionsMenu::OptionOf(r), option);
    if (label + rows + 1 < kOptionHotSpotCount) {
      EXPECT_EQ(OptionsMenu::OptionOf(label + rows + 1), option + 1);
    }
  }
}

TEST_F(OptionsTest, OpensOnTheValueRowAndFillsTheParentsClientUnderAParent) {
  Settings.ScreenMode = false;
  OptionsMenu* menu = OpenPage();
  EXPECT_EQ(menu->client.left, 224);
  EXPECT_EQ(menu->client.top, 32);
  EXPECT_EQ(menu->client.right, 480);
  EXPECT_EQ(menu->client.bottom, 288);
  // Row 0 is the screen mode's label; the cursor goes to its value (window: 1).
  EXPECT_EQ(menu->cursor, 2);
  EXPECT_EQ(manager->modalCount, startModalCount + 1);
  ClosePage(menu);
  EXPECT_EQ(manager->modalCount, startModalCount);

  const std::int32_t parent = OpenLog("frame", -1, RECT{192, 112, 448, 368});
  Window* page = NewOptionsPage(parent);
  ASSERT_NE(page, nullptr);
  OpenWindow(page);
  EXPECT_EQ(page->client.left, 192);
  EXPECT_EQ(page->client.top, 112);
  EXPECT_EQ(page->outer.right, 448);
  EXPECT_EQ(page->outer.bottom, 368);
  CloseWindow(page);
  CloseWindow(At(parent));
  manager->Tick();
}

TEST_F(OptionsTest, ScreenModeRowsAreDarkAndUnreachableOnADesktopThatIsNot16Bit) {
  Desktop16Bit = false;
  OptionsMenu* menu = OpenPage();
  for (std::int32_t row = 0; row < 3; ++row) EXPECT_FALSE(menu->IsRowEnabled(row)) << row;
  EXPECT_EQ(menu->cursor, OptionsMenu::ValueRow(1));
  Tap(kKeyUp);
  EXPECT_EQ(menu->cursor, OptionsMenu::ValueRow(1));
  EXPECT_TRUE(sounds.empty());
  ClosePage(menu);
}

TEST_F(OptionsTest, TheMusicVolumeRowsAreLitOnlyForStreamedMusic) {
  for (const std::int32_t bgm : {0, 1, 2}) {
    Settings.BGM = bgm;
    OptionsMenu* menu = OpenPage();
    EXPECT_EQ(menu->IsRowEnabled(20), bgm == 0) << bgm;
    EXPECT_EQ(menu->IsRowEnabled(21), bgm == 0) << bgm;
    ClosePage(menu);
  }
}

TEST_F(OptionsTest, UpAndDownVisitEachOptionsValueRowSkippingDarkOnes) {
  Settings.BGM = 1;
  Settings.IgnoreDirect3D = true;
  Settings.OnVideo = false;
  OptionsMenu* menu = OpenPage();
  EXPECT_FALSE(menu->IsRowEnabled(20));
  EXPECT_FALSE(menu->IsRowEnabled(21));
  EXPECT_FALSE(menu->IsRowEnabled(12));
  std::vector<std::int32_t> visited{menu->cursor};
  for (int i = 0; i < 7; ++i) {
    Tap(kKeyDown);
    visited.push_back(menu->cursor);
  }
  // Screen mode (window), video (off), frame rate, message speed, music device, sound volume;
  // Direct3D and music volume are dark; at the last row nothing happens.
  const std::int32_t frameValue = OptionsMenu::ValueRow(2);
  EXPECT_EQ(visited, (std::vector<std::int32_t>{1, 5, frameValue, 15, 18, 23, 23, 23}));
  EXPECT_EQ(sounds.size(), 5u);
  sounds.clear();
  Tap(kKeyUp, 7);
  EXPECT_EQ(menu->cursor, 1);
  EXPECT_EQ(sounds.size(), 5u);
  ClosePage(menu);
}

TEST_F(OptionsTest, LeftAndRightMoveAmongChoicesWithoutChangingTheSetting) {
  OptionsMenu* menu = OpenPage();
  Tap(kKeyDown, 2);
  const std::int32_t label = OptionsMenu::LabelRow(2);
  Settings.configuredFrame = FramePairFromFrameRate(0);
  menu->cursor = label + 1;
  menu->lastCursor = menu->cursor;
  const auto before = SettingsTuple();
  sounds.clear();
  // Left on the first choice: nothing, not onto the label.
  Tap(kKeyLeft);
  EXPECT_EQ(menu->cursor, label + 1);
  EXPECT_TRUE(sounds.empty());
  Tap(kKeyRight, 5);
  EXPECT_EQ(menu->cursor, label + 4);
  EXPECT_EQ(sounds, (Calls{"0x7004", "0x7004", "0x7004"}));
  EXPECT_EQ(SettingsTuple(), before);
  ClosePage(menu);
}

TEST_F(OptionsTest, VolumesStepBy4096AndTellTheMusic) {
  Settings.BGMVolume = 0;
  Settings.SEVolume = 0;
  OptionsMenu* menu = OpenPage();
  menu->cursor = 21;
  menu->lastCursor = 21;
  // Left at 0 plays nothing.
  Tap(kKeyLeft);
  EXPECT_TRUE(sounds.empty());
  worldtest::Log().Clear();
  std::vector<std::int32_t> seen;
  for (int i = 0; i < 17; ++i) {
    Tap(kKeyRight);
    seen.push_back(Settings.BGMVolume);
  }
  std::vector<std::int32_t> expected;
  for (int v = 1; v <= 16; ++v) expected.push_back(v * 4096);
  expected.push_back(65536);
  EXPECT_EQ(seen, expected);
  // Right on the last choice plays nothing.
  EXPECT_EQ(sounds.size(), 16u);
  const Calls volumes = worldtest::Logged({"SetVolume"});
  ASSERT_EQ(volumes.size(), 16u);
  EXPECT_EQ(volumes.back(), "SetVolume object 65536");

  Tap(kKeyDown);
  EXPECT_EQ(menu->cursor, 23);
  Tap(kKeyRight, 3);
  Tap(kKeyLeft);
  EXPECT_EQ(Settings.SEVolume, 2 * 4096);
  ClosePage(menu);
}

TEST_F(OptionsTest, MessageSpeedIsEightMinusTheWait) {
  const struct {
    std::int32_t wait;
    std::int32_t position;
  } cases[] = {{0, 8}, {4, 4}, {8, 0}, {12, 0}};
  for (const auto& c : cases) {
    Settings.MessageWait = c.wait;
    EXPECT_EQ(OptionsMenu::Value(4), c.position) << c.wait;
  }
  // From a stored 12 the first step right gives 7: the stored value stays until then.
  OptionsMenu* menu = OpenPage();
  menu->cursor = 15;
  menu->lastCursor = 15;
  Tap(kKeyLeft);
  EXPECT_EQ(Settings.MessageWait, 12);
  Tap(kKeyRight);
  EXPECT_EQ(Settings.MessageWait, 7);
  ClosePage(menu);
}

TEST_F(OptionsTest, TheFrameRowSetsTheSavedAndTheCurrentPair) {
  qrvtest::TempFolder config;
  const char* previous = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = previous != nullptr ? previous : "";
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  const struct {
    std::int32_t v;
    FramePair pair;
  } cases[] = {{0, {true, 1}}, {1, {true, 2}}, {2, {true, 4}}, {3, {false, 1}}};
  OptionsMenu* menu = OpenPage();
  const std::int32_t label = OptionsMenu::LabelRow(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    Settings.configuredFrame = FramePairFromFrameRate(c.v == 0 ? 3 : 0);
    Settings.frame = Settings.configuredFrame;
    menu->cursor = label + 1 + c.v;
    menu->lastCursor = menu->cursor;
    sounds.clear();
    Tap(kKeyDecide);
    EXPECT_EQ(Settings.configuredFrame, c.pair);
    EXPECT_EQ(Settings.frame, c.pair);
    EXPECT_EQ(sounds, (Calls{"0x7000"}));
    ASSERT_TRUE(WriteSettings());
    Settings.configuredFrame = FramePair{};
    ASSERT_TRUE(ReadSettings());
    EXPECT_EQ(FrameRateFromFramePair(Settings.configuredFrame), c.v);
  }
  ClosePage(menu);
  if (previous != nullptr) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

TEST_F(OptionsTest, Direct3DIsDarkWithoutThreeDAndWithIgnoreDirect3D) {
  const struct {
    bool (*answer)(ScreenRecord*);
    bool ignore;
    bool enabled;
  } cases[] = {{nullptr, false, false},
               {&Refuses3D, false, false},
               {&Answers3D, true, false},
               {&Answers3D, false, true}};
  for (const auto& c : cases) {
    ScreenTable.GetEnable3D = c.answer;
    Settings.IgnoreDirect3D = c.ignore;
    EXPECT_EQ(kOptionRows[3].enabled(), c.enabled);
  }
  Settings.EnableDirect3D = true;
  OptionsMenu* menu = OpenPage();
  menu->cursor = 13;
  menu->lastCursor = 13;
  Tap(kKeyDecide);
  EXPECT_FALSE(Settings.EnableDirect3D);
  EXPECT_FALSE(Settings.IgnoreDirect3D);
  EXPECT_EQ(sounds, (Calls{"0x7000"}));
  ClosePage(menu);
}

TEST_F(OptionsTest, VideoMakesTheViewSurfacesAgainAndRedrawsEverything) {
  Settings.OnVideo = true;
  worldtest::RecordingMap map;
  game_.scene = &map;
  menutest::SetFlatBackground(*manager, 0x0842);
  ASSERT_TRUE(manager->backgroundMode);
  OptionsMenu* menu = OpenPage();
  menu->cursor = 5;
  menu->lastCursor = 5;
  manager->fullRedraw = false;
  Tap(kKeyDecide);
  EXPECT_FALSE(Settings.OnVideo);
  EXPECT_EQ(sounds, (Calls{"0x7000"}));
  // Made again for the field: the view surface and the layer over the view, the scene drawing
  // into the new view, the background picture still the layer's.
  ASSERT_NE(ScreenHandles.view, nullptr);
  EXPECT_NE(ScreenHandles.layer, nullptr);
  EXPECT_EQ(map.viewSurface, ScreenHandles.view);
  EXPECT_TRUE(manager->backgroundMode);
  EXPECT_TRUE(manager->fullRedraw);
  ClosePage(menu);
  game_.scene = nullptr;
  // The fixture's screen goes before the globals' clean-up would free this view.
  ScreenTable.FreeScreen(ScreenHandles.view);
  ScreenHandles.view = nullptr;
}

// A decide by key on a label row the pointer put the cursor on changes nothing.
TEST_F(OptionsTest, ADecideOnALabelRowDoesNothing) {
  Settings.ScreenMode = false;
  game_.mode = static_cast<std::uint32_t>(kModeTitle);
  OptionsMenu* menu = OpenPage();
  for (std::int32_t option = 0; option < kOptionCount; ++option) {
    SCOPED_TRACE(option);
    const std::int32_t label = OptionsMenu::LabelRow(option);
    PointAt(menu, label);
    ASSERT_EQ(menu->cursor, label);
    RECT rect;
    EXPECT_FALSE(menu->CursorRect(&rect));
    const auto before = SettingsTuple();
    sounds.clear();
    Input.mouseMode = false;
    Tap(kKeyDecide);
    EXPECT_EQ(SettingsTuple(), before);
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(manager->IsAllocated(menu->Slot()));
  }
  ClosePage(menu);
}

#ifdef QRV_CORE_FIXTURE_DIR
// The device row switches between copies of the recording music library: the track playing
// stops, the old library goes, the new one comes and plays the same track looped, then the
// decide sound; the music volume row lights up in the rebuilt base picture.
TEST_F(OptionsTest, TheMusicDeviceRowSwitchesTheLibraryAndBrightensTheVolumeRow) {
  qrvtest::TempFolder program;
  const std::string previousFolder = ProgramFolder;
  ProgramFolder = program.Path();
  std::filesystem::create_directories(program.Path() + "/DLL");
  for (const char* name : {"Lirra", "Canzo"}) {
    std::filesystem::copy_file(QRV_CORE_FIXTURE_DIR "/FixMusic.so",
                               program.Path() + "/DLL/" + name + ".so");
  }
  qrvtest::ScopedTranscript transcript;
  Settings.BGM = 1;
  ASSERT_TRUE(MusicManager.LoadDriver());
  char errorText[1024] = {};
  MusicManager.Init(errorText);
  MusicManager.Play(5, true);

  OptionsMenu* menu = OpenPage();
  manager->DrawWindows();
  ASSERT_NE(menu->basePicture, nullptr);
  EXPECT_FALSE(menu->IsRowEnabled(21));
  void* const mark = ArenaAlloc(0);
  Bitmap original;
  original.Load(OptionsMenu::kBasePicture, true);
  const RECT& row = kOptionHotSpots[21].rect;
  const std::size_t at = static_cast<std::size_t>((row.top + 4) * original.width + row.left + 4);
  EXPECT_NE(menu->basePicture->pixels[at], original.pixels[at]);

  transcript.Clear();
  menu->cursor = 17;
  menu->lastCursor = 17;
  Tap(kKeyDecide);
  EXPECT_EQ(Settings.BGM, 0);
  EXPECT_EQ(transcript.Lines({"music Stop", "music Play", "music Init", "music FreeMusic", "bind",
                              "unload", "create", "free"}),
            (std::vector<std::string>{"music Stop object", "music FreeMusic object", "free music",
                                      "unload Canzo", "bind Lirra: bound",
                                      "music InitMusic sound null api empty disc ''",
                                      "create music", "music Play object QRS05 0"}));
  EXPECT_EQ(sounds, (Calls{"0x7000"}));
  EXPECT_TRUE(menu->IsRowEnabled(21));
  EXPECT_EQ(menu->basePicture->pixels[at], original.pixels[at]);
  ClosePage(menu);
  ArenaRelease(mark);
  MusicManager.Shutdown();
  ProgramFolder = previousFolder;
}
#endif

TEST_F(OptionsTest, NoSetterTakesAValueOutsideItsRange) {
  OptionsMenu* menu = OpenPage();
  const auto before = SettingsTuple();
  for (std::int32_t option = 0; option < kOptionCount; ++option) {
    for (std::int32_t v : {-1, kOptionRows[option].count, 1 << 20}) menu->SetOption(option, v);
  }
  EXPECT_EQ(SettingsTuple(), before);
  EXPECT_TRUE(sounds.empty());
  ClosePage(menu);
}

// Stored values outside the ranges show clamped rows and thumbs and stay as they are while the
// player walks the page.
TEST_F(OptionsTest, StoredValuesOutsideTheRangesShowClampedAndStayStored) {
  const struct {
    const char* name;
    void (*store)();
    std::int32_t option;
    std::int32_t shown;
  } cases[] = {
      {"BGM 3", [] { Settings.BGM = 3; }, 5, 2},
      {"BGM -1", [] { Settings.BGM = -1; }, 5, 0},
      {"BGM 7", [] { Settings.BGM = 7; }, 5, 2},
      {"MessageWait -3", [] { Settings.MessageWait = -3; }, 4, 8},
      {"MessageWait INT32_MIN", [] { Settings.MessageWait = INT32_MIN; }, 4, 8},
      {"MessageWait INT32_MAX", [] { Settings.MessageWait = INT32_MAX; }, 4, 0},
      {"BGMVolume 0x20000", [] { Settings.BGMVolume = 0x20000; }, 6, 16},
      {"BGMVolume -4096", [] { Settings.BGMVolume = -4096; }, 6, 0},
      {"SEVolume 0x7FFFFFFF", [] { Settings.SEVolume = 0x7FFFFFFF; }, 7, 16},
      {"SEVolume -65536", [] { Settings.SEVolume = -65536; }, 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Settings = SettingsRecord{};
    c.store();
    const auto stored = SettingsTuple();
    EXPECT_EQ(OptionsMenu::Value(c.option), c.shown);
    OptionsMenu* menu = OpenPage();
    for (int i = 0; i < 8; ++i) {
      manager->DrawWindows();
      ASSERT_GE(menu->cursor, 0);
      ASSERT_LT(menu->cursor, kOptionHotSpotCount);
      Tap(kKeyDown);
    }
    for (int i = 0; i < 8; ++i) {
      manager->DrawWindows();
      Tap(kKeyUp);
    }
    EXPECT_EQ(SettingsTuple(), stored);
    ClosePage(menu);
  }
}

TEST_F(OptionsTest, DraggingTheSliderFollowsThePointerUntilTheButtonIsReleased) {
  Settings.SEVolume = 0;
  OptionsMenu* menu = OpenPage();
  // A choice row pulses when clicked (here the video memory's current value: nothing to set).
  PointAt(menu, 4);
  Input.pressed = kKeyClick;
  manager->Tick();
  Input.pressed = 0;
  EXPECT_TRUE(manager->clickHighlight);
  PointAt(menu, 23);
  ASSERT_EQ(menu->cursor, 23);
  Input.held = KeyMask{1} << 32;
  Input.pressed = kKeyClick;
  manager->Tick();
  Input.pressed = 0;
  // A slider does not pulse.
  EXPECT_FALSE(manager->clickHighlight);
  EXPECT_TRUE(menu->dragging);
  const struct {
    std::int32_t x;
    std::int32_t value;
  } positions[] = {{100, 0}, {151, 0}, {155, 1}, {159, 2}, {183, 8}, {215, 16}, {300, 16}};
  for (const auto& p : positions) {
    Input.pointer = manager->ToScreen(menu->client.left + p.x, menu->client.top + 236);
    manager->Tick();
    EXPECT_EQ(Settings.SEVolume, p.value * 4096) << p.x;
  }
  Input.held = 0;
  Input.pointer = manager->ToScreen(menu->client.left + 160, menu->client.top + 236);
  manager->Tick();
  EXPECT_FALSE(menu->dragging);
  const std::int32_t after = Settings.SEVolume;
  Input.pointer = manager->ToScreen(menu->client.left + 200, menu->client.top + 236);
  manager->Tick();
  EXPECT_EQ(Settings.SEVolume, after);
  ClosePage(menu);
}

// ---- Pixels -----------------------------------------------------------------------------------

template <class Layout>
using OptionsPixels = OptionsFixture<Layout>;

TYPED_TEST_SUITE(OptionsPixels, graphicstest::Layouts, graphicstest::LayoutNames);

// Direct3D dark, the cursor on the music volume (its thumb chip 25), the other sliders idle
// (chip 26) at 8 (message speed), 4 and 16.
TYPED_TEST(OptionsPixels, ThePageInTheCampWithADarkRowAndBothThumbs) {
  ScreenTable.GetEnable3D = &Refuses3D;
  Settings.ScreenMode = false;
  Settings.MessageWait = 0;
  Settings.BGMVolume = 4 * 4096;
  Settings.SEVolume = 0x10000;
  menutest::SetFlatBackground(*this->manager, 0x0842);
  OptionsMenu* menu = this->OpenPage();
  this->Tap(kKeyDown, 5);
  ASSERT_EQ(menu->cursor, 21);
  // The page lies at (224, 32) of the layer, which lies at (16, 16) of the screen.
  EXPECT_TRUE(this->BackMatches("options_page", RECT{240, 48, 496, 304}));
  // The thumbs are clipped to the layer only, never to the chip set's own clip (under the
  // title's frame the lowest slider lies below the view): the same picture with that clip
  // narrowed to nothing.
  ChipSet& chips = *this->game_.systemChips;
  {
    const ChipClipScope narrowed(chips, RECT{0, 0, 1, 1});
    this->manager->fullRedraw = true;
    EXPECT_TRUE(this->BackMatches("options_page", RECT{240, 48, 496, 304}));
  }
  this->ClosePage(menu);
}

}  // namespace
}  // namespace optionstest
