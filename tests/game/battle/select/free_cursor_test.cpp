// The free cursor, the cells a selector may confirm, the grid's height search and the area
// marks, on a fixture battle with a wall inside its view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/fx_prim.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "tests/game/battle/select/select_fixture.h"

namespace selecttest {
namespace {

// A blocked 2 x 2 wall at cells (28, 9)..(29, 10), inside the battle's view.
constexpr std::int32_t kWallX = 28;
constexpr std::int32_t kWallY = 9;

qrvtest::BattleFixtureOptions WallOptions() {
  qrvtest::BattleFixtureOptions options;
  options.mapText = "rect 28 9 2 2 2#1^4\n";
  return options;
}

// Slot 8 near the member, slot 9 far from it and from slot 8.
const std::vector<EnemyCell> kTwoFoes = {{24, 15}, {34, 20}};

POINT ScrollOf() {
  const Map& scene = *Game::Instance()->scene;
  return POINT{scene.scrollX, scene.scrollY};
}

TEST(FreeCursorTest, KeysStepByACellWithinTheViewAndThePointerSnapsToCells) {
  SelectorBattle scene(kTwoFoes);
  scene.Run([](Battle& battle) {
    const POINT s = ScrollOf();
    using T = TargetSelector;
    AreaSelector selector;
    selector.user = 0;
    ::Input.mouseMode = false;
    struct Case {
      std::int32_t x, y;
      std::uint32_t directions;
      std::int32_t wantX, wantY;
    };
    const Case cases[] = {
        {s.x + 64, s.y + 64, T::kDirUp, s.x + 64, s.y + 48},
        {s.x + 64, s.y + 64, T::kDirDown | T::kDirRight, s.x + 80, s.y + 80},
        {s.x + 64, s.y + 64, T::kDirLeft, s.x + 48, s.y + 64},
        {s.x, s.y, T::kDirLeft | T::kDirUp, s.x, s.y},
        {s.x + 496, s.y + 304, T::kDirRight | T::kDirDown, s.x + 496, s.y + 304},
    };
    for (const Case& c : cases) {
      selector.cursorX = c.x;
      selector.cursorY = c.y;
      selector.dirty = 0;
      SoundsPlayed().clear();
      // Each case a fresh sound, not a repeat within the same frame.
      std::fill(std::begin(battle.recentSe), std::end(battle.recentSe), -1);
      selector.StepFreeCursor(c.directions);
      EXPECT_EQ(selector.cursorX, c.wantX) << c.x << "," << c.y << " by " << c.directions;
      EXPECT_EQ(selector.cursorY, c.wantY) << c.x << "," << c.y << " by " << c.directions;
      const bool moved = c.wantX != c.x || c.wantY != c.y;
      EXPECT_EQ(selector.dirty, moved ? 1 : 0);
      EXPECT_EQ(CountSound(0x7004), moved ? 1 : 0);
    }

    // The pointer: the map point under it (scroll + pointer - 16) cut to its cell, kept in the
    // view.
    ::Input.mouseMode = true;
    const struct {
      std::int32_t px, py, wantX, wantY;
    } pointers[] = {
        {16 + 40, 16 + 31, s.x + 32, s.y + 16},
        {16 + 47, 16 + 32, s.x + 32, s.y + 32},
        {5, 5, s.x, s.y},
        {630, 470, s.x + 496, s.y + 304},
    };
    for (const auto& p : pointers) {
      ::Input.pointer = POINT{p.px, p.py};
      selector.StepFreeCursor(0);
      EXPECT_EQ(selector.cursorX, p.wantX) << p.px;
      EXPECT_EQ(selector.cursorY, p.wantY) << p.py;
    }
  });
}

TEST(FreeCursorTest, OnlyCellsOfTheGridAndFreeForTheUnitPlacedThereCanBeConfirmed) {
  SelectorBattle scene(kTwoFoes, WallOptions());
  scene.Run([](Battle& battle) {
    const Actor& member = battle.units[0]->actor.actor;
    const Actor& foe = battle.units[8]->actor.actor;
    const std::int32_t open[2] = {(member.X - 4) * 16, (member.Y + 3) * 16};
    const std::int32_t wall[2] = {kWallX * 16, kWallY * 16};
    const std::int32_t own[2] = {member.X * 16, member.Y * 16};
    const std::int32_t foeCell[2] = {foe.X * 16, foe.Y * 16};
    ASSERT_TRUE(battle.CellExists(open[0], open[1]));
    ASSERT_FALSE(battle.CellExists(wall[0], wall[1]));

    AreaSelector area;
    FieldSelector field;
    SelfAreaSelector selfArea;
    SummonCellSelector summon;
    JumpCellSelector jump;
    MoveCommandSelector move;
    struct Case {
      const char* name;
      TargetSelector* selector;
      const std::int32_t* cell;
      bool confirmed;
      std::int32_t candidateCount = 1;
    };
    const Case cases[] = {
        {"area open", &area, open, true},
        {"area wall", &area, wall, false},
        {"area without candidates", &area, open, false, 0},
        {"field wall", &field, wall, true},
        {"self area open", &selfArea, open, true},
        {"self area wall", &selfArea, wall, false},
        {"summon open", &summon, open, true},
        {"summon wall", &summon, wall, false},
        {"summon on the member", &summon, own, false},
        {"summon on a foe", &summon, foeCell, false},
        {"jump open", &jump, open, true},
        {"jump wall", &jump, wall, false},
        {"jump on its own cell", &jump, own, true},
        {"jump on a foe", &jump, foeCell, false},
        {"move on a foe", &move, foeCell, true},
        {"move wall", &move, wall, false},
    };
    for (const Case& c : cases) {
      c.selector->user = 0;
      c.selector->candidates.count = c.candidateCount;
      c.selector->candidates.slots[0] = 8;
      c.selector->cursorX = c.cell[0];
      c.selector->cursorY = c.cell[1];
      EXPECT_EQ(c.selector->Confirm(), c.confirmed) << c.name;
    }
    // The spirit waits unsummoned and out of the way, as it did before.
    EXPECT_NE(battle.units[4]->actor.actor.Status & 0x80, 0);

    TargetChoice cell;
    area.cursorX = open[0];
    area.cursorY = open[1];
    area.Result(cell);
    EXPECT_EQ(cell.count, 0);
    EXPECT_EQ(cell.Cell().x, member.X - 4);
    EXPECT_EQ(cell.Cell().y, member.Y + 3);
    EXPECT_EQ(cell.Cell().z, 2);
    field.cursorX = wall[0];
    field.cursorY = wall[1];
    field.Result(cell);
    EXPECT_EQ(cell.Cell().z, 0);
  });
}

// A walk has no action behind it: the move selector starts without looking one up.
TEST(FreeCursorTest, TheMoveSelectorLooksUpNoAction) {
  SelectorBattle scene(kTwoFoes, WallOptions());
  std::string complaints;
  std::int32_t flags = -1;
  scene.Run([&](Battle&) {
    MoveCommandSelector move;
    std::int32_t remembered = -1;
    ::testing::internal::CaptureStderr();
    move.Begin(0, -1, &remembered);
    complaints = ::testing::internal::GetCapturedStderr();
    flags = move.action.TargetFlags();
    move.End();
  });
  EXPECT_EQ(complaints, "");
  EXPECT_EQ(flags, 0);
}

TEST(FreeCursorTest, FindCellHeightSearchesDownFromBelowTheTop) {
  SelectorBattle scene(kTwoFoes);
  scene.Run([](Battle& battle) {
    const BattleGrid saved = battle.grid;
    std::vector<GridCell> cells(kGridColumns * 10, GridCell{0, 0, 0});
    battle.grid.originX = 10;
    battle.grid.originY = 5;
    battle.grid.rows = 10;
    battle.grid.cells = cells.data();
    // Map cell (13, 10) at level 2 and at level 4.
    cells[7 * kGridColumns + 3].height = 2;
    cells[9 * kGridColumns + 3].height = 4;
    // Grid column 63 (map column 73), row 0 at level 1.
    cells[1 * kGridColumns + 63].height = 1;
    struct Case {
      std::int32_t column, row, top, height;
    };
    const Case cases[] = {
        {13, 10, 78, 4},
        {13, 10, 5, 4},
        {13, 10, 4, 2},
        {13, 10, 2, -1},
        {9, 10, 78, -1},
        {74, 4, 78, -1},
        {73, 5, 78, 1},
        {14, 10, 78, -1},
        // Rows outside the grid are no cells.
        {13, -20, 78, -1},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(battle.FindCellHeight(c.column, c.row, c.top), c.height)
          << c.column << "," << c.row << " below " << c.top;
    }
    battle.grid = saved;
  });
}

TEST(FreeCursorTest, AreaMarksShowOnlyTheUnitsWithinTheAreaAndEndKeepsTheCommandMarks) {
  SelectorBattle scene(kTwoFoes);
  scene.Run([&scene](Battle& battle) {
    // Markers the command input shows around a selector: the ring under the unit, its copy,
    // a ring icon and a magic mark.
    for (const std::int32_t k : {0, 6, 7, 45}) battle.markers[k].actor.Status = 0x30;
    const Actor& foe = battle.units[8]->actor.actor;
    std::int32_t remembered = 8;
    std::vector<Step> steps;
    Idle(steps, 3);
    Tap(steps, kDikReturn);
    scene.Script(steps);
    ::Input.mouseMode = false;
    AreaSelector selector;
    bool ringsShown = false;
    const auto outcome =
        SelectorBattle::RunSelector(selector, 0, kAreaSpell, &remembered, [&](TargetSelector& s) {
          ringsShown = s.rangeRing != nullptr && s.areaRing != nullptr && s.centreRing != nullptr &&
                       s.areaRing->visible != 0;
          // The cursor started on slot 8's cell (the remembered target); slot 9 is outside.
          EXPECT_EQ(s.cursorX, foe.X * 16);
          EXPECT_EQ(s.cursorY, foe.Y * 16);
          EXPECT_EQ(battle.markers[kAreaMarkMarker + 8].actor.Status & 0x80, 0);
          EXPECT_EQ(battle.markers[kAreaSpriteMarker + 8].actor.Status & 0x80, 0);
          EXPECT_EQ(battle.markers[kAreaSpriteMarker + 8].actor.actorChips, foe.actorChips);
          EXPECT_EQ(battle.markers[kAreaSpriteMarker + 8].actor.Blend, 16);
          EXPECT_NE(battle.markers[kAreaMarkMarker + 9].actor.Status & 0x80, 0);
          EXPECT_NE(battle.markers[kAreaSpriteMarker + 9].actor.Status & 0x80, 0);
          EXPECT_EQ(battle.markers[kCursorMarker].actor.DispPosX, foe.X * 16);
        });
    ASSERT_TRUE(outcome.confirmed);
    EXPECT_TRUE(ringsShown);
    EXPECT_EQ(outcome.choice.count, 0);
    EXPECT_EQ(outcome.choice.Cell().x, foe.X);
    EXPECT_EQ(outcome.choice.Cell().y, foe.Y);
    // End: its own marks and objects 2 and 3 hidden, the command input's left as they were.
    for (const std::int32_t k :
         {kCursorMarker, kPreviewMarker, kAreaMarkMarker + 8, kAreaSpriteMarker + 8}) {
      EXPECT_NE(battle.markers[k].actor.Status & 0x80, 0) << "marker " << k;
    }
    for (const std::int32_t k : {0, 6, 7, 45}) {
      EXPECT_EQ(battle.markers[k].actor.Status, 0x30) << "marker " << k;
    }
    EXPECT_EQ(selector.rangeRing, nullptr);
    EXPECT_EQ(selector.areaRing, nullptr);
    // The rings' heap blocks are free again: the whole heap fits one block.
    void* whole = EffectHeap.Alloc(FxHeap::kBlockBytes);
    EXPECT_NE(whole, nullptr);
    if (whole != nullptr) EffectHeap.Free(whole);
  });
}

TEST(FreeCursorTest, AReachOfOneCellShowsNoRangeRing) {
  SelectorBattle scene(kTwoFoes);
  scene.Run([&scene](Battle&) {
    for (const auto& [action, ring] :
         {std::pair{kFoeSpell, false}, std::pair{kFarFoeSpell, true}}) {
      std::int32_t remembered = -1;
      std::vector<Step> steps;
      Idle(steps, 2);
      Tap(steps, kDikReturn);
      scene.Script(steps);
      ::Input.mouseMode = false;
      UnitSelector selector;
      bool shown = false;
      SelectorBattle::RunSelector(selector, 0, action, &remembered, [&](TargetSelector& s) {
        shown = s.rangeRing != nullptr && s.rangeRing->visible != 0;
      });
      EXPECT_EQ(shown, ring) << "action " << action;
    }
  });
}

}  // namespace
}  // namespace selecttest
