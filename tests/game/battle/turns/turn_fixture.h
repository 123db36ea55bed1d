#pragma once

// A battle of hand-made units on a small game: tables written on the spot, the game object of
// the world tests, a Battle in arena storage and a recording effect engine that hands out
// actors and writes what it is asked into a list.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "game/battle/ai/battle_ai.h"
#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/fx/fx_heap.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/input/cursor_images.h"
#include "game/core/world/game_files.h"
#include "host/random.h"
#include "tests/game/core/world/world_fixture.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"

namespace turntest {

// An effect engine that hands out up to `freeActors` actors and records every call.
class RecordingEffects : public BattleEffects {
 public:
  EffectActor* AllocActor(std::int32_t owner, std::int32_t magic) override {
    calls.push_back("alloc " + std::to_string(owner) + " " + std::to_string(magic));
    if (freeActors <= 0) return nullptr;
    --freeActors;
    const int index = next++ % static_cast<int>(storage.size());
    busy[index] = busyFrames;
    deferred[index] = false;
    return reinterpret_cast<EffectActor*>(&storage[index]);
  }
  void StartActor(const EffectStart& start) override {
    std::string call = "start " + std::to_string(start.owner) + " " + std::to_string(start.magic) +
                       " mode " + std::to_string(start.mode) + " targets";
    if (start.targets != nullptr) {
      for (int i = 0; i < start.targets->count; ++i) {
        call += " " + std::to_string(start.targets->slots[i]);
      }
    }
    if (start.text != nullptr) call += std::string(" text ") + start.text;
    if (start.paramA != 0) call += " a " + std::to_string(start.paramA);
    calls.push_back(call);
    if (onStart) onStart(start);
  }
  void FreeActor(EffectActor* actor) override {
    calls.push_back("free " + std::to_string(Index(actor)));
    ++freeActors;
  }
  void EndActor(EffectActor* actor) override {
    calls.push_back("end " + std::to_string(Index(actor)));
    busy[Index(actor)] = 0;
  }
  bool InUse(const EffectActor* actor) const override { return busy[Index(actor)] > 0; }
  void SetDeferred(EffectActor* actor) override { deferred[Index(actor)] = true; }
  bool IsDeferred(const EffectActor* actor) const override { return deferred[Index(actor)]; }
  void Tick() override {
    ++ticks;
    for (int& frames : busy) {
      if (frames > 0) --frames;
    }
  }
  void TickDeferred() override { ++deferredTicks; }
  EffectActor* FindRunning(std::int32_t owner, std::int32_t magic) override {
    calls.push_back("find " + std::to_string(owner) + " " + std::to_string(magic));
    return reinterpret_cast<EffectActor*>(&storage[0]);
  }
  void InterruptEffects(std::int32_t owner, std::uint32_t mask) override {
    calls.push_back("interrupt " + std::to_string(owner) + " " + std::to_string(mask));
  }
  void EndSpotlight() override { calls.push_back("spotlight end"); }

  int Index(const EffectActor* actor) const {
    return static_cast<int>(reinterpret_cast<const std::uint8_t*>(actor) - &storage[0]);
  }

  std::vector<std::string> calls;
  // Called after each started actor is recorded: what the action does to the battle.
  std::function<void(const EffectStart&)> onStart;
  int freeActors = 8;
  // Frames of effect ticks each actor stays in use after it was handed out.
  int busyFrames = 0;
  int ticks = 0;
  int deferredTicks = 0;
  int next = 0;
  std::array<std::uint8_t, 8> storage{};
  std::array<int, 8> busy{};
  std::array<bool, 8> deferred{};
};

// A unit that counts what the turn steps ask of it.
class TestUnit : public BattleUnit {
 public:
  void Bind(std::int32_t s) override { slot = s; }
  void SetStats(std::int32_t, const CharacterStats& record) override { stats = record; }
  void PlayIdle(float) override { ++idles; }
  std::int32_t Mp() const override { return mp; }
  void SpendMp(std::int32_t amount) override {
    mp -= amount;
    ++payments;
  }
  void CountMagicUse(std::int32_t magic) override {
    lastUse = magic;
    ++uses;
  }
  void Face(std::int32_t direction) override { facing = direction; }
  std::int32_t ChantEffectVariant() const override { return chantVariant; }

  std::int32_t mp = 100;
  int payments = 0;
  int idles = 0;
  // Units live in the arena and are never destroyed, so they hold nothing that allocates.
  int uses = 0;
  std::int32_t lastUse = -1;
  std::int32_t facing = -1;
  std::int32_t chantVariant = 0;
};

// An AI whose target strategies answer from a script: each asked action gets the next answer
// (true: the target slot and mode given), and every ask is recorded.
class ScriptedAI : public BattleAI {
 public:
  void Decide() override {
    allowedKinds = allowed;
    useMagic = magicList ? 1 : 0;
    ++decisions;
  }
  bool Answer(BattleCommand& command, const MagicCopy& action) {
    asked.push_back(action.EffectKind() * 1000 + static_cast<int>(asked.size()));
    const bool yes = answers.empty() ? false : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    if (yes) {
      command.targetSlot = targetSlot;
      command.targetMode = 1;
      command.targetX = 7;
      command.targetY = 8;
      command.targetZ = 2;
    }
    return yes;
  }
  bool ChooseAttackTarget(BattleCommand& c, CandidateList&, const MagicCopy& a) override {
    return Answer(c, a);
  }
  bool ChooseMagicTarget(BattleCommand& c, CandidateList&, const MagicCopy& a) override {
    return Answer(c, a);
  }
  bool ChooseRecoveryTarget(BattleCommand& c, CandidateList&, const MagicCopy& a) override {
    return Answer(c, a);
  }
  bool ChooseBuffTarget(BattleCommand& c, CandidateList&, const MagicCopy& a) override {
    return Answer(c, a);
  }
  bool ChooseDebuffTarget(BattleCommand& c, CandidateList&, const MagicCopy& a) override {
    return Answer(c, a);
  }
  void OnAction(std::int32_t, const MagicCopy& action) override {
    onAction.push_back(action.EffectKind());
  }

  std::int32_t allowed = 0xFF;
  bool magicList = false;
  std::vector<bool> answers;
  std::vector<int> asked;
  std::vector<int> onAction;
  std::int32_t targetSlot = 8;
  int decisions = 0;
};

inline qrvtools::MagicSpec Magic(std::uint16_t flags, std::uint16_t kind, std::uint16_t range,
                                 const char* name = "act") {
  qrvtools::MagicSpec record;
  record.words[qrvtools::kMagicTargetWord] = flags;
  record.words[qrvtools::kMagicKindWord] = kind;
  record.words[qrvtools::kMagicRangeWord] = range;
  // No chant and no wait unless a test sets them.
  record.words[qrvtools::kMagicChantWord] = 0x8000;
  record.words[qrvtools::kMagicWaitWord] = 0x8000;
  record.name = name;
  record.description = "";
  return record;
}

// The game's archives: the sample character and place tables with the test's magic and items,
// and one blank chip for every chip file the game object loads.
inline std::map<FileId, qrvtools::ArchiveEntry> TurnEntries(const qrvtools::TableSet& tables) {
  std::map<FileId, qrvtools::ArchiveEntry> entries;
  qrvtools::AddTableEntries(entries, tables);
  const std::vector<std::uint8_t> blankChip(kChipSize, 0);
  entries[kSystemChipFile] = qrvtools::ArchiveEntry::Packed(blankChip);
  entries[static_cast<FileId>(4147)] = qrvtools::ArchiveEntry::Packed(blankChip);
  entries[kCursorImageFile] =
      qrvtools::ArchiveEntry::Packed(std::vector<std::uint8_t>(sizeof(CursorRecord), 0));
  return entries;
}

// Actions of the test tables.
enum TestAction : std::uint16_t {
  kAttack,     // default action: one opponent, reach 1
  kAreaFire,   // kind 1 over an area of 2, 10 MP
  kHeal,       // kind 2 on one of the own side, 5 MP
  kAllFoes,    // kind 1 on every opponent
  kPotion,     // the potion's action: kind 2 on one of the own side
  kSleep,      // kind 14: causes status 17
  kBothSides,  // asks for both side flags
  kRevive,     // kind 6 on a fallen unit of the own side
  kCentre,     // kind 1 centred on the user, area 1
  kAnnounced,  // an attack whose name is announced
  kDeferred,   // runs on by itself
  kChanted,    // chant 30, wait 50
  kNoEffect,   // effect kind 255
  kUnusable,   // not usable in battle
  kFarShot,    // kind 1 on one opponent, reach 10, area 8
  kActionCount,
};

inline constexpr std::uint16_t kFoe = 0x11;
inline constexpr std::uint16_t kOwn = 0x05;

inline std::vector<qrvtools::MagicSpec> TestMagic() {
  std::vector<qrvtools::MagicSpec> magic(kActionCount);
  magic[kAttack] = Magic(kFoe, 0, 1, "attack");
  magic[kAttack].words[10] = 1;
  magic[kAreaFire] = Magic(kFoe, 1, 5, "fire");
  magic[kAreaFire].words[9] = 2;
  magic[kAreaFire].words[qrvtools::kMagicCostWord] = 10;
  magic[kHeal] = Magic(kOwn, 2, 1, "heal");
  magic[kHeal].words[qrvtools::kMagicCostWord] = 5;
  magic[kAllFoes] = Magic(kFoe, 1, 6, "storm");
  magic[kPotion] = Magic(kOwn, 2, 1, "potion effect");
  magic[kSleep] = Magic(kFoe, 14, 1, "sleep");
  magic[kBothSides] = Magic(0x15, 1, 6, "both");
  magic[kRevive] = Magic(0x0D, 6, 1, "revive");
  magic[kCentre] = Magic(kFoe, 1, 4, "nova");
  magic[kCentre].words[9] = 1;
  magic[kAnnounced] = Magic(kFoe | 0x20, 0, 1, "big hit");
  magic[kDeferred] = Magic(kFoe | 0x200, 1, 6, "slow rain");
  magic[kChanted] = Magic(kFoe, 1, 6, "chant");
  magic[kChanted].words[qrvtools::kMagicChantWord] = 30;
  magic[kChanted].words[qrvtools::kMagicWaitWord] = 50;
  magic[kNoEffect] = Magic(kFoe, 255, 6, "none");
  magic[kUnusable] = Magic(0, 1, 6, "unusable");
  magic[kFarShot] = Magic(kFoe, 1, 1, "far shot");
  magic[kFarShot].words[9] = 8;
  magic[kFarShot].words[10] = 10;
  return magic;
}

// Items of the test tables.
inline constexpr std::int16_t kPotionItem = 40;  // uses kPotion, chant 0
inline constexpr std::int16_t kRingItem = 41;    // carries kHeal
inline constexpr std::int16_t kLongSword = 42;   // reach bonus +2
inline constexpr std::int16_t kShortKnife = 43;  // reach bonus -3

inline std::vector<qrvtools::ItemSpec> TestItems() {
  std::vector<qrvtools::ItemSpec> items(4);
  items[0] = {.key = 40, .effect = kPotion, .category = 0, .name = "potion", .description = ""};
  items[1] = {.key = 41, .effect = kHeal, .category = 16, .name = "ring", .description = ""};
  items[2] = {.key = 42, .category = 8, .name = "long sword", .description = ""};
  items[2].bonus[0] = {7, 2};
  items[3] = {.key = 43, .category = 8, .name = "knife", .description = ""};
  items[3].bonus[0] = {7, -3};
  items[3].bonus[1] = {1, 9};
  return items;
}

class TurnTest : public ::testing::Test {
 protected:
  TurnTest() {
    files_.magic = qrvtools::WriteMagicTable(TestMagic());
    files_.items = qrvtools::WriteItemTable(TestItems());
  }

  // Builds the game from the tables a test wrote into files_ and a battle without units.
  void Start() { StartWith(TurnEntries(files_)); }
  // The same over archive entries of the test's own (TurnEntries and what it adds).
  void StartWith(const std::map<FileId, qrvtools::ArchiveEntry>& entries) {
    globals_.emplace(entries);
    // The battle's frames yield as the game thread does.
    lock_.emplace();
    game_.emplace();
    void* storage = ArenaAlloc(sizeof(Battle));
    std::memset(storage, 0, sizeof(Battle));
    battle_ = new (storage) Battle;
    battle_->effects = &effects_;
    host::SeedRandom(1);
  }
  void TearDown() override {
    CurrentBattle = nullptr;
    // A test that gave the shape heap arena space leaves no heap over memory the next test
    // reuses.
    EffectHeap = FxHeap{};
    game_.reset();
    lock_.reset();
    globals_.reset();
  }

  // A unit of side `sideFlag` in `slot`, standing at (x, y, 2) with its AT run out.
  TestUnit& AddUnit(std::int32_t slot, std::uint32_t sideFlag, std::int32_t x = 10,
                    std::int32_t y = 10) {
    TestUnit& unit = NewUnit<TestUnit>(slot, sideFlag, x, y);
    // Chant rate 100 %.
    unit.stats.SetStat(8, 100);
    return unit;
  }
  // A unit of class U in `slot` of the battle, blank but for its side, no equipment and its
  // cell (x, y, 2).
  template <class U>
  U& NewUnit(std::int32_t slot, std::uint32_t sideFlag, std::int32_t x, std::int32_t y) {
    void* storage = ArenaAlloc(sizeof(U));
    std::memset(storage, 0, sizeof(U));
    auto* unit = new (storage) U;
    unit->Bind(slot);
    CharacterStatus status = unit->stats.Status();
    for (std::int16_t& key : status.Equipment) key = -1;
    unit->stats.SetStatus(status);
    unit->flags = sideFlag;
    unit->actor.actor.X = x;
    unit->actor.actor.Y = y;
    unit->actor.actor.Z = 2;
    battle_->units[slot] = unit;
    return *unit;
  }
  TestUnit& Unit(std::int32_t slot) { return *static_cast<TestUnit*>(battle_->units[slot]); }
  GameState& State() { return *game_->state; }

  // Entry i of a unit's action list.
  static void SetAction(BattleUnit& unit, int i, std::uint16_t action, std::uint16_t weight) {
    std::uint8_t* entry = unit.stats.Bytes() + CharacterStats::kMagicOffset + i * 6;
    entry[0] = static_cast<std::uint8_t>(action);
    entry[1] = static_cast<std::uint8_t>(action >> 8);
    entry[2] = static_cast<std::uint8_t>(weight);
    entry[3] = static_cast<std::uint8_t>(weight >> 8);
  }
  static void SetUseFlags(BattleUnit& unit, std::uint32_t mask) {
    CharacterStatus status = unit.stats.Status();
    status.MagicUseFlag = mask;
    unit.stats.SetStatus(status);
  }

  qrvtools::TableSet files_ = qrvtools::SampleTables();
  std::optional<worldtest::WorldGlobals> globals_;
  std::optional<worldtest::HeldLock> lock_;
  std::optional<worldtest::TestGame> game_;
  Battle* battle_ = nullptr;
  RecordingEffects effects_;
};

}  // namespace turntest
