// The unit kinds beyond the plain enemy (two-part, four-way, cycling, companion and the three
// parts of the boss) on a battle in arena storage, with a game that records the arm effect's
// messages and answers the joint request from a block the test sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <typeinfo>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/units/arm_unit.h"
#include "game/battle/units/battle_unit.h"
#include "game/battle/units/enemy_unit.h"
#include "game/battle/units/two_part_unit.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/archive.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/world/game.h"
#include "game/core/world/game_files.h"
#include "game/effects/base/effect_message.h"
#include "game/field/maps/map.h"
#include "game/field/script/script_engine.h"
#include "tests/support/fake_map.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"

namespace {

constexpr std::int32_t kKindsFieldActors = 8;
constexpr std::int32_t kKindsPostureCode = 0x100;
constexpr std::int32_t kKindsMotionCode = 0x200;

// A game that answers the joint request with `joints` and keeps every arm-target message.
class ArmRecordingGame : public Game {
 public:
  bool SendEffectMessage(std::int32_t id, EffectMessageData& data) override {
    if (id == kArmJointsMessage) {
      ++jointRequests;
      if (ArmJoints* block = PayloadAs<ArmJoints>(data)) {
        for (int i = 0; i < 24; ++i) EXPECT_EQ(block->joints[i], 0.0f) << "block not zeroed";
        if (answerJoints) std::memcpy(block->joints, joints, sizeof(joints));
      }
    } else if (id == kArmTargetsMessage) {
      if (ArmTargets* t = PayloadAs<ArmTargets>(data)) targets.push_back(*t);
    }
    return true;
  }

  bool answerJoints = false;
  float joints[24] = {};
  int jointRequests = 0;
  std::vector<ArmTargets> targets;
};

// Hands out effect actors from its own storage.
class KindsEffectsDouble : public BattleEffects {
 public:
  EffectActor* AllocActor(std::int32_t owner, std::int32_t magic) override {
    // An action's own actor is refused, so the action ends before it runs any frame; the test
    // sees what was asked and the unit's target at that moment.
    if (magic >= 0) {
      const BattleUnit* unit = CurrentBattle != nullptr ? CurrentBattle->units[owner] : nullptr;
      actions.push_back({owner, magic, unit != nullptr ? unit->command.targetSlot : -2});
      return nullptr;
    }
    if (given >= available) return nullptr;
    Actor& actor = actors[given++];
    std::memset(&actor, 0, sizeof(actor));
    return reinterpret_cast<EffectActor*>(&actor);
  }
  std::int32_t CountFree() const override { return available - given; }

  struct ActionRequest {
    std::int32_t owner, magic, targetSlot;
  };
  std::vector<ActionRequest> actions;
  Actor actors[16] = {};
  int available = 16;
  int given = 0;
};

std::vector<std::int32_t>& KindsPlayed() {
  static std::vector<std::int32_t> played;
  return played;
}

class KindsScriptEngine final : public ScriptEngine {};

class UnitKindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ArenaInit();
    BuildSineTable();
    std::map<FileId, qrvtools::ArchiveEntry> entries;
    qrvtools::AddTableEntries(entries, qrvtools::SampleTables());
    for (const FileId sheet : {kSystemChipFile, FileId{0x1033}}) {
      entries[sheet] = qrvtools::ArchiveEntry::Packed({});
    }
    // The arms' attaching sound: an empty entry, which loads as no sound and plays nothing.
    entries[FileId{0x7139}] = qrvtools::ArchiveEntry::Packed({});
    DataFolder = folder_.Path();
    qrvtools::WriteDataFolder(folder_.Path(), entries);
    ASSERT_TRUE(LoadArchiveTables());
    KindsPlayed().clear();
    savedObserver_ =
        Mixer.SetPlayObserver([](std::int32_t id, bool) { KindsPlayed().push_back(id); });
    game_ = std::make_unique<ArmRecordingGame>();
    engine_.SetCompanionOffsets(kKindsPostureCode, kKindsMotionCode);
    game_->scriptEngine = &engine_;
    engine_.ResetStack();

    battle_ = new (ArenaAlloc(sizeof(Battle))) Battle;
    battle_->actorBase = kKindsFieldActors;
    effects_.given = 0;
    effects_.actions.clear();
    battle_->effects = &effects_;
    for (int i = 0; i < kKindsFieldActors; ++i) {
      Actor& field = fieldActors_[i];
      std::memset(&field, 0, sizeof(field));
      field.X = 10 + i;
      field.Y = 20 + i;
      field.PtnNo = 4;
      field.ChipLine = 30 + i;
      field.Status = 0x1;
    }
    table_.assign(kKindsFieldActors + kBattleActors, nullptr);
    for (int i = 0; i < kKindsFieldActors; ++i) table_[i] = &fieldActors_[i];
    game_->actors = table_.data();
    // Pattern 0 three chips wide and two high.
    pattern_.fill(ChipPattern{});
    for (auto& pattern : pattern_)
      std::fill(std::begin(pattern.cells), std::end(pattern.cells), kEmptyCell);
    for (int row = 0; row < 2; ++row)
      for (int column = 0; column < 3; ++column) pattern_[0].cells[column * 4 + row] = 0;
    sheet_.Attach(nullptr, pattern_.data(), 0, static_cast<std::int32_t>(pattern_.size()));
  }

  void TearDown() override {
    Mixer.SetPlayObserver(savedObserver_);
    CurrentBattle = nullptr;
    if (game_ != nullptr) game_->actors = nullptr;
    game_.reset();
    ArenaInit();
  }

  BattleUnit* MakeUnit(std::int32_t slot, std::int32_t kind) {
    BattleUnit* unit = CreateBattleUnit(slot, kind);
    battle_->units[slot] = unit;
    unit->actor.actor.Status = 0x8091;
    unit->actor.actor.actorChips = &sheet_;
    unit->stats.SetWord(CharacterStats::kHitWord, 100);
    return unit;
  }

  // Routine and arguments of a started thread, from the top of its stack.
  std::vector<std::int32_t> Call(Actor& actor, int thread, int count) {
    std::vector<std::int32_t> values;
    if (actor.Script[thread].Offset == 0) return values;
    for (int i = 0; i < count; ++i)
      values.push_back(engine_.GetStackValue(actor.Script[thread], i));
    return values;
  }

  std::vector<std::uint8_t> FieldBytes() const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(fieldActors_);
    return std::vector<std::uint8_t>(bytes, bytes + sizeof(fieldActors_));
  }

  qrvtest::TempFolder folder_;
  SoundMixer::PlayObserver savedObserver_ = nullptr;
  std::unique_ptr<ArmRecordingGame> game_;
  KindsScriptEngine engine_;
  KindsEffectsDouble effects_;
  Battle* battle_ = nullptr;
  Actor fieldActors_[kKindsFieldActors];
  std::vector<Actor*> table_;
  std::array<ChipPattern, 2> pattern_{};
  ChipSet sheet_;
};

TEST_F(UnitKindsTest, EachKindBuildsItsOwnClass) {
  const struct {
    std::int32_t kind;
    const std::type_info& type;
  } cases[] = {{3, typeid(TwoPartUnit)}, {4, typeid(FastTwoPartUnit)}, {5, typeid(FourWayUnit)},
               {6, typeid(ArmUnit)},     {7, typeid(ArmUnit)},         {8, typeid(BossBodyUnit)},
               {9, typeid(CyclingUnit)}, {10, typeid(CompanionUnit)}};
  for (const auto& c : cases) {
    BattleUnit* unit = CreateBattleUnit(8, c.kind);
    EXPECT_EQ(typeid(*unit), c.type) << c.kind;
    EXPECT_EQ(unit->slot, 8);
    EXPECT_EQ(static_cast<EnemyUnit*>(unit)->upperActor, nullptr);
  }
  auto* body = static_cast<BossBodyUnit*>(CreateBattleUnit(10, 8));
  EXPECT_EQ(body->armsAttached, 0);
}

TEST_F(UnitKindsTest, IdleMotionByKind) {
  const struct {
    std::int32_t kind;
    float speed;
    std::vector<std::int32_t> call;  // routine and arguments on thread 0; empty: none
    std::int32_t pattern;            // -1: not checked
  } cases[] = {
      {3, 1.0f, {4, 8, 0, 3}, -1},
      {4, 1.0f, {4, 16, 0, 3}, -1},
      {9, 1.0f, {4, 8, 0, 2}, -1},
      {3, 1.5f, {4, 12, 0, 3}, -1},
      {4, 0.7f, {4, 11, 0, 3}, -1},
      {5, 1.0f, {4, 8, 12, 15}, -1},
      {8, 1.0f, {4, 16, 0, 3}, -1},
      {10, 1.0f, {1, 8}, -1},
      {6, 1.0f, {}, 8},
      {7, 1.0f, {}, 8},
  };
  for (const auto& c : cases) {
    BattleUnit* unit = MakeUnit(8, c.kind);
    unit->actor.actor.PtnNo = 2;
    unit->PlayIdle(c.speed);
    EXPECT_EQ(Call(unit->actor.actor, 0, static_cast<int>(c.call.size())), c.call) << c.kind;
    if (c.call.empty()) {
      EXPECT_EQ(unit->actor.actor.Script[0].Offset, 0) << c.kind;
    }
    if (c.pattern >= 0) {
      EXPECT_EQ(unit->Pattern(), c.pattern) << c.kind;
    }
  }
  // The four-way unit keeps the cycle's speed for later turns.
  auto* fourWay = static_cast<FourWayUnit*>(MakeUnit(9, 5));
  fourWay->PlayIdle(2.0f);
  EXPECT_FLOAT_EQ(fourWay->cycleSpeed, 16.0f);
  EXPECT_EQ(fourWay->lastFacing, 6);
  // The arm base class has no idle at all.
  ArmUnitBase* base = ArenaNew<ArmUnit>();
  base->actor.actor.PtnNo = 3;
  static_cast<ArmUnitBase&>(*base).ArmUnitBase::PlayIdle(1.0f);
  EXPECT_EQ(base->actor.actor.PtnNo, 3);
}

TEST_F(UnitKindsTest, ResultEffectDirectionAndHitByKind) {
  const struct {
    std::int32_t kind;
    std::int32_t result;
    std::int32_t direction;  // after Face(2) on pattern 0x1C
    std::int32_t hit;        // after the entrance from a field actor, from 100
  } cases[] = {{3, 101, 2, 100}, {4, 102, 2, 100}, {5, 101, 2, 300}, {6, 113, 6, 200},
               {7, 113, 6, 200}, {8, 114, 2, 100}, {9, 101, 2, 200}, {10, 100, 2, 100}};
  std::int32_t slot = 8;
  for (const auto& c : cases) {
    BattleUnit* unit = MakeUnit(slot, c.kind);
    EXPECT_EQ(unit->ResultEffectId(), c.result) << c.kind;
    unit->actor.actor.PtnNo = 0x1C;
    unit->Face(2);
    // Kind 5 sets the first pattern of the facing's cycle, 4, and reads the facing back from it.
    EXPECT_EQ(unit->Direction(), c.direction) << c.kind;
    if (c.kind != 8) {
      unit->BeginEntry(0);
      EXPECT_EQ(unit->stats.Word(CharacterStats::kHitWord), c.hit) << c.kind;
    }
    ++slot;
    if (slot > 13) slot = 8;
  }
  // The word stops at its largest value instead of wrapping.
  BattleUnit* strong = MakeUnit(12, 5);
  strong->stats.SetWord(CharacterStats::kHitWord, 30000);
  strong->BeginEntry(-1);
  EXPECT_EQ(strong->stats.Word(CharacterStats::kHitWord), 0xFFFF);
}

TEST_F(UnitKindsTest, FourWayFacingStartsEachCycleOnce) {
  auto* unit = static_cast<FourWayUnit*>(MakeUnit(8, 5));
  // Before the idle, a facing only sets the cycle's first pattern.
  const struct {
    std::int32_t direction, pattern;
  } still[] = {{0, 0}, {2, 4}, {4, 8}, {6, 12}, {7, 12}};
  for (const auto& c : still) {
    unit->lastFacing = -1;
    unit->Face(c.direction);
    EXPECT_EQ(unit->Pattern(), c.pattern) << c.direction;
    EXPECT_EQ(unit->actor.actor.Script[0].Offset, 0);
  }
  unit->PlayIdle(1.0f);
  EXPECT_EQ(Call(unit->actor.actor, 0, 4), (std::vector<std::int32_t>{4, 8, 12, 15}));
  engine_.StopActorThreads(unit->actor.actor, 0);
  unit->Face(2);
  EXPECT_EQ(Call(unit->actor.actor, 0, 4), (std::vector<std::int32_t>{4, 8, 4, 7}));
  engine_.StopActorThreads(unit->actor.actor, 0);
  unit->Face(2);
  EXPECT_EQ(unit->actor.actor.Script[0].Offset, 0) << "the same facing restarted the cycle";
}

TEST_F(UnitKindsTest, StopMotionKeepsTheMotionOfTheKindsWithTheirOwnFacing) {
  const struct {
    std::int32_t kind, after;
  } cases[] = {{3, 268}, {4, 268}, {5, 268}, {8, 268}, {9, 268}, {10, -1}};
  for (const auto& c : cases) {
    BattleUnit* unit = MakeUnit(8, c.kind);
    unit->actor.actor.Status = 0;
    unit->flags = 0;
    ASSERT_TRUE(unit->PlayMotion(268)) << c.kind;
    unit->StopMotion(1);
    EXPECT_EQ(unit->actor.actor.Script[1].Offset, 0) << c.kind;
    EXPECT_EQ(unit->CurrentMotion(), c.after) << c.kind;
  }
  // Arms refuse motions and change nothing the scene effect draws.
  BattleUnit* arm = MakeUnit(9, 6);
  arm->flags = 0;
  arm->actor.actor.PtnNo = 8;
  arm->actor.actor.Blend = 1;
  EXPECT_FALSE(arm->PlayMotion(268));
  EXPECT_EQ(arm->actor.actor.Script[1].Offset, 0);
  arm->SetPattern(3);
  arm->SetBlend(5);
  arm->Face(2);
  arm->RequestColour(0x7FFF, 10, 5);
  EXPECT_EQ(arm->Pattern(), 8);
  EXPECT_EQ(arm->Blend(), 1);
  EXPECT_EQ(arm->Direction(), 6);
  EXPECT_EQ(arm->actor.tail[BattleActor::kColourPriority], 0);
}

TEST_F(UnitKindsTest, EntranceByKindWithAndWithoutAFieldActor) {
  const struct {
    std::int32_t kind;
    std::int32_t fieldActor;
    bool result;
    std::int32_t unitRoutine;    // thread 0 of the unit; 0 none
    std::int32_t objectRoutine;  // thread 0 of display object 30; 0 none
    std::int32_t hidden[2];      // remembered field actors
    std::vector<int> hiddenNow;  // field actors hidden afterwards
    int upperParts;              // 1 when an upper part was taken
  } cases[] = {
      {3, 2, false, 0, 0, {2, -1}, {2}, 1},
      {3, -1, true, 268, 0, {-1, -1}, {}, 1},
      {4, 2, false, 0, 0, {2, 3}, {2, 3}, 1},
      {4, -1, true, 0, 267, {-1, -1}, {}, 1},
      {5, 1, false, 0, 0, {1, 2}, {1, 2, 6}, 1},
      {5, -1, true, 0, 267, {-1, -1}, {}, 1},
      {9, 2, false, 0, 0, {2, -1}, {2}, 0},
      {9, -1, true, 268, 0, {-1, -1}, {}, 0},
      {10, 2, false, 0, 0, {2, 3}, {2, 3}, 0},
      {10, -1, true, 0, 267, {-1, -1}, {}, 0},
      {6, 2, false, 0, 0, {2, -1}, {2}, 0},
      {7, -1, false, 0, 0, {-1, -1}, {}, 0},
      // The last field actor: the next ones are the battle's, never touched.
      {4, 7, false, 0, 0, {7, -1}, {7}, 1},
      {5, 6, false, 0, 0, {6, 7}, {6, 7}, 1},
      {10, 7, false, 0, 0, {7, -1}, {7}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " field actor " << c.fieldActor);
    // Each case on a fresh battle and field.
    TearDown();
    SetUp();
    BattleUnit* unit = MakeUnit(9, c.kind);
    // The battle's own actors after the field ones stay as they are.
    Actor beyond[2] = {};
    table_[kKindsFieldActors] = &beyond[0];
    table_[kKindsFieldActors + 1] = &beyond[1];
    const std::vector<std::uint8_t> beyondBefore(
        reinterpret_cast<std::uint8_t*>(beyond),
        reinterpret_cast<std::uint8_t*>(beyond) + sizeof(beyond));
    Actor& object = battle_->markers[30].actor;
    engine_.StopActorThreads(object, 0);
    EXPECT_EQ(unit->BeginEntry(c.fieldActor), c.result);
    // Taking over a field actor shows the unit; without one its entrance motion does.
    if (c.fieldActor >= 0 || c.kind == 6 || c.kind == 7) {
      EXPECT_EQ(unit->actor.actor.Status & 0x80, 0);
    }
    if (c.unitRoutine != 0) {
      EXPECT_EQ(Call(unit->actor.actor, 0, 1), std::vector<std::int32_t>{c.unitRoutine});
    } else if (c.kind != 10 && c.kind != 5) {
      EXPECT_EQ(unit->actor.actor.Script[0].Offset, 0);
    }
    if (c.objectRoutine != 0) {
      EXPECT_EQ(Call(object, 0, 1), std::vector<std::int32_t>{c.objectRoutine});
    } else {
      EXPECT_EQ(object.Script[0].Offset, 0);
    }
    const auto& remembered = static_cast<EnemyUnit*>(unit)->hiddenFieldActors;
    EXPECT_EQ(remembered[0], c.hidden[0]);
    EXPECT_EQ(remembered[1], c.hidden[1]);
    for (int i = 0; i < kKindsFieldActors; ++i) {
      const bool expected =
          std::find(c.hiddenNow.begin(), c.hiddenNow.end(), i) != c.hiddenNow.end();
      EXPECT_EQ((fieldActors_[i].Status & 0x80) != 0, expected) << "field actor " << i;
    }
    EXPECT_EQ(std::vector<std::uint8_t>(reinterpret_cast<std::uint8_t*>(beyond),
                                        reinterpret_cast<std::uint8_t*>(beyond) + sizeof(beyond)),
              beyondBefore);
    EXPECT_EQ(static_cast<EnemyUnit*>(unit)->upperActor != nullptr, c.upperParts == 1);
    // Restoring shows the remembered ones again.
    unit->RestoreFieldActors();
    for (const std::int32_t n : c.hidden) {
      if (n >= 0) {
        EXPECT_EQ(fieldActors_[n].Status & 0x80, 0);
      }
    }
  }
}

TEST_F(UnitKindsTest, PartsTakeTheUnitsLookAtTheEntranceAndEveryFrame) {
  // Kind 3: three chips wide, so two shadows, then the upper part; its height adds the part's.
  auto* twoPart = static_cast<TwoPartUnit*>(MakeUnit(8, 3));
  twoPart->actor.actor.Color = 0x1234;
  twoPart->actor.actor.Blend = 3;
  twoPart->BeginEntry(-1);
  ASSERT_NE(twoPart->upperActor, nullptr);
  Actor& upper = *reinterpret_cast<Actor*>(twoPart->upperActor);
  EXPECT_EQ(upper.PtnNo, 16);
  EXPECT_EQ(upper.Vector[0], 0);
  EXPECT_EQ(upper.Vector[1], -64);
  EXPECT_EQ(upper.Vector[2], 64);
  EXPECT_EQ(upper.Color, 0x1234);
  EXPECT_EQ(upper.Blend, 3);
  EXPECT_EQ(upper.actorChips, &sheet_);
  EXPECT_EQ(upper.SyncActor, kKindsFieldActors + 8);
  EXPECT_EQ(Call(upper, 0, 1), std::vector<std::int32_t>{268});
  EXPECT_EQ(twoPart->Width(), 3);
  EXPECT_EQ(twoPart->Height(), 4);
  ASSERT_NE(twoPart->shadowActors[0], nullptr);

  twoPart->actor.actor.PtnNo = 2;
  twoPart->actor.actor.Color = 0x0F0F;
  twoPart->actor.actor.Status |= 0x82;
  twoPart->SyncParts();
  EXPECT_EQ(upper.PtnNo, 18);
  EXPECT_EQ(upper.DispPtnNo, 18);
  EXPECT_EQ(upper.Color, 0x0F0F);
  EXPECT_EQ(upper.Status & 0x82, 0x82);
  EXPECT_EQ(reinterpret_cast<Actor*>(twoPart->shadowActors[1])->Status & 0x82, 0x82);

  // Kind 4: the shadows are hidden at the entrance and stay so.
  auto* fast = static_cast<FastTwoPartUnit*>(MakeUnit(9, 4));
  fast->BeginEntry(0);
  ASSERT_NE(fast->shadowActors[0], nullptr);
  fast->actor.actor.Status &= ~0x82;
  fast->SyncParts();
  EXPECT_NE(reinterpret_cast<Actor*>(fast->shadowActors[0])->Status & 0x80, 0);
  EXPECT_EQ(reinterpret_cast<Actor*>(fast->upperActor)->Status & 0x80, 0);

  // Kind 5: the upper part starts on the unit's facing pattern + 16.
  auto* fourWay = static_cast<FourWayUnit*>(MakeUnit(10, 5));
  fourWay->BeginEntry(-1);
  EXPECT_EQ(fourWay->Pattern(), 12);
  ASSERT_NE(fourWay->upperActor, nullptr);
  EXPECT_EQ(reinterpret_cast<Actor*>(fourWay->upperActor)->PtnNo, 28);

  // Kind 10: the companion takes the next field actor's sheet and line and hides with the unit,
  // and while the unit is fallen.
  fieldActors_[4].actorChips = &sheet_;
  auto* companion = static_cast<CompanionUnit*>(MakeUnit(11, 10));
  companion->BeginEntry(3);
  companion->actor.actor.Blend = 6;
  ASSERT_NE(companion->companionActor, nullptr);
  Actor& other = *reinterpret_cast<Actor*>(companion->companionActor);
  EXPECT_EQ(other.ChipLine, 34);
  EXPECT_EQ(other.actorChips, &sheet_);
  EXPECT_EQ(Call(other, 0, 4), (std::vector<std::int32_t>{4, 8, 160, 163}));
  companion->actor.actor.Status &= ~0x82;
  companion->SyncParts();
  EXPECT_EQ(other.Blend, 6);
  EXPECT_EQ(other.Status & 0x82, 0);
  companion->flags |= 0x8;
  companion->SyncParts();
  EXPECT_EQ(other.Status & 0x80, 0x80);
  // Without a field actor there is no companion, and the frame's sync skips it.
  auto* alone = static_cast<CompanionUnit*>(MakeUnit(12, 10));
  alone->BeginEntry(-1);
  EXPECT_EQ(alone->companionActor, nullptr);
  alone->SyncParts();
}

// The boss: arms in slots 8 and 9, body in slot 10.
class BossKindsTest : public UnitKindsTest {
 protected:
  void MakeBoss() {
    arms_[0] = static_cast<ArmUnit*>(MakeUnit(8, 6));
    arms_[1] = static_cast<ArmUnit*>(MakeUnit(9, 7));
    body_ = static_cast<BossBodyUnit*>(MakeUnit(10, 8));
    for (ArmUnit* arm : arms_) arm->BeginEntry(-1);
    arms_[0]->actor.actor.DispPosX = 200;
    arms_[0]->actor.actor.DispPosY = 150;
    arms_[1]->actor.actor.DispPosX = 330;
    arms_[1]->actor.actor.DispPosY = 160;
  }

  void SetArmJoints(int arm, float jointX, float jointY, float tipX, float tipY) {
    game_->answerJoints = true;
    game_->joints[arm * 6 + 2] = jointX;
    game_->joints[arm * 6 + 3] = jointY;
    game_->joints[arm * 6 + 4] = tipX;
    game_->joints[arm * 6 + 5] = tipY;
  }

  ArmUnit* arms_[2] = {};
  BossBodyUnit* body_ = nullptr;
};

TEST_F(BossKindsTest, ArmsEnterWithoutMotionsAtAFixedSize) {
  BattleUnit* arm = MakeUnit(8, 6);
  arm->actor.actor.Status = 0x8081;
  engine_.StopActorThreads(battle_->markers[30].actor, 0);
  EXPECT_FALSE(arm->BeginEntry(3));
  EXPECT_EQ(arm->actor.actor.Status, 0x20000);
  EXPECT_EQ(arm->Width(), 4);
  EXPECT_EQ(arm->Height(), 4);
  EXPECT_EQ(static_cast<ArmUnit*>(arm)->clawOpen, 16);
  EXPECT_NE(fieldActors_[3].Status & 0x80, 0);
  EXPECT_EQ(arm->actor.actor.Script[0].Offset, 0);
  EXPECT_EQ(battle_->markers[30].actor.Script[0].Offset, 0);
}

TEST_F(BossKindsTest, TheBodyAttachesTheArmsOverSixtyOneFrames) {
  MakeBoss();
  // Tips on the view; the map is scrolled so the conversion shows.
  qrvtest::FakeMap map;
  map.SetScroll(64, 32);
  game_->scene = &map;
  SetArmJoints(0, 100.0f, 50.0f, 140.5f, 60.9f);
  SetArmJoints(1, 300.0f, 40.0f, 280.0f, 70.0f);
  game_->frameCounterA = 0xFFFFFF00u - 30 * 256;  // the counter wraps during the attachment
  EXPECT_TRUE(body_->BeginEntry(-1));
  EXPECT_EQ(body_->stats.Word(CharacterStats::kChantRateWord), 75);
  // The body's entry action, aimed at itself.
  ASSERT_EQ(effects_.actions.size(), 1u);
  EXPECT_EQ(effects_.actions[0].owner, 10);
  EXPECT_EQ(effects_.actions[0].magic, 130);
  EXPECT_EQ(effects_.actions[0].targetSlot, 10);
  EXPECT_EQ(body_->attachStart, game_->frameCounterA);
  const POINT view = map.ScreenToMap(0, 0);
  const std::int32_t startX[2] = {140 + view.x + 12, 280 + view.x + 12};
  const std::int32_t startY[2] = {60 + view.y + 16, 70 + view.y + 16};
  const std::int32_t endX[2] = {216, 330};
  const std::int32_t endY[2] = {150, 144};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(arms_[i]->actor.tail[BattleActor::kAttachStartX], startX[i]);
    EXPECT_EQ(arms_[i]->actor.tail[BattleActor::kAttachStartY], startY[i]);
    EXPECT_EQ(arms_[i]->actor.tail[BattleActor::kAttachEndX], endX[i]);
    EXPECT_EQ(arms_[i]->actor.tail[BattleActor::kAttachEndY], endY[i]);
  }

  int busyPolls = 0;
  int sounds = 0;
  for (int poll = 0; poll < 70; ++poll) {
    game_->targets.clear();
    KindsPlayed().clear();
    // Part frames on top change nothing: only whole frames count.
    if (poll == 1) game_->frameCounterA += 255;
    if (poll == 2) game_->frameCounterA -= 255;
    const bool busy = body_->EntryBusy();
    for (const std::int32_t se : KindsPlayed()) {
      EXPECT_EQ(se, 0x7139);
      EXPECT_EQ(poll, 0);
      ++sounds;
    }
    if (!busy) {
      EXPECT_TRUE(game_->targets.empty());
      break;
    }
    ++busyPolls;
    ASSERT_EQ(game_->targets.size(), 1u);
    const ArmTargets& t = game_->targets[0];
    const std::int32_t e = poll;
    EXPECT_EQ(t.aX, startX[0] + (endX[0] - startX[0]) * e / 60) << poll;
    EXPECT_EQ(t.aY, startY[0] + (endY[0] - startY[0]) * e / 60) << poll;
    EXPECT_EQ(t.bX, startX[1] + (endX[1] - startX[1]) * e / 60) << poll;
    EXPECT_EQ(t.bY, startY[1] + (endY[1] - startY[1]) * e / 60) << poll;
    EXPECT_EQ(t.aOpen, 0);
    EXPECT_EQ(t.bOpen, 0);
    EXPECT_EQ(t.followA, kKindsFieldActors + 8);
    EXPECT_EQ(t.followB, kKindsFieldActors + 9);
    EXPECT_EQ(t.showA, 1);
    EXPECT_EQ(t.showB, 1);
    game_->frameCounterA += 256;
  }
  EXPECT_EQ(busyPolls, 61);
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(body_->armsAttached, 1);
  game_->scene = nullptr;
}

TEST_F(BossKindsTest, TheBodyTakesOverOnlyTheFacingOfItsFieldActor) {
  MakeBoss();
  fieldActors_[2].PtnNo = 6;
  body_->actor.actor.X = 500;
  EXPECT_TRUE(body_->BeginEntry(2));
  EXPECT_EQ(body_->Direction(), 6);
  EXPECT_EQ(body_->hiddenFieldActors[0], 2);
  EXPECT_EQ(body_->hiddenFieldActors[1], -1);
  EXPECT_NE(fieldActors_[2].Status & 0x80, 0);
  EXPECT_EQ(fieldActors_[3].Status & 0x80, 0);
  EXPECT_EQ(body_->actor.actor.X, 500);
  EXPECT_EQ(body_->actor.actor.Status & 0x81, 0);
  ASSERT_NE(body_->upperActor, nullptr);
  EXPECT_EQ(reinterpret_cast<Actor*>(body_->upperActor)->PtnNo, 16);
  // The unit itself shows two rows; its upper part two more.
  EXPECT_EQ(body_->Height(), 4);
}

TEST(ArmTargetsBlock, SlotNineArmComesFirst) {
  // x, y, opening of the slot-9 arm, then of the slot-8 arm, the two actor numbers in the same
  // order and the two shown bytes.
  EXPECT_EQ(offsetof(ArmTargets, bX), 0u);
  EXPECT_EQ(offsetof(ArmTargets, bY), 4u);
  EXPECT_EQ(offsetof(ArmTargets, bOpen), 8u);
  EXPECT_EQ(offsetof(ArmTargets, aX), 12u);
  EXPECT_EQ(offsetof(ArmTargets, aY), 16u);
  EXPECT_EQ(offsetof(ArmTargets, aOpen), 20u);
  EXPECT_EQ(offsetof(ArmTargets, followB), 24u);
  EXPECT_EQ(offsetof(ArmTargets, followA), 28u);
  EXPECT_EQ(offsetof(ArmTargets, showB), 32u);
  EXPECT_EQ(offsetof(ArmTargets, showA), 33u);
}

TEST_F(BossKindsTest, WithoutAnArmEffectTheAttachmentStartsFromTheViewOrigin) {
  MakeBoss();
  EXPECT_TRUE(body_->BeginEntry(-1));
  EXPECT_EQ(arms_[0]->actor.tail[BattleActor::kAttachStartX], 12);
  EXPECT_EQ(arms_[0]->actor.tail[BattleActor::kAttachStartY], 16);
  EXPECT_EQ(arms_[1]->actor.tail[BattleActor::kAttachStartX], 12);
  EXPECT_EQ(game_->jointRequests, 2);
}

TEST_F(BossKindsTest, AttachedArmsFollowTheirUnitsWithinReach) {
  MakeBoss();
  qrvtest::FakeMap map;
  map.SetScroll(0, 0);
  game_->scene = &map;
  body_->armsAttached = 1;
  arms_[0]->clawOpen = 20;
  arms_[1]->clawOpen = 5;
  body_->SyncParts();
  ASSERT_EQ(game_->targets.size(), 1u);
  const ArmTargets& near = game_->targets[0];
  // Both grips lie within reach of their roots.
  EXPECT_EQ(near.aX, 216);
  EXPECT_EQ(near.aY, 150);
  EXPECT_EQ(near.aOpen, 20);
  EXPECT_EQ(near.bX, 330);
  EXPECT_EQ(near.bY, 144);
  EXPECT_EQ(near.bOpen, 5);
  EXPECT_EQ(near.showA, 1);
  EXPECT_EQ(near.showB, 1);

  // A hidden arm is sent as no actor and not shown; the other one is pulled back to its reach.
  arms_[0]->actor.actor.Status |= 0x80;
  arms_[1]->actor.actor.DispPosX = 600;
  arms_[1]->actor.actor.DispPosY = 119;
  game_->targets.clear();
  body_->SyncParts();
  ASSERT_EQ(game_->targets.size(), 1u);
  const ArmTargets& far = game_->targets[0];
  EXPECT_EQ(far.followA, -1);
  EXPECT_EQ(far.showA, 0);
  EXPECT_EQ(far.followB, kKindsFieldActors + 9);
  EXPECT_EQ(far.showB, 1);
  EXPECT_EQ(far.bX, 332 + 132);
  EXPECT_EQ(far.bY, 103);
  game_->scene = nullptr;

  // Before the arms attach nothing is sent.
  body_->armsAttached = 0;
  game_->targets.clear();
  body_->SyncParts();
  EXPECT_TRUE(game_->targets.empty());
}

TEST_F(BossKindsTest, ArmAngleAndTip) {
  const struct {
    float dx, dy;
    std::int32_t angle;
  } cases[] = {
      {0, 0, 0},
      {10, 0, 0},
      {0, -10, 64},
      {-10, 0, 128},
      {0, 10, 192},
      {10, -10, 32},
      {-10, 10, 160},
      // atan2(1, 81) is 0.503 steps and rounds up, atan2(1, 82) 0.497 and rounds down; below the
      // axis the same pairs give 255.497 and 255.503, which is a whole turn: step 0.
      {1000, -1, 0},
      {81, -1, 1},
      {82, -1, 0},
      {81, 1, 255},
      {82, 1, 0},
  };
  for (const auto& c : cases) {
    SetArmJoints(1, 50, 60, 50 + c.dx, 60 + c.dy);
    EXPECT_EQ(ArmUnit::ArmAngle(1), c.angle) << c.dx << "," << c.dy;
  }
  // The effect's floats are cut to whole pixels before the angle is taken.
  SetArmJoints(0, 0.9f, 0.0f, 81.5f, -1.9f);
  EXPECT_EQ(ArmUnit::ArmAngle(0), 1);

  // Tips along the axes and a diagonal, at the two muzzle lengths.
  const struct {
    int arm;
    float dx, dy;
    std::int32_t length;
    ArmPoint tip;
  } tips[] = {{0, 10, 0, 87, {100 + 87, 200}},
              {1, 0, -10, 84, {100, 200 - 84}},
              {0, -10, 0, 87, {100 - 87, 200}},
              {1, 0, 10, 84, {100, 200 + 84}},
              {0, 10, -10, 87, {100 + 61, 200 - 61}}};
  for (const auto& t : tips) {
    SetArmJoints(t.arm, 100, 200, 100 + t.dx, 200 + t.dy);
    const ArmPoint tip = ArmUnit::ArmTip(t.arm, t.length);
    EXPECT_EQ(tip.x, t.tip.x) << t.dx << "," << t.dy;
    EXPECT_EQ(tip.y, t.tip.y) << t.dx << "," << t.dy;
  }
  EXPECT_EQ(ArmUnit::kTipLength[0], 87);
  EXPECT_EQ(ArmUnit::kTipLength[1], 84);
  // A joint block no integer holds reads as zero rather than as a wild number.
  SetArmJoints(0, NAN, INFINITY, 1e30f, -1e30f);
  EXPECT_EQ(ArmUnit::ReadJoints(0).joint.x, 0);
  EXPECT_EQ(ArmUnit::ReadJoints(0).tip.y, 0);
}

TEST_F(BossKindsTest, ClampToReachPullsBackEachAxisBeyondIt) {
  qrvtest::FakeMap map;
  map.SetScroll(100, 50);
  game_->scene = &map;
  const ArmPoint root0{100 + 195, 50 + 99};
  const ArmPoint root1{100 + 332, 50 + 103};
  const struct {
    int arm;
    ArmPoint in, out;
  } cases[] = {
      {0, {root0.x + 10, root0.y - 20}, {root0.x + 10, root0.y - 20}},      // inside
      {0, {root0.x + 300, root0.y}, {root0.x + 184, root0.y}},              // beyond on x only
      {1, {root1.x, root1.y - 200}, {root1.x, root1.y - 132}},              // beyond on y only
      {1, {root1.x - 200, root1.y - 200}, {root1.x - 93, root1.y - 93}},    // both
      {0, {root0.x + 150, root0.y + 150}, {root0.x + 130, root0.y + 130}},  // both, other side
  };
  for (const auto& c : cases) {
    const ArmPoint out = ArmUnit::ClampToReach(c.in, c.arm);
    EXPECT_EQ(out.x, c.out.x) << c.in.x << "," << c.in.y;
    EXPECT_EQ(out.y, c.out.y) << c.in.x << "," << c.in.y;
  }
  game_->scene = nullptr;
}

}  // namespace
