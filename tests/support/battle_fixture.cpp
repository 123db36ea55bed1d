/*
 * Runs one battle inside a test by playing a small scene script on a real game object, with the
 * clock, input and screen under the test's control. Load() writes the map and scene into the
 * archive entries, opens the screen, installs the hooks, builds the game and enters the scene;
 * Run() then executes the battle command from the offset Load() found and returns the state before
 * and after. The hooks are plain functions, so they reach the running fixture through static
 * members of Impl. A run that goes on too long is ended by an exception from the present or clock
 * hook, which Run() turns into a test failure.
 */
#include "tests/support/battle_fixture.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <sstream>
#include <utility>

#include "drivers/contracts/input_driver.h"
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/core/audio/music.h"
#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/archive.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "game/core/program/run_pass.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/state/pass_state.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/frame_step.h"
#include "game/core/world/game.h"
#include "game/field/script/scene_data.h"
#include "game/field/script/script_engine.h"
#include "game/menus/notice_window.h"
#include "game/menus/window_manager.h"
#include "host/clock.h"
#include "host/random.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/support/battle_fixture_screen.h"
#include "tools/map_writers/map_text.h"
#include "tools/map_writers/map_writer.h"
#include "tools/scene_writer/scene_source.h"

namespace qrvtest {
namespace {

// Load() stores its entries under these ids and the .scene line in SceneSource() names the three
// map ids, so both sides must use the same constants.
constexpr FileId kFixtureSceneFile = 0x4003;
constexpr FileId kFixtureMapFile = MakeFileId(3, 0x40);
constexpr FileId kFixtureMapChipFile = MakeFileId(3, 0x41);
constexpr FileId kFixtureCompositeFile = MakeFileId(3, 0x42);
constexpr int kDikReturn = 0x1C;
// Past these the battle counts as caught in a loop: the test fails instead of hanging.
constexpr int kMaxPresents = 40000;
// 30 minutes is 1,800,000 ms, measured on the fake clock from Arm(), not in real time.
constexpr std::uint32_t kMaxClockMs = 30u * 60u * 1000u;

// Thrown out of the game's code when the fixture stops a run; caught in Run().
struct FixtureStop {
  std::string why;
};

// The clock of the run: a fake one that ends a run which never stops.
class BoundedClock final : public host::FakeClock {
 public:
  BoundedClock() : FakeClock(5000) {}
  // The base call goes first so that Check() sees the time after this sleep.
  void SleepMs(std::uint32_t ms) override {
    FakeClock::SleepMs(ms);
    Check();
  }
  void Yield() override {
    FakeClock::Yield();
    Check();
  }
  void Arm() {
    start_ = NowMs();
    armed_ = true;
  }
  void Disarm() { armed_ = false; }

 private:
  // The unsigned subtraction stays right if the millisecond counter wraps. The clock disarms
  // itself before it throws, so a sleep during unwinding cannot throw a second time, which would
  // terminate the program.
  void Check() {
    if (armed_ && NowMs() - start_ > kMaxClockMs) {
      armed_ = false;
      throw FixtureStop{"the battle ran past half an hour of clock"};
    }
  }
  std::uint32_t start_ = 0;
  bool armed_ = false;
};

}  // namespace

// Members are built in declaration order and destroyed in reverse: clockScope takes the address of
// clock, so it must stay below it, and game must stay below everything it runs on.
struct BattleFixture::Impl {
  explicit Impl(const std::map<FileId, qrvtools::ArchiveEntry>& entries)
      : globals(entries), clockScope(&clock) {}

  worldtest::HeldLock lock;
  worldtest::WorldGlobals globals;
  BoundedClock clock;
  host::ScopedClock clockScope;
  std::optional<Game> game;
  int presents = 0;
  bool counting = false;
  std::vector<ShownNotice> notices;
  // Compared by address to tell whether the same notice is still up; null means the last counted
  // present showed none.
  const NoticeWindow* lastNotice = nullptr;
  std::uint32_t lastBattleTime = 0;
  BattleFixture* owner = nullptr;

  // The driver tables hold captureless functions, which find the fixture through this pointer. It
  // is the reason two fixtures cannot be alive together.
  static inline Impl* current = nullptr;
  static inline int polls = 0;
  static inline int decideAfter = 0;
  // The pointer the screen reports while a test scripts the input, and the buttons of the
  // current poll.
  static inline POINT scriptedPointer{0, 0};
  static inline bool scriptedLeft = false;
  static inline bool scriptedRight = false;
  // The screen's own pointer functions, kept so that the replacements set in Load() can pass calls
  // on.
  static inline decltype(ScreenTable.GetCurPos) screenGetCurPos = nullptr;
  static inline decltype(ScreenTable.SetCurPos) screenSetCurPos = nullptr;

  // Every present counts and notes the notices on screen.
  static void Presented() {
    Impl* self = current;
    if (self == nullptr || !self->counting) return;
    // The 40,001st counted present stops the run. Counting is switched off before the throw, so
    // later presents return early instead of throwing again.
    if (++self->presents > kMaxPresents) {
      self->counting = false;
      throw FixtureStop{"the battle presented more than " + std::to_string(kMaxPresents) +
                        " frames"};
    }
    self->NoteNotices();
    // Copied only while a battle exists, so the value from its last present survives the battle's
    // end.
    if (CurrentBattle != nullptr && self->game) self->lastBattleTime = self->game->state->Time;
    if (self->owner->onPresent) self->owner->onPresent();
  }

  // Takes the first allocated slot that holds a notice, so one notice is tracked at a time. A
  // notice seen at frames 10, 11 and 12, with one present each, gives a single entry with
  // firstFrame 10, lastFrame 12 and presents 3.
  void NoteNotices() {
    if (!game) return;
    WindowManager& windows = *game->windowManager;
    const NoticeWindow* shown = nullptr;
    for (std::int32_t slot = 0; slot < kWindowSlots && shown == nullptr; ++slot) {
      if (!windows.IsAllocated(slot)) continue;
      shown = dynamic_cast<const NoticeWindow*>(windows.WindowAt(slot));
    }
    if (shown == nullptr) {
      lastNotice = nullptr;
      return;
    }
    const std::uint32_t frame = game->frameCounterA;
    // A window at a new address starts a new entry. One that reuses the last address counts as new
    // only if a present without a notice came between and cleared lastNotice.
    if (shown != lastNotice || notices.empty()) {
      notices.push_back({shown->text() != nullptr ? shown->text() : "", frame, frame, 0});
      lastNotice = shown;
    }
    notices.back().lastFrame = frame;
    ++notices.back().presents;
  }

  // Starts from the fake input table and replaces only the reads and the acquire calls. The
  // keyboard read drives the script; the mouse read reports what that script left.
  static InputDriver Keyboard() {
    InputDriver table = FakeInput::Table();
    table.GetKeyboard = [](InputDevices*, std::uint8_t keys[kKeyboardStateSize]) {
      std::fill_n(keys, kKeyboardStateSize, std::uint8_t{0});
      const int poll = polls++;
      const Impl* self = current;
      const bool noticeUp = self != nullptr && self->lastNotice != nullptr &&
                            !self->notices.empty() && self->notices.back().presents >= decideAfter;
      // Return is down on even polls and up on odd ones, so holding it does not look like one
      // endless press. With decideAfter 3, the first two presents of a notice give no key, and the
      // first even poll after the third does. The test for 0 or more is what makes -1 mean no key,
      // since any present count would pass the comparison alone.
      if (decideAfter >= 0 && noticeUp && (poll & 1) == 0) keys[kDikReturn] = 0x80;
      // Runs after the notice key is set, so a script can add to the keys or clear that one. The
      // buttons start as up in each new record, so a script must set them again at every poll to
      // hold them.
      if (self != nullptr && self->owner->onInput) {
        ScriptedInput in;
        in.poll = poll;
        in.keys = keys;
        in.pointerX = scriptedPointer.x;
        in.pointerY = scriptedPointer.y;
        self->owner->onInput(in);
        scriptedPointer = POINT{in.pointerX, in.pointerY};
        scriptedLeft = in.leftButton;
        scriptedRight = in.rightButton;
      }
      return true;
    };
    // Reports the buttons from the latest keyboard read and no movement; the scripted position
    // travels through ScreenTable.GetCurPos instead.
    table.GetMouse = [](InputDevices*, DIMOUSESTATE* out) {
      *out = DIMOUSESTATE{};
      const Impl* self = current;
      if (self != nullptr && self->owner->onInput) {
        out->rgbButtons[0] = scriptedLeft ? 0x80 : 0;
        out->rgbButtons[1] = scriptedRight ? 0x80 : 0;
      }
      return true;
    };
    table.Acquire = [](InputDevices*) -> std::int32_t { return 0; };
    table.Unacquire = [](InputDevices*) -> std::int32_t { return 0; };
    return table;
  }
};

BattleFixture::BattleFixture(BattleFixtureOptions options) : options_(std::move(options)) {}

// The order matters: the clock is disarmed first because an exception leaving a destructor ends
// the program, the game goes while its screen is still open, and the lock and globals in impl_ go
// last.
BattleFixture::~BattleFixture() {
  BattleTesting = BattleTestHooks{};
  BattleSystem = BattleEntries{};
  CurrentBattle = nullptr;
  if (impl_ != nullptr) {
    impl_->clock.Disarm();
    impl_->game.reset();
    CloseBattleScreen();
    Impl::current = nullptr;
  }
  impl_.reset();
  ReturnToTitle = false;
}

void BattleFixture::SetEntry(FileId id, qrvtools::ArchiveEntry entry) {
  archives_.Set(id, std::move(entry));
}

std::string BattleFixture::MapSource() const {
  // Chips: 0 unused, 1 the ground, 2 the wall. Everything is a blocked wall but the field, whose
  // border row and column stay walls. The map's height 1 is the walking level 2 actors stand at.
  std::string text =
      "chip opaque 0\n"
      "chip opaque 0x0A84\n"
      "chip wall 0x4A52\n"
      "composite 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
      "rect 0 0 128 100 2#1^4\n"
      "rect 1 1 48 32 1^1\n";
  // The test's lines come after both rects, so they can change cells the field has already set.
  return text + options_.mapText + "\n";
}

// Writes the scene as source text for the scene writer. The label "fight" holds the command under
// test, either StartBattle with its arguments or CheckBattleZone, and entry 1 exists so that
// Load() can look up where it was assembled.
std::string BattleFixture::SceneSource() const {
  const StartBattleArgs& c = options_.command;
  std::ostringstream s;
  s << ".scene " << options_.sceneKind << ", " << kFixtureMapFile << ", " << kFixtureMapChipFile
    << ", " << kFixtureCompositeFile << ", 0, 0\n";
  s << ".string \"Field\"\n";
  const std::string place =
      std::to_string(options_.leaderX) + ", " + std::to_string(options_.leaderY) + ", " +
      std::to_string(options_.leaderZ) + ", " + std::to_string(options_.leaderDirection) +
      ", 0, 50, 0, 34, chips, " + "patterns, ";
  // Entry 0 is the way in; entry 1 only names the battle command's offset.
  s << ".entry " << place << "init, init, 0\n";
  s << ".entry " << place << "fight, init, 0\n";
  for (const FieldActorSpec& a : options_.fieldActors) {
    s << ".actor " << a.x << ", " << a.y << ", " << a.z << ", " << a.direction << ", 0, 0, 0, 0\n";
  }
  if (options_.zoneBattle >= 0) {
    s << ".zone " << options_.zoneBattle << ", 0, " << options_.zoneFlag << ", 0\n";
  }
  s << "init: " << (options_.startMapEffects ? "StartMapEffects\n " : "") << "Return\n";
  if (options_.zoneBattle >= 0) {
    s << "fight: CheckBattleZone\n Return\n";
  } else {
    s << "fight: StartBattle " << c.battle << ", " << c.music << ", " << c.victoryMusic << ", "
      << c.defeatMusic << ", " << c.flags;
    for (const std::int16_t p : c.params) s << ", " << p;
    s << "\n Return\n";
  }
  s << "chips: .chips 0, 0x0034\n";
  s << "patterns: .patterns 0, 0x0046\n";
  return s.str();
}

// Does nothing once a game exists. A failed ASSERT returns from this function alone, leaving
// commandOffset_ at -1, which Run() checks for.
void BattleFixture::Load() {
  if (game_ != nullptr) return;
  std::map<FileId, qrvtools::ArchiveEntry> entries = worldtest::GameEntries();
  const qrvtools::MapText map = qrvtools::ParseMapText(MapSource(), ".");
  entries[kFixtureMapFile] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildMapFile(map.spec));
  entries[kFixtureMapChipFile] =
      qrvtools::ArchiveEntry::Packed(qrvtools::BuildMapChipFile(map.chips));
  entries[kFixtureCompositeFile] =
      qrvtools::ArchiveEntry::Packed(qrvtools::BuildCompositeFile(map.composites));
  std::vector<std::uint8_t> scene;
  std::string errors;
  const bool built = qrvtools::BuildSceneFile(SceneSource(), "battle_field.qs", scene, errors);
  ASSERT_TRUE(built) << errors;
  entries[kFixtureSceneFile] = qrvtools::ArchiveEntry::Packed(scene);

  impl_ = std::make_unique<Impl>(archives_.Entries(entries));
  Impl::current = impl_.get();
  // The present and input hooks use owner without a null check, so it is set before they are
  // installed.
  impl_->owner = this;
  Impl::polls = 0;
  Impl::decideAfter = 0;
  // No read may wait for its data: the fixture wrote every entry, so a retry is a test error.
  SetArchiveHooks({.feed = nullptr, .wait = [](std::uint32_t) {
                     throw FixtureStop{"an archive read was retried (a file that cannot be read)"};
                   }});
  InputTable = Impl::Keyboard();
  ASSERT_TRUE(OpenBattleScreen(options_.rgb565, &Impl::Presented, options_.device3D))
      << "the in-process screen did not open";
  // A scripted pointer stands where the script or the game last put it.
  Impl::scriptedPointer = POINT{0, 0};
  Impl::scriptedLeft = Impl::scriptedRight = false;
  // Saved after OpenBattleScreen() has filled the table and before the entries are replaced; saved
  // later, the replacements would call themselves.
  Impl::screenGetCurPos = ScreenTable.GetCurPos;
  Impl::screenSetCurPos = ScreenTable.SetCurPos;
  ScreenTable.GetCurPos = [](ScreenRecord* screen, POINT* out) -> POINT* {
    const Impl* self = Impl::current;
    if (self == nullptr || !self->owner->onInput) return Impl::screenGetCurPos(screen, out);
    *out = Impl::scriptedPointer;
    return out;
  };
  // The point is noted even without a script, so an onInput set later starts from where the game
  // last put the pointer.
  ScreenTable.SetCurPos = [](ScreenRecord* screen, const POINT* point) -> bool {
    if (point != nullptr) Impl::scriptedPointer = *point;
    return Impl::screenSetCurPos(screen, point);
  };
  // The program fills the shared sine table at start; formations and facings turn by it.
  BuildSineTable();
  // Seeded before the game is built, so random draws made while entering the scene repeat from run
  // to run too.
  host::SeedRandom(options_.seed);
  BattleTesting = BattleTestHooks{};
  CurrentBattle = nullptr;

  Game& game = impl_->game.emplace();
  game_ = &game;
  game.SetMode(kModeField);
  GameState& s = *game.state;
  s.Party.Reset();
  // Slots beyond the given party keep 0x80; members past the fourth are ignored.
  for (int slot = 0; slot < 4; ++slot) s.Party.Who[slot] = 0x80;
  for (std::size_t i = 0; i < options_.party.size() && i < 4; ++i) {
    const BattleMember& m = options_.party[i];
    s.Party.Who[i] = static_cast<std::uint8_t>(m.character);
    // The positions stay a permutation, as the game's own swaps keep them.
    for (std::size_t j = 0; j < 4; ++j) {
      // Whoever holds the wanted position gets this member's old one, so this must run before the
      // new position is stored. From positions 0 1 2 3, moving slot 0 to position 2 first gives 0
      // 1 0 3, then 2 1 0 3.
      if (j != i && s.Party.Position[j] == m.position) s.Party.Position[j] = s.Party.Position[i];
    }
    s.Party.Position[i] = static_cast<std::uint8_t>(m.position);
    s.Party.SetCommand(m.character, m.command);
  }
  InstallBattleSystem();
  // After a failure here game_ is set but commandOffset_ is still -1, so Run() reports the fixture
  // as not loaded instead of executing a script.
  try {
    game.EnterScene(static_cast<std::int32_t>(kFixtureSceneFile), 0);
  } catch (const DataError& error) {
    ADD_FAILURE() << "entering the scene read entry 0x" << std::hex << error.fileId << std::dec
                  << ": " << error.reason;
    return;
  } catch (const FixtureStop& stop) {
    ADD_FAILURE() << "entering the scene: " << stop.why;
    return;
  }
  commandOffset_ = game.sceneData->View().Entry(1).initScript;
  // The scene sets the field music; the test's numbers come after it.
  s.BGMNo = options_.bgm;
  s.BattleBGMNo = options_.battleBgm;
  s.WinBGMNo = options_.winBgm;
  s.LoseBGMNo = options_.loseBgm;
  // The field's music is playing when the script starts the battle.
  MusicManager.Play(s.BGMNo, true);
}

Game& BattleFixture::game() { return *game_; }
GameState& BattleFixture::state() { return *game_->state; }

// Load() resets this to 0, so a call made before it has no effect.
void BattleFixture::DecideAfterNoticePresents(int presents) { Impl::decideAfter = presents; }

// Notes the state, executes the command on a fresh script thread, and reads the state again even
// when the run was stopped, so a failed test still gets its numbers.
BattleRunResult BattleFixture::Run() {
  Load();
  BattleRunResult run;
  if (game_ == nullptr || commandOffset_ < 0) {
    ADD_FAILURE() << "the battle fixture did not load";
    return run;
  }
  Game& game = *game_;
  ScriptEngine& engine = *game.scriptEngine;
  run.arenaBefore = ArenaAlloc(0);
  run.actorsBefore = game.actors;
  run.drawListBefore = game.drawList;
  run.actorCountBefore = game.actorCount;
  ReturnToTitle = false;
  const std::uint32_t timeBefore = game.state->Time;
  const std::uint32_t clockBefore = host::NowMs();
  // Cleared after Load() so that the field music started there does not show up in MusicCalls().
  Log().Clear();
  impl_->presents = 0;
  // The poll counter is not reset here, so ScriptedInput::poll keeps counting across several runs
  // of one fixture.
  impl_->notices.clear();
  impl_->lastNotice = nullptr;
  impl_->counting = true;
  impl_->clock.Arm();
  // A command that does not write the register leaves -1 in the result.
  engine.result = -1;
  ScriptThread thread{};
  ScriptThread::Init(&thread, commandOffset_, 0, 0);
  // Actor 0 is the leader, on whose behalf the command runs.
  thread.Actor = 0;
  engine.selfActor = 0;
  std::int32_t registers[4] = {};
  try {
    engine.Execute(thread, registers);
  } catch (const DataError& error) {
    ADD_FAILURE() << "the battle read entry 0x" << std::hex << error.fileId << std::dec << ": "
                  << error.reason;
  } catch (const FixtureStop& stop) {
    ADD_FAILURE() << stop.why;
  }
  // An exception can leave the game's code at a point where it has released the shared lock. The
  // fixture must own it for its whole life, so it is taken back before the game's state is read.
  if (!SharedLock.IsHeldByCurrentThread()) SharedLock.Lock();
  impl_->clock.Disarm();
  impl_->counting = false;
  run.result = engine.result;
  run.arenaAfter = ArenaAlloc(0);
  run.currentBattleAfter = CurrentBattle;
  run.actorsAfter = game.actors;
  run.drawListAfter = game.drawList;
  run.actorCountAfter = game.actorCount;
  run.presents = impl_->presents;
  run.gameTimeElapsed = game.state->Time - timeBefore;
  run.clockMsElapsed = host::NowMs() - clockBefore;
  run.titleRequested = ReturnToTitle;
  run.notices = impl_->notices;
  run.lastBattleTime = impl_->lastBattleTime;
  return run;
}

std::vector<std::string> BattleFixture::MusicCalls() {
  return worldtest::Logged({"Play ", "FadeOut ", "Stop "});
}

std::string BattleFixture::PlayLoopedCall(std::int32_t track) {
  return worldtest::PlayLooped(track);
}

// Outside Run() the counting and the clock limit are off, so this frame does not call onPresent or
// add to the results.
void BattleFixture::FieldFrame() {
  bool draw = true;
  FrameStep(draw);
}

}  // namespace qrvtest
