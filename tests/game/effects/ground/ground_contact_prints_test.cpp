// The ground contact effect, mode 1: footprints of tracked actors on marked cells, handed to
// the game as overlay sprites that fade over one second.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/effects/ground/ground_contact_effect.h"
#include "game/field/maps/map.h"
#include "tests/game/effects/ground/ground_contact_fixture.h"
#include "tests/support/effect_bench.h"
#include "tools/effect_writers/ground_chips.h"

namespace groundtest::prints {
namespace {

using qrvtest::EffectBench;

// The first value, 1, picks the footprint mode; the third is the chip number that a print's
// direction is added to. Params leaves the remaining values at zero.
const SceneEffectParams kPrints = Params({1, 0, qrvtools::kGroundPrintBase});

// Takes cell numbers, not pixels: drawn position 128 lies in cell 128 / 16 = 8. The flag is OR-ed
// in, so the cell's other flags stay.
void Mark(EffectBench& bench, std::int32_t x, std::int32_t y) {
  bench.map().Cell(x, y).cellFlags |= GroundContactEffect::kMarkedCell;
}

// Moves the actor's drawn position by (dx, dy) and draws a frame `step` clock units later.
void Walk(EffectBench& bench, Actor& actor, std::int32_t dx, std::int32_t dy,
          std::uint32_t step = 256) {
  // Only the drawn position moves; the actor's grid position and Vec stay as they were, so a test
  // sets the direction itself.
  actor.DispPosX += dx;
  actor.DispPosY += dy;
  bench.RunFrames(1, step);
}

// The slots of overlay list 1 that hold `array`.
int Registrations(Game& game, const OverlaySprite* array, std::int32_t* count = nullptr) {
  // Slots are compared by the array's address. `count` is written only when a slot matches, so a
  // caller that presets it can tell an empty registration from a missing one.
  int n = 0;
  for (int slot = 0; slot < kOverlaySlots; ++slot) {
    if (game.overlayLists1[slot] == array) {
      ++n;
      if (count != nullptr) *count = game.overlayCounts1[slot];
    }
  }
  return n;
}

// Runs on both scene kinds, since prints, unlike the water ring, do not need the layered map.
TEST(GroundContactPrints, APrintOnlyWhereTheActorMovedOntoAMarkedCell) {
  for (const std::int32_t kind : {0, 1}) {
    auto bench = MakeBench(kind);
    Actor& actor = PlaceActor(*bench, 128, 128, 16);
    Mark(*bench, 8, 8);
    GroundContactEffect* effect = AddGround(*bench, kPrints);
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->Ready());
    bench->RunFrames(2);
    EXPECT_EQ(effect->PrintCount(), 0) << "standing";
    Walk(*bench, actor, 1, 0);
    ASSERT_EQ(effect->PrintCount(), 1);
    const GroundContactEffect::Print& print = effect->PrintAt(0);
    EXPECT_EQ(print.x, 129);
    EXPECT_EQ(print.y, 128);
    EXPECT_EQ(print.z, 16);
    EXPECT_EQ(print.direction, 0);
    EXPECT_EQ(print.birth, bench->game().state->Time);
    // Onto an unmarked cell, and hidden on a marked one: nothing.
    Walk(*bench, actor, 32, 0);
    // Each of the two status values is tried on the marked cell with a real move, so the status
    // alone can be what holds the print back.
    actor.Status = 0x80;
    Walk(*bench, actor, -32, 0);
    actor.Status = 0x02;
    Walk(*bench, actor, 1, 0);
    EXPECT_EQ(effect->PrintCount(), 1) << "kind " << kind;
  }
}

// Walking right (3, 4, 5) or down-left (7) the cell to the right of the actor's is tested.
TEST(GroundContactPrints, SomeDirectionsTestTheCellToTheRight) {
  // Just one cell of the pair is marked in each pass, so every direction must print in one pass
  // and stay silent in the other.
  for (const bool markRight : {false, true}) {
    auto bench = MakeBench();
    Actor& actor = PlaceActor(*bench, 128, 32, 16);
    GroundContactEffect* effect = AddGround(*bench, kPrints);
    ASSERT_NE(effect, nullptr);
    for (std::int32_t direction = 0; direction < 8; ++direction) {
      // Each direction on a row of its own, reached hidden so that getting there prints nothing.
      const std::int32_t row = 2 + 2 * direction;
      Mark(*bench, markRight ? 9 : 8, row);
      actor.Status = 0x80;
      actor.DispPosY = 16 * row;
      bench->RunFrames(1);
      actor.Status = 0;
      actor.Vec = direction;
      const std::int32_t before = effect->PrintCount();
      // The move is one pixel down for all eight directions, which shows that the cell tested
      // follows from Vec and not from the movement.
      Walk(*bench, actor, 0, 1);
      const bool right = direction == 3 || direction == 4 || direction == 5 || direction == 7;
      EXPECT_EQ(effect->PrintCount() - before, right == markRight ? 1 : 0)
          << direction << (markRight ? " right marked" : " own marked");
    }
  }
}

// With Vec at -1 the drawn pattern 12 yields direction 4, its remainder by 8. Direction 4 tests
// the cell to the right, hence the mark on cell 9 while the actor stays in cell 8.
TEST(GroundContactPrints, WithoutAStepTheDrawnPatternGivesTheDirection) {
  auto bench = MakeBench();
  Actor& actor = PlaceActor(*bench, 128, 128, 16);
  Mark(*bench, 9, 8);
  GroundContactEffect* effect = AddGround(*bench, kPrints);
  ASSERT_NE(effect, nullptr);
  actor.Vec = -1;
  actor.DispPtnNo = 12;
  bench->RunFrames(1);
  Walk(*bench, actor, 1, 0);
  ASSERT_EQ(effect->PrintCount(), 1);
  EXPECT_EQ(effect->PrintAt(0).direction, 4);
}

TEST(GroundContactPrints, AFullRingDropsTheOldestPrint) {
  auto bench = MakeBench();
  Actor& actor = PlaceActor(*bench, 70, 128, 16);
  for (int x = 4; x < 14; ++x) Mark(*bench, x, 8);
  GroundContactEffect* effect = AddGround(*bench, kPrints);
  ASSERT_NE(effect, nullptr);
  bench->RunFrames(1, 64);
  // 70 steps of 64 units take 4480, well under a print's life, so prints can leave only by being
  // pushed out.
  for (int i = 0; i < 70; ++i) Walk(*bench, actor, 1, 0, 64);
  ASSERT_EQ(effect->PrintCount(), GroundContactEffect::kPrintSlots);
  // Prints are indexed from the oldest. The steps print at x 71 to 140; 64 slots keep the last 64,
  // so the first six go and 77 leads.
  EXPECT_EQ(effect->PrintAt(0).x, 70 + 7);
  EXPECT_EQ(effect->PrintAt(63).x, 70 + 70);
  std::int32_t count = 0;
  EXPECT_EQ(Registrations(bench->game(), effect->Overlay(), &count), 1);
  EXPECT_EQ(count, 64);
}

TEST(GroundContactPrints, APrintLastsOneSecondOfGameClock) {
  auto bench = MakeBench();
  Actor& actor = PlaceActor(*bench, 128, 128, 16);
  Mark(*bench, 8, 8);
  GroundContactEffect* effect = AddGround(*bench, kPrints);
  ASSERT_NE(effect, nullptr);
  bench->RunFrames(1);
  Walk(*bench, actor, 1, 0);
  ASSERT_EQ(effect->PrintCount(), 1);
  // One unit before the end the alpha is 15359 * 32 / 15360, cut to 31; the next unit removes the
  // print.
  bench->RunFrames(1, GroundContactEffect::kPrintLife - 1);
  ASSERT_EQ(effect->PrintCount(), 1);
  EXPECT_EQ(effect->Overlay()[0].alpha, 31);
  bench->RunFrames(1, 1);
  EXPECT_EQ(effect->PrintCount(), 0);
  // Preset to -1 so that the 0 below must come from the slot: the array stays registered with no
  // entries.
  std::int32_t count = -1;
  EXPECT_EQ(Registrations(bench->game(), effect->Overlay(), &count), 1);
  EXPECT_EQ(count, 0);
}

TEST(GroundContactPrints, OverlayEntriesShowEachPrintMapRelativeAndCovered) {
  auto bench = MakeBench();
  Actor& actor = PlaceActor(*bench, 128, 128, 16);
  Mark(*bench, 8, 8);
  Mark(*bench, 8, 9);
  GroundContactEffect* effect = AddGround(*bench, kPrints);
  ASSERT_NE(effect, nullptr);
  bench->RunFrames(1);
  actor.Vec = 6;
  Walk(*bench, actor, 0, 1, 256);
  actor.Vec = 2;
  // The second print is born 1000 units after the first, and 3000 more pass, giving ages 4000 and
  // 3000. Directions 6 and 2 both test the actor's own cell, so rows 8 and 9 are marked.
  Walk(*bench, actor, 0, 16, 1000);
  bench->RunFrames(1, 3000);
  ASSERT_EQ(effect->PrintCount(), 2);
  const std::uint32_t clock = bench->game().state->Time;
  const struct {
    std::int32_t y;
    std::int32_t direction;
    std::uint32_t age;
  } expected[] = {{129, 6, 4000}, {145, 2, 3000}};
  for (int i = 0; i < 2; ++i) {
    const OverlaySprite& sprite = effect->Overlay()[i];
    EXPECT_EQ(sprite.flags, 6u);
    // Map pixels, without the view's offset of 16 on the screen.
    EXPECT_EQ(sprite.x, 128);
    EXPECT_EQ(sprite.y, expected[i].y);
    EXPECT_EQ(sprite.z, 16);
    EXPECT_EQ(sprite.chip, qrvtools::kGroundPrintBase + expected[i].direction);
    EXPECT_EQ(effect->PrintAt(i).birth, clock - expected[i].age);
    // Alpha grows with age: 4000 * 32 / 15360 gives 8 and 3000 gives 6.
    EXPECT_EQ(sprite.alpha, static_cast<std::int32_t>(expected[i].age * 32 / 15'360)) << i;
    EXPECT_EQ(sprite.chipSet, &effect->Chips());
  }
  // Registered once however many frames ran.
  EXPECT_EQ(Registrations(bench->game(), effect->Overlay()), 1);
}

TEST(GroundContactPrints, ThePrintChipIsDrawnOverTheMap) {
  auto bench = MakeBench();
  Actor& actor = PlaceActor(*bench, 128, 128, 16);
  Mark(*bench, 8, 8);
  actor.Vec = 4;
  Mark(*bench, 9, 8);
  GroundContactEffect* effect = AddGround(*bench, kPrints);
  ASSERT_NE(effect, nullptr);
  bench->RunFrames(1);
  Walk(*bench, actor, 0, 0, 256);
  // A step of 0 clock units leaves the new print at age 0, so its colour is not yet faded and can
  // be compared exactly.
  Walk(*bench, actor, 2, 0, 0);
  ASSERT_EQ(effect->PrintCount(), 1);
  std::uint16_t colour = qrvtools::GroundPrintColour(4);
  ScreenTable.ConvertPixel(ScreenHandles.screen, &colour, 1);
  // The print is at map (130, 128); the view starts at (16, 16), so its 16 by 16 chip covers the
  // screen from (146, 144).
  const std::vector<std::uint16_t> pixels = bench->BackPixels(RECT{146, 144, 162, 160});
  int shown = 0;
  for (const std::uint16_t p : pixels) shown += p == colour ? 1 : 0;
  EXPECT_GT(shown, 0);
}

}  // namespace
}  // namespace groundtest::prints
