// The battle's frames on a game object over a small data folder: the outcome test, the
// modal notices and the freeze of frame counter B.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/hud/battle_hud.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/data/data_records.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "game/core/state/game_state.h"
#include "game/core/state/pass_state.h"
#include "game/core/world/game.h"
#include "game/core/world/game_files.h"
#include "game/menus/window_manager.h"
#include "host/clock.h"
#include "tests/support/recording_screen.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"

namespace {

// The window manager's frame chips.
constexpr FileId kWindowFrameChips = 4147;

// Everything a game object reads at its construction: the tables, the system chips and the
// window frames.
std::map<FileId, qrvtools::ArchiveEntry> FrameTestEntries() {
  std::map<FileId, qrvtools::ArchiveEntry> entries;
  qrvtools::AddTableEntries(entries, qrvtools::SampleTables());
  for (const FileId chips : {kSystemChipFile, kWindowFrameChips}) {
    entries[chips] = qrvtools::ArchiveEntry::Packed(std::vector<std::uint8_t>(832 * 4, 0));
  }
  // The system sounds, silent: a word, the format, the byte size, 64 samples.
  std::vector<std::uint8_t> silent(12 + 128, 0);
  // The header words are little-endian, so setting the low byte is enough: format 1 at offset 4,
  // size 128 at offset 8, which is 64 samples of two bytes.
  silent[4] = 1;
  silent[8] = 128;
  for (FileId id = 0x7000; id <= 0x7010; ++id) entries[id] = qrvtools::ArchiveEntry::Raw(silent);
  return entries;
}

// The input library: nothing is touched until `stickDownFromPoll` polls of the stick have
// passed; from then on button 0 (decide) is held.
std::int32_t stickPolls = 0;
// Sound ids in the order they were played. It sits at file level so that the plain function given
// to the mixer can reach it; the fixture empties it before each test.
std::vector<std::int32_t> framePlayed;

void RecordFrameSound(std::int32_t id, bool) { framePlayed.push_back(id); }
std::int32_t stickDownFromPoll = -1;

// Keyboard and mouse report success with nothing pressed, so the stick alone can supply a decide.
InputDriver QuietInput() {
  InputDriver table;
  table.GetKeyboard = [](InputDevices*, std::uint8_t keys[kKeyboardStateSize]) {
    std::fill(keys, keys + kKeyboardStateSize, std::uint8_t{0});
    return true;
  };
  table.GetMouse = [](InputDevices*, DIMOUSESTATE* out) {
    *out = DIMOUSESTATE{};
    return true;
  };
  table.GetStick = [](InputDevices*, DIJOYSTATE* out) {
    *out = DIJOYSTATE{};
    // The stick is read twice a poll.
    const std::int32_t poll = stickPolls++ / 2;
    // Integer division pairs the reads: reads 10 and 11 are both poll 5. A negative
    // stickDownFromPoll means the button is never pressed, and 0x80 is the high bit DirectInput
    // sets for a held button.
    if (stickDownFromPoll >= 0 && poll >= stickDownFromPoll) out->rgbButtons[0] = 0x80;
    return true;
  };
  return table;
}

// Runs one battle on a real game object over a temporary data folder, with recorded screen calls,
// scripted input and a fake clock. The drivers, settings and arena are globals, so each test sets
// them up again before the game is built.
class BattleFrameTest : public ::testing::Test {
 protected:
  BattleFrameTest() : clockScope_(&clock_) {
    ScreenTable = screen_.Table();
    InputTable = QuietInput();
    stickPolls = 0;
    stickDownFromPoll = -1;
    framePlayed.clear();
    Mixer.SetPlayObserver(&RecordFrameSound);
    ScreenHandles = ScreenHandleSet{};
    Settings = SettingsRecord{};
    ApplyConfiguredFrame();
    ArenaInit();
    SetArchiveHooks({});
    // The folder has to be written and DataFolder pointed at it before the archive tables load,
    // and those must be loaded before the game object reads its files.
    qrvtools::WriteDataFolder(data_.Path(), FrameTestEntries());
    DataFolder = data_.Path();
    EXPECT_TRUE(LoadArchiveTables());
    SharedLock.Lock();
    game_.emplace();
    // The battle is placed in arena memory, so ArenaInit must have run by now. The fixture holds a
    // bare pointer and does not delete it.
    battle_ = new (ArenaAlloc(sizeof(Battle))) Battle;
  }
  ~BattleFrameTest() override {
    // Cleared before the game goes, so that no global still points at this test's battle during
    // the teardown.
    CurrentBattle = nullptr;
    game_.reset();
    if (SharedLock.IsHeldByCurrentThread()) SharedLock.Unlock();
    ScreenTable = {};
    InputTable = {};
    Mixer.SetPlayObserver(nullptr);
  }

  std::int32_t Flips() const {
    return static_cast<std::int32_t>(screen_.CallsStartingWith("Flip").size());
  }

  Game& game() { return *game_; }

  // Members are built in declaration order: the clock has to stand before clockScope_, which takes
  // its address, and it is destroyed after the scope.
  host::FakeClock clock_{5000};
  host::ScopedClock clockScope_;
  qrvtest::RecordingScreen screen_;
  qrvtest::TempFolder data_;
  // Optional, so that the constructor body can prepare the globals first and the destructor can
  // drop the game while the driver tables are still filled.
  std::optional<Game> game_;
  Battle* battle_ = nullptr;
};

TEST_F(BattleFrameTest, BothSidesWithoutStandingUnitsIsADefeatAfterOneSecondOfClock) {
  EXPECT_EQ(battle_->CountStanding(kPlayerSide), 0);
  EXPECT_EQ(battle_->CountStanding(kEnemySide), 0);
  // A test that asks for a short outcome gets the same result after one frame's clock.
  for (const auto& [shortOutcome, clock] : {std::pair{false, 15360u}, std::pair{true, 256u}}) {
    BattleTesting.shortOutcome = shortOutcome;
    const std::uint32_t start = game().state->Time;
    EXPECT_EQ(battle_->CheckOutcome(), 2) << shortOutcome;
    EXPECT_EQ(game().state->Time - start, clock) << shortOutcome;
  }
  // The odd frame left the half-rate pacing on a frame without a draw.
  BattleTesting = BattleTestHooks{};
  // The pacing is static and outlives this battle, so it would otherwise carry over into the next
  // test in the process.
  Battle::ResetFramePacing();
}

TEST_F(BattleFrameTest, ANoticeEndsOnDecideAndPlaysItsCloseSound) {
  stickDownFromPoll = 5;
  // The call runs its own frames and returns when the notice closes. With a length of 0 it
  // outlasts the quiet polls and waits for the button.
  battle_->ShowMessage("notice", 0, true);
  // Polls 0..4 saw nothing; the sixth frame's poll saw decide.
  EXPECT_EQ(stickPolls / 2, 6);
  EXPECT_EQ(WindowManager::Instance()->modalCount, 0);
  EXPECT_EQ(framePlayed, std::vector<std::int32_t>{0x7004});
}

TEST_F(BattleFrameTest, ATimedNoticeEndsAfterItsFramesOfCounterA) {
  const std::uint32_t start = game().frameCounterA;
  battle_->ShowMessage("notice", 120, false);
  // The length is in frames, so 120 of them move the counter by 120 * 256 = 30720.
  EXPECT_EQ(game().frameCounterA - start, 120u * 256);
  EXPECT_TRUE(framePlayed.empty());
  // Decide ends a timed notice early.
  stickDownFromPoll = stickPolls / 2 + 3;
  const std::uint32_t early = game().frameCounterA;
  battle_->ShowMessage("notice", 120, false);
  // The poll count runs on from the first notice, so the press was set relative to it: three quiet
  // polls and the pressed one make four frames, 1024 on the counter.
  EXPECT_EQ(game().frameCounterA - early, 4u * 256);
  // No text, no notice.
  const std::uint32_t none = game().frameCounterA;
  // Decide is still held and the close sound is requested, yet without text no frame runs and
  // nothing plays.
  battle_->ShowMessage(nullptr, 120, true);
  EXPECT_EQ(game().frameCounterA, none);
  EXPECT_TRUE(framePlayed.empty());
}

TEST_F(BattleFrameTest, FrameCounterBStandsWhileItsFreezeWordIsSet) {
  EXPECT_EQ(game().frameCounterBFreeze, 0);
  const std::uint32_t a = game().frameCounterA;
  const std::uint32_t b = game().frameCounterB;
  const std::uint32_t time = game().state->Time;
  // The argument decides whether the game's Time advances: with false both frame counters move by
  // 256 and Time stands still.
  battle_->FrameUpdate(false);
  EXPECT_EQ(game().frameCounterA - a, 256u);
  EXPECT_EQ(game().frameCounterB - b, 256u);
  EXPECT_EQ(game().state->Time, time);

  game().frameCounterBFreeze = 1;
  battle_->FrameUpdate(true);
  // The differences are taken from the start of the test, so A shows two frames while B still
  // shows the one before the freeze. Time moves on, so the freeze holds back B alone.
  EXPECT_EQ(game().frameCounterA - a, 512u);
  EXPECT_EQ(game().frameCounterB - b, 256u);
  EXPECT_EQ(game().state->Time - time, 256u);
}

TEST_F(BattleFrameTest, HalfRateFramesDrawEveryOtherCall) {
  struct Case {
    std::int32_t step;
    std::int32_t divisor;
    std::int32_t flips;
    std::int64_t budget;
  };
  // Six calls with step 2 flip three times. The budget fits step * 256 / divisor: 2 * 256 / 1 =
  // 512, and with divisor 2 it is back to 256.
  for (const Case& c : {Case{1, 1, 6, 256}, Case{2, 1, 3, 512}, Case{2, 2, 3, 256}}) {
    Settings.frame.divisor = c.divisor;
    // Drops the calls of the previous case, including its extra closing frame, so that the count
    // covers these six calls alone.
    screen_.Clear();
    for (int i = 0; i < 6; ++i) battle_->FramePresent(c.step);
    const auto flips = screen_.CallsStartingWith("Flip");
    ASSERT_EQ(static_cast<std::int32_t>(flips.size()), c.flips) << c.step << " " << c.divisor;
    EXPECT_EQ(flips[0].args[2], qrvtest::Int(c.budget));
    // A half-rate run leaves the next call to draw.
    battle_->FramePresent(1);
  }
}

TEST_F(BattleFrameTest, TheWayOutKeepsWhatABattleMayChangeAndPutsTheRestBack) {
  GameState& live = *game().state;
  ItemCopy item{};
  ASSERT_TRUE(game().GetItemAt(item, 0));
  live.Dalm = 100;
  live.Turel = 5;
  live.GlobalFlag[7] = 0;
  live.SystemFlag = 0;
  // The snapshot is taken after the starting values are set and before the changes below, so it
  // holds Dalm 100, Turel 5 and no flags.
  battle_->backupState = AllocState();
  battle_->backupState->CopyFrom(live);

  live.Dalm = 900;
  live.GlobalFlag[7] = 1;
  live.Turel = 77;
  ASSERT_TRUE(live.Inventory.Add(item.key, 3, false));
  // Both bits are absent from the snapshot: 4 survives because it is kept from the live state,
  // while 1 is removed, turning 5 into 4.
  live.SystemFlag |= 4 | 1;
  battle_->RestoreGameState();

  EXPECT_EQ(live.Dalm, 100);
  EXPECT_EQ(live.GlobalFlag[7], 0);
  EXPECT_EQ(live.Turel, 77);
  EXPECT_EQ(live.Inventory.Count(item.key), 3);
  // The blank field stays; the battle's own flag goes.
  EXPECT_EQ(live.SystemFlag, 4u);
}

TEST_F(BattleFrameTest, TheFieldsActorTableComesBackAndTheBattleEnds) {
  Actor* fieldTable[128] = {};
  Actor* fieldList[128] = {};
  Actor* battleTable[128 + kBattleActors] = {};
  Actor* battleList[128 + kBattleActors] = {};
  fieldTable[0] = &game().state->Actor[0];
  game().SwapActorTable(fieldTable);
  game().SwapDrawList(fieldList);
  game().actorCount = 1;
  // One field actor occupies index 0, so the battle's actors start at 1; the restore brings both
  // actor counts back to this number.
  battle_->actorBase = 1;
  // SwapActorTable hands back the table it replaces, so the field's own table and draw list are
  // what gets saved here.
  battle_->savedActorTable = game().SwapActorTable(battleTable);
  battle_->savedDrawList = game().SwapDrawList(battleList);
  game().actorCount = 1 + kBattleActors;
  game().state->ActorCount = 1 + kBattleActors;
  battle_->hud = new (ArenaAlloc(sizeof(BattleHud))) BattleHud;

  battle_->RestoreActorTable();
  EXPECT_EQ(game().actors, fieldTable);
  EXPECT_EQ(game().drawList, fieldList);
  EXPECT_EQ(game().actorCount, 1);
  EXPECT_EQ(game().state->ActorCount, 1);
  // The field's draw list was all null until now, so this entry shows that the restore fills it
  // again from the actor table.
  EXPECT_EQ(fieldList[0], fieldTable[0]);
  EXPECT_EQ(battle_->hud, nullptr);
  EXPECT_EQ(CurrentBattle, nullptr);
}

}  // namespace
