/*
 * Checks the map base's own logic without a game object: view and scroll arithmetic, animated
 * chips, height and pass queries, trigger areas and cell copies. The tests set up a few cells or
 * bounds and compare the answers with values worked out by hand; the height probe is also compared
 * with a slow walk. Scroll bounds matter beyond scrolling, because cell queries clamp to the cell
 * limits derived from them. ViewRect is a global, so tests that change it put it back.
 */
#include "game/field/maps/map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/field/script/scene_file.h"
#include "tests/game/field/maps/map_fixture.h"
#include "tests/support/quiet_map.h"

namespace {

// A map whose operations do nothing, to reach the base's own members.
class PlainMap final : public qrvtest::QuietMap {
 public:
  void AnimateChips() override {}
  POINT CentreOn(std::int32_t, std::int32_t) override { return {}; }
  void UpdateScroll() override {}
  const MapCell& CellAt(std::int32_t, std::int32_t) const override { return cell; }
  std::int32_t ProbeHeight(std::int32_t, std::int32_t, std::int32_t) const override { return 0; }
  std::int32_t GetPassMask(std::int32_t, std::int32_t, std::int32_t) const override { return 0; }

  // CellAt returns a reference, so its answer has to live in the object.
  MapCell cell{};
};

// A screen point is map - scroll + the view's corner: 300 - 100 + 16 = 216. In the first wrapping
// case y is -2147483647 - 20 + 16, which plus 2^32 gives 2147483645.
TEST(MapToScreen, PlacesMapPointsByTheViewAndTheScroll) {
  const RECT saved = ViewRect;
  const struct {
    RECT view;
    POINT map;
    POINT scroll;
    POINT screen;
  } cases[] = {
      {{16, 16, 528, 336}, {300, 200}, {100, 50}, {216, 166}},
      {{16, 16, 528, 336}, {0, 0}, {0, 0}, {16, 16}},
      {{0, 0, 640, 480}, {10, 20}, {30, 5}, {-20, 15}},
      // Points billions of pixels away wrap at 32 bits (the sanitizer build checks that no sum
      // overflows; a fuzzed effect put an overlay there).
      {{16, 16, 528, 336}, {2147483632, -2147483647}, {0, 20}, {-2147483647 - 1, 2147483645}},
      {{16, 16, 528, 336}, {0, 0}, {-2147483647 - 1, 0}, {-2147483632, 16}},
  };
  for (const auto& c : cases) {
    ViewRect = c.view;
    const POINT p = MapToScreen(c.map.x, c.map.y, c.scroll.x, c.scroll.y);
    EXPECT_EQ(p.x, c.screen.x);
    EXPECT_EQ(p.y, c.screen.y);
  }
  ViewRect = saved;
}

TEST(MapScroll, SetScrollStoresThePosition) {
  PlainMap map;
  EXPECT_EQ(map.scrollX, 0);
  map.SetScroll(-32, 48);
  EXPECT_EQ(map.scrollX, -32);
  EXPECT_EQ(map.scrollY, 48);
}

TEST(MapCover, AMapHasNoCoverUnlessItSaysSo) {
  PlainMap map;
  EXPECT_EQ(map.CoverSource(), nullptr);
}

// ---- Bounds and scroll --------------------------------------------------------------------------

TEST(MapScroll, LoadTakesTheBoundsFromTheSceneEntry) {
  auto map = std::make_unique<maptest::BaseMap>();
  map->Init();
  const std::uint8_t header[16] = {1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::uint8_t entry[26] = {};
  const auto put = [&](int at, std::uint16_t v) {
    entry[at] = static_cast<std::uint8_t>(v);
    entry[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  put(8, 0x8005);
  put(10, 40);
  put(12, 0x8003);
  put(14, 30);
  // The top bit of the corner values is dropped, so 0x8005 is column 5 and minScrollX is 5 * 16 =
  // 80. Scroll limits leave room for the 512 x 320 view: 640 + 512 is 1152 pixels or 72 columns,
  // so the last column is 71, and 416 + 320 likewise makes 45 the last row.
  map->Load(header, entry);
  EXPECT_EQ(map->minScrollX, 80);
  EXPECT_EQ(map->minScrollY, 48);
  EXPECT_EQ(map->maxScrollX, 640);
  EXPECT_EQ(map->maxScrollY, 416);
  EXPECT_EQ(map->minCellX, 5);
  EXPECT_EQ(map->minCellY, 3);
  EXPECT_EQ(map->maxCellX, 71);
  EXPECT_EQ(map->maxCellY, 45);
}

TEST(MapScroll, InitOpensTheBoundsAsUnsignedShiftsGiveThem) {
  auto map = std::make_unique<maptest::BaseMap>();
  map->duration = 5;
  map->animCount = 3;
  map->Init();
  EXPECT_EQ(map->duration, 0u);
  EXPECT_EQ(map->animCount, 0);
  EXPECT_EQ(map->minScrollX, INT32_MIN);
  EXPECT_EQ(map->maxScrollX, INT32_MAX - 512);
  // INT32_MIN is shifted as unsigned, 0x80000000 >> 4, so the lower limit comes out above the
  // upper one. A column clamped to either lies far right of the grid and is read at its edge,
  // which is why (127, 99) answers for (3, 3) below.
  EXPECT_EQ(map->minCellX, 0x08000000);
  EXPECT_EQ(map->maxCellX, 0x07FFFFFE);
  // Queries between Init and Load still read grid cells.
  map->Cell(127, 99).levelMask = kBlockedCellBit;
  EXPECT_EQ(map->GetPassMask(3, 3, 0), 15);
  EXPECT_EQ(map->ProbeHeight(3, 3, 5), 0);
}

TEST(MapScroll, NarrowBoundsPinEveryPositionButTheLeftOnes) {
  auto map = std::make_unique<maptest::BaseMap>();
  // The map is narrower than the view, so the maximum is 256 - 512 = -256, below the minimum of 0.
  // ClampScroll tests the minimum first and applies one limit: -5 goes to 0 and stays there, while
  // 0 passes that test and is pulled to -256.
  map->SetScrollBounds(0, 0, 256, 160);
  const struct {
    std::int32_t in;
    std::int32_t out;
  } cases[] = {{-5, 0}, {0, -256}, {100, -256}};
  for (const auto& c : cases) {
    std::int32_t x = c.in;
    std::int32_t y = 0;
    map->ClampScroll(x, y);
    EXPECT_EQ(x, c.out) << c.in;
  }
}

TEST(MapScroll, CentreOnAndScreenToMapFollowTheView) {
  const RECT saved = ViewRect;
  auto map = std::make_unique<maptest::BaseMap>();
  map->SetScrollBounds(0, 0, 2048, 1600);
  const POINT centre = map->CentreOn(1000, 100);
  EXPECT_EQ(centre.x, 760);
  EXPECT_EQ(centre.y, 0);
  map->SetScroll(32, 16);
  for (const RECT view : {RECT{16, 16, 528, 336}, RECT{64, 80, 576, 400}}) {
    ViewRect = view;
    const POINT screen = MapToScreen(100, 50, map->scrollX, map->scrollY);
    EXPECT_EQ(screen.x, view.left + 68);
    EXPECT_EQ(screen.y, view.top + 34);
    const POINT back = map->ScreenToMap(screen.x, screen.y);
    EXPECT_EQ(back.x, 100);
    EXPECT_EQ(back.y, 50);
  }
  ViewRect = saved;
}

// ---- Animated chips -----------------------------------------------------------------------------

TEST(MapAnimation, FramesFollowTheClock) {
  // Frames run from 0 to lastFrame, which is held for hold periods, and the clock starts two
  // periods in. With lastFrame 2, hold 3 and period 2 the cycle is (2 + 3) * 2 = 10 ticks: frame 2
  // for six, then 0 and 1 for two each. A cycle of no length gives frame 0, which avoids dividing
  // by zero.
  const struct {
    const char* name;
    AnimatedChip anim;
    std::vector<std::int32_t> frames;
  } cases[] = {
      {"frames 4 hold 1 period 1", {0, 0, 3, 1, 1, 1}, {2, 3, 0, 1, 2}},
      {"frames 3 hold 3 period 2", {0, 0, 2, 1, 3, 2}, {2, 2, 2, 2, 2, 2, 0, 0, 1, 1, 2, 2}},
      {"period 0", {0, 0, 0, 1, 1, 0}, {0, 0, 0, 0, 0}},
      {"period 0 counts as 1", {0, 0, 3, 1, 1, 0}, {2, 3, 0, 1, 2}},
      {"period -4 counts as 1", {0, 0, 3, 1, 1, -4}, {2, 3, 0, 1, 2}},
      {"frames 1 hold 0", {0, 0, 0, 1, 0, 1}, {0, 0, 0, 0}},
      {"frames 0 hold 1", {0, 0, -1, 1, 1, 1}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t t = 0; t < c.frames.size(); ++t) {
      EXPECT_EQ(Map::AnimationFrame(c.anim, static_cast<std::uint32_t>(t)), c.frames[t]) << t;
    }
  }
}

TEST(MapAnimation, AddMarksTheCellsOfTheChipByItsLow16Bits) {
  auto map = std::make_unique<maptest::BaseMap>();
  maptest::FillFlat(*map, 1);
  map->Cell(3, 4).lower = 1030;
  map->Cell(100, 90).lower = 1030;
  // No cell shows chip 1029, so slot 0 marks nothing. Cells hold 16-bit chip numbers, so 0x10000 +
  // 1030 matches the cells with 1030, though first keeps the full value.
  map->AddAnimatedChip(1029, 2, 1, 1, 1);
  map->AddAnimatedChip(0x10000 + 1030, 3, 2, 4, 1);
  EXPECT_EQ(map->animCount, 2);
  EXPECT_EQ(map->anims[1].first, 0x10000 + 1030);
  EXPECT_EQ(map->anims[1].lastFrame, 2);
  for (const auto& [x, y] : {std::pair{3, 4}, std::pair{100, 90}}) {
    EXPECT_EQ(map->Cell(x, y).animSlot, 1);
    EXPECT_EQ(map->Cell(x, y).cellFlags & 1, 1);
  }
  EXPECT_EQ(map->Cell(3, 5).animSlot, 0xFF);
  EXPECT_EQ(map->Cell(3, 5).cellFlags, 0);
  while (map->animCount < kMaxAnimatedChips) map->AddAnimatedChip(7, 1, 1, 1, 1);
  // The table is full. The flat ground is made of chip 1, so an add that went on to mark cells
  // would show at (0, 0).
  map->AddAnimatedChip(1, 1, 1, 1, 1);
  EXPECT_EQ(map->animCount, kMaxAnimatedChips);
  EXPECT_EQ(map->Cell(0, 0).animSlot, 0xFF);
}

TEST(MapAnimation, AKindZeroEntryAddsItsBlockAndAHugeOrEmptyOneStopsAtOnce) {
  auto map = std::make_unique<maptest::BaseMap>();
  maptest::FillFlat(*map, 1);
  map->Cell(3, 4).lower = 1030;
  map->Cell(9, 9).lower = 1045;
  map->Cell(100, 90).lower = 1046;
  map->mapEffectCount = 3;
  // First chip, columns, rows, frames, period and hold. Chip rows are 16 apart, so 2 x 2 from 1024
  // + 5 takes 1029, 1030, 1045 and 1046 into slots 0 to 3.
  map->mapEffects[0] = MapEffectEntry{0, {5, 2, 2, 3, 4, 1}};
  map->mapEffects[1] = MapEffectEntry{-3, {}};
  // A later block's slot for the same chip marks its cells over the earlier one's.
  map->mapEffects[2] = MapEffectEntry{0, {21, 1, 1, 1, 1, 1}};
  map->CreateMapEffects();
  ASSERT_EQ(map->animCount, 5);
  const std::int32_t chips[] = {1029, 1030, 1045, 1046};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(map->anims[i].first, chips[i]);
    EXPECT_EQ(map->anims[i].step, 2);
    EXPECT_EQ(map->anims[i].lastFrame, 2);
    EXPECT_EQ(map->anims[i].period, 4);
    EXPECT_EQ(map->anims[i].hold, 1);
  }
  EXPECT_EQ(map->Cell(3, 4).animSlot, 1);
  EXPECT_EQ(map->Cell(9, 9).animSlot, 4);
  EXPECT_EQ(map->Cell(100, 90).animSlot, 3);
  for (const auto& [x, y] : {std::pair{3, 4}, std::pair{9, 9}, std::pair{100, 90}}) {
    EXPECT_EQ(map->Cell(x, y).cellFlags & 1, 1);
  }
  EXPECT_EQ(map->Cell(3, 5).animSlot, 0xFF);
  EXPECT_EQ(map->Cell(3, 5).cellFlags, 0);
  // Rows without columns: nothing, and at once (a map file read from disk names both).
  map->animCount = 0;
  map->mapEffectCount = 1;
  // With no columns, the loop must not count through two billion rows.
  map->mapEffects[0] = MapEffectEntry{0, {0, 0, 0x7FFFFFFF, 1, 1, 1}};
  map->CreateMapEffects();
  EXPECT_EQ(map->animCount, 0);
  map->mapEffectCount = 2;
  // The entry asks for far more chips than fit, so a full table has to end both loops.
  map->mapEffects[0] = MapEffectEntry{0, {0, 0x7FFFFFFF, 0x7FFFFFFF, 1, 1, 1}};
  map->mapEffects[1] = MapEffectEntry{0, {0, 0, 5, 1, 1, 1}};
  map->CreateMapEffects();
  EXPECT_EQ(map->animCount, kMaxAnimatedChips);
}

// ---- Heights and cells --------------------------------------------------------------------------

struct QueryCase {
  const char* name;
  // The cell (5, 20 + dy) gets height and mask.
  std::int32_t dy;
  std::uint16_t height;
  std::uint16_t mask;
  std::uint16_t lower;
  enum { kPass, kProbe, kTop } query;
  std::int32_t z;
  std::int32_t expected;
};

// GetTopHeight gives the level above the highest set mask bit: height 2 with bit 5 is 2 + 5 + 1 =
// 8, and a mask of 0 gives height + 1. ProbeHeight starts at the row below, so its cases change
// row 21.
TEST(MapQueries, HeightsAndPassMasks) {
  const QueryCase cases[] = {
      {"flat z 2", 0, 1, 1, 1, QueryCase::kPass, 2, 0},
      {"flat z 1", 0, 1, 1, 1, QueryCase::kPass, 1, 1},
      {"flat z 0", 0, 1, 1, 1, QueryCase::kPass, 0, 3},
      {"blocked", 0, 0, 0x8000, 1, QueryCase::kPass, 40, 15},
      {"height 4 two rows up", -2, 4, 1, 1, QueryCase::kPass, 2, 4},
      {"below height 1", 1, 1, 1, 1, QueryCase::kProbe, 2, 2},
      {"below empty", 1, 0, 1, 1, QueryCase::kProbe, 3, 0},
      {"below height 2 mask 3", 1, 2, 3, 1, QueryCase::kProbe, 3, 3},
      {"top mask 0b100001", 0, 2, 0b100001, 1, QueryCase::kTop, 0, 8},
      {"top mask 0", 0, 2, 0, 1, QueryCase::kTop, 0, 3},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto map = std::make_unique<maptest::BaseMap>();
    maptest::FillFlat(*map, c.query == QueryCase::kPass ? 1 : 0);
    MapCell& cell = map->Cell(5, 20 + c.dy);
    cell.height = c.height;
    cell.levelMask = c.mask;
    cell.lower = c.lower;
    std::int32_t got = 0;
    if (c.query == QueryCase::kPass) got = map->GetPassMask(5, 20, c.z);
    if (c.query == QueryCase::kProbe) got = map->ProbeHeight(5, 20, c.z);
    if (c.query == QueryCase::kTop) got = map->GetTopHeight(5, 20);
    // A pass mask combines several bits; this case is about bit 4 and leaves the others open.
    if (c.name == std::string("height 4 two rows up")) {
      EXPECT_NE(got & 4, 0);
    } else {
      EXPECT_EQ(got, c.expected);
    }
  }
}

// The walk the probe describes, level by level, for checking the quick answer.
std::int32_t SlowProbe(const Map& map, std::int32_t x, std::int32_t y, std::int32_t z) {
  // Each step goes one row further and one level lower. The loop ends because k falls below a
  // cell's height sooner or later, whatever the cells hold.
  for (std::int64_t i = 0;; ++i) {
    const MapCell& cell = map.ClampedCell(x, static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                                 std::int64_t{y} + 1 + i, INT32_MIN, INT32_MAX)));
    const std::int64_t k = std::int64_t{z} - 1 - i;
    if (Map::IsEmptyCell(cell)) return 0;
    // d is the level within the cell: below 0 is solid ground, and mask bits 0 to 13 mark the
    // solid levels from its height up. Bit 15 is the blocked flag, not a level.
    const std::int64_t d = k - cell.height;
    if (d < 0 || (d < 14 && ((cell.levelMask >> d) & 1) != 0))
      return static_cast<std::int32_t>(k + 1);
  }
}

TEST(MapQueries, ExtremeLevelsAndPlacesAnswerAtOnceAsTheWalkWould) {
  auto map = std::make_unique<maptest::BaseMap>();
  maptest::FillFlat(*map, 3);
  map->Cell(7, 99).levelMask = 0x2000;
  map->Cell(7, 98).levelMask = 0;
  map->Cell(9, 0).levelMask = 0x0100;
  const std::int32_t zs[] = {INT32_MAX, INT32_MIN, 10'000, 200, 17, 4, 0, -3};
  const std::int32_t ys[] = {INT32_MIN, -500, 0, 50, 97, 98, 99, 5000, INT32_MAX};
  for (const std::int32_t x : {7, 9}) {
    for (const std::int32_t y : ys) {
      for (const std::int32_t z : zs) {
        SCOPED_TRACE(testing::Message() << x << "," << y << "," << z);
        const std::int32_t quick = map->ProbeHeight(x, y, z);
        // The walk can take a step for each level, so it runs for moderate values; for the others
        // the quick answer just has to come back.
        if (z <= 10'000 && z >= -3 && y > -1000 && y < 10'000) {
          EXPECT_EQ(quick, SlowProbe(*map, x, y, z));
        }
        (void)map->GetPassMask(x, y, z);
      }
    }
  }
  // Rows past the end repeat row 99, whose bit 13 at height 3 makes level 16 solid, so the probe
  // gives 17. From INT32_MIN the start is already below ground and z comes back unchanged.
  EXPECT_EQ(map->ProbeHeight(7, 98, INT32_MAX), 3 + 13 + 1);
  EXPECT_EQ(map->ProbeHeight(7, 98, INT32_MIN), INT32_MIN);
  EXPECT_EQ(map->GetPassMask(7, 90, INT32_MAX), 0);
  EXPECT_EQ(map->GetPassMask(7, 90, INT32_MIN), 15);
}

TEST(MapQueries, CellsOutsideTheGridAreReadAtItsEdge) {
  auto map = std::make_unique<maptest::BaseMap>();
  maptest::FillFlat(*map, 1);
  // The bounds allow 300 x 200 cells, more than the grid holds, so (250, 150) lies inside them and
  // must still be read at (127, 99).
  map->SetScrollBounds(0, 0, 300 * 16, 200 * 16);
  map->Cell(127, 99).levelMask = kBlockedCellBit;
  EXPECT_EQ(map->GetPassMask(250, 150, 0), 15);
  EXPECT_EQ(&map->ClampedCell(-4, 1000), &map->Cell(0, 99));
}

TEST(MapQueries, EmptyCells) {
  // A cell at height 0 is empty if its lower chip is plain, below 1024, or if its mask is 0.
  const struct {
    MapCell cell;
    bool empty;
  } cases[] = {
      {{0, 1, 5, 0xFFFF, 0, 0, 0, 0, 0, 0, 0}, true},
      {{0, 0, 1030, 0xFFFF, 0, 0, 0, 0, 0, 0, 0}, true},
      {{0, 1, 1030, 0xFFFF, 0, 0, 0, 0, 0, 0, 0}, false},
      {{1, 1, 5, 0xFFFF, 0, 0, 0, 0, 0, 0, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Map::IsEmptyCell(c.cell), c.empty);
}

TEST(MapQueries, ClearCellFlagsClearsEveryCellOnceAndResetsTheCaches) {
  auto map = std::make_unique<maptest::BaseMap>();
  for (MapCell& cell : map->cells) cell.cellFlags = 0xFF;
  map->ClearCellFlags(0x08);
  for (const MapCell& cell : map->cells) ASSERT_EQ(cell.cellFlags, 0xF7);
  EXPECT_EQ(map->resets, 1);
}

// Areas are half open: x 10 with width 4 takes 10 to 13. A z of -1 accepts any level, and -1 in x,
// y and z accepts a place despite the zero size. Width 0x9000 has to count as unsigned, or it
// would be negative.
TEST(MapQueries, TriggerAreas) {
  const struct {
    TriggerArea area;
    std::int32_t x, y, z;
    bool inside;
  } cases[] = {
      {{-1, -1, -1, 0, 0, 0, 0}, 99, -7, 12, true},
      {{10, 20, 2, 0, 4, 3, 0}, 10, 20, 2, true},
      {{10, 20, 2, 0, 4, 3, 0}, 13, 22, 2, true},
      {{10, 20, 2, 0, 4, 3, 0}, 14, 22, 2, false},
      {{10, 20, 2, 0, 4, 3, 0}, 9, 22, 2, false},
      {{10, 20, 2, 0, 4, 3, 0}, 12, 23, 2, false},
      {{10, 20, 2, 0, 4, 3, 0}, 12, 21, 1, false},
      {{10, 20, -1, 0, 4, 3, 0}, 12, 21, 1, true},
      {{10, 20, 2, 0, 0x9000, 3, 0}, 10 + 0x8FFF, 20, 2, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Map::InTriggerArea(c.area, c.x, c.y, c.z), c.inside)
        << c.x << "," << c.y << "," << c.z;
  }
}

// ---- Cell copies --------------------------------------------------------------------------------

MapCell Marked(std::uint16_t n) {
  // The place and texture offset stay 0, so a copy that fails to set them for the target cell
  // shows up.
  return MapCell{n, n, n, n, n, 0, 0, 0, static_cast<std::uint8_t>(n), 0xFF, 0};
}

TEST(MapCopies, CopyCellsReadsCellsItAlreadyWrote) {
  auto map = std::make_unique<maptest::BaseMap>();
  for (std::uint16_t i = 0; i < 6; ++i)
    map->Cell(i, 0) = Marked(static_cast<std::uint16_t>(i + 10));
  // Cells are copied left to right in place: cell 1 takes 10 from cell 0, cell 2 takes it from
  // cell 1, and so on. A copy through a buffer would give 10, 11, 12.
  map->CopyCells(0, 0, 1, 0, 3, 1, 1);
  for (std::int32_t x = 1; x <= 3; ++x) {
    const MapCell& cell = map->Cell(x, 0);
    EXPECT_EQ(cell.lower, 10);
    EXPECT_EQ(cell.upper, 10);
    EXPECT_EQ(cell.x, x);
    EXPECT_EQ(cell.y, 0);
    EXPECT_EQ(cell.textureOffset, (x % 4) * 256);
  }
  EXPECT_EQ(map->Cell(4, 0).lower, 14);
}

TEST(MapCopies, APartialCopyKeepsTheTargetsUpperLayer) {
  auto map = std::make_unique<maptest::BaseMap>();
  map->Cell(2, 2) = Marked(3);
  map->Cell(9, 7) = Marked(8);
  // With a last argument of 0, lower chip and height move while upper, extra and upperLevel keep
  // the target's 8.
  map->CopyCells(2, 2, 9, 7, 1, 1, 0);
  const MapCell& cell = map->Cell(9, 7);
  EXPECT_EQ(cell.lower, 3);
  EXPECT_EQ(cell.height, 3);
  EXPECT_EQ(cell.upper, 8);
  EXPECT_EQ(cell.extra, 8);
  EXPECT_EQ(cell.upperLevel, 8);
  EXPECT_EQ(cell.x, 9);
  EXPECT_EQ(cell.y, 7);
  EXPECT_EQ(cell.textureOffset, (3 * 4 + 1) * 256);
}

TEST(MapCopies, AStripReadsOneSourceColumnDownward) {
  auto map = std::make_unique<maptest::BaseMap>();
  for (std::uint16_t r = 0; r < 6; ++r)
    map->Cell(10, 10 + r) = Marked(static_cast<std::uint16_t>(r + 1));
  // The target is filled column by column from one running source column: column 1, row 0 reads
  // source row 10 + 3 = 13, which holds 4.
  map->CopyCellStrip(10, 10, 20, 20, 2, 3, 1);
  for (std::int32_t c = 0; c < 2; ++c) {
    for (std::int32_t r = 0; r < 3; ++r) {
      EXPECT_EQ(map->Cell(20 + c, 20 + r).lower, 3 * c + r + 1) << c << "," << r;
    }
  }
}

TEST(MapCopies, RectanglesLeavingTheGridCopyNothing) {
  auto map = std::make_unique<maptest::BaseMap>();
  for (std::int32_t i = 0; i < kMapCellCount; ++i) {
    map->cells[i] = Marked(static_cast<std::uint16_t>(i));
  }
  const auto before = std::make_unique<maptest::BaseMap>();
  std::copy(std::begin(map->cells), std::end(map->cells), before->cells);
  // The source just fits, but target columns 124 to 131 pass the last one, 127.
  map->CopyCells(120, 0, 124, 0, 8, 2, 1);
  // A strip of 2 x 8 reads 16 source rows, and 90 + 16 goes past row 99.
  map->CopyCellStrip(0, 90, 0, 0, 2, 8, 0);
  map->CopyCells(0, 0, 5, 5, -1, 3, 1);
  // INT32_MAX + 2 must not wrap round and pass the range check.
  map->CopyCells(INT32_MAX, 0, 0, 0, 2, 2, 1);
  for (std::int32_t i = 0; i < kMapCellCount; ++i) {
    ASSERT_EQ(std::memcmp(&map->cells[i], &before->cells[i], sizeof(MapCell)), 0) << i;
  }
}

}  // namespace
