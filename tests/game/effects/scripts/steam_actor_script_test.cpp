// The sprite lists and the animated actor (types 2 and 3) placed by a map's effect lines and by
// AddEffect in scenes the scene writer made.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/state/actor.h"
#include "game/core/world/actor_links.h"
#include "game/effects/sprites/actor_chip_anim_effect.h"
#include "game/effects/sprites/sprite_list_effect.h"
#include "game/field/maps/map.h"
#include "tests/game/effects/scripts/effect_script_scene.h"

namespace effectscripts {
namespace {

using SteamActorScript = EffectScriptScene;

// Whether `array` is one of the game's first overlay lists.
bool SteamOverlayRegistered(const Game& game, const OverlaySprite* array) {
  for (int slot = 0; slot < kOverlaySlots; ++slot) {
    if (game.overlayLists1[slot] == array) return true;
  }
  return false;
}

// Steam from cell (30, 14), whose second chip field is 7, and from cell (34, 16), whose third
// is: chips 0..7 over a life of 60 frames less up to 12, three cells of rise from two cells
// high, a sway of 4 every 64 frames, fading in over the first fifth and out over the last 30 %.
const std::vector<std::int32_t> kSteam = {0, 8, 60, 20, 2, 3, 4, 64, 20, 30, 7};

TEST_F(SteamActorScript, SteamFromTheMapRisesFromTheMarkedCells) {
  Enter(PlainMap("rect 30 14 1 1 1/7@0\nrect 34 16 1 1 1+7\n" + EffectLine(2, kSteam)),
        "init: StartMapEffects\n Return\n"
        "pass: SendEffectMessage 267, 12, 0, 0, 0\n Return\n",
        {"pass"});
  auto* steam = Find<SpriteListEffect>();
  ASSERT_NE(steam, nullptr);
  ASSERT_TRUE(steam->Ready());
  ASSERT_EQ(steam->EmitterCount(), 2);
  EXPECT_EQ(steam->EmitterAt(0).x, 30 * 16);
  EXPECT_EQ(steam->EmitterAt(0).y, 14 * 16 + 48);
  EXPECT_EQ(steam->EmitterAt(0).height, 32 - 48);
  EXPECT_EQ(steam->EmitterAt(1).x, 34 * 16);
  for (int i = 0; i < 2; ++i) {
    EXPECT_GE(steam->EmitterAt(i).period, 48) << i;
    EXPECT_LE(steam->EmitterAt(i).period, 60) << i;
  }
  // A second field that marked an emitter is cleared; a third field stays.
  EXPECT_EQ(bench().map().Cell(30, 14).upper, 0xFFFF);
  EXPECT_EQ(bench().map().Cell(34, 16).extra, 7);
  EXPECT_TRUE(SteamOverlayRegistered(game(), steam->Overlays()));

  std::vector<std::int32_t> heights;
  for (int frame = 0; frame < 30; ++frame) {
    bench().RunFrames(1);
    for (int i = 0; i < 2; ++i) {
      OverlaySprite expected{};
      steam->UpdateEntry(steam->EmitterAt(i), state().Time, expected);
      const OverlaySprite& entry = steam->Overlays()[i];
      ASSERT_EQ(entry.flags, 6u) << frame;
      ASSERT_EQ(entry.x, expected.x) << frame;
      ASSERT_EQ(entry.y, expected.y) << frame;
      ASSERT_EQ(entry.z, expected.z) << frame;
      ASSERT_EQ(entry.chip, expected.chip) << frame;
      ASSERT_EQ(entry.alpha, expected.alpha) << frame;
      ASSERT_GE(entry.chip, 0);
      ASSERT_LT(entry.chip, 8);
    }
    heights.push_back(steam->Overlays()[0].y);
  }
  // It rises (y falls) within a life.
  EXPECT_NE(heights.front(), heights.back());
  EXPECT_EQ(RunScript(0), 12);
}

TEST_F(SteamActorScript, SteamAddedWithZeroParametersRunsWithoutSpreadOrSway) {
  Enter(PlainMap("rect 30 14 2 1 1/0@0\n"), "init: AddEffect 2\n StartMapEffects\n Return\n");
  ASSERT_EQ(effectCount(), 1);
  auto* steam = dynamic_cast<SpriteListEffect*>(effect(0));
  ASSERT_NE(steam, nullptr);
  EXPECT_TRUE(steam->Ready());
  EXPECT_EQ(steam->PeriodSpread(), 0);
  EXPECT_EQ(steam->SwayRate(), 0);
  for (std::int32_t i = 0; i < steam->EmitterCount(); ++i) {
    EXPECT_GE(steam->EmitterAt(i).period, 1) << i;
  }
  bench().RunFrames(120);
}

// Two flames of the sample's chip set 0 at cells (22, 12) and (24, 12): four frames a step each,
// the second holding its last frame for three steps.
const std::vector<std::int32_t> kFlameA = {22, 12, 2, 0, 0, 0, 0, 4, 1, 1};
const std::vector<std::int32_t> kFlameB = {24, 12, 2, 0, 0, 0, 0, 4, 1, 3};

TEST_F(SteamActorScript, FlamesFromTheMapShareOneChipSetAndStepTheirPatterns) {
  Enter(PlainMap(EffectLine(3, kFlameA) + EffectLine(3, kFlameB)),
        "init: StartMapEffects\n Return\n"
        "ask: SendEffectMessage 0, 0x6000, 0x6001, 0, 0\n Return\n",
        {"ask"});
  ASSERT_EQ(effectCount(), 2);
  auto* first = dynamic_cast<ActorChipAnimEffect*>(effect(0));
  auto* second = dynamic_cast<ActorChipAnimEffect*>(effect(1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(first->Ready());
  ASSERT_TRUE(second->Ready());
  EXPECT_EQ(first->ChipFile(), 0x6000);
  ASSERT_NE(first->Chips(), nullptr);
  EXPECT_EQ(second->Chips(), first->Chips());
  // The leader is actor 0; the flames follow and are not the scene's saved actors.
  EXPECT_EQ(first->ActorIndex(), 1);
  EXPECT_EQ(second->ActorIndex(), 2);
  EXPECT_EQ(game().actorCount, 3);
  EXPECT_EQ(state().ActorCount, 1);
  EXPECT_EQ(game().actors[1]->actorChips, first->Chips());

  std::vector<std::int32_t> a;
  std::vector<std::int32_t> b;
  for (int frame = 0; frame < 6; ++frame) {
    bench().RunFrames(1);
    a.push_back(game().actors[1]->DispPtnNo);
    b.push_back(game().actors[2]->DispPtnNo);
    EXPECT_EQ(a.back(), first->PatternAt(state().Time)) << frame;
  }
  const std::int32_t a0 = a[0];
  for (int frame = 0; frame < 6; ++frame) EXPECT_EQ(a[frame], (a0 + frame) % 4) << frame;
  // Hold 3: 0, 1, 2, 3, 3, 3 over a loop of six steps, from wherever the clock stands.
  const std::vector<std::int32_t> loop = {0, 1, 2, 3, 3, 3};
  bool fits = false;
  for (std::size_t r = 0; r < loop.size() && !fits; ++r) {
    fits = true;
    for (std::size_t k = 0; k < b.size(); ++k) fits = fits && b[k] == loop[(r + k) % loop.size()];
  }
  EXPECT_TRUE(fits);
  // A script's query carries no payload: nobody answers and word 0 comes back.
  EXPECT_EQ(RunScript(0), 0x6000);
}

TEST_F(SteamActorScript, AFlameAddedWithZeroParametersShowsItsFirstPattern) {
  Enter(PlainMap(""), "init: AddEffect 3\n StartMapEffects\n Return\n");
  ASSERT_EQ(effectCount(), 1);
  auto* flame = dynamic_cast<ActorChipAnimEffect*>(effect(0));
  ASSERT_NE(flame, nullptr);
  ASSERT_TRUE(flame->Ready());
  ASSERT_EQ(flame->ActorIndex(), 1);
  for (int frame = 0; frame < 120; ++frame) {
    bench().RunFrames(1);
    ASSERT_EQ(game().actors[1]->DispPtnNo, 0) << frame;
  }
}

}  // namespace
}  // namespace effectscripts
