// The movie loop over the fake screen table, fake input and recording game hooks: the calls
// of every frame in order, the fade a button starts, and the volume law of its steps.
#include "game/core/audio/movie.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/contracts/input_driver.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "host/clock.h"
#include "tests/game/core/fake_tables.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/sample_data/sample_data.h"

namespace {

using qrvtest::FakeInput;
using qrvtest::FakeScreen;
using qrvtest::Log;
using Calls = std::vector<std::string>;

// What the fake movie and the fake devices do.
struct Fake {
  int pictures = 3;  // RenderMovie answers true for all but the last
  int rendered = 0;
  int frame = 0;  // counted by RestoreSurfaces, the first step of a frame
  // The button counts as held from this frame on, not only in it, because Pressing compares with
  // >=.
  int pressFrame = 0;
  enum class Press { kNone, kReturn, kEscape, kLeftClick, kStickButton, kArrows } press{};
  bool makeMovie = true;
};
// The table entries and hooks are lambdas without captures, turned into plain function pointers,
// so all they share has to live in globals. The fixture resets this one before each test.
Fake fake;
int movieObject = 0;
// An address that only serves as a recognisable handle: the fakes compare it or pass it on and do
// not read through it.
MovieRecord* const kMovie = reinterpret_cast<MovieRecord*>(&movieObject);
int inputObject = 0;

bool Pressing(Fake::Press press) { return fake.frame >= fake.pressFrame && fake.press == press; }

void BindFakes() {
  ScreenTable = FakeScreen::Table();
  ScreenTable.CreateMovie = [](ScreenRecord*, const char* path, bool onVideo) -> MovieRecord* {
    Log().Add(std::string("CreateMovie ") + path + " video " + (onVideo ? "1" : "0"));
    return fake.makeMovie ? kMovie : nullptr;
  };
  ScreenTable.StartMovie = [](MovieRecord* movie) {
    Log().Add(movie == kMovie ? "StartMovie" : "StartMovie ?");
    return true;
  };
  ScreenTable.RenderMovie = [](MovieRecord*) {
    Log().Add("RenderMovie");
    // Counts before it compares: with pictures at 3 the answers are true, true, false. The call
    // that answers false still counts as a rendered picture, so rendered ends at 3.
    return ++fake.rendered < fake.pictures;
  };
  ScreenTable.SetVolumeMovie = [](MovieRecord*, std::uint32_t volume) -> ScreenResult {
    Log().Add("SetVolumeMovie " + std::to_string(volume));
    return kScreenOk;
  };
  InputTable = FakeInput::Table();
  InputTable.GetKeyboard = [](InputDevices*, std::uint8_t keys[kKeyboardStateSize]) {
    std::fill(keys, keys + kKeyboardStateSize, std::uint8_t{0});
    if (Pressing(Fake::Press::kReturn)) keys[kDikReturn] = 0x80;
    if (Pressing(Fake::Press::kEscape)) keys[kDikEscape] = 0x80;
    if (Pressing(Fake::Press::kArrows)) keys[kDikUp] = keys[kDikLeft] = 0x80;
    return true;
  };
  InputTable.GetMouse = [](InputDevices*, DIMOUSESTATE* out) {
    *out = DIMOUSESTATE{};
    if (Pressing(Fake::Press::kLeftClick)) out->rgbButtons[0] = 0x80;
    return true;
  };
  InputTable.GetStick = [](InputDevices*, DIJOYSTATE* out) {
    *out = DIJOYSTATE{};
    out->lX = out->lY = 32767;  // centred
    if (Pressing(Fake::Press::kStickButton)) out->rgbButtons[0] = 0x80;
    return true;
  };
  Devices.input = reinterpret_cast<InputDevices*>(&inputObject);
}

// The game's fade as the game object does it: 32 steps, 0 to 256.
void FadeScreen(MovieFadeStep step, std::intptr_t a, std::intptr_t b) {
  Log().Add("FadeScreen");
  // Dividing by 31 makes the 32 steps reach both ends: i = 0 gives 0, i = 1 gives 8, i = 30 gives
  // 247 and i = 31 gives 256. Both a and b are handed to each step unchanged.
  for (int i = 0; i < 32; ++i) step(i * 256 / 31, a, b);
}

class MovieTest : public ::testing::Test {
 protected:
  // The scope takes the address of clock_, so clock_ has to stay declared before clockScope_. It
  // is then built first and destroyed last.
  MovieTest() : clockScope_(&clock_) {
    fake = Fake{};
    FakeScreen::Reset();
    BindFakes();
    ScreenHandles = ScreenHandleSet{};
    ScreenHandles.screen = FakeScreen::record;
    ScreenHandles.back = &FakeScreen::back;
    // The defaults matter to the tests: a movie opened with them gets volume 65536 and video 1.
    Settings = SettingsRecord{};
    qrvtools::WriteDataFolder(data_.Path(), qrvtools::SampleEntries());
    // LoadArchiveTables reads from DataFolder, so the sample files must be written and the folder
    // set before it is called.
    DataFolder = data_.Path();
    ArenaInit();
    EXPECT_TRUE(LoadArchiveTables());
    Input.Reset();
    MovieHooks hooks;
    hooks.restoreSurfaces = [] {
      ++fake.frame;
      Log().Add("RestoreSurfaces");
    };
    hooks.fadeScreen = &FadeScreen;
    hooks.yieldPoint = [] { Log().Add("Yield"); };
    hooks.frameClock = &FrameClock;
    SetMovieHooks(hooks);
    // Cleared last, so the log a test compares holds nothing from the setup.
    Log().Clear();
  }
  ~MovieTest() override {
    SetMovieHooks({});
    ScreenTable = {};
    InputTable = {};
    Devices = DeviceObjects{};
    ScreenHandles = ScreenHandleSet{};
  }

  // The SetVolumeMovie calls of the log.
  static Calls Volumes() {
    Calls volumes;
    for (const std::string& call : Log().Calls()) {
      if (call.starts_with("SetVolumeMovie")) volumes.push_back(call);
    }
    return volumes;
  }

  qrvtest::TempFolder data_;
  host::FakeClock clock_{700};
  host::ScopedClock clockScope_;
};

TEST_F(MovieTest, EveryFrameDrawsTheMovieAndPresentsItThenItIsReleased) {
  // The fake clock stands still during Play, so one text with one time fits the flip of all three
  // frames.
  const std::string flip =
      "Flip 0 1 1 at " + std::to_string(clock_.NowMs()) + " frame clock pause 0";
  Movie movie("Logo.avi");
  movie.Play();
  Calls expected = {"CreateMovie " + DataFolder + "\\Logo.avi video 1", "SetVolumeMovie 65536",
                    "StartMovie"};
  // Three rounds for three pictures. RenderMovie answers false in the third, yet that frame is
  // still presented and yields before the movie is stopped.
  for (int frame = 0; frame < 3; ++frame) {
    for (const std::string& call :
         {std::string("RestoreSurfaces"), std::string("FillScreen back 0 0,0,640,480"),
          std::string("RenderMovie"), std::string("Lock back"), std::string("Unlock back"), flip,
          std::string("Lock back"), std::string("Unlock back"), std::string("Yield")}) {
      expected.push_back(call);
    }
  }
  expected.push_back("StopMovie");
  expected.push_back("ReleaseMovie");
  EXPECT_EQ(Log().Calls(), expected);
  EXPECT_EQ(ScreenHandles.movie, nullptr);
}

// The button goes down in frame 2 and the loop ends there, so 2 of the 10 pictures are rendered.
// The frame runs through to its Yield first, then the previous frame is synced and the fade
// starts.
TEST_F(MovieTest, AnyButtonFadesPictureAndSoundOut) {
  for (const Fake::Press press : {Fake::Press::kReturn, Fake::Press::kEscape,
                                  Fake::Press::kLeftClick, Fake::Press::kStickButton}) {
    fake = Fake{};
    fake.pictures = 10;
    fake.pressFrame = 2;
    fake.press = press;
    Settings.BGMVolume = 40000;
    Log().Clear();
    Movie movie("QRVOP1.avi");
    movie.Play();
    const Calls calls = Log().Calls();
    EXPECT_EQ(fake.rendered, 2) << static_cast<int>(press);
    const auto sync = std::find(calls.begin(), calls.end(), "SyncPrevFrame 16,16,528,336");
    ASSERT_NE(sync, calls.end()) << static_cast<int>(press);
    EXPECT_EQ(*(sync - 1), "Yield");
    EXPECT_EQ(*(sync + 1), "FadeScreen");
    // The first entry comes from opening the movie, the other 32 from the fade steps. Step 8 gives
    // 40000 * 248 / 256 = 38750 and step 256 gives 0.
    Calls expected = {"SetVolumeMovie 40000"};
    for (int i = 0; i < 32; ++i) {
      const int step = i * 256 / 31;
      expected.push_back("SetVolumeMovie " + std::to_string(40000 * (256 - step) / 256));
    }
    EXPECT_EQ(Volumes(), expected) << static_cast<int>(press);
    EXPECT_EQ(calls.back(), "ReleaseMovie");
  }
}

// Direction keys are input too, but they must not end the movie: all six pictures are rendered
// although two arrows are held from the first frame.
TEST_F(MovieTest, ArrowKeysLeaveTheMovieRunning) {
  fake.pictures = 6;
  fake.pressFrame = 1;
  fake.press = Fake::Press::kArrows;
  Movie movie("Logo.avi");
  movie.Play();
  EXPECT_EQ(fake.rendered, 6);
  for (const std::string& call : Log().Calls()) EXPECT_NE(call, "FadeScreen");
}

TEST_F(MovieTest, AMovieThatCannotBeMadeIsSkipped) {
  fake.makeMovie = false;
  Settings.OnVideo = false;
  Movie movie("QRVOP2.avi");
  movie.Play();
  // Compared before Open is called below, which would add a second CreateMovie. The single entry
  // shows that neither volume, start nor release is tried on a null movie.
  EXPECT_EQ(Log().Calls(), (Calls{"CreateMovie " + DataFolder + "\\QRVOP2.avi video 0"}));
  EXPECT_FALSE(movie.Open());
  movie.Close();
}

TEST_F(MovieTest, OpenSetsTheVolumeAndCloseReleases) {
  Settings.BGMVolume = 12345;
  Movie movie("Logo.avi");
  ASSERT_TRUE(movie.Open());
  EXPECT_EQ(ScreenHandles.movie, kMovie);
  movie.Close();
  // The second Close must add nothing to the log, so the movie is stopped and released once.
  movie.Close();
  EXPECT_EQ(Log().Calls(), (Calls{"CreateMovie " + DataFolder + "\\Logo.avi video 1",
                                  "SetVolumeMovie 12345", "StopMovie", "ReleaseMovie"}));
  EXPECT_EQ(ScreenHandles.movie, nullptr);
}

// The limit applies after the scaling. At step 247 the largest setting still leaves 9/256 of
// itself, far above 65536, so it stays at full volume until step 256 makes it 0. Limiting first
// would give 65536 * 9 / 256 = 2304. The product with 256 does not fit in 32 bits, and negative
// settings count as 0.
TEST(MovieVolume, StaysOnTheVolumeScaleForAnyStoredSetting) {
  for (int i = 0; i < 31; ++i) EXPECT_EQ(MovieVolume(0x7FFFFFFF, i * 256 / 31), 65536u) << i;
  EXPECT_EQ(MovieVolume(0x7FFFFFFF, 256), 0u);
  EXPECT_EQ(MovieVolume(65536, 128), 32768u);
  EXPECT_EQ(MovieVolume(-5, 0), 0u);
  EXPECT_EQ(MovieVolume(INT32_MIN, 8), 0u);
}

}  // namespace
