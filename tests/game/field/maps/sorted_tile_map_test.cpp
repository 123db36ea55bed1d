/*
 * Drives a sorted tile map through its depth-ordered cell lists, its tile composing and its frame
 * output, with a recording screen in place of the real one. The fixtures load a map,
 * BuildBaseLayer fills the lists with the ground, and putters for sprites, lines and actors add
 * nodes that the tests read back by walking the next links. ComposeTile turns one such chain into
 * 256 pixels. DrawFrame builds, composes and then swaps the lists, so a test that wants the nodes
 * of a finished frame must look in previousLists or swap them back.
 */
#include "game/field/maps/sorted_tile_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/resource_read.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/chip_set.h"
#include "tests/game/core/world/test_effect.h"
#include "tests/game/field/maps/map_game_fixture.h"
#include "tests/support/recording_screen.h"
#include "tools/sample_data/sample_maps.h"

namespace maptest {
namespace {

// Chip flag bit 31. Cells whose chip has it are written straight from the chip's pixels and take
// no cache entry, which the cache test counts on.
constexpr std::uint32_t kOpaque = 0x80000000u;

// Base fixture with one map made the game's current scene. The map comes from the arena, so
// nothing here deletes it.
class SortedMapTest : public MapGameTest {
 protected:
  // The recorder's table goes in before the map is initialised, so screen calls made from then on
  // are recorded. The map is built with actor offset (0, 0), which keeps actor positions in the
  // tests equal to their pixel positions.
  SortedMapTest() {
    ScreenTable = recorder_.Table();
    map_ = ArenaNew<SortedTileMap>(0, 0);
    map_->Init();
    map_->viewSurface = &view_;
    map_->backSurface = &back_;
    game_.scene = map_;
  }
  // Puts the plain fake table back, because recorder_ ends with this fixture and later tests must
  // not reach it through ScreenTable.
  ~SortedMapTest() override { ScreenTable = qrvtest::FakeScreen::Table(); }

  // Chips, composites and map through the byte loaders.
  void Load(const std::vector<qrvtools::MapChipFields>& chips,
            const std::vector<qrvtools::CompositeFields>& composites,
            const qrvtools::MapFileSpec& spec) {
    // The chip and composite bytes are kept in members because the attach calls get raw pointers
    // to them, so they have to last as long as the map is used. A second Load replaces both.
    chipBytes_ = qrvtools::BuildMapChipFile(chips);
    compositeBytes_ = qrvtools::BuildCompositeFile(composites);
    AttachMapChips(map_->table, chipBytes_.data(), chipBytes_.size());
    AttachComposites(map_->table, compositeBytes_.data(), compositeBytes_.size());
    // The map bytes are local and end with this call, unlike the chip bytes. The table is passed
    // to the expansion, so both attach calls have to come first.
    const std::vector<std::uint8_t> bytes = qrvtools::BuildMapFile(spec);
    ExpandMapFile(*map_, bytes.data(), bytes.size(), map_->table, kMemoryResource);
    // The bounds are in pixels: 128 cells of 16 give 2048 and 100 cells give 1600.
    map_->SetScrollBounds(0, 0, 2048, 1600);
  }
  void LoadSample() {
    Load(qrvtools::SampleMapChips(), qrvtools::SampleComposites(), qrvtools::SampleMapSpec());
  }
  // One DrawMapChipCv call is recorded per tile written, so this counts rewritten tiles, not
  // visible ones.
  std::size_t Blits() const { return recorder_.CallsStartingWith("DrawMapChipCv").size(); }
  // Clears the record before drawing, so the count covers this frame alone. Other calls of the
  // frame stay recorded and can be checked afterwards.
  std::size_t Frame() {
    recorder_.Clear();
    map_->DrawFrame(0, 0);
    return Blits();
  }

  qrvtest::RecordingScreen recorder_;
  SurfaceHandle view_{};
  SurfaceHandle back_{};
  SortedTileMap* map_ = nullptr;
  std::vector<std::uint8_t> chipBytes_;
  std::vector<std::uint8_t> compositeBytes_;
};

// ---- Lists --------------------------------------------------------------------------------------

class ListTest : public SortedMapTest {
 protected:
  // Makes an op-18 node whose colour word is used as a tag. Tags reads the same word back, so list
  // order can be compared without knowing node indices.
  std::uint16_t Node(std::uint16_t depth, std::uint16_t tag) {
    return map_->AddNode(TileNode::Colour(18, depth, tag, 0));
  }
  // Follows one chain from its first index to kNoNode. The head's two lists are separate chains
  // and have to be read one at a time.
  std::vector<std::uint16_t> Tags(std::uint16_t first) {
    std::vector<std::uint16_t> tags;
    for (std::uint16_t n = first; n != kNoNode; n = map_->Node(n).next) {
      tags.push_back(map_->Node(n).Word(0));
    }
    return tags;
  }
  TileListHead head_{};
};

TEST_F(ListTest, InsertNodeKeepsDepthOrderAndTheFloor) {
  head_.Reset();
  head_.floor = 32;
  // Depth 32 on a floor of 32 is already rejected: a node has to lie above the floor to be listed.
  // The same index is passed twice because the chain is a single node, both its first and its
  // last.
  const std::uint16_t low = Node(32, 1);
  map_->InsertNode(head_, low, low, false);
  EXPECT_EQ(head_.first, kNoNode);
  head_.Reset();
  // Any plain value will do here. Inserting a node must replace it with kMixedSignature, since the
  // list no longer matches the cell contents the signature stood for.
  head_.signature = 5;
  for (const auto& [depth, tag] : {std::pair{16, 1}, std::pair{48, 2}}) {
    const std::uint16_t n =
        Node(static_cast<std::uint16_t>(depth), static_cast<std::uint16_t>(tag));
    map_->InsertNode(head_, n, n, false);
  }
  // Depth 32 falls between 16 and 48, so tag 3 has to be linked in the middle, giving 1, 3, 2.
  const std::uint16_t mid = Node(32, 3);
  map_->InsertNode(head_, mid, mid, false);
  EXPECT_EQ(Tags(head_.first), (std::vector<std::uint16_t>{1, 3, 2}));
  EXPECT_EQ(head_.signature, kMixedSignature);
  // Equal depth: the later chain is drawn first.
  const std::uint16_t again = Node(16, 4);
  map_->InsertNode(head_, again, again, false);
  EXPECT_EQ(Tags(head_.first), (std::vector<std::uint16_t>{4, 1, 3, 2}));
}

// With the last argument true, a chain that would land at the end of the first list goes to the
// second one instead. The first list and its signature, 7 here, then stay as they were.
TEST_F(ListTest, ChainsThatWouldEndTheListGoToTheSecondList) {
  head_.Reset();
  const std::uint16_t a = Node(16, 1);
  map_->InsertNode(head_, a, a, false);
  head_.signature = 7;
  const std::uint16_t b = Node(48, 2);
  map_->InsertNode(head_, b, b, true);
  EXPECT_EQ(Tags(head_.first), (std::vector<std::uint16_t>{1}));
  EXPECT_EQ(Tags(head_.second), (std::vector<std::uint16_t>{2}));
  EXPECT_EQ(head_.signature, 7u);
  // With an empty first list any chain would be the last, so it goes to the second list and first
  // stays kNoNode.
  TileListHead empty{};
  empty.Reset();
  const std::uint16_t c = Node(8, 3);
  map_->InsertNode(empty, c, c, true);
  EXPECT_EQ(empty.first, kNoNode);
  EXPECT_EQ(Tags(empty.second), (std::vector<std::uint16_t>{3}));
  // The floor applies to the second list as well: a node at depth 40 on a floor of 40 is dropped
  // and tag 3 remains alone.
  empty.floor = 40;
  const std::uint16_t d = Node(40, 4);
  map_->InsertSecondNode(empty, d, d);
  EXPECT_EQ(Tags(empty.second), (std::vector<std::uint16_t>{3}));
}

TEST_F(ListTest, CellSlotsAndOrigin) {
  // Scroll 600 / 16 gives first column 37 and 400 / 16 gives row 25. In a ring of 33 by 21 slots
  // these fall on 37 - 33 = 4 and 25 - 21 = 4.
  map_->SetScroll(600, 400);
  const POINT origin = map_->ScrollCellOrigin();
  EXPECT_EQ(origin.x, 4);
  EXPECT_EQ(origin.y, 4);
  EXPECT_NE(map_->CellListAt(37, 25), nullptr);
  // Columns 70 and 37 share slot 4, so a lookup by slot alone would return the wrong cell's list.
  // Columns outside the window 37 to 69 must give null, as must column 36.
  EXPECT_EQ(map_->CellListAt(37 + 33, 25), nullptr);
  EXPECT_EQ(map_->CellListAt(36, 25), nullptr);
  map_->SetLayerParams(16, 200);
  EXPECT_EQ(map_->fogLevel, 16);
  EXPECT_EQ(map_->fogLine, 200);
  std::uint16_t t1[256] = {};
  std::uint16_t t2[256] = {};
  // Only source 0 feeds waterBase; setting source 1 leaves it alone, and ResetLayers clears it.
  map_->SetLayerSource(0, t1);
  map_->SetLayerSource(1, t2);
  EXPECT_EQ(map_->waterBase, t1);
  map_->SetLayerSource(0, t2);
  EXPECT_EQ(map_->waterBase, t2);
  map_->ResetLayers();
  EXPECT_EQ(map_->waterBase, nullptr);
}

TEST_F(ListTest, PlainCellSignatureAndNodes) {
  std::vector<qrvtools::MapChipFields> chips(8, qrvtools::MapChipFields::Solid(0x1234));
  // Flag bit 0 on chip 5 moves its node 15 deeper, from 32 to 47.
  chips[5].flags = 1;
  qrvtools::MapFileSpec spec;
  Load(chips, {}, spec);
  // A copy, so the edits below change what is passed to AddCellNodes but not the loaded map.
  MapCell cell = map_->Cell(0, 0);
  cell.lower = 5;
  cell.extra = 0x407;
  cell.upper = 3;
  cell.upperLevel = 1;
  cell.height = 2;
  TileListHead head{};
  map_->AddCellNodes(head, cell, 32, 0, 2, 20, 0, map_->table.chips);
  // A cell's signature packs its chip numbers: 5 in the low bits, 7 from bit 11 and 3 from bit 21.
  // Bit 0x400 of extra does not get in, and extra adds no node here, so two nodes are expected
  // below.
  EXPECT_EQ(head.signature, 5u | 7u << 11 | 3u << 21);
  ASSERT_NE(head.first, kNoNode);
  // Lower at 32 + 15 (flag bit 0), then the upper at level 1 placed before it.
  std::vector<std::pair<int, int>> got;
  for (std::uint16_t n = head.first; n != kNoNode; n = map_->Node(n).next) {
    got.emplace_back(map_->Node(n).depth, map_->Node(n).Word(0));
  }
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{16, 3}, {47, 5}}));
}

// ---- Tile operations ----------------------------------------------------------------------------

TEST_F(SortedMapTest, BlendRulesOfSinglePixels) {
  // The level weighs the first colour against the second. Full white at 128 over black gives 15 in
  // each channel (31 halved, rounded down), which is 0x3DEF. Levels 0 and 255 must return one of
  // the two colours unchanged, with no rounding loss.
  EXPECT_EQ(SortedTileMap::BlendPixel(0x7FFF, 0x0000, 128), 0x3DEF);
  EXPECT_EQ(SortedTileMap::BlendPixel(0x0000, 0x7FFF, 128), 0x3DEF);
  // Bit 15 takes part in the blend as the top of the red field: the field holds 32, half of it is
  // 16, and 16 << 10 is 0x4000.
  EXPECT_EQ(SortedTileMap::BlendPixel(0x8000, 0x0000, 128), 0x4000);
  EXPECT_EQ(SortedTileMap::BlendPixel(0x1234, 0x4321, 0), 0x4321);
  EXPECT_EQ(SortedTileMap::BlendPixel(0x1234, 0x4321, 255), 0x1234);
}

// Each case composes a one-node chain over a uniform tile and checks one pixel, plus the return
// value, which tells whether the tile is volatile. Chip 9 lies past the two-chip table and ops 28
// and 200 draw nothing, so these leave the tile as it was.
TEST_F(SortedMapTest, OperationsOnWholeTiles) {
  std::vector<qrvtools::MapChipFields> chips(2, qrvtools::MapChipFields::Solid(0x7FFF, 255));
  Load(chips, {}, qrvtools::MapFileSpec{});
  std::uint16_t pixels[256];
  for (int i = 0; i < 256; ++i) pixels[i] = 0x0421;
  // One byte for each row: the high nibble is the first column, the low one the length. 0x0F
  // covers columns 0 to 14, 0x10 runs from column 1 and reaches column 15, and 0xFF starts at
  // column 15 and is cut off at the row's end.
  std::uint8_t spans[16] = {0x0F, 0x10, 0xFF, 0};
  const struct {
    const char* name;
    TileNode node;
    std::uint16_t before;
    int index;
    std::uint16_t after;
    bool isVolatile;
  } cases[] = {
      {"op 0 opaque", TileNode::Chip(0, 0, 1, 0, map_->table.chips), 0, 17, 0x7FFF, false},
      {"op 16 quarter", TileNode::Chip(16, 0, 1, 0, map_->table.chips), 0, 17, 0x1CE7, false},
      {"op 0 chip past the table", TileNode::Chip(0, 0, 9, 0, map_->table.chips), 0x0123, 0, 0x0123,
       false},
      {"op 13 saturates", TileNode::Colour(13, 0, 0x0421, 0), 0x7FFF, 3, 0x7FFF, false},
      {"op 12 level 255", TileNode::Colour(12, 0, 0x1111, 255), 0x7FFF, 9, 0x1111, false},
      {"op 3 level 0", TileNode::Pixels(3, 0, pixels, 0), 0x7C00, 4, 0x7C00, false},
      {"op 3 level 255", TileNode::Pixels(3, 0, pixels, 255), 0x7C00, 4, 0x0421, false},
      {"op 18", TileNode::Colour(18, 0, 0x2222, 0), 0x7C00, 200, 0x2222, false},
      {"op 20", TileNode::Pixels(20, 0, pixels), 0, 255, 0x0421, true},
      {"op 23 0x0F last column", TileNode::Spans(23, 0, spans, 0x0001), 0, 15, 0, true},
      {"op 23 0x0F first columns", TileNode::Spans(23, 0, spans, 0x0001), 0, 14, 1, true},
      {"op 23 0x10", TileNode::Spans(23, 0, spans, 0x0001), 0, 16 + 15, 1, true},
      {"op 23 0xFF", TileNode::Spans(23, 0, spans, 0x0001), 0, 32 + 15, 1, true},
      {"op 23 0xFF row start", TileNode::Spans(23, 0, spans, 0x0001), 0, 32 + 14, 0, true},
      {"op 28", TileNode::Colour(28, 0, 0x2222, 0), 0x7C00, 0, 0x7C00, false},
      {"op 200", TileNode::Colour(200, 0, 0x2222, 0), 0x7C00, 0, 0x7C00, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the node pool so that each case starts afresh and its node is the whole chain.
    map_->lists->count = 0;
    const std::uint16_t n = map_->AddNode(c.node);
    std::uint16_t tile[256];
    std::fill(tile, tile + 256, c.before);
    EXPECT_EQ(map_->ComposeTile(tile, n, *map_->lists), c.isVolatile);
    EXPECT_EQ(tile[c.index], c.after);
  }
}

TEST_F(SortedMapTest, ASpriteAtMinusFifteenDrawsOnlyItsLastPixel) {
  std::vector<SpriteChip> chips(2);
  // Columns hold 1 to 16, so a pixel taken from the wrong place would show up as non-zero in the
  // tile.
  for (auto& row : chips[1].rows) {
    for (int x = 0; x < 16; ++x) row.pixels[x] = static_cast<std::uint16_t>(x + 1);
  }
  std::memset(chips[1].alpha, 255, sizeof chips[1].alpha);
  chips[1].rows[15].pixels[15] = 0x7FFF;
  std::vector<ChipPattern> patterns(1);
  ChipSet set;
  set.Attach(chips.data(), patterns.data(), 2, 1);
  map_->lists->count = 0;
  // With both offsets at -15 the chip's pixel (15, 15) lands on the tile's pixel (0, 0), and the
  // other 255 fall outside the tile and must be clipped.
  const std::uint16_t n = map_->AddNode(TileNode::Sprite(5, 0, 1, -15, -15, &set));
  std::uint16_t tile[256] = {};
  map_->ComposeTile(tile, n, *map_->lists);
  EXPECT_EQ(tile[0], 0x7FFF);
  for (int i = 1; i < 256; ++i) ASSERT_EQ(tile[i], 0) << i;
  // Op 19 at level 16: the alpha halves.
  SpriteParams record{16, 0, 0, &set, 0xFFFF, 0, nullptr, 0, 0, nullptr};
  const std::uint16_t m = map_->AddNode(TileNode::Sprite(19, 0, 1, 0, 0, &record));
  std::fill(tile, tile + 256, 0);
  EXPECT_TRUE(map_->ComposeTile(tile, m, *map_->lists));
  EXPECT_EQ(tile[255], SortedTileMap::BlendPixel(0x7FFF, 0, 255 * 16 / 32));
}

TEST_F(SortedMapTest, ColourChangesOfTheChips) {
  std::vector<qrvtools::MapChipFields> chips(1, qrvtools::MapChipFields::Solid(0x7C00));
  chips[0].pixels[1] = 0xFFFF;
  Load(chips, {}, qrvtools::MapFileSpec{});
  // Bit 15 has to survive the tint: 0xFFFF becomes 0x801F while 0x7C00 becomes 0x001F.
  map_->Tint(31);
  EXPECT_EQ(map_->table.chips[0].pixels[0], 0x001F);
  EXPECT_EQ(map_->table.chips[0].pixels[1], 0x801F);
  map_->table.chips[0].pixels[0] = 0x7FFF;
  // Factors are in 32nds and results are clamped to 0..31. From 31 in each channel, 16 gives 15,
  // 64 would give 62 and stops at 31, and -5 stops at 0.
  map_->ScaleColours(16, 64, -5);
  EXPECT_EQ(map_->table.chips[0].pixels[0], 15 << 10 | 31 << 5);
  // Level 255 reaches the target colour completely, yet the second pixel keeps its bit 15 and ends
  // at 0x8000, not 0.
  map_->FadeChips(0x0000, 255);
  EXPECT_EQ(map_->table.chips[0].pixels[0], 0x0000);
  EXPECT_EQ(map_->table.chips[0].pixels[1], 0x8000);
  map_->table.chips[0].pixels[0] = 0x7FFF;
  // Level 192 towards black leaves a quarter: 31 * 64 / 256 is 7 in each channel.
  map_->FillChipPixels(0, 192);
  EXPECT_EQ(map_->table.chips[0].pixels[0], 7 << 10 | 7 << 5 | 7);
}

// ---- Frames -------------------------------------------------------------------------------------

TEST_F(SortedMapTest, OnlyChangedTilesAreWritten) {
  LoadSample();
  map_->SetScroll(0, 0);
  // The ring has 33 columns by 21 rows, so a first frame writes 693 tiles. A second one with equal
  // lists writes none.
  EXPECT_EQ(Frame(), 693u);
  EXPECT_EQ(Frame(), 0u);
  // The new column takes the ring slots of column 0; a slot whose list is the same keeps its
  // pixels, so the new column differs from column 0 in every row here.
  for (int row = 0; row < 21; ++row) map_->Cell(33, row).lower = 9;
  map_->SetScroll(16, 0);
  EXPECT_EQ(Frame(), 21u);
  map_->Cell(5, 5).lower = 2;
  EXPECT_EQ(Frame(), 1u);
  // Dropping the caches removes what the lists are compared with, so the whole ring is written
  // again although nothing in the map changed.
  map_->ResetCaches();
  EXPECT_EQ(Frame(), 693u);
  // The wrapped copy: the view at (100, 40) needs all four pieces of the ring.
  map_->SetScroll(100, 40);
  Frame();
  EXPECT_EQ(recorder_.CallsStartingWith("Blt").size(), 4u);
}

TEST_F(SortedMapTest, AFailedLockComposesNothingAndKeepsTheBuffers) {
  LoadSample();
  // Without a lock no tile can be composed, and the buffers must not advance. If they did, the
  // next frame would take the unwritten tiles for drawn and skip them; instead it writes all 693.
  recorder_.FailLock(true);
  EXPECT_EQ(Frame(), 0u);
  EXPECT_EQ(map_->currentBuffer, 0);
  recorder_.FailLock(false);
  EXPECT_EQ(Frame(), 693u);
  EXPECT_EQ(map_->currentBuffer, 1);
}

TEST_F(SortedMapTest, EqualPlainCellsShareOneCacheEntry) {
  std::vector<qrvtools::MapChipFields> chips(3, qrvtools::MapChipFields::Solid(0x1234, 128));
  chips[1].flags = kOpaque;
  qrvtools::MapFileSpec spec;
  qrvtools::MapFileCellFields ground;
  ground.lower = 1;
  spec.FillRect(0, 0, 128, 100, ground);
  // Two cells with the same translucent chip and nothing else have the same signature, so the
  // second finds the entry the first one made.
  spec.Cell(3, 3).lower = 2;
  spec.Cell(9, 7).lower = 2;
  Load(chips, {}, spec);
  EXPECT_EQ(Frame(), 693u);
  // Opaque chips are written from their own pixels; the two translucent cells share an entry.
  EXPECT_EQ(map_->cacheAllocations, 1);
}

TEST_F(SortedMapTest, AnEffectCoveringTheFieldLeavesNoStaleNodes) {
  LoadSample();
  // Fills the lists first, so that the checks below would find nodes left over from an earlier
  // build.
  Frame();
  game_.mapEffectFlags = 1;
  map_->BuildBaseLayer();
  for (const auto& row : map_->lists->heads) {
    for (const TileListHead& head : row) {
      ASSERT_EQ(head.first, kNoNode);
      ASSERT_EQ(head.second, kNoNode);
    }
  }
  // With the flag still set the lists are empty while those of the frame before were full, so
  // every slot counts as changed.
  EXPECT_EQ(Frame(), 693u);
  game_.mapEffectFlags = 0;
}

TEST_F(SortedMapTest, TheOverlayGoesUnderEveryTileWithoutAFloor) {
  std::vector<qrvtools::MapChipFields> chips(3, qrvtools::MapChipFields::Solid(0x1234, 128));
  chips[1].flags = kOpaque;
  qrvtools::MapFileSpec spec;
  qrvtools::MapFileCellFields ground;
  ground.height = 1;
  ground.lower = 2;
  // Ground of height 1 with a translucent chip has no floor. The 2 by 2 block of height 2 with an
  // opaque chip gets one, and the overlay at depth 0 is then hidden beneath it.
  spec.FillRect(0, 0, 128, 100, ground);
  qrvtools::MapFileCellFields wall;
  wall.height = 2;
  wall.lower = 1;
  spec.FillRect(4, 3, 2, 2, wall);
  Load(chips, {}, spec);
  // One column of scroll makes the window start at x = 1, so cell columns and ring slots no longer
  // coincide.
  map_->SetScroll(16, 0);
  std::vector<std::uint16_t> texture(16 * 256);
  map_->BuildBaseLayer();
  // First nodes before the overlay, row by row. The loop below visits the cells in the same order
  // and advances k in its header, so the index stays in step even where the block is skipped.
  std::vector<std::uint16_t> firsts;
  for (int y = 0; y < kTileRows; ++y) {
    for (int x = 1; x < 1 + kTileColumns; ++x) firsts.push_back(map_->CellListAt(x, y)->first);
  }
  map_->AddOverlayLayer(texture.data());
  std::size_t k = 0;
  for (int y = 0; y < kTileRows; ++y) {
    for (int x = 1; x < 1 + kTileColumns; ++x, ++k) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const TileListHead* head = map_->CellListAt(x, y);
      if (x >= 4 && x < 6 && y >= 3 && y < 5) {
        EXPECT_NE(head->floor, 0);
        EXPECT_EQ(head->first, firsts[k]);
        continue;
      }
      const TileNode& node = map_->Node(head->first);
      EXPECT_EQ(node.op, 20);
      EXPECT_EQ(node.depth, 0);
      EXPECT_EQ(node.Source<std::uint16_t>(), texture.data() + map_->Cell(x, y).textureOffset);
      // The overlay node is put in front of the old list, which has to hang on behind it
      // unchanged.
      EXPECT_EQ(node.next, firsts[k]);
      EXPECT_EQ(head->signature, kMixedSignature);
    }
  }
  // While an effect covers the field, nothing.
  map_->BuildBaseLayer();
  const std::uint32_t count = map_->lists->count;
  game_.mapEffectFlags = 1;
  map_->AddOverlayLayer(texture.data());
  EXPECT_EQ(map_->lists->count, count);
  game_.mapEffectFlags = 0;
}

TEST_F(SortedMapTest, NegativeScrollWrapsCellsAndSlots) {
  LoadSample();
  // Loading sets bounds that start at 0, so they are widened before a negative scroll can take
  // effect.
  map_->SetScrollBounds(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  map_->SetScroll(-20, -40);
  EXPECT_EQ(Frame(), 693u);
  const POINT origin = map_->ScrollCellOrigin();
  // Cells are found by rounding down: -20 / 16 gives -2 and -40 / 16 gives -3, which wrap to slots
  // 31 and 18. Rounding towards zero would give -1 and -2.
  EXPECT_EQ(origin.x, Mod(-2, 33));
  EXPECT_EQ(origin.y, Mod(-3, 21));
}

TEST_F(SortedMapTest, AFullPoolDropsTheRestAndCountsIt) {
  LoadSample();
  map_->BuildBaseLayer();
  const std::uint32_t used = map_->lists->count;
  // Asks for 9000 - used more nodes. The pool takes those that fit and counts the others, which
  // makes the dropped number 9000 - kTileNodeCount however many the base layer used.
  for (std::uint32_t i = used; i < 9000; ++i) map_->AddNode(TileNode::Colour(18, 1, 0, 0));
  EXPECT_EQ(map_->lists->count, static_cast<std::uint32_t>(kTileNodeCount));
  EXPECT_EQ(map_->droppedNodes, 9000u - kTileNodeCount);
}

TEST_F(SortedMapTest, TheFrameRunsTheEffectPassesAroundTheMap) {
  LoadSample();
  worldtest::TestEffects pool{game_};
  pool.Add();
  // Cleared after the effect is added, so that only calls made during the frame are compared.
  qrvtest::Log().Clear();
  recorder_.Clear();
  map_->DrawFrame(0, 0);
  // The frame has swapped the lists by now, so its nodes are found in previousLists.
  EXPECT_GT(map_->previousLists->count, 600u);
  std::vector<std::string> calls;
  for (const std::string& call : qrvtest::Log().Calls()) {
    if (call.starts_with("e0:")) calls.push_back(call);
  }
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0], "e0:DrawBeforeMap()");
  EXPECT_EQ(calls[1], "e0:DrawAfterMap()");
  EXPECT_TRUE(calls[2].starts_with("e0:DrawActors("));
  EXPECT_EQ(calls[3], "e0:DrawAfterActors()");
  EXPECT_EQ(calls[4], "e0:DrawLast()");
  EXPECT_EQ(Blits(), 693u);
}

TEST_F(SortedMapTest, AFullScratchBlockDropsTheRestOfTheRecords) {
  LoadSample();
  std::vector<SpriteChip> chips(2);
  ChipSet set;
  set.Attach(chips.data(), nullptr, 2, 0);
  map_->BuildBaseLayer();
  // Records are rounded up to 8 bytes in the scratch block, so the number that fits is worked out
  // from the padded size.
  const std::size_t fit = kScratchBytes / ((sizeof(SpriteParams) + 7) & ~std::size_t{7});
  // The sprite is aligned to the grid and takes one record a call, so ten calls beyond the
  // capacity drop exactly ten.
  for (std::size_t i = 0; i < fit + 10; ++i) map_->PutSprite(160, 96, 40, 8, 0, 0, &set, 1);
  EXPECT_EQ(map_->droppedRecords, 10u);
  LockInfo view{};
  // Composing must still get through lists built while the scratch block ran full.
  map_->ComposeAndBlit(&view);
}

// ---- Putters ------------------------------------------------------------------------------------

TEST_F(SortedMapTest, AnAlignedPatternGivesOneNodePerChip) {
  LoadSample();
  std::vector<SpriteChip> chips(16);
  std::vector<ChipPattern> patterns(1);
  // Ten chips are in use and 0xFFFF marks an empty cell, which must not produce a node.
  for (int i = 0; i < 16; ++i)
    patterns[0].cells[i] = static_cast<std::uint16_t>(i < 10 ? i : 0xFFFF);
  ChipSet set;
  set.Attach(chips.data(), patterns.data(), 16, 1);
  map_->BuildBaseLayer();
  const std::uint32_t before = map_->lists->count;
  map_->PutChip(160, 96, 40, 0, 0, 0, &set, 0, 0, nullptr, 0, 0);
  EXPECT_EQ(map_->lists->count - before, 10u);
  // Chip in column c, k rows up lands in tile (9 + c, 6 - k) at depth 40 + 16k.
  for (int place = 0; place < 10; ++place) {
    // Pattern cells run up each column in fours. Place 5 is column 1, one row up, so it lands in
    // tile (10, 5) at depth 56.
    const int c = place / 4;
    const int k = place % 4;
    const TileListHead* head = map_->CellListAt(9 + c, 6 - k);
    ASSERT_NE(head, nullptr);
    bool found = false;
    for (std::uint16_t n = head->first; n != kNoNode; n = map_->Node(n).next) {
      const TileNode& node = map_->Node(n);
      if (node.op == 5 && node.Word(0) == place) {
        found = true;
        EXPECT_EQ(node.depth, 40 + 16 * k);
      }
    }
    EXPECT_TRUE(found) << place;
  }
  const std::uint32_t mid = map_->lists->count;
  // x = 560 puts the first column at tile 34, beyond the window's last column 32, so no node may
  // be added.
  map_->PutChip(33 * 16 + 16 + 16, 96, 40, 0, 0, 0, &set, 0, 0, nullptr, 0, 0);
  EXPECT_EQ(map_->lists->count, mid);
  // The pattern spans depths 100 to 163, all below the fog line at 200, so the fog level must
  // appear in the low byte of all 64 ramp rows. Fogged chips use op 19 with a record in place of
  // op 5.
  map_->fogLine = 200;
  map_->fogLevel = 16;
  map_->PutChip(160, 96, 100, 0, 0, 0, &set, 0, 0, nullptr, 0, 0);
  const TileListHead* head = map_->CellListAt(9, 6);
  bool fogged = false;
  for (std::uint16_t n = head->first; n != kNoNode; n = map_->Node(n).next) {
    const TileNode& node = map_->Node(n);
    if (node.op != 19) continue;
    const SpriteParams* record = node.Source<SpriteParams>();
    ASSERT_NE(record->ramp, nullptr);
    for (int row = 0; row < 64; ++row) EXPECT_EQ(record->ramp[row] & 0xFF, 16u);
    fogged = true;
  }
  EXPECT_TRUE(fogged);
}

TEST_F(SortedMapTest, SpritesAtTheWindowEdges) {
  LoadSample();
  std::vector<SpriteChip> chips(2);
  ChipSet set;
  set.Attach(chips.data(), nullptr, 2, 0);
  const struct {
    std::int32_t x;
    std::uint32_t nodes;
  } cases[] = {{-16 + 8, 1}, {32 * 16 + 8, 1}, {5 * 16 + 8, 2}, {5 * 16, 1}, {-40, 0}};
  for (const auto& c : cases) {
    map_->BuildBaseLayer();
    const std::uint32_t before = map_->lists->count;
    map_->PutSprite(c.x, 48, 20, 0, 0, 0, &set, 1);
    EXPECT_EQ(map_->lists->count - before, c.nodes) << c.x;
  }
}

// ---- The linked map -----------------------------------------------------------------------------

TEST_F(SortedMapTest, TheLinkedMapAddsTheCellsUnderEachTileAtItsOffset) {
  LoadSample();
  auto* linked = static_cast<SortedTileMap*>(map_->CreateLinkedMap());
  ASSERT_EQ(map_->LinkedMap(), linked);
  // Equal linked cells make the result independent of which of them lie under the tile, so only
  // the offsets differ between cases.
  for (MapCell& cell : linked->cells) cell = MapCell{1, 1, 2, kNoUpperChip, 0, 0, 0, 0, 0, 0xFF, 0};
  const struct {
    std::int32_t x, y;
    std::vector<std::pair<int, int>> offsets;
  } cases[] = {
      {0, 0, {{0, 0}}},
      {8, 0, {{-8, 0}, {8, 0}}},
      {0, 8, {{0, -8}, {0, 8}}},
      {8, 8, {{-8, -8}, {8, -8}, {-8, 8}, {8, 8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // A linked scroll that is off the grid by 8 leaves each tile over two linked cells per shifted
    // axis, drawn at -8 and +8. Off the grid on both axes it is four.
    linked->SetScroll(c.x, c.y);
    map_->BuildBaseLayer();
    const TileListHead* head = map_->CellListAt(2, 2);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->signature, kMixedSignature);
    std::vector<std::pair<int, int>> offsets;
    for (std::uint16_t n = head->first; n != kNoNode; n = map_->Node(n).next) {
      if (map_->Node(n).op == 1) offsets.emplace_back(map_->Node(n).Dx(), map_->Node(n).Dy());
    }
    // The order of nodes in the list is not part of the check, so both sides are sorted.
    std::sort(offsets.begin(), offsets.end());
    std::vector<std::pair<int, int>> expected = c.offsets;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(offsets, expected);
  }
  // Game-state flag bit 1 hides the linked layer.
  game_.state->SystemFlag |= 2;
  map_->BuildBaseLayer();
  const TileListHead* head = map_->CellListAt(2, 2);
  for (std::uint16_t n = head->first; n != kNoNode; n = map_->Node(n).next) {
    EXPECT_NE(map_->Node(n).op, 1);
  }
  game_.state->SystemFlag &= ~2u;
  EXPECT_EQ(Frame(), 693u);
}

// ---- The picture view ---------------------------------------------------------------------------

TEST_F(SortedMapTest, ThePictureLayerCopiesOrScalesThePictureView) {
  LoadSample();
  std::vector<std::uint16_t> pixels(512 * 320);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint16_t>(i & 0x7FFF);
  Bitmap picture;
  picture.Create(512, 320, false, pixels.data());
  game_.pictureView = &picture;
  const struct {
    std::int32_t rect[4];
    std::uint8_t op;
  } cases[] = {
      {{0, 0, 1024, 640}, 14},      {{0, 0, 512, 320}, 14},     {{0, 0, 512, 319}, 15},
      {{-256, -160, 768, 480}, 14}, {{400, 300, 900, 700}, 15}, {{-99999, 5, 99999, 6}, 15},
  };
  // Op 14 serves a picture shown at its own size or exactly doubled, wherever it is placed: -256
  // to 768 is still 1024 wide. Any other size, even 319 rows instead of 320, needs op 15.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.rect[0] << "," << c.rect[1] << "," << c.rect[2] << "," << c.rect[3]);
    std::copy(std::begin(c.rect), std::end(c.rect), game_.pictureRect);
    game_.pictureGrey = 0;
    map_->ResetCaches();
    recorder_.Clear();
    // 640 tiles are 32 columns by 20 rows, which is the 512 by 320 view without the ring's spare
    // column and row.
    map_->DrawFrameZoomed(0, 0);
    // The 33rd column and 21st row stay empty, as they were.
    EXPECT_EQ(Blits(), 640u);
    // Brings the finished frame's lists back so CellListAt can read them. The second swap below
    // undoes it, so the next case starts from the usual state.
    std::swap(map_->lists, map_->previousLists);
    const TileListHead* head = map_->CellListAt(3, 2);
    ASSERT_NE(head->first, kNoNode);
    EXPECT_EQ(map_->Node(head->first).op, c.op);
    if (c.rect[2] == 512 && c.rect[3] == 320) {
      std::uint16_t tile[256] = {};
      map_->ComposeTile(tile, head->first, *map_->lists);
      // Tile (3, 2), pixel 17 is row 1, column 1 of the tile, so picture column 49 in row 33.
      EXPECT_EQ(tile[17], pixels[(2 * 16 + 1) * 512 + 3 * 16 + 1]);
    }
    std::swap(map_->lists, map_->previousLists);
  }
  // The picture is a local and must not stay reachable from the game after the test.
  game_.pictureView = nullptr;
}

// ---- Lines --------------------------------------------------------------------------------------

class LineTest : public SortedMapTest {
 protected:
  LineTest() {
    LoadSample();
    map_->BuildBaseLayer();
    table_[0] = 0x0421;
    table_[1] = 0x7C00;
  }
  // Lines are drawn over the ground (depth 100); pixels drawn by the op-22 nodes of the frame so
  // far.
  int LinePixels() {
    int pixels = 0;
    for (const auto& row : map_->lists->heads) {
      for (const TileListHead& head : row) {
        for (std::uint16_t list : {head.first, head.second}) {
          for (std::uint16_t n = list; n != kNoNode; n = map_->Node(n).next) {
            // The low five bits of count hold the pixels of one tile's piece of line; 16 of them
            // need the fifth bit. Both lists are searched because a line node can sit in either.
            if (map_->Node(n).op == 22) pixels += map_->Node(n).Source<LineRecord>()->count & 31;
          }
        }
      }
    }
    return pixels;
  }
  std::uint16_t table_[256] = {};
};

TEST_F(LineTest, LinesAreClippedToTheView) {
  // Wholly left of the view, and below it a line of no length: neither may draw a pixel.
  map_->DrawLine(TileVertex{-100, 5, 100, 0, 0, 0}, TileVertex{-10, 200, 100, 0, 0, 0}, 22, table_);
  EXPECT_EQ(LinePixels(), 0);
  map_->DrawLine(TileVertex{40, 40, 100, 0, 0, 0}, TileVertex{40, 40, 100, 0, 0, 0}, 22, table_);
  EXPECT_EQ(LinePixels(), 0);
  // Clipping has to cope with ends far outside. A flat line gives one pixel for each of the 512
  // columns, and the steep one further down one for each of the 320 rows.
  map_->DrawLine(TileVertex{-100000, 50, 100, 0, 0, 0}, TileVertex{100000, 60, 100, 0, 0, 0}, 22,
                 table_);
  EXPECT_EQ(LinePixels(), 512);
  map_->BuildBaseLayer();
  map_->DrawLine(TileVertex{30, -5000, 100, 0, 0, 0}, TileVertex{34, 5000, 100, 0, 0, 0}, 22,
                 table_);
  EXPECT_EQ(LinePixels(), 320);
}

TEST_F(LineTest, ALineAddsItsColoursSaturating) {
  map_->DrawLine(TileVertex{0, 5, 100, 0, 0, 0}, TileVertex{15, 5, 100, 0, 0x1E0, 0}, 22, table_);
  const TileListHead* head = map_->CellListAt(0, 0);
  std::uint16_t line = kNoNode;
  for (std::uint16_t list : {head->first, head->second}) {
    for (std::uint16_t n = list; n != kNoNode; n = map_->Node(n).next) {
      if (map_->Node(n).op == 22) line = n;
    }
  }
  ASSERT_NE(line, kNoNode);
  std::uint16_t tile[256];
  std::fill(tile, tile + 256, 0x7C00);
  // Cuts the line node off from its successors so that it alone is composed over the red tile,
  // then puts the saved node back so the list is whole again.
  const TileNode only = map_->Node(line);
  map_->lists->nodes[line].next = kNoNode;
  EXPECT_TRUE(map_->ComposeTile(tile, line, *map_->lists));
  map_->lists->nodes[line] = only;
  EXPECT_EQ(tile[5 * 16 + 0], 0x7C00 + 0x0021);  // red saturates, green and blue add
  EXPECT_EQ(tile[5 * 16 + 15], 0x7C00);          // the second colour, index 0x1E0
  EXPECT_EQ(tile[4 * 16 + 3], 0x7C00);
}

// ---- Actors -------------------------------------------------------------------------------------

class ActorNodeTest : public SortedMapTest {
 protected:
  // Pattern 0 uses all 16 cells. Pattern 1 leaves its first four, the left column, empty, which
  // lets a test tell the two apart by column. Emotion -1 means no balloon.
  ActorNodeTest() {
    LoadSample();
    for (int i = 0; i < 16; ++i) patterns_[0].cells[i] = static_cast<std::uint16_t>(i);
    for (int i = 0; i < 16; ++i)
      patterns_[1].cells[i] = i < 4 ? 0xFFFF : static_cast<std::uint16_t>(i);
    set_.Attach(chips_.data(), patterns_.data(), 16, 2);
    actor_ = Actor{};
    actor_.actorChips = &set_;
    actor_.markChips = &set_;
    actor_.Emotion = -1;
    actor_.DispPosX = 160;
    actor_.DispPosY = 96;
    actor_.DispPosZ = 40;
    map_->BuildBaseLayer();
  }
  // The depths of the op-5 and op-19 nodes in the cell's list.
  std::vector<int> SpriteDepths(std::int32_t x, std::int32_t y) {
    std::vector<int> depths;
    const TileListHead* head = map_->CellListAt(x, y);
    if (head == nullptr) return depths;
    for (std::uint16_t n = head->first; n != kNoNode; n = map_->Node(n).next) {
      if (map_->Node(n).op == 5 || map_->Node(n).op == 19) depths.push_back(map_->Node(n).depth);
    }
    return depths;
  }

  std::vector<SpriteChip> chips_ = std::vector<SpriteChip>(16);
  std::vector<ChipPattern> patterns_ = std::vector<ChipPattern>(2);
  ChipSet set_;
  Actor actor_{};
};

TEST_F(ActorNodeTest, BodiesBalloonsAndScreenFixedActors) {
  map_->PutActor(actor_);
  EXPECT_EQ(SpriteDepths(9, 6), (std::vector<int>{40}));
  // Status bit 0x2000 lifts the body from its own depth to 4096, and the balloon goes one above
  // it.
  actor_.Status = 0x2000;
  actor_.Emotion = 1;
  actor_.EmotionY = -64;
  map_->BuildBaseLayer();
  map_->PutActor(actor_);
  EXPECT_EQ(SpriteDepths(9, 6), (std::vector<int>{4096}));
  // The balloon's pattern has nothing in its first column.
  EXPECT_TRUE(SpriteDepths(9, 2).empty());
  // EmotionY -64 moves the balloon four tiles up, to row 2. The body fills rows 3 to 6, so
  // whatever is found here belongs to the balloon.
  EXPECT_EQ(SpriteDepths(10, 2), (std::vector<int>{4097}));
  // Placed against the screen: the scroll and the actor offset are added.
  auto* kindOne = ArenaNew<SortedTileMap>(-16, -16);
  kindOne->Init();
  kindOne->SetScroll(64, 32);
  kindOne->BuildBaseLayer();
  actor_.Status = 0x40;
  actor_.Emotion = -1;
  kindOne->PutActor(actor_);
  // Scroll (64, 32) and offset (-16, -16) add 48 and 16 to the actor's position: 208 / 16 - 1 is
  // column 12 and 112 / 16 is row 7.
  const TileListHead* head = kindOne->CellListAt((160 + 48) / 16 - 1, (96 + 16) / 16);
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->first, kNoNode);
  EXPECT_EQ(kindOne->Node(head->first).depth, 40);
}

TEST_F(ActorNodeTest, ShadowsSkipLowGroundAndCellsWithoutShadow) {
  game_.actorChips = &set_;
  actor_.ShadowPtn = 0;
  // ShadowZ counts in steps of 16, so 3 matches a height of 48 and the 1 under column 10 is lower
  // ground, which gets no shadow. Column 12 has the right height but is ruled out by cell flag
  // 0x10.
  actor_.DispPosZ = 48;
  actor_.ShadowZ[0] = 1;
  actor_.ShadowZ[1] = 3;
  actor_.ShadowZ[2] = 3;
  map_->Cell(12, 6).cellFlags |= 0x10;
  map_->PutActorShadow(actor_, 0);
  EXPECT_TRUE(SpriteDepths(10, 6).empty());
  EXPECT_EQ(SpriteDepths(11, 6), (std::vector<int>{48}));
  EXPECT_TRUE(SpriteDepths(12, 6).empty());
  // Off the cell grid: two chips a tile, two rows.
  map_->BuildBaseLayer();
  actor_.DispPosX = 168;
  actor_.DispPosZ = 52;
  map_->PutActorShadow(actor_, 0);
  const TileListHead* head = map_->CellListAt(11, 6);
  ASSERT_NE(head, nullptr);
  int chained = 0;
  for (std::uint16_t n = head->first; n != kNoNode; n = map_->Node(n).next) {
    if (map_->Node(n).op == 5) ++chained;
  }
  EXPECT_EQ(chained, 2);
  EXPECT_EQ(SpriteDepths(11, 7), (std::vector<int>{48 - 15, 48 - 15}));
}

TEST_F(ActorNodeTest, TheHotActorMarkIsPutOnceAndCleared) {
  std::vector<ChipPattern> marks(0x74);
  // All the patterns are filled, so the mark shows up whichever of them is chosen.
  for (ChipPattern& pattern : marks) {
    for (int i = 0; i < 16; ++i) pattern.cells[i] = static_cast<std::uint16_t>(i);
  }
  ChipSet markSet;
  markSet.Attach(chips_.data(), marks.data(), 16, 0x74);
  game_.markChips = &markSet;
  // Names the actor added next, which takes slot 0. Drawing the frame uses the request up and sets
  // it to -1, so the mark has to be asked for again each frame.
  game_.hotActor = 0;
  EXPECT_EQ(game_.AddActor(ActorDescriptor{10, 6, 2, 0, 0, 0, 0, 0}, false), 1);
  Actor& hot = game_.state->Actor[0];
  hot.DispPosX = 160;
  hot.DispPosY = 88;
  Frame();
  EXPECT_EQ(game_.hotActor, -1);
  // The frame's lists are the previous ones now.
  std::swap(map_->lists, map_->previousLists);
  EXPECT_FALSE(SpriteDepths(9, 6).empty());
  // The mark has depth 4097, so it is last in the list and is drawn over the body.
  EXPECT_EQ(SpriteDepths(9, 6).back(), 4097);
  std::swap(map_->lists, map_->previousLists);
}

}  // namespace
}  // namespace maptest
