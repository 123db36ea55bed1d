// Placement, binding, flags and the per-frame update of actors.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "tests/game/core/world/actor_fixture.h"

namespace actortest {
namespace {

// ---- Placement --------------------------------------------------------------------------------

TEST_F(ActorTest, InitActorSetsEveryDefaultAndKeepsTheWorkValues) {
  Actor& a = State().Actor[7];
  // The fill covers the members that lie before actorChips, so a field InitActor skipped would
  // still read 0x5A5A5A5A further down. Work and HiddenWork are expected to show exactly that
  // pattern, because InitActor must not touch them.
  std::memset(&a, 0x5A, offsetof(Actor, actorChips));
  a.textureChips = &textureSet_.set;
  game_.InitActor(a, 3, 4, 1, 6, 2, 0x41);
  EXPECT_EQ(a.X, 3);
  EXPECT_EQ(a.Y, 4);
  EXPECT_EQ(a.Z, 1);
  EXPECT_EQ(a.Ground, 1);
  EXPECT_EQ(a.OldX, 3);
  EXPECT_EQ(a.OldY, 4);
  EXPECT_EQ(a.OldZ, 1);
  EXPECT_EQ(a.OldGround, 1);
  // Display positions count 16 to a cell and 16 to a level: 3 * 16 = 48, 4 * 16 = 64 and 1 * 16 =
  // 16.
  EXPECT_EQ(a.DispPosX, 48);
  EXPECT_EQ(a.DispPosY, 64);
  EXPECT_EQ(a.DispPosZ, 16);
  EXPECT_EQ(a.PtnNo, 6);
  EXPECT_EQ(a.DispPtnNo, 6);
  EXPECT_EQ(a.ChipLine, 2);
  EXPECT_EQ(a.Status, 0x41);
  EXPECT_EQ(a.ShadowBaseX, -1);
  EXPECT_EQ(a.ShadowBaseY, -1);
  EXPECT_EQ(a.ShadowBaseZ, -1);
  for (std::int32_t v : {a.Vec, a.Emotion, a.SyncActor, a.SearchX, a.SearchY, a.SearchZ}) {
    EXPECT_EQ(v, -1);
  }
  for (std::int32_t v :
       {a.VecZ, a.Blend, a.Color, a.AutoMoveFlag, a.TexturePtnNo, a.TextureChipLine, a.TextureBlend,
        a.BaseTime, a.Interval, a.AnimWait, a.EmotionBlend, a.EmotionX, a.EmotionY, a.Origin[0],
        a.Origin[1], a.Vector[0], a.Vector[1], a.Vector[2], a.Rotate}) {
    EXPECT_EQ(v, 0);
  }
  EXPECT_EQ(a.ShadowPtn, 8);
  EXPECT_EQ(a.Priority, 128);
  EXPECT_EQ(a.SpotRadius, 256);
  EXPECT_EQ(a.SpotIntensity, 256);
  EXPECT_EQ(a.Matrix[0], 256);
  EXPECT_EQ(a.Matrix[1], 0);
  EXPECT_EQ(a.Matrix[2], 0);
  EXPECT_EQ(a.Matrix[3], 256);
  EXPECT_EQ(a.textureChips, nullptr);
  std::vector<const ScriptThread*> threads = {&a.Script[0], &a.Script[1],  &a.Script[2],
                                              &a.Script[3], &a.MoveScript, &a.EventScript};
  for (const ScriptThread* t : threads) {
    EXPECT_EQ(t->Status, 0);
    EXPECT_EQ(t->Offset, 0);
    EXPECT_EQ(t->Base, 0);
    EXPECT_EQ(t->StackPointer, -1);
    EXPECT_EQ(t->Actor, -1);
  }
  EXPECT_EQ(a.Work[0], 0x5A5A5A5A);
  EXPECT_EQ(a.HiddenWork[3][3], 0x5A5A5A5A);
}

// A pattern of -1 keeps the current PtnNo. Without the reset just the target cell moves, so the
// old cell, the display position and the step timing survive and a step can still be interpolated.
// With the reset the actor snaps to the target: old equals new, the display position is 16 times
// the cell, and BaseTime and Interval go to 0.
TEST_F(ActorTest, SetActorPosWithoutAndWithReset) {
  Actor& a = State().Actor[0];
  game_.InitActor(a, 1, 1, 1, 9, 0, 0);
  a.BaseTime = 77;
  a.Interval = 512;
  game_.SetActorPos(a, 5, 6, 2, -1, false);
  EXPECT_EQ(a.PtnNo, 9);
  EXPECT_EQ(a.X, 5);
  EXPECT_EQ(a.Ground, 2);
  EXPECT_EQ(a.OldX, 1);
  EXPECT_EQ(a.DispPosX, 16);
  EXPECT_EQ(a.BaseTime, 77);
  EXPECT_EQ(a.Interval, 512);
  game_.SetActorPos(a, 5, 6, 2, -1, true);
  EXPECT_EQ(a.PtnNo, 9);
  EXPECT_EQ(a.OldX, 5);
  EXPECT_EQ(a.OldY, 6);
  EXPECT_EQ(a.OldZ, 2);
  EXPECT_EQ(a.OldGround, 2);
  EXPECT_EQ(a.DispPosX, 80);
  EXPECT_EQ(a.DispPosY, 96);
  EXPECT_EQ(a.DispPosZ, 32);
  EXPECT_EQ(a.BaseTime, 0);
  EXPECT_EQ(a.Interval, 0);
}

TEST_F(ActorTest, BindActorInSceneKindZeroTakesCachesFromTheArena) {
  State().Actor[3].Color = 0x1234;
  // A zero-byte allocation returns the arena's current top without moving it. Taken before and
  // after the bind, it brackets the memory in which both caches must lie.
  void* const before = ArenaAlloc(0);
  game_.BindActor(3);
  const Actor& a = State().Actor[3];
  EXPECT_EQ(game_.actors[3], &a);
  EXPECT_EQ(a.actorChips, &actorSet_.set);
  EXPECT_EQ(a.markChips, &markSet_.set);
  EXPECT_EQ(a.Color, 0);
  ASSERT_NE(a.spriteCover, nullptr);
  ASSERT_NE(a.shadowStrip, nullptr);
  EXPECT_GE(static_cast<void*>(a.spriteCover), before);
  EXPECT_LE(static_cast<void*>(a.shadowStrip + 1), ArenaAlloc(0));
  for (std::int32_t key : a.spriteCover->key) EXPECT_EQ(key, kInvalidCoverKey);
  for (int r = 0; r < kShadowStripEntries; ++r) {
    // The ages start out distinct and descending, 4 for entry 0 and 2 for entry 2, which gives the
    // entries a defined order before the first use.
    EXPECT_EQ(a.shadowStrip->entries[r].age, static_cast<std::uint32_t>(4 - r));
    EXPECT_EQ(a.shadowStrip->entries[r].x, -1);
    EXPECT_EQ(a.shadowStrip->entries[r].y, -1);
    EXPECT_EQ(a.shadowStrip->entries[r].z, -1);
  }
  EXPECT_EQ(a.ShadowBaseX, -1);
}

TEST_F(ActorTest, BindActorInOtherSceneKindsHasNoCaches) {
  game_.sceneKind = 1;
  // A stale, wrongly typed pointer that is never dereferenced. It is there so that the null check
  // proves BindActor overwrites the field in scenes without caches.
  State().Actor[2].spriteCover = reinterpret_cast<SpriteCoverCache*>(&State());
  game_.BindActor(2);
  EXPECT_EQ(State().Actor[2].spriteCover, nullptr);
  EXPECT_EQ(State().Actor[2].shadowStrip, nullptr);
  EXPECT_EQ(game_.actors[2], &State().Actor[2]);
}

TEST_F(ActorTest, AddActorInitialisesFromTheDescriptorAndCounts) {
  // Eight little-endian 16-bit words in the order of the descriptor's fields: the pair 0x41, 0x80
  // reads as status 0x8041, and 0x34, 0x12 as moveScript 0x1234.
  const std::uint8_t bytes[16] = {3, 0, 4, 0, 1, 0, 6, 0, 2, 0, 0x41, 0x80, 0x34, 0x12, 0x78, 0x56};
  const ActorDescriptor first = ReadActorDescriptor(bytes);
  EXPECT_EQ(first.status, 0x8041);
  EXPECT_EQ(first.moveScript, 0x1234);
  EXPECT_EQ(game_.AddActor(first, false), 1);
  const ActorDescriptor second{7, 8, 0, 1, 0, 0, 0x100, 0x200};
  // The return value is the new number of actors. The two calls differ in their last argument, and
  // just one of them is counted in State().ActorCount, while game_.actorCount takes both.
  EXPECT_EQ(game_.AddActor(second, true), 2);
  EXPECT_EQ(game_.actorCount, 2);
  EXPECT_EQ(State().ActorCount, 1);
  const Actor& a = State().Actor[0];
  EXPECT_EQ(a.X, 3);
  EXPECT_EQ(a.Y, 4);
  EXPECT_EQ(a.Z, 1);
  EXPECT_EQ(a.PtnNo, 6);
  EXPECT_EQ(a.ChipLine, 2);
  EXPECT_EQ(a.Status, 0x8041);
  EXPECT_EQ(a.MoveScript.Offset, 0x1234);
  EXPECT_EQ(a.MoveScript.Actor, 0);
  EXPECT_EQ(a.EventScript.Offset, 0x5678);
  EXPECT_EQ(a.EventScript.Actor, 0);
  // The move script's offset also goes into Script[0], and each thread gets the index of the actor
  // that owns it.
  EXPECT_EQ(a.Script[0].Offset, 0x1234);
  EXPECT_EQ(a.Script[0].Actor, 0);
  const Actor& b = State().Actor[1];
  EXPECT_EQ(b.MoveScript.Offset, 0x100);
  EXPECT_EQ(b.EventScript.Offset, 0x200);
  EXPECT_EQ(b.Script[0].Actor, 1);
  EXPECT_EQ(game_.actors[1], &b);
}

TEST_F(ActorTest, A129thActorAndBadBindIndexesAreDataErrors) {
  State().ScenarioFileNo = 0x2005;
  const ActorDescriptor descriptor{1, 1, 1, 0, 0, 0, 0, 0};
  for (int i = 0; i < kMaxActors; ++i) game_.AddActor(descriptor, false);
  EXPECT_EQ(game_.actorCount, 128);
  // Copied once the table is full, so the comparison below shows that neither the refused 129th
  // actor nor the bad bind indexes changed the state. The arena top is checked for the same
  // reason: a refusal must come before any cache is allocated.
  const GameState copy = State();
  void* const top = ArenaAlloc(0);
  try {
    game_.AddActor(descriptor, false);
    ADD_FAILURE() << "no data error";
  } catch (const DataError& error) {
    // The error carries the number of the scenario file, which tells the reader of the message
    // which data is at fault.
    EXPECT_EQ(error.fileId, 0x2005u);
  }
  EXPECT_THROW(game_.BindActor(128), DataError);
  EXPECT_THROW(game_.BindActor(-1), DataError);
  EXPECT_EQ(game_.actorCount, 128);
  EXPECT_EQ(std::memcmp(&copy, &State(), sizeof copy), 0);
  EXPECT_EQ(ArenaAlloc(0), top);
}

TEST_F(ActorTest, ResetActorLinksInvalidatesEveryCache) {
  Actor& a = Add(1, 1, 1);
  // Switching the scene kind between the two Add calls gives a its caches and leaves b without, so
  // one ResetActorLinks call meets both cases.
  game_.sceneKind = 1;
  Actor& b = Add(2, 2, 1);
  a.spriteCover->key[0] = 5;
  a.shadowStrip->entries[2].x = 7;
  a.shadowStrip->entries[2].age = 0;
  a.ShadowBaseX = 4;
  b.ShadowBaseX = 4;
  game_.ResetActorLinks();
  EXPECT_EQ(a.spriteCover->key[0], kInvalidCoverKey);
  EXPECT_EQ(a.shadowStrip->entries[2].x, -1);
  EXPECT_EQ(a.shadowStrip->entries[2].age, 2u);
  EXPECT_EQ(a.ShadowBaseX, -1);
  // Without caches the actor is left alone.
  EXPECT_EQ(b.ShadowBaseX, 4);
}

// ---- Flags and tables -------------------------------------------------------------------------

TEST_F(ActorTest, SetActorFlagsResetsTheTransformOnlyWhenBit15Changes) {
  // SetActorFlags replaces the low 16 bits and keeps the high ones: 0x12348000 with 0x8001 becomes
  // 0x12348001. Bit 15 was set before and after, so the matrix stays. The second call clears bit
  // 15, which puts the transform back to its defaults.
  Actor& a = Add(1, 1, 1);
  a.Status = 0x12348000;
  a.Matrix[1] = 99;
  a.Rotate = 1;
  game_.SetActorFlags(0, 0x8001);
  EXPECT_EQ(a.Status, 0x12348001);
  EXPECT_EQ(a.Matrix[1], 99);
  game_.SetActorFlags(0, 0x0003);
  EXPECT_EQ(a.Status, 0x12340003);
  EXPECT_EQ(a.Matrix[1], 0);
  EXPECT_EQ(a.Rotate, 0);
}

TEST_F(ActorTest, PauseAndResumeTouchOnlyBit1OfTheFourThreads) {
  Actor& a = Add(1, 1, 1);
  // The four threads start at 0x01, 0x11, 0x21 and 0x31, all with bit 1 clear. Pausing adds 2 to
  // each and resuming takes it away, so a write to any other bit would show.
  for (int k = 0; k < 4; ++k) a.Script[k].Status = 0x10 * k + 1;
  a.MoveScript.Status = 0x40;
  game_.PauseActorScripts(0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a.Script[k].Status, 0x10 * k + 3);
  EXPECT_EQ(a.MoveScript.Status, 0x40);
  game_.ResumeActorScripts(0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a.Script[k].Status, 0x10 * k + 1);
}

TEST_F(ActorTest, IndexesThatNameNoActorChangeNothing) {
  Add(1, 1, 1);
  // With the count at 6, index 5 passes a check against the count although no actor was bound
  // there. Together with -1 and 128 this covers a null entry and both ends of the table.
  State().ActorCount = 6;
  const GameState copy = State();
  for (std::int32_t index : {-1, 128, 5}) {
    game_.SetActorFlags(index, 0xFFFF);
    game_.PauseActorScripts(index);
    game_.ResumeActorScripts(index);
    game_.DrawActorMark(&dc_, index);
  }
  EXPECT_EQ(std::memcmp(&copy, &State(), sizeof copy), 0);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(ActorTest, SwappedTablesAreUsedAndTheOldOnesReturned) {
  Add(1, 1, 1);
  Actor other{};
  game_.InitActor(other, 2, 2, 0, 0, 0, 0);
  other.Priority = 5;
  Actor* table[kMaxActors] = {&other};
  Actor* list[kMaxActors] = {};
  Actor** const oldTable = game_.SwapActorTable(table);
  Actor** const oldList = game_.SwapDrawList(list);
  game_.UpdateActors();
  // The key is ((DispPosZ + DispPosY) * 256 + Priority) * 129 + 128 - index. Here row 2 gives 32,
  // so the value is 8197 * 129 + 128 = 1057541.
  EXPECT_EQ(other.SortKey, ((0 + 32) * 256 + 5) * 129 + 128);
  game_.BuildDrawList();
  EXPECT_EQ(list[0], &other);
  // Swapping back returns the test's own arrays, which proves they were in use. It also has to
  // happen before the test ends, since both arrays are locals.
  EXPECT_EQ(game_.SwapActorTable(oldTable), table);
  EXPECT_EQ(game_.SwapDrawList(oldList), list);
  EXPECT_EQ(game_.actors[0], &State().Actor[0]);
}

TEST_F(ActorTest, ALargerTableIsWalkedToItsOwnSize) {
  // A battle's table holds more than the state's 128 records; its last entries are updated,
  // listed and sorted like the first, and the state's own table is bounded again afterwards.
  constexpr std::int32_t kSize = 200;
  Actor far{};
  game_.InitActor(far, 3, 3, 0, 0, 0, 0);
  // PtnNo and DispPtnNo differ on purpose: DispPtnNo can become 9 only if the update reaches entry
  // 150.
  far.Priority = 7;
  far.PtnNo = 9;
  far.DispPtnNo = 0;
  std::vector<Actor*> table(kSize, nullptr);
  std::vector<Actor*> list(kSize, nullptr);
  table[150] = &far;
  Actor** const oldTable = game_.SwapActorTable(table.data(), kSize);
  Actor** const oldList = game_.SwapDrawList(list.data());
  // Both counts go past 128, otherwise the walks would end before entry 150.
  game_.actorCount = kSize;
  State().ActorCount = kSize;
  game_.UpdateActors();
  EXPECT_EQ(far.DispPtnNo, 9);
  game_.BuildDrawList();
  EXPECT_EQ(list[150], &far);
  // TableCount limits a count to the size given with the table, so 250 becomes 200. A swap without
  // a size brings the limit back to kMaxActors, and 200 then becomes 128.
  EXPECT_EQ(game_.TableCount(kSize + 50), kSize);
  game_.SwapActorTable(oldTable);
  game_.SwapDrawList(oldList);
  EXPECT_EQ(game_.TableCount(kSize), kMaxActors);
  game_.actorCount = 1;
  State().ActorCount = 1;
}

// ---- Per-frame update -------------------------------------------------------------------------

struct StepCase {
  std::int32_t x, oldX, interval;
  std::uint32_t elapsed;
  std::int32_t dispX;
};

TEST_F(ActorTest, InterpolationFollowsTheStep) {
  // The shown position is the old one plus the covered share of the step. From cell 9 to 10, half
  // way: 144 + 16 * 1024 / 2048 = 152. Going back from 160, a single unit of time already shows
  // 159, so the fraction rounds down and not toward zero. When the elapsed time equals the
  // interval, the target is reached exactly.
  const StepCase cases[] = {
      {10, 9, 2048, 1024, 152},
      {9, 10, 2048, 1, 159},
      {10, 9, 2048, 2048, 160},
      // Wide intermediates: a slow step and a long one.
      {10, 9, 200000, 100000, 152},
      {5000, 0, 2048, 1024, 40000},
  };
  for (const StepCase& c : cases) {
    Actor& a = State().Actor[0];
    game_.InitActor(a, c.oldX, 5, 0, 0, 0, 0);
    game_.BindActor(0);
    State().ActorCount = 1;
    a.X = c.x;
    a.BaseTime = 1000;
    a.Interval = c.interval;
    State().Time = 1000 + c.elapsed;
    game_.UpdateActors();
    EXPECT_EQ(a.DispPosX, c.dispX) << c.x << " " << c.oldX << " " << c.elapsed;
    EXPECT_EQ(a.DispPosY, 80);
  }
}

// Once the elapsed time reaches Interval, the new cell, level and ground become the old ones and
// Interval drops to 0, so the next update has no step left to interpolate.
TEST_F(ActorTest, TheEndOfAStepTakesTheNewPosition) {
  Actor& a = Add(9, 5, 2);
  a.X = 10;
  a.Z = 3;
  a.Y = 4;
  a.Ground = 3;
  a.BaseTime = 100;
  a.Interval = 1024;
  State().Time = 100 + 1024;
  game_.UpdateActors();
  EXPECT_EQ(a.OldX, 10);
  EXPECT_EQ(a.OldY, 4);
  EXPECT_EQ(a.OldZ, 3);
  EXPECT_EQ(a.OldGround, 3);
  EXPECT_EQ(a.Interval, 0);
  EXPECT_EQ(a.BaseTime, 1124);
}

// A step that changes only the level isn't interpolated. The actor stays at 2 * 16 = 32 up to time
// 1023, the last moment of the step, and jumps to 3 * 16 = 48 at 1024.
TEST_F(ActorTest, APurelyVerticalRiseShowsAtTheEnd) {
  Actor& a = Add(4, 5, 2);
  a.Z = 3;
  a.Interval = 1024;
  for (std::uint32_t time : {0u, 512u, 1023u}) {
    State().Time = time;
    game_.UpdateActors();
    EXPECT_EQ(a.DispPosZ, 32) << time;
  }
  State().Time = 1024;
  game_.UpdateActors();
  EXPECT_EQ(a.DispPosZ, 48);
}

TEST_F(ActorTest, FrozenAndSyncedPositions) {
  Actor& leader = Add(20, 20, 1);
  Actor& a = Add(9, 5, 0);
  leader.DispPosX = 1111;
  leader.DispPosY = 2222;
  leader.DispPosZ = 33;
  leader.Status = 0x1000;  // the leader keeps its own position
  a.X = 10;
  a.Interval = 2048;
  State().Time = 1024;
  // The step is half done, so without these bits the actor would show at 152. Either bit alone
  // must hold it at 9 * 16 = 144.
  for (std::int32_t bit : {0x1000, 0x20000}) {
    a.Status = bit;
    game_.UpdateActors();
    EXPECT_EQ(a.DispPosX, 144) << bit;
  }
  // This bit makes the actor take over the display position of the one named by SyncActor. Index
  // 50 lies inside the table but has no actor bound.
  a.Status = 0x4000;
  // A SyncActor that names no actor leaves the position.
  for (std::int32_t sync : {-1, 128, 50}) {
    a.SyncActor = sync;
    game_.UpdateActors();
    EXPECT_EQ(a.DispPosX, 144) << sync;
  }
  a.SyncActor = 0;
  game_.UpdateActors();
  EXPECT_EQ(a.DispPosX, 1111);
  EXPECT_EQ(a.DispPosY, 2222);
  EXPECT_EQ(a.DispPosZ, 33);
}

TEST_F(ActorTest, TheFloorCacheProbesOnlyOnAChange) {
  Actor& a = Add(0, 0, 0, 0x1000 | 0x1);
  map_.probeHeight = [](std::int32_t x, std::int32_t y, std::int32_t z) {
    return x * 100 + y * 10 + z;
  };
  a.DispPosX = 3 * 16 + 5;
  a.DispPosY = 7 * 16;
  a.DispPosZ = 17;  // level (17 + 15) >> 4 = 2
  game_.UpdateActors();
  std::vector<std::string> expected;
  // The cache covers five cells across and two down from the actor's cell, stored row by row, and
  // the probes must come in that same order.
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 5; ++i) {
      expected.push_back("ProbeHeight " + std::to_string(3 + i) + "," + std::to_string(7 + j) +
                         ",2");
      EXPECT_EQ(a.ShadowZ[j * 5 + i], (3 + i) * 100 + (7 + j) * 10 + 2);
    }
  }
  EXPECT_EQ(map_.calls, expected);
  map_.calls.clear();
  // 53 + 3 = 56 is still in cell 3, so the cached heights stay valid and the map isn't asked
  // again.
  a.DispPosX += 3;
  game_.UpdateActors();
  EXPECT_TRUE(map_.calls.empty());
  // A shift would turn -5 into cell -1, the value that marks ShadowBaseX as unset; the division
  // gives 0.
  a.DispPosX = -5;  // toward zero: cell 0
  game_.UpdateActors();
  ASSERT_FALSE(map_.calls.empty());
  EXPECT_EQ(map_.calls[0], "ProbeHeight 0,7,2");
  EXPECT_EQ(a.ShadowBaseX, 0);
}

TEST_F(ActorTest, TheTransformTurnsAboutItsOrigin) {
  Actor& a = Add(0, 0, 0, 0x1000 | 0x8000);
  a.DispPosX = 100;
  a.DispPosY = 50;
  game_.UpdateActors();
  EXPECT_EQ(a.DispPosX, 100);
  EXPECT_EQ(a.DispPosY, 50);
  // In 8-bit fixed point, where 256 is one, this is a quarter turn. The offset from the origin is
  // (16, 0) and turns into (0, 16); the origin and then Vector are added, giving 85 and 68.
  a.Matrix[0] = 0;
  a.Matrix[1] = -256;
  a.Matrix[2] = 256;
  a.Matrix[3] = 0;
  a.Origin[0] = 84;
  a.Origin[1] = 50;
  a.Vector[0] = 1;
  a.Vector[1] = 2;
  a.Vector[2] = 3;
  game_.UpdateActors();
  EXPECT_EQ(a.DispPosX, 84 + 0 + 1);
  EXPECT_EQ(a.DispPosY, 50 + 16 + 2);
  EXPECT_EQ(a.DispPosZ, 3);
  // One unit of Rotate advances the low three bits of the pattern by 2, wrapping at 8, and keeps
  // the higher bits: 6 becomes 0, and 0x1F becomes 0x19.
  a.Rotate = 1;
  a.PtnNo = 0;
  game_.UpdateActors();
  EXPECT_EQ(a.DispPtnNo, 2);
  a.PtnNo = 6;
  game_.UpdateActors();
  EXPECT_EQ(a.DispPtnNo, 0);
  a.PtnNo = 0x1F;
  game_.UpdateActors();
  EXPECT_EQ(a.DispPtnNo, 0x19);
}

TEST_F(ActorTest, ExtremeValuesWrapWithoutUndefinedBehaviour) {
  Actor& a = Add(0, 0, 0, 0x1000 | 0x8000);
  // These values push the products in the transform and the sort key far beyond 32 bits. Signed
  // overflow is undefined in C++, so that arithmetic has to be wider or unsigned.
  a.Priority = 0x7FFFFFF0;
  a.Matrix[0] = 1 << 20;
  a.Matrix[3] = 1 << 20;
  a.DispPosX = std::numeric_limits<std::int32_t>::max();
  a.DispPosY = std::numeric_limits<std::int32_t>::min();
  a.DispPosZ = std::numeric_limits<std::int32_t>::max();
  a.Rotate = std::numeric_limits<std::int32_t>::max();
  game_.UpdateActors();
  // Only the absence of a sanitizer report counts here.
  SUCCEED();
}

TEST_F(ActorTest, TheHigherIndexGetsTheSmallerKey) {
  // Both actors have the same sum of height and row, 16 + 80 and 0 + 96, and the same priority, so
  // only the index separates them. The factor 129 leaves room for it: 128 - index never outweighs
  // one step of priority.
  Actor& a = Add(4, 5, 1);
  Actor& b = Add(9, 6, 0);
  game_.UpdateActors();
  EXPECT_EQ(a.SortKey, ((16 + 80) * 256 + 128) * 129 - 0 + 128);
  EXPECT_EQ(b.SortKey, a.SortKey - 1);
}

TEST_F(ActorTest, AnimWaitIsKeptOnlyForOneFrame) {
  Actor& a = Add(1, 1, 1, 0);
  // This bit protects AnimWait through one update, which also clears the bit. The next update then
  // stores the current time, 700, as usual.
  a.Status = 0x200000;
  a.AnimWait = 5;
  State().Time = 700;
  game_.UpdateActors();
  EXPECT_EQ(a.AnimWait, 5);
  EXPECT_EQ(a.Status, 0);
  game_.UpdateActors();
  EXPECT_EQ(a.AnimWait, 700);
}

TEST_F(ActorTest, LoopsStopAt128AndANegativeCountMeansNone) {
  const ActorDescriptor descriptor{1, 1, 1, 0, 0, 0x10, 0, 0};
  for (int i = 0; i < kMaxActors; ++i) game_.AddActor(descriptor, false);
  // The count exceeds the table, so each loop has to stop at its 128 entries instead of reading
  // on.
  State().ActorCount = 200;
  State().Time = 300;
  game_.UpdateActors();
  game_.ClearActorFlags(0x10);
  for (const Actor& a : State().Actor) {
    EXPECT_EQ(a.AnimWait, 300);
    EXPECT_EQ(a.Status, 0);
  }
  EXPECT_EQ(game_.FindActorAt(State().Actor[0], 9, 9, 9), -1);
  std::int32_t distance = 0;
  // All the actors stand on the same cell and tie for the distance; the lowest index wins.
  EXPECT_EQ(game_.NearestActor(16, 8, 0, &distance), 0);
  State().ActorCount = -5;
  State().Time = 400;
  game_.UpdateActors();
  game_.ClearActorFlags(-1);
  // Still 300 although the time is now 400: a negative count updates nobody. The search likewise
  // finds none and reports the largest 32-bit distance.
  EXPECT_EQ(State().Actor[0].AnimWait, 300);
  EXPECT_EQ(game_.NearestActor(16, 8, 0, &distance), -1);
  EXPECT_EQ(distance, 2147483647);
}

}  // namespace
}  // namespace actortest
