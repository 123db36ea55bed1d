// Leaps, the dash, the blink and the relocations, traced frame by frame on the fixture battle.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/fx_texture_page.h"
#include "game/battle/shapes/quad_shapes.h"
#include "tests/game/battle/effects/projleap_fixture.h"
#include "tests/support/effect_trace.h"

namespace projleaptest {
namespace {

using qrvtest::EffectEvent;
using Events = std::vector<EffectEvent>;

constexpr std::int32_t kJumper = 0;
constexpr std::int32_t kFoeA = 8;
constexpr std::int32_t kFoeB = 9;

class LeapTest : public ProjLeapTest {
 protected:
  // A unit one chip wide, so that a neighbouring cell is free of it.
  attacktest::AttackUnit& Slim(std::int32_t slot, std::int32_t x, std::int32_t y,
                               std::int32_t facing = 0) {
    attacktest::AttackUnit& unit = Place(slot, x, y, facing);
    unit.width = 1;
    return unit;
  }
  GridCell& CellAt(std::int32_t column, std::int32_t row) {
    return cells_[static_cast<std::size_t>(row * kGridColumns + column)];
  }
  // A grid of `rows` rows at height 2 in place of the fixture's.
  void UseGrid(std::int32_t rows) {
    bigCells_.assign(static_cast<std::size_t>(kGridColumns * rows), GridCell{2, 0, 0});
    battle_->grid = BattleGrid{0, 0, rows, bigCells_.data()};
  }
  std::vector<GridCell> bigCells_;
};

// The leap strike lets one leap go every 12 frames; each springs up, comes down on its target
// and shakes the view three times 2 frames apart; the damage comes once the last has ended.
TEST_F(LeapTest, LeapStrikeReleasesEvery12FramesAndStrikesAtTheEnd) {
  Place(kJumper, 4, 4, 4);
  Place(kFoeA, 9, 4, 0);
  Place(kFoeB, 9, 8, 0);
  qrvtest::EffectTrace trace(*battle_, Engine());
  NameProjLeap(trace);
  StartAction(kLeapStrike, kJumper, {kFoeA, kFoeB});
  trace.Record(0);
  RunTraced(trace);
  // The root spawns both leaps paused at frame 2 and lets the first go at 3, the second at 15.
  // A leap: poses 0..3 every 4 frames (3 .. 16), 10 frames, 8 frames at the lower offset, a
  // 15-frame rise (over one frame after standing on its end), a 15-frame fall, the landing at
  // release + 63, the view shaken at + 64, + 66, + 68, the end at + 70.
  EXPECT_EQ(trace.FrameOf("actor 1 running"), 3);
  EXPECT_EQ(trace.FrameOf("actor 2 running"), 15);
  const Events expected = {
      {3 + 31, "sound 7014"},        {15 + 31, "sound 7014"},       {3 + 63, "sound 702e"},
      {3 + 64, "rect 0 0 512 224"},  {3 + 66, "rect 0 96 512 320"}, {3 + 68, "rect 0 0 512 320"},
      {15 + 63, "sound 702e"},       {15 + 64, "rect 0 0 512 224"}, {15 + 66, "rect 0 96 512 320"},
      {15 + 68, "rect 0 0 512 320"}, {15 + 71, "sound 7015"},
  };
  EXPECT_EQ(trace.Events({"sound 7014", "sound 702e", "rect", "sound 7015"}), expected);
  // Both targets take their damage after the last leap, not before.
  const Events hp = trace.Events({"hp 8", "hp 9"});
  ASSERT_EQ(hp.size(), 2u);
  for (const EffectEvent& event : hp) EXPECT_GE(event.frame, 15 + 71);
  EXPECT_EQ(attacktest::SeenResults().size(), 2u);
}

// Ended early, the leap strike leaves the view rectangle as it found it.
TEST_F(LeapTest, LeapStrikeEndedEarlyPutsTheViewBack) {
  Place(kJumper, 4, 4, 4);
  Place(kFoeA, 9, 4, 0);
  EffectActor& root = StartAction(kLeapStrike, kJumper, {kFoeA});
  for (int f = 0; f < 3 + 65; ++f) Frame();
  Game& game = *Game::Instance();
  EXPECT_EQ(game.pictureRect[1], 0);
  EXPECT_EQ(game.pictureRect[3], 224);
  Engine().EndActor(&root);
  RunToEnd();
  const std::array<std::int32_t, 4> rect = {game.pictureRect[0], game.pictureRect[1],
                                            game.pictureRect[2], game.pictureRect[3]};
  EXPECT_EQ(rect, (std::array<std::int32_t, 4>{0, 0, 512, 320}));
}

// The dash: two afterimages strike in turn (a white flash and 0x7034 each), then the damage
// with 0x7015; magic 4 follows on the same target right after the damage, reports its end to
// nobody (the turn loop does not wait for it), and the dash ends 30 frames later.
TEST_F(LeapTest, DashStrikesTwiceThenStartsTheFollowUp) {
  Place(kJumper, 4, 4, 4);
  Place(kFoeA, 9, 4, 0);
  qrvtest::EffectTrace trace(*battle_, Engine());
  NameProjLeap(trace);
  StartAction(kDash, kJumper, {kFoeA});
  trace.Record(0);
  int followUp = -1;
  int frame = 0;
  while (frame < 600 && Engine().CountFree() + FreeDisplays() < kEffectActors) {
    Frame();
    trace.Record(++frame);
    if (followUp < 0 && !Engine().added.empty()) followUp = frame;
  }
  const Events sounds = trace.Events({"sound 7033", "sound 7034", "sound 7015"});
  ASSERT_EQ(sounds.size(), 4u);
  EXPECT_EQ(sounds[0].text, "sound 7033");
  EXPECT_EQ(sounds[1].text, "sound 7034");
  EXPECT_EQ(sounds[2].text, "sound 7034");
  EXPECT_EQ(sounds[3].text, "sound 7015");
  EXPECT_EQ(sounds[0].frame, 1);
  // The rise lasts 31 frames and is followed by 20 still ones before the images go.
  EXPECT_GT(sounds[1].frame, 1 + 31 + 20);
  EXPECT_EQ(sounds[3].frame, sounds[2].frame + 30);
  ASSERT_EQ(Engine().added.size(), 1u);
  EXPECT_GE(followUp, sounds[3].frame);
  EXPECT_EQ(Engine().added[0].notifyOwner, 0);
  EXPECT_EQ(Engine().added[0].target, kFoeA);
  EXPECT_EQ(trace.FrameOf("actor 0 free"), sounds[3].frame + 30);
  EXPECT_EQ(attacktest::SeenResults().size(), 1u);
}

// The blink's cell: two columns right of the target, then one row down, then one row up; a
// cell qualifies with a floor, at most 2 levels from the target's and nobody on it.
TEST_F(LeapTest, BlinkCellOrderRightDownUp) {
  struct Row {
    const char* name;
    // Blocks: a unit on the right cell, one below, one above; the right cell without floor;
    // the right cell 3 levels higher.
    bool right;
    bool down;
    bool up;
    bool noFloor;
    bool tooHigh;
    // Expected (x, y); x -1: none.
    std::int32_t x;
    std::int32_t y;
  };
  const Row rows[] = {
      {"free", false, false, false, false, false, 12, 10},
      {"right taken", true, false, false, false, false, 10, 11},
      {"right and down taken", true, true, false, false, false, 10, 9},
      {"all taken", true, true, true, false, false, -1, 0},
      {"right has no floor", false, false, false, true, false, 10, 11},
      {"right too high", false, false, false, false, true, 10, 11},
  };
  bool first = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NextRow(first);
    first = false;
    Slim(kJumper, 4, 10);
    Slim(kFoeA, 10, 10);
    // Grid rows count the height: the target's row is 10 + 2.
    if (row.noFloor) CellAt(12, 12).height = 0;
    if (row.tooHigh) CellAt(12, 12).height = 5;
    if (row.right) Slim(1, 12, 10);
    if (row.down) Slim(2, 10, 11);
    if (row.up) Slim(3, 10, 9);
    EffectActor& blink = StartAction(kBlink, kJumper, {kFoeA});
    std::int32_t cell[3] = {};
    const bool found = Engine().FindBlinkCell(blink, cell);
    EXPECT_EQ(found, row.x >= 0);
    if (found) {
      EXPECT_EQ(cell[0], row.x);
      EXPECT_EQ(cell[1], row.y);
      EXPECT_EQ(cell[2], 2);
    }
    // The whole blink: the caster ends on that cell, or stays where it stood.
    RunToEnd();
    const Actor& caster = battle_->units[kJumper]->actor.actor;
    EXPECT_EQ(caster.X, found ? row.x : 4);
    EXPECT_EQ(caster.Y, found ? row.y : 10);
    EXPECT_EQ(caster.Status & kHiddenStatus, 0);
  }
}

// The candidates off the grid's 64 columns or its rows are no cells: a target on column 62
// has no right cell (the cell read past the row's end would be column 0 of the next row, free
// and floored here), and one also on the last row has neither a right cell (past the end of
// the grid) nor one below, so it takes the one above.
TEST_F(LeapTest, BlinkSkipsCandidatesOffTheGrid) {
  struct Row {
    const char* name;
    std::int32_t tx;
    std::int32_t ty;
    std::int32_t x;
    std::int32_t y;
  };
  // An 80-row grid; the target's row is its y + 2.
  const Row rows[] = {
      {"column 62: down", 62, 40, 62, 41},
      {"column 62, last row: up", 62, 77, 62, 76},
  };
  bool first = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NextRow(first);
    first = false;
    UseGrid(80);
    Slim(kJumper, 4, 10);
    Slim(kFoeA, row.tx, row.ty);
    EffectActor& blink = StartAction(kBlink, kJumper, {kFoeA});
    std::int32_t cell[3] = {};
    ASSERT_TRUE(Engine().FindBlinkCell(blink, cell));
    EXPECT_EQ(cell[0], row.x);
    EXPECT_EQ(cell[1], row.y);
    RunToEnd();
    EXPECT_EQ(battle_->units[kJumper]->actor.actor.X, row.x);
    EXPECT_EQ(battle_->units[kJumper]->actor.actor.Y, row.y);
  }
}

// The blink's steps: the rise, the split with its sound, the sweep apart and back; the
// images' blend rises to 31 and falls to 0; the caster is hidden meanwhile.
TEST_F(LeapTest, BlinkPhasesFollowTheSteps) {
  Slim(kJumper, 4, 10);
  Slim(kFoeA, 10, 10);
  qrvtest::EffectTrace trace(*battle_, Engine());
  NameProjLeap(trace);
  EffectActor& blink = StartAction(kBlink, kJumper, {kFoeA});
  trace.Record(0);
  const Actor& caster = battle_->units[kJumper]->actor.actor;
  int frame = 0;
  bool hiddenWhileSplit = true;
  std::int32_t widest = 0;
  while (frame < 600 && Engine().CountFree() + FreeDisplays() < kEffectActors) {
    Frame();
    trace.Record(++frame);
    if ((blink.flags & kEffectFree) == 0 && (blink.phase == 3 || blink.phase == 4)) {
      hiddenWhileSplit = hiddenWhileSplit && (caster.Status & kHiddenStatus) != 0;
      if (blink.children[0] != nullptr && blink.children[1] != nullptr) {
        const std::int32_t gap =
            blink.children[1]->actor.DispPosX - blink.children[0]->actor.DispPosX;
        if (gap > widest) widest = gap;
      }
    }
  }
  // Phase 0 at 1 resets the own clock and goes on at once; the rise until the own clock is
  // above 3839 (frame 16), 15 frames still; the split at 31 (0x7064) resets the clock again;
  // 15 frames apart (until 46), 15 back (until 61).
  const Events expected = {
      {1, "actor 0 phase 1"},  {16, "actor 0 phase 2"}, {31, "sound 7064"},
      {31, "actor 0 phase 3"}, {46, "actor 0 phase 4"}, {61, "actor 0 free"},
  };
  EXPECT_EQ(trace.Events({"actor 0 phase", "actor 0 free", "sound 7064"}), expected);
  EXPECT_TRUE(hiddenWhileSplit);
  // Each image is 320 - 1 x 320 / 15 = 299 pixels out at the widest, on the first frame back.
  EXPECT_EQ(widest, 598);
  EXPECT_EQ(caster.X, 12);
  EXPECT_EQ(caster.DispPosX, 12 * 16);
  EXPECT_EQ(caster.OldX, 12);
}

// The relocation: the caster vanishes, stands on the action's cell and reappears there.
TEST_F(LeapTest, RelocationMovesTheCasterToTheCell) {
  Place(kJumper, 4, 4, 4);
  qrvtest::EffectTrace trace(*battle_, Engine());
  NameProjLeap(trace);
  const std::int32_t cell[3] = {9, 7, 2};
  StartAction(kRelocate, kJumper, {kJumper}, cell);
  trace.Record(0);
  RunTraced(trace);
  const Actor& caster = battle_->units[kJumper]->actor.actor;
  EXPECT_EQ(caster.X, 9);
  EXPECT_EQ(caster.Y, 7);
  EXPECT_EQ(trace.Count("sound 7064"), 2);
  EXPECT_EQ(trace.FrameOf("sound 7064"), 1);
  // The reappearing child settles the caster onto the cell and leaves its actor on the offset.
  EXPECT_EQ(caster.DispPosY, 7 * 16);
  EXPECT_NE(caster.Status & 0x8000, 0);
  EXPECT_EQ(caster.Status & 0x30000, 0);
  EXPECT_TRUE(trace.Events({"popup"}).empty());
}

// A failed relocation test shows the miss on the caster, which stays where it is.
TEST_F(LeapTest, RelocationFailedRollShowsAMissOnTheCaster) {
  attacktest::AttackUnit& unit = Place(kJumper, 4, 4, 4);
  constexpr std::uint16_t kImmune = 4;
  unit.stats.SetWord(CharacterStats::kStatusAffinityWord, kImmune);
  qrvtest::EffectTrace trace(*battle_, Engine());
  NameProjLeap(trace);
  const std::int32_t cell[3] = {9, 7, 2};
  StartAction(kRelocateNoChance, kJumper, {kJumper}, cell);
  trace.Record(0);
  RunTraced(trace);
  EXPECT_EQ(unit.actor.actor.X, 4);
  EXPECT_EQ(trace.Count("sound 7064"), 0);
  EXPECT_EQ(trace.Events({"popup"}).size(), 1u);
  EXPECT_EQ(trace.FrameOf("actor 0 free"), 1);
}

// Bytes of the effect heap handed out.
std::size_t PortalHeapInUse() {
  std::size_t used = 0;
  for (const FxHeap::Node& node : EffectHeap.nodes) {
    if (node.inUse != 0 && node.allocated != 0) used += node.size;
  }
  return used;
}

class PortalTest : public LeapTest {
 protected:
  // A fresh shape heap, and the portal's texture page taken as loaded.
  void SetUp() override {
    LeapTest::SetUp();
    savedHeap_ = EffectHeap;
    EffectHeap.Init(heapSpace_);
    savedPage_ = EffectTexturePage.current;
    EffectTexturePage.current = QuadShape::kPage;
  }
  void TearDown() override {
    EffectTexturePage.current = savedPage_;
    // The heap as the other tests of the program left it (its links are into the one global).
    EffectHeap = savedHeap_;
    LeapTest::TearDown();
  }
  std::int32_t savedPage_ = 0;
  FxHeap savedHeap_;
  alignas(8) static inline std::uint8_t heapSpace_[FxHeap::kBlockBytes];
};

// The portal opens on the caster for 15 frames, the caster stands on the action's cell, the
// portal closes there in 15 frames; only then is a unit on that spot pushed one cell down. The
// quad's heap block goes back at the end.
TEST_F(PortalTest, PortalMovesTheCasterThenPushesTheUnitThere) {
  Slim(kJumper, 4, 4, 4);
  // One on the arrival cell itself, one well clear of it.
  Place(kFoeA, 9, 7, 0);
  Place(kFoeB, 14, 7, 0);
  qrvtest::EffectTrace trace(*battle_, Engine());
  NameProjLeap(trace);
  const std::size_t used = PortalHeapInUse();
  const std::int32_t cell[3] = {9, 7, 2};
  EffectActor& portal = StartAction(kPortal, kJumper, {kJumper}, cell);
  trace.Record(0);
  const Actor& caster = battle_->units[kJumper]->actor.actor;
  const Actor& other = battle_->units[kFoeA]->actor.actor;
  int frame = 0;
  while (frame < 600 && Engine().CountFree() + FreeDisplays() < kEffectActors) {
    Frame();
    trace.Record(++frame);
    if (frame == 1) {
      EXPECT_NE(portal.block, nullptr);
      EXPECT_GT(PortalHeapInUse(), used);
      EXPECT_NE(caster.Status & 0x2, 0);
    }
    if (frame == 17) {
      // Arrived, the other unit still there.
      EXPECT_EQ(caster.X, 9);
      EXPECT_EQ(caster.Y, 7);
      EXPECT_EQ(other.Y, 7);
    }
  }
  // Phase 0 at 1 resets the own clock; the opening runs while it is at most 3840 (to 16);
  // the move at 17 resets it again; the closing to 32; the end at 33.
  const Events expected = {
      {1, "sound 7064"}, {1, "actor 0 phase 1"}, {17, "actor 0 phase 2"}, {33, "actor 0 free"}};
  EXPECT_EQ(trace.Events({"actor 0 phase", "actor 0 free", "sound 7064"}), expected);
  EXPECT_EQ(caster.X, 9);
  EXPECT_EQ(other.X, 9);
  EXPECT_EQ(other.Y, 8);
  // A unit clear of the spot stays.
  EXPECT_EQ(battle_->units[kFoeB]->actor.actor.Y, 7);
  EXPECT_EQ(caster.Status & 0x2, 0);
  EXPECT_EQ(PortalHeapInUse(), used);
}

// With the heap full the portal ends at once and the caster stays; ended early, the portal
// gives its block back.
TEST_F(PortalTest, PortalWithoutABlockEndsAndEarlyEndReleases) {
  Place(kJumper, 4, 4, 4);
  const std::int32_t cell[3] = {9, 7, 2};
  const std::size_t used = PortalHeapInUse();
  std::vector<void*> taken;
  while (void* block = EffectHeap.Alloc(1024)) taken.push_back(block);
  while (void* block = EffectHeap.Alloc(16)) taken.push_back(block);
  StartAction(kPortal, kJumper, {kJumper}, cell);
  EXPECT_EQ(RunToEnd(), 1);
  EXPECT_EQ(battle_->units[kJumper]->actor.actor.X, 4);
  for (void* block : taken) EffectHeap.Free(block);
  EXPECT_EQ(PortalHeapInUse(), used);
  EffectActor& portal = StartAction(kPortal, kJumper, {kJumper}, cell);
  for (int f = 0; f < 5; ++f) Frame();
  EXPECT_GT(PortalHeapInUse(), used);
  Engine().EndActor(&portal);
  RunToEnd();
  EXPECT_EQ(PortalHeapInUse(), used);
  EXPECT_EQ(battle_->units[kJumper]->actor.actor.Status & 0x2, 0);
}

// Every action of both families asked to end part way (the battle's end request) leaves no
// actor running, the view rectangle as it was, the caster shown and standing straight, and
// the shape heap as it found it; under the sanitizers nothing reads a freed parent.
TEST_F(PortalTest, EndedPartWayLeavesNothingBehind) {
  const std::int32_t magics[] = {kShot, kQuickShot, kBoomerang, kThrow, kLeapStrike,
                                 kDash, kBlink,     kRelocate,  kPortal};
  const int stops[] = {1, 20, 40, 60, 75};
  bool first = true;
  for (const std::int32_t magic : magics) {
    for (const int stop : stops) {
      SCOPED_TRACE(testing::Message() << magic << " after " << stop);
      NextRow(first);
      first = false;
      Slim(kJumper, 4, 10, 4);
      Slim(kFoeA, 10, 10, 0);
      const std::size_t used = PortalHeapInUse();
      // The picture view's whole source rectangle.
      Game& game = *Game::Instance();
      game.pictureRect[0] = 0;
      game.pictureRect[1] = 0;
      game.pictureRect[2] = 512;
      game.pictureRect[3] = 320;
      const std::int32_t cell[3] = {8, 12, 2};
      EffectActor& root = StartAction(magic, kJumper, {kFoeA}, cell);
      for (int f = 0; f < stop; ++f) Frame();
      if (Engine().InUse(&root)) Engine().EndActor(&root);
      EXPECT_LT(RunToEnd(), 600);
      EXPECT_EQ(Engine().CountFree(), kGeneralEffectActors);
      EXPECT_EQ(game.pictureRect[1], 0);
      EXPECT_EQ(game.pictureRect[3], 320);
      const Actor& caster = battle_->units[kJumper]->actor.actor;
      EXPECT_EQ(caster.Status & kHiddenStatus, 0);
      EXPECT_EQ(caster.Vector[0], 0);
      EXPECT_EQ(caster.Vector[1], 0);
      EXPECT_EQ(PortalHeapInUse(), used);
    }
  }
}

}  // namespace
}  // namespace projleaptest
