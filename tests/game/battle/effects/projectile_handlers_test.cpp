// Shots, boomerangs and throws, traced frame by frame on the fixture battle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle/effects/effect_trails.h"
#include "tests/game/battle/effects/projleap_fixture.h"
#include "tests/support/effect_trace.h"

namespace projleaptest {
namespace {

using qrvtest::EffectEvent;
using Events = std::vector<EffectEvent>;

// The caster in slot 0 at (4, 4) facing right, the target in slot 8.
constexpr std::int32_t kThrower = 0;
constexpr std::int32_t kMark = 8;

class ProjectileTest : public ProjLeapTest {
 protected:
  // A target that never dodges (or always, with `dodges`).
  attacktest::AttackUnit& Mark(std::int32_t x, std::int32_t y, bool dodges = false) {
    attacktest::AttackUnit& unit = Place(kMark, x, y, 0);
    if (dodges) {
      unit.stats.SetWord(CharacterStats::kEvasionWord, 1000);
      battle_->units[kThrower]->stats.SetWord(CharacterStats::kHitWord, 0);
    }
    return unit;
  }
};

// The shot's steps: wind-up poses, the launch with its sound, a flight of distance / 8 frames,
// the blow, then the poses back. Two shot rows share the handler; the quick shot skips the
// poses and hits after 4 frames.
TEST_F(ProjectileTest, ShotPhasesFollowTheSteps) {
  struct Row {
    std::int32_t magic;
    Events expected;
  };
  // 80 pixels at 8 a frame: 10 frames of flight from the launch; the move reports its end on
  // the frame after it stood on the end point.
  const Events shotSteps = {
      {1, "actor 0 phase 1"},  {31, "actor 0 phase 2"}, {46, "sound 7014"},
      {46, "actor 0 phase 3"}, {57, "actor 0 phase 4"}, {58, "sound 7015"},
      {58, "actor 0 phase 5"}, {73, "actor 0 phase 6"}, {103, "actor 0 free"}};
  const std::vector<Row> rows = {
      {kShot, shotSteps},
      {kShotAlt, shotSteps},
      {kQuickShot,
       {{1, "actor 0 phase 1"},
        {31, "sound 7014"},
        {31, "actor 0 phase 2"},
        {42, "actor 0 phase 3"},
        {43, "sound 7015"},
        {43, "actor 0 phase 4"},
        {47, "actor 0 phase 5"},
        {77, "actor 0 free"}}},
  };
  bool first = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.magic);
    NextRow(first);
    first = false;
    Place(kThrower, 4, 4, 4);
    Mark(9, 4);
    qrvtest::EffectTrace trace(*battle_, Engine());
    NameProjLeap(trace);
    StartAction(row.magic, kThrower, {kMark});
    trace.Record(0);
    RunTraced(trace);
    EXPECT_EQ(trace.Events({"actor 0 phase", "actor 0 free", "sound 7014", "sound 7015"}),
              row.expected);
    // One blow: the target lost HP once.
    EXPECT_EQ(trace.Events({"hp 8"}).size(), 1u);
  }
}

// The shot's pattern is the angle in 16 directions: truncated for the shot, the nearest for
// the quick shot. A target 5 cells right and 1 up lies at 8 of 256 (11.3 degrees), exactly
// between directions 0 and 1.
TEST_F(ProjectileTest, ShotPatternTruncatesQuickShotRounds) {
  struct Row {
    std::int32_t magic;
    std::int32_t dx;
    std::int32_t dy;
    std::int32_t pattern;
  };
  const Row rows[] = {
      {kShot, 5, -1, 0},      {kQuickShot, 5, -1, 1}, {kShot, 0, -5, 4},
      {kQuickShot, 0, -5, 4}, {kShot, -5, 0, 8},      {kQuickShot, 5, 1, 0},
  };
  bool first = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.magic << " " << row.dx << "," << row.dy);
    NextRow(first);
    first = false;
    Place(kThrower, 10, 10, 4);
    Mark(10 + row.dx, 10 + row.dy);
    EffectActor& shot = StartAction(row.magic, kThrower, {kMark});
    const int launch = row.magic == kShot ? 46 : 31;
    for (int f = 0; f < launch; ++f) Frame();
    EXPECT_EQ(shot.actor.PtnNo, row.pattern);
    ASSERT_NE(shot.children[0], nullptr);
    EXPECT_EQ(shot.children[0]->actor.PtnNo, row.pattern + 16);
    EXPECT_EQ(shot.children[0]->actor.Blend, 12);
    EXPECT_EQ(shot.children[1]->actor.Blend, 24);
  }
}

// A target on the caster's own cell: the flight has no length and arrives on its first step;
// the blow lands all the same.
TEST_F(ProjectileTest, TargetOnTheCastersCellArrivesAtOnce) {
  Place(kThrower, 4, 4, 4);
  Mark(4, 4);
  qrvtest::EffectTrace trace(*battle_, Engine());
  NameProjLeap(trace);
  StartAction(kShot, kThrower, {kMark});
  trace.Record(0);
  RunTraced(trace);
  EXPECT_EQ(trace.FrameOf("actor 0 phase 3"), 46);
  EXPECT_EQ(trace.FrameOf("actor 0 phase 4"), 47);
  EXPECT_EQ(trace.Events({"hp 8"}).size(), 1u);
}

// With no trail to be had the projectile ends at once: nothing shown, no sound, no damage.
TEST_F(ProjectileTest, NoTrailEndsWithNothingShown) {
  bool first = true;
  for (const std::int32_t magic : {kShot, kQuickShot, kBoomerang, kThrow}) {
    SCOPED_TRACE(magic);
    NextRow(first);
    first = false;
    Place(kThrower, 4, 4, 4);
    Mark(9, 4);
    // Every trail is taken by actors of another effect.
    EffectActor holder{};
    while (Engine().AllocTrail(holder)) {
    }
    qrvtest::EffectTrace trace(*battle_, Engine());
    NameProjLeap(trace);
    const std::int32_t hp = battle_->units[kMark]->Hp();
    StartAction(magic, kThrower, {kMark});
    trace.Record(0);
    EXPECT_LE(RunTraced(trace), 2);
    EXPECT_TRUE(trace.Events({"sound", "hp", "popup"}).empty());
    EXPECT_EQ(battle_->units[kMark]->Hp(), hp);
    EXPECT_TRUE(attacktest::SeenResults().empty());
  }
}

// The boomerang sweeps out 192 pixels and back: a target within reach is hit once (out or
// back), one beyond it never.
TEST_F(ProjectileTest, BoomerangHitsWhatItSweepsOnce) {
  struct Row {
    std::int32_t cells;
    std::size_t hits;
  };
  const Row rows[] = {{3, 1}, {8, 1}, {11, 1}, {13, 0}, {16, 0}};
  bool first = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cells);
    NextRow(first);
    first = false;
    Place(kThrower, 4, 4, 4);
    Mark(4 + row.cells, 4);
    qrvtest::EffectTrace trace(*battle_, Engine());
    NameProjLeap(trace);
    StartAction(kBoomerang, kThrower, {kMark});
    trace.Record(0);
    RunTraced(trace);
    EXPECT_EQ(attacktest::SeenResults().size(), row.hits);
    EXPECT_EQ(trace.Events({"hp 8"}).size(), row.hits);
    // Out and back in 35 frames from the throw at frame 31 (the lunge is over once 35 frames
    // have passed), then the catch.
    EXPECT_EQ(trace.FrameOf("actor 0 phase 3"), 31);
    EXPECT_EQ(trace.FrameOf("actor 0 phase 4"), 31 + 35);
  }
}

// The whoosh follows the game frame clock: it plays only on frames whose clock is a multiple of
// 3072 (every 12 frames), also at frame divisors 2 and 4, where the clock moves a half or a
// quarter frame at a time; a clock that never lands on a multiple never whooshes.
TEST_F(ProjectileTest, BoomerangWhooshFollowsTheFrameClock) {
  struct Row {
    std::int32_t divisor;
    std::uint32_t start;
    std::size_t fewest;
    std::size_t most;
  };
  const Row rows[] = {{1, 0, 2, 3}, {2, 0, 2, 3}, {4, 64, 2, 3}, {1, 128, 0, 0}};
  bool first = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.divisor << " " << row.start);
    NextRow(first);
    first = false;
    const std::int32_t divisor = Settings.frame.divisor;
    Settings.frame.divisor = row.divisor;
    const auto step = static_cast<std::uint32_t>(256 / row.divisor);
    Game& game = *Game::Instance();
    game.frameCounterA = row.start;
    Place(kThrower, 4, 4, 4);
    Mark(20, 4);
    qrvtest::EffectTrace trace(*battle_, Engine());
    NameProjLeap(trace);
    StartAction(kBoomerang, kThrower, {kMark});
    trace.Record(0);
    // The game frame clock of each frame.
    std::vector<std::uint32_t> clockAt = {row.start};
    for (int frame = 1; frame < 1600 && Engine().CountFree() + FreeDisplays() < kEffectActors;
         ++frame) {
      game.frameCounterA += step;
      game.state->Time += step;
      Engine().Tick();
      Engine().TickDeferred();
      trace.Record(frame);
      clockAt.push_back(game.frameCounterA);
    }
    Settings.frame.divisor = divisor;
    std::vector<std::uint32_t> clocks;
    for (const EffectEvent& event : trace.Events({"sound 701c"})) {
      clocks.push_back(clockAt[static_cast<std::size_t>(event.frame)]);
    }
    for (const std::uint32_t clock : clocks) EXPECT_EQ(clock % 3072, 0u) << clock;
    EXPECT_GE(clocks.size(), row.fewest);
    EXPECT_LE(clocks.size(), row.most);
  }
}

// The throw: a glow of 15 steps every 2 frames, a white flash, the throw's sound, the weapon
// sticks (0x7030), the strike (0x7015) with its damage.
TEST_F(ProjectileTest, ThrowRampsFlashesAndStrikes) {
  Place(kThrower, 4, 4, 4);
  Mark(9, 4);
  qrvtest::EffectTrace trace(*battle_, Engine());
  NameProjLeap(trace);
  StartAction(kThrow, kThrower, {kMark});
  trace.Record(0);
  RunTraced(trace);
  // Phase 0 at frame 1 goes on at once; the ramp's 15 steps at frames 2, 4, .. 30 and its end
  // at 32; the flash at 33 waits 5; the throw at 38 starts 12 pixels right of and above the
  // caster: (68, 12) to go at 4 a frame is 17 frames, so the weapon stands on the target at
  // 55 and the move reports its end at 56; the impact waits 2.
  const Events expected = {
      {1, "actor 0 phase 1"},  {32, "actor 0 phase 2"}, {33, "actor 0 phase 3"},
      {38, "sound 702f"},      {38, "actor 0 phase 4"}, {56, "sound 7030"},
      {56, "actor 0 phase 5"}, {57, "actor 0 phase 6"}, {59, "sound 7015"},
      {59, "actor 0 phase 7"},
  };
  const Events seen = trace.Events({"actor 0 phase", "sound 702f", "sound 7030", "sound 7015"});
  ASSERT_GE(seen.size(), expected.size());
  EXPECT_EQ(Events(seen.begin(), seen.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(attacktest::SeenResults().size(), 1u);
  EXPECT_EQ(trace.Events({"hp 8"}).size(), 1u);
}

// A failed roll at the landing ends the throw there: no damage and no miss letters.
TEST_F(ProjectileTest, ThrowFailedRollEndsWithoutDamageOrMiss) {
  Place(kThrower, 4, 4, 4);
  Mark(9, 4);
  qrvtest::EffectTrace trace(*battle_, Engine());
  NameProjLeap(trace);
  // A target immune to the throw's chance: the roll fails whatever is drawn.
  constexpr std::uint16_t kImmune = 4;
  battle_->units[kMark]->stats.SetWord(CharacterStats::kStatusAffinityWord, kImmune);
  const std::int32_t hp = battle_->units[kMark]->Hp();
  StartAction(kThrowNoChance, kThrower, {kMark});
  trace.Record(0);
  RunTraced(trace);
  EXPECT_EQ(trace.FrameOf("actor 0 free"), 56);
  EXPECT_EQ(trace.Count("sound 7030"), 0);
  EXPECT_EQ(trace.Count("sound 7015"), 0);
  EXPECT_TRUE(trace.Events({"popup", "hp"}).empty());
  EXPECT_EQ(battle_->units[kMark]->Hp(), hp);
}

// The throw's odd facings throw as the even facing below them.
TEST_F(ProjectileTest, ThrowOddFacingThrowsAsTheEvenOne) {
  bool first = true;
  for (const std::int32_t facing : {0, 1, 2, 3, 4, 5, 6, 7}) {
    SCOPED_TRACE(facing);
    NextRow(first);
    first = false;
    attacktest::AttackUnit& caster = Place(kThrower, 8, 8, 0);
    Mark(12, 8);
    caster.actor.actor.PtnNo = facing;
    EffectActor& weapon = StartAction(kThrow, kThrower, {kMark});
    for (int f = 0; f < 38; ++f) Frame();
    const std::int32_t even = facing & ~1;
    const std::int32_t c = even == 0 ? -1 : (even == 4 ? 1 : 0);
    EXPECT_EQ(weapon.move.fromX, caster.actor.actor.DispPosX + 12 * c);
    EXPECT_EQ(weapon.move.fromY, caster.actor.actor.DispPosY - 12);
  }
}

// The sidestep of a dodging target: it turns toward the attacker (vertically when the
// distances are equal, down on the same cell), steps aside, turns back and shows the miss.
TEST_F(ProjectileTest, SidestepFacesTheAttackerAndTurnsBack) {
  struct Row {
    std::int32_t dx;
    std::int32_t dy;
    std::int32_t facing;
  };
  // (caster - target) in cells.
  const Row rows[] = {{-3, 0, 0}, {3, 0, 4}, {0, -3, 2}, {0, 3, 6},
                      {3, -3, 2}, {3, 3, 6}, {0, 0, 6},  {-4, 1, 0}};
  bool first = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.dx << "," << row.dy);
    NextRow(first);
    first = false;
    Place(kThrower, 10 + row.dx, 10 + row.dy, 4);
    attacktest::AttackUnit& target = Mark(10, 10, true);
    target.actor.actor.PtnNo = 4;
    const std::int32_t before = target.Direction();
    qrvtest::EffectTrace trace(*battle_, Engine());
    NameProjLeap(trace);
    StartAction(kQuickShot, kThrower, {kMark});
    trace.Record(0);
    std::int32_t turned = -1;
    int frame = 0;
    while (frame < 400 && Engine().CountFree() + FreeDisplays() < kEffectActors) {
      Frame();
      trace.Record(++frame);
      if (turned < 0 && target.actor.actor.Vector[0] + target.actor.actor.Vector[1] != 0) {
        turned = target.Direction();
      }
    }
    EXPECT_EQ(turned, row.facing);
    EXPECT_EQ(target.Direction(), before);
    EXPECT_EQ(target.actor.actor.Vector[0], 0);
    EXPECT_EQ(target.actor.actor.Vector[1], 0);
    EXPECT_TRUE(trace.Events({"hp 8"}).empty());
    EXPECT_EQ(trace.Events({"popup"}).size(), 1u);
  }
}

}  // namespace
}  // namespace projleaptest
