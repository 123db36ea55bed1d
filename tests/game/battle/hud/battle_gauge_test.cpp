// The floating HP and AT gauges inside a running battle: the damage timeline, the AT steps,
// their place on the screen and their pixels from the gauge picture.
#include "game/battle/hud/battle_gauge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "tests/game/battle/hud/hud_fixture.h"

namespace {

using hudtest::Canvas;

// Laid under both the real back buffer and the expected canvas, so any pixel a gauge touches
// outside the expected pieces shows up as a difference.
constexpr std::uint16_t kGaugeTestGround = 0x1234;

// Places the unit so that its gauges' anchor lies at screen point (sx, sy).
void PlaceUnitOnScreen(BattleUnit& unit, std::int32_t sx, std::int32_t sy) {
  // Inverts the step from map to screen: a unit appears at its display position minus the scroll
  // plus the view's corner. Without a scene the scroll counts as 0. The gauges hang below this
  // anchor, the HP gauge 16 pixels down and the AT gauge 21.
  const Game& game = *Game::Instance();
  const std::int32_t scrollX = game.scene != nullptr ? game.scene->scrollX : 0;
  const std::int32_t scrollY = game.scene != nullptr ? game.scene->scrollY : 0;
  unit.actor.actor.DispPosX = sx - ViewRect.left + scrollX;
  unit.actor.actor.DispPosY = sy - ViewRect.top + scrollY;
}

// Writes HP and maximum together through a copy of the whole status, leaving the other values as
// they were. Both are narrowed to 16 bits, so arguments must stay within 0 to 65535.
void SetHealth(BattleUnit& unit, std::int32_t hp, std::int32_t maxHp) {
  CharacterStatus status = unit.stats.Status();
  status.MaxHP = static_cast<std::uint16_t>(maxHp);
  status.HP = static_cast<std::uint16_t>(hp);
  unit.stats.SetStatus(status);
}

// Drives the gauge by setting the frame counter by hand before each Update, so elapsed time is
// exact and no real frames pass. Slot 0 is a party member, whose gauge stays on, and slot 8 an
// enemy.
TEST(BattleGaugeTest, DamageTimelineShrinksTheStretchAndHidesAnEnemysGauge) {
  struct Step {
    std::uint32_t e;
    std::int32_t shown;
    bool animating;
  };
  // e counts whole frames since the hit. The stretch holds its full 100 up to frame 20, then
  // shrinks in a line to 0 at frame 40, so frame 30 shows 50. The animation itself lasts through
  // frame 80 and is over at 81.
  const std::vector<Step> steps = {{0, 100, true}, {19, 100, true}, {20, 100, true},
                                   {30, 50, true}, {40, 0, true},   {41, 0, true},
                                   {80, 0, true},  {81, 0, false}};
  // The hit lands just before frame counter A wraps in the second run.
  const std::uint32_t hits[] = {0x100000u, 0xFFFFFFFFu - 30 * 256 + 1};
  hudtest::HudScene scene;
  // The second hit time is 30 frames short of the 32-bit limit, so the step at e = 30 puts the
  // counter at exactly 0. Elapsed time must therefore come from an unsigned difference; comparing
  // the raw counters would break the animation there.
  const std::int32_t result = hudtest::RunHudScene(scene, [&](Battle& battle) {
    Game& game = *Game::Instance();
    const std::uint32_t savedA = game.frameCounterA;
    for (const std::uint32_t hit : hits) {
      for (const std::int32_t slot : {0, 8}) {
        SCOPED_TRACE(testing::Message() << "slot " << slot << " hit at " << hit);
        BattleUnit& unit = *battle.units[slot];
        // HP of 150 is more than the 100 damage, so the cut to the unit's HP plays no part in this
        // test.
        SetHealth(unit, 150, 200);
        BattleGauge& gauge = *unit.gauge;
        EXPECT_EQ(gauge.alwaysShown, slot == 0 ? 1 : 0);
        game.frameCounterA = hit;
        gauge.OnDamage(100);
        EXPECT_EQ(gauge.visible, 1);
        for (const Step& step : steps) {
          // One frame is 256 counter units. The sum is unsigned and may wrap past zero, which is
          // what the second hit time relies on.
          game.frameCounterA = hit + step.e * 256;
          gauge.Update();
          EXPECT_EQ(gauge.damageShown, step.shown) << "e " << step.e;
          EXPECT_EQ(gauge.animating != 0, step.animating) << "e " << step.e;
          // Only an enemy's gauge hides, and only once the animation is over.
          EXPECT_EQ(gauge.visible != 0, step.animating || slot == 0) << "e " << step.e;
        }
        // The end of the animation also clears the starting damage that OnDamage stored, so no old
        // amount is left for a later hit.
        EXPECT_EQ(gauge.damageStart, 0);
      }
    }
    // The counter belongs to the shared Game object, so the value from before the hits goes back
    // before the battle carries on.
    game.frameCounterA = savedA;
  });
  EXPECT_EQ(result, 3);
}

// The cut uses the HP the unit holds when OnDamage is called: 300 damage against 120 HP starts the
// stretch at 120. Calling it after the HP has been lowered would cut against the smaller number.
TEST(BattleGaugeTest, DamageIsCutToTheUnitsHp) {
  hudtest::RunHudScene({}, [](Battle& battle) {
    BattleUnit& unit = *battle.units[0];
    SetHealth(unit, 120, 400);
    unit.gauge->OnDamage(300);
    EXPECT_EQ(unit.gauge->damageStart, 120);
    EXPECT_EQ(unit.gauge->damageShown, 120);
    EXPECT_EQ(unit.gauge->animating, 1);
  });
}

TEST(BattleGaugeTest, GaugesStayInsideTheViewAtItsEdges) {
  struct Place {
    std::int32_t sx, sy;
    std::int32_t x, hpY, atY;
  };
  // The view spans 16 to 528 across and 16 to 336 down. An anchor at x = 600 is held at 528 - 32 =
  // 496, and one at -20 at 16. The two heights are limited separately: at the bottom the HP gauge
  // ends at 325 + 4 = 329, just where the AT gauge begins, while at the top both land on 16 and
  // overlap.
  const Place places[] = {{600, 100, 496, 116, 121},
                          {-20, 100, 16, 116, 121},
                          {100, 400, 100, 325, 329},
                          {100, -50, 100, 16, 16}};
  hudtest::RunHudScene({}, [&](Battle& battle) {
    BattleUnit& unit = *battle.units[0];
    // The AT gauge draws nothing and leaves its rectangle alone when the shown wait is 0, so a
    // nonzero wait is needed here.
    unit.atWait = 100;
    unit.atGauge->shownWait = 100;
    for (const Place& place : places) {
      SCOPED_TRACE(testing::Message() << "at " << place.sx << ", " << place.sy);
      PlaceUnitOnScreen(unit, place.sx, place.sy);
      // Emptied for each place, so that the count of 2 covers these two draws alone.
      SyncRectList = SyncRectSet{};
      ASSERT_TRUE(hudtest::DrawOnBack([&](LockInfo* back) {
        unit.gauge->Draw(back);
        unit.atGauge->Draw(back);
      }));
      ASSERT_EQ(SyncRectList.count, 2);
      // The list holds pointers to the gauges' own rectangles, not copies, in the order in which
      // the gauges were drawn.
      EXPECT_EQ(SyncRectList.rects[0], &unit.gauge->syncRect);
      EXPECT_EQ(SyncRectList.rects[1], &unit.atGauge->syncRect);
      const RECT hp{place.x, place.hpY, place.x + 32, place.hpY + 4};
      const RECT at{place.x, place.atY, place.x + 32, place.atY + 5};
      EXPECT_EQ(unit.gauge->syncRect.left, hp.left);
      EXPECT_EQ(unit.gauge->syncRect.top, hp.top);
      EXPECT_EQ(unit.gauge->syncRect.right, hp.right);
      EXPECT_EQ(unit.gauge->syncRect.bottom, hp.bottom);
      EXPECT_EQ(unit.atGauge->syncRect.left, at.left);
      EXPECT_EQ(unit.atGauge->syncRect.top, at.top);
      EXPECT_EQ(unit.atGauge->syncRect.right, at.right);
      EXPECT_EQ(unit.atGauge->syncRect.bottom, at.bottom);
    }
  });
}

// Sets the shown damage directly instead of running the timeline, then compares the drawn gauge
// with one assembled from the picture's rows.
TEST(BattleGaugeTest, HpGaugePixelsComeFromTheFullDamageAndEmptyRows) {
  // w is the end of the HP part and e the end of the damage stretch, both in pixels of a 28-pixel
  // bar. For 40 of 100 HP with 30 damage, 11.2 pixels become 12, while the 70 percent end at 19.6
  // becomes 19.
  struct Case {
    std::int32_t hp, maxHp, damage;
    std::int32_t w, e;
  };
  const Case cases[] = {
      {40, 100, 30, 12, 19},  // the stretch shown
      {1, 1000, 0, 1, 1},     // one percent, rounded up to a pixel
      {100, 100, 0, 28, 28},  // full
      {0, 0, 0, 0, 0},        // no maximum: empty
      {90, 100, 50, 26, 28},  // HP and damage past the maximum: the stretch ends in the gauge
  };
  hudtest::RunHudScene({}, [&](Battle& battle) {
    BattleUnit& unit = *battle.units[0];
    const Bitmap& picture = *battle.gaugeImage;
    PlaceUnitOnScreen(unit, 200, 150);
    const std::int32_t x = 200;
    const std::int32_t y = 166;
    // Leaves a margin around the 32 by 4 gauge, so stray pixels beside it are caught too.
    const RECT area{x - 4, y - 4, x + 40, y + 8};
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "HP " << c.hp << " of " << c.maxHp);
      SetHealth(unit, c.hp, c.maxHp);
      unit.gauge->damageShown = c.damage;
      hudtest::FillBack(area, kGaugeTestGround);
      ASSERT_TRUE(hudtest::DrawOnBack([&](LockInfo* back) { unit.gauge->Draw(back); }));
      Canvas expected(area, kGaugeTestGround);
      // The three rows share one column layout, with a 2-pixel border before the bar, so a slice
      // keeps its column when copied. In the first case columns 0 to 13 come from the full row, 14
      // to 20 from the damage row and 21 to 31 from the empty row. Where w equals e the middle
      // slice is empty.
      expected.Piece(picture, x, y, RECT{0, 0, c.w + 2, 4});
      expected.Piece(picture, x + c.w + 2, y, RECT{c.w + 2, 16, c.e + 2, 20});
      expected.Piece(picture, x + c.e + 2, y, RECT{c.e + 2, 32, 32, 36});
      EXPECT_EQ(expected.FirstDifference(Canvas::FromBack(area)), "");
    }
  });
}

TEST(BattleGaugeTest, AtFillRowsAndSteps) {
  struct Fill {
    std::int32_t wait, pixels;
  };
  // A wait of 350 fills the bar and larger waits stay at 28. The fill is not the plain proportion:
  // 100 * 28 / 350 is 8, yet 9 is expected. A wait of 1 still shows a pixel, and 0 shows none.
  for (const Fill& f : {Fill{350, 28}, Fill{1000, 28}, Fill{0, 0}, Fill{100, 9}, Fill{1, 1}}) {
    EXPECT_EQ(AtGaugeFill(f.wait), f.pixels) << "wait " << f.wait;
  }
  // With both flags set the chanting row wins over the stopped one.
  EXPECT_EQ(AtGaugeRow(kUnitChanting | kUnitAtStopped), 176);
  EXPECT_EQ(AtGaugeRow(kUnitAtStopped), 112);
  EXPECT_EQ(AtGaugeRow(0), 48);

  hudtest::RunHudScene({}, [](Battle& battle) {
    Game& game = *Game::Instance();
    const std::uint32_t savedA = game.frameCounterA;
    BattleUnit& unit = *battle.units[0];
    AtGauge& gauge = *unit.atGauge;
    // Half-frame steps (frame divisor 2): the gauge moves on whole frames only.
    const struct {
      // The shown wait moves by 15 per whole frame in either direction and stops at the target
      // instead of passing it: 0, 15, 30, 40 going up and 40, 25, 10, 0 going down.
      std::int32_t from, to;
      std::vector<std::int32_t> shown;
    } runs[] = {{0, 40, {15, 15, 30, 30, 40, 40}}, {40, 0, {25, 25, 10, 10, 0, 0}}};
    for (const auto& run : runs) {
      gauge.shownWait = run.from;
      unit.atWait = run.to;
      std::vector<std::int32_t> shown;
      for (std::uint32_t call = 0; call < run.shown.size(); ++call) {
        // Each call advances half a frame, 128 units. Even calls land on a multiple of 256 and
        // move the gauge; odd calls must leave it where it is.
        game.frameCounterA = 0x4000 + call * 128;
        gauge.Update();
        shown.push_back(gauge.shownWait);
      }
      EXPECT_EQ(shown, run.shown);
    }
    game.frameCounterA = savedA;
  });
}

TEST(BattleGaugeTest, AtGaugePixelsFollowTheChantAndTheClock) {
  hudtest::RunHudScene({}, [](Battle& battle) {
    Game& game = *Game::Instance();
    const std::uint32_t savedTime = game.state->Time;
    BattleUnit& unit = *battle.units[0];
    const Bitmap& picture = *battle.gaugeImage;
    PlaceUnitOnScreen(unit, 300, 120);
    const std::int32_t x = 300;
    const std::int32_t y = 141;
    const RECT area{x - 4, y - 4, x + 40, y + 9};
    const std::uint32_t savedFlags = unit.flags;
    struct Look {
      std::uint32_t flags;
      std::int32_t row;
    };
    // The phase is the time divided by 1024, so the extra 7 units must not matter and the phase
    // comes out as 5.
    game.state->Time = (5u << 10) + 7;
    for (const Look look : {Look{kUnitChanting, 176}, Look{kUnitAtStopped, 112}, Look{0, 48}}) {
      SCOPED_TRACE(testing::Message() << "row " << look.row);
      // Both flags are cleared before the wanted one is set, or a flag from the previous look
      // would choose the wrong row. The unit's other flags stay.
      unit.flags = (savedFlags & ~(kUnitChanting | kUnitAtStopped)) | look.flags;
      unit.atGauge->shownWait = 100;
      hudtest::FillBack(area, kGaugeTestGround);
      ASSERT_TRUE(hudtest::DrawOnBack([&](LockInfo* back) { unit.atGauge->Draw(back); }));
      // Fill 9 pixels; phase 5: the second animation frame.
      const std::int32_t top = look.row + 16;
      Canvas expected(area, kGaugeTestGround);
      // Unlike the HP gauge, the AT gauge has no empty part: after the 2-pixel border and 9 filled
      // pixels, the 2-pixel end cap follows at once at x + 11, and the ground shows beyond it.
      expected.Piece(picture, x, y, RECT{0, top, 11, top + 5});
      expected.Piece(picture, x + 11, y, RECT{30, top, 32, top + 5});
      EXPECT_EQ(expected.FirstDifference(Canvas::FromBack(area)), "");
      EXPECT_EQ(unit.atGauge->phase, 5);
    }
    // Nothing to show: nothing drawn.
    unit.atGauge->shownWait = 0;
    // Zeroed first, so a right edge that is still 0 after the draw shows that the rectangle was
    // not written.
    unit.atGauge->syncRect = RECT{};
    hudtest::FillBack(area, kGaugeTestGround);
    ASSERT_TRUE(hudtest::DrawOnBack([&](LockInfo* back) { unit.atGauge->Draw(back); }));
    EXPECT_EQ(Canvas(area, kGaugeTestGround).FirstDifference(Canvas::FromBack(area)), "");
    EXPECT_EQ(unit.atGauge->syncRect.right, 0);
    unit.flags = savedFlags;
    game.state->Time = savedTime;
  });
}

}  // namespace
