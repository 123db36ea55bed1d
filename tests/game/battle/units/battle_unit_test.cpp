// The units' operations on a battle built in arena storage, with a game object over tables
// written on the spot, a field actor table and the game's script engine.
#include "game/battle/units/battle_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/units/enemy_unit.h"
#include "game/battle/units/party_unit.h"
#include "game/battle/units/spirit_unit.h"
#include "game/battle/units/unit_scaling.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/core/world/game_files.h"
#include "game/field/script/script_engine.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"

namespace {

// Field actors take numbers 0 to 5 and battle actors follow, so the unit in slot n is actor 6 + n.
// The first number that no longer names a field actor is 6.
constexpr std::int32_t kUnitFieldActors = 6;
// Where the companions start; any non-zero offsets show a started thread.
constexpr std::int32_t kPostureCode = 0x100;
constexpr std::int32_t kMotionCode = 0x200;

// An effect engine that hands out actors from its own storage while it has some.
class UnitEffectsDouble : public BattleEffects {
 public:
  // Hands out the actors in order and never takes one back, so `given` doubles as the number of
  // allocations a test has caused.
  EffectActor* AllocActor(std::int32_t, std::int32_t) override {
    if (given >= available) return nullptr;
    return reinterpret_cast<EffectActor*>(&actors[given++]);
  }
  // Has to agree with AllocActor: an enemy that finds a single free actor is expected to take
  // none, which it can only decide from the count beforehand.
  std::int32_t CountFree() const override { return available - given; }

  Actor actors[4] = {};
  int available = 4;
  int given = 0;
};

// The game's script engine, owned by the test.
class UnitScriptEngine final : public ScriptEngine {};

// Builds a complete small world for each test: table files in a temporary folder, a game that
// reads them, a script engine, a battle in arena storage and six field actors. Tests add units
// with MakeUnit and then look at actor fields, script threads and the bytes of the field actors.
class BattleUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters from here on. The arena must be ready before the battle is placed in it,
    // and the data folder must be written and its tables loaded before the game is constructed,
    // because the game reads from them.
    ArenaInit();
    std::map<FileId, qrvtools::ArchiveEntry> entries;
    qrvtools::AddTableEntries(entries, qrvtools::SampleTables());
    // The game and its window manager read one chip sheet each; empty ones do.
    for (const FileId sheet : {kSystemChipFile, FileId{0x1033}}) {
      entries[sheet] = qrvtools::ArchiveEntry::Packed({});
    }
    DataFolder = folder_.Path();
    qrvtools::WriteDataFolder(folder_.Path(), entries);
    // A failure here leaves SetUp early with game_ still null, which is why TearDown tests the
    // pointer.
    ASSERT_TRUE(LoadArchiveTables());
    game_ = std::make_unique<Game>();
    engine_.SetCompanionOffsets(kPostureCode, kMotionCode);
    game_->scriptEngine = &engine_;
    engine_.ResetStack();

    // The battle lives in arena memory and is never deleted; resetting the arena in TearDown gives
    // the storage back.
    battle_ = new (ArenaAlloc(sizeof(Battle))) Battle;
    battle_->actorBase = kUnitFieldActors;
    for (int i = 0; i < kUnitFieldActors; ++i) {
      Actor& field = fieldActors_[i];
      std::memset(&field, 0, sizeof(field));
      // Positions differ from actor to actor, so a copy from the wrong index shows. Bit 0x80 is
      // clear in the status 0x31, and hiding the actor makes it 0xB1.
      field.X = 10 + i;
      field.Y = 20 + i;
      field.Z = 2;
      field.Ground = 2;
      field.OldX = 9 + i;
      field.OldY = 19 + i;
      field.OldZ = 1;
      field.Blend = 7;
      field.Color = 0x1234;
      field.ShadowPtn = 3;
      field.PtnNo = 4;
      field.Status = 0x31;
    }
    // The battle's part of the table starts out as null pointers; only the six field entries are
    // filled.
    table_.assign(kUnitFieldActors + kBattleActors, nullptr);
    for (int i = 0; i < kUnitFieldActors; ++i) table_[i] = &fieldActors_[i];
    game_->actors = table_.data();
  }

  void TearDown() override {
    // The global pointer and the game's actor table are cleared before the things they point to go
    // away. The game is destroyed here, while the script engine and the table still exist; the
    // fixture's members would otherwise be destroyed in reverse order, those two first.
    CurrentBattle = nullptr;
    if (game_ != nullptr) game_->actors = nullptr;
    game_.reset();
    ArenaInit();
  }

  // The field actor records as bytes, to show that nothing below the base changed.
  std::vector<std::uint8_t> FieldBytes() const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(fieldActors_);
    return std::vector<std::uint8_t>(bytes, bytes + sizeof(fieldActors_));
  }

  // Creates the unit and enters it in the battle's slot table. The status 0x8091 starts with bit
  // 0x80, hidden, and bit 0x1, own shadow, both set, so tests can see an entrance clear them.
  BattleUnit* MakeUnit(std::int32_t slot, std::int32_t kind) {
    BattleUnit* unit = CreateBattleUnit(slot, kind);
    battle_->units[slot] = unit;
    unit->actor.actor.Status = 0x8091;
    return unit;
  }

  // The argument on top of a started thread's stack: the routine it runs.
  std::int32_t Routine(Actor& actor, int thread) {
    // Index 0 is the top of the stack; a second argument, where a routine has one, is found at
    // index 1.
    return engine_.GetStackValue(actor.Script[thread], 0);
  }

  // A chip set whose pattern 0 holds chips in the given rows, counted from the bottom.
  ChipSet* SheetWithRows(std::initializer_list<int> chipsPerRow) {
    // Cells are numbered column by column, four to a column, so column c in row r is cell c * 4 +
    // r. For {2, 3} the lower row fills cells 0 and 4 and the next row cells 1, 5 and 9, which
    // makes a figure three wide and two high.
    pattern_.fill(ChipPattern{});
    for (auto& pattern : pattern_)
      std::fill(std::begin(pattern.cells), std::end(pattern.cells), kEmptyCell);
    int row = 0;
    for (const int chips : chipsPerRow) {
      for (int column = 0; column < chips; ++column) pattern_[0].cells[column * 4 + row] = 0;
      ++row;
    }
    // The fixture has one sheet, and every call rewrites it. Units given it earlier see the new
    // patterns, so each case has to measure its unit before the next call.
    sheet_.Attach(nullptr, pattern_.data(), 0, static_cast<std::int32_t>(pattern_.size()));
    return &sheet_;
  }

  qrvtest::TempFolder folder_;
  std::unique_ptr<Game> game_;
  UnitScriptEngine engine_;
  Battle* battle_ = nullptr;
  Actor fieldActors_[kUnitFieldActors];
  std::vector<Actor*> table_;
  std::array<ChipPattern, 2> pattern_{};
  ChipSet sheet_;
};

TEST_F(BattleUnitTest, TheFactoryBuildsTheClassOfEachKind) {
  // Kind 0 makes a party member, 2 a spirit, and 1, 3 and 10 an enemy. The kinds 11, -1 and 0xFFFF
  // are unknown: they are reported, and the slot decides instead, giving a party member in slot 2
  // and an enemy in slots 10 and 12.
  const struct {
    std::int32_t slot, kind;
    const char* built;
    bool reported;
  } cases[] = {{0, 0, "party", false}, {4, 2, "spirit", false},    {8, 1, "enemy", false},
               {9, 3, "enemy", false}, {13, 10, "enemy", false},   {10, 11, "enemy", true},
               {2, -1, "party", true}, {12, 0xFFFF, "enemy", true}};
  for (const auto& c : cases) {
    // A new capture for each case keeps one kind's report from counting for the next.
    qrvtest::StderrCapture capture;
    BattleUnit* unit = CreateBattleUnit(c.slot, c.kind);
    const std::string text = capture.Text();
    const char* built = dynamic_cast<PartyUnit*>(unit) != nullptr    ? "party"
                        : dynamic_cast<SpiritUnit*>(unit) != nullptr ? "spirit"
                        : dynamic_cast<EnemyUnit*>(unit) != nullptr  ? "enemy"
                                                                     : "none";
    EXPECT_STREQ(built, c.built) << c.kind;
    EXPECT_EQ(unit->slot, c.slot);
    EXPECT_EQ(unit->CurrentMotion(), -1);
    EXPECT_EQ(!text.empty(), c.reported) << text;
    if (c.reported) {
      EXPECT_NE(text.find("slot " + std::to_string(c.slot)), std::string::npos) << text;
      EXPECT_NE(text.find("kind " + std::to_string(c.kind)), std::string::npos) << text;
    }
  }
}

TEST_F(BattleUnitTest, MotionsAreRefusedToUnitsThatCannotMove) {
  // Each of these flags is enough on its own to refuse a motion. A refusal must also leave thread
  // 1 unstarted and the recorded motion at -1.
  for (const std::uint32_t flag : {0x1u, 0x8u, 0x1000u, 0x8000u}) {
    BattleUnit* unit = MakeUnit(8, 1);
    unit->flags = 0x4 | flag;
    EXPECT_FALSE(unit->PlayMotion(33)) << flag;
    EXPECT_EQ(unit->actor.actor.Script[1].Offset, 0) << flag;
    EXPECT_EQ(unit->CurrentMotion(), -1) << flag;
  }
}

TEST_F(BattleUnitTest, TheRunningMotionIsNotRestartedButAnotherOneIs) {
  BattleUnit* unit = MakeUnit(0, 0);
  unit->flags = 0x2;
  Actor& actor = unit->actor.actor;
  ASSERT_TRUE(unit->PlayMotion(33));
  // Motions run on script thread 1 from the posture companion, with the routine number as
  // argument; the idle motion further down uses thread 0 and the other companion.
  EXPECT_EQ(actor.Script[1].Offset, kPostureCode);
  EXPECT_EQ(Routine(actor, 1), 33);
  EXPECT_EQ(unit->CurrentMotion(), 33);

  // The same routine while thread 1 still runs: refused, the thread untouched.
  actor.Script[1].Offset = kPostureCode + 12;
  EXPECT_FALSE(unit->PlayMotion(33));
  EXPECT_EQ(actor.Script[1].Offset, kPostureCode + 12);

  // Another routine restarts the thread.
  EXPECT_TRUE(unit->PlayMotion(34));
  EXPECT_EQ(actor.Script[1].Offset, kPostureCode);
  EXPECT_EQ(Routine(actor, 1), 34);

  // Once the thread ended the same routine starts again.
  unit->StopMotion(1);
  EXPECT_EQ(unit->CurrentMotion(), -1);
  // The record is set back to 34 by hand while the thread stays stopped. PlayMotion still accepts
  // 34, so it refuses a repeat only if the number matches and the thread is running.
  unit->motion = 34;
  EXPECT_TRUE(unit->PlayMotion(34));

  // The idle thread receives routine 1 and, below it, the argument 1.5 as the whole number 12,
  // eight times its value.
  unit->PlayIdle(1.5f);
  EXPECT_EQ(actor.Script[0].Offset, kMotionCode);
  EXPECT_EQ(Routine(actor, 0), 1);
  EXPECT_EQ(engine_.GetStackValue(actor.Script[0], 1), 12);
}

TEST_F(BattleUnitTest, AColourRequestNeedsAtLeastTheCurrentPriority) {
  BattleUnit* unit = MakeUnit(8, 1);
  std::int32_t* tail = unit->actor.tail;
  unit->RequestColour(0x7C00, 5, 30);
  EXPECT_EQ(tail[BattleActor::kColour], 0x7C00);
  EXPECT_EQ(tail[BattleActor::kColourFrames], 30);
  EXPECT_EQ(tail[BattleActor::kColourPriority], 5);
  // Priority 4 is below the current 5, so neither the colour nor its frame count changes. The
  // equal priority in the next request is enough to replace both, and a frame count of -1 is
  // stored as it is.
  unit->RequestColour(0x03E0, 4, 10);
  EXPECT_EQ(tail[BattleActor::kColour], 0x7C00);
  EXPECT_EQ(tail[BattleActor::kColourFrames], 30);
  unit->RequestColour(0x03E0, 5, -1);
  EXPECT_EQ(tail[BattleActor::kColour], 0x03E0);
  EXPECT_EQ(tail[BattleActor::kColourFrames], -1);
  EXPECT_EQ(tail[BattleActor::kColourPriority], 5);
}

TEST_F(BattleUnitTest, PercentsRoundUpAndAZeroMaximumGivesZero) {
  BattleUnit* unit = MakeUnit(0, 0);
  // Rounding up keeps a unit with any points left from showing 0: 1 of 300 is a third of a percent
  // and gives 1, and 299 of 300 gives 100. A maximum of 0 must not be divided by, even when the
  // value is 5. The last row needs more than 16 bits, as 65535 * 100 is 6553500.
  const struct {
    std::uint16_t value, max;
    std::int32_t percent;
  } cases[] = {{0, 0, 0},      {5, 0, 0},       {0, 300, 0},     {1, 300, 1},
               {150, 300, 50}, {299, 300, 100}, {300, 300, 100}, {65535, 65535, 100}};
  for (const auto& c : cases) {
    unit->stats.SetWord(CharacterStats::kHpWord, c.value);
    unit->stats.SetWord(CharacterStats::kMaxHpWord, c.max);
    unit->stats.SetWord(CharacterStats::kMpWord, c.value);
    unit->stats.SetWord(CharacterStats::kMaxMpWord, c.max);
    EXPECT_EQ(unit->HpPercent(), c.percent) << c.value << "/" << c.max;
    EXPECT_EQ(unit->MpPercent(), c.percent) << c.value << "/" << c.max;
  }
}

TEST_F(BattleUnitTest, WeakestElementIsTheFirstSmallestAffinity) {
  BattleUnit* unit = MakeUnit(8, 1);
  // Element numbers run against the word order: the first affinity is element 3, the second 2 and
  // the last 0. In {3, 1, 1, 4} the second and third tie, and the earlier one wins with 2. If all
  // four are equal there is no weakest, and the answer is 9.
  const struct {
    std::uint16_t affinities[4];
    std::int32_t element;
  } cases[] = {{{2, 2, 2, 2}, 9}, {{3, 1, 1, 4}, 2}, {{0, 5, 5, 5}, 3}, {{5, 5, 5, 0}, 0}};
  for (const auto& c : cases) {
    for (int k = 0; k < 4; ++k)
      unit->stats.SetWord(CharacterStats::kAffinityWord + k, c.affinities[k]);
    EXPECT_EQ(unit->WeakestElement(), c.element);
  }
}

TEST_F(BattleUnitTest, AttackStyleOfAMemberIsItsCharacterUpTo12) {
  BattleUnit* member = MakeUnit(1, 0);
  // The member in slot 1 takes its style from the party entry with the same index. 12 is the last
  // character number with a style; anything above gives -1.
  for (const auto& [who, style] : {std::pair{0, 0}, {5, 5}, {12, 12}, {13, -1}, {0x80, -1}}) {
    game_->state->Party.Who[1] = static_cast<std::uint8_t>(who);
    EXPECT_EQ(member->AttackStyle(), style) << who;
  }
  BattleUnit* enemy = MakeUnit(8, 1);
  // An enemy has no party entry, so its styles come straight from its stats record.
  enemy->stats.SetWord(CharacterStats::kAttackStyleWord, 7);
  enemy->stats.SetWord(CharacterStats::kChantStyleWord, 3);
  EXPECT_EQ(enemy->AttackStyle(), 7);
  EXPECT_EQ(enemy->ChantStyle(), 3);
}

TEST_F(BattleUnitTest, FacingSizeAndEffectIdsByKind) {
  BattleUnit* member = MakeUnit(0, 0);
  member->SetPattern(0x31);
  // The direction sits in bits 1 and 2 of the pattern number. Facing 4 turns 0x31 into 0x35 and
  // keeps the other bits, and facing 7 loses its lowest bit and reads back as 6.
  member->Face(4);
  EXPECT_EQ(member->Pattern(), 0x35);
  EXPECT_EQ(member->Direction(), 4);
  member->Face(7);
  EXPECT_EQ(member->Direction(), 6);
  EXPECT_EQ(member->Width(), 2);
  EXPECT_EQ(member->Height(), 3);
  EXPECT_EQ(member->ChantEffectVariant(), 0);
  EXPECT_EQ(member->ResultEffectId(), 100);
  EXPECT_EQ(MakeUnit(4, 2)->ResultEffectId(), 105);
  auto* enemy = static_cast<EnemyUnit*>(MakeUnit(8, 1));
  EXPECT_EQ(enemy->ResultEffectId(), 100);
  // Only enemies three or four chips wide use a chant effect of their own; narrower ones share
  // variant 0 with the members.
  for (const auto& [width, variant] : {std::pair{2, 0}, {3, 95}, {4, 96}, {1, 0}}) {
    enemy->width = width;
    EXPECT_EQ(enemy->ChantEffectVariant(), variant) << width;
  }
}

TEST_F(BattleUnitTest, HpAndMpChangeByTheGamesRules) {
  BattleUnit* unit = MakeUnit(0, 0);
  unit->stats.SetWord(CharacterStats::kMaxHpWord, 100);
  unit->stats.SetWord(CharacterStats::kHpWord, 40);
  unit->stats.SetWord(CharacterStats::kMaxMpWord, 30);
  unit->stats.SetWord(CharacterStats::kMpWord, 10);
  // Healing stops at the maximum, 40 + 500 giving 100, and damage stops at 0 instead of wrapping
  // the unsigned 16-bit word. MP behaves the same way: 10 + 5 is 15, and spending 20 of those
  // leaves 0.
  unit->HealHp(500);
  EXPECT_EQ(unit->Hp(), 100);
  unit->DamageHp(130);
  EXPECT_EQ(unit->Hp(), 0);
  unit->HealMp(5);
  EXPECT_EQ(unit->Mp(), 15);
  unit->SpendMp(20);
  EXPECT_EQ(unit->Mp(), 0);
  // A negative amount changes nothing.
  unit->SetHp(50);
  unit->DamageHp(-5);
  unit->HealHp(-5);
  EXPECT_EQ(unit->Hp(), 50);
  unit->SetMp(7);
  EXPECT_EQ(unit->Mp(), 7);
  EXPECT_EQ(unit->MaxHp(), 100);
  EXPECT_EQ(unit->MaxMp(), 30);
}

TEST_F(BattleUnitTest, EnemySizeIsMeasuredOnPatternZeroAtTheEntrance) {
  // Width is the widest row, and height reaches up to the highest row that holds a chip, empty
  // rows below it included: {0, 0, 1} is one wide and three high.
  const struct {
    std::initializer_list<int> rows;
    std::int32_t width, height;
  } cases[] = {{{2, 3}, 3, 2}, {{}, 0, 0}, {{0, 0, 1}, 1, 3}, {{4, 1, 1, 1}, 4, 4}};
  for (const auto& c : cases) {
    auto* enemy = static_cast<EnemyUnit*>(MakeUnit(8, 1));
    // The sheet must be in place before BeginEntry, which takes the measurements.
    enemy->actor.actor.actorChips = SheetWithRows(c.rows);
    enemy->BeginEntry(0);
    EXPECT_EQ(enemy->Width(), c.width);
    EXPECT_EQ(enemy->Height(), c.height);
  }
  // A unit without patterns measures 0.
  auto* bare = static_cast<EnemyUnit*>(MakeUnit(9, 1));
  bare->BeginEntry(1);
  EXPECT_EQ(bare->Width(), 0);
  EXPECT_EQ(bare->Height(), 0);
}

TEST_F(BattleUnitTest, TakingOverAFieldActorCopiesItsPlaceAndHidesIt) {
  auto* enemy = static_cast<EnemyUnit*>(MakeUnit(8, 1));
  Actor& own = enemy->actor.actor;
  // The unit keeps its own pattern base and takes the direction from the field actor: 0x10 with
  // the field pattern's 4 becomes 0x14.
  own.PtnNo = 0x10;
  // False means that there is no entrance to wait for, because the unit simply takes the field
  // actor's place.
  EXPECT_FALSE(enemy->BeginEntry(2));
  const Actor& field = fieldActors_[2];
  EXPECT_EQ(own.X, field.X);
  EXPECT_EQ(own.Y, field.Y);
  EXPECT_EQ(own.Z, field.Z);
  EXPECT_EQ(own.Ground, field.Ground);
  EXPECT_EQ(own.OldX, field.OldX);
  EXPECT_EQ(own.OldY, field.OldY);
  EXPECT_EQ(own.OldZ, field.OldZ);
  EXPECT_EQ(own.Blend, 7);
  EXPECT_EQ(own.Color, 0x1234);
  EXPECT_EQ(own.ShadowPtn, 3);
  EXPECT_EQ(own.PtnNo, 0x14);
  EXPECT_EQ(own.Status & 0x80, 0);
  EXPECT_EQ(field.Status, 0xB1);
  // An enemy notes which field actor it hid, so RestoreFieldActors can clear bit 0x80 again and
  // bring 0xB1 back to 0x31. Slots of this list that are not used hold -1.
  EXPECT_EQ(enemy->hiddenFieldActors[0], 2);
  EXPECT_EQ(enemy->hiddenFieldActors[1], -1);
  enemy->RestoreFieldActors();
  EXPECT_EQ(field.Status, 0x31);

  // A member hides without remembering; both field actors at once.
  BattleUnit* member = MakeUnit(0, 0);
  EXPECT_FALSE(member->BeginEntry(3));
  EXPECT_EQ(fieldActors_[3].Status, 0xB1);
  member->HideFieldActors(4, 5);
  EXPECT_EQ(fieldActors_[4].Status, 0xB1);
  EXPECT_EQ(fieldActors_[5].Status, 0xB1);
  // With nothing remembered, a member's restore has no effect and the field actor stays hidden.
  member->RestoreFieldActors();
  EXPECT_EQ(fieldActors_[4].Status, 0xB1);
}

TEST_F(BattleUnitTest, EntryValuesThatNameNoFieldActorTouchNone) {
  // A copy of the raw bytes catches a change in any field of any field actor, not only in those
  // the tests name.
  const std::vector<std::uint8_t> before = FieldBytes();
  // A zone's enemies have no field actor (-1); data may name one beyond the field's.
  auto* zoneEnemy = static_cast<EnemyUnit*>(MakeUnit(8, 1));
  EXPECT_TRUE(zoneEnemy->BeginEntry(-1));
  zoneEnemy->HideFieldActors(-1, -1);
  EXPECT_EQ(zoneEnemy->hiddenFieldActors[0], -1);
  EXPECT_EQ(zoneEnemy->hiddenFieldActors[1], -1);
  auto* farEnemy = static_cast<EnemyUnit*>(MakeUnit(9, 1));
  // A number beyond the field is not treated like -1: it returns false and starts no entrance, yet
  // nothing is copied or hidden.
  EXPECT_FALSE(farEnemy->BeginEntry(500));
  // kUnitFieldActors is the smallest number out of range. Past it begin the battle's own actors,
  // which must not be hidden as if they belonged to the field.
  farEnemy->HideFieldActors(kUnitFieldActors, 500);
  EXPECT_EQ(farEnemy->hiddenFieldActors[0], -1);
  EXPECT_EQ(farEnemy->hiddenFieldActors[1], -1);
  farEnemy->RestoreFieldActors();
  BattleUnit* member = MakeUnit(0, 0);
  member->BeginEntry(500);
  member->HideFieldActors(-1, kUnitFieldActors);
  EXPECT_EQ(FieldBytes(), before);
  // The unit whose number named nothing still shows itself.
  EXPECT_EQ(farEnemy->actor.actor.Status & 0x80, 0);
}

TEST_F(BattleUnitTest, AnEnemyWithoutAFieldActorEntersThroughTheEntranceObject) {
  auto* enemy = static_cast<EnemyUnit*>(MakeUnit(10, 1));
  // Marker 30 serves as the entrance object. Its status starts with 0x80 set, so the entrance has
  // to make it visible, and it then follows actor 6 + 10, the entering unit.
  Actor& object = battle_->markers[30].actor;
  object.Status = 0xA0;
  ASSERT_TRUE(enemy->BeginEntry(-1));
  EXPECT_EQ(object.Priority, 132);
  EXPECT_EQ(object.Status & 0x80, 0);
  EXPECT_NE(object.Status & 0x4000, 0);
  EXPECT_EQ(object.SyncActor, kUnitFieldActors + 10);
  EXPECT_EQ(object.Script[0].Offset, kMotionCode);
  EXPECT_EQ(Routine(object, 0), 267);

  // Busy while the entrance runs; then the entry pose starts on the unit.
  EXPECT_TRUE(enemy->EntryBusy());
  EXPECT_EQ(enemy->actor.actor.Script[0].Offset, 0);
  // Stopping the object's thread stands for the end of the entrance. The EntryBusy call that first
  // finds it ended also starts the unit's entry pose, routine 268, so polling EntryBusy is what
  // moves the entry along.
  engine_.StopActorThreads(object, 0);
  EXPECT_FALSE(enemy->EntryBusy());
  EXPECT_EQ(enemy->actor.actor.Script[0].Offset, kMotionCode);
  EXPECT_EQ(Routine(enemy->actor.actor, 0), 268);

  // Members have no entrance to wait for.
  EXPECT_FALSE(MakeUnit(0, 0)->EntryBusy());
}

TEST_F(BattleUnitTest, WideEnemiesGetTwoShadowsWhenTheEngineHasActors) {
  // Widths three and four each have their own pair of shadow patterns and X offsets: -16 and 0 for
  // three chips, -16 and 16 for four.
  const struct {
    std::initializer_list<int> rows;
    int patterns[2];
    int offsets[2];
  } cases[] = {{{3, 3}, {13, 14}, {-16, 0}}, {{4, 4}, {11, 12}, {-16, 16}}};
  int slot = 8;
  for (const auto& c : cases) {
    UnitEffectsDouble effects;
    battle_->effects = &effects;
    auto* enemy = static_cast<EnemyUnit*>(MakeUnit(slot, 1));
    enemy->actor.actor.actorChips = SheetWithRows(c.rows);
    enemy->BeginEntry(0);
    ASSERT_EQ(effects.given, 2);
    for (int i = 0; i < 2; ++i) {
      const Actor& shadow = effects.actors[i];
      EXPECT_EQ(reinterpret_cast<const Actor*>(enemy->shadowActors[i]), &shadow);
      EXPECT_EQ(shadow.PtnNo, c.patterns[i]);
      EXPECT_EQ(shadow.Vector[0], c.offsets[i]);
      EXPECT_EQ(shadow.Vector[1], 0);
      EXPECT_EQ(shadow.Vector[2], 0);
      EXPECT_EQ(shadow.SyncActor, kUnitFieldActors + slot);
      EXPECT_EQ(shadow.Status & 0xC000, 0xC000);
      EXPECT_EQ(shadow.X, 1);
      EXPECT_EQ(shadow.actorChips, battle_->markerSheet);
    }
    // The unit's own shadow bit, set by MakeUnit, has to go, or it would cast a third shadow.
    EXPECT_EQ(enemy->actor.actor.Status & 0x1, 0);

    // Every frame the shadows take the unit's hidden bits and priority.
    enemy->actor.actor.Status |= 0x82;
    enemy->actor.actor.Priority = 140;
    // Bit 0x100 belongs to the shadow alone. SyncParts copies only the bits in 0x82, so this one
    // must survive both when they are set, 0x182, and when they are cleared, 0x100.
    effects.actors[0].Status |= 0x100;
    enemy->SyncParts();
    EXPECT_EQ(effects.actors[0].Status & 0x182, 0x182);
    EXPECT_EQ(effects.actors[1].Priority, 140);
    enemy->actor.actor.Status &= ~0x82;
    enemy->SyncParts();
    EXPECT_EQ(effects.actors[0].Status & 0x182, 0x100);
    // The effect double ends with this round of the loop, so the battle must not keep its address.
    battle_->effects = nullptr;
    ++slot;
  }
}

TEST_F(BattleUnitTest, WithoutTwoEffectActorsAnEnemyKeepsItsOwnShadow) {
  // The first row has actors to spare but is only two chips wide. The other two are wide enough
  // but find no actor or just one, and a lone shadow is not taken.
  const struct {
    std::initializer_list<int> rows;
    int available;
  } cases[] = {{{2, 2}, 4}, {{3}, 0}, {{4}, 1}};
  int slot = 8;
  for (const auto& c : cases) {
    UnitEffectsDouble effects;
    effects.available = c.available;
    battle_->effects = &effects;
    auto* enemy = static_cast<EnemyUnit*>(MakeUnit(slot++, 1));
    enemy->actor.actor.actorChips = SheetWithRows(c.rows);
    enemy->BeginEntry(0);
    // Two chips wide needs no shadows; with fewer than two free actors none is taken.
    EXPECT_EQ(effects.given, 0);
    EXPECT_EQ(enemy->shadowActors[0], nullptr);
    EXPECT_EQ(enemy->shadowActors[1], nullptr);
    EXPECT_EQ(enemy->actor.actor.Status & 0x1, 0x1);
    // Syncing must also work for a unit whose shadow pointers are both null.
    enemy->SyncParts();
  }
  // The battle's engine has actors to spare: the wide enemy casts the two shadows.
  BattleEffects engine;
  battle_->effects = &engine;
  auto* enemy = static_cast<EnemyUnit*>(MakeUnit(13, 1));
  enemy->actor.actor.actorChips = SheetWithRows({4, 4});
  enemy->BeginEntry(0);
  EXPECT_NE(enemy->shadowActors[0], nullptr);
  EXPECT_NE(enemy->shadowActors[1], nullptr);
  // Exactly two actors leave the engine's general pool.
  EXPECT_EQ(engine.CountFree(), kGeneralEffectActors - 2);
  EXPECT_EQ(enemy->actor.actor.Status & 0x1, 0);
  battle_->effects = nullptr;
}

}  // namespace

namespace {

// Spell-list entry `slot` of a stats record: {magic, weight, uses a day, learn, master}.
void SetUnitSpell(CharacterStats& stats, int slot, std::uint16_t magic, std::uint16_t maxUses) {
  // An entry is five 16-bit words, ten bytes, stored low byte first. The weight is 0 here, and the
  // learn and master values are 1 and 10.
  std::uint8_t* entry = stats.Bytes() + CharacterStats::kSpellOffset + 10 * slot;
  const std::uint16_t words[5] = {magic, 0, maxUses, 1, 10};
  for (int i = 0; i < 5; ++i) {
    entry[2 * i] = static_cast<std::uint8_t>(words[i]);
    entry[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
  }
}

TEST_F(BattleUnitTest, MagicUsesCountInTheDigitOfTheMagicsSlot) {
  BattleUnit* unit = MakeUnit(0, 0);
  std::memset(unit->stats.Bytes(), 0, CharacterStats::kSize);
  // After the memset each entry would name magic 0, so all are marked empty with 0xFFFF before the
  // two real ones are written.
  for (int slot = 0; slot < CharacterStats::kSpellEntries; ++slot)
    SetUnitSpell(unit->stats, slot, 0xFFFF, 0);
  SetUnitSpell(unit->stats, 0, 40, 12);
  SetUnitSpell(unit->stats, 2, 41, 5);
  // Level 20 lies beyond both the learn value 1 and the master value 10, and magic 41 comes out at
  // rank 5.
  unit->stats.SetWord(CharacterStats::kLevelWord, 20);

  EXPECT_EQ(unit->MagicRank(41), 5);
  EXPECT_EQ(unit->MagicUsesLeft(41), 5);
  // Uses are kept as decimal digits in one number, one digit for each spell slot. Magic 41 is in
  // slot 2, the hundreds, so two uses make 200 and leave 5 - 2 = 3.
  unit->CountMagicUse(41);
  unit->CountMagicUse(41);
  EXPECT_EQ(unit->stats.Status().Special, 200u);
  EXPECT_EQ(unit->MagicUsesLeft(41), 3);

  // A magic the unit lacks counts nowhere and has no uses.
  unit->CountMagicUse(77);
  EXPECT_EQ(unit->stats.Status().Special, 200u);
  EXPECT_EQ(unit->MagicUsesLeft(77), -1);
  EXPECT_EQ(unit->MagicRank(77), 0);

  // A full digit stays at 9 instead of carrying into the next slot's count.
  for (int i = 0; i < 11; ++i) unit->CountMagicUse(40);
  // Slot 0 is the units digit. Eleven uses stop at 9, giving 209 with the hundreds untouched, and
  // the uses left are 12 - 9 = 3 although more were counted.
  EXPECT_EQ(unit->stats.Status().Special, 209u);
  EXPECT_EQ(unit->MagicUsesLeft(40), 3);

  // Clearing sets every digit to 0 at once, so magic 40 is back at its full 12.
  unit->ClearMagicUses();
  EXPECT_EQ(unit->stats.Status().Special, 0u);
  EXPECT_EQ(unit->MagicUsesLeft(40), 12);
}

}  // namespace
