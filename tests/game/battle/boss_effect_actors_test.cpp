// The boss's volley fills the effect pool: the battle's actor table then reaches past the 128
// actors of a scene, and the effect actors there still run their motions to the end (a shot
// that waits for its landing motion would otherwise hold the battle for good).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_access.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "tests/support/battle_fixture.h"

namespace {

// Motion routine 7 of the fixture's library: patterns a2 .. a3 at speed a1, then it ends.
constexpr std::int32_t kPoolOnceRoutine = 7;
constexpr std::int32_t kPoolLastPattern = 3;
constexpr int kPoolTurnFrames = 120;

struct PoolProbe {
  EffectActor* last = nullptr;
  std::int32_t actorNumber = -1;
  std::int32_t tableSize = 0;
  int framesRunning = 0;
  bool ended = false;
  std::int32_t pattern = -1;
};

PoolProbe* probe = nullptr;

void PoolTurnFrame(void*) {
  Battle& battle = *CurrentBattle;
  BattleEffects& effects = *battle.effects;
  if (probe->last == nullptr) {
    // Every general actor the pool has; the last one stands at the table's far end.
    std::vector<EffectActor*> taken;
    while (EffectActor* actor = effects.AllocActor(8, -1)) taken.push_back(actor);
    ASSERT_FALSE(taken.empty());
    probe->last = taken.back();
    probe->actorNumber = effects.ActorNumber(*probe->last);
    probe->tableSize = Game::Instance()->actorTableSize;
    effects.PlayMotion(*probe->last, kPoolOnceRoutine, 4, 0, kPoolLastPattern);
    return;
  }
  if (probe->ended) return;
  if (EffectMotionRuns(effects, probe->last->actor)) {
    ++probe->framesRunning;
  } else {
    probe->ended = true;
    probe->pattern = probe->last->actor.PtnNo;
  }
}

TEST(BossEffectActorsTest, TheLastEffectActorOfTheTableRunsItsMotionToTheEnd) {
  qrvtest::BattleFixture fixture;
  qrvtools::BattleArchiveSet& set = fixture.archives();
  set.AddEnemyKind(qrvtools::kFixtureEnemyKindFile, qrvtools::FixtureEnemy());
  qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
  qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(qrvtools::kFixtureEnemyKindFile), 1);
  qrvtools::SetPlacement(battle, 0, {26, 14, 2, 4, 0});
  set.SetBattles({battle});
  fixture.Load();
  PoolProbe found;
  probe = &found;
  BattleTesting.onTurnFrame = &PoolTurnFrame;
  BattleTesting.maxTurnFrames = kPoolTurnFrames;
  fixture.Run();
  probe = nullptr;

  ASSERT_NE(found.last, nullptr);
  EXPECT_GE(found.actorNumber, kMaxActors) << "the pool reaches past a scene's actors";
  EXPECT_LT(found.actorNumber, found.tableSize);
  EXPECT_TRUE(found.ended) << "the motion of actor " << found.actorNumber << " never ended";
  EXPECT_GT(found.framesRunning, 0);
  EXPECT_EQ(found.pattern, kPoolLastPattern);
}

}  // namespace
