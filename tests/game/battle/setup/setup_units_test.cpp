/*
 * Runs the battle set-up on a small archive made in memory and checks the units, actors and
 * commands it leaves. The entry builders write sample tables, one battle, its enemy kinds and a
 * spirit record; the fixture loads them, places a leader and a party of two, and its Set method
 * reads the kinds and creates the units. Tests change the game first if they need to, call Set,
 * and then look at the battle and at the game's actor table, which the set-up replaces. A derived
 * fixture repeats this with unit kinds that have no class.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/setup/battle_setup.h"
#include "game/battle/units/battle_unit.h"
#include "game/battle/units/enemy_unit.h"
#include "game/battle/units/party_unit.h"
#include "game/core/base/arena.h"
#include "game/core/base/byte_fields.h"
#include "game/core/data/data_records.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"

namespace {

// Kind k of the battle uses this file number plus k. Kind 1 has none, so the number after this one
// gets no archive entry.
constexpr std::uint16_t kFirstKindFile = 0x2100;
constexpr int kSetupFieldActors = 5;
// The stride through the character table. With a wrong value the kind and sprite words would be
// written into the middle of other fields.
constexpr std::size_t kCharacterRecordSize = 868;

// Byte offset of a stats word.
constexpr std::size_t WordAt(int word) { return 2 * static_cast<std::size_t>(word); }

// An enemy kind record of unit kind 1 (unless said) without sprites.
std::vector<std::uint8_t> SetupKindRecord(std::uint16_t level, const char* name,
                                          std::uint16_t unitKind = 1) {
  // The two sprite words need the explicit empty value, since the zero fill does not mean "no
  // file".
  std::vector<std::uint8_t> bytes(CharacterStats::kSize, 0);
  StoreU16(&bytes[WordAt(0)], level);
  StoreU16(&bytes[WordAt(1)], 500);  // maximum HP before scaling
  StoreU16(&bytes[WordAt(34)], unitKind);
  StoreU16(&bytes[WordAt(35)], kRecordNone);
  StoreU16(&bytes[WordAt(36)], kRecordNone);
  // Copies the name without its NUL and relies on the zero fill to end it. The length is not
  // checked, so a name must fit between the name offset and the end of the record.
  std::memcpy(&bytes[CharacterStats::kNameOffset], name, std::strlen(name));
  return bytes;
}

// The spirit record: grade 0, no sprites.
std::vector<std::uint8_t> SetupSpiritRecord() {
  std::vector<std::uint8_t> bytes(kSpiritRecordSize, 0);
  // Word 34 is the unit kind: 2 for the spirit, where the enemies here have 1 and the characters
  // 0.
  StoreU16(&bytes[WordAt(34)], 2);
  StoreU16(&bytes[WordAt(35)], kRecordNone);
  StoreU16(&bytes[WordAt(36)], kRecordNone);
  return bytes;
}

// Battle 0: four kinds (kind 1 without a record) expecting a party of four; placements for
// slots 8 (kind 0), 9 (empty), 10 (kind 2), 11 (index 7), 12 (kind 1: no record), 13 (kind 3).
qrvtools::BattleSpec SetupBattle() {
  qrvtools::BattleSpec battle;
  battle.words[kRecordPartySize] = 4;
  const std::uint16_t files[4] = {kFirstKindFile, kRecordNone, kFirstKindFile + 2,
                                  kFirstKindFile + 3};
  // These levels, not those in the kind records, are the ones the set-up lowers. Kind 3 shows the
  // difference: its own record says 0, the battle says 3.
  const std::uint16_t levels[4] = {10, 9, 2, 3};
  for (int k = 0; k < 4; ++k) {
    battle.words[kRecordKindFiles + k] = files[k];
    battle.words[kRecordKindLevels + k] = levels[k];
  }
  const std::uint16_t kinds[6] = {0, kRecordNone, 2, 7, 1, 3};
  // Slot 8 + k stands at column 20 + 3k, row 12, height 2. For k = 5 that is column 35, and the
  // direction 13 counts as 13 & 7 = 5.
  for (int k = 0; k < 6; ++k) {
    std::uint16_t* placement = &battle.words[kRecordPlacements + k * kPlacementWords];
    placement[0] = static_cast<std::uint16_t>(20 + 3 * k);
    placement[1] = 12;
    placement[2] = 2;
    placement[3] = static_cast<std::uint16_t>(8 + k);  // only the low 3 bits count
    placement[4] = kinds[k];
  }
  return battle;
}

// With `outOfRange`, character 2 and enemy kind 3 name unit kinds no class exists for.
std::map<FileId, qrvtools::ArchiveEntry> SetupEntries(bool outOfRange = false) {
  qrvtools::TableSet tables = qrvtools::SampleTables();
  // The characters fight as kind 0 without sprite files of their own.
  for (std::size_t c = 0; c * kCharacterRecordSize < tables.characters.size(); ++c) {
    char* record = &tables.characters[c * kCharacterRecordSize];
    // Character 2 stands in party slot 1, so this bad kind reaches a unit that the set-up really
    // builds. 99 stays readable in the message the test looks for.
    const std::uint16_t kind = outOfRange && c == 2 ? 99 : 0;
    StoreU16(reinterpret_cast<std::uint8_t*>(record + WordAt(34)), kind);
    StoreU16(reinterpret_cast<std::uint8_t*>(record + WordAt(35)), kRecordNone);
    StoreU16(reinterpret_cast<std::uint8_t*>(record + WordAt(36)), kRecordNone);
  }
  // The sole battle written gets number 0, the one Set asks for.
  const qrvtools::BattleSpec battles[] = {SetupBattle()};
  tables.battles = qrvtools::WriteBattleTable(battles);

  std::map<FileId, qrvtools::ArchiveEntry> entries;
  qrvtools::AddTableEntries(entries, tables);
  // No test here looks at pixels, so a single zeroed chip is enough for each of these sheets.
  const std::vector<std::uint8_t> oneChip(sizeof(SpriteChip), 0);
  entries[0x1007] = qrvtools::ArchiveEntry::Packed(oneChip);  // system chips
  entries[4147] = qrvtools::ArchiveEntry::Packed(oneChip);    // window frames
  entries[kFirstKindFile] = qrvtools::ArchiveEntry::Packed(SetupKindRecord(10, "Slime"));
  entries[kFirstKindFile + 2] = qrvtools::ArchiveEntry::Packed(SetupKindRecord(2, "Bat"));
  entries[kFirstKindFile + 3] =
      qrvtools::ArchiveEntry::Packed(SetupKindRecord(0, "Mole", outOfRange ? 0xFFFF : 1));
  entries[kSpiritRecordFile] = qrvtools::ArchiveEntry::Packed(SetupSpiritRecord());
  // The spirit's dismissal sound: one silent mono sample {0, format 1, 2 bytes}.
  std::vector<std::uint8_t> silence(14, 0);
  // Twelve header bytes and two sample bytes make up the 14; the sample itself keeps the zero
  // fill.
  StoreU32(&silence[4], 1);
  StoreU32(&silence[8], 2);
  entries[MakeFileId(7, 0x18B)] = qrvtools::ArchiveEntry::Raw(silence);
  return entries;
}

// A game with a few field actors, the leader at (30, 20, 2) facing right, and a battle in
// arena storage ready for its set-up.
class SetupUnitsTest : public ::testing::Test {
 protected:
  SetupUnitsTest() : SetupUnitsTest(false) {}
  // The archive contents are chosen here because the globals are built before the constructor body
  // runs. A derived fixture therefore picks the other set through this argument.
  explicit SetupUnitsTest(bool outOfRange) : globals_(SetupEntries(outOfRange)) {
    GameState& state = *game_.state;
    for (int i = 0; i < kSetupFieldActors; ++i) {
      game_.InitActor(state.Actor[i], 10 + i, 10, 2, 0, 0, 0);
      fieldTable_[i] = &state.Actor[i];
    }
    // Actor 0 is the leader, so its place from the loop, (10, 10), is replaced by (30, 20), where
    // the party units are expected to start.
    game_.InitActor(state.Actor[0], 30, 20, 2, 5, 0, 1);
    game_.actors = fieldTable_;
    game_.drawList = fieldDrawList_;
    game_.actorCount = kSetupFieldActors;
    state.ActorCount = kSetupFieldActors;
    // Two members against the four the battle expects lower enemy levels by two. Slot 1 holds
    // character 2, so a mix-up of slot and character numbers would show.
    for (std::uint8_t& who : state.Party.Who) who = Party::kEmptySlot;
    state.Party.Who[0] = 0;
    state.Party.Who[1] = 2;
    game_.markChips = &markChips_;
  }
  // The global battle pointer must not outlive the test, whose battle lies in arena storage and is
  // never deleted here.
  ~SetupUnitsTest() override { CurrentBattle = nullptr; }

  // Sets the scene kind before anything is built, since the set-up depends on it. Effects and
  // marker sheet are in place before the units are created. Each call makes a new battle, so a
  // test can go through several scene kinds.
  Battle& Set(std::uint32_t sceneKind) {
    game_.sceneKind = sceneKind;
    battle_ = new (ArenaAlloc(sizeof(Battle))) Battle;
    battle_->effects = ArenaNew<BattleEffects>();
    battle_->markerSheet = &markerSheet_;
    battle_->battleId = 0;
    const BattleRecord& record = *game_.GetBattleRecord(0);
    // The kinds come first because enemy units take their levels and sheets from them.
    battle_->ReadEnemyKinds(record);
    battle_->CreateUnits(record);
    return *battle_;
  }

  static std::uint16_t Level(const CharacterStats& stats) {
    return stats.Word(CharacterStats::kLevelWord);
  }

  // Declared before the game so that it is built first and destroyed last.
  worldtest::WorldGlobals globals_;
  Game game_;
  // Entries past the five field actors stay null. The set-up must copy the used ones into its
  // larger table and keep this one's address.
  Actor* fieldTable_[kMaxActors] = {};
  Actor* fieldDrawList_[kMaxActors] = {};
  ChipSet markChips_;
  ChipSet markerSheet_;
  Battle* battle_ = nullptr;
};

TEST_F(SetupUnitsTest, APartyOfTwoAgainstABattleForFourMeetsEnemiesTwoLevelsLower) {
  Battle& battle = Set(0);
  EXPECT_EQ(Level(battle.enemyKinds[0]), 8);
  EXPECT_EQ(Level(battle.enemyKinds[1]), 0);  // no record
  EXPECT_EQ(Level(battle.enemyKinds[2]), 0);
  // Battle level 3 less 2. Using the kind record's own level 0 would give 0 here.
  EXPECT_EQ(Level(battle.enemyKinds[3]), 1);
  // Slot 8 holds kind 0 and slot 10 kind 2, so each unit has the lowered level of its kind.
  EXPECT_EQ(Level(battle.units[8]->stats), 8);
  EXPECT_EQ(Level(battle.units[10]->stats), 0);
  EXPECT_EQ(battle.enemySheets[1], nullptr);
  EXPECT_NE(battle.enemySheets[0], nullptr);
}

TEST_F(SetupUnitsTest, UnitsAndMarkersFollowTheFieldActorsInTheEnlargedTable) {
  // Fetched before the set-up, which puts another table in its place and keeps this pointer in the
  // battle.
  Actor** fieldTable = game_.actors;
  Battle& battle = Set(0);
  EXPECT_EQ(battle.GetActorBase(), kSetupFieldActors);
  EXPECT_EQ(battle.savedActorTable, fieldTable);
  EXPECT_EQ(battle.savedDrawList, fieldDrawList_);
  EXPECT_EQ(game_.actorCount, kSetupFieldActors + kBattleActors);
  EXPECT_EQ(game_.state->ActorCount, kSetupFieldActors + kBattleActors);
  ASSERT_NE(game_.actors, fieldTable);
  for (int i = 0; i < kSetupFieldActors; ++i) EXPECT_EQ(game_.actors[i], fieldTable_[i]) << i;
  for (int s = 0; s < kBattleSlots; ++s) {
    // The table points at the actors inside the units instead of at copies, so a change to a
    // unit's actor is seen through the table too.
    EXPECT_EQ(game_.actors[kSetupFieldActors + s], &battle.units[s]->actor.actor) << s;
  }
  for (int k = 0; k < kBattleMarkers; ++k) {
    const Actor& marker = battle.markers[k].actor;
    EXPECT_EQ(game_.actors[kSetupFieldActors + kBattleSlots + k], &marker) << k;
    // 0xA0 includes the hidden bit 0x80, so markers start out of sight.
    EXPECT_EQ(marker.Status, 0xA0) << k;
    EXPECT_EQ(marker.actorChips, &markerSheet_) << k;
  }
  // These 96 entries lie after the units and markers and hold no actor yet, though they must be
  // null for anyone walking the table.
  for (int e = 0; e < 96; ++e) EXPECT_EQ(game_.actors[kSetupFieldActors + 74 + e], nullptr);
  // The leader stands hidden while its party fights.
  EXPECT_EQ(game_.state->Actor[0].Status & 0x80, 0x80);
}

TEST_F(SetupUnitsTest, ActorLinkBuffersOnlyOnTheLayeredMap) {
  for (const std::uint32_t sceneKind : {0u, 1u, 2u}) {
    // Nothing puts the field's table back between passes, so the later set-ups start from the
    // table the one before left.
    Battle& battle = Set(sceneKind);
    const bool linked = sceneKind == 0;
    for (int s = 0; s < kBattleSlots; ++s) {
      const Actor& actor = battle.units[s]->actor.actor;
      EXPECT_EQ(actor.spriteCover != nullptr, linked) << sceneKind << " slot " << s;
      EXPECT_EQ(actor.shadowStrip != nullptr, linked) << sceneKind << " slot " << s;
    }
    for (int k = 0; k < kBattleMarkers; ++k) {
      const Actor& actor = battle.markers[k].actor;
      EXPECT_EQ(actor.spriteCover != nullptr, linked) << sceneKind << " marker " << k;
      EXPECT_EQ(actor.shadowStrip != nullptr, linked) << sceneKind << " marker " << k;
    }
  }
}

TEST_F(SetupUnitsTest, EachSlotStartsWhereItsSideAndRecordPutIt) {
  Battle& battle = Set(0);
  struct Case {
    int slot;
    std::uint32_t flags;
    std::int32_t status, x, y, z, pattern;
  };
  // Flag 0x1 marks an absent unit, 0x2 the party side, 0x4 the enemy side and 0x10 a spirit. In
  // the status 0x80 hides the actor, so 0x80B1 is 0x8031 hidden. Placed enemies have 0x8091:
  // hidden at first, yet not absent.
  const Case cases[] = {
      {0, 0x2, 0x8031, 30, 20, 2, 5},  // character 0 at the leader, shown
      {1, 0x2, 0x80B1, 30, 20, 2, 5},  // character 2, hidden until the formation
      {2, 0x3, 0x80B1, 0, 0, 0, 0},    // empty party slots
      {3, 0x3, 0x80B1, 0, 0, 0, 0},
      {4, 0x13, 0x8091, 30, 20, 2, 2},  // spirits, out of play at party slot 0
      {7, 0x13, 0x8091, 30, 20, 2, 2},
      {8, 0x4, 0x8091, 20, 12, 2, 0},   // kind 0, direction 8 & 7
      {9, 0x5, 0x80B1, 0, 0, 0, 0},     // empty placement
      {10, 0x4, 0x8091, 26, 12, 2, 2},  // kind 2
      {11, 0x5, 0x80B1, 0, 0, 0, 0},    // kind index 7 names no kind
      {12, 0x5, 0x80B1, 0, 0, 0, 0},    // kind 1 has no record
      {13, 0x4, 0x8091, 35, 12, 2, 5},  // kind 3
  };
  for (const Case& c : cases) {
    // Absent slots hold a unit as well, with mark chips and a colour priority of -1, so every slot
    // in the table can be dereferenced.
    const BattleUnit& unit = *battle.units[c.slot];
    const Actor& actor = unit.actor.actor;
    EXPECT_EQ(unit.slot, c.slot);
    EXPECT_EQ(unit.flags, c.flags) << c.slot;
    EXPECT_EQ(actor.Status, c.status) << c.slot;
    EXPECT_EQ(actor.X, c.x) << c.slot;
    EXPECT_EQ(actor.Y, c.y) << c.slot;
    EXPECT_EQ(actor.Z, c.z) << c.slot;
    EXPECT_EQ(actor.PtnNo, c.pattern) << c.slot;
    EXPECT_EQ(actor.markChips, &markChips_) << c.slot;
    EXPECT_EQ(unit.actor.tail[BattleActor::kColourPriority], -1) << c.slot;
  }
  EXPECT_EQ(battle.units[8]->actor.actor.actorChips, battle.enemySheets[0]);
  // The sheet follows the kind and not the slot: slot 13 is placement 5, which names kind 3.
  EXPECT_EQ(battle.units[13]->actor.actor.actorChips, battle.enemySheets[3]);
  // Enemies may use every entry of their action list; a member its default action at least.
  EXPECT_EQ(battle.units[8]->stats.MagicUseFlag(), 0xFFFFFFFFu);
  EXPECT_EQ(battle.units[0]->stats.MagicUseFlag() & 1u, 1u);
  EXPECT_NE(battle.units[0]->gauge, nullptr);
  EXPECT_NE(battle.units[8]->atGauge, nullptr);
}

TEST_F(SetupUnitsTest, CommandsStartAutoForEnemiesAndBySkillRowForSpirits) {
  Battle& battle = Set(0);
  EXPECT_TRUE(battle.IsAuto(8));
  EXPECT_EQ(battle.units[8]->command.kind, kCommandAuto);
  EXPECT_EQ(battle.units[8]->command.targetMode, kModeIdle);
  // A target slot of -1 means no target has been chosen.
  EXPECT_EQ(battle.units[8]->command.targetSlot, -1);
  EXPECT_EQ(battle.GetCommandSkill(5), 0);
  EXPECT_FALSE(battle.IsAuto(5));
  EXPECT_EQ(battle.units[5]->command.kind, kCommandNone);
  // Row 5 lies past the fixed table: it is still stored and read back, but gives no auto.
  const bool rows[] = {false, true, true, true, true, false};
  for (int row = 0; row < 6; ++row) {
    battle.SetCommandSkill(5, row);
    EXPECT_EQ(battle.GetCommandSkill(5), row);
    EXPECT_EQ(battle.IsAuto(5), rows[row]) << row;
  }
  battle.SetCommandSkill(5, 1);
  // The stored row decides the command after a reset. With row 0 the unit began without a command;
  // with row 1 it comes back on auto.
  battle.ResetUnitState(5);
  EXPECT_EQ(battle.units[5]->command.kind, kCommandAuto);
  // Character 0's skill list is {0, 1}: a member is on auto by the skill its row selects,
  // and a row past the list selects none.
  const bool memberRows[] = {false, false, true, false, false};  // rows -1 .. 3
  for (int row = -1; row <= 3; ++row) {
    battle.SetCommandSkill(0, row);
    // The list starts at row -1, hence the + 1. Row 1 selects skill 1, which is on auto; row 0
    // selects skill 0, which is not.
    EXPECT_EQ(battle.IsAuto(0), memberRows[row + 1]) << row;
  }
}

TEST_F(SetupUnitsTest, ASummonedSpiritEntersPlayAndARecalledOneLeavesIt) {
  Battle& battle = Set(0);
  BattleUnit& spirit = *battle.units[4];
  // The spirit in slot 4 belongs to the member in slot 0.
  BattleUnit& owner = *battle.units[0];
  // Both bits are set by hand: the summoning has to clear the fallen bit, and the recall has to
  // clear the owner's.
  owner.flags |= kUnitSpiritOut;
  spirit.flags |= kUnitFallen;

  battle.SummonSpirit(4, kSpiritRecordFile);
  EXPECT_EQ(spirit.flags & (kUnitAbsent | kUnitFallen), 0u);
  // This is the starting status 0x8091 without the hidden bit 0x80.
  EXPECT_EQ(spirit.actor.actor.Status, 0x8011);
  EXPECT_EQ(spirit.stats.MagicUseFlag(), 0xFFFFFFFFu);
  EXPECT_EQ(spirit.stats.Special(), 0u);
  // Grade 0 with an owner of level L: trunc(2 + 0.75 L + 0.5).
  const std::int32_t ownerLevel = Level(owner.stats);
  // The same formula in whole numbers, multiplied by four: an owner of level 10 gives (8 + 30 + 2)
  // / 4 = 10, and one of level 1 gives 13 / 4 = 3.
  EXPECT_EQ(Level(spirit.stats), (2 * 4 + 3 * ownerLevel + 2) / 4);
  EXPECT_EQ(std::memcmp(spirit.baseStats.Bytes(), spirit.stats.Bytes(), 32), 0);

  battle.RecallSpirit(4);
  // A recalled spirit is marked fallen as well as absent and has no HP, so a later summoning has
  // to clear both bits, as tested above.
  EXPECT_EQ(spirit.flags & (kUnitAbsent | kUnitFallen), kUnitAbsent | kUnitFallen);
  EXPECT_EQ(spirit.Hp(), 0);
  EXPECT_EQ(spirit.actor.actor.Status & 0x80, 0x80);
  EXPECT_EQ(owner.flags & kUnitSpiritOut, 0u);
  EXPECT_EQ(battle.markers[6].actor.Status & 0x80, 0x80);
}

TEST_F(SetupUnitsTest, SpiritSlotsAloneAreSummonedOrRecalled) {
  Battle& battle = Set(0);
  std::uint32_t flags[kBattleSlots];
  for (int s = 0; s < kBattleSlots; ++s) flags[s] = battle.units[s]->flags;
  // Spirits fill slots 4 to 7. The list takes the slots next to that range, 3 and 8, the first
  // party slot, and the numbers just outside the whole table, -1 and 14.
  for (const std::int32_t slot : {-1, 0, 3, 8, 14}) {
    battle.SummonSpirit(slot, kSpiritRecordFile);
    battle.RecallSpirit(slot);
  }
  for (int s = 0; s < kBattleSlots; ++s) EXPECT_EQ(battle.units[s]->flags, flags[s]) << s;
}

class SetupOutOfRangeTest : public SetupUnitsTest {
 protected:
  // Selects the archive in which character 2 and enemy kind 3 have unit kinds without a class.
  SetupOutOfRangeTest() : SetupUnitsTest(true) {}
};

TEST_F(SetupOutOfRangeTest, RecordValuesOutOfRangeBuildPlainUnitsOrNone) {
  // The capture must start before the set-up, which writes its messages while it creates the
  // units.
  qrvtest::StderrCapture capture;
  Battle& battle = Set(0);
  const std::string said = capture.Text();
  // A unit kind without a class: a plain party unit or enemy, named once.
  EXPECT_NE(dynamic_cast<PartyUnit*>(battle.units[1]), nullptr);
  EXPECT_NE(dynamic_cast<EnemyUnit*>(battle.units[13]), nullptr);
  EXPECT_NE(said.find("slot 1 has unit kind 99"), std::string::npos) << said;
  EXPECT_NE(said.find("slot 13 has unit kind 65535"), std::string::npos) << said;
  // An unknown unit kind does not remove the enemy: the absent bit stays clear, unlike in slots 11
  // and 12 below.
  EXPECT_EQ(battle.units[13]->flags, kUnitEnemySide);
  // Kind index 7 and a kind without a record leave their placements empty.
  EXPECT_EQ(battle.units[11]->flags, kUnitAbsent | kUnitEnemySide);
  EXPECT_EQ(battle.units[12]->flags, kUnitAbsent | kUnitEnemySide);
}

}  // namespace
