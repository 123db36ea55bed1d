#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "game/battle/effects/barrage_tables.h"
#include "game/battle/effects/effect_handler_table.h"
#include "tests/game/battle/effects/barrage_fixture.h"
#include "tests/support/fake_map.h"

namespace barragetest {
namespace {

// ---- The constant tables, read back from the way the design writes them down.

std::vector<int> BarrageNumbers(const std::string& text) {
  std::vector<int> numbers;
  std::string cleaned = text;
  for (char& c : cleaned) {
    if (c != '-' && (c < '0' || c > '9')) c = ' ';
  }
  std::istringstream in(cleaned);
  int value = 0;
  while (in >> value) numbers.push_back(value);
  return numbers;
}

TEST(BarrageTables, MatchTheWrittenLayouts) {
  const std::vector<int> offsetsX = BarrageNumbers("{5, -1, 2, -4, -2, 0, 3, 1}");
  const std::vector<int> offsetsY = BarrageNumbers("{0, 2, -2, 1, -1, -4, 1, 4}");
  ASSERT_EQ(offsetsX.size(), kMeteorOffsets.size());
  for (std::size_t i = 0; i < kMeteorOffsets.size(); ++i) {
    EXPECT_EQ(kMeteorOffsets[i].x, offsetsX[i]) << i;
    EXPECT_EQ(kMeteorOffsets[i].y, offsetsY[i]) << i;
  }
  const std::vector<int> delays = BarrageNumbers("{5, 6, 7, 18, 22, 7, 9, 6, 17, 16}");
  EXPECT_EQ(std::vector<int>(kMeteorDelays.begin(), kMeteorDelays.end()), delays);

  const std::vector<int> bends = BarrageNumbers(
      "missile 0 (0, 0, 0), (-30, -50, 30), (105, 18, 100); missile 1 (0, 0, 0), (-30, 50, 30), "
      "(95, -14, 100); missile 2 (0, 0, 0), (-30, -50, 30), (100, 0, 100); missile 3 (0, 0, 0), "
      "(-30, 50, 30), (102, -4, 100)");
  // Each missile's number comes first, then its nine values.
  ASSERT_EQ(bends.size(), 4u * 10u);
  for (std::size_t m = 0; m < 4; ++m) {
    EXPECT_EQ(bends[m * 10], static_cast<int>(m));
    for (std::size_t p = 0; p < 3; ++p) {
      const BarrageCell& cell = kMissileBends[m][p];
      EXPECT_EQ(cell.x, bends[m * 10 + 1 + p * 3]) << m << " " << p;
      EXPECT_EQ(cell.y, bends[m * 10 + 2 + p * 3]) << m << " " << p;
      EXPECT_EQ(cell.z, bends[m * 10 + 3 + p * 3]) << m << " " << p;
    }
  }

  const std::vector<int> rocks = BarrageNumbers(
      "(9,18,6) (14,18,6) (11,17,6) (17,17,6) (20,17,6) (10,16,6) (9,16,6) (15,16,6) (18,16,6) "
      "(10,15,6) (13,15,6) (16,15,6) (21,15,6) (8,14,6) (22,14,6) (16,13,7) (21,13,6) (9,12,6) "
      "(14,12,7) (22,12,6) (17,11,7) (5,10,6) (9,10,7) (25,10,6) (22,9,7) (8,6,7) (13,6,8) "
      "(20,6,7) (9,5,7) (17,5,8) (22,5,7) (9,4,6) (20,4,6) (10,3,6) (20,3,6)");
  ASSERT_EQ(rocks.size(), kRockCells.size() * 3);
  for (std::size_t i = 0; i < kRockCells.size(); ++i) {
    EXPECT_EQ(kRockCells[i].x, rocks[i * 3]) << i;
    EXPECT_EQ(kRockCells[i].y, rocks[i * 3 + 1]) << i;
    EXPECT_EQ(kRockCells[i].z, rocks[i * 3 + 2]) << i;
  }

  const std::vector<int> ring = BarrageNumbers(
      "(0,-3) (-1,-2) (1,-2) (-2,-1) (2,-1) (-3,0) (3,0) (-2,1) (2,1) (-1,2) (1,2) (0,3)");
  ASSERT_EQ(ring.size(), kQuakeRing.size() * 2);
  for (std::size_t i = 0; i < kQuakeRing.size(); ++i) {
    EXPECT_EQ(kQuakeRing[i].x, ring[i * 2]) << i;
    EXPECT_EQ(kQuakeRing[i].y, ring[i * 2 + 1]) << i;
  }
  const std::vector<int> order = BarrageNumbers("8, 4, 7, 2, 0, 9, 3, 10, 5, 1, 11, 6");
  EXPECT_EQ(std::vector<int>(kQuakeOrder.begin(), kQuakeOrder.end()), order);
}

TEST(BarrageTables, RowsRunTheBarrages) {
  EXPECT_EQ(GetEffectHandlerAt(21), &BattleEffects::MeteorHandler);
  EXPECT_EQ(GetEffectHandlerAt(60), &BattleEffects::MissileVolleyHandler);
  EXPECT_EQ(GetEffectHandlerAt(67), &BattleEffects::RockRainHandler);
  EXPECT_EQ(GetEffectHandlerAt(68), &BattleEffects::QuakeHandler);
}

// ---- Meteors.

// The frames the ten meteors are released on (the first is born running).
std::vector<int> MeteorReleases(const qrvtest::EffectTrace& trace) {
  std::vector<int> frames{trace.FrameOf("actor 1 new 0 meteor")};
  for (int i = 2; i <= 10; ++i)
    frames.push_back(trace.FrameOf("actor " + std::to_string(i) + " running"));
  return frames;
}

TEST_F(BarrageTest, MeteorDelaysRunOnCyclicallyFromARandomPoint) {
  Place(0, 10, 10, 2);
  Place(8, 12, 10, 6);
  std::vector<int> starts;
  for (std::uint32_t seed : {7u, 8u, 9u, 10u}) {
    host::SeedRandom(seed);
    const int k = host::NextRandom();
    if (!starts.empty() && starts.back() == k % 10) continue;
    starts.push_back(k % 10);
    host::SeedRandom(seed);
    trace_.reset();
    EffectActor& root = StartBarrage(0, {8}, kMeteors);
    ASSERT_LT(RunRoot(root), 2000);
    const std::vector<int> releases = MeteorReleases(Trace());
    ASSERT_EQ(releases.size(), 10u);
    EXPECT_EQ(releases[0], 1);
    for (std::size_t i = 1; i < releases.size(); ++i) {
      EXPECT_EQ(releases[i] - releases[i - 1],
                kMeteorDelays[(static_cast<std::size_t>(k) + i - 1) % 10])
          << "seed " << seed << " meteor " << i;
    }
    // Each meteor falls with its sound; the damage comes after the last has gone.
    EXPECT_EQ(Trace().Count("sound 7035"), 10);
    const int impact = Trace().FrameOf("sound 7015");
    EXPECT_GT(impact, releases.back());
    EXPECT_EQ(Trace().Count("sound 7015"), 1);
    SettleResults();
    EXPECT_LT(battle_->units[8]->Hp(), 100);
    EXPECT_EQ(Game::Instance()->pictureRect[3], 320);
    battle_->units[8]->stats.SetWord(CharacterStats::kHpWord, 100);
    if (starts.size() == 2) break;
  }
  EXPECT_EQ(starts.size(), 2u);
}

TEST_F(BarrageTest, MeteorWithFourFreeActorsEndsAtOnce) {
  Place(0, 10, 10, 2);
  Place(8, 12, 10, 6);
  EffectActor& root = StartBarrage(0, {8}, kMeteors);
  // The root and its ten meteors take eleven; four stay free when the first meteor runs.
  LeaveFree(4 + 10);
  TracedFrame();
  EXPECT_EQ(Engine().CountFree(), 4);
  const EffectActor& first = *root.children[0];
  EXPECT_EQ(first.flags & kEffectRunning, 0u);
  EXPECT_EQ(Trace().Count("sound 7035"), 0);
  // The other meteors meet the same shortage; the damage still comes.
  ASSERT_LT(RunRoot(root), 2000);
  EXPECT_EQ(Trace().Count("sound 7035"), 0);
  EXPECT_EQ(Trace().Count("sound 7015"), 1);
}

// The meteors' own actors and sounds (not the result displays, which outlive the root).
std::vector<qrvtest::EffectEvent> MeteorEvents(const qrvtest::EffectTrace& trace) {
  std::vector<qrvtest::EffectEvent> events;
  for (const qrvtest::EffectEvent& event : trace.Events({"actor", "sound"})) {
    int index = -1;
    if (std::sscanf(event.text.c_str(), "actor %d", &index) == 1 && index >= kGeneralEffectActors) {
      continue;
    }
    events.push_back(event);
  }
  return events;
}

TEST_F(BarrageTest, MeteorWithoutHeapRoomKeepsItsTiming) {
  Place(0, 10, 10, 2);
  Place(8, 12, 10, 6);
  host::SeedRandom(3);
  EffectActor& root = StartBarrage(0, {8}, kMeteors);
  const int withRoom = RunRoot(root);
  const std::vector<qrvtest::EffectEvent> roomy = MeteorEvents(Trace());
  SettleResults();
  EXPECT_EQ(EffectHeap.Alloc(FxHeap::kBlockBytes) != nullptr, true);
  host::SeedRandom(3);
  trace_.reset();
  ResetRect();
  EffectActor& again = StartBarrage(0, {8}, kMeteors);
  const int without = RunRoot(again);
  EXPECT_EQ(without, withRoom);
  EXPECT_EQ(MeteorEvents(Trace()), roomy);
}

// ---- Missiles.

TEST_F(BarrageTest, MissilesLeaveEveryFiveFramesAndHitTheFirstTarget) {
  Place(0, 10, 10, 2);
  Place(8, 16, 10, 6);
  Place(9, 16, 12, 6);
  EffectActor& root = StartBarrage(0, {8, 9}, kMissiles);
  ASSERT_LT(RunRoot(root), 2000);
  EXPECT_EQ(Trace().FrameOf("actor 1 new 0 missile"), 1);
  EXPECT_EQ(Trace().FrameOf("actor 2 running"), 6);
  EXPECT_EQ(Trace().FrameOf("actor 3 running"), 11);
  EXPECT_EQ(Trace().FrameOf("actor 4 running"), 16);
  EXPECT_EQ(Trace().Count("sound 7070"), 4);
  EXPECT_EQ(Trace().Count("sound 7071"), 4);
  EXPECT_EQ(Trace().Count("sound 7015"), 1);
  EXPECT_GT(Trace().FrameOf("sound 7015"), Trace().FrameOf("sound 7071"));
  SettleResults();
  EXPECT_LT(battle_->units[8]->Hp(), 100);
  EXPECT_EQ(battle_->units[9]->Hp(), 100);
}

// The four paths bend out to both sides and end near the target.
TEST_F(BarrageTest, MissilePathsFollowTheirBends) {
  Place(0, 2, 10, 2);
  Place(8, 27, 10, 6);
  EffectActor& root = StartBarrage(0, {8}, kMissiles);
  Frame();
  const PathPoints* paths = Engine().missilePaths[Engine().IndexOf(root)];
  const Actor& caster = battle_->units[0]->actor.actor;
  // 400 pixels to the right: e = 4 and the angle 0.
  const int expected[4][3][2] = {{{0, 0}, {-120, -200}, {420, 72}},
                                 {{0, 0}, {-120, 200}, {380, -56}},
                                 {{0, 0}, {-120, -200}, {400, 0}},
                                 {{0, 0}, {-120, 200}, {408, -16}}};
  for (int m = 0; m < 4; ++m) {
    for (int p = 0; p < 3; ++p) {
      EXPECT_EQ(paths[m].points[p][0], caster.DispPosX + expected[m][p][0]) << m << " " << p;
      EXPECT_EQ(paths[m].points[p][1], caster.DispPosY + expected[m][p][1]) << m << " " << p;
      EXPECT_EQ(paths[m].points[p][2], caster.DispPosZ) << m << " " << p;
    }
  }
  EXPECT_EQ(root.children[0]->paramA, 4 * 7680);
}

// A target on the caster's own cell (higher up): a flight of no length lands on its end point
// on the first step.
TEST_F(BarrageTest, MissileOnTheCastersCellLandsAtOnce) {
  Place(0, 10, 10, 2);
  Place(8, 10, 10, 6).actor.actor.DispPosZ = 96;
  EffectActor& root = StartBarrage(0, {8}, kMissiles);
  Frame();
  EffectActor& missile = *root.children[0];
  EXPECT_EQ(missile.paramA, 0);
  int frame = 1;
  while (missile.phase < 3 && frame < 200) {
    Frame();
    ++frame;
  }
  ASSERT_EQ(missile.phase, 3);
  Frame();
  EXPECT_GE(missile.phase, 4);
  const PathPoints& path = *EffectArgAs<const PathPoints*>(missile.argA);
  EXPECT_EQ(path.points[2][2], 96);
  EXPECT_EQ(missile.actor.DispPosX, path.points[2][0]);
  EXPECT_EQ(missile.actor.DispPosY, path.points[2][1]);
  EXPECT_EQ(missile.actor.DispPosZ, path.points[2][2]);
  ASSERT_LT(RunRoot(root), 2000);
  EXPECT_EQ(Trace().Count("sound 7071"), 4);
  SettleResults();
  EXPECT_LT(battle_->units[8]->Hp(), 100);
}

// ---- Rock rain.

TEST_F(BarrageTest, RockRainRefusesWithNineFreeActors) {
  Place(0, 10, 10, 2);
  Place(8, 12, 10, 6);
  EffectActor& root = StartBarrage(0, {8}, kRockRain);
  LeaveFree(9);
  EXPECT_EQ(RunRoot(root), 1);
  EXPECT_TRUE(Trace().Events({"sound"}).empty());
  EXPECT_EQ(battle_->units[8]->Hp(), 100);
}

TEST_F(BarrageTest, RockRainDropsTwentyRocksOnShuffledCells) {
  Place(0, 10, 10, 2);
  Place(8, 12, 10, 6);
  EffectRandomSeed = 77;
  int order[35];
  for (int i = 0; i < 35; ++i) order[i] = i;
  for (int i = 0; i < 35; ++i) std::swap(order[i], order[NextRandom() % 35]);
  EffectRandomSeed = 77;
  EffectActor& root = StartBarrage(0, {8}, kRockRain);
  std::vector<BarrageCell> cells;
  bool wasLive[kEffectActors] = {};
  int frames = 0;
  while ((root.flags & kEffectFree) == 0 && frames < 2000) {
    TracedFrame();
    ++frames;
    for (int i = 0; i < kEffectActors; ++i) {
      const EffectActor& actor = Engine().actors[i];
      const bool live = (actor.flags & kEffectFree) == 0;
      if (live && !wasLive[i] && actor.handler == &BattleEffects::RockChild) {
        cells.push_back({actor.targets[kEffectTargetCell], actor.targets[kEffectTargetCell + 1],
                         actor.targets[kEffectTargetCell + 2]});
      }
      wasLive[i] = live;
    }
  }
  ASSERT_LT(frames, 2000);
  ASSERT_EQ(cells.size(), 20u);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const BarrageCell& want = kRockCells[static_cast<std::size_t>(order[i])];
    EXPECT_EQ(cells[i].x, want.x) << i;
    EXPECT_EQ(cells[i].y, want.y) << i;
    EXPECT_EQ(cells[i].z, want.z) << i;
  }
  EXPECT_EQ(Trace().Count("sound 702e"), 20);
  // The first landing shakes the view up, then down, then puts it back.
  const std::vector<qrvtest::EffectEvent> rects = Trace().Events({"rect"});
  ASSERT_GE(rects.size(), 3u);
  EXPECT_EQ(rects[0].text, "rect 0 0 512 296");
  EXPECT_EQ(rects[1].text, "rect 0 12 512 320");
  EXPECT_EQ(rects[1].frame - rects[0].frame, 2);
  EXPECT_EQ(rects[2].text, "rect 0 0 512 320");
  EXPECT_EQ(rects[2].frame - rects[1].frame, 2);
  EXPECT_EQ(rects[0].frame, Trace().FrameOf("sound 702e"));
  // A rock fades in for 20 frames and falls for 10 (its first call is the frame it is born).
  EXPECT_EQ(Trace().FrameOf("sound 702e"), Trace().FrameOf("actor 1 new 0 rock") + 29);
  EXPECT_EQ(Trace().Count("sound 7015"), 1);
  SettleResults();
  EXPECT_LT(battle_->units[8]->Hp(), 100);
  const std::int32_t* rect = Game::Instance()->pictureRect;
  EXPECT_EQ(std::vector<std::int32_t>(rect, rect + 4), (std::vector<std::int32_t>{0, 0, 512, 320}));
}

// Rocks whose motion outlasts ten spawns: the slot's next rock frees the one still in it, so
// none is left running under a parent that has gone.
TEST_F(BarrageTest, RockRainLeavesNoRockWithoutItsParent) {
  Place(0, 10, 10, 2);
  Place(8, 12, 10, 6);
  UseEndlessMotions();
  EffectActor& root = StartBarrage(0, {8}, kRockRain);
  int frames = 0;
  while (root.work[0] < 20 && frames < 2000) {
    Frame();
    ++frames;
  }
  ASSERT_EQ(root.work[0], 20);
  // Let the last rocks land, then end their motions so that the rain can finish.
  for (int i = 0; i < 60; ++i) Frame();
  for (EffectActor& actor : Engine().actors) {
    if ((actor.flags & kEffectFree) == 0 && actor.handler == &BattleEffects::RockChild) {
      battle_->StopMotion(actor.actor, 0);
    }
  }
  ASSERT_LT(RunRoot(root), 2000);
  EXPECT_EQ(Orphans(), 0);
  for (const EffectActor& actor : Engine().actors) {
    EXPECT_FALSE((actor.flags & kEffectFree) == 0 && actor.handler == &BattleEffects::RockChild);
  }
  const std::int32_t* rect = Game::Instance()->pictureRect;
  EXPECT_EQ(std::vector<std::int32_t>(rect, rect + 4), (std::vector<std::int32_t>{0, 0, 512, 320}));
}

// On a 40 x 30 map whose field starts at cell (12, 8), rocks whose cells lie off the field land
// on the nearest cell of it, and nothing reads outside the map's cells.
TEST_F(BarrageTest, RocksOffTheFieldLandOnItsEdge) {
  Place(0, 14, 10, 2);
  Place(8, 16, 10, 6);
  qrvtest::FakeMap map;
  map.minCellX = 12;
  map.minCellY = 8;
  map.maxCellX = 39;
  map.maxCellY = 29;
  Game& game = *Game::Instance();
  game.scene = &map;
  EffectActor& root = StartBarrage(0, {8}, kRockRain);
  struct Landing {
    BarrageCell cell;
    std::int32_t x;
    std::int32_t y;
  };
  std::vector<Landing> landings;
  bool landed[kEffectActors] = {};
  int frames = 0;
  while ((root.flags & kEffectFree) == 0 && frames < 2000) {
    Frame();
    ++frames;
    for (int i = 0; i < kEffectActors; ++i) {
      const EffectActor& actor = Engine().actors[i];
      const bool live =
          (actor.flags & kEffectFree) == 0 && actor.handler == &BattleEffects::RockChild;
      if (live && actor.phase >= 4 && !landed[i]) {
        landings.push_back({{actor.targets[kEffectTargetCell], actor.targets[kEffectTargetCell + 1],
                             actor.targets[kEffectTargetCell + 2]},
                            actor.actor.X,
                            actor.actor.Y});
      }
      landed[i] = live && actor.phase >= 4;
    }
  }
  game.scene = nullptr;
  ASSERT_LT(frames, 2000);
  ASSERT_EQ(landings.size(), 20u);
  int clamped = 0;
  for (const Landing& landing : landings) {
    EXPECT_EQ(landing.x, std::clamp(landing.cell.x, 12, 39));
    EXPECT_EQ(landing.y, std::clamp(landing.cell.y, 8, 29));
    if (landing.cell.x < 12 || landing.cell.y < 8) ++clamped;
  }
  EXPECT_GT(clamped, 0);
}

// ---- Quake.

// The pillar frames of one quake, counted from its start.
std::vector<int> QuakePillarFrames(const qrvtest::EffectTrace& trace) {
  std::vector<int> frames;
  for (const qrvtest::EffectEvent& event : trace.Events({"sound 703f"})) {
    frames.push_back(event.frame);
  }
  return frames;
}

TEST_F(BarrageTest, QuakePillarsRiseAlikeInEveryCast) {
  Place(0, 10, 10, 2);
  Place(8, 12, 10, 6);
  std::vector<int> first;
  for (int cast = 0; cast < 2; ++cast) {
    battle_->units[0]->stats.SetWord(CharacterStats::kHpWord, 100);
    trace_.reset();
    host::SeedRandom(100 + cast);
    EffectRandomSeed = 9 + cast;
    EffectActor& root = StartBarrage(0, {8}, kQuake, 12, 10);
    ASSERT_LT(RunRoot(root), 2000);
    SettleResults();
    const std::vector<int> pillars = QuakePillarFrames(Trace());
    EXPECT_EQ(pillars.size(), 12u);
    if (cast == 0) first = pillars;
    EXPECT_EQ(pillars, first);
    // Four image actors and the burst under the quake's root.
    int children = 0;
    for (const qrvtest::EffectEvent& event : Trace().Events({"actor"})) {
      if (event.text.find(" new 0 ") != std::string::npos) ++children;
    }
    EXPECT_EQ(children, 5);
    EXPECT_EQ(Trace().Count("sound 7015"), 1);
    EXPECT_LT(battle_->units[8]->Hp(), 100);
    EXPECT_EQ(battle_->units[0]->Hp(), 0);
    battle_->units[8]->stats.SetWord(CharacterStats::kHpWord, 100);
    battle_->units[0]->flags &= ~kUnitFallen;
  }
}

// The quake's sounds frame by frame: its start, the caster's 30-step fade one step every 4
// frames, the burst, the twelve pillars from four children (each child rises again 20 frames
// after its last rise at the earliest, the handler waits NextRandom mod 5 + 2 frames after each
// rise on the generator seeded 452), the risen pillars hidden one a frame as they fall due, 30
// frames, then the impact.
TEST_F(BarrageTest, QuakeSoundsFollowItsSteps) {
  Place(0, 10, 10, 2);
  Place(8, 12, 10, 6);
  EffectActor& root = StartBarrage(0, {8}, kQuake, 12, 10);
  ASSERT_LT(RunRoot(root), 2000);

  std::vector<qrvtest::EffectEvent> expected = {{1, "sound 7072"}};
  const int fadeEnd = 2 + 4 * 30;  // the call that finds the fade over
  expected.push_back({fadeEnd + 1, "sound 7072"});
  EffectRandomSeed = 452;
  int due[4] = {0, 0, 0, 0};
  int t = fadeEnd + 2;
  for (int k = 0; k < 12; ++k) {
    int child = -1;
    for (;; ++t) {
      for (int i = 0; i < 4 && child < 0; ++i) {
        if (due[i] <= t) child = i;
      }
      if (child >= 0) break;
    }
    expected.push_back({t, "sound 703f"});
    due[child] = t + 20;
    t += NextRandom() % 5 + 2;
  }
  bool retired[4] = {};
  for (;; ++t) {
    int child = -1;
    for (int i = 0; i < 4 && child < 0; ++i) {
      if (!retired[i] && due[i] <= t) child = i;
    }
    if (child < 0) break;
    retired[child] = true;
  }
  expected.push_back({t + 30, "sound 7015"});
  EXPECT_EQ(Trace().Events({"sound"}), expected);
}

TEST_F(BarrageTest, QuakeWithoutTargetsStillTakesTheCastersHp) {
  Place(0, 10, 10, 2);
  Place(8, 12, 10, 6);
  EffectActor& root = StartBarrage(0, {}, kQuake, 12, 10);
  ASSERT_LT(RunRoot(root), 2000);
  SettleResults();
  EXPECT_EQ(Trace().Count("sound 703f"), 12);
  EXPECT_EQ(Trace().Count("sound 7015"), 0);
  EXPECT_EQ(battle_->units[8]->Hp(), 100);
  EXPECT_EQ(battle_->units[0]->Hp(), 0);
}

// An end asked for halfway puts the view back and gives every shape block back.
TEST_F(BarrageTest, EndedEarlyTheBarragesPutTheViewBack) {
  Place(0, 10, 10, 2);
  Place(8, 12, 10, 6);
  const auto shapesOut = [this] {
    for (const auto& shapes : Engine().meteorShapes) {
      if (shapes[0] != nullptr) return true;
    }
    return false;
  };
  const auto viewMoved = [] {
    const std::int32_t* rect = Game::Instance()->pictureRect;
    return rect[1] != 0 || rect[3] != 320;
  };
  for (const BarrageRecord record : {kMeteors, kRockRain}) {
    EffectActor& root = StartBarrage(0, {8}, record);
    int frames = 0;
    while (!(record == kMeteors ? shapesOut() : viewMoved()) && frames < 2000) {
      Frame();
      ++frames;
    }
    ASSERT_LT(frames, 2000) << record;
    Engine().EndActor(&root);
    // The root sees the request at its next call, after the wait it is in.
    EXPECT_LE(RunRoot(root), 23) << record;
    const std::int32_t* rect = Game::Instance()->pictureRect;
    EXPECT_EQ(std::vector<std::int32_t>(rect, rect + 4),
              (std::vector<std::int32_t>{0, 0, 512, 320}))
        << record;
    EXPECT_EQ(Orphans(), 0) << record;
    EXPECT_FALSE(shapesOut()) << record;
  }
  void* whole = EffectHeap.Alloc(FxHeap::kBlockBytes);
  EXPECT_NE(whole, nullptr);
}

}  // namespace
}  // namespace barragetest
