#include "game/core/program/game_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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
#include "game/core/save/save_file.h"
#include "game/core/save/save_name.h"
#include "game/core/state/pass_state.h"
#include "host/clock.h"
#include "host/messages.h"
#include "tests/game/core/fake_tables.h"
#include "tests/game/core/save_fixture.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/sample_data/sample_data.h"
#include "tools/savegen/save_states.h"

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
    ScreenHandles.screen = FakeScreen::record;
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
  // The game thread checks, at each yield, whether the window thread was already waiting for
  // the lock; if so the pause must have been granted before the game thread ran again. The
  // check sits on the game side because only there is "waiting at this yield" free of races.
  static std::atomic<int> grants;
  static std::atomic<int> yieldsWithWaiter;
  static std::atomic<int> missed;
  static std::atomic<int> yields;
  static std::atomic<bool> running;
  grants = yieldsWithWaiter = missed = yields = 0;
  running = false;
  ASSERT_TRUE(StartGameThread(0, [](int) {
    SharedLock.Lock();
    running = true;
    for (;;) {
      // A frame that runs until the window thread asks, so every round meets a waiter.
      while (SharedLock.WaitingCount() == 0 && !QuitRequested.load()) std::this_thread::yield();
      const int before = grants.load();
      const bool waiting = SharedLock.WaitingCount() > 0;
      YieldToWindowThread();
      ++yields;
      if (waiting) {
        ++yieldsWithWaiter;
        if (grants.load() == before) ++missed;
      }
    }
    return 0;
  }));
  ASSERT_TRUE(Eventually([] { return running.load(); }));
  for (int round = 0; round < 1000; ++round) {
    PauseGame(kPauseInactive);
    ++grants;
    const int before = yields.load();
    ResumeGame(kPauseInactive);
    // Ask again only once the game holds the lock, so that the window thread really waits.
    ASSERT_TRUE(Eventually([before] { return yields.load() > before; })) << "round " << round;
  }
  EXPECT_EQ(StopGameThread(), 1);
  EXPECT_EQ(yieldsWithWaiter.load(), 1000);
  EXPECT_EQ(missed.load(), 0);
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
    ScreenHandles.view = new SurfaceHandle{1, FakeScreen::record, nullptr, 528, 336};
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

// ---- The game thread's body -----------------------------------------------------------------

// After its first flip GameThreadInit reads the cursor images; the packed read yields once,
// which the fake clock counts as a millisecond.
constexpr std::uint32_t kCursorReadMs = 1;

// What the body of a test thread does; set before the thread starts.
struct BodyScript {
  std::uint8_t titleResult = 0;
  // The music of the game the title loads.
  std::int32_t titleMusic = -1;
  // ReturnToTitle is raised at the end of this frame (0: never).
  int returnAtFrame = 0;
  // The state a resumed game must have.
  const GameState* resumed = nullptr;
};
BodyScript script;
std::atomic<int> framesRun;
std::atomic<bool> resumedStateLive;
std::atomic<bool> soundsFreedAfterReturn;

// RunGameThread on a test game whose later systems write into the log.
int RecordedGameBody(int startMode) {
  GameThreadInit();
  worldtest::RecordingWindows windows;
  worldtest::TestGame game;
  game.windowManager = &windows;
  game.titleResult = script.titleResult;
  game.onOpenTitleMenu = [&game] { game.state->BGMNo = script.titleMusic; };
  game.onChangeMap = [&game] {
    const int frame = ++framesRun;
    if (frame == 1 && script.resumed != nullptr) {
      // The frame has advanced the clock once.
      const std::uint32_t time = game.state->Time;
      game.state->Time = script.resumed->Time;
      resumedStateLive =
          time == script.resumed->Time + 256 && qrvtest::SameState(*game.state, *script.resumed);
      game.state->Time = time;
    }
    if (frame == 1) {
      game.state->SE[2] = 9;
      game.state->SEVolume[1] = 5;
      game.state->CursorDispLevel = -2;
    }
    if (frame == script.returnAtFrame) ReturnToTitle = true;
    if (frame == script.returnAtFrame + 1) {
      bool freed = game.state->CursorDispLevel == 0;
      for (int i = 0; i < 4; ++i) {
        freed = freed && game.state->SE[i] == -1 && game.state->SEVolume[i] == 0x10000;
      }
      soundsFreedAfterReturn = freed;
    }
  };
  RunGameThread(game, startMode);
}

class ThreadBodyTest : public GameThreadTest {
 protected:
  ThreadBodyTest() : clockScope_(&clock_) {
    Devices.music = &FakeMusic::object;
    std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
    qrvtools::AddTableEntries(entries, qrvtools::SaveTables());
    qrvtools::WriteDataFolder(sampleData_.Path(), entries);
    ArenaInit();
    EXPECT_TRUE(LoadArchiveTables());
    script = BodyScript{};
    framesRun = 0;
    resumedStateLive = false;
    soundsFreedAfterReturn = false;
    ResumeFailed = false;
  }
  ~ThreadBodyTest() override {
    Devices.music = nullptr;
    ResumeFailed = false;
  }

  // Runs the test body until `frames` frames were shown; returns the thread's code.
  int RunFrames(int startMode, int frames) {
    FakeScreen::quitAtFrame = frames;
    QuitRequested = false;
    EXPECT_TRUE(StartGameThread(startMode, RecordedGameBody));
    // The frame count ends the thread itself; StopGameThread would end it at once.
    EXPECT_TRUE(Eventually([] { return NextThreadMessage(kGameThreadEnded); }));
    return StopGameThread();
  }

  // Slot 0 as a display-mode switch leaves it: a game of its own.
  GameState* WriteSlot0() {
    qrvtools::InstalledTables tables;
    // Cleared in field mode, as a running game's state is: every member's status from the
    // character table.
    qrvtest::RecordingHooks field;
    SetGameHooks(&field);
    GameState* saved = AllocState();
    saved->Clear();
    SetGameHooks(nullptr);
    saved->Dalm = 500;
    saved->BGMNo = 12;
    saved->ActorCount = 2;
    saved->Actor[1].SyncActor = -1;
    WriteSaveFile(0, *saved);
    return saved;
  }

  static Calls Only(const std::vector<std::string>& prefixes) {
    return worldtest::Only(Log().Calls(), prefixes);
  }

  host::FakeClock clock_{5000};
  host::ScopedClock clockScope_;
};

// The time of a logged Flip.
std::uint32_t FlipTime(const std::string& call) {
  const std::size_t at = call.find(" at ");
  return static_cast<std::uint32_t>(std::stoul(call.substr(at + 4)));
}

const std::string kPlayTitle = "Play object QRS00 0";

TEST_F(ThreadBodyTest, AColdStartWaitsFourSecondsPlaysTheTitleMusicThenShowsTheTitle) {
  Settings.EnableMovie = false;
  EXPECT_EQ(RunFrames(0, 2), 1);
  const Calls flips = Only({"Flip"});
  ASSERT_EQ(flips.size(), 3u);
  // The init's flip, then the title's frames after the pause.
  EXPECT_GE(FlipTime(flips[1]) - FlipTime(flips[0]), kCursorReadMs + 4000u);
  EXPECT_LT(FlipTime(flips[1]) - FlipTime(flips[0]), 4100u);
  EXPECT_EQ(Only({"Play", "SetCurClip", "CreateScreen", "OpenTitleMenu", "RunModal"}),
            (Calls{kPlayTitle, "SetCurClip 0,0,640,480", "CreateScreen 640x480 video 1",
                   "OpenTitleMenu mode 0 result 0", "RunModal 3 frozen"}));
  // The quit raised by the second flip ends the thread at that frame's yield.
  EXPECT_EQ(framesRun, 1);
}

TEST_F(ThreadBodyTest, AColdStartWithMoviesSwitchesToTheMovieModeFirst) {
  Settings.EnableMovie = true;
  EXPECT_EQ(RunFrames(0, 1), 1);
  EXPECT_EQ(Only({"Play", "SetCurClip", "CreateScreen", "OpenTitleMenu"}),
            (Calls{"SetCurClip 0,0,640,480", kPlayTitle, "SetCurClip 0,0,640,480",
                   "CreateScreen 640x480 video 1", "OpenTitleMenu mode 0 result 0"}));
  // The logo of the data folder is asked for after the music starts; here none can be made.
  EXPECT_EQ(Only({"Play", "CreateMovie"}),
            (Calls{kPlayTitle, "CreateMovie " + DataFolder + "\\Logo.avi video 1"}));
}

// A logo that plays until a button: the game object's fade takes the movie's step callback.
TEST_F(ThreadBodyTest, AButtonDuringTheLogoFadesWithTheGameObjectsFade) {
  static int renders;
  static int movieObject;
  renders = 0;
  Settings.EnableMovie = true;
  ScreenTable.CreateMovie = [](ScreenRecord*, const char*, bool) {
    Log().Add("CreateMovie");
    return reinterpret_cast<MovieRecord*>(&movieObject);
  };
  ScreenTable.StartMovie = [](MovieRecord*) {
    Log().Add("StartMovie");
    return true;
  };
  ScreenTable.RenderMovie = [](MovieRecord*) {
    ++renders;
    return true;
  };
  ScreenTable.SetVolumeMovie = [](MovieRecord*, std::uint32_t) -> ScreenResult { return 0; };
  InputTable.GetKeyboard = [](InputDevices*, std::uint8_t keys[kKeyboardStateSize]) {
    std::fill(keys, keys + kKeyboardStateSize, std::uint8_t{0});
    if (renders >= 3) keys[kDikReturn] = 0x80;
    return true;
  };
  EXPECT_EQ(RunFrames(0, 1), 1);
  // The fourth frame's poll sees the key; that frame still draws its picture.
  EXPECT_EQ(renders, 4);
  const Calls calls = Only(
      {"CreateMovie", "StartMovie", "SyncPrevFrame", "FadeScreen", "StopMovie", "ReleaseMovie"});
  ASSERT_EQ(calls.size(), 6u) << ::testing::PrintToString(calls);
  EXPECT_EQ(calls[2], "SyncPrevFrame 16,16,528,336");
  EXPECT_TRUE(calls[3].starts_with("FadeScreen callback ")) << calls[3];
  EXPECT_EQ(calls[4], "StopMovie");
  EXPECT_EQ(calls[5], "ReleaseMovie");
}

TEST_F(ThreadBodyTest, ATitleStartPlaysTheMusicWithoutWaiting) {
  EXPECT_EQ(RunFrames(1, 1), 1);
  const Calls flips = Only({"Flip"});
  ASSERT_EQ(flips.size(), 2u);
  EXPECT_LT(FlipTime(flips[1]) - FlipTime(flips[0]), 100u);
  EXPECT_EQ(Only({"OpenTitleMenu", "DrawWindows", "FadeInScreen", "FillScreen", "Play", "RunModal",
                  "SaveAmbientSe", "TransitionCross"}),
            (Calls{"FillScreen back 0 0,0,640,480", "OpenTitleMenu mode 0 result 0", "DrawWindows",
                   "FadeInScreen", "FillScreen back 0 0,0,640,480", kPlayTitle, "RunModal 3 frozen",
                   "DrawWindows"}));
}

TEST_F(ThreadBodyTest, AContinuedGameComesInWithATransitionAndItsMusic) {
  script.titleResult = 1;
  script.titleMusic = 12;
  EXPECT_EQ(RunFrames(1, 1), 1);
  EXPECT_EQ(Only({"RunModal", "SaveAmbientSe", "TransitionCross", "RestoreAmbientSe", "Play"}),
            (Calls{kPlayTitle, "RunModal 3 frozen", "SaveAmbientSe 0", "TransitionCross 8,0,20,-1",
                   "RestoreAmbientSe", std::string("Play object ") + MusicTrackTable[12] + " 0"}));
}

TEST_F(ThreadBodyTest, StartMode2ResumesTheGameOfSlot0) {
  script.resumed = WriteSlot0();
  EXPECT_EQ(RunFrames(2, 2), 1);
  EXPECT_TRUE(resumedStateLive);
  // The field background over the whole back surface (the status panel's parts follow it).
  EXPECT_EQ(Only({"SetCurClip", "CreateScreen", "SetViewPort", "DrawBitmap back 0,0 640x480",
                  "SaveAmbientSe", "ResetScene", "BuildDrawList", "RestoreAmbientSe", "Play",
                  "OpenTitleMenu"}),
            (Calls{"SetCurClip 0,0,640,480", "CreateScreen 528x336 video 1",
                   "CreateScreen 512x320 video 1", "CreateScreen 64x64 video 1",
                   "SetViewPort 16,16,528,336", "DrawBitmap back 0,0 640x480 0,0,640,480",
                   "SaveAmbientSe 1", "ResetScene", "BuildDrawList", "RestoreAmbientSe",
                   std::string("Play object ") + MusicTrackTable[12] + " 0"}));
  EXPECT_EQ(framesRun, 1);
  EXPECT_FALSE(ResumeFailed);
}

TEST_F(ThreadBodyTest, AResumeThatCannotLoadSlot0EndsTheThreadAndKeepsTheSlot) {
  const std::string slot0 = *SaveFileName(0);
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present);
    ResumeFailed = false;
    framesRun = 0;
    Log().Clear();
    FakeScreen::frameFlips = 0;
    std::string bytes;
    if (present) {
      WriteSlot0();
      std::ifstream in(slot0, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
      bytes.resize(bytes.size() / 2);
      std::ofstream(slot0, std::ios::binary | std::ios::trunc) << bytes;
    } else {
      fs::remove(slot0);
    }
    qrvtest::StderrCapture errors;
    EXPECT_EQ(RunFrames(2, 5), 1);
    const std::string text = errors.Text();
    EXPECT_EQ(framesRun, 0);
    EXPECT_TRUE(ResumeFailed);
    EXPECT_NE(text.find("save slot 0 (" + slot0 + ")"), std::string::npos) << text;
    EXPECT_EQ(text.find("qrvwin: cannot resume"), text.rfind("qrvwin: cannot resume")) << text;
    // The damaged file's own line says where its reading stopped; a missing file has none.
    const std::string loadLine = "qrvwin: cannot load " + slot0 + ": save file ends at byte " +
                                 std::to_string(bytes.size()) + " before its end mark\n";
    EXPECT_EQ(text.find(loadLine) != std::string::npos, present) << text;
    EXPECT_EQ(text.find("qrvwin: cannot load"), text.rfind("qrvwin: cannot load")) << text;
    if (present) {
      std::ifstream in(slot0, std::ios::binary);
      const std::string after(std::istreambuf_iterator<char>(in), {});
      EXPECT_EQ(after, bytes);
    } else {
      EXPECT_FALSE(fs::exists(slot0));
    }
  }
}

TEST_F(ThreadBodyTest, AReturnToTitleDeletesSlot0FreesTheSoundsAndShowsTheTitleAgain) {
  WriteSlot0();
  script.returnAtFrame = 2;
  EXPECT_EQ(RunFrames(0, 4), 1);
  EXPECT_FALSE(fs::exists(*SaveFileName(0)));
  EXPECT_TRUE(soundsFreedAfterReturn);
  EXPECT_EQ(framesRun, 3);
  EXPECT_EQ(Only({"ChangeMap", "SaveAmbientSe", "FadeOut", "FadeScreen", "OpenTitleMenu", "Play"}),
            (Calls{kPlayTitle, "OpenTitleMenu mode 0 result 0", "ChangeMap", "ChangeMap",
                   "SaveAmbientSe 1", "FadeOut object 1000 1", "FadeScreen null 0 0",
                   "OpenTitleMenu mode 0 result 0", kPlayTitle, "ChangeMap"}));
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
