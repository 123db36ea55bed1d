// The battle operations a motion script asks for, on hand-made units, and through the field's
// battle opcode in a running battle.
#include "game/battle/script/battle_script_ops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/graphics/graphics_hooks.h"
#include "game/core/state/game_state.h"
#include "game/core/state/script_thread.h"
#include "game/field/script/script_cursor.h"
#include "game/field/script/script_engine.h"
#include "game/field/script/script_op_table.h"
#include "host/random.h"
#include "tools/script_asm/script_asm.h"

namespace {

constexpr std::int32_t kScriptOpsActorBase = 40;
constexpr std::int32_t kFirstMarkerNumber = kScriptOpsActorBase + 14;

// Map points are screen points shifted by a scroll of (100, 50).
class ShiftedScreen final : public GraphicsHooks {
 public:
  std::uint32_t FrameCounterA() const override { return 0; }
  std::int32_t ActorCount() const override { return 0; }
  bool MapToScreen(std::int32_t x, std::int32_t y, POINT* out) const override {
    *out = POINT{16 + x - 100, 16 + y - 50};
    return true;
  }
  void DrawActor(LockInfo*, Actor*) override {}
};

// The engine's records are never destroyed in the game; a test owns one.
class OpsTestEngine final : public ScriptEngine {
 public:
  using ScriptEngine::ScriptEngine;
};

class BackgroundRecorder final : public BattleEffects {
 public:
  bool StartBackgroundEffect(std::int32_t owner, std::int32_t magic) override {
    started.push_back(std::to_string(owner) + " " + std::to_string(magic));
    return false;  // no free actor
  }
  std::vector<std::string> started;
};

// A battle command's operand bytes and what follows them, as the assembler writes them.
struct AssembledOp {
  std::vector<std::uint8_t> bytes;
  std::uint8_t operands[16] = {};
  // Where the operands end: the cursor's start.
  std::size_t after = 0;
};

AssembledOp AssembleBattleOp(const std::string& tail) {
  AssembledOp op;
  const qrvtools::AssembleResult out = qrvtools::Assemble("BattleOp self, " + tail, "op.qs");
  EXPECT_TRUE(out.ok) << out.ErrorText();
  op.bytes = out.bytes;
  // Opcode, actor operand (2), operation (1), then the 16 operand bytes.
  constexpr std::size_t kOperandStart = 4;
  for (int i = 0; i < 16 && kOperandStart + i < op.bytes.size(); ++i) {
    op.operands[i] = op.bytes[kOperandStart + i];
  }
  op.after = kOperandStart + 16;
  return op;
}

class BattleScriptOpsTest : public ::testing::Test {
 protected:
  BattleScriptOpsTest() {
    ArenaInit();
    previousHooks_ = SetGraphicsHooks(&screen_);
    battle_ = new (ArenaAlloc(sizeof(Battle))) Battle;
    battle_->actorBase = kScriptOpsActorBase;
    battle_->effects = &effects_;
    for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
      BattleUnit* unit = CreateBattleUnit(slot, slot < 8 ? kPartyUnitKind : kEnemyUnitKind);
      unit->flags = slot < 8 ? kUnitPlayerSide : kUnitEnemySide;
      unit->actor.tail[BattleActor::kColour] = 0;
      unit->actor.tail[BattleActor::kColourFrames] = 0;
      unit->actor.tail[BattleActor::kColourPriority] = -1;
      battle_->units[slot] = unit;
    }
    ScriptThread::Init(&thread_, 0, 0, 0);
  }
  ~BattleScriptOpsTest() override {
    SetGraphicsHooks(previousHooks_);
    CurrentBattle = nullptr;
  }

  // Runs `BattleOp <actor>, <tail>` on actor number `actor`; the cursor's end in `end`.
  std::int32_t Run(std::int32_t actor, const std::string& tail, std::size_t* end = nullptr) {
    const AssembledOp op = AssembleBattleOp(tail);
    ScriptCursor cursor(engine_, thread_, op.bytes.data(), op.bytes.size(), op.after);
    const std::int32_t operation = op.bytes.size() > 3 ? op.bytes[3] : 0;
    const std::int32_t result =
        RunBattleScriptOp(thread_, cursor, engine_, actor, operation, op.operands);
    EXPECT_FALSE(engine_.Faulted()) << tail;
    EXPECT_EQ(cursor.Position(), static_cast<std::int64_t>(op.bytes.size())) << tail;
    if (end != nullptr) *end = static_cast<std::size_t>(cursor.Position());
    return result;
  }

  BattleUnit& Unit(std::int32_t slot) { return *battle_->units[slot]; }

  ShiftedScreen screen_;
  GraphicsHooks* previousHooks_ = nullptr;
  BackgroundRecorder effects_;
  Battle* battle_ = nullptr;
  OpsTestEngine engine_;
  ScriptThread thread_{};
};

TEST_F(BattleScriptOpsTest, ColourGoesToAUnitAsARequestAndToAMarkerAsItsColour) {
  constexpr std::int32_t kColour = (16 << 16) | (31 << 10) | (16 << 5) | 1;
  // A unit holds the script's colour at priority 1 without a time limit.
  EXPECT_EQ(Run(kScriptOpsActorBase + 2, "1, 16, 255, 128, 8, 0, 0, 0, 0"), 0);
  EXPECT_EQ(Unit(2).actor.tail[BattleActor::kColour], kColour);
  EXPECT_EQ(Unit(2).actor.tail[BattleActor::kColourPriority], 1);
  EXPECT_EQ(Unit(2).actor.tail[BattleActor::kColourFrames], -1);
  // A request of higher priority is kept.
  Unit(3).RequestColour(0x1234, 5, 10);
  Run(kScriptOpsActorBase + 3, "1, 16, 255, 128, 8, 0, 0, 0, 0");
  EXPECT_EQ(Unit(3).actor.tail[BattleActor::kColour], 0x1234);
  // Only the low bytes count; a marker takes the colour itself.
  battle_->markers[3].actor.Color = 0;
  Run(kFirstMarkerNumber + 3, "1, 16, 0x1FF, 0x180, 0x108, 0, 0, 0, 0");
  EXPECT_EQ(battle_->markers[3].actor.Color, kColour);
}

TEST_F(BattleScriptOpsTest, RandomNumbersNeverComeFromADivisorOfZeroOrBelow) {
  struct Case {
    const char* divisor;
    std::int32_t expected;
  };
  // 12345 mod 1 is 0; no number is drawn for 0 and -5; 12345 mod 100 is 45.
  const Case cases[] = {{"1", 0}, {"0", 0}, {"-5", 0}, {"100", 45}};
  for (const Case& c : cases) {
    host::ScopedRandomScript random({12345});
    EXPECT_EQ(Run(kScriptOpsActorBase, std::string("2, ") + c.divisor + ", 0, 0, 0, 0, 0, 0, 0"),
              c.expected)
        << c.divisor;
    const std::size_t drawn =
        std::string(c.divisor) == "0" || std::string(c.divisor) == "-5" ? 0 : 1;
    EXPECT_EQ(random.Remaining(), 1 - drawn) << c.divisor;
  }
}

TEST_F(BattleScriptOpsTest, ReadsEveryListedValueAndZeroForTheRest) {
  BattleUnit& unit = Unit(9);
  unit.flags = kUnitEnemySide | kUnitStopped;
  for (int word = 0; word < CharacterStats::kWordCount; ++word) {
    unit.stats.SetWord(word, static_cast<std::uint16_t>(1000 + word));
    unit.baseStats.SetWord(word, static_cast<std::uint16_t>(2000 + word));
  }
  unit.command.actionId = 77;
  unit.command.targetMode = kModeCell;
  struct Case {
    std::int32_t code;
    std::int32_t expected;
  };
  const Case cases[] = {{0, static_cast<std::int32_t>(kUnitEnemySide | kUnitStopped)},
                        {1, 1000},
                        {2, 1001},
                        {3, 1003},
                        {4, 1002},
                        {5, 1004},
                        {6, 1020},
                        {7, 1021},
                        {9, 1022},
                        {10, 1023},
                        {12, 1024},
                        {13, 1034},
                        {27, 77},
                        {31, kModeCell},
                        {40, kModeCell},
                        {42, kModeCell},
                        {43, 2020},
                        {44, 2021},
                        {46, 2022},
                        {47, 2023},
                        {49, 2024},
                        // Not readable: the weights, the target cell, gaps and codes past the list.
                        {8, 0},
                        {11, 0},
                        {14, 0},
                        {15, 0},
                        {28, 0},
                        {41, 0},
                        {45, 0},
                        {48, 0},
                        {50, 0},
                        {-1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(
        Run(kScriptOpsActorBase + 9, "3, " + std::to_string(c.code) + ", 0, 0, 0, 0, 0, 0, 0"),
        c.expected)
        << c.code;
  }
}

TEST_F(BattleScriptOpsTest, WritesStartFromTheOldValueAndLeaveTheCursorAfterTheExpression) {
  BattleUnit& unit = Unit(1);
  unit.stats.SetWord(CharacterStats::kHpWord, 50);
  unit.stats.SetWord(CharacterStats::kMaxHpWord, 60);
  unit.stats.SetWord(CharacterStats::kAttackWord, 30);
  unit.stats.SetWord(CharacterStats::kActionListWord + 1, 7);
  unit.stats.SetWord(CharacterStats::kLevelWord, 12);
  unit.command.targetX = 4;
  unit.command.targetMode = kModeApproach;
  // Each expression adds 100 to the value it starts from.
  const auto write = [&](std::int32_t code) {
    return Run(kScriptOpsActorBase + 1,
               "4, " + std::to_string(code) + ", 0, 0, 0, 0, 0, 0, 0, [100 +]");
  };
  EXPECT_EQ(write(0), 0);
  EXPECT_EQ(unit.flags, kUnitPlayerSide + 100u);
  // HP goes straight into the status word, past the maximum, with nothing else happening.
  write(3);
  EXPECT_EQ(unit.Hp(), 150);
  write(6);
  EXPECT_EQ(unit.stats.Word(CharacterStats::kAttackWord), 130);
  write(15);
  EXPECT_EQ(unit.stats.Word(CharacterStats::kActionListWord + 1), 107);
  write(28);
  EXPECT_EQ(unit.command.targetX, 104);
  write(40);
  EXPECT_EQ(unit.command.targetMode, kModeApproach + 100);
  // The level is read-only: the expression is read past and nothing changes.
  write(1);
  EXPECT_EQ(unit.stats.Word(CharacterStats::kLevelWord), 12);
  // Stats words keep their low 16 bits.
  unit.stats.SetWord(CharacterStats::kSpeedWord, 0xFFF0);
  write(12);
  EXPECT_EQ(unit.stats.Word(CharacterStats::kSpeedWord), 0x0054);
}

TEST_F(BattleScriptOpsTest, TheScreenSectionCountsFromTheUnitsOwnSide) {
  // Screen (16 + 2 * 85 + 5, 16 + 3 * 53 + 5): column 2, row 3.
  for (const std::int32_t slot : {0, 8}) {
    Unit(slot).actor.actor.DispPosX = 100 + 2 * 85 + 5;
    Unit(slot).actor.actor.DispPosY = 50 + 3 * 53 + 5;
  }
  struct Case {
    std::int32_t facing;
    std::int32_t party;
    std::int32_t enemy;
  };
  const Case cases[] = {{0, 2, 4}, {2, 3, 3}, {4, 4, 2}, {6, 3, 3}};
  for (const Case& c : cases) {
    battle_->facing = c.facing;
    EXPECT_EQ(Run(kScriptOpsActorBase, "5, 0, 0, 0, 0, 0, 0, 0, 0"), c.party) << c.facing;
    EXPECT_EQ(Run(kScriptOpsActorBase + 8, "5, 0, 0, 0, 0, 0, 0, 0, 0"), c.enemy) << c.facing;
  }
}

TEST_F(BattleScriptOpsTest, ABackgroundEffectAnswersOneEvenWithoutAFreeActor) {
  EXPECT_EQ(Run(kScriptOpsActorBase + 10, "6, 33, 0, 0, 0, 0, 0, 0, 0"), 1);
  EXPECT_EQ(effects_.started, (std::vector<std::string>{"10 33"}));
}

TEST_F(BattleScriptOpsTest, MovementBoundsCountFromTheGridOrigin) {
  battle_->grid.originX = 10;
  battle_->grid.originY = 20;
  EXPECT_EQ(Run(kScriptOpsActorBase + 4, "7, 15, 30, 2, 8, 6, 0, 0, 0"), 0);
  const std::int32_t(&bounds)[4] = battle_->unitBounds[4];
  EXPECT_EQ(bounds[0], 5);
  EXPECT_EQ(bounds[1], 12);
  EXPECT_EQ(bounds[2], 13);
  EXPECT_EQ(bounds[3], 18);
}

TEST_F(BattleScriptOpsTest, OnlyUnitsAndMarkersAnswer) {
  Unit(5).stats.SetWord(CharacterStats::kLevelWord, 9);
  battle_->markers[59].actor.Color = 0;
  struct Case {
    std::int32_t actor;
    std::int32_t level;  // what reading the level answers
  };
  const Case cases[] = {
      {kScriptOpsActorBase + 5, 9},
      {kFirstMarkerNumber + 3, 0},    // a marker has no unit values
      {kScriptOpsActorBase - 1, 0},   // a field actor
      {0, 0},                         // the first field actor
      {kScriptOpsActorBase + 74, 0},  // the first effect actor
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.actor, "3, 1, 0, 0, 0, 0, 0, 0, 0"), c.level) << c.actor;
    // Colours and writes go nowhere; the expression is still read past.
    Run(c.actor, "1, 1, 255, 255, 255, 0, 0, 0, 0");
    Run(c.actor, "4, 3, 0, 0, 0, 0, 0, 0, 0, [5]");
    Run(c.actor, "7, 1, 1, 1, 1, 1, 0, 0, 0");
    host::ScopedRandomScript random({10});
    const std::int32_t drawn = Run(c.actor, "2, 4, 0, 0, 0, 0, 0, 0, 0");
    EXPECT_EQ(drawn,
              c.actor == kScriptOpsActorBase + 5 || c.actor == kFirstMarkerNumber + 3 ? 2 : 0)
        << c.actor;
  }
  // The last marker is one; the number after it is not.
  Run(kFirstMarkerNumber + 59, "1, 0, 8, 8, 8, 0, 0, 0, 0");
  EXPECT_EQ(battle_->markers[59].actor.Color, 0x421);
  EXPECT_EQ(Unit(5).Hp(), 5);
  for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
    if (slot == 5) continue;
    EXPECT_EQ(battle_->unitBounds[slot][0], 0) << slot;
    EXPECT_EQ(Unit(slot).actor.tail[BattleActor::kColourPriority], -1) << slot;
  }
}

TEST_F(BattleScriptOpsTest, OperationsOutsideTheTableDoNothing) {
  for (const char* operation : {"0", "8", "255"}) {
    EXPECT_EQ(Run(kScriptOpsActorBase, std::string(operation) + ", 1, 1, 1, 1, 1, 1, 1, 1"), 0);
  }
}

TEST_F(BattleScriptOpsTest, OutsideABattleOnlyTheExpressionIsRead) {
  CurrentBattle = nullptr;
  Unit(0).stats.SetWord(CharacterStats::kHpWord, 10);
  EXPECT_EQ(Run(kScriptOpsActorBase, "4, 3, 0, 0, 0, 0, 0, 0, 0, [3 4 +]"), 0);
  EXPECT_EQ(Run(kScriptOpsActorBase, "3, 3, 0, 0, 0, 0, 0, 0, 0"), 0);
  EXPECT_EQ(Unit(0).Hp(), 10);
}

}  // namespace

namespace {

TEST(BattleScriptOpsEntryTest, TheBattleInstallsItsOperationsForTheFieldsOpcode) {
  const BattleEntries before = BattleSystem;
  BattleSystem = BattleEntries{};
  InstallBattleSystem();
  EXPECT_EQ(BattleSystem.runScriptOp, &RunBattleScriptOp);
  BattleSystem = before;
}

}  // namespace

namespace {

// The field's battle opcode decoding its actor operand on an engine of its own: a bare game
// state whose actor table holds four field actors, then the battle's units, markers and effect
// actors.
std::int64_t opcodeEnd = -1;
std::uint8_t StopAndNoteOffset(ScriptEngine& engine, ScriptThread& thread) {
  opcodeEnd = thread.Offset;
  engine.StopThread(thread);
  return 1;
}

class BattleOpcodeTest : public BattleScriptOpsTest {
 protected:
  BattleOpcodeTest() : state_(std::make_unique<GameState>()), world_(ops_) {
    std::memset(static_cast<void*>(state_.get()), 0, sizeof(GameState));
    state_->ActorCount = kMaxActors;
    for (int i = 0; i < kMaxActors; ++i) actors_[i] = &state_->Actor[i];
    for (int slot = 0; slot < kBattleSlots; ++slot) {
      actors_[kScriptOpsActorBase + slot] = &Unit(slot).actor.actor;
    }
    for (int k = 0; k < kBattleMarkers; ++k) {
      actors_[kFirstMarkerNumber + k] = &battle_->markers[k].actor;
    }
    ops_.Set(kOpcode, GameScriptOps().Find(kOpcode));
    ops_.Set(kStop, &StopAndNoteOffset);
    world_.AttachWorld({state_.get(), actors_, &frameCounter_});
    saved_ = BattleSystem;
    BattleSystem.runScriptOp = &RunBattleScriptOp;
  }
  ~BattleOpcodeTest() override { BattleSystem = saved_; }

  // Runs `BattleOp <command>` on a thread of actor `self`; the result register, and the
  // offset after the command in `end` (-1 when the thread faulted before the next command).
  std::int32_t RunOpcode(const std::string& command, std::int32_t self, std::int64_t& end) {
    const qrvtools::AssembleResult out = qrvtools::Assemble("BattleOp " + command, "op.qs");
    EXPECT_TRUE(out.ok) << out.ErrorText();
    code_.assign(1, 0);
    code_.insert(code_.end(), out.bytes.begin(), out.bytes.end());
    code_.push_back(kStop);
    world_.SetCodeRegion(code_.data(), code_.size());
    ScriptThread thread{};
    ScriptThread::Init(&thread, 1, 0, self);
    std::int32_t registers[4] = {};
    opcodeEnd = -1;
    world_.result = -7;
    world_.selfActor = self;
    world_.Execute(thread, registers);
    end = opcodeEnd;
    return world_.result;
  }

  static constexpr std::uint8_t kOpcode = 108;
  static constexpr std::uint8_t kStop = 1;
  std::unique_ptr<GameState> state_;
  Actor* actors_[kMaxActors] = {};
  std::uint32_t frameCounter_ = 0;
  ScriptOpTable ops_;
  OpsTestEngine world_;
  std::vector<std::uint8_t> code_;
  BattleEntries saved_;
};

TEST_F(BattleOpcodeTest, TheActorOperandNamesAUnitAMarkerOrNothingTheBattleAnswers) {
  Unit(5).stats.SetWord(CharacterStats::kLevelWord, 9);
  battle_->markers[3].actor.Color = 0;
  struct Case {
    const char* actor;
    std::int32_t self;
    std::int32_t level;
  };
  const Case cases[] = {
      {"self", kScriptOpsActorBase + 5, 9},  // the script's own actor: unit 5
      {"battle(5)", 0, 9},
      {"battle(17)", 0, 0},  // marker 3
      {"battle(74)", 0, 0},  // the first effect actor
      {"0", 0, 0},           // a field actor
      {"self", 2, 0},
  };
  for (const Case& c : cases) {
    std::int64_t end = -1;
    EXPECT_EQ(RunOpcode(std::string(c.actor) + ", 3, 1, 0, 0, 0, 0, 0, 0, 0", c.self, end), c.level)
        << c.actor;
    EXPECT_EQ(end, static_cast<std::int64_t>(code_.size() - 1)) << c.actor;
    // Operation 4 reads its expression whatever the actor.
    RunOpcode(std::string(c.actor) + ", 4, 5, 0, 0, 0, 0, 0, 0, 0, [3 4 +]", c.self, end);
    EXPECT_EQ(end, static_cast<std::int64_t>(code_.size() - 1)) << c.actor;
  }
  std::int64_t end = -1;
  RunOpcode("battle(17), 1, 0, 8, 8, 8, 0, 0, 0, 0", 0, end);
  EXPECT_EQ(battle_->markers[3].actor.Color, 0x421);
  EXPECT_EQ(Unit(5).Mp(), 0);
}

}  // namespace
