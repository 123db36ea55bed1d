// The ground contact effect, mode 2: actors standing in a zone of marked cells are tinted,
// with the strength interpolated over their step.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/ground/ground_contact_effect.h"
#include "game/field/maps/map.h"
#include "tests/game/effects/ground/ground_contact_fixture.h"
#include "tests/support/effect_bench.h"

namespace groundtest::tint {
namespace {

using qrvtest::EffectBench;

// Level 5; tint (248, 0, 64); strength 24; zone levels 1, 3 and 6.
constexpr std::uint16_t kTint = 31 << 10 | 8;
constexpr std::int32_t kStrength = 24;
const SceneEffectParams kTintParams = Params({2, 5, 0, 248, 0, 64, kStrength * 8, 1, 3, 6});
constexpr std::int32_t kTinted = kStrength << 16 | kTint;

void MarkPair(EffectBench& bench, std::int32_t x, std::int32_t y, std::uint8_t bits) {
  bench.map().Cell(x, y).cellFlags |= bits;
  bench.map().Cell(x + 1, y).cellFlags |= bits;
}

// An actor standing still on grid cell (x, y) at height z on ground `ground`, with a shadow.
Actor& GridActor(EffectBench& bench, std::int32_t x, std::int32_t y, std::int32_t z,
                 std::int32_t ground, std::int32_t status = 1) {
  Actor& actor = PlaceActor(bench, 16 * x, 16 * y, 16 * z, status);
  actor.X = actor.OldX = x;
  actor.Y = actor.OldY = y;
  actor.Z = actor.OldZ = z;
  actor.Ground = actor.OldGround = ground;
  actor.BaseTime = 0;
  actor.Interval = 0;
  return actor;
}

TEST(GroundContactTint, ZonesNeedBothCellsAndTheirHeightTest) {
  const struct {
    const char* what;
    std::uint8_t bits;
    bool rightToo;
    std::int32_t z;
    std::int32_t ground;
    std::int32_t strength;
  } cases[] = {
      // Ground below the level: the ground must be the zone's level.
      {"0x20 on its level", 0x20, true, 1, 1, kStrength},
      {"0x20 on another level", 0x20, true, 2, 2, 0},
      {"0x20 on one cell only", 0x20, false, 1, 1, 0},
      // Ground at or above the level: the zone's level must reach the actor.
      {"0x80 under the zone's top", 0x80, true, 6, 6, kStrength},
      {"0x80 above the zone's top", 0x80, true, 7, 7, 0},
      // A zone that fails its test gives the next one its turn.
      {"0x20 fails, 0x40 holds", 0x60, true, 3, 3, kStrength},
      {"0x40 alone on the 0x20 level", 0x40, true, 1, 1, 0},
      {"no zone", 0x00, true, 1, 1, 0},
  };
  auto bench = MakeBench();
  const GroundContactEffect effect(kTintParams);
  for (const auto& c : cases) {
    bench->map().Cell(20, 30).cellFlags = c.bits;
    bench->map().Cell(21, 30).cellFlags = c.rightToo ? c.bits : 0;
    EXPECT_EQ(effect.ZoneStrength(bench->map(), 20, 30 - (c.z - c.ground), c.z, c.ground),
              c.strength)
        << c.what;
  }
}

TEST(GroundContactTint, TheCellRowIsTheGroundRowWrappedOnTheGrid) {
  auto bench = MakeBench();
  MarkPair(*bench, 20, 1, 0x20);
  GroundContactEffect effect(kTintParams);
  // Standing 3 levels above a ground of 1: row (y + 4 - 1) mod 100.
  EXPECT_EQ(effect.ZoneStrength(bench->map(), 20, 98, 4, 1), kStrength);
  EXPECT_EQ(effect.ZoneStrength(bench->map(), 20, -2, 4, 1), kStrength);
  EXPECT_EQ(effect.ZoneStrength(bench->map(), 20, 97, 4, 1), 0);
}

TEST(GroundContactTint, OnlyShadowedVisibleUnsyncedActorsAreTinted) {
  const struct {
    std::int32_t status;
    bool tinted;
  } cases[] = {{1, true}, {0x21, true}, {0, false}, {3, false}, {0x81, false}, {0x4001, false}};
  for (const auto& c : cases) {
    auto bench = MakeBench();
    MarkPair(*bench, 20, 30, 0x20);
    Actor& actor = GridActor(*bench, 20, 30, 1, 1, c.status);
    ASSERT_NE(AddGround(*bench, kTintParams), nullptr);
    bench->RunFrames(1);
    EXPECT_EQ(actor.Color, c.tinted ? kTinted : 0) << c.status;
  }
}

TEST(GroundContactTint, LeavingTheZoneTakesOnlyItsOwnTintOff) {
  auto bench = MakeBench();
  MarkPair(*bench, 20, 30, 0x20);
  Actor& walker = GridActor(*bench, 20, 30, 1, 1);
  Actor& foreign = GridActor(*bench, 40, 30, 1, 1);
  Actor& plain = GridActor(*bench, 42, 30, 1, 1);
  foreign.Color = 5 << 16 | 0x1234;
  plain.Color = kTint;
  ASSERT_NE(AddGround(*bench, kTintParams), nullptr);
  bench->RunFrames(1);
  EXPECT_EQ(walker.Color, kTinted);
  walker.X = walker.OldX = 30;
  bench->RunFrames(1);
  EXPECT_EQ(walker.Color, kTint);
  EXPECT_EQ(foreign.Color, 5 << 16 | 0x1234);
  EXPECT_EQ(plain.Color, kTint);
}

// A step of no length gives the current strength at once; a step under way blends the old and
// the new position's strengths by the clock.
TEST(GroundContactTint, StrengthFollowsTheStepWithoutDividingByItsLength) {
  auto bench = MakeBench();
  MarkPair(*bench, 20, 30, 0x20);
  Actor& standing = GridActor(*bench, 20, 30, 1, 1);
  Actor& walking = GridActor(*bench, 20, 30, 1, 1);
  walking.OldX = 18;
  ASSERT_NE(AddGround(*bench, kTintParams), nullptr);
  const std::uint32_t start = 100'000;
  walking.BaseTime = static_cast<std::int32_t>(start);
  walking.Interval = 2048;
  const struct {
    std::uint32_t clock;
    std::int32_t colour;
  } steps[] = {{start - 256, 0},
               {start + 1024, (kStrength / 2) << 16 | kTint},
               {start + 2047, 23 << 16 | kTint},
               {start + 2048, kTinted}};
  for (const auto& step : steps) {
    bench->SetClock(step.clock, step.clock, step.clock);
    bench->RunFrames(1, 0);
    EXPECT_EQ(standing.Color, kTinted) << step.clock;
    EXPECT_EQ(walking.Color, step.colour) << step.clock;
  }
}

TEST(GroundContactTint, InterpolationEdges) {
  const struct {
    std::int32_t from;
    std::int32_t to;
    std::uint32_t clock;
    std::int32_t baseTime;
    std::int32_t interval;
    std::int32_t result;
  } cases[] = {
      {0, 30, 500, 0, 0, 30},
      {0, 30, 500, 0, -5, 30},
      {0, 30, 0, 256, 512, 0},
      {0, 30, 512, 256, 512, 15},
      {30, 0, 512, 256, 512, 15},
      {0, 30, 768, 256, 512, 30},
      // Across the clock's wrap.
      {0, 30, 100, -156, 512, 15},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GroundContactEffect::Interpolate(c.from, c.to, c.clock, c.baseTime, c.interval),
              c.result)
        << c.clock << " " << c.baseTime << " " << c.interval;
  }
}

TEST(GroundContactTint, OnlyTheActorsOfConstructionAreTinted) {
  auto bench = MakeBench();
  MarkPair(*bench, 20, 30, 0x20);
  Actor& first = GridActor(*bench, 20, 30, 1, 1);
  ASSERT_NE(AddGround(*bench, kTintParams), nullptr);
  Actor& later = GridActor(*bench, 20, 30, 1, 1);
  bench->RunFrames(1);
  EXPECT_EQ(first.Color, kTinted);
  EXPECT_EQ(later.Color, 0);
  // A table that shrank is not read past its end.
  bench->game().actorCount = 0;
  first.Color = 0;
  bench->RunFrames(1);
  EXPECT_EQ(first.Color, 0);
}

TEST(GroundContactTint, ChannelMessagesLeaveTheTintAlone) {
  auto bench = MakeBench();
  MarkPair(*bench, 20, 30, 0x20);
  Actor& actor = GridActor(*bench, 20, 30, 1, 1);
  GroundContactEffect* effect = AddGround(*bench, kTintParams);
  ASSERT_NE(effect, nullptr);
  EXPECT_TRUE(bench->SendMessage(2, 16, 16, 16));
  EXPECT_TRUE(bench->SendMessage(267, 0, 1));
  EXPECT_EQ(effect->TrackedCount(), 0);
  bench->RunFrames(1);
  EXPECT_EQ(actor.Color, kTinted);
}

}  // namespace
}  // namespace groundtest::tint
