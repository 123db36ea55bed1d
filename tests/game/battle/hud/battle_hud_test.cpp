// The battle HUD on a running battle: the status strip's battle mode, the rows' highlights,
// icons and hit areas, what a tick redraws, and the gauge pieces.
#include "game/battle/hud/battle_hud.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/menus/status_panel.h"
#include "tests/game/battle/hud/hud_fixture.h"

namespace {

using hudtest::Canvas;

// Fills the area around a gauge on both the real and the expected side, so pixels drawn outside
// the expected pieces are noticed.
constexpr std::uint16_t kHudTestGround = 0x0421;

// Follows the shared status panel through the HUD's life: battle mode while the HUD is active,
// then the normal mode with the battle's pointers taken out again.
TEST(BattleHudTest, OpenPutsThePanelInBattleModeAndCloseGivesItBack) {
  hudtest::HudScene scene;
  scene.members = 2;
  const std::int32_t result = hudtest::RunHudScene(scene, [](Battle& battle) {
    ASSERT_NE(battle.hud, nullptr);
    BattleHud& hud = *battle.hud;
    StatusPanel* panel = Game::Instance()->statusPanel;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(hud.active, 1);
    EXPECT_EQ(hud.panel, panel);
    EXPECT_EQ(panel->mode, StatusPanel::kBattleMode);
    // The panel points into the HUD's own status copies, one for each of the two members, and the
    // cards without a member have none. Close must clear these pointers, since the panel lives on
    // after the battle.
    EXPECT_EQ(panel->overrides[0], &hud.statuses[0]);
    EXPECT_EQ(panel->overrides[1], &hud.statuses[1]);
    EXPECT_EQ(panel->overrides[2], nullptr);
    EXPECT_EQ(panel->overrides[3], nullptr);
    EXPECT_EQ(panel->extraChips, battle.hudSheet);
    EXPECT_EQ(panel->cpGauge, &PartyStatusPanel::DrawCpGauge);
    for (const auto& extras : panel->cardExtras) EXPECT_EQ(extras[0], -1);
    // The cards show the units' own values, refreshed at each tick.
    battle.units[1]->SetHp(7);
    // SetHp changes the unit only. The card reads the HUD's copy, which Tick brings up to date.
    hud.Tick();
    EXPECT_EQ(hud.statuses[1].HP, 7);

    // Leaves a mark on the first card, so that Close has something to clear.
    hud.Highlight(0, 0);
    hud.Close();
    EXPECT_EQ(hud.active, 0);
    EXPECT_EQ(panel->mode, StatusPanel::kStatusMode);
    EXPECT_EQ(panel->extraChips, nullptr);
    EXPECT_EQ(panel->cpGauge, nullptr);
    EXPECT_EQ(panel->cardMarks[0], 0);
    EXPECT_EQ(panel->overrides[0], nullptr);
    // A second close (the battle's own, on its way out) changes nothing.
    panel->cardMarks[2] = 1;
    hud.Close();
    EXPECT_EQ(panel->cardMarks[2], 1);
    panel->cardMarks[2] = 0;
  });
  EXPECT_EQ(result, 3);
}

// Starts with the first member at 0 HP, so the battle ends in defeat with result 2, and checks
// that the panel is given back on this way out as well, without an explicit Close.
TEST(BattleHudTest, ADefeatLeavesThePanelInItsNormalMode) {
  hudtest::HudScene scene;
  scene.beforeRun = [](qrvtest::BattleFixture& fixture) {
    fixture.state().Party.CharacterStatus[0].HP = 0;
  };
  StatusPanel* panel = nullptr;
  bool opened = false;
  const std::int32_t result = hudtest::RunHudScene(scene, [&](Battle& battle) {
    panel = Game::Instance()->statusPanel;
    // Noted during the run, because the battle is gone when the checks below take place. The panel
    // belongs to the game and can still be read then.
    opened = battle.hud != nullptr && battle.hud->active == 1;
    BattleTesting.maxTurnFrames = 0;
  });
  EXPECT_EQ(result, 2);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(opened);
  EXPECT_EQ(panel->mode, StatusPanel::kStatusMode);
  EXPECT_EQ(panel->extraChips, nullptr);
  EXPECT_EQ(panel->cpGauge, nullptr);
}

TEST(BattleHudTest, StatusIconsFollowTheirPriority) {
  // Pairs of status bit and icon offset. The icon number is 112 plus the offset, so bit 17 gives
  // 116.
  const std::pair<int, std::int32_t> byBit[] = {{15, 2},  {16, 1}, {14, 0}, {12, 3},
                                                {17, 4},  {24, 5}, {20, 7}, {13, 6},
                                                {21, 10}, {22, 8}, {23, 9}};
  for (const auto& [bit, icon] : byBit) {
    EXPECT_EQ(BattleHud::StatusIcon(1u << bit), 112 + icon) << "bit " << bit;
  }
  // With bits 12, 13 and 16 set together, bit 16 decides and gives 112 + 1. Bits without an icon,
  // such as 0 and 18, count as no status and give -1.
  EXPECT_EQ(BattleHud::StatusIcon(1u << 12 | 1u << 13 | 1u << 16), 113);
  EXPECT_EQ(BattleHud::StatusIcon(0), -1);
  EXPECT_EQ(BattleHud::StatusIcon(1u << 18 | 1u << 0), -1);

  hudtest::RunHudScene({}, [](Battle& battle) {
    BattleHud& hud = *battle.hud;
    battle.units[0]->flags |= 1u << 17;
    hud.UpdateStatusIcon(0);
    // The first extra of a card is its status icon, and -1 takes the icon away once the flag is
    // gone.
    EXPECT_EQ(hud.panel->cardExtras[0][0], 116);
    battle.units[0]->flags &= ~(1u << 17);
    hud.UpdateStatusIcon(0);
    EXPECT_EQ(hud.panel->cardExtras[0][0], -1);
    // Enemies have no icon; nothing of the party's changes.
    battle.units[8]->flags |= 1u << 15;
    hud.UpdateStatusIcon(8);
    for (const auto& extras : hud.panel->cardExtras) EXPECT_EQ(extras[0], -1);
  });
}

TEST(BattleHudTest, HighlightsCommandIconsAndHitAreasByRow) {
  hudtest::HudScene scene;
  // Fills slots 8 and 10 and leaves slot 9 absent between them, which the hit areas below depend
  // on.
  scene.placements = {0, -1, 0};
  hudtest::RunHudScene(scene, [](Battle& battle) {
    BattleHud& hud = *battle.hud;
    StatusPanel& panel = *hud.panel;
    hud.Highlight(0, 0);
    hud.Highlight(0, 2);
    // Highlights are kept as bits, one for each kind, so kinds 0 and 2 together give 1 + 4 = 5.
    // Enemy rows work the same way, indexed by slot minus 8.
    EXPECT_EQ(panel.cardMarks[0], 5);
    hud.Highlight(8, 1);
    hud.Highlight(10, 0);
    EXPECT_EQ(hud.status.highlight[0], 2);
    EXPECT_EQ(hud.status.highlight[2], 1);
    // A spirit has no row.
    hud.Highlight(5, 0);
    EXPECT_EQ(panel.cardMarks[1], 0);
    // Clears one kind on all rows: the card goes from 5 to 1, while the enemy row keeps its kind
    // 1.
    hud.ClearHighlight(2);
    EXPECT_EQ(panel.cardMarks[0], 1);
    EXPECT_EQ(hud.status.highlight[0], 2);
    // A kind of -1 means every kind: here for a single row, and in ClearHighlight for all rows.
    hud.Highlight(8, -1);
    EXPECT_EQ(hud.status.highlight[0], 0);
    hud.ClearHighlight(-1);
    EXPECT_EQ(panel.cardMarks[0], 0);
    EXPECT_EQ(hud.status.highlight[2], 0);

    hud.ShowCommand(0, 3);
    // Command icons start at 128 in the card's second extra, so command 3 gives 131. Slots without
    // a card, such as 6 and 8, are ignored.
    EXPECT_EQ(panel.cardExtras[0][1], 131);
    hud.ShowCommand(0, -1);
    EXPECT_EQ(panel.cardExtras[0][1], -1);
    hud.ShowCommand(6, 2);
    hud.ShowCommand(8, 2);
    for (const auto& extras : panel.cardExtras) EXPECT_EQ(extras[1], -1);

    // Edges count as inside: the first card runs from x = 16 to 145 and from y = 368 to 447, and
    // the first enemy row ends at y = 68. Rows go by slot and do not close up, so slot 10 is hit
    // at y = 130 although slot 9 is empty. Absent and unfilled slots are not hit anywhere tested,
    // nor is the spirit in slot 5.
    const struct {
      std::int32_t slot;
      POINT point;
      bool inside;
    } hits[] = {{0, {16, 368}, true},   {0, {145, 447}, true},  {0, {146, 400}, false},
                {1, {150, 400}, true},  {3, {527, 447}, true},  {0, {20, 367}, false},
                {5, {20, 400}, false},  {8, {532, 16}, true},   {8, {639, 68}, true},
                {8, {531, 20}, false},  {8, {600, 69}, false},  {9, {560, 80}, false},
                {10, {560, 130}, true}, {13, {600, 300}, false}};
    for (const auto& hit : hits) {
      EXPECT_EQ(hud.HitTest(hit.slot, hit.point), hit.inside)
          << "slot " << hit.slot << " at " << hit.point.x << ", " << hit.point.y;
    }
  });
}

// Where the tick drew: the destination of every bitmap draw.
std::vector<POINT>& HudDrawSpots() {
  // Kept in a static, because the drawing hook is a plain function pointer and cannot carry a
  // capture.
  static std::vector<POINT> spots;
  return spots;
}
screen_fn::DrawBitmap hudRealDrawBitmap = nullptr;
void HudCountingDrawBitmap(LockInfo* dst, std::int32_t x, std::int32_t y, const LockInfo* src,
                           const std::uint8_t* alpha, const RECT* srcRect) {
  // Notes the position, then passes the draw on, so the screen still gets its picture.
  HudDrawSpots().push_back(POINT{x, y});
  hudRealDrawBitmap(dst, x, y, src, alpha, srcRect);
}

struct TickDraws {
  int rowWhole = 0;  // row 0's background
  int rowOther = 0;  // other draws in row 0
  int otherRows = 0;
  int cards = 0;
};

// Runs one tick and sorts its draws by their top left corner. A draw exactly at (532, 16) is taken
// as the first row's background, and others down to y = 68 as its parts. Draws in neither the
// enemy column nor the card strip are not counted.
TickDraws TickAndCount(BattleHud& hud) {
  HudDrawSpots().clear();
  hud.Tick();
  TickDraws draws;
  for (const POINT& p : HudDrawSpots()) {
    if (p.x >= 532 && p.y >= 16 && p.y < 69) {
      (p.x == 532 && p.y == 16 ? draws.rowWhole : draws.rowOther) += 1;
    } else if (p.x >= 532) {
      draws.otherRows += 1;
    } else if (p.y >= 368) {
      draws.cards += 1;
    }
  }
  return draws;
}

// Changes one value at a time and looks at what the next tick draws. The steps build on one
// another, as each tick compares with what the previous one left on screen.
TEST(BattleHudTest, ATickRedrawsOnlyWhatChanged) {
  hudtest::HudScene scene;
  scene.placements = {0, 0};
  hudtest::RunHudScene(scene, [](Battle& battle) {
    BattleHud& hud = *battle.hud;
    BattleUnit& enemy = *battle.units[8];
    // The real function has to be saved before the table entry is replaced, or the hook would call
    // itself.
    hudRealDrawBitmap = ScreenTable.DrawBitmap;
    ScreenTable.DrawBitmap = &HudCountingDrawBitmap;
    enemy.atWait = 100;
    // This tick's counts are dropped: it takes in the new wait, so that the next one starts with
    // nothing to redraw.
    TickAndCount(hud);

    TickDraws still = TickAndCount(hud);
    EXPECT_EQ(still.rowWhole + still.rowOther + still.otherRows, 0);
    // The CP gauges every tick.
    EXPECT_GT(still.cards, 0);

    // The step from 100 to 105 is too small to show: the gauge works in tenths, as the case "AT
    // 350" below does with 35, and both waits come to 10. At 110 the tenth becomes 11, and the
    // gauge is redrawn without the row's background.
    enemy.atWait = 105;
    TickDraws small = TickAndCount(hud);
    EXPECT_EQ(small.rowWhole + small.rowOther + small.otherRows, 0);

    enemy.atWait = 110;
    TickDraws at = TickAndCount(hud);
    EXPECT_EQ(at.rowWhole, 0);
    EXPECT_GT(at.rowOther, 0);
    EXPECT_EQ(at.otherRows, 0);

    // A change of HP redraws the whole row, starting from its background, but leaves the other
    // rows alone.
    enemy.SetHp(enemy.Hp() - 1);
    TickDraws hp = TickAndCount(hud);
    EXPECT_EQ(hp.rowWhole, 1);
    EXPECT_EQ(hp.otherRows, 0);

    hud.Highlight(8, 0);
    EXPECT_EQ(TickAndCount(hud).rowWhole, 1);
    // The highlight itself was drawn by the tick before; a mark that has not changed costs no
    // second redraw.
    EXPECT_EQ(TickAndCount(hud).rowWhole, 0);
    // The table is shared by all drawing, so the real function goes back in before the battle goes
    // on.
    ScreenTable.DrawBitmap = hudRealDrawBitmap;
  });
}

// One gauge as the test expects it: its fill, frame and bar rows, and its digits as (offset
// from x, digit) in the digit colour.
struct GaugeCase {
  // frame, bar and colour are indexes into the panel picture, where frames are 10 pixels wide,
  // bars 48 and digit sets 64. fill is in pixels, up to 47.
  const char* name;
  bool small;
  std::int32_t value, maximum, style;
  std::int32_t fill, frame, bar, colour;
  std::vector<std::pair<std::int32_t, std::int32_t>> digits;
};

TEST(BattleHudTest, GaugePiecesAndDigitsFromThePanelPicture) {
  // The fill is value * 47 / maximum rounded down, so 20 of 35 gives 26, but a nonzero value shows
  // at least one pixel: 7 of 2000 gives 1. With no maximum the bar is empty while the number is
  // still drawn. Numbers stop at 9999. The large gauge writes its digits from the left, the small
  // one from the right in two places, so a lone 7 stands at 61.
  const std::vector<GaugeCase> cases = {
      {"empty", false, 0, 47, 0, 0, 2, 1, 2, {{55, 0}}},
      {"one", false, 1, 47, 0, 1, 1, 1, 1, {{55, 1}}},
      {"nine", false, 9, 47, 0, 9, 1, 1, 1, {{55, 9}}},
      {"full", false, 47, 47, 0, 47, 0, 1, 0, {{55, 4}, {61, 7}}},
      {"no maximum", false, 5, 0, 0, 0, 2, 1, 2, {{55, 5}}},
      {"AT 350", false, 35, 35, 2, 47, 3, 3, 0, {{55, 3}, {61, 5}}},
      {"chanting", false, 20, 35, 4, 26, 3, 5, 0, {{55, 2}, {61, 0}}},
      {"seven", false, 7, 2000, 0, 1, 1, 1, 1, {{55, 7}}},
      {"1234", false, 1234, 2000, 0, 28, 0, 1, 0, {{55, 1}, {61, 2}, {67, 3}, {73, 4}}},
      {"12345", false, 12345, 20000, 0, 29, 0, 1, 0, {{55, 9}, {61, 9}, {67, 9}, {73, 9}}},
      {"small seven", true, 7, 35, 2, 9, 3, 3, 0, {{61, 7}}},
      {"small full", true, 35, 35, 4, 47, 3, 5, 0, {{55, 3}, {61, 5}}},
      {"small stopped", true, 0, 35, 3, 0, 3, 4, 0, {{61, 0}}},
  };
  hudtest::RunHudScene({}, [&](Battle& battle) {
    const PartyStatusPanel& rows = battle.hud->status;
    const Bitmap& parts = battle.hud->panel->gaugePicture;
    const std::int32_t x = 200;
    const std::int32_t y = 100;
    // Wide enough for the small gauge's label, which starts at x - 21, and for a fourth digit,
    // which ends at x + 79.
    const RECT area{x - 30, y - 2, x + 90, y + 16};
    for (const GaugeCase& c : cases) {
      SCOPED_TRACE(c.name);
      hudtest::FillBack(area, kHudTestGround);
      ASSERT_TRUE(hudtest::DrawOnBack([&](LockInfo* back) {
        if (c.small) {
          rows.SmallGauge(back, x, y, c.value, c.maximum, c.style);
        } else {
          rows.Gauge(back, x, y, c.value, c.maximum, c.style);
        }
      }));
      Canvas expected(area, kHudTestGround);
      const std::int32_t barY = c.small ? 5 : 7;
      expected.Piece(parts, x, y + 1, RECT{c.frame * 10, 48, c.frame * 10 + 10, 53});
      if (c.small) expected.Piece(parts, x - 21, y + 4, RECT{64, 16, 80, 25});
      // The filled part takes one border column more than the fill. In the small gauge the bar's
      // top line at y + 5 crosses the frame's last line, so the bar has to be laid after the
      // frame.
      expected.Piece(parts, x - 2, y + barY, RECT{c.bar * 48, 32, c.bar * 48 + c.fill + 1, 38});
      // The rest comes from bar 0, the empty one. At a fill of 47 no columns are left and the
      // piece is skipped.
      if (c.fill + 1 < 48)
        expected.Piece(parts, x + c.fill - 1, y + barY, RECT{c.fill + 1, 32, 48, 38});
      for (const auto& [offset, digit] : c.digits) {
        // Digits are 6 pixels wide within their colour's set, so a 9 in colour 1 starts at 64 + 54
        // = 118.
        const std::int32_t left = c.colour * 64 + 6 * digit;
        expected.Piece(parts, x + offset, y + 3, RECT{left, 0, left + 6, 10});
      }
      EXPECT_EQ(expected.FirstDifference(Canvas::FromBack(area)), "");
    }
  });
}

}  // namespace
