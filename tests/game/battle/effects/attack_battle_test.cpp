// Attacks in whole battles started by a field script: units strike each other through the
// attack row, the result displays lower HP, and a unit left at 0 HP falls and ends the battle.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/state/character_stats.h"
#include "game/core/state/game_state.h"
#include "tests/game/battle/effects/attack_fixture.h"
#include "tests/support/battle_fixture.h"
#include "tools/battle_writers/battle_records.h"

namespace {

struct AttackBattleSeen {
  std::vector<attacktest::ResultSeen> results;
  std::uint32_t fallenSlots = 0;
  std::uint32_t autoSlots = 0;
  // The pattern of each unit on the last frame it was seen fallen.
  std::int32_t fallenPattern[kBattleSlots] = {};
};
AttackBattleSeen attackBattleSeen;

void AttackBattleResult(void*, std::int32_t target, std::int32_t base, std::int32_t amount) {
  attackBattleSeen.results.push_back({target, base, amount});
}

void AttackBattleFrame(void*) {
  for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
    const BattleUnit* unit = CurrentBattle->units[slot];
    if (unit == nullptr) continue;
    if ((unit->flags & kUnitFallen) != 0) {
      attackBattleSeen.fallenSlots |= 1u << slot;
      attackBattleSeen.fallenPattern[slot] = unit->Pattern();
    }
    if (CurrentBattle->IsAuto(slot)) attackBattleSeen.autoSlots |= 1u << slot;
  }
}

class AttackBattleTest : public ::testing::Test {
 protected:
  AttackBattleTest() { attackBattleSeen = {}; }
  ~AttackBattleTest() override { BattleTesting = BattleTestHooks{}; }

  // One member against one fixture enemy two cells beside the leader.
  static void Prepare(qrvtest::BattleFixture& fixture, const qrvtools::EnemyKindSpec& kind) {
    fixture.archives().SetMagic(attacktest::AttackMagic());
    fixture.archives().AddEnemyKind(qrvtools::kFixtureEnemyKindFile, kind);
    qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
    qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(qrvtools::kFixtureEnemyKindFile),
                           1);
    qrvtools::SetPlacement(battle, 0, {24, 16, 2, 0, 0});
    fixture.archives().SetBattles({battle});
    // The enemy stands at its place from the start (an entry value that names no field
    // actor shows it there).
    fixture.options().command.params[4] = 999;
  }
  static void Watch() {
    BattleTesting.onResult = &AttackBattleResult;
    BattleTesting.onTurnFrame = &AttackBattleFrame;
    BattleTesting.maxTurnFrames = 6000;
  }
};

TEST_F(AttackBattleTest, AnEnemyStrikesTheMemberDownAndTheBattleIsLost) {
  qrvtest::BattleFixture fixture;
  qrvtools::EnemyKindSpec kind = qrvtools::FixtureEnemy();
  kind.aiType = 2;
  Prepare(fixture, kind);
  fixture.Load();
  fixture.state().Party.CharacterStatus[0].HP = 1;
  fixture.DecideAfterNoticePresents(30);
  Watch();
  const qrvtest::BattleRunResult run = fixture.Run();

  EXPECT_EQ(run.result, 2);
  ASSERT_FALSE(attackBattleSeen.results.empty());
  EXPECT_EQ(attackBattleSeen.results[0].target, 0);
  EXPECT_GT(attackBattleSeen.results[0].amount, 0);
  EXPECT_NE(attackBattleSeen.fallenSlots & 1u, 0u);
  // The collapse played to its last pattern, the fallen pose of the motion library.
  EXPECT_EQ(attackBattleSeen.fallenPattern[0], 15);
  EXPECT_EQ(run.arenaAfter, run.arenaBefore);
  EXPECT_EQ(run.currentBattleAfter, nullptr);
}

TEST_F(AttackBattleTest, TheMemberStrikesTheEnemyDownAndTheBattleIsWon) {
  qrvtest::BattleFixture fixture;
  qrvtools::EnemyKindSpec kind = qrvtools::FixtureEnemy();
  kind.aiType = 2;
  kind.maxHp = kind.hp = 1;
  kind.exp = 0;
  kind.stats.attack = 1;
  Prepare(fixture, kind);
  // Command row 1 of character 0 selects the tactic of plain attacks; its default action
  // gets a weight so that the AI draws it.
  fixture.options().party = {{0, 0, 1}};
  std::string& characters = fixture.archives().tables.characters;
  characters[CharacterStats::kMagicOffset + 2] = 100;
  fixture.Load();
  fixture.DecideAfterNoticePresents(30);
  Watch();
  const qrvtest::BattleRunResult run = fixture.Run();

  EXPECT_EQ(run.result, 1);
  EXPECT_NE(attackBattleSeen.autoSlots & 1u, 0u);
  ASSERT_FALSE(attackBattleSeen.results.empty());
  EXPECT_EQ(attackBattleSeen.results.back().target, 8);
  EXPECT_NE(attackBattleSeen.fallenSlots & (1u << 8), 0u);
  EXPECT_EQ(run.arenaAfter, run.arenaBefore);
  EXPECT_EQ(run.currentBattleAfter, nullptr);
}

}  // namespace
