// The spotlight of a deferred action in a whole battle: it lights the scene from the turn loop,
// after its action has ended, and the battle can be decided while it is still up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/rules/target_rules.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/world/game.h"
#include "tests/game/battle/effects/attack_fixture.h"
#include "tests/support/battle_fixture.h"
#include "tools/battle_writers/battle_records.h"

namespace {

// A homing bolt that runs on by itself once cast: it begins its spotlight at its first tick.
constexpr std::uint16_t kDeferredBolt = attacktest::kRestRecords;
constexpr std::uint16_t kHomingBoltRow = 2;
constexpr std::int32_t kEnemySlot = 8;

struct DeferredSpotlightSeen {
  int turnFrames = 0;
  bool litFromTurnLoop = false;
};
DeferredSpotlightSeen deferredSpotlightSeen;

// The first turn frame casts the bolt; the frame that finds the scene lit strikes the enemy
// down, so the battle is won before any other action could end the spotlight.
void DeferredSpotlightFrame(void*) {
  Battle& battle = *CurrentBattle;
  if (deferredSpotlightSeen.turnFrames++ == 0) {
    const Actor& aim = battle.units[kEnemySlot]->actor.actor;
    battle.SetCommand(0, kCommandCraft1, kDeferredBolt, -1, kEnemySlot, kModeApproach, aim.X, aim.Y,
                      aim.Z);
    battle.ExecuteAction(0, kDeferredBolt, kCommandCraft1, false, true);
    return;
  }
  if (!deferredSpotlightSeen.litFromTurnLoop && Game::Instance()->pictureView != nullptr) {
    deferredSpotlightSeen.litFromTurnLoop = true;
    battle.MarkFallen(kEnemySlot);
  }
}

class SpotlightBattleTest : public ::testing::Test {
 protected:
  SpotlightBattleTest() { deferredSpotlightSeen = {}; }
  ~SpotlightBattleTest() override { BattleTesting = BattleTestHooks{}; }
};

// A battle of one enemy whose first turn frame casts the deferred bolt.
void PrepareDeferredBolt(qrvtest::BattleFixture& fixture) {
  std::vector<qrvtools::MagicSpec> magic = attacktest::AttackMagic();
  magic[kDeferredBolt].words[2] = kHomingBoltRow;
  magic[kDeferredBolt].words[qrvtools::kMagicTargetWord] |= kTargetDeferred;
  fixture.archives().SetMagic(magic);
  qrvtools::EnemyKindSpec kind = qrvtools::FixtureEnemy();
  kind.exp = 0;
  fixture.archives().AddEnemyKind(qrvtools::kFixtureEnemyKindFile, kind);
  qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
  qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(qrvtools::kFixtureEnemyKindFile), 1);
  qrvtools::SetPlacement(battle, 0, {24, 16, 2, 0, 0});
  fixture.archives().SetBattles({battle});
  fixture.options().command.params[4] = 999;
  fixture.Load();
  fixture.DecideAfterNoticePresents(30);
  BattleTesting.onTurnFrame = &DeferredSpotlightFrame;
  BattleTesting.maxTurnFrames = 600;
}

// The still picture lies in the battle's memory, which the battle's caller gives back: a battle
// won under a deferred spotlight closes it, and the field's next picture starts afresh.
TEST_F(SpotlightBattleTest, ABattleWonUnderADeferredSpotlightClosesItsPicture) {
  qrvtest::BattleFixture fixture;
  PrepareDeferredBolt(fixture);
  const qrvtest::BattleRunResult run = fixture.Run();

  ASSERT_TRUE(deferredSpotlightSeen.litFromTurnLoop);
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(fixture.game().pictureView, nullptr);
  EXPECT_EQ(fixture.game().pictureViewMark, nullptr);
  EXPECT_EQ(run.arenaAfter, run.arenaBefore);
  // The field's own picture is taken at the bottom the battle left.
  fixture.game().OpenPictureView(0, 1, 0);
  EXPECT_EQ(fixture.game().pictureViewMark, run.arenaAfter);
  fixture.game().ClosePictureView();
}

// Short fades dim the field as deep in far fewer frames, and the battle goes on as before.
TEST_F(SpotlightBattleTest, ShortFadesDimAsDeepInFewerPresents) {
  int presents[2] = {};
  int deepest[2] = {};
  std::int32_t result[2] = {};
  for (const bool shortFades : {false, true}) {
    deferredSpotlightSeen = {};
    qrvtest::BattleFixture fixture;
    PrepareDeferredBolt(fixture);
    BattleTesting.shortFades = shortFades;
    int& deep = deepest[shortFades ? 1 : 0];
    fixture.onPresent = [&fixture, &deep] { deep = std::max(deep, fixture.game().pictureGrey); };
    const qrvtest::BattleRunResult run = fixture.Run();
    ASSERT_TRUE(deferredSpotlightSeen.litFromTurnLoop) << shortFades;
    presents[shortFades ? 1 : 0] = run.presents;
    result[shortFades ? 1 : 0] = run.result;
  }
  EXPECT_EQ(result[1], result[0]);
  EXPECT_EQ(deepest[1], deepest[0]);
  EXPECT_GT(deepest[0], 0);
  EXPECT_LT(presents[1] + 100, presents[0]);
}

}  // namespace
