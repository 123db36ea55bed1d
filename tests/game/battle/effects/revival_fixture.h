#pragma once

// Revival, healing and drain on a battle of hand-made units: a magic table with one record per
// handler of the family, a flat grid, the sprite pool, silent sounds, and a motion engine that
// runs the battle's motion library on every effect actor, so that motions cycle their patterns
// and end as they do in a battle.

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
#include "game/battle/grid/battle_grid.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/settings.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/script/script_engine.h"
#include "host/random.h"
#include "tests/game/battle/effects/attack_fixture.h"
#include "tests/game/battle/effects/effect_fixture_parts.h"
#include "tests/game/battle/turns/turn_fixture.h"
#include "tests/support/effect_trace.h"
#include "tools/battle_writers/magic_revival.h"
#include "tools/battle_writers/motion_library.h"

namespace revivaltest {

enum RevivalRecord : std::uint16_t {
  kFallDisplay = 0,  // the result display of every unit
  kRevive,
  kRecall,
  kRaise,
  kTenthHeal,
  kRegen,
  kRenew,
  kDrain,
  kBigDrain,    // power far above any target's HP
  kQuickRenew,  // every 10 frames
  kRevivalRecords,
};

inline std::vector<qrvtools::MagicSpec> RevivalMagicTable() {
  std::vector<qrvtools::MagicSpec> magic(kRevivalRecords);
  magic[kFallDisplay] = turntest::Magic(turntest::kFoe, 0, 1, "fall");
  magic[kFallDisplay].words[kMagicEffectIndexWord] = 70;
  magic[kFallDisplay].words[kMagicChipFileWord] = kNoSheetFile;
  magic[kFallDisplay].words[kMagicPatternFileWord] = kNoSheetFile;
  magic[kRevive] = qrvtools::ReviveMagic(50);
  magic[kRecall] = qrvtools::RecallMagic();
  magic[kRaise] = qrvtools::RaiseAlliesMagic();
  magic[kTenthHeal] = qrvtools::TenthHealMagic();
  magic[kRegen] = qrvtools::RegenMagic(10, 20);
  magic[kRenew] = qrvtools::RenewMagic(5, 120);
  magic[kDrain] = qrvtools::DrainMagic(20);
  magic[kBigDrain] = qrvtools::DrainMagic(500);
  magic[kQuickRenew] = qrvtools::RenewMagic(5, 10);
  return magic;
}

// A unit whose result display is the fall.
class RevivalTestUnit : public turntest::TestUnit {
 public:
  std::int32_t ResultEffectId() const override { return kFallDisplay; }
  std::int32_t Width() const override { return width; }
  std::int32_t width = 2;
};

// The motion engine of the fixture's battle.
class RevivalMotions final : public ScriptEngine {};

class RevivalTest : public attacktest::EffectBattleTest<BattleEffects> {
 protected:
  void SetUp() override {
    StartEngineBattle(RevivalMagicTable());
    LayField();
    // The motion library behind a few bytes of nothing, so that no thread starts at offset 0.
    const qrvtools::MotionLibrary& library = qrvtools::FixtureMotionLibrary();
    code_.assign(kMotionCodeStart, 0);
    code_.insert(code_.end(), library.motions.begin(), library.motions.end());
    motions_.AttachWorld(ScriptEngine::World{game_->state, motionActors_, &game_->frameCounterA});
    motions_.ResetStack();
    motions_.SetCodeRegion(code_.data(), code_.size());
    motions_.SetCompanionOffsets(-1, kMotionCodeStart);
    for (int i = 0; i < kEffectActors; ++i) motionActors_[i] = &engine_->actors[i].actor;
    battle_->scripts = &motions_;
    trace_.emplace(*battle_, *engine_);
    const auto name = [this](EffectHandler handler, const char* text) {
      trace_->Name(handler, text);
    };
    name(&BattleEffects::ReviveHandler, "revive");
    name(&BattleEffects::HaloChild, "halo");
    name(&BattleEffects::LightfallChild, "light");
    name(&BattleEffects::RiseGlowChild, "glow");
    name(&BattleEffects::GlideChild, "glide");
    name(&BattleEffects::BurstChild, "burst");
    name(&BattleEffects::ImplodeChild, "implode");
    name(&BattleEffects::RecallHandler, "recall");
    name(&BattleEffects::RaiseAlliesHandler, "raise");
    name(&BattleEffects::RaiseChild, "rise");
    name(&BattleEffects::TenthHealHandler, "tenth");
    name(&BattleEffects::RegenHandler, "regen");
    name(&BattleEffects::RenewHandler, "renew");
    name(&BattleEffects::DrainHandler, "drain");
    name(&BattleEffects::FallResultHandler, "fall");
  }
  void TearDown() override {
    trace_.reset();
    EndEngineBattle();
  }

  // A unit of the slot's side at cell (x, y, 2) with `hp` of `maxHp`, a sure hit, no evasion
  // and neutral affinities; fallen when `fallen`.
  RevivalTestUnit& Place(std::int32_t slot, std::int32_t x, std::int32_t y, std::int32_t hp = 100,
                         std::int32_t maxHp = 100, bool fallen = false) {
    auto& unit = NewUnit<RevivalTestUnit>(slot, slot >= 8 ? kUnitEnemySide : kUnitPlayerSide, x, y);
    unit.stats.SetWord(CharacterStats::kMaxHpWord, static_cast<std::uint16_t>(maxHp));
    unit.stats.SetWord(CharacterStats::kHpWord, static_cast<std::uint16_t>(hp));
    unit.stats.SetWord(CharacterStats::kHitWord, 100);
    unit.stats.SetWord(CharacterStats::kEvasionWord, 0);
    unit.stats.SetWord(CharacterStats::kMagicAttackWord, 60);
    for (int e = 0; e < 4; ++e) unit.stats.SetWord(CharacterStats::kAffinityWord + e, 2);
    unit.baseStats = unit.stats;
    Actor& actor = fxfixture::PutOnCell(unit, x, y);
    actor.Priority = 40;
    fxfixture::KeepOwnColours(unit);
    if (fallen) {
      unit.flags |= kUnitFallen;
      actor.Status |= 0x20;
    }
    motionActors_[kEffectActors + slot] = &actor;
    return unit;
  }
  RevivalTestUnit& At(std::int32_t slot) {
    return *static_cast<RevivalTestUnit*>(battle_->units[slot]);
  }
  BattleEffects& Engine() { return *engine_; }
  qrvtest::EffectTrace& Trace() { return *trace_; }

  // A top-level actor of `record` (its own row), `owner`'s, on `targets`.
  EffectActor& StartRecord(RevivalRecord record, std::int32_t owner,
                           std::vector<std::int32_t> targets) {
    return fxfixture::StartRoot(Engine(),
                                {.owner = owner, .targets = std::move(targets), .magic = record});
  }

  // One battle frame: the clocks move on, the roots tick, the motions run, the trace records.
  void Frame() {
    TickFrame();
    for (int i = 0; i < kMotionActors; ++i) {
      if (motionActors_[i] != nullptr && motions_.IsActorThreadRunning(*motionActors_[i], 0)) {
        motions_.RunActorThread(i, 0);
      }
    }
    trace_->Record(++frame_);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Frames until every effect actor is free again (at most `limit`).
  int RunToEnd(int limit = 2000) {
    return fxfixture::RunFramesWhile([this] { return !AllFree(); }, [this] { Frame(); }, limit);
  }
  bool AllFree() const { return fxfixture::AllActorsFree(*engine_); }
  // Takes all but `left` general actors, as other effects would.
  void Occupy(int left) {
    while (Engine().CountFree() > left) {
      EffectActor* actor = Engine().AllocGeneral();
      ASSERT_NE(actor, nullptr);
    }
  }

  static constexpr std::size_t kMotionCodeStart = 16;
  static constexpr int kMotionActors = 128;

  std::optional<qrvtest::EffectTrace> trace_;
  RevivalMotions motions_;
  Actor* motionActors_[kMotionActors] = {};
  std::vector<std::uint8_t> code_;
  int frame_ = 0;
};

}  // namespace revivaltest
