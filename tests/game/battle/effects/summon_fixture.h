#pragma once

// The summon set pieces on a battle of hand-made units: the attack fixture's magic table with
// the twin pillars and the summon in two records, the shape heap, and motions that run a fixed
// number of frames (every motion the battle starts on an actor ends kMotionFrames frames
// later), so that a set piece's waits for its images take a known time.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "game/battle/fx/fx_heap.h"
#include "game/core/data/settings.h"
#include "game/field/script/script_engine.h"
#include "tests/game/battle/effects/attack_fixture.h"
#include "tests/game/battle/effects/effect_fixture_parts.h"
#include "tests/support/effect_trace.h"
#include "tools/battle_writers/magic_summon.h"

namespace summontest {

enum SummonRecord : std::uint16_t {
  kPillars = 2,
  kSummon = 3,
};

inline constexpr std::int32_t kMotionFrames = 6;

inline std::vector<qrvtools::MagicSpec> SummonMagic() {
  std::vector<qrvtools::MagicSpec> magic = attacktest::AttackMagic();
  magic[kPillars] = qrvtools::TwinPillarMagic(10);
  magic[kSummon] = qrvtools::SummonMagic(10);
  return magic;
}

// A script engine nobody runs; the fixture stops each motion when its time is up.
class SummonMotions final : public ScriptEngine {};

struct StartedMotion {
  Actor* actor;
  int frame;
};
inline std::vector<StartedMotion>& StartedMotions() {
  static std::vector<StartedMotion> motions;
  return motions;
}
inline int& MotionClockFrame() {
  static int frame = 0;
  return frame;
}
inline void NoteStartedMotion(void*, const Actor& actor, std::int32_t) {
  // The engine hands its own actor records; the fixture stops them later.
  StartedMotions().push_back({const_cast<Actor*>(&actor), MotionClockFrame()});
}

// `motions` becomes the battle's idle motion engine (see AttachIdleMotions), each motion started
// on it noted at the fixture's frame so that the test can stop it when its time is up.
inline void AttachNotedMotions(ScriptEngine& motions, Battle& battle, GameState* state,
                               Actor** actors, const std::uint32_t* frame) {
  fxfixture::AttachIdleMotions(motions, battle, state, actors, frame);
  StartedMotions().clear();
  MotionClockFrame() = 0;
  BattleTesting.onMotion = &NoteStartedMotion;
}

// Readies `unit` on cell (x, y, 2): 999 of 999 HP, a sure hit, attack 60, affinity 2 to every
// element, drawn in its own colours.
inline void ReadySureHitter(BattleUnit& unit, std::int32_t x, std::int32_t y) {
  unit.stats.SetWord(CharacterStats::kMaxHpWord, 999);
  unit.stats.SetWord(CharacterStats::kHpWord, 999);
  unit.stats.SetWord(CharacterStats::kHitWord, 100);
  unit.stats.SetWord(CharacterStats::kEvasionWord, 0);
  unit.stats.SetWord(CharacterStats::kAttackWord, 60);
  for (int e = 0; e < 4; ++e) unit.stats.SetWord(CharacterStats::kAffinityWord + e, 2);
  fxfixture::PutOnCell(unit, x, y);
  fxfixture::KeepOwnColours(unit);
}

class SummonTest : public attacktest::EffectBattleTest<BattleEffects> {
 protected:
  void SetUp() override {
    StartEngineBattle(SummonMagic());
    LayField();
    EffectHeap.Init(ArenaAlloc(FxHeap::kBlockBytes));
    ReadyStage();
  }
  void TearDown() override { EndEngineBattle(); }

  // Once the battle has started: the whole picture, the noted idle motions and the sounds heard.
  void ReadyStage() {
    for (int i = 0; i < 4; ++i) game_->pictureRect[i] = kWholePicture[i];
    AttachNotedMotions(motions_, *battle_, game_->state, motionActors_, &motionFrame_);
    ListenToSounds();
  }

  // A unit of the slot's side at cell (x, y, 2) with 999 of 999 HP and a sure hit.
  attacktest::AttackUnit& Place(std::int32_t slot, std::int32_t x, std::int32_t y) {
    auto& unit =
        NewUnit<attacktest::AttackUnit>(slot, slot >= 8 ? kUnitEnemySide : kUnitPlayerSide, x, y);
    ReadySureHitter(unit, x, y);
    return unit;
  }

  BattleEffects& Engine() { return *engine_; }

  // Starts `record`'s own handler for `owner` on the targets, aimed at `cell`.
  EffectActor& StartAction(SummonRecord record, std::int32_t owner,
                           const std::vector<std::int32_t>& targets,
                           std::array<std::int32_t, 3> cell = {0, 0, 0}) {
    return fxfixture::StartRoot(
        Engine(), {.owner = owner, .targets = targets, .magic = record, .cell = cell.data()});
  }

  // One battle frame: motions whose time is up end, the game clocks move on and every root
  // ticks once.
  void Frame() {
    ++frame_;
    MotionClockFrame() = frame_;
    for (const StartedMotion& motion : StartedMotions()) {
      if (frame_ - motion.frame == kMotionFrames) motions_.StopActorThreads(*motion.actor, 0);
    }
    TickFrame();
  }
  // Frames until the actor is free again (at most `limit`); the frames run.
  int RunUntilFree(const EffectActor& actor, int limit = 2000) {
    return fxfixture::RunFramesWhile([&actor] { return (actor.flags & kEffectFree) == 0; },
                                     [this] { Frame(); }, limit);
  }
  // Frames until no effect actor and no result display is left.
  int RunToEnd(int limit = 2000) {
    return fxfixture::RunFramesWhile([this] { return AnyLive(); }, [this] { Frame(); }, limit);
  }
  bool AnyLive() const { return !fxfixture::AllActorsFree(*engine_); }
  // Frames until no effect actor and no result display is left (at most `limit`), recorded in
  // `trace` from frame 0; the frames run.
  int TraceToEnd(qrvtest::EffectTrace& trace, int limit = 3000) {
    trace.Record(0);
    int frame = 0;
    while (frame < limit && AnyLive()) {
      Frame();
      trace.Record(++frame);
    }
    return frame;
  }
  // Takes n general actors out of the pool.
  void Occupy(int n) {
    for (int i = 0; i < n; ++i) ASSERT_NE(Engine().AllocGeneral(), nullptr);
  }
  // Bytes of the shape heap not handed out.
  static std::size_t HeapFreeBytes() { return fxfixture::EffectHeapFreeBytes(); }
  static int SoundCount(std::int32_t id) {
    return fxfixture::CountOf(attacktest::PlayedSounds(), id);
  }
  std::int32_t Hp(std::int32_t slot) const { return battle_->units[slot]->Hp(); }

  static constexpr std::int32_t kWholePicture[4] = {0, 0, 512, 320};

  SummonMotions motions_;
  Actor* motionActors_[128] = {};
  std::uint32_t motionFrame_ = 0;
  int frame_ = 0;
};

}  // namespace summontest
