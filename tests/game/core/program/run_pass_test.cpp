/*
 * Runs whole passes of ::Run on a prepared program folder and checks the return value, the message
 * boxes and the order of lines in one transcript. The fixture resets the global state around each
 * test and answers boxes through a hook that also records them, so a box can be placed among the
 * frees and unloads. Tests install libraries and data archives first, then call Run, usually with
 * a short body in place of the game; such bodies begin with GameThreadInit. One table of cases
 * breaks a single start step at a time. The other tests cover how a running pass ends, what it
 * leaves for the next one, and how the screen library is chosen.
 */
#include "game/core/program/run_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/core/base/data_error.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "game/core/program/game_thread.h"
#include "game/core/program/start_failure.h"
#include "game/core/text/font_rasterizer.h"
#include "host/clock.h"
#include "host/library.h"
#include "host/messages.h"
#include "host/process_service.h"
#include "host/transcript.h"
#include "tests/game/core/run_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using qrvtest::FailingRasterizer;

const char* const kPlugins[] = {"Plugra", "Mutra", "Sonnel", "Tactis", "OculoPA", "OculoPB"};

class RunTest : public ::testing::Test {
 protected:
  RunTest() : clockScope_(&clock_) {
    qrvtest::ResetGameGlobals();
    // Every box goes into the transcript, so its place among the frees shows.
    previousHook_ = host::SetMessageBoxHook([this](const host::MessageBoxCall& call) {
      host::Transcript("box " + call.text);
      boxes_.push_back(call);
      // Read when the box is shown, so a test can set answer_ just before Run.
      return answer_;
    });
  }
  // The hook captures this fixture, so the former one is put back before the members go. The
  // forced thread failure and the recorded start failure belong to the process and are cleared for
  // the next test.
  ~RunTest() override {
    host::SetMessageBoxHook(previousHook_);
    SetGameThreadStartFailsForTests(false);
    TakeStartFailure();
    qrvtest::ResetGameGlobals();
  }

  std::string PathOf(const std::string& name) const { return program_.Dll() + "/" + name + ".so"; }
  // Plugra stays loaded after a pass, as the test with the real plug-ins shows, so checks after a
  // pass give false to leave it out.
  bool AnyLoaded(bool withScript) const {
    for (const char* name : kPlugins) {
      if ((withScript || std::string(name) != "Plugra") && host::IsLibraryLoaded(PathOf(name))) {
        return true;
      }
    }
    return false;
  }

  host::FakeClock clock_;
  host::ScopedClock clockScope_;
  qrvtest::ScopedTranscript transcript_;
  qrvtest::ProgramFolderFixture program_;
  std::vector<host::MessageBoxCall> boxes_;
  host::MessageAnswer answer_ = host::MessageAnswer::kOk;
  host::MessageBoxHook previousHook_;
};

// A failed start makes Run return 0, so a body that returns 1 shows whether its result was used.
int EndWithOne(int) {
  GameThreadInit();
  return 1;
}

// A frame of a game thread without a game: read the input, clear, present, yield.
void ShowFrame() {
  Input.UpdatePointer(0, 0);
  Input.Poll();
  const RECT whole{0, 0, 640, 480};
  ScreenTable.FillScreen(ScreenHandles.back, 0, &whole);
  ScreenTable.Flip(ScreenHandles.screen, &FrameClock,
                   static_cast<std::uint32_t>(Settings.FrameStep()),
                   static_cast<std::uint32_t>(Settings.frame.divisor), Settings.frame.sync);
  // Bodies that loop forever can end only through this call, where the window thread gets its turn
  // to stop them.
  YieldToWindowThread();
}

// Cuts the archive inside one of its entries: the tables still load, the entry's read fails.
void CutInsideEntry(const std::string& archive, std::uint32_t index) {
  std::ifstream in(archive, std::ios::binary);
  std::uint8_t offset[4] = {};
  // The table of offsets starts at byte 16 with four bytes for each entry, so entry 45 is read at
  // 16 + 180 = 196.
  in.seekg(16 + 4 * index);
  in.read(reinterpret_cast<char*>(offset), sizeof offset);
  // The low three bytes are joined with the lowest first; the fourth is read but not used. Bytes
  // 34 12 00 in hex give 4660, and the file is cut to 4670 bytes, leaving ten bytes of the entry.
  fs::resize_file(archive, (offset[0] | offset[1] << 8 | offset[2] << 16) + 10);
}

// Every failed start shows the game's text and writes one English line naming the file or
// folder and the cause (a trailing * matches any end: the loader's own words).
TEST_F(RunTest, EveryFailingStepEndsThePassWithItsText) {
  struct Case {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so the folder and the
    // rasterizer come in as arguments.
    void (*prepare)(const qrvtest::ProgramFolderFixture&, FailingRasterizer&);
    const char* utf8;  // null: no box
    std::string report;
  };
  const std::string lib = "cannot load the data archives from " + program_.Path() + "/Lib: ";
  const std::string plugins = "cannot load or choose the plug-in libraries: ";
  const std::string fonts = "cannot set up the fonts and their glyph tables";
  // The rows follow the order of the start: data archives, fonts, plug-in libraries, devices,
  // pixel format, game thread. Each row changes a setup that otherwise works, so its step is the
  // first to fail.
  const Case cases[] = {
      {"SYSTEM.dat missing", [](const auto& p, auto&) { fs::remove(p.Path() + "/Lib/SYSTEM.dat"); },
       "数据库文件初始化失败。", lib + "SYSTEM.dat: No such file or directory"},
      {"data folder of 5000 characters",
       [](const auto& p, auto&) { DataFolder = p.Path() + "/" + std::string(5000, 'x'); },
       "数据库文件初始化失败。",
       "cannot load the data archives from " + program_.Path() + "/" + std::string(5000, 'x') +
           ": COMMON.dat: File name too long"},
      {"SYSTEM.dat cut inside the 12-dot glyph table",
       [](const auto& p, auto&) { CutInsideEntry(p.Path() + "/Lib/SYSTEM.dat", 45); },
       "数据库文件初始化失败。", lib + "SYSTEM.dat: entry 45: the archive ends inside the entry*"},
      {"font object", [](const auto&, auto& r) { r.failCreate = true; }, "字体初始化失败", fonts},
      {"font size 24", [](const auto&, auto& r) { r.failHeight = 24; }, "24点阵字体初始化失败。",
       fonts},
      {"short glyph file 4146",
       [](const auto& p, auto&) {
         // The archive stays well formed and only this entry is replaced, so the failure shows in
         // the font step and not while the archives load.
         auto entries = qrvtools::SampleEntries();
         entries[kGlyphFile14] =
             qrvtools::ArchiveEntry::Packed(std::vector<std::uint8_t>(3071, 0x18));
         p.WriteData(entries);
       },
       "14点阵字体文件读取失败。", fonts},
      {"Plugra missing", [](const auto& p, auto&) { p.Remove("Plugra"); }, "脚本扩展DLL读取失败。",
       plugins + program_.Dll() + "/Plugra.so: *"},
      {"Plugra without Initialize",
       [](const auto& p, auto&) { p.Install("FixScriptNoInit", "Plugra"); },
       "脚本扩展DLL读取失败。", plugins + "Plugra: incomplete"},
      {"BGM 1 without Canzo", [](const auto&, auto&) { Settings.BGM = 1; },
       "音效设备管理DLL读取失败。", plugins + program_.Dll() + "/Canzo.so: *"},
      {"BGM 0 without Lirra", [](const auto&, auto&) { Settings.BGM = 0; },
       "音效设备管理DLL读取失败。", plugins + program_.Dll() + "/Lirra.so: *"},
      {"Sonnel without SetNotify",
       [](const auto& p, auto&) { p.Install("FixSoundNoNotify", "Sonnel"); },
       "声音设备管理DLL读取失败。", plugins + "Sonnel: incomplete"},
      {"Tactis missing", [](const auto& p, auto&) { p.Remove("Tactis"); },
       "输入设备管理DLL读取失败。", plugins + program_.Dll() + "/Tactis.so: *"},
      {"no screen library", [](const auto& p, auto&) { p.Remove("OculoPA"); },
       "画面设备管理DLL读取失败。", plugins + program_.Dll() + "/OculoPA.so: *"},
      {"InitScreen null", [](const auto& p, auto&) { p.Install("FixScreenInitNull", "OculoPA"); },
       "DirectDraw初始化失败。\n", "cannot start the screen, input and sound devices"},
      {"CheckPixelFormat false after the devices",
       [](const auto& p, auto&) {
         // These settings lead to OculoXA, which passes when it is bound and refuses only after
         // the devices are up. It is the one row without a box, so the written line alone tells
         // the cause.
         Settings.ScreenMode = true;
         Settings.PixelFormat = 1;
         p.Install("FixScreenFullPixelFalseLater", "OculoXA");
       },
       nullptr, "the screen library refuses the display's pixel format"},
      {"thread start", [](const auto&, auto&) { SetGameThreadStartFailsForTests(true); },
       "建立线程失败。", "cannot start the game thread"},
  };
  // Font.rasterizer will point at an object local to each round, so the original must be back
  // before that object is destroyed.
  FontRasterizer* const original = Font.rasterizer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Everything a former row may have changed is rebuilt: settings, data folder, removed or
    // replaced libraries and cut archives. Without this, the row after a missing Plugra would fail
    // at Plugra again.
    qrvtest::ResetGameGlobals();
    SetGameThreadStartFailsForTests(false);
    DataFolder = program_.Path() + "/Lib";
    program_.InstallFixtures();
    program_.WriteData();
    FailingRasterizer rasterizer;
    Font.rasterizer = &rasterizer;
    // Runs after the defaults are in place, which would otherwise overwrite the row's change.
    c.prepare(program_, rasterizer);
    transcript_.Clear();
    boxes_.clear();

    qrvtest::StderrCapture errors;
    // The body would return 1, so 0 already shows that it did not supply the result.
    EXPECT_EQ(::Run(0, EndWithOne), 0);
    Font.rasterizer = original;
    // Tells a failed start from a game that simply ended with 0.
    EXPECT_TRUE(TakeStartFailure());
    // The data error's own line comes first.
    const std::string text = errors.Text();
    // The last match is taken because a data error's line comes first. The prefix is 8 characters
    // long, so the report begins at start + 8.
    const std::size_t start = text.rfind("qrvwin: ");
    ASSERT_NE(start, std::string::npos) << text;
    const std::string report = text.substr(start + 8);
    if (c.report.ends_with('*')) {
      EXPECT_TRUE(report.starts_with(c.report.substr(0, c.report.size() - 1))) << report;
    } else {
      EXPECT_EQ(report, c.report + "\n");
    }
    // Holds for the * rows too: the loader's own words must not spread the report over several
    // lines.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;

    const Lines lines = transcript_.Lines();
    // Neither a start nor an end of the game thread may be recorded, since each case fails before
    // the body runs.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("thread"); }),
              0);
    EXPECT_FALSE(rasterizer.IsCreated());
    EXPECT_FALSE(AnyLoaded(false));
    if (c.utf8 == nullptr) {
      EXPECT_TRUE(boxes_.empty());
      continue;
    }
    // A failed ASSERT leaves the whole test, so later rows would not run; it guards the boxes_[0]
    // reads below.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.utf8);
    EXPECT_EQ(boxes_[0].icon, host::MessageIcon::kError);
    EXPECT_EQ(boxes_[0].buttons, host::MessageButtons::kOk);
    // The box is the pass's last word: after every free and unload.
    std::string transcript;
    for (const std::string& line : lines) transcript += line + "\n";
    EXPECT_TRUE(transcript.ends_with(std::string("box ") + c.utf8 + "\n")) << transcript;
  }
}

TEST_F(RunTest, ThePassRunsTheGameThreadUntilItEnds) {
  program_.InstallFixtures();
  program_.WriteData();
  EXPECT_EQ(::Run(2,
                  [](int startMode) {
                    GameThreadInit();
                    host::Transcript("body " + std::to_string(startMode));
                    for (int frame = 0; frame < 3; ++frame) ShowFrame();
                    return 4;
                  }),
            4);
  // The screen is freed before OculoPA is unloaded, and every unload follows the end of the
  // thread.
  EXPECT_EQ(transcript_.Lines({"thread", "body", "free screen", "unload"}),
            (Lines{"thread start 2", "body 2", "thread end 4", "unload Mutra", "free screen",
                   "unload OculoPA", "unload Tactis", "unload Sonnel"}));
  EXPECT_TRUE(boxes_.empty());
}

// Start mode 2 resumes the game a display-mode switch saved in slot 0; a slot that cannot be
// loaded ends the pass with 1 and stays as it was.
TEST_F(RunTest, AResumeFromADamagedSlot0EndsThePassAndKeepsTheSlot) {
  program_.InstallFixtures();
  // No body is passed to Run here, so the program's own one runs; the archives therefore also get
  // the table entries that the other tests do without.
  std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
  qrvtools::AddTableEntries(entries, qrvtools::SampleTables());
  program_.WriteData(entries);
  // Plain text stands in slot 0 in place of a saved game, so loading fails, and the same text read
  // back later shows that the file was not rewritten.
  std::ofstream(SaveFolder + "/000.sav") << "slot 0";
  // This global is cleared before the pass, so a true value afterwards comes from this resume, and
  // again at the end for later tests.
  ResumeFailed = false;
  {
    qrvtest::StderrCapture quiet;
    EXPECT_EQ(::Run(2), 1);
  }
  EXPECT_TRUE(ResumeFailed);
  std::ifstream in(SaveFolder + "/000.sav");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "slot 0");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(transcript_.Lines({"thread"}), (Lines{"thread start 2", "thread end 1"}));
  ResumeFailed = false;
}

TEST_F(RunTest, ADataErrorOnTheGameThreadEndsThePassWithItsText) {
  program_.InstallFixtures();
  program_.WriteData();
  std::ofstream(SaveFolder + "/000.sav") << "slot 0";
  // The lambda names its int result because it ends by throwing and has no return statement to
  // deduce one from. The thread is recorded as ending with 1, yet Run returns 0.
  EXPECT_EQ(::Run(0,
                  [](int) -> int {
                    GameThreadInit();
                    ThrowDataError(MakeFileId(1, 4000), "test");
                  }),
            0);
  EXPECT_TRUE(fs::exists(SaveFolder + "/000.sav"));
  EXPECT_FALSE(TakeStartFailure());  // the start had succeeded
  ASSERT_EQ(boxes_.size(), 1u);
  // The box is compared here in GBK bytes, while the transcript below holds its text as UTF-8.
  EXPECT_EQ(qrvtest::GbkText(boxes_[0]),
            "\xCA\xFD\xBE\xDD\xBF\xE2\xCE\xC4\xBC\xFE\xB3\xF5\xCA\xBC\xBB\xAF\xCA\xA7\xB0\xDC\xA1"
            "\xA3");
  // The box must come after the screen is freed and Sonnel unloaded, as with a failed start.
  const Lines lines = transcript_.Lines({"thread end", "free screen", "unload Sonnel", "box"});
  EXPECT_EQ(lines,
            (Lines{"thread end 1", "free screen", "unload Sonnel", "box 数据库文件初始化失败。"}));
}

TEST_F(RunTest, ACloseBeforeTheThreadStartsEndsThePassWithOne) {
  program_.InstallFixtures();
  program_.WriteData();
  // The request is made before Run and must still be pending when the pass reaches the start of
  // its thread.
  host::RequestClose();
  // EndWithOne would give 1 as well, so the missing thread lines below are what prove that the
  // body did not run.
  EXPECT_EQ(::Run(0, EndWithOne), 1);
  EXPECT_TRUE(transcript_.Lines({"thread"}).empty());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(AnyLoaded(false));
}

TEST_F(RunTest, ACloseRequestEndsTheRunningGameWithOne) {
  program_.InstallFixtures();
  program_.WriteData();
  EXPECT_EQ(::Run(0,
                  [](int) {
                    GameThreadInit();
                    host::RequestClose();
                    // The return after this loop is not reached; the 1 that Run gives comes from
                    // stopping the thread.
                    for (;;) YieldToWindowThread();
                    return 0;
                  }),
            1);
}

TEST_F(RunTest, LateMessagesOfAPassDoNotEndTheNext) {
  program_.InstallFixtures();
  program_.WriteData();
  EXPECT_EQ(::Run(0,
                  [](int) {
                    GameThreadInit();
                    // The body posts an ended notice and a quit on top of its real end, so
                    // messages can be left over when the first pass returns with 4.
                    host::PostThreadMessage(kGameThreadEnded, 0, 0);
                    host::PostQuit(0);
                    return 4;
                  }),
            4);
  // Ended early, the second pass would stop its game thread, which then ends with 1.
  static std::atomic<int> frames;
  frames = 0;
  EXPECT_EQ(::Run(1,
                  [](int) {
                    GameThreadInit();
                    for (; frames < 50; ++frames) ShowFrame();
                    return 7;
                  }),
            7);
  // All 50 frames must be shown: a leftover message that stopped the pass early would give a
  // smaller count.
  EXPECT_EQ(frames, 50);
}

TEST_F(RunTest, ADeepDesktopAsksBeforeAWindowedPass) {
  program_.InstallFixtures();
  program_.WriteData();
  // The variable belongs to the process, so it is removed right after Run, ahead of the ASSERT
  // that could leave the test early.
  setenv("QRV_DISPLAY_FORMAT", "XRGB8888", 1);
  // Answering no to the full-screen offer ends the pass with 0 before a screen library is bound,
  // hence the empty list at the end.
  answer_ = host::MessageAnswer::kNo;
  EXPECT_EQ(::Run(0, EndWithOne), 0);
  unsetenv("QRV_DISPLAY_FORMAT");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "窗口模式只能在１６位色模式下运行。\n以全屏幕模式启动吗？");
  EXPECT_EQ(transcript_.Lines({"bind Oculo"}), Lines{});
}

// A forced full-screen build was bound without the pixel-format test and is not tested after
// the devices either: it plays.
TEST_F(RunTest, AForcedBuildIsNotTestedAgain) {
  program_.InstallFixtures();
  // This library refuses the pixel format whenever it is asked, so reaching the game thread shows
  // that PixelFormat 3 skips the question both times. With PixelFormat 1, the table of failing
  // cases expects a refusal after the devices to end the start.
  program_.Install("FixScreenFullPixelFalse", "OculoXA");
  program_.WriteData();
  Settings.ScreenMode = true;
  Settings.PixelFormat = 3;
  qrvtest::StderrCapture errors;
  EXPECT_EQ(::Run(0, EndWithOne), 1);
  EXPECT_FALSE(TakeStartFailure()) << errors.Text();
  EXPECT_EQ(transcript_.Lines({"bind Oculo", "thread"}),
            (Lines{"bind OculoXA: bound", "thread start 0", "thread end 1"}));
}

// The real plug-ins under the dummy drivers, two passes in one process.
TEST_F(RunTest, RealPluginsAreUnloadedAfterEachPassAndBoundAgain) {
  program_.InstallRealPlugins();
  program_.WriteData();
  EXPECT_EQ(::Run(0,
                  [](int) {
                    GameThreadInit();
                    for (int frame = 0; frame < 3; ++frame) ShowFrame();
                    return 4;
                  }),
            4);
  EXPECT_FALSE(AnyLoaded(false));
  // Plugra alone remains loaded between the passes, yet the second pass binds it again, as the
  // transcript below shows.
  EXPECT_TRUE(host::IsLibraryLoaded(PathOf("Plugra")));
  // The second pass closes its window as the close button would.
  EXPECT_EQ(::Run(1,
                  [](int) {
                    GameThreadInit();
                    ShowFrame();
                    // Goes through the message queue, unlike host::RequestClose in the tests
                    // above. The frame shown before it makes sure that the second pass records
                    // one.
                    host::PostThreadMessage(host::kCloseRequest, 0, 0);
                    for (;;) ShowFrame();
                    return 0;
                  }),
            1);
  EXPECT_FALSE(AnyLoaded(false));
  // OculoPB is tried first and refused, so OculoPA is bound, the same way in both passes. The
  // first pass shows three frames but one frame line is expected, so the list does not depend on
  // how many frames the second manages before it is stopped.
  EXPECT_EQ(
      transcript_.Lines({"bind", "thread", "frame"}),
      (Lines{"bind Plugra: bound", "bind Mutra: bound", "bind Sonnel: bound", "bind Tactis: bound",
             "bind OculoPB: refused", "bind OculoPA: bound", "thread start 0", "frame",
             "thread end 4", "bind Plugra: bound", "bind Mutra: bound", "bind Sonnel: bound",
             "bind Tactis: bound", "bind OculoPB: refused", "bind OculoPA: bound", "thread start 1",
             "frame", "thread end 1"}));
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
