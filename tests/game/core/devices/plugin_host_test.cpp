/*
 * Drives the choice, binding, creation and release of the game's screen, input, sound, music and
 * script libraries, using fixture libraries installed under the real names. LoadPlugins binds them
 * into global function tables, InitDevices creates the device objects through those tables, and
 * FreeDevices undoes both except for the script library, which stays loaded. Binding code and
 * fixtures log to a transcript, and the tests compare filtered lines of it, so the order of calls
 * is checked along with the results. Tables, devices and Settings are globals, which is why the
 * fixture resets them before and after each test.
 */
#include "game/core/devices/plugin_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/core/audio/music.h"
#include "game/core/base/exceptions.h"
#include "game/core/data/settings.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/program/device_setup.h"
#include "game/core/state/pass_state.h"
#include "host/clock.h"
#include "host/library.h"
#include "tests/game/core/run_fixture.h"
#include "tests/support/message_box_recorder.h"

namespace {

using host::MessageAnswer;
using Lines = std::vector<std::string>;

class PluginHostTest : public ::testing::Test {
 protected:
  PluginHostTest() : clockScope_(&clock_) {
    qrvtest::ResetGameGlobals();
    // With a 16-bit desktop, windowed mode loads without asking the user; the test for deeper
    // desktops switches this off itself.
    Desktop16Bit = true;
  }
  // The destructor body runs before the members are destroyed, so the globals are reset while the
  // clock, transcript and program folder still exist.
  ~PluginHostTest() override { qrvtest::ResetGameGlobals(); }

  std::string PathOf(const std::string& name) const { return program_.Dll() + "/" + name + ".so"; }

  // The transcript lines of binding, creating, freeing and unloading, and the fixtures' calls.
  Lines Events() const {
    return transcript_.Lines({"bind", "create", "free", "unload", "screen InitScreen",
                              "screen ExitScreen", "input InitInput", "input FreeInput", "sound",
                              "music InitMusic", "music FreeMusic", "music SetVolume", "script"});
  }

  // The text of the Exception a step throws ("(none)" without one).
  template <class Step>
  static std::string Failure(Step step) {
    // Just the game's own Exception is caught; anything else reaches the test framework as a
    // failure. The text is converted from GBK so that tests can compare it with UTF-8 literals,
    // and an Exception without text stays distinct from no exception at all.
    try {
      step();
    } catch (const Exception& error) {
      return error.text ? host::ToUtf8(*error.text, host::TextEncoding::kGbk) : "(no text)";
    }
    return "(none)";
  }

  // The order of these members matters: clockScope_ holds the address of clock_, so it has to be
  // constructed after it and destroyed before it.
  host::FakeClock clock_;
  host::ScopedClock clockScope_;
  qrvtest::ScopedTranscript transcript_;
  qrvtest::ProgramFolderFixture program_;
};

TEST_F(PluginHostTest, WindowedTriesRgb555FirstAndKeepsThePixelFormat) {
  program_.InstallReal("OculoPB");
  program_.InstallReal("OculoPA");
  // The windowed choice must not write this field, so any number will do that shows an overwrite.
  Settings.PixelFormat = 5;
  EXPECT_TRUE(ChooseScreenPlugin());
  EXPECT_EQ(Events(), (Lines{"bind OculoPB: refused", "bind OculoPA: bound"}));
  EXPECT_EQ(Settings.PixelFormat, 5);
  EXPECT_NE(ScreenTable.InitScreen, nullptr);
  // A refused library must not stay loaded once the next candidate is bound.
  EXPECT_FALSE(host::IsLibraryLoaded(PathOf("OculoPB")));
  EXPECT_TRUE(host::IsLibraryLoaded(PathOf("OculoPA")));
}

// With 0 or 1 stored, a library is bound only if its CheckPixelFormat agrees, and the one that
// binds is remembered: when OculoXB refuses and OculoXA accepts, 0 turns into 1. With 2 or 3,
// OculoXB or OculoXA is bound without being asked, and the number stays.
TEST_F(PluginHostTest, FullScreenChoosesAndRemembersThePixelFormat) {
  const struct {
    const char* name;
    std::int32_t pixelFormat;
    const char* xb;  // fixture installed as OculoXB, or null
    const char* xa;
    bool bound;
    Lines events;
    std::int32_t pixelFormatAfter;
  } cases[] = {
      {"RGB555 offered",
       0,
       "FixScreenFull",
       "FixScreenFull",
       true,
       {"screen CheckPixelFormat", "bind OculoXB: bound"},
       0},
      {"RGB555 refused",
       0,
       "FixScreenFullPixelFalse",
       "FixScreenFull",
       true,
       {"screen CheckPixelFormat", "bind OculoXB: refused", "screen CheckPixelFormat",
        "bind OculoXA: bound"},
       1},
      {"forced RGB565",
       3,
       "FixScreenFull",
       "FixScreenFullPixelFalse",
       true,
       {"bind OculoXA: bound"},
       3},
      {"forced RGB555",
       2,
       "FixScreenFullPixelFalse",
       "FixScreenFull",
       true,
       {"bind OculoXB: bound"},
       2},
      {"none binds",
       1,
       nullptr,
       "FixScreenFullPixelFalse",
       false,
       {"bind OculoXB: missing", "screen CheckPixelFormat", "bind OculoXA: refused"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an unbound table and an empty folder. Without the removal, the library of an
    // earlier case would still be found in the case that expects OculoXB to be missing.
    UnloadScreenPlugin();
    transcript_.Clear();
    program_.Remove("OculoXB");
    program_.Remove("OculoXA");
    if (c.xb != nullptr) program_.Install(c.xb, "OculoXB");
    program_.Install(c.xa, "OculoXA");
    Settings.ScreenMode = true;
    Settings.PixelFormat = c.pixelFormat;
    EXPECT_EQ(ChooseScreenPlugin(), c.bound);
    EXPECT_EQ(transcript_.Lines({"bind", "screen CheckPixelFormat"}), c.events);
    EXPECT_EQ(Settings.PixelFormat, c.pixelFormatAfter);
    EXPECT_EQ(ScreenTable.CheckPixelFormat != nullptr, c.bound);
  }
}

TEST_F(PluginHostTest, ABindingMissingAnEntryPointLeavesNothingBehind) {
  const struct {
    const char* variant;
    const char* realName;
    // Lambdas without captures convert to a plain function pointer, which lets the screen binder
    // with its extra argument share one table with the others.
    bool (*bind)();
  } cases[] = {
      {"FixScreenMissing", "OculoPA", [] { return BindScreenPlugin("DLL\\OculoPA", true); }},
      {"FixInputNoStick", "Tactis", [] { return BindInputPlugin("DLL\\Tactis"); }},
      {"FixSoundNoNotify", "Sonnel", [] { return BindSoundPlugin("DLL\\Sonnel"); }},
      {"FixMusicNoRepeat", "Mutra", [] { return BindMusicPlugin("DLL\\Mutra"); }},
      {"FixScriptNoInit", "Plugra", [] { return BindScriptPlugin("DLL\\Plugra"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    transcript_.Clear();
    program_.Install(c.variant, c.realName);
    EXPECT_FALSE(c.bind());
    // A library that loads but lacks an entry point is logged as incomplete, apart from refused
    // (its check said no) and missing (no file).
    EXPECT_EQ(transcript_.Lines({"bind"}),
              Lines{std::string("bind ") + c.realName + ": incomplete"});
    EXPECT_FALSE(host::IsLibraryLoaded(PathOf(c.realName)));
  }
  // No slot points into an unloaded library.
  const auto allNull = [](const auto& table) {
    // Reads the table as an array of pointers, which holds only while the tables consist of
    // nothing but pointer-sized function pointers. A member of another kind would make this check
    // meaningless.
    const auto* slots = reinterpret_cast<const void* const*>(&table);
    for (std::size_t i = 0; i < sizeof table / sizeof(void*); ++i) {
      if (slots[i] != nullptr) return false;
    }
    return true;
  };
  EXPECT_TRUE(allNull(ScreenTable));
  EXPECT_TRUE(allNull(InputTable));
  EXPECT_TRUE(allNull(SoundTable));
  EXPECT_TRUE(allNull(MusicTable));
  // The music manager keeps the track and calls nothing.
  MusicManager.Play(5, true);
  EXPECT_EQ(MusicManager.CurrentTrack(), 5);
  MusicManager.StopDriver();
  MusicManager.UpdateStream();
  EXPECT_TRUE(transcript_.Lines({"music"}).empty());
}

TEST_F(PluginHostTest, TheSoundTableLeavesSetStateAndRestoreEmpty) {
  for (const char* variant : {"FixSound", "FixSoundWithState"}) {
    SCOPED_TRACE(variant);
    program_.Install(variant, "Sonnel");
    ASSERT_TRUE(BindSoundPlugin("DLL\\Sonnel"));
    // Both variants must yield the same table, with these two slots null and the other two checked
    // slots filled, whichever library is installed.
    EXPECT_EQ(SoundTable.SetState, nullptr);
    EXPECT_EQ(SoundTable.Restore, nullptr);
    EXPECT_NE(SoundTable.SetNotify, nullptr);
    EXPECT_NE(SoundTable.SetVolume, nullptr);
    // Unloading lets the next variant, installed under the same file name, be bound afresh.
    UnloadSoundPlugin();
  }
}

TEST_F(PluginHostTest, BgmChoosesTheMusicLibrary) {
  program_.Install("FixMusic", "Lirra");
  program_.Install("FixMusic", "Canzo");
  program_.Install("FixMusic", "Mutra");
  // The same fixture sits under three names, so the logged name tells which was picked. 0 and 1
  // have libraries of their own; other numbers, negative ones included, go to Mutra, as 7 and -1
  // show.
  const struct {
    std::int32_t bgm;
    const char* line;
  } cases[] = {{0, "bind Lirra: bound"},
               {1, "bind Canzo: bound"},
               {2, "bind Mutra: bound"},
               {7, "bind Mutra: bound"},
               {-1, "bind Mutra: bound"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bgm);
    transcript_.Clear();
    Settings.BGM = c.bgm;
    EXPECT_TRUE(MusicManager.LoadDriver());
    EXPECT_EQ(transcript_.Lines({"bind"}), Lines{c.line});
    UnloadMusicPlugin();
  }
}

TEST_F(PluginHostTest, TheScriptExtensionHandsOutItsTablesAndStaysLoaded) {
  program_.InstallFixtures();
  ASSERT_NO_THROW(LoadPlugins());
  ASSERT_NE(ExtHandlers, nullptr);
  ASSERT_NE(ExtColours, nullptr);
  EXPECT_EQ(ExtColours[0], 1u);
  EXPECT_EQ(ExtColours[6], 7u);
  EXPECT_EQ(ExtHandlers[0], nullptr);
  FreeDevices();
  EXPECT_TRUE(host::IsLibraryLoaded(PathOf("Plugra")));
  for (const char* name : {"Mutra", "Sonnel", "Tactis", "OculoPA"}) {
    EXPECT_FALSE(host::IsLibraryLoaded(PathOf(name))) << name;
  }
  // A new pass binds it again.
  transcript_.Clear();
  ASSERT_NO_THROW(LoadPlugins());
  // Initialize runs before the binding is logged as bound, and it runs again although the library
  // was never unloaded in between.
  EXPECT_EQ(transcript_.Lines({"script", "bind Plugra"}),
            (Lines{"script Initialize", "bind Plugra: bound"}));
}

TEST_F(PluginHostTest, DevicesAreMadeAndFreedInTheirOrder) {
  program_.InstallFixtures();
  // 0x9000 is 36864, the number expected in the SetVolume line below: InitDevices passes the saved
  // volume on as soon as the music object exists. The disabled DirectInput setting likewise shows
  // up as the 0 after InitInput.
  Settings.BGMVolume = 0x9000;
  Settings.EnableDirectInput = false;
  ASSERT_NO_THROW(LoadPlugins());
  transcript_.Clear();
  ASSERT_NO_THROW(InitDevices());
  FreeDevices();
  // Objects are freed in the reverse of their creation, so the mixer goes before the sound object
  // it was created after. Mutra is unloaded right after its object is freed; the other three
  // libraries stay until all the objects are gone.
  EXPECT_EQ(Events(), (Lines{
                          "screen InitScreen 100 200 hw 1 3d 1",
                          "create screen",
                          "input InitInput 0",
                          "create input",
                          "sound InitSound",
                          "create sound",
                          "create mixer",
                          "music InitMusic sound object api bound disc ''",
                          "create music",
                          "music SetVolume object 36864",
                          "music FreeMusic object",
                          "free music",
                          "unload Mutra",
                          "free mixer",
                          "sound FreeSound",
                          "free sound",
                          "input FreeInput",
                          "free input",
                          "screen ExitScreen",
                          "free screen",
                          "unload OculoPA",
                          "unload Tactis",
                          "unload Sonnel",
                      }));
  EXPECT_EQ(ScreenHandles.screen, nullptr);
  EXPECT_EQ(Devices.input, nullptr);
  EXPECT_EQ(Devices.sound, nullptr);
  EXPECT_EQ(Devices.music, nullptr);
}

TEST_F(PluginHostTest, WithoutSoundTheMixerAndMusicGetNoSoundObject) {
  program_.InstallFixtures();
  // Installing again under the same name replaces the library that InstallFixtures put there.
  program_.Install("FixSoundNull", "Sonnel");
  ASSERT_NO_THROW(LoadPlugins());
  ASSERT_NO_THROW(InitDevices());
  EXPECT_EQ(Devices.sound, nullptr);
  // A missing sound object is no error: the mixer is still created, and InitMusic receives null.
  EXPECT_EQ(transcript_.Lines({"create", "music InitMusic"}),
            (Lines{"create screen", "create input", "create sound: none", "create mixer",
                   "music InitMusic sound null api bound disc ''", "create music"}));
  transcript_.Clear();
  FreeDevices();
  // Neither FreeSound nor a line for freeing sound may appear, because there is no object to free.
  EXPECT_EQ(transcript_.Lines({"free", "sound"}),
            (Lines{"free music", "free mixer", "free input", "free screen"}));
}

TEST_F(PluginHostTest, WithoutAMusicObjectTheMusicManagerCallsAreHarmless) {
  program_.InstallFixtures();
  program_.Install("FixMusicNull", "Mutra");
  ASSERT_NO_THROW(LoadPlugins());
  ASSERT_NO_THROW(InitDevices());
  EXPECT_EQ(Devices.music, nullptr);
  transcript_.Clear();
  MusicManager.Play(3, true);
  MusicManager.UpdateStream();
  MusicManager.SetVolume(100);
  MusicManager.Stop();
  // Play and Stop still reach the library and hand it the null object, while UpdateStream and
  // SetVolume leave no line. Track 3 arrives as the name QRS03.
  EXPECT_EQ(transcript_.Lines({"music"}), (Lines{"music Play null QRS03 0", "music Stop null"}));
}

TEST_F(PluginHostTest, TheScreenLibraryDecidesModeAndDirect3D) {
  const struct {
    const char* variant;
    bool screenMode;
    bool enableDirect3D;
  } cases[] = {
      {"FixScreen", false, true},
      {"FixScreen3DOff", false, false},
      {"FixScreenFull", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    program_.InstallFixtures();
    program_.Install(c.variant, "OculoPA");
    // Both settings are set again for each case because loading and creating the devices
    // overwrites them with what the screen library reports. The full-screen fixture turns
    // ScreenMode on even though windowed mode was asked for.
    Settings.ScreenMode = false;
    Settings.EnableDirect3D = true;
    ASSERT_NO_THROW(LoadPlugins());
    ASSERT_NO_THROW(InitDevices());
    EXPECT_EQ(Settings.ScreenMode, c.screenMode);
    EXPECT_EQ(Settings.EnableDirect3D, c.enableDirect3D);
    FreeDevices();
  }
}

TEST_F(PluginHostTest, InitInputIsRetriedAFewTimesOnly) {
  program_.InstallFixtures();
  program_.Install("FixInputNullTwice", "Tactis");
  ASSERT_NO_THROW(LoadPlugins());
  std::uint32_t start = clock_.NowMs();
  ASSERT_NO_THROW(InitDevices());
  EXPECT_EQ(transcript_.Lines({"input InitInput"}).size(), 3u);
  // Two failed attempts cost a wait of 100 ms each on the fake clock, and the third succeeds.
  EXPECT_EQ(clock_.NowMs() - start, 200u);
  FreeDevices();

  transcript_.Clear();
  program_.Install("FixInputNullAlways", "Tactis");
  ASSERT_NO_THROW(LoadPlugins());
  start = clock_.NowMs();
  EXPECT_EQ(Failure([] { InitDevices(); }), "输入设备管理DLL读取失败。");
  EXPECT_EQ(transcript_.Lines({"input InitInput"}).size(), 50u);
  // Fifty attempts have 49 waits of 100 ms between them, hence 4900: there is no wait after the
  // last failure.
  EXPECT_EQ(clock_.NowMs() - start, 4900u);
  // What was made before is freed by the pass's catch.
  transcript_.Clear();
  FreeDevices();
  // Input is created after the screen but before sound, mixer and music, so the screen is the one
  // object to free here. All four libraries were bound beforehand and are unloaded regardless.
  EXPECT_EQ(Events(), (Lines{"unload Mutra", "screen ExitScreen", "free screen", "unload OculoPA",
                             "unload Tactis", "unload Sonnel"}));
}

TEST_F(PluginHostTest, FreeDevicesWorksWithAnySubset) {
  program_.InstallFixtures();
  program_.Install("FixScreenInitNull", "OculoPA");
  ASSERT_NO_THROW(LoadPlugins());
  // The screen is the first device made, so its failure leaves libraries loaded but no objects,
  // and FreeDevices has only unloading to do.
  EXPECT_EQ(Failure([] { InitDevices(); }), "DirectDraw初始化失败。\n");
  transcript_.Clear();
  FreeDevices();
  EXPECT_EQ(Events(), (Lines{"unload Mutra", "unload OculoPA", "unload Tactis", "unload Sonnel"}));
  // Nothing at all.
  transcript_.Clear();
  // The call above already released everything, so a repeated call must do nothing.
  FreeDevices();
  EXPECT_TRUE(Events().empty());
}

TEST_F(PluginHostTest, WindowedOnADeepDesktopAsksForFullScreen) {
  program_.InstallFixtures();
  // Not used while the answer is No; the second half needs it once Yes switches to full screen.
  program_.Install("FixScreenFull", "OculoXB");
  Desktop16Bit = false;
  {
    // Each block has its own recorder with one scripted answer, so the number of calls counts just
    // that block's boxes.
    qrvtest::MessageBoxRecorder boxes({MessageAnswer::kNo});
    // Declining ends loading with an Exception that carries no text, and ScreenMode stays off.
    EXPECT_EQ(Failure([] { LoadPlugins(); }), "(no text)");
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(qrvtest::GbkText(boxes.Calls()[0]),
              "\xB4\xB0\xBF\xDA\xC4\xA3\xCA\xBD\xD6\xBB\xC4\xDC\xD4\xDA\xA3\xB1\xA3\xB6\xCE\xBB\xC9"
              "\xAB\xC4\xA3\xCA\xBD\xCF\xC2\xD4\xCB\xD0\xD0\xA1\xA3\n\xD2\xD4\xC8\xAB\xC6\xC1\xC4"
              "\xBB\xC4\xA3\xCA\xBD\xC6\xF4\xB6\xAF\xC2\xF0\xA3\xBF");
    EXPECT_EQ(boxes.Calls()[0].icon, host::MessageIcon::kInformation);
    EXPECT_EQ(boxes.Calls()[0].buttons, host::MessageButtons::kYesNo);
    EXPECT_FALSE(Settings.ScreenMode);
  }
  // Clears up after the aborted LoadPlugins so that the second attempt starts with nothing bound.
  FreeDevices();
  {
    qrvtest::MessageBoxRecorder boxes({MessageAnswer::kYes});
    transcript_.Clear();
    // Desktop16Bit is still false, so the question comes up again. Yes turns ScreenMode on within
    // the same call, and the choice then goes to the full-screen library instead of OculoPB or
    // OculoPA.
    EXPECT_EQ(Failure([] { LoadPlugins(); }), "(none)");
    EXPECT_TRUE(Settings.ScreenMode);
    EXPECT_EQ(transcript_.Lines({"bind Oculo"}), Lines{"bind OculoXB: bound"});
  }
}

}  // namespace
