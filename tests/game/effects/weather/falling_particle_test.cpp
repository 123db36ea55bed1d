// Scene effect 25: flakes falling down the view with sway and wind, drawn as the game's second
// overlay list; a script sets their number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/rounding.h"
#include "game/core/base/sine_table.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/effects/lighting/light_map.h"
#include "game/effects/sprites/gradient_sprite_effect.h"
#include "game/effects/weather/falling_particle_effect.h"
#include "host/random.h"
#include "tests/support/effect_bench.h"
#include "tools/resource_writers/chip_writer.h"

namespace {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;
using Flake = FallingParticleEffect::Flake;

constexpr int kFlakeSprites = FallingParticleEffect::kFlakes;

// Four flake chips, and the wisps' glow and one trail pattern for the broadcast test.
EffectBenchOptions FlakeOptions() {
  BuildSineTable();
  EffectBenchOptions options;
  options.scrollX = 64;
  options.scrollY = 32;
  options.enable3D = false;
  std::vector<qrvtools::ChipFields> chips(4);
  for (std::size_t i = 0; i < chips.size(); ++i) {
    for (auto& row : chips[i].pixels) row.fill(static_cast<std::uint16_t>(0x7FFF - i));
    for (auto& row : chips[i].alphas) row.fill(255);
  }
  std::vector<qrvtools::PatternCells> patterns(2);
  for (auto& p : patterns) p.fill(qrvtools::kNoChip);
  patterns[0][12] = 0;
  patterns[1][12] = 1;
  options.effectEntries = {{0x3A, qrvtools::BuildChips(chips)},
                           {0x31, qrvtools::BuildChips(chips)},
                           {0x32, qrvtools::BuildPatterns(patterns)}};
  return options;
}

FallingParticleEffect* AddFlakes(EffectBench& bench) {
  return static_cast<FallingParticleEffect*>(bench.AddEffect(25));
}

host::ScopedRandomScript FlakeScript(std::vector<int> values) {
  return host::ScopedRandomScript(std::move(values),
                                  [] { ADD_FAILURE() << "more random numbers were drawn"; });
}

int HiddenSprites(const FallingParticleEffect& fx) {
  int hidden = 0;
  for (int i = 0; i < kFlakeSprites; ++i) {
    hidden += (fx.Sprites()[i].flags & OverlaySprite::kHidden) != 0 ? 1 : 0;
  }
  return hidden;
}

TEST(FlakeEffect, TheFactoryMakesItAndItRegistersSixtyFourHiddenSprites) {
  EffectBench bench(FlakeOptions());
  FallingParticleEffect* fx = AddFlakes(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  ASSERT_TRUE(fx->Ready());
  const Game& game = bench.game();
  bool registered = false;
  for (int slot = 0; slot < kOverlaySlots; ++slot) {
    if (game.overlayLists2[slot] == fx->Sprites()) {
      registered = true;
      EXPECT_EQ(game.overlayCounts2[slot], kFlakeSprites);
    }
  }
  EXPECT_TRUE(registered);
  // Chips prepared: in the screen format.
  EXPECT_TRUE(fx->Chips().convertedChips.IsConverted(0));
  // Before a script asks for flakes every sprite stays hidden.
  bench.RunFrames(3);
  EXPECT_EQ(fx->LiveCount(), 0);
  EXPECT_EQ(HiddenSprites(*fx), kFlakeSprites);
  // A second Prepare keeps one registration.
  fx->Prepare();
  int registrations = 0;
  for (int slot = 0; slot < kOverlaySlots; ++slot) {
    registrations += game.overlayLists2[slot] == fx->Sprites() ? 1 : 0;
  }
  EXPECT_EQ(registrations, 1);
}

TEST(FlakeEffect, FlakesSpawnToTheTargetAtTheTopAndFillTheSprites) {
  EffectBench bench(FlakeOptions());
  FallingParticleEffect* fx = AddFlakes(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  EXPECT_FALSE(bench.SendMessage(FallingParticleEffect::kCountMessage, 10));
  EXPECT_EQ(fx->TargetCount(), 10);
  bench.RunFrames(1);
  EXPECT_EQ(fx->LiveCount(), 10);
  for (int i = 0; i < kFlakeSprites; ++i) {
    const OverlaySprite& sprite = fx->Sprites()[i];
    if (i < 10) {
      EXPECT_EQ(sprite.flags, 0u) << i;
      // Born this frame at row -16, drawn 8 pixels up and left of the point.
      EXPECT_EQ(sprite.y, ViewRect.top - 16 - 8) << i;
      EXPECT_GE(sprite.x, ViewRect.left - 8) << i;
      EXPECT_LT(sprite.x, ViewRect.left + 512 - 8) << i;
      EXPECT_GE(sprite.chip, 0) << i;
      EXPECT_LE(sprite.chip, 3) << i;
      EXPECT_EQ(sprite.chipSet, &fx->Chips()) << i;
    } else {
      EXPECT_EQ(sprite.flags, OverlaySprite::kHidden) << i;
    }
  }
  // More than the pool holds: all 64.
  bench.SendMessage(FallingParticleEffect::kCountMessage, 100);
  bench.RunFrames(1);
  EXPECT_EQ(fx->LiveCount(), kFlakeSprites);
  EXPECT_EQ(HiddenSprites(*fx), 0);
}

// A count set before Prepare (a script of the map entry) spreads flakes over the whole view.
TEST(FlakeEffect, ACountBeforePrepareSpreadsFlakesOverTheView) {
  EffectBench bench(FlakeOptions());
  FallingParticleEffect* fx = AddFlakes(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartEffects();
  bench.SendMessage(FallingParticleEffect::kCountMessage, 30);
  bench.PrepareEffects();
  EXPECT_EQ(fx->LiveCount(), 30);
  bool below = false;
  for (const Flake& flake : fx->Flakes()) {
    EXPECT_GE(flake.y, 0);
    EXPECT_LE(flake.y, 320);
    below = below || flake.y > 100;
    EXPECT_EQ(flake.chip, 3 - ((flake.speed * flake.speed * flake.speed) >> 22));
  }
  EXPECT_TRUE(below);
}

// Flakes that leave the bottom come back at the top while the count holds; after the count
// drops to 0 they fall out and none replaces them.
TEST(FlakeEffect, LoweringTheCountLetsTheSurplusFallOut) {
  EffectBench bench(FlakeOptions());
  FallingParticleEffect* fx = AddFlakes(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  bench.SendMessage(FallingParticleEffect::kCountMessage, 20);
  bench.RunFrames(400);
  // At 1 to 2 rows a frame every first flake has left; the count is kept by new ones.
  EXPECT_EQ(fx->LiveCount(), 20);
  bench.SendMessage(FallingParticleEffect::kCountMessage, 5);
  std::int32_t last = fx->LiveCount();
  for (int frame = 0; frame < 400; ++frame) {
    bench.RunFrames(1);
    // Replacements only once the count is below the target.
    EXPECT_LE(fx->LiveCount(), std::max(last, 5));
    last = fx->LiveCount();
  }
  // Five are kept (four on a frame one has just left).
  EXPECT_GE(fx->LiveCount(), 4);
  EXPECT_LE(fx->LiveCount(), 5);
  bench.SendMessage(FallingParticleEffect::kCountMessage, 0);
  bench.RunFrames(400);
  EXPECT_EQ(fx->LiveCount(), 0);
  EXPECT_EQ(HiddenSprites(*fx), kFlakeSprites);
}

TEST(FlakeEffect, RowFallsOneToTwoPixelsAFrameBySpeed) {
  const struct {
    std::int32_t y, speed;
    std::uint32_t age;
    std::int64_t row;
  } cases[] = {
      {-16, 0, 0, -16},
      {-16, 0, 256, -15},
      // 256 x 511 >> 16 = 1; 512 x 511 >> 16 = 3.
      {-16, 255, 256, -15},
      {-16, 255, 512, -13},
      {300, 128, 65'536, 684},
      // The age product in 64 bits: a flake left over a long pause is far below the view.
      {0, 255, 0xFFFF'FFFFu, (0xFFFF'FFFFLL * 511) >> 16},
  };
  for (const auto& c : cases) {
    Flake flake{};
    flake.y = c.y;
    flake.speed = c.speed;
    EXPECT_EQ(FallingParticleEffect::Row(flake, c.age), c.row) << c.y << " " << c.age;
  }
}

// Sway by the phase and the speed, wind relative to the wind at birth felt more by fast flakes,
// rounded half away from zero and wrapped into 0..511.
TEST(FlakeEffect, ColumnSwaysDriftsAndWrapsAtTheViewEdges) {
  BuildSineTable();
  const struct {
    std::int32_t x0, speed, phase, wind0;
    double wind;
    std::int32_t column;
  } cases[] = {
      {100, 0, 0, 0, 0.0, 100},
      // S(64) = 1.0: a sway of 2 pixels at speed 0, 9 at speed 255.
      {10, 0, 64, 0, 0.0, 12},
      {10, 255, 64, 0, 0.0, 19},
      {10, 0, 192, 0, 0.0, 8},
      // The wind since birth, times 511 / 256 at speed 255.
      {100, 255, 0, 2, 2.5, 101},
      {100, 0, 0, 0, 0.5, 101},
      {100, 0, 0, 0, -0.5, 100},
      // 511 -> 0 and 0 -> 511.
      {511, 0, 0, 0, 1.0, 0},
      {0, 0, 0, 0, -1.0, 511},
      {0, 0, 0, 7, 0.0, 505},
      // A base column far outside (a wind of hours) still lands in the view.
      {-2'000'000'000, 0, 0, 0, 0.0, 0},
      {2'000'000'001, 0, 0, 0, 0.0, 1},
  };
  for (const auto& c : cases) {
    Flake flake{};
    flake.x0 = c.x0;
    flake.speed = c.speed;
    flake.phase = c.phase;
    flake.wind0 = c.wind0;
    EXPECT_EQ(FallingParticleEffect::Column(flake, 0, c.wind), c.column)
        << c.x0 << " " << c.speed << " " << c.phase << " " << c.wind;
  }
}

// n = count / 64 in real division: half the pool feels a quarter of the full wind.
TEST(FlakeEffect, WindUsesTheRealShareOfThePool) {
  const struct {
    std::uint32_t elapsed;
    std::int32_t count;
    double wind;
  } cases[] = {
      {0, 64, 0.0},
      {3'000, 32, 5.316844609770718},
      {3'000, 63, 20.607965093925763},
      {100'000, 48, 203.39916904694934},
      {262'144, 64, 861.8475498984577},
      {262'144, 0, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(FallingParticleEffect::Wind(c.elapsed, c.count), c.wind, 1e-9)
        << c.elapsed << " " << c.count;
  }
}

// A flake placed by hand shows where its row and column say, offset by the view's corner.
TEST(FlakeEffect, ASpriteShowsTheFlakesPointFromTheViewCorner) {
  EffectBench bench(FlakeOptions());
  FallingParticleEffect* fx = AddFlakes(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  bench.SendMessage(FallingParticleEffect::kCountMessage, 1);
  const std::uint32_t now = bench.game().state->Time;
  Flake* flake = fx->MutableFlakes().Take();
  ASSERT_NE(flake, nullptr);
  *flake = Flake{100, 50, 0, 2, 64, 0, now - 256};
  // Prepared at this clock: no wind yet.
  fx->DrawBeforeMap();
  const OverlaySprite& sprite = fx->Sprites()[0];
  // Row 50 + 1; column 100 + the sway at phase 64 + (256 x 512 x 4 >> 17 = 4): S(68) x 2.
  const auto column =
      static_cast<std::int32_t>(RoundHalfAway(100.0 + SineTable[68] * 2.0 / 65536.0));
  EXPECT_EQ(sprite.flags, 0u);
  EXPECT_EQ(sprite.x, ViewRect.left + column - 8);
  EXPECT_EQ(sprite.y, ViewRect.top + 51 - 8);
  EXPECT_EQ(sprite.chip, 2);
  EXPECT_EQ(sprite.z, 0);
  EXPECT_EQ(sprite.alpha, 0);
  EXPECT_EQ(HiddenSprites(*fx), kFlakeSprites - 1);
}

// R(256) is 256 for a random number of 32767: the speed is held to 255, so the chip is 0 and
// not -1, both when flakes are spread at Prepare and when they enter at the top.
TEST(FlakeEffect, TheHighestRandomNumberGivesChipZeroInBothSpawns) {
  EffectBench bench(FlakeOptions());
  FallingParticleEffect* fx = AddFlakes(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartEffects();
  bench.SendMessage(FallingParticleEffect::kCountMessage, 1);
  {
    // speed, column, row, phase.
    auto script = FlakeScript({32767, 32767, 32767, 32767});
    bench.PrepareEffects();
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ASSERT_EQ(fx->LiveCount(), 1);
  const Flake& spread = *fx->Flakes().begin();
  EXPECT_EQ(spread.speed, 255);
  EXPECT_EQ(spread.chip, 0);
  EXPECT_EQ(spread.y, 320);

  bench.SendMessage(FallingParticleEffect::kCountMessage, 2);
  {
    // speed, column, phase.
    auto script = FlakeScript({32767, 32767, 32767});
    fx->DrawBeforeMap();
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ASSERT_EQ(fx->LiveCount(), 2);
  for (const Flake& flake : fx->Flakes()) {
    EXPECT_EQ(flake.speed, 255);
    EXPECT_EQ(flake.chip, 0);
  }
  EXPECT_EQ(fx->Sprites()[1].chip, 0);
}

// The effect answers only its own message with false: lights, event-scene starts and every
// other message go on to the effects after it; 274 still ends the broadcast.
TEST(FlakeEffect, OnlyItsOwnMessageEndsABroadcast) {
  EffectBench bench(FlakeOptions());
  FallingParticleEffect* fx = AddFlakes(bench);
  ASSERT_NE(fx, nullptr);
  SceneEffectParams darkness{};
  darkness.value[3] = 200;
  auto* lightMap = static_cast<LightMap*>(bench.AddEffect(6, darkness));
  auto* wisps = static_cast<GradientSpriteEffect*>(bench.AddEffect(22));
  ASSERT_NE(lightMap, nullptr);
  ASSERT_NE(wisps, nullptr);
  qrvtest::MessageSpy& spy = bench.AddMessageSpy();
  bench.StartAndPrepare();
  bench.SendMessage(FallingParticleEffect::kCountMessage, 8);
  bench.RunFrames(1);

  // The light map asks in its pass, before the wisps move: their lights are where they were.
  std::vector<std::vector<std::int32_t>> lights;
  wisps->ForEachLight(64, 32, [&](std::int32_t x, std::int32_t y, std::int32_t s, std::int32_t r) {
    lights.push_back({x, y, s, r});
  });
  ASSERT_FALSE(lights.empty());
  bench.RunFrames(1);
  auto* expected = ArenaNew<LightMap>(darkness);
  expected->Prepare();
  for (const auto& l : lights) expected->AddLight(l[0], l[1], l[2], l[3]);
  const std::int32_t* got = lightMap->Grid().Values();
  const std::int32_t* want = expected->Grid().Values();
  EXPECT_EQ(std::vector<std::int32_t>(got, got + kLightPoints),
            std::vector<std::int32_t>(want, want + kLightPoints));

  spy.log.clear();
  EXPECT_TRUE(bench.SendMessage(13, 2));
  EXPECT_TRUE(bench.SendMessage(1, 31, 0, 0));
  EXPECT_TRUE(bench.SendMessage(999));
  EXPECT_EQ(spy.log, (std::vector<std::string>{"13 2 0 0 0", "1 31 0 0 0", "999 0 0 0 0"}));
  EXPECT_FALSE(bench.SendMessage(FallingParticleEffect::kCountMessage, 3));
  EXPECT_EQ(spy.log.size(), 3u);
  EXPECT_EQ(fx->TargetCount(), 3);
}

}  // namespace
