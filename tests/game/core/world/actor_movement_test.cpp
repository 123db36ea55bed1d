// Walking, turning, falling and collision of actors over the fake map.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/core/world/actor_fixture.h"

namespace actortest {
namespace {

// These tests drive the game's movement methods directly on actors standing on a flat fake map,
// then compare position, direction, timing fields and return values. Actors are two cells wide, so
// a step looks at columns x and x + 1. The constructor fills uniform ground and bounds, and a test
// varies the terrain through single cells, the pass mask callback or the floor level. The map's
// call log shows the order of attempts, so a test that reads it after earlier map calls clears it
// first.
class MovementTest : public ActorTest {
 protected:
  MovementTest() {
    MapCell ground{};
    ground.height = 1;
    ground.levelMask = 1;
    ground.upper = 0xFFFF;
    map_.FillCells(ground);
    map_.minCellX = 2;
    map_.minCellY = 2;
    map_.maxCellX = 20;
    map_.maxCellY = 20;
    // The floor is at level 3 everywhere.
    map_.probeHeight = [this](std::int32_t, std::int32_t, std::int32_t) { return floor_; };
  }

  // The cells whose pass masks were asked, as the target cells (x, y) of the steps tried.
  std::vector<std::string> TriedCells() const {
    std::vector<std::string> cells;
    bool first = true;
    for (const std::string& call : map_.calls) {
      if (!call.starts_with("GetPassMask ")) continue;
      // Each attempted step logs two mask calls, left cell then right, and only the first is kept.
      // "GetPassMask " is 12 characters long, so "GetPassMask 10,9,3" yields "10,9". An odd number
      // of calls would shift the pairing for the rest of the log.
      if (first) cells.push_back(call.substr(12, call.rfind(',') - 12));
      first = !first;
    }
    return cells;
  }

  // The probe callback reads this at each call, so assigning it in the middle of a test changes
  // the floor at once.
  std::int32_t floor_ = 3;
};

TEST_F(MovementTest, StepActorStates) {
  Actor& a = Add(10, 10, 3);
  State().Time = 5000;
  a.Interval = 1;
  EXPECT_EQ(game_.StepActor(a, 8), 3);

  // Falling one level lowers Z and raises Y by the same amount: Z 5 to 4, Y 10 to 11, with Y + Z
  // staying 15.
  a.Interval = 0;
  a.Z = 5;
  a.Ground = 3;
  a.VecZ = 0;
  EXPECT_EQ(game_.StepActor(a, 8), 2);
  EXPECT_EQ(a.VecZ, -1);
  EXPECT_EQ(a.Z, 4);
  EXPECT_EQ(a.Y, 11);
  EXPECT_EQ(a.Interval, 1024);
  EXPECT_EQ(a.BaseTime, 5000);

  game_.SetActorPos(a, 10, 10, 3, -1, true);
  a.VecZ = 2;
  EXPECT_EQ(game_.StepActor(a, 8), 1);
  EXPECT_EQ(a.VecZ, 0);
  EXPECT_EQ(a.Interval, 1024);

  a.Interval = 0;
  a.Vec = 4;
  EXPECT_EQ(game_.StepActor(a, 8), 0);
  EXPECT_EQ(a.X, 11);
  EXPECT_EQ(a.Interval, 2048);
  EXPECT_EQ(a.BaseTime, 5000);

  // A Vec of -1 means no direction, and gives the same result 3 as the waiting actor above.
  a.Interval = 0;
  a.Vec = -1;
  EXPECT_EQ(game_.StepActor(a, 8), 3);
}

TEST_F(MovementTest, TryTurnTriesTheSidesInOrder) {
  Actor& a = Add(10, 10, 3);
  // Only the step left (to (9, 10)) is free.
  map_.passMask = [](std::int32_t x, std::int32_t y, std::int32_t) {
    // The step left covers cells 9 and 10, so both must be open; the step right also needs 11 and
    // 12 and fails.
    return (y == 10 && x <= 10) ? 0 : 7;
  };
  a.Vec = 2;
  EXPECT_TRUE(game_.TryTurn(a));
  EXPECT_EQ(TriedCells(), (std::vector<std::string>{"10,9", "11,9", "9,9", "11,10", "9,10"}));
  EXPECT_EQ(a.Vec, 0);
  EXPECT_EQ(a.X, 9);
  EXPECT_EQ(a.Y, 10);
  // The flag follows the direction finally taken, not the one first wanted: direction 0 sets bits
  // 1, 2 and 3, which is 2 + 4 + 8 = 14.
  EXPECT_EQ(a.AutoMoveFlag, 14);
}

TEST_F(MovementTest, TryTurnWithTheOtherSideFirstAndWithoutTurning) {
  Actor& a = Add(10, 10, 3);
  map_.passMask = [](std::int32_t, std::int32_t, std::int32_t) { return 7; };
  a.Vec = 2;
  // Bit 2 matches the current direction 2 and swaps the side order: directions 1, 3, 0, 4 follow
  // the straight step instead of 3, 1, 4, 0.
  a.AutoMoveFlag = 0x4;
  EXPECT_FALSE(game_.TryTurn(a));
  EXPECT_EQ(TriedCells(), (std::vector<std::string>{"10,9", "9,9", "11,9", "9,10", "11,10"}));

  map_.calls.clear();
  // With this status bit only the straight step is tried. The failure also puts Z back to OldZ and
  // clears VecZ.
  a.Status |= 0x10;
  a.OldZ = 3;
  a.Z = 4;
  a.VecZ = 3;
  EXPECT_FALSE(game_.TryTurn(a));
  EXPECT_EQ(TriedCells(), (std::vector<std::string>{"10,9"}));
  EXPECT_EQ(a.X, 10);
  EXPECT_EQ(a.Y, 10);
  EXPECT_EQ(a.Z, 3);
  EXPECT_EQ(a.Vec, 2);
  EXPECT_EQ(a.VecZ, 0);
}

TEST_F(MovementTest, ADirectionBeyondSevenStepsByItsLowBits) {
  Actor& a = Add(10, 10, 3);
  a.Vec = 10;
  EXPECT_TRUE(game_.TryTurn(a));
  EXPECT_EQ(a.X, 10);
  EXPECT_EQ(a.Y, 9);
  EXPECT_EQ(a.AutoMoveFlag, 56);
  // 13 & 7 is 5, down and right. The expected (11, 11) is counted from (10, 10), the cell held
  // before TryTurn moved the actor to (10, 9).
  a.Vec = 13;
  game_.DirectionStep(a);
  EXPECT_EQ(a.X, 11);
  EXPECT_EQ(a.Y, 11);
}

TEST_F(MovementTest, ActorsInTheWayTurnTheWalkerUnlessOneIsNotSolid) {
  Actor& a = Add(10, 10, 3);
  Actor& b = Add(10, 9, 3);
  a.Vec = 2;
  // The other covers cells 10 and 11 of row 9: up, up-right and up-left all meet it.
  EXPECT_TRUE(game_.TryTurn(a));
  EXPECT_EQ(a.Vec, 4);
  // Status bit 0x20 on either actor alone is enough to let the walker through.
  for (const auto& [walker, other] : {std::pair{0x20, 0}, std::pair{0, 0x20}}) {
    game_.SetActorPos(a, 10, 10, 3, -1, true);
    a.Status = walker;
    b.Status = other;
    a.Vec = 2;
    EXPECT_TRUE(game_.TryTurn(a));
    EXPECT_EQ(a.Vec, 2) << walker << "," << other;
    EXPECT_EQ(a.Y, 9);
  }
}

TEST_F(MovementTest, RecordTurnSideSetsTheNextThreeAndClearsTheLastThree) {
  Actor& a = Add(10, 10, 3);
  for (int d = 0; d < 8; ++d) {
    // Bits wrap past 7: direction 6 sets 7, 0 and 1 and clears 3, 4 and 5. Bits d and d + 4 keep
    // their old value, which the two starting flags 0 and 0xFF both check.
    const auto bit = [d](int k) { return 1 << ((d + k) % 8); };
    a.AutoMoveFlag = 0;
    game_.RecordTurnSide(a, d);
    EXPECT_EQ(a.AutoMoveFlag, bit(1) | bit(2) | bit(3)) << d;
    a.AutoMoveFlag = 0xFF;
    game_.RecordTurnSide(a, d);
    EXPECT_EQ(a.AutoMoveFlag, 0xFF & ~(bit(5) | bit(6) | bit(7))) << d;
  }
}

struct CanStepCase {
  const char* name;
  std::int32_t x, y, z;
  std::int32_t floor;
  std::int32_t maskLeft, maskRight;
  bool emptyTargets;
  bool blockedAbove;
  bool emptyAbove;
  bool ok;
  std::int32_t vecZ;
};

TEST_F(MovementTest, CanStepCases) {
  // The actor needs column x + 1 as well, so x = 20 already fails at maxCellX 20. Stepping up from
  // row 2 would reach row 1, below minCellY 2.
  const CanStepCase cases[] = {
      {"x at maxCellX", 20, 6, 3, 3, 0, 0, false, false, false, false, 0},
      {"y past maxCellY", 6, 21, 3, 3, 0, 0, false, false, false, false, 0},
      {"both cells empty", 6, 6, 3, 3, 0, 0, true, false, false, false, 0},
      {"level floor", 6, 6, 3, 3, 0, 0, false, false, false, true, 0},
      {"five-level drop", 6, 6, 8, 3, 0, 0, false, false, false, false, 0},
      {"step up", 6, 6, 3, 3, 1, 1, false, false, false, true, 1},
      {"step up into a blocked cell", 6, 6, 3, 3, 1, 1, false, true, false, false, 0},
      {"step up onto nothing", 6, 6, 3, 3, 1, 1, false, false, true, false, 0},
      {"step up out of the bounds", 6, 2, 3, 3, 1, 1, false, false, false, false, 0},
      {"wall", 6, 6, 3, 3, 2, 0, false, false, false, false, 0},
  };
  for (const CanStepCase& c : cases) {
    qrvtest::FakeMap& map = map_;
    MapCell ground{};
    ground.height = 1;
    ground.levelMask = 1;
    map.FillCells(ground);
    if (c.emptyTargets) {
      map.Cell(c.x, c.y) = MapCell{};
      map.Cell(c.x + 1, c.y) = MapCell{};
    }
    // Only the left of the two cells above is blocked, and that already refuses the step up.
    if (c.blockedAbove) map.Cell(c.x, c.y - 1).levelMask = 0x8001;
    if (c.emptyAbove) {
      map.Cell(c.x, c.y - 1) = MapCell{};
      map.Cell(c.x + 1, c.y - 1) = MapCell{};
    }
    map.passMask = [c](std::int32_t x, std::int32_t, std::int32_t) {
      return x == c.x ? c.maskLeft : c.maskRight;
    };
    floor_ = c.floor;
    Actor& a = State().Actor[0];
    // InitActor sets the position a refused step returns to, (5, 5, 3). The fields written
    // afterwards are the target being tested, so the order matters.
    game_.InitActor(a, 5, 5, 3, 0, 0, 0);
    a.X = c.x;
    a.Y = c.y;
    a.Z = c.z;
    EXPECT_EQ(game_.CanStep(a), c.ok) << c.name;
    EXPECT_EQ(a.VecZ, c.vecZ) << c.name;
    if (c.ok) {
      EXPECT_EQ(a.X, c.x) << c.name;
      EXPECT_EQ(a.Y, c.y) << c.name;
    } else {
      EXPECT_EQ(a.X, 5) << c.name;
      EXPECT_EQ(a.Y, 5) << c.name;
      EXPECT_EQ(a.Z, 3) << c.name;
    }
  }
}

TEST_F(MovementTest, WithoutASceneNothingMoves) {
  Actor& a = Add(10, 10, 3);
  game_.scene = nullptr;
  a.X = 11;
  EXPECT_FALSE(game_.CanStep(a));
  EXPECT_FALSE(game_.CheckFloor(a));
  // Without a scene a refused step does not restore the old position, so X stays 11.
  EXPECT_EQ(a.X, 11);
  EXPECT_EQ(a.Ground, 3);
}

struct FloorCase {
  std::int32_t y, z, floor;
  bool ok;
};

TEST_F(MovementTest, CheckFloorCases) {
  // A drop of 4 levels is accepted and one of 5 is not; floor 0 is refused even for a drop of 3.
  // From row 18 a drop of 4 would land on row 22, past maxCellY 20.
  const FloorCase cases[] = {
      {6, 3, 0, false}, {6, 8, 3, false}, {6, 7, 3, true}, {18, 7, 3, false}};
  for (const FloorCase& c : cases) {
    Actor& a = State().Actor[0];
    game_.InitActor(a, 6, c.y, c.z, 0, 0, 0);
    floor_ = c.floor;
    EXPECT_EQ(game_.CheckFloor(a), c.ok) << c.y << "," << c.z << "," << c.floor;
    // Ground receives the probed level even when the check fails.
    EXPECT_EQ(a.Ground, c.floor);
  }
}

TEST_F(MovementTest, ATimedFallLandsOnTheFloor) {
  Actor& a = Add(6, 10, 5);
  a.Ground = 3;
  // The fall stops at the floor: only Z - Ground = 2 levels are dropped, although VecZ is -4.
  a.VecZ = -4;
  State().Time = 900;
  game_.ApplyFall(a, true);
  EXPECT_EQ(a.Z, 3);
  EXPECT_EQ(a.Y, 12);
  EXPECT_EQ(a.Interval, 512);
  EXPECT_EQ(a.BaseTime, 900);
}

TEST_F(MovementTest, ARiseChecksTheFloor) {
  Actor& a = Add(6, 10, 3);
  a.VecZ = 1;
  floor_ = 4;
  map_.calls.clear();
  game_.ApplyFall(a, false);
  EXPECT_EQ(a.Y, 9);
  EXPECT_EQ(a.Z, 4);
  EXPECT_EQ(a.Ground, 4);
  EXPECT_EQ(map_.calls, (std::vector<std::string>{"ProbeHeight 6,9,4", "ProbeHeight 7,9,4"}));
}

TEST_F(MovementTest, FindActorAtCases) {
  Actor& mover = Add(10, 10, 2);
  Actor& other = Add(50, 50, 2);
  const auto at = [&](std::int32_t x, std::int32_t y, std::int32_t z) {
    other.X = x;
    other.Y = y;
    other.Z = z;
    return game_.FindActorAt(mover, 10, 10, 2);
  };
  EXPECT_EQ(at(11, 10, 2), 1);
  // One row up and one level higher gives -2 instead of an index; 9 + 3 equals the asked 10 + 2.
  EXPECT_EQ(at(10, 9, 3), -2);
  EXPECT_EQ(at(50, 50, 2), -1);
  mover.Status = 0x20;
  EXPECT_EQ(at(10, 10, 2), -1);
  mover.Status = 0;
  other.Status = 0x80;
  EXPECT_EQ(at(10, 10, 2), -1);
}

TEST_F(MovementTest, DirectionBetweenActors) {
  // The longer axis decides the direction, and the tie (2, 2) goes to the vertical one.
  const std::int32_t deltas[][3] = {{3, 1, 4}, {-3, 1, 0}, {1, 3, 6}, {1, -3, 2}, {2, 2, 6}};
  for (const auto& d : deltas) {
    Actor a{};
    Actor b{};
    a.X = 10;
    a.Y = 10;
    b.X = 10 + d[0];
    b.Y = 10 + d[1];
    EXPECT_EQ(Game::Direction(a, b), d[2]) << d[0] << "," << d[1];
  }
}

TEST_F(MovementTest, NearestActorRoundsAndKeepsTheLowerIndex) {
  Actor& a = Add(1, 1, 1);
  Actor& b = Add(1, 1, 1);
  Actor& c = Add(1, 1, 1);
  // The point (16, -8) asks about map pixel (0, 0).
  a.DispPosX = 7;
  a.DispPosY = 8;  // 10.63
  b.DispPosX = 10;
  b.DispPosY = 3;  // 10.44
  c.DispPosX = 3;
  c.DispPosY = 10;  // 10.44
  std::int32_t distance = 0;
  // The second and third actors tie at the square root of 109, so the lower index 1 wins.
  EXPECT_EQ(game_.NearestActor(16, -8, 0, &distance), 1);
  EXPECT_EQ(distance, 10);
  b.Status = 0x100;
  EXPECT_EQ(game_.NearestActor(16, -8, 0x100, &distance), 2);
  c.Status = 0x100;
  EXPECT_EQ(game_.NearestActor(16, -8, 0x100, &distance), 0);
  // 10.63 is reported as 11, so the distance is rounded, not cut off.
  EXPECT_EQ(distance, 11);
  a.Status = 0x100;
  EXPECT_EQ(game_.NearestActor(16, -8, 0x100, &distance), -1);
  // When the status mask excludes every actor, the distance is the largest 32-bit value; the next
  // call shows that a null pointer is accepted.
  EXPECT_EQ(distance, 2147483647);
  EXPECT_EQ(game_.NearestActor(16, -8, 0x100, nullptr), -1);
}

TEST_F(MovementTest, NearestActorOverLongDistances) {
  Actor& a = Add(1, 1, 1);
  Actor& b = Add(1, 1, 1);
  a.DispPosX = 100000;
  b.DispPosX = 200000;
  a.DispPosY = b.DispPosY = -8;
  std::int32_t distance = 0;
  // The point maps to (190000, -8), leaving 90000 and 10000 pixels. The square of 90000 is 8.1
  // billion, beyond 32 bits, so the sum needs a wider type to rank the actors correctly.
  EXPECT_EQ(game_.NearestActor(190016, -16, 0, &distance), 1);
  EXPECT_EQ(distance, 10000);
}

}  // namespace
}  // namespace actortest
