/*
 * Calls WinMain with a pass function supplied by the test, then checks the boxes shown, the start
 * mode of the passes, the exit status, the stderr text and the settings left on disk. The fixture
 * points the registry, program folder and mount table into temporary folders, so a test stores its
 * settings or mounts first, calls WinMain, and reads the store back afterwards. WinMain and its
 * passes share the process-wide Settings record, so tests copy what they need from it while a pass
 * is running. Two tests hand the pass on to the real Run with the built plug-ins instead of faking
 * it.
 */
#include "game/core/program/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/base/constants.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/program/game_thread.h"
#include "game/core/program/run_pass.h"
#include "game/core/program/start_failure.h"
#include "host/device3d/device3d.h"
#include "host/mount_table.h"
#include "host/program_path.h"
#include "host/registry.h"
#include "host/single_instance.h"
#include "tests/game/core/run_fixture.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/temp_folder.h"
#include "tools/sample_data/sample_data.h"

namespace {

namespace fs = std::filesystem;
using host::MessageAnswer;
using host::MessageButtons;
using host::MessageIcon;
using qrvtest::GbkText;

// "MMX无法使用。"
constexpr char kNoMmx[] = "MMX\xCE\xDE\xB7\xA8\xCA\xB9\xD3\xC3\xA1\xA3";
// "不能从CD-ROM直接运行。\n必须要安装到硬盘上。"
constexpr char kOnCdRom[] =
    "\xB2\xBB\xC4\xDC\xB4\xD3"
    "CD-ROM\xD6\xB1\xBD\xD3\xD4\xCB\xD0\xD0\xA1\xA3\n\xB1\xD8\xD0\xEB\xD2\xAA\xB0\xB2\xD7\xB0\xB5"
    "\xBD\xD3\xB2\xC5\xCC\xC9\xCF\xA1\xA3";
// "硬件加速无效。"
constexpr char kEmulationOnly[] = "\xD3\xB2\xBC\xFE\xBC\xD3\xCB\xD9\xCE\xDE\xD0\xA7\xA1\xA3";
// "注册表读取失败。"
constexpr char kSettingsUnreadable[] =
    "\xD7\xA2\xB2\xE1\xB1\xED\xB6\xC1\xC8\xA1\xCA\xA7\xB0\xDC\xA1\xA3";

// Each test has its own settings folder (so its own single-instance name), program folder and
// mount table.
class WinMainTest : public ::testing::Test {
 protected:
  // The working folder is saved before anything else because WinMain moves the process into the
  // program folder. The temporary folders are members, so they already exist when this body uses
  // their paths.
  WinMainTest() : workingFolder_(fs::current_path()) {
    setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
    host::SetProgramFolderOverride(program_.Path());
    host::SetMountTablePath(program_.Path() + "/mounts");
    host::SetDiskLabelFolder(program_.Path() + "/no-labels");
    // A plain hard-disk root is the default, so the CD-ROM check passes unless a test writes other
    // mounts.
    WriteMounts("/dev/sda1 / ext4 rw 0 0\n");
    SetCheckMmxOverride(std::nullopt);
  }
  // This body runs before the members are destroyed, so the process has left the program folder by
  // the time its TempFolder goes. The overrides are process-wide and would otherwise carry over
  // into the next test.
  ~WinMainTest() override {
    fs::current_path(workingFolder_);
    host::SetProgramFolderOverride(std::nullopt);
    host::SetMountTablePath(std::nullopt);
    host::SetDiskLabelFolder(std::nullopt);
    host::SetRegistryFolder(host::RegistryRoot::kLocalMachine, std::nullopt);
    SetCheckMmxOverride(std::nullopt);
    // WinMain leaves its loaded values in this global, so it goes back to the defaults here.
    Settings = SettingsRecord{};
  }

  // Replaces the whole table rather than adding to it. The stream is a temporary, so the text is
  // flushed and closed before the next statement runs.
  void WriteMounts(const std::string& text) const {
    std::ofstream(program_.Path() + "/mounts") << text;
  }
  std::string SettingsFile() const { return config_.Path() + "/vantor/QRV_WIN.reg"; }

  // Writes one value as a DWORD, as the player's or the machine's settings would hold it before
  // the start. A failed ASSERT_TRUE leaves only this helper: the test is marked failed but carries
  // on.
  static void StoreDword(host::RegistryRoot root, const char* key, const char* name,
                         std::int32_t value) {
    host::RegistryKey handle;
    ASSERT_TRUE(handle.Open(root, key, host::RegistryAccess::kFull));
    // The value goes out low byte first: 1 becomes 01 00 00 00. Shifting the unsigned copy keeps
    // negative values well defined.
    const auto v = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16),
                                   static_cast<std::uint8_t>(v >> 24)};
    ASSERT_TRUE(handle.Set(name, host::kRegDword, bytes));
    ASSERT_TRUE(handle.Close());
  }
  // Reads a value back from the player's key on disk, not from the Settings record. A key that
  // does not open, a missing value or one that is not four bytes long gives nullopt, so a
  // comparison with a number fails instead of crashing.
  static std::optional<std::int32_t> StoredDword(const char* name) {
    host::RegistryKey key;
    if (!key.Open(host::RegistryRoot::kCurrentUser, kSettingsKey, host::RegistryAccess::kQuery)) {
      return std::nullopt;
    }
    const auto value = key.Query(name);
    if (!value || value->bytes.size() != 4) return std::nullopt;
    // The top byte is widened to unsigned before its shift, since 0x80 or more moved up by 24 does
    // not fit an int. That makes the whole expression unsigned, and the outer cast restores the
    // sign: FF FF FF FF reads as -1.
    return static_cast<std::int32_t>(value->bytes[0] | value->bytes[1] << 8 |
                                     value->bytes[2] << 16 |
                                     static_cast<std::uint32_t>(value->bytes[3]) << 24);
  }

  // A Run that records its start modes and answers from a list (then 0).
  RunFunction FakeRun(std::vector<int> results) {
    // The list is copied into the function, but the records go to the fixture through this, so the
    // function must not outlive the test.
    return [this, results](int startMode) {
      modes_.push_back(startMode);
      screenModes_.push_back(Settings.ScreenMode);
      enableDirect3D_.push_back(Settings.EnableDirect3D);
      // The number of recorded modes doubles as the pass counter, so modes_ must be empty when a
      // new list starts. With {2, 4, 0} the first call has n = 0 and answers 2, the third has n =
      // 2 and answers 0, and a fourth would answer 0 as well.
      const std::size_t n = modes_.size() - 1;
      return n < results.size() ? results[n] : 0;
    };
  }

  // The build's plug-ins in the test's program folder, with the host libraries they find one
  // folder up, and the sample data.
  void InstallRealLibraries() const {
    // The build's own folder, found from the test program's real folder.
    host::SetProgramFolderOverride(std::nullopt);
    const std::string build = qrvtest::BuildFolder();
    // The override returns before the copying, so that WinMain later looks for its plug-ins in the
    // test's folder and not in the build's.
    host::SetProgramFolderOverride(program_.Path());
    for (const char* name :
         {"Plugra", "Mutra", "Sonnel", "Tactis", "OculoPA", "OculoPB", "OculoXA", "OculoXB"}) {
      fs::create_directories(program_.Path() + "/DLL");
      // copy_file throws when the target already exists, so this helper can run only once per
      // test.
      fs::copy_file(build + "/DLL/" + name + ".so", program_.Path() + "/DLL/" + name + ".so");
    }
    for (const char* library :
         {"libqrvhostmidi.so", "libqrvhostmovie.so", "libqrvhostdevice3d.so"}) {
      fs::copy_file(build + "/" + library, program_.Path() + "/" + library);
    }
    qrvtools::WriteSampleData(program_.Path() + "/Lib");
  }

  // Compares the box's text as GBK bytes, the form in which the expected texts above are written.
  static void ExpectBox(const host::MessageBoxCall& call, const char* gbk, MessageIcon icon,
                        MessageButtons buttons) {
    EXPECT_EQ(call.caption, kGameCaption);
    EXPECT_EQ(GbkText(call), gbk);
    EXPECT_EQ(call.icon, icon);
    EXPECT_EQ(call.buttons, buttons);
  }

  fs::path workingFolder_;
  qrvtest::TempFolder config_;
  qrvtest::TempFolder program_;
  // One start mode per pass, in order. A test that calls WinMain in a loop has to clear it or
  // check that it stayed empty.
  std::vector<int> modes_;
  // Settings.ScreenMode as each pass found it, which shows whether a switch was applied before the
  // pass began.
  std::vector<bool> screenModes_;
  std::vector<bool> enableDirect3D_;
};

TEST_F(WinMainTest, PreparesThePassesAndWritesTheSettingsAtTheEnd) {
  qrvtest::ScopedTranscript transcript;
  qrvtest::MessageBoxRecorder boxes;
  // The single answer 1 ends the program after one pass. The -s argument carries the save folder's
  // name directly behind it, which is why SaveFolder is expected to be "Saves".
  EXPECT_EQ(WinMain(std::vector<std::string>{"-sSaves"}, FakeRun({1})), 0);
  EXPECT_TRUE(boxes.Calls().empty());
  EXPECT_EQ(modes_, std::vector<int>{0});
  // The system reports the working folder with symbolic links resolved, so the expected path is
  // resolved too.
  EXPECT_EQ(fs::current_path(), fs::canonical(program_.Path()));
  EXPECT_EQ(ProgramFolder, program_.Path());
  EXPECT_EQ(DataFolder, program_.Path() + "/Lib");
  EXPECT_EQ(SaveFolder, "Saves");
  EXPECT_EQ(MakeProgramPath("DLL\\Plugra"), program_.Path() + "/DLL/Plugra");
  EXPECT_EQ(transcript.Lines(), std::vector<std::string>{"settings written"});
  // Nothing was stored beforehand, so these are the defaults, written out at the end.
  EXPECT_EQ(StoredDword("ScreenMode"), 1);
  EXPECT_EQ(StoredDword("FrameRate"), 3);
}

TEST_F(WinMainTest, WithoutMmxAsksWhetherToGoOn) {
  for (const MessageAnswer answer : {MessageAnswer::kNo, MessageAnswer::kYes}) {
    SCOPED_TRACE(answer == MessageAnswer::kYes ? "yes" : "no");
    // Removes what an earlier turn may have stored, so that the file check at the end of the loop
    // speaks for this answer alone.
    fs::remove_all(config_.Path() + "/vantor");
    modes_.clear();
    SetCheckMmxOverride(false);
    qrvtest::MessageBoxRecorder boxes({answer});
    const bool yes = answer == MessageAnswer::kYes;
    qrvtest::StderrCapture errors;
    EXPECT_EQ(WinMain({}, FakeRun({0})), yes ? 0 : kStartFailedStatus);
    EXPECT_EQ(errors.Text(),
              yes ? ""
                  : "qrvwin: the processor lacks the instructions the game needs; the "
                    "player chose not to go on\n");
    ASSERT_EQ(boxes.Calls().size(), 1u);
    ExpectBox(boxes.Calls()[0], kNoMmx, MessageIcon::kInformation, MessageButtons::kYesNo);
    EXPECT_EQ(modes_.size(), yes ? 1u : 0u);
    // A refused start must leave no settings file behind; one that goes on writes it after its
    // pass.
    EXPECT_EQ(fs::exists(SettingsFile()), yes);
  }
}

TEST_F(WinMainTest, RefusesToRunFromACdRom) {
  for (const char* type : {"iso9660", "udf"}) {
    SCOPED_TRACE(type);
    // The program folder lies below / as well, so its own row has to win over the ext4 one. If the
    // root row were taken, no box would appear.
    WriteMounts("/dev/sda1 / ext4 rw 0 0\n/dev/sr0 " + program_.Path() + " " + type + " ro 0 0\n");
    qrvtest::MessageBoxRecorder boxes;
    qrvtest::StderrCapture errors;
    EXPECT_EQ(WinMain({}, FakeRun({0})), kStartFailedStatus);
    EXPECT_EQ(errors.Text(), "qrvwin: cannot run from a CD-ROM: " + program_.Path() + " is on a " +
                                 type + " file system; install the game on a hard disk\n");
    ASSERT_EQ(boxes.Calls().size(), 1u);
    ExpectBox(boxes.Calls()[0], kOnCdRom, MessageIcon::kError, MessageButtons::kOk);
    EXPECT_TRUE(modes_.empty());
  }
}

TEST_F(WinMainTest, WarnsWhenTheDisplayRunsInEmulationOnly) {
  qrvtest::TempFolder machine;
  // The machine-wide key gets a folder of its own, apart from the player's settings. The expected
  // message names the file in it, so the player can find the value that caused the warning.
  host::SetRegistryFolder(host::RegistryRoot::kLocalMachine, machine.Path());
  StoreDword(host::RegistryRoot::kLocalMachine, "SOFTWARE\\Microsoft\\DirectDraw", "EmulationOnly",
             1);
  qrvtest::MessageBoxRecorder boxes({MessageAnswer::kNo});
  qrvtest::StderrCapture errors;
  EXPECT_EQ(WinMain({}, FakeRun({0})), kStartFailedStatus);
  EXPECT_EQ(errors.Text(), "qrvwin: the display has no hardware acceleration (EmulationOnly in " +
                               machine.Path() +
                               "/microsoft/DirectDraw.reg); the player chose not to go on\n");
  ASSERT_EQ(boxes.Calls().size(), 1u);
  ExpectBox(boxes.Calls()[0], kEmulationOnly, MessageIcon::kWarning, MessageButtons::kYesNo);
  EXPECT_TRUE(modes_.empty());
}

TEST_F(WinMainTest, EmulationOnlyZeroAsksNothing) {
  qrvtest::TempFolder machine;
  host::SetRegistryFolder(host::RegistryRoot::kLocalMachine, machine.Path());
  // The value is present but zero, so this fails if the start-up check looks only at whether the
  // value exists.
  StoreDword(host::RegistryRoot::kLocalMachine, "SOFTWARE\\Microsoft\\DirectDraw", "EmulationOnly",
             0);
  qrvtest::MessageBoxRecorder boxes;
  EXPECT_EQ(WinMain({}, FakeRun({0})), 0);
  EXPECT_TRUE(boxes.Calls().empty());
  EXPECT_EQ(modes_.size(), 1u);
}

// A settings store that cannot be used asks whether to go on; No ends the start as failed. A
// pipe in place of the file must not block the start, and none of them is changed. (Tests run
// as root, so only something in the way blocks the store.)
TEST_F(WinMainTest, AnUnreadableSettingsStoreAsksWhetherToGoOn) {
  const std::string folder = config_.Path() + "/vantor";
  const struct {
    const char* name;
    std::function<void()> make;
    // The part of the stderr line that differs by case; it names the path in the way, which is the
    // folder in the first case and the settings file in the others.
    std::string problem;
  } cases[] = {
      {"a file in place of the folder", [&] { std::ofstream(folder) << "not a folder"; },
       folder + ": cannot make the folder"},
      {"a pipe in place of the file",
       [&] {
         fs::create_directories(folder);
         // A pipe with no writer blocks whoever opens it for reading, so a start that opened it
         // before checking its type would hang here.
         ASSERT_EQ(mkfifo(SettingsFile().c_str(), 0600), 0);
       },
       SettingsFile() + ": not a regular file"},
      {"a folder in place of the file", [&] { fs::create_directories(SettingsFile()); },
       SettingsFile() + ": not a regular file"},
      {"a file over 1 MiB",
       [&] {
         fs::create_directories(folder);
         // One byte over the limit, the smallest size that has to be refused.
         std::ofstream(SettingsFile()) << std::string(host::kMaxRegistryFileBytes + 1, '#');
       },
       SettingsFile() + ": larger than 1 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous obstacle, whether it was a plain file, or a folder holding a pipe, a
    // folder or a large file.
    fs::remove_all(folder);
    c.make();
    // Notes the type of whatever is in the way: the settings file's path if something is there,
    // else the folder's path, which is a plain file in the first case. Only the type is looked up,
    // so the pipe is not opened.
    const fs::file_type type =
        fs::symlink_status(fs::exists(SettingsFile()) ? SettingsFile() : folder).type();
    qrvtest::MessageBoxRecorder boxes({MessageAnswer::kNo});
    qrvtest::StderrCapture errors;
    EXPECT_EQ(WinMain({}, FakeRun({0})), kStartFailedStatus);
    EXPECT_EQ(errors.Text(), "qrvwin: cannot read the settings: " + c.problem +
                                 "; the player chose not to go on\n");
    ASSERT_EQ(boxes.Calls().size(), 1u);
    ExpectBox(boxes.Calls()[0], kSettingsUnreadable, MessageIcon::kInformation,
              MessageButtons::kYesNo);
    EXPECT_TRUE(modes_.empty());
    // The same lookup after the refused start: a changed type would mean that the start had
    // removed or replaced the player's file.
    EXPECT_EQ(fs::symlink_status(fs::exists(SettingsFile()) ? SettingsFile() : folder).type(),
              type);
  }
  {
    // The same obstacle again, now answered with Yes: the program runs on its defaults and still
    // tries to write them at the end.
    fs::remove_all(folder);
    std::ofstream(folder) << "not a folder";
    qrvtest::MessageBoxRecorder boxes({MessageAnswer::kYes});
    // The pass clears the way, so the defaults reach the store at the end.
    const RunFunction run = [&](int) {
      modes_.push_back(0);
      screenModes_.push_back(Settings.ScreenMode);
      // While the plain file stands where the folder belongs, the store cannot be made. Removing
      // it during the pass lets the final write succeed.
      fs::remove(folder);
      return 1;
    };
    qrvtest::StderrCapture errors;
    EXPECT_EQ(WinMain({}, run), 0);
    EXPECT_EQ(errors.Text(), "qrvwin: cannot read the settings: " + folder +
                                 ": cannot make the folder; going on with the defaults\n");
    EXPECT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(screenModes_, std::vector<bool>{true});
    EXPECT_EQ(StoredDword("ScreenMode"), 1);
    EXPECT_EQ(StoredDword("BGM"), 0);
  }
}

// A pass that reports a failed start ends the program with the failure status; a pass that
// ends normally, after a display-mode switch too, does not.
TEST_F(WinMainTest, AFailedStartInAPassEndsWithTheFailureStatus) {
  // The first and last cases return the same 0 from their pass and differ only in the reported
  // failure, so it is the report and not the pass's result that decides the status. Each list ends
  // with a value that stops the program, because the function below has no answer beyond it.
  const struct {
    std::vector<int> results;
    int failingPass;  // -1: none
    int status;
  } cases[] = {
      {{0}, 0, kStartFailedStatus}, {{2, 0}, 1, kStartFailedStatus}, {{4, 1}, -1, 0}, {{0}, -1, 0}};
  for (const auto& c : cases) {
    int pass = 0;
    const RunFunction run = [&](int) {
      const int result = c.results[static_cast<std::size_t>(pass)];
      // The comparison uses the number before the increment. For {2, 0} with failing pass 1, the
      // first call compares 0 and reports nothing; the second compares 1 and reports.
      if (pass++ == c.failingPass) ReportStartFailure("a test's failure");
      return result;
    };
    qrvtest::StderrCapture errors;
    EXPECT_EQ(WinMain({}, run), c.status);
    EXPECT_EQ(errors.Text(), c.failingPass >= 0 ? "qrvwin: a test's failure\n" : "");
    // Every listed answer was used, so no pass was skipped and none was added after the failure.
    EXPECT_EQ(pass, static_cast<int>(c.results.size()));
  }
}

TEST_F(WinMainTest, IgnoreDirect3DTurnsDirect3DOffBeforeTheFirstPass) {
  StoreDword(host::RegistryRoot::kCurrentUser, kSettingsKey, "IgnoreDirect3D", 1);
  // Both values are stored as 1 to show that IgnoreDirect3D wins over an explicit EnableDirect3D.
  StoreDword(host::RegistryRoot::kCurrentUser, kSettingsKey, "EnableDirect3D", 1);
  EXPECT_EQ(WinMain({}, FakeRun({1})), 0);
  EXPECT_EQ(enableDirect3D_, std::vector<bool>{false});
}

TEST_F(WinMainTest, DisplayModeSwitchesRestartThePass) {
  StoreDword(host::RegistryRoot::kCurrentUser, kSettingsKey, "ScreenMode", 0);
  qrvtest::ScopedTranscript transcript;
  // The program starts in a window with mode 0. Answer 2 flips ScreenMode to true and starts the
  // next pass with mode 2; answer 4 flips it back to false and starts the third with mode 1;
  // answer 0 ends the loop.
  EXPECT_EQ(WinMain({}, FakeRun({2, 4, 0})), 0);
  EXPECT_EQ(modes_, (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(screenModes_, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(StoredDword("ScreenMode"), 0);
  // One line for three passes: the settings are written when the program ends, not at each switch.
  EXPECT_EQ(transcript.Lines(), std::vector<std::string>{"settings written"});
}

// The same switches with the real libraries: a window on OculoPA, full screen on OculoXA, a
// window again.
TEST_F(WinMainTest, DisplayModeSwitchesRestartThePassOnTheRealLibraries) {
  InstallRealLibraries();
  StoreDword(host::RegistryRoot::kCurrentUser, kSettingsKey, "ScreenMode", 0);
  StoreDword(host::RegistryRoot::kCurrentUser, kSettingsKey, "BGM", 2);
  qrvtest::ScopedTranscript transcript;
  std::vector<bool> fullScreen;
  const std::vector<int> results = {2, 2, 1};
  EXPECT_EQ(WinMain({},
                    [&](int startMode) {
                      modes_.push_back(startMode);
                      screenModes_.push_back(Settings.ScreenMode);
                      // The leading :: is needed because the test class inherits a member named
                      // Run from GoogleTest, which would hide the game's function.
                      return ::Run(startMode, [&](int) {
                        GameThreadInit();
                        fullScreen.push_back(ScreenTable.IsFullScreen());
                        // The push just above makes the size at least 1, so pass 1 reads
                        // results[0] and pass 3 reads results[2]. The min makes any further pass
                        // repeat the final 1 and end, instead of reading past the list.
                        return results[std::min(fullScreen.size(), results.size()) - 1];
                      });
                    }),
            0);
  EXPECT_EQ(screenModes_, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(fullScreen, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(StoredDword("ScreenMode"), 0);
  // Each pass binds its screen library afresh, trying the B library before the A one: the P pair
  // in a window, the X pair in full screen. The B libraries refuse here, so each pass ends on an A
  // library.
  EXPECT_EQ(transcript.Lines({"bind Oculo"}),
            (std::vector<std::string>{"bind OculoPB: refused", "bind OculoPA: bound",
                                      "bind OculoXB: refused", "bind OculoXA: bound",
                                      "bind OculoPB: refused", "bind OculoPA: bound"}));
}

// A screen that reports no 3-D turns EnableDirect3D off at start-up, on the real libraries: the
// player's settings ask for no hardware, or the 3-D device cannot be made.
TEST_F(WinMainTest, EnableDirect3DIsClearedWhenTheScreenHasNo3D) {
  // Done once, before the loop, because the copying cannot be repeated in the same folder.
  InstallRealLibraries();
  const struct {
    const char* name;
    int hardwareAcceleration;
    bool noDevice;
    bool enabled;
  } rows[] = {
      {"defaults", 1, false, true},
      {"HardwareAcceleration 0", 0, false, false},
      {"no device", 1, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Every value is stored again for each row, since the previous WinMain wrote its own settings
    // at the end. Without this, the 0 left in EnableDirect3D by the second row would decide the
    // third.
    StoreDword(host::RegistryRoot::kCurrentUser, kSettingsKey, "ScreenMode", 0);
    StoreDword(host::RegistryRoot::kCurrentUser, kSettingsKey, "BGM", 2);
    StoreDword(host::RegistryRoot::kCurrentUser, kSettingsKey, "HardwareAcceleration",
               row.hardwareAcceleration);
    StoreDword(host::RegistryRoot::kCurrentUser, kSettingsKey, "IgnoreDirect3D", 0);
    StoreDword(host::RegistryRoot::kCurrentUser, kSettingsKey, "EnableDirect3D", 1);
    // A factory that returns a null pointer plays a machine where no 3-D device can be made. The
    // other rows pass an empty factory, and the one returned here is put back after the run.
    host::Device3DFactory previous = host::SetDevice3DFactoryForTests(
        row.noDevice ? host::Device3DFactory([] { return std::unique_ptr<host::Device3D>(); })
                     : host::Device3DFactory());
    // Neither starting value matches an expected one, so the checks fail if the inner function
    // never ran.
    std::optional<bool> enabled;
    int textures = -1;
    EXPECT_EQ(WinMain({},
                      [&](int startMode) {
                        return ::Run(startMode, [&](int) {
                          GameThreadInit();
                          enabled = Settings.EnableDirect3D;
                          // Counted inside the pass, right after GameThreadInit, so the number
                          // shows what start-up itself created: four textures with 3-D on, none
                          // with it off.
                          textures = static_cast<int>(std::count_if(
                              std::begin(ScreenHandles.textures), std::end(ScreenHandles.textures),
                              [](SurfaceHandle* t) { return t != nullptr; }));
                          return 1;
                        });
                      }),
              0);
    host::SetDevice3DFactoryForTests(previous);
    EXPECT_EQ(enabled, row.enabled);
    EXPECT_EQ(textures, row.enabled ? 4 : 0);
    // The settings written at the end keep what start-up found.
    EXPECT_EQ(StoredDword("EnableDirect3D"), row.enabled ? 1 : 0);
  }
}

TEST_F(WinMainTest, AFailedResumeEndsTheProgramWithAFailureStatus) {
  // ResumeFailed is a global that outlives a WinMain call, so it is cleared before each of the two
  // runs.
  ResumeFailed = false;
  // The display-mode switch's pass, then a resume whose slot 0 cannot be loaded.
  EXPECT_EQ(WinMain({},
                    [](int startMode) {
                      // The first pass starts with mode 0 and answers 2 to ask for a switch. The
                      // second therefore starts with mode 2, and only there is the resume marked
                      // as failed.
                      if (startMode != 2) return 2;
                      ResumeFailed = true;
                      return 1;
                    }),
            1);
  ResumeFailed = false;
  // The same answers, 2 then 1, without the flag give 0, so the failure status above came from
  // ResumeFailed alone.
  EXPECT_EQ(WinMain({}, FakeRun({2, 1})), 0);
}

TEST_F(WinMainTest, TheConfiguredFramePairIsPutInEffect) {
  StoreDword(host::RegistryRoot::kCurrentUser, kSettingsKey, "FrameRate", 1);
  FramePair inEffect;
  EXPECT_EQ(WinMain({},
                    [&](int) {
                      // Copied during the pass, because the test is about the pair that a pass
                      // actually runs with: a stored FrameRate of 1 must have become {true, 2} by
                      // then.
                      inEffect = Settings.frame;
                      return 1;
                    }),
            0);
  EXPECT_EQ(inEffect, (FramePair{true, 2}));
}

TEST_F(WinMainTest, ASecondCopyOnlyNotifiesTheFirst) {
  // The instance name is built from the window class and the settings file's path, so the test has
  // to use the same path that WinMain will work out for itself.
  const std::string settingsFile =
      host::RegistryKeyFile(host::RegistryRoot::kCurrentUser, kSettingsKey).value();
  host::InstanceLock first;
  // The claim has to be the first one, and the lock stays held until the test returns, so WinMain
  // finds the name taken.
  ASSERT_EQ(first.Acquire(host::InstanceSocketName(kWindowClass, settingsFile)),
            host::InstanceLock::Claim::kFirst);
  qrvtest::MessageBoxRecorder boxes;
  // Being the second copy counts as a normal end with status 0: no pass, no box, and no settings
  // written that could clash with the first copy's.
  EXPECT_EQ(WinMain({}, FakeRun({0})), 0);
  EXPECT_TRUE(modes_.empty());
  EXPECT_TRUE(boxes.Calls().empty());
  EXPECT_FALSE(fs::exists(SettingsFile()));
}

}  // namespace
