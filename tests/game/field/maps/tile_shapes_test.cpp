/*
 * Checks how the map turns triangles and bands of pixel spans into nodes in its per-tile lists.
 * The pixel test fills a triangle, composes the whole window from the lists with Frame, and
 * compares every pixel with the row ranges of tile_model. The other tests read the nodes and
 * counters directly, for facing, depth order, clipping and running out of scratch space. Clear
 * empties the lists and rewinds the scratch cursor together between shapes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/core/base/arena.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tests/game/field/maps/map_game_fixture.h"
#include "tests/support/tile_op_model.h"

namespace maptest {
namespace {

// 16 * 33 = 528 pixels across, and 16 * 21 = 336 down.
constexpr int kFrameWidth = 16 * kTileColumns;
constexpr int kFrameHeight = 16 * kTileRows;

class ShapeTest : public MapGameTest {
 protected:
  ShapeTest() {
    tiles_ = ArenaNew<SortedTileMap>(0, 0);
    tiles_->Init();
    tiles_->SetScrollBounds(0, 0, 2048, 1600);
    Clear();
    // Entry i: colour i + 1, drawn opaque.
    for (std::uint32_t i = 0; i < 256; ++i) table_[i] = 0x00FF0000u | (i + 1);
  }
  void Clear() {
    tiles_->lists->Reset();
    tiles_->scratchCursor = 0;
  }

  // The window's 33 x 21 tiles composed from black, both lists, in map pixels from the
  // window's top-left cell.
  std::vector<std::uint16_t> Frame() const {
    std::vector<std::uint16_t> frame(kFrameWidth * kFrameHeight, 0);
    const std::int32_t sx = FloorDiv16(tiles_->scrollX);
    const std::int32_t sy = FloorDiv16(tiles_->scrollY);
    for (int r = 0; r < kTileRows; ++r) {
      for (int c = 0; c < kTileColumns; ++c) {
        // The heads form a ring indexed by map cell, not by window position. Scrolled by 72
        // pixels, the window starts at cell 4, so its column 30 is cell 34 and is found at 34 mod
        // 33 = 1.
        const TileListHead& head =
            tiles_->lists->heads[Mod(sy + r, kTileRows)][Mod(sx + c, kTileColumns)];
        std::uint16_t tile[256] = {};
        // Both lists are drawn into the same tile, so the order matters: nodes of the second list
        // land on top of those of the first.
        tiles_->ComposeTile(tile, head.first, *tiles_->lists);
        tiles_->ComposeTile(tile, head.second, *tiles_->lists);
        for (int i = 0; i < 256; ++i) {
          frame[(r * 16 + i / 16) * kFrameWidth + c * 16 + i % 16] = tile[i];
        }
      }
    }
    return frame;
  }

  static TileVertex Vertex(std::int32_t x, std::int32_t y, std::int32_t depth,
                           std::uint16_t index) {
    return TileVertex{x, y, depth, 0, index, 0};
  }

  SortedTileMap* tiles_ = nullptr;
  // Colours start at 1, so a covered pixel can be told from the black background even for entry 0.
  std::uint32_t table_[256]{};
};

TEST_F(ShapeTest, TrianglesCoverTheModelsRowsInTheirColours) {
  // Corners in 1/256 pixel. With `byX` each corner's colour index is its x, so every pixel
  // shows entry x mod 256; otherwise one index (entry 7) everywhere.
  const struct {
    const char* name;
    std::int32_t x[3];
    std::int32_t y[3];
    std::int32_t scrollX;
    std::int32_t scrollY;
    bool byX;
  } cases[] = {
      {"inside one band",
       {20 * 256, 60 * 256 + 200, 30 * 256},
       {2 * 256, 9 * 256, 14 * 256},
       0,
       0,
       true},
      {"across tiles and bands",
       {5 * 256, 250 * 256, 100 * 256 + 128},
       {3 * 256, 40 * 256, 200 * 256},
       0,
       0,
       true},
      {"thin", {10 * 256, 200 * 256, 11 * 256}, {10 * 256, 12 * 256, 12 * 256}, 0, 0, true},
      {"flat top", {40 * 256, 120 * 256, 80 * 256}, {50 * 256, 50 * 256, 130 * 256}, 0, 0, true},
      {"past the window",
       {-300 * 256, 900 * 256, 100 * 256},
       {-50 * 256, 100 * 256, 600 * 256},
       0,
       0,
       false},
      {"scrolled",
       {100 * 256, 700 * 256, 300 * 256},
       {90 * 256, 200 * 256, 500 * 256},
       72,
       40,
       false},
      {"a corner far right", {0, 2'000'000'000, 0}, {0, 100 * 256, 200 * 256}, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The scroll is set before filling, because it decides which cells are in the window and Frame
    // reads it again afterwards.
    tiles_->SetScroll(c.scrollX, c.scrollY);
    Clear();
    TileVertex v[3];
    for (int k = 0; k < 3; ++k) {
      // The table entry is the high byte of the 16-bit index: 0x0700 is entry 7, and x = 60 gives
      // 0x3C00, entry 60. The cases with byX keep their corners below x = 256, because a larger x
      // would not fit the index.
      v[k] = Vertex(c.x[k], c.y[k], 40,
                    c.byX ? static_cast<std::uint16_t>((c.x[k] >> 8) * 256) : 0x0700);
    }
    tiles_->FillTriangle(v[0], v[1], v[2], table_, false);
    const std::vector<std::uint16_t> got = Frame();

    // The shift drops the fraction, so the corner at 60 * 256 + 200 counts as pixel 60.
    const long long x[3] = {c.x[0] >> 8, c.x[1] >> 8, c.x[2] >> 8};
    const long long y[3] = {c.y[0] >> 8, c.y[1] >> 8, c.y[2] >> 8};
    const auto rows = tile_model::TriangleRows(x, y);
    // The frame starts on a cell edge and not at the scroll position: for scrollX = 72 it starts
    // at 4 * 16 = 64.
    const long long left = FloorDiv16(c.scrollX) * 16;
    const long long top = FloorDiv16(c.scrollY) * 16;
    int covered = 0;
    for (int py = 0; py < kFrameHeight; ++py) {
      for (int px = 0; px < kFrameWidth; ++px) {
        const long long mx = left + px;
        const auto row = rows.find(top + py);
        // A row's range excludes its right end.
        const bool in = row != rows.end() && mx >= row->second.first && mx < row->second.second;
        covered += in ? 1 : 0;
        // Entry i has colour i + 1, so the single entry 7 shows as 8.
        const std::uint16_t want = in ? static_cast<std::uint16_t>(c.byX ? (mx & 255) + 1 : 8) : 0;
        ASSERT_EQ(got[py * kFrameWidth + px], want) << "pixel " << mx << "," << top + py;
      }
    }
    // Without this check a triangle that missed the window would pass, with black expected and
    // found everywhere.
    EXPECT_GT(covered, 0);
  }
}

TEST_F(ShapeTest, BackFacingTrianglesNeedTwoSides) {
  // Clockwise on the screen: the area is negative.
  const TileVertex a = Vertex(20 * 256, 20 * 256, 0, 0);
  const TileVertex b = Vertex(20 * 256, 60 * 256, 0, 0);
  const TileVertex c = Vertex(60 * 256, 20 * 256, 0, 0);
  tiles_->FillTriangle(a, c, b, table_, false);
  const std::uint32_t frontNodes = tiles_->lists->count;
  EXPECT_GT(frontNodes, 0u);
  Clear();
  tiles_->FillTriangle(a, b, c, table_, false);
  EXPECT_EQ(tiles_->lists->count, 0u);
  tiles_->FillTriangle(a, b, c, table_, true);
  EXPECT_EQ(tiles_->lists->count, frontNodes);
  // A triangle on one line has no side.
  Clear();
  // All three corners have x = 20, so the area is zero and nothing is drawn even with both sides
  // allowed.
  tiles_->FillTriangle(a, b, Vertex(20 * 256, 90 * 256, 0, 0), table_, true);
  EXPECT_EQ(tiles_->lists->count, 0u);
  // The arena's temporary block is given back.
  const std::size_t top = ArenaFreeBytes();
  tiles_->FillTriangle(a, c, b, table_, false);
  EXPECT_EQ(ArenaFreeBytes(), top);
}

TEST_F(ShapeTest, SpanBandsMakeOneNodePerTileTheyCross) {
  TileSpanRow rows[16] = {};
  // Each pair is a first column and an end that is not included, in window pixels. The row from 10
  // to 20 crosses the tile edge at 16, giving columns 10 to 15 of the left tile and 0 to 3 of the
  // right one.
  rows[0] = {10, 20};
  rows[1] = {0, 16};
  rows[2] = {5, 6};
  rows[3] = {-40, 3};  // left of the map: clipped to the window
  tiles_->AddSpanBand(rows, 23, 2, 30, 0x1234, nullptr);
  const TileListHead& left = tiles_->lists->heads[2][0];
  const TileListHead& right = tiles_->lists->heads[2][1];
  // An empty list sends the band to the second list.
  ASSERT_NE(left.second, kNoNode);
  ASSERT_NE(right.second, kNoNode);
  EXPECT_EQ(left.first, kNoNode);
  const TileNode& a = tiles_->Node(left.second);
  EXPECT_EQ(a.op, 23);
  EXPECT_EQ(a.depth, 30);
  EXPECT_EQ(a.Word(2), 0x1234);
  const std::uint8_t* spans = a.Source<std::uint8_t>();
  // The first column is in the high four bits and the length in the low four: 10 to 16 is 0xA6 and
  // 5 to 6 is 0x51. The full row is stored as 16, the clipped row from -40 to 3 becomes 0x03, and
  // an unused row is 0.
  EXPECT_EQ(std::vector<int>(spans, spans + 5), (std::vector<int>{0xA6, 16, 0x51, 0x03, 0}));
  const std::uint8_t* next = tiles_->Node(right.second).Source<std::uint8_t>();
  EXPECT_EQ(std::vector<int>(next, next + 3), (std::vector<int>{0x04, 0, 0}));
  EXPECT_EQ(tiles_->lists->count, 2u);

  // A gradient's value moves on by 16 steps a tile; a band below a deeper node joins the main
  // list.
  Clear();
  TileListHead& head = tiles_->lists->heads[2][1];
  const std::uint16_t deep = tiles_->AddNode(TileNode::Colour(18, 100, 0, 0));
  tiles_->InsertNode(head, deep, deep, false);
  const GradientRecord gradient{0x1000, 0x0100, 0x0010,
                                reinterpret_cast<const std::uint32_t*>(table_)};
  tiles_->AddSpanBand(rows, 24, 2, 50, 0, &gradient);
  // The band at depth 50 has to go in front of the node at depth 100, so the head must have
  // changed.
  ASSERT_NE(head.first, deep);
  const TileNode& joined = tiles_->Node(head.first);
  EXPECT_EQ(joined.op, 24);
  EXPECT_EQ(joined.next, deep);
  // The second tile starts 16 pixels further on: 0x1000 + 16 * 0x0100 = 0x2000. Each tile
  // therefore needs its own gradient record, and the left one keeps 0x1000.
  EXPECT_EQ(joined.Second<GradientRecord>()->value, 0x2000);
  EXPECT_EQ(joined.Second<GradientRecord>()->stepY, 0x0010);
  EXPECT_EQ(tiles_->Node(tiles_->lists->heads[2][0].second).Second<GradientRecord>()->value,
            0x1000);
  // Outside the window: nothing.
  Clear();
  // With no scroll the window holds tile rows 0 to 20, so 21 is the first row below it and -1 the
  // last above it.
  tiles_->AddSpanBand(rows, 23, 21, 30, 0x1234, nullptr);
  tiles_->AddSpanBand(rows, 23, -1, 30, 0x1234, nullptr);
  EXPECT_EQ(tiles_->lists->count, 0u);
}

TEST_F(ShapeTest, TrianglesTakeTheMeanDepthAndStopWhenTheScratchIsFull) {
  // The corners run in the back-facing order, so both sides are allowed. The triangle fits in one
  // tile and makes one node, at depth (10 + 20 + 33) / 3 = 21.
  tiles_->FillTriangle(Vertex(0, 0, 10, 0), Vertex(0, 8 * 256, 20, 0), Vertex(8 * 256, 0, 33, 0),
                       table_, true);
  ASSERT_EQ(tiles_->lists->count, 1u);
  EXPECT_EQ(tiles_->Node(0).depth, 21);
  // Window-sized triangles until the scratch block runs out: the rest are dropped and counted.
  Clear();
  const std::uint32_t before = tiles_->droppedRecords;
  // Nothing is cleared between rounds, so the scratch use adds up until a triangle no longer fits.
  for (int k = 0; k < 40; ++k) {
    tiles_->FillTriangle(Vertex(0, 0, k, 0), Vertex(0, 335 * 256, k, 0), Vertex(527 * 256, 0, k, 0),
                         table_, true);
  }
  EXPECT_GT(tiles_->droppedRecords, before);
  // Dropped records must not move the cursor past the end of the block.
  EXPECT_LE(tiles_->scratchCursor, kScratchBytes);
}

}  // namespace
}  // namespace maptest
