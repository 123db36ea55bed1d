#pragma once

// The barrages on a battle of hand-made units: the attack fixture's battle with the barrage
// records added to its magic table, a fresh shape heap, the phase trace with the barrage
// handlers named, and a choice of motion engine: the game's (motions end at once) or one whose
// motions never end.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "game/battle/effects/battle_effects.h"
#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/fx_texture_page.h"
#include "game/battle/rules/effect_random.h"
#include "game/core/base/arena.h"
#include "game/field/script/script_engine.h"
#include "host/random.h"
#include "tests/game/battle/effects/attack_fixture.h"
#include "tests/support/effect_trace.h"
#include "tools/battle_writers/fx_texture_pages.h"
#include "tools/battle_writers/magic_barrage.h"

namespace barragetest {

// The barrage records follow the attack fixture's table.
enum BarrageRecord : std::uint16_t {
  kMeteors = attacktest::kMagicRecords,
  kMissiles,
  kRockRain,
  kQuake,
};

// A script engine nobody runs: a motion started on it goes on until it is stopped.
class EndlessMotions final : public ScriptEngine {};

class BarrageTest : public attacktest::AttackTest {
 protected:
  std::vector<qrvtools::MagicSpec> MagicTable() const override {
    std::vector<qrvtools::MagicSpec> magic = attacktest::AttackMagic();
    magic.push_back(qrvtools::MeteorMagic());
    magic.push_back(qrvtools::MissileVolleyMagic());
    magic.push_back(qrvtools::RockRainMagic());
    magic.push_back(qrvtools::QuakeMagic());
    return magic;
  }
  void SetUp() override {
    StartEffectBattle(turntest::TestItems(), EffectTexturePageEntries());
    ListenToSounds();
    StartOverlays();
    ResetRect();
  }
  void TearDown() override {
    trace_.reset();
    AttackTest::TearDown();
  }

  static void ResetRect() {
    Game& game = *Game::Instance();
    const std::int32_t rect[4] = {0, 0, 512, 320};
    std::copy(std::begin(rect), std::end(rect), game.pictureRect);
  }

  // Motions never end (a rock or missile waits for its motion for ever).
  void UseEndlessMotions() {
    fxfixture::AttachIdleMotions(endless_, *battle_, game_->state, endlessActors_, &endlessFrame_);
  }

  qrvtest::EffectTrace& Trace() {
    if (!trace_) {
      trace_.emplace(*battle_, Engine());
      trace_->Name(&BattleEffects::MeteorHandler, "meteors");
      trace_->Name(&BattleEffects::MeteorChild, "meteor");
      trace_->Name(&BattleEffects::GlideChild, "glide");
      trace_->Name(&BattleEffects::MissileVolleyHandler, "volley");
      trace_->Name(&BattleEffects::MissileChild, "missile");
      trace_->Name(&BattleEffects::RockRainHandler, "rockrain");
      trace_->Name(&BattleEffects::RockChild, "rock");
      trace_->Name(&BattleEffects::QuakeHandler, "quake");
      trace_->Name(&BattleEffects::BurstChild, "burst");
      traceStart_ = Engine().frame;
      trace_->Record(0);
    }
    return *trace_;
  }

  // Starts the barrage of `magic` from `owner` on the targets, with its handler from the table.
  EffectActor& StartBarrage(std::int32_t owner, std::initializer_list<std::int32_t> targets,
                            std::int32_t magic, std::int32_t cellX = 0, std::int32_t cellY = 0) {
    Trace();
    const std::int32_t cell[3] = {cellX, cellY, 2};
    return fxfixture::StartRoot(Engine(),
                                {.owner = owner, .targets = targets, .magic = magic, .cell = cell});
  }

  // Frames until the root is free again (at most `limit`), traced from the trace's start; the
  // number of frames run.
  int RunRoot(const EffectActor& root, int limit = 2000) {
    int frames = 0;
    while (frames < limit && (root.flags & kEffectFree) == 0) {
      TracedFrame();
      ++frames;
    }
    return frames;
  }
  void TracedFrame() {
    Frame();
    Trace().Record(Engine().frame - traceStart_);
  }
  // The results still showing finish (they apply what they show).
  void SettleResults() {
    for (int i = 0; i < 600 && Engine().AnyResultShowing(); ++i) Frame();
  }

  // Takes general actors until only `left` are free; they stay taken for the test.
  void LeaveFree(std::int32_t left) {
    while (Engine().CountFree() > left) Engine().AllocGeneral();
  }

  // The live effect actors whose parent link names a free actor.
  int Orphans() {
    int orphans = 0;
    for (const EffectActor& actor : Engine().actors) {
      if ((actor.flags & kEffectFree) == 0 && actor.parent != nullptr &&
          (actor.parent->flags & kEffectFree) != 0) {
        ++orphans;
      }
    }
    return orphans;
  }

  std::optional<qrvtest::EffectTrace> trace_;
  int traceStart_ = 0;
  EndlessMotions endless_;
  Actor* endlessActors_[128] = {};
  std::uint32_t endlessFrame_ = 0;
};

}  // namespace barragetest
