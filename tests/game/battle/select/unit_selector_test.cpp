// The unit selector on a fixture battle: where its cursor starts, how keys and the pointer move
// it, what a confirm answers and remembers, and a list without candidates.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "tests/game/battle/select/select_fixture.h"

namespace selecttest {
namespace {

// Three enemies: slots 8, 9 (the nearest to the member) and 10.
const std::vector<EnemyCell> kThreeFoes = {{30, 12}, {24, 15}, {34, 20}};

POINT UnitPoint(const Battle& battle, std::int32_t slot) {
  const Actor& a = battle.units[slot]->actor.actor;
  const Map& scene = *Game::Instance()->scene;
  return MapToScreen(a.DispPosX + 16, a.DispPosY - 8, scene.scrollX, scene.scrollY);
}

SelectorCandidates CandidatesOf(std::initializer_list<std::int32_t> slots) {
  SelectorCandidates list;
  for (const std::int32_t s : slots) list.slots[list.count++] = s;
  return list;
}

TEST(UnitSelectorTest, StartsOnTheRememberedTargetElseTheNearestElseTheFirst) {
  SelectorBattle scene(kThreeFoes);
  scene.Run([](Battle& battle) {
    ASSERT_LT(battle.UnitDistance(0, 9, 0), battle.UnitDistance(0, 8, 0));
    ASSERT_LT(battle.UnitDistance(0, 9, 0), battle.UnitDistance(0, 10, 0));
    UnitSelector selector;
    selector.user = 0;
    const SelectorCandidates list = CandidatesOf({8, 9, 10});
    struct Case {
      std::int32_t remembered;
      bool foesFar;
      std::int32_t index;
    };
    const Case cases[] = {
        {10, false, 2},                // remembered and a candidate
        {3, false, 1},                 // not a candidate: the nearest
        {-1, false, 1}, {3, true, 0},  // nothing within 32: the first
        {10, true, 2},                 // the remembered one wins even far away
    };
    for (const Case& c : cases) {
      std::int32_t remembered = c.remembered;
      selector.rememberedTarget = &remembered;
      const std::int32_t shift = c.foesFar ? 40 : 0;
      for (std::int32_t s = 8; s <= 10; ++s) battle.units[s]->actor.actor.X += shift;
      EXPECT_EQ(selector.InitialIndex(list), c.index)
          << "remembered " << c.remembered << (c.foesFar ? " far" : "");
      for (std::int32_t s = 8; s <= 10; ++s) battle.units[s]->actor.actor.X -= shift;
    }
    // Equal distances: the first of them.
    battle.units[10]->actor.actor.X = battle.units[9]->actor.actor.X;
    battle.units[10]->actor.actor.Y = battle.units[9]->actor.actor.Y;
    battle.units[10]->actor.actor.Z = battle.units[9]->actor.actor.Z;
    std::int32_t none = -1;
    selector.rememberedTarget = &none;
    EXPECT_EQ(selector.InitialIndex(CandidatesOf({8, 10, 9})), 1);
    EXPECT_EQ(selector.InitialIndex(SelectorCandidates{}), -1);
  });
}

TEST(UnitSelectorTest, KeysWrapAroundTheCandidatesAndTheConfirmedUnitIsRemembered) {
  SelectorBattle scene(kThreeFoes);
  scene.Run([&scene](Battle& battle) {
    std::int32_t remembered = 10;
    std::vector<Step> steps;
    Idle(steps, 2);
    Tap(steps, kDikRight);  // last -> first
    Tap(steps, kDikLeft);   // first -> last
    Tap(steps, kDikUp);     // -> 9
    Tap(steps, kDikReturn);
    scene.Script(steps);
    ::Input.mouseMode = false;
    const POINT before = ::Input.pointer;
    UnitSelector selector;
    std::vector<std::int32_t> seen;
    const auto outcome =
        SelectorBattle::RunSelector(selector, 0, kFoeSpell, &remembered, [&](TargetSelector& s) {
          seen.push_back(s.candidates.count);
          // The cursor marker stands on the chosen unit, its copy in the preview object.
          const Actor& unit = battle.units[9]->actor.actor;
          EXPECT_EQ(battle.markers[kCursorMarker].actor.DispPosX, unit.DispPosX);
          EXPECT_EQ(battle.markers[kPreviewMarker].actor.actorChips, unit.actorChips);
          EXPECT_EQ(battle.markers[kPreviewMarker].actor.Status & 0x80, 0);
        });
    ASSERT_TRUE(outcome.confirmed);
    EXPECT_EQ(seen, std::vector<std::int32_t>{3});
    EXPECT_EQ(outcome.choice.count, 1);
    EXPECT_EQ(outcome.choice.Slot(), 9);
    EXPECT_EQ(remembered, 9);
    EXPECT_EQ(CountSound(0x7004), 3);
    EXPECT_EQ(CountSound(0x7000), 1);
    EXPECT_EQ(CountSound(0x7001), 0);
    // End glides the pointer back to where it was over 100 ms.
    EXPECT_EQ(::Input.glideTo.x, before.x);
    EXPECT_EQ(::Input.glideTo.y, before.y);
    EXPECT_EQ(::Input.glideDuration, 100u);
    // End hid the cursor marker and the preview.
    EXPECT_NE(battle.markers[kCursorMarker].actor.Status & 0x80, 0);
    EXPECT_NE(battle.markers[kPreviewMarker].actor.Status & 0x80, 0);
  });
}

TEST(UnitSelectorTest, ThePointerOverACandidateMovesTheCursorAndAClickTakesIt) {
  SelectorBattle scene(kThreeFoes);
  scene.Run([&scene](Battle& battle) {
    std::int32_t remembered = -1;
    const POINT over10 = UnitPoint(battle, 10);
    std::vector<Step> steps;
    // The pointer glides to the first unit for 100 ms; the player takes over after it.
    Idle(steps, 10);
    PointTo(steps, over10.x, over10.y, 4);
    Click(steps, over10.x, over10.y);
    scene.Script(steps);
    UnitSelector selector;
    const auto outcome = SelectorBattle::RunSelector(selector, 0, kFoeSpell, &remembered);
    ASSERT_TRUE(outcome.confirmed);
    EXPECT_EQ(outcome.choice.Slot(), 10);
    EXPECT_EQ(remembered, 10);
    EXPECT_EQ(CountSound(0x7004), 1);
  });
}

TEST(UnitSelectorTest, WithoutCandidatesDecideIsRefusedAndOnlyCancelLeaves) {
  SelectorBattle scene(kThreeFoes);
  scene.Run([&scene](Battle& battle) {
    std::int32_t remembered = 9;
    std::vector<Step> steps;
    Idle(steps, 2);
    Tap(steps, kDikReturn);
    Idle(steps, 4);
    Tap(steps, kDikReturn);
    Idle(steps, 4);
    Tap(steps, kDikEscape);
    scene.Script(steps);
    ::Input.mouseMode = false;
    UnitSelector selector;
    const auto outcome = SelectorBattle::RunSelector(selector, 0, kNobodySpell, &remembered);
    EXPECT_FALSE(outcome.confirmed);
    EXPECT_EQ(CountSound(0x7002), 2);
    EXPECT_EQ(CountSound(0x7001), 1);
    EXPECT_EQ(CountSound(0x7000), 0);
    EXPECT_EQ(remembered, 9);
    // It left by the cancel key, not by the script running out.
    EXPECT_EQ(scene.StepsRun(), steps.size());
    EXPECT_NE(battle.markers[kCursorMarker].actor.Status & 0x80, 0);
  });
}

}  // namespace
}  // namespace selecttest
