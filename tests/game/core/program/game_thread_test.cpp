#include "game/core/program/game_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/core/audio/music.h"
#include "game/core/base/arena.h"
#include "game/core/base/quit_requested.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/pause.h"
#include "game/core/program/run_pass.h"
#include "game/core/save/save_name.h"
#include "game/core/state/pass_state.h"
#include "host/clock.h"
#include "host/messages.h"
#include "tests/game/core/fake_tables.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/sample_data/sample_data.h"

namespace {

namespace fs = std::filesystem;
using qrvtest::FakeInput;
using qrvtest::FakeMusic;
using qrvtest::FakeScreen;
using qrvtest::Log;
using Calls = std::vector<std::string>;

// Waits (briefly, yielding) until `done` holds; false after about 10 s.
template <class Predicate>
bool Eventually(Predicate done) {
  for (int i = 0; i < 10'000'000; ++i) {
    if (done()) return true;
    std::this_thread::yield();
  }
  return done();
}

class GameThreadTest : public ::testing::Test {
 protected:
  GameThreadTest() {
    FakeScreen::Reset();
    ScreenTable = FakeScreen::Table();
    MusicTable = FakeMusic::Table();
    ScreenHandles = ScreenHandleSet{};
    ScreenHandles.screen = &FakeScreen::record;
    Devices = DeviceObjects{};
    InputTable = FakeInput::Table();
    Devices.input = reinterpret_cast<InputDevices*>(&inputObject_);
    Settings = SettingsRecord{};
    ApplyConfiguredFrame();
    PauseReasons = 0;
    QuitRequested = false;
    SaveFolder = saves_.Path();
    SetArchiveHooks({});
    // The sample data holds the cursor images GameThreadInit loads.
    qrvtools::WriteDataFolder(sampleData_.Path(), qrvtools::SampleEntries());
    DataFolder = sampleData_.Path();
    ArenaInit();
    EXPECT_TRUE(LoadArchiveTables());
  }
  ~GameThreadTest() override {
    QuitRequested = true;
    StopGameThread();
    if (SharedLock.IsHeldByCurrentThread()) SharedLock.Unlock();
    PauseReasons = 0;
    ScreenTable = {};
    MusicTable = {};
    InputTable = {};
    Devices = DeviceObjects{};
    ScreenHandles = ScreenHandleSet{};
    SetArchiveHooks({});
    host::Message message;
    while (host::PeekMessage(message, true)) {
    }
  }

  int inputObject_ = 0;
  qrvtest::TempFolder saves_;
  qrvtest::TempFolder sampleData_;
};

// ---- The pause protocol ------------------------------------------------------------------

struct PauseStep {
  bool pause;
  std::uint32_t reason;
};

TEST_F(GameThreadTest, PauseReasonsHoldTheLockFromFirstToLast) {
  const struct {
    const char* name;
    std::vector<PauseStep> steps;
    bool held;
    std::uint32_t reasons;
    Calls calls;
  } cases[] = {
      {"pause 1", {{true, 1}}, true, 1, {"Unacquire held"}},
      {"pause 1, pause 4, resume 4",
       {{true, 1}, {true, 4}, {false, 4}},
       true,
       1,
       {"Unacquire held"}},
      {"pause 1, resume 2", {{true, 1}, {false, 2}}, true, 1, {"Unacquire held"}},
      {"resume 1 alone", {{false, 1}}, false, 0, {}},
      {"pause 1, resume 1", {{true, 1}, {false, 1}}, false, 0, {"Unacquire held", "Acquire held"}},
      {"pause 1, pause 8, resume 1, resume 8",
       {{true, 1}, {true, 8}, {false, 1}, {false, 8}},
       false,
       0,
       {"Unacquire held", "Acquire held"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Log().Clear();
    for (const PauseStep& step : c.steps) {
      if (step.pause) {
        PauseGame(step.reason);
      } else {
        ResumeGame(step.reason);
      }
    }
    EXPECT_EQ(SharedLock.IsHeldByCurrentThread(), c.held);
    EXPECT_EQ(PauseReasons, c.reasons);
    EXPECT_EQ(Log().Calls(), c.calls);
    if (SharedLock.IsHeldByCurrentThread()) SharedLock.Unlock();
    PauseReasons = 0;
  }
}

TEST_F(GameThreadTest, EveryPauseGetsTheLockWithinOneYield) {
  static std::atomic<int> yields;
  yields = 0;
  ASSERT_TRUE(StartGameThread(0, [](int) {
    SharedLock.Lock();
    for (;;) {
      ++yields;
      YieldToWindowThread();
    }
    return 0;
  }));
  for (int round = 0; round < 1000; ++round) {
    const int before = yields.load();
    PauseGame(kPauseInactive);
    const int granted = yields.load();
    ResumeGame(kPauseInactive);
    ASSERT_LE(granted - before, 1) << "round " << round;
  }
  EXPECT_EQ(StopGameThread(), 1);
}

TEST_F(GameThreadTest, DeactivationWaitsForTheLongFrameToYield) {
  static std::atomic<bool> inFrame;
  static std::atomic<bool> latch;
  static std::atomic<bool> afterYield;
  inFrame = latch = afterYield = false;
  ASSERT_TRUE(StartGameThread(0, [](int) {
    SharedLock.Lock();
    inFrame = true;
    while (!latch) std::this_thread::yield();  // a long frame, lock held
    YieldToWindowThread();
    afterYield = true;
    for (;;) YieldToWindowThread();
    return 0;
  }));
  ASSERT_TRUE(Eventually([] { return inFrame.load(); }));
  std::atomic<bool> paused{false};
  std::thread opener([&] {
    // PauseGame is waiting for the lock, and has not got it, until the frame yields.
    EXPECT_TRUE(Eventually([] { return SharedLock.WaitingCount() == 1; }));
    EXPECT_FALSE(paused);
    latch = true;
  });
  PauseGame(kPauseInactive);
  paused = true;
  opener.join();
  EXPECT_FALSE(afterYield);
  // The game stays at its yield point while paused.
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  EXPECT_FALSE(afterYield);
  ResumeGame(kPauseInactive);
  EXPECT_TRUE(Eventually([] { return afterYield.load(); }));
  EXPECT_EQ(StopGameThread(), 1);
}

TEST_F(GameThreadTest, StopWhilePausedGivesUpThePause) {
  ASSERT_TRUE(StartGameThread(0, [](int) {
    SharedLock.Lock();
    for (;;) YieldToWindowThread();
    return 0;
  }));
  PauseGame(kPauseInactive);
  PauseGame(kPauseRepaint);
  EXPECT_EQ(StopGameThread(), 1);
  EXPECT_EQ(PauseReasons, 0u);
  EXPECT_FALSE(SharedLock.IsHeldByCurrentThread());
  EXPECT_EQ(StopGameThread(), 1);
}

// A modal loop of its own, a few calls deep, that runs until the thread is ended.
void ModalLoop() {
  for (;;) YieldToWindowThread();
}
void OpenDialog() { ModalLoop(); }
void OpenMenu() { OpenDialog(); }

TEST_F(GameThreadTest, CloseDuringAModalLoopEndsAtItsNextYield) {
  ASSERT_TRUE(StartGameThread(0, [](int) {
    SharedLock.Lock();
    OpenMenu();
    return 0;
  }));
  EXPECT_EQ(StopGameThread(), 1);
}

// ---- The end of the game thread ------------------------------------------------------------

struct Frame {
  explicit Frame(int depth) : depth(depth) {}
  ~Frame() {
    Log().Add("unwind " + std::to_string(depth) +
              (SharedLock.IsHeldByCurrentThread() ? " held" : " free"));
  }
  int depth;
};

std::atomic<int> exitCode;

void Level3() {
  const Frame frame(3);
  ExitGameThread(nullptr, exitCode);
}
void Level2() {
  const Frame frame(2);
  Level3();
}
void Level1() {
  const Frame frame(1);
  Level2();
}

bool NextThreadMessage(std::uint32_t message) {
  host::Message m;
  while (host::PeekMessage(m, true)) {
    if (m.window == nullptr && m.message == message) return true;
  }
  return false;
}

TEST_F(GameThreadTest, ExitFromDeepInsideUnwindsWithTheLockHeld) {
  for (const int code : {0, 1}) {
    SCOPED_TRACE(code);
    const std::string slot0 = SaveFolder + "/000.sav";
    std::ofstream(slot0) << "save";
    Log().Clear();
    exitCode = code;
    ScreenHandles.view = new SurfaceHandle{1, &FakeScreen::record, nullptr, 528, 336};
    ASSERT_TRUE(StartGameThread(0, [](int) {
      GameThreadInit();
      Level1();
      return 9;
    }));
    // The end message comes with the thread's end.
    ASSERT_TRUE(Eventually([] { return NextThreadMessage(kGameThreadEnded); }));
    EXPECT_EQ(StopGameThread(), code);
    EXPECT_EQ(fs::exists(slot0), code != 0);

    Calls ending;
    for (const std::string& call : Log().Calls()) {
      if (call.starts_with("Free") || call.starts_with("unwind") || call.starts_with("Stop")) {
        ending.push_back(call);
      }
    }
    EXPECT_EQ(ending, (Calls{"Stop null", "FreeScreen surface 528x336", "FreeScreen front",
                             "FreeScreen back", "FreeScreen texture0", "FreeScreen texture1",
                             "unwind 3 held", "unwind 2 held", "unwind 1 held"}));
    EXPECT_EQ(ScreenHandles.front, nullptr);
    EXPECT_EQ(ScreenHandles.back, nullptr);
    EXPECT_EQ(ScreenHandles.textures[0], nullptr);
    EXPECT_EQ(ScreenHandles.view, nullptr);
    EXPECT_FALSE(SharedLock.IsHeldByCurrentThread());
  }
}

TEST_F(GameThreadTest, GameThreadInitTakesTheLockAndShowsAClearedScreen) {
  static std::atomic<bool> held;
  held = false;
  ASSERT_TRUE(StartGameThread(0, [](int) {
    GameThreadInit();
    held = SharedLock.IsHeldByCurrentThread();
    return 1;
  }));
  EXPECT_EQ(StopGameThread(), 1);
  EXPECT_TRUE(held);
  const Calls calls = Log().Calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "CheckFrameRate");
  EXPECT_EQ(calls[1], "FillScreen back 0 0,0,640,480");
  EXPECT_TRUE(calls[2].starts_with("Flip 0 1 0 at ")) << calls[2];
  EXPECT_TRUE(calls[2].ends_with("scratch pause 0")) << calls[2];
}

TEST_F(GameThreadTest, WithoutAMusicLibraryTheEndIsClean) {
  MusicTable = {};
  ASSERT_TRUE(StartGameThread(0, [](int) -> int {
    SharedLock.Lock();
    ExitGameThread(nullptr, 1);
  }));
  EXPECT_EQ(StopGameThread(), 1);
}

// ---- The game thread skeleton --------------------------------------------------------------

// After its first flip GameThreadInit reads the cursor images; the packed read yields once,
// which the fake clock counts as a millisecond.
constexpr std::uint32_t kCursorReadMs = 1;

class SkeletonTest : public GameThreadTest {
 protected:
  SkeletonTest() : clockScope_(&clock_) { Devices.music = &FakeMusic::object; }
  ~SkeletonTest() override { Devices.music = nullptr; }

  // Runs GameThreadMain until `frames` frames were shown; returns the log.
  Calls RunFrames(int startMode, int frames) {
    FakeScreen::quitAtFrame = frames;
    QuitRequested = false;
    EXPECT_TRUE(StartGameThread(startMode, GameThreadMain));
    // The frame count ends the thread itself; StopGameThread would end it at once.
    EXPECT_TRUE(Eventually([] { return NextThreadMessage(kGameThreadEnded); }));
    EXPECT_EQ(StopGameThread(), 1);
    return Log().Calls();
  }

  host::FakeClock clock_{5000};
  host::ScopedClock clockScope_;
};

// The time of a logged Flip.
std::uint32_t FlipTime(const std::string& call) {
  const std::size_t at = call.find(" at ");
  return static_cast<std::uint32_t>(std::stoul(call.substr(at + 4)));
}

TEST_F(SkeletonTest, ColdStartWaitsFourSecondsThenPlaysTheTitleMusic) {
  Settings.EnableMovie = false;
  const Calls calls = RunFrames(0, 2);
  ASSERT_GE(calls.size(), 6u);
  EXPECT_EQ(calls[0], "CheckFrameRate");
  EXPECT_EQ(calls[1], "FillScreen back 0 0,0,640,480");
  EXPECT_EQ(calls[3], "Play object QRS00 0");
  EXPECT_EQ(calls[4], "FillScreen back 0 0,0,640,480");
  EXPECT_TRUE(calls[5].starts_with("Flip 256 1 0")) << calls[5];
  EXPECT_TRUE(calls[5].ends_with("frame clock pause 0")) << calls[5];
  EXPECT_EQ(FlipTime(calls[5]) - FlipTime(calls[2]), kCursorReadMs + 4000u);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Play object QRS00 0"), 1);
}

TEST_F(SkeletonTest, ColdStartWithMoviesPlaysTheLogoAfterTheTitleMusicStarts) {
  Settings.EnableMovie = true;
  Settings.OnVideo = false;
  const Calls calls = RunFrames(0, 2);
  ASSERT_GE(calls.size(), 8u);
  EXPECT_EQ(calls[3], "Play object QRS00 0");
  // The logo cannot be made here, so it is skipped and the frames go on.
  EXPECT_EQ(calls[4], "CreateMovie " + DataFolder + "\\Logo.avi video 0");
  EXPECT_EQ(calls[5], "FillScreen back 0 0,0,640,480");
  EXPECT_TRUE(calls[6].starts_with("Flip 256 1 0")) << calls[6];
  EXPECT_EQ(FlipTime(calls[6]) - FlipTime(calls[2]), kCursorReadMs + 4000u);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Play object QRS00 0"), 1);
}

TEST_F(SkeletonTest, TitleStartPlaysTheMusicWithoutWaiting) {
  const Calls calls = RunFrames(1, 1);
  ASSERT_GE(calls.size(), 6u);
  EXPECT_EQ(calls[3], "Play object QRS00 0");
  EXPECT_EQ(FlipTime(calls[5]), FlipTime(calls[2]) + kCursorReadMs);
}

TEST_F(SkeletonTest, EachFrameClearsPresentsAndYields) {
  const struct {
    FramePair frame;
    const char* flip;
  } cases[] = {
      {{false, 1}, "Flip 256 1 0"},
      {{true, 2}, "Flip 128 2 1"},
      {{true, 4}, "Flip 64 4 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flip);
    Log().Clear();
    FakeScreen::frameFlips = 0;
    Settings.frame = c.frame;
    const Calls calls = RunFrames(2, 3);
    // After the start: per frame a fill, a flip, and the yield's music feed.
    Calls frames;
    for (std::size_t i = 3; i < calls.size() && !calls[i].starts_with("FreeScreen"); ++i) {
      frames.push_back(calls[i]);
    }
    ASSERT_EQ(frames.size(), 9u) << ::testing::PrintToString(calls);
    for (int f = 0; f < 3; ++f) {
      EXPECT_EQ(frames[3 * f], "FillScreen back 0 0,0,640,480");
      EXPECT_TRUE(frames[3 * f + 1].starts_with(c.flip)) << frames[3 * f + 1];
      if (f < 2) {
        EXPECT_EQ(frames[3 * f + 2], "UpdateStream object");
      }
    }
    EXPECT_EQ(frames[8], "Stop object");
  }
}

// ---- The hooks of the packed reads ---------------------------------------------------------

// A clock whose sleeps on the game thread wait until the test lets them go.
class GateClock : public host::Clock {
 public:
  std::uint32_t NowMs() override { return now_.load(); }
  void SleepMs(std::uint32_t ms) override {
    if (IsGameThread()) {
      std::unique_lock lock(mutex_);
      ++sleeping_;
      ++sleeps_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_ > 0; });
      --released_;
      --sleeping_;
    }
    now_ += ms;
  }
  void Yield() override { std::this_thread::yield(); }

  // Waits until the game thread's n-th sleep has begun and waits to be let go.
  void WaitForSleep(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return sleeps_ >= n && sleeping_ > 0; });
  }
  void Release() {
    const std::lock_guard lock(mutex_);
    ++released_;
    changed_.notify_all();
  }

 private:
  std::atomic<std::uint32_t> now_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  int sleeping_ = 0;
  int sleeps_ = 0;
  int released_ = 0;
};

class ArchiveHookTest : public GameThreadTest {
 protected:
  ArchiveHookTest() : clockScope_(&clock_) {
    DataFolder = data_.Path();
    std::map<FileId, qrvtools::ArchiveEntry> entries;
    entries[MakeFileId(1, 0)] = qrvtools::ArchiveEntry::Packed({1, 2, 3, 4});
    qrvtools::WriteDataFolder(data_.Path(), entries);
    ArenaInit();
    EXPECT_TRUE(LoadArchiveTables());
    InstallArchiveHooks();
  }

  std::string System() const { return data_.Path() + "/SYSTEM.dat"; }

  GateClock clock_;
  host::ScopedClock clockScope_;
  qrvtest::TempFolder data_;
};

std::atomic<bool> readDone;

int ReadSystemEntry(int) {
  SharedLock.Lock();
  std::uint8_t out[16];
  ReadPackedFile(out, sizeof out, MakeFileId(1, 0), nullptr);
  readDone = true;
  return 0;
}

TEST_F(ArchiveHookTest, TheRetryPauseLeavesTheLockToTheWindowThread) {
  readDone = false;
  fs::rename(System(), System() + ".away");
  ASSERT_TRUE(StartGameThread(0, ReadSystemEntry));
  for (int pause = 1; pause <= 3; ++pause) {
    SCOPED_TRACE(pause);
    clock_.WaitForSleep(pause);
    // The game thread sleeps without the lock: a pause gets it at once.
    PauseGame(kPauseInactive);
    EXPECT_TRUE(SharedLock.IsHeldByCurrentThread());
    ResumeGame(kPauseInactive);
    if (pause == 3) fs::rename(System() + ".away", System());
    clock_.Release();
  }
  EXPECT_TRUE(Eventually([] { return NextThreadMessage(kGameThreadEnded); }));
  EXPECT_EQ(StopGameThread(), 0);
  EXPECT_TRUE(readDone);
  EXPECT_EQ(TakeGameThreadError(), std::nullopt);
}

TEST_F(ArchiveHookTest, ACloseDuringTheRetryPauseEndsTheThread) {
  readDone = false;
  fs::remove(System());
  ASSERT_TRUE(StartGameThread(0, ReadSystemEntry));
  clock_.WaitForSleep(1);
  QuitRequested = true;
  clock_.Release();
  EXPECT_EQ(StopGameThread(), 1);
  EXPECT_FALSE(readDone);
}

TEST(SleepOutsideSharedLock, OnTheWindowThreadOnlySleeps) {
  host::FakeClock clock(100);
  host::ScopedClock scope(&clock);
  QuitRequested = true;
  SleepOutsideSharedLock(1500);
  QuitRequested = false;
  EXPECT_EQ(clock.NowMs(), 1600u);
  EXPECT_FALSE(SharedLock.IsHeldByCurrentThread());
}

TEST_F(ArchiveHookTest, EveryPackedReadFeedsTheMusicFirst) {
  Devices.music = &FakeMusic::object;
  MusicTable.UpdateStream = [](MusicObject*) {
    // The feed comes before the archive is opened: still missing here, found later.
    Log().Add(std::string("UpdateStream, archive ") +
              (fs::exists(DataFolder + "/SYSTEM.dat") ? "there" : "away"));
  };
  std::uint8_t out[16];
  Log().Clear();
  ReadPackedFile(out, sizeof out, MakeFileId(1, 0), nullptr);
  ReadRawFile(out, sizeof out, MakeFileId(1, 0), 0);
  EXPECT_EQ(Log().Calls(), (Calls{"UpdateStream, archive there"}));
  Devices.music = nullptr;
}

}  // namespace
