#pragma once

// Stat changes, holds, seals, vanishes and cures on a battle of hand-made units: a magic table
// with one record per handler, the real engine with the sprite pool for the popups, silent
// sounds, and a motion engine whose threads never run, so that a test ends a motion (or shows
// a pattern) at the frame it chooses.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_handler_table.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/settings.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/script/script_engine.h"
#include "tests/game/battle/effects/attack_fixture.h"
#include "tests/game/battle/effects/effect_fixture_parts.h"
#include "tests/game/battle/effects/status_fixture.h"
#include "tests/game/battle/turns/turn_fixture.h"
#include "tests/support/effect_trace.h"
#include "tools/battle_writers/magic_status.h"

namespace stattest {

// Records of the test's magic table.
enum StatRecord : std::uint16_t {
  kChant = 0,  // a chant indicator, for the charges that holds and seals break
  kAttackUp,
  kDefenceUp,
  kAttackUpNone,   // an aura of 0 frames
  kAttackUpOther,  // the second row of the attack raise
  kIronWall,
  kHold,
  kExpose,
  kSeal,
  kVanish,
  kMpRestore,
  kFullCure,
  kConditionCure,
  kIdle,
  kSelfStatus,
  kCureAll,  // the cure of every ailment of the earlier status effects
  kStatRecords,
};

inline constexpr std::uint16_t kAuraFrames = 40;
inline constexpr std::uint16_t kAilmentFrames = 300;
inline constexpr std::uint16_t kVanishFrames = 50;
inline constexpr std::uint16_t kRestoreAmount = 30;
inline constexpr std::uint16_t kSelfBits = 0x2200;

inline std::vector<qrvtools::MagicSpec> StatMagic() {
  using qrvtools::StatusMagicSpec;
  std::vector<qrvtools::MagicSpec> magic(kStatRecords);
  const auto set = [&magic](StatRecord record, StatusMagicSpec spec) {
    magic[record] = qrvtools::StatusMagic(spec);
  };
  set(kChant, {.row = 0});
  set(kAttackUp, {.row = qrvtools::kAttackUpRow,
                  .targets = qrvtools::kPresetOwnTargets,
                  .power = kAuraFrames});
  set(kDefenceUp, {.row = qrvtools::kDefenceUpRow,
                   .targets = qrvtools::kPresetOwnTargets,
                   .power = kAuraFrames});
  set(kAttackUpNone, {.row = qrvtools::kAttackUpRow, .targets = qrvtools::kPresetOwnTargets});
  set(kAttackUpOther, {.row = qrvtools::kAttackUpRow2,
                       .targets = qrvtools::kPresetOwnTargets,
                       .power = kAuraFrames});
  set(kIronWall, {.row = qrvtools::kIronWallRow, .targets = qrvtools::kPresetOwnTargets});
  set(kHold, {.row = qrvtools::kHoldRow});
  set(kExpose, {.row = qrvtools::kExposeRow, .duration = kAilmentFrames});
  set(kSeal, {.row = qrvtools::kSealRow, .duration = kAilmentFrames});
  set(kVanish, {.row = qrvtools::kVanishRow,
                .targets = qrvtools::kPresetOwnTargets,
                .power = kVanishFrames});
  set(kMpRestore, {.row = qrvtools::kMpRestoreRow,
                   .targets = qrvtools::kPresetOwnTargets,
                   .power = kRestoreAmount});
  set(kFullCure, {.row = qrvtools::kFullCureRow,
                  .targets = qrvtools::kPresetOwnTargets,
                  .power = kRestoreAmount});
  set(kConditionCure, {.row = qrvtools::kConditionCureRow, .targets = qrvtools::kPresetOwnTargets});
  set(kIdle, {.row = qrvtools::kIdleRow});
  set(kSelfStatus, {.row = qrvtools::kSelfStatusRow,
                    .targets = qrvtools::kPresetOwnTargets,
                    .power = kSelfBits});
  set(kCureAll, {.row = 6, .targets = qrvtools::kPresetOwnTargets});
  return magic;
}

// A unit whose MP is its stats word, as the effects restore it.
class StatUnit : public statustest::StatusUnit {
 public:
  std::int32_t Mp() const override { return BattleUnit::Mp(); }
};

class StatChangeTest : public attacktest::EffectBattleTest<BattleEffects> {
 protected:
  void SetUp() override {
    StartEngineBattle(StatMagic());
    pool_ = fxfixture::GiveSpritePool(*battle_);
    fxfixture::AttachIdleMotions(motions_, *battle_, game_->state, motionActors_, &motionFrame_);
    attacktest::PlayedMotions().clear();
    BattleTesting.onMotion = &attacktest::RecordPlayedMotion;
    trace_.emplace(*battle_, *engine_);
    NameHandlers();
  }
  void TearDown() override {
    trace_.reset();
    EndEngineBattle();
  }

  void NameHandlers() {
    const struct {
      EffectHandler handler;
      const char* name;
    } names[] = {
        {&BattleEffects::AttackUpHandler, "attack-up"},
        {&BattleEffects::DefenceUpHandler, "defence-up"},
        {&BattleEffects::IronWallHandler, "iron-wall"},
        {&BattleEffects::HoldHandler, "hold"},
        {&BattleEffects::HoldChild, "hold-child"},
        {&BattleEffects::ExposeHandler, "expose"},
        {&BattleEffects::SealHandler, "seal"},
        {&BattleEffects::VanishHandler, "vanish"},
        {&BattleEffects::MpRestoreHandler, "mp-restore"},
        {&BattleEffects::FullCureHandler, "full-cure"},
        {&BattleEffects::ConditionCureHandler, "condition-cure"},
        {&BattleEffects::IdleHandler, "idle"},
        {&BattleEffects::SelfStatusHandler, "self-status"},
        {&BattleEffects::CureAllHandler, "cure-all"},
        {&BattleEffects::ChantIndicator, "chant"},
    };
    for (const auto& entry : names) trace_->Name(entry.handler, entry.name);
  }

  // A unit of the slot's side at cell (x, y, 2) with 100 HP of 200 and 20 MP of 100, and base
  // stats equal to its working ones.
  StatUnit& Place(std::int32_t slot, std::int32_t x, std::int32_t y) {
    auto& unit = NewUnit<StatUnit>(slot, slot >= 8 ? kUnitEnemySide : kUnitPlayerSide, x, y);
    unit.stats.SetWord(CharacterStats::kMaxHpWord, 200);
    unit.stats.SetWord(CharacterStats::kHpWord, 100);
    unit.stats.SetWord(CharacterStats::kMaxMpWord, 100);
    unit.stats.SetWord(CharacterStats::kMpWord, 20);
    unit.stats.SetWord(CharacterStats::kAttackWord, 120);
    unit.stats.SetWord(CharacterStats::kDefenceWord, 60);
    unit.stats.SetWord(CharacterStats::kEvasionWord, 25);
    unit.stats.SetWord(CharacterStats::kWaitWord, 30);
    unit.stats.SetWord(CharacterStats::kStatusAffinityWord, 2);
    unit.baseStats = unit.stats;
    fxfixture::PutOnCell(unit, x, y).Priority = 40;
    fxfixture::KeepOwnColours(unit);
    return unit;
  }
  StatUnit& At(std::int32_t slot) { return *static_cast<StatUnit*>(battle_->units[slot]); }
  BattleEffects& Engine() { return *engine_; }
  qrvtest::EffectTrace& Trace() { return *trace_; }

  // A started top-level actor of the record's own handler, `owner`'s, on `targets`.
  EffectActor& Start(StatRecord record, std::int32_t owner, std::vector<std::int32_t> targets,
                     std::uint32_t flags = kEffectTopLevel) {
    EffectActor& actor = fxfixture::StartRoot(
        Engine(), {.owner = owner, .targets = std::move(targets), .magic = record, .flags = flags});
    trace_->Record(frame_);
    return actor;
  }

  // One battle frame: the game clocks move on, every root ticks once, the trace records it. The
  // background runs first, so that a root released in this frame's tick is not ticked twice.
  void Frame() {
    StepClocks();
    Engine().TickDeferred();
    Engine().Tick();
    trace_->Record(++frame_);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Frames until the actor is free again (at most `limit`).
  int RunUntilFree(const EffectActor& actor, int limit = 3000) {
    return fxfixture::RunFramesWhile([&actor] { return (actor.flags & kEffectFree) == 0; },
                                     [this] { Frame(); }, limit);
  }
  bool MotionRuns(const Actor& actor) { return motions_.IsActorThreadRunning(actor, 0); }
  void EndMotion(Actor& actor) { battle_->StopMotion(actor, 0); }
  std::int32_t MotionArg(Actor& actor, int depth) {
    return motions_.GetStackValue(actor.Script[0], depth);
  }
  // The events of the trace whose text starts with one of the prefixes.
  std::vector<qrvtest::EffectEvent> Events(std::initializer_list<std::string_view> prefixes) {
    return trace_->Events(prefixes);
  }

  std::optional<qrvtest::EffectTrace> trace_;
  statustest::StillMotions motions_;
  Actor* motionActors_[128] = {};
  std::uint32_t motionFrame_ = 0;
  int frame_ = 0;
};

}  // namespace stattest
