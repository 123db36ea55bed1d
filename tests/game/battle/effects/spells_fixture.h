#pragma once

// The attack spells and the healing rain on the attack fixture's battle: a magic table with a
// record of every spell row, a start that hands the spell its targets and target cell, and a
// phase trace of each run.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "game/battle/effects/battle_effects.h"
#include "game/core/devices/screen_handles.h"
#include "tests/game/battle/effects/attack_fixture.h"
#include "tests/support/effect_trace.h"
#include "tests/support/recording_screen.h"
#include "tools/battle_writers/magic_spells.h"

namespace spelltest {

// Records of the spells in the test's magic table.
inline constexpr std::uint16_t kSpellRecordBase = 20;
inline std::uint16_t SpellRecord(std::uint16_t row) {
  return static_cast<std::uint16_t>(kSpellRecordBase + row);
}

class SpellTest : public attacktest::AttackTest {
 protected:
  std::vector<qrvtools::MagicSpec> MagicTable() const override {
    std::vector<qrvtools::MagicSpec> magic = attacktest::AttackMagic();
    for (const std::uint16_t row :
         {qrvtools::kHomingBoltRow, qrvtools::kGridStormRow, qrvtools::kPillarRow,
          qrvtools::kHomingBolt2Row, qrvtools::kCurveShotRow, qrvtools::kWingStrikeRow,
          qrvtools::kHealRainRow, qrvtools::kHealRain2Row}) {
      magic[SpellRecord(row)] = qrvtools::SpellMagic(row);
    }
    return magic;
  }

  void SetUp() override {
    AttackTest::SetUp();
    // The storm's field transitions draw on the screen: a recorder takes the calls.
    previousScreen_ = ScreenTable;
    ScreenTable = screen_.Table();
    // The attack fixture traces its added effect on the storm's row.
    OverrideEffectRow(attacktest::kAddedEffectRow, nullptr);
    trace_.emplace(*battle_, Engine());
    trace_->Name(&BattleEffects::HomingBoltHandler, "bolt");
    trace_->Name(&BattleEffects::HomingBoltHandler2, "bolt2");
    trace_->Name(&BattleEffects::GridStormHandler, "storm");
    trace_->Name(&BattleEffects::GridSparkChild, "sparks");
    trace_->Name(&BattleEffects::ShakeChild, "shake");
    trace_->Name(&BattleEffects::TransitionChild, "transition");
    trace_->Name(&BattleEffects::PillarHandler, "pillar");
    trace_->Name(&BattleEffects::CurveShotHandler, "curve");
    trace_->Name(&BattleEffects::CurveShotChild, "shot");
    trace_->Name(&BattleEffects::WingStrikeHandler, "wing");
    trace_->Name(&BattleEffects::HealRainHandler, "rain");
    trace_->Name(&BattleEffects::HealDropChild, "drop");
    trace_->Name(&BattleEffects::FlashChild, "flash");
    trace_->Name(&BattleEffects::BurstChild, "burst");
    trace_->Name(&BattleEffects::GlideChild, "glide");
    trace_->Record(0);
  }
  void TearDown() override {
    trace_.reset();
    ScreenTable = previousScreen_;
    AttackTest::TearDown();
  }

  // Starts the spell of `row` from `owner` on `targets`, aimed at cell (x, y); the root's
  // handler is the row's own.
  EffectActor& Cast(std::uint16_t row, std::int32_t owner,
                    std::initializer_list<std::int32_t> targets, std::int32_t cellX,
                    std::int32_t cellY) {
    const std::int32_t cell[3] = {cellX, cellY, 2};
    return fxfixture::StartRoot(Engine(), {.owner = owner,
                                           .targets = targets,
                                           .magic = SpellRecord(row),
                                           .handler = GetEffectHandlerAt(row),
                                           .cell = cell});
  }

  // One frame, traced.
  void TracedFrame() {
    Frame();
    trace_->Record(++frame_);
  }
  // Traced frames until every effect actor is free again (at most `limit`); the frames run.
  int TraceToEnd(int limit = 1200) {
    const int first = frame_;
    while (frame_ - first < limit && Engine().CountFree() + FreeDisplays() < kEffectActors) {
      TracedFrame();
    }
    return frame_ - first;
  }
  qrvtest::EffectTrace& Trace() { return *trace_; }
  std::int32_t Hp(std::int32_t slot) const { return battle_->units[slot]->Hp(); }
  // The frames of the events of exactly this text.
  std::vector<int> FramesOf(std::string_view text) const {
    std::vector<int> frames;
    for (const qrvtest::EffectEvent& event : trace_->Events()) {
      if (event.text == text) frames.push_back(event.frame);
    }
    return frames;
  }

  qrvtest::RecordingScreen screen_;
  ScreenDriver previousScreen_{};
  std::optional<qrvtest::EffectTrace> trace_;
  int frame_ = 0;
};

}  // namespace spelltest
