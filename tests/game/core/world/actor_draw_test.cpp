// Actor drawing: the draw list, sprites with their cover, texture patterns, balloons, shadows,
// the mark under the pointer and the overlay sprites.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "tests/game/core/world/actor_fixture.h"

namespace actortest {
namespace {

using qrvtest::Int;
using qrvtest::Ptr;

// Byte offset of the cover word that the bottom-left cell of a pattern reads.
constexpr std::int64_t kCell0Cover = 48 * 5 * 2;

class DrawTest : public ActorTest {
 protected:
  DrawTest() {
    // Naming the two fixed cover tables lets a recorded cover pointer be compared as a table name
    // plus a byte offset.
    recorder_.AddBase("clear", kClearCover, sizeof kClearCover);
    recorder_.AddBase("clip", PatternClipCover, sizeof PatternClipCover);
  }

  // An actor drawn at screen (sx, sy) with scroll (0, 0).
  Actor& AddAt(std::int32_t sx, std::int32_t sy, std::int32_t status = 0) {
    Actor& a = Add(1, 1, 1, 0, 3);
    a.Status = status;
    // The screen x is DispPosX + 16 less the scroll, and the sprite itself is drawn 16 to the left
    // of that. An actor added at 200 is therefore expected at x 184.
    a.DispPosX = sx - 16;
    a.DispPosY = sy - 16;
    a.DispPosZ = 16;
    a.DispPtnNo = 3;
    // The drawing passes go through the draw list, so it is rebuilt for each added actor.
    game_.BuildDrawList();
    return a;
  }

  std::vector<ChipDraw> DrawsOf(const std::string& set) const {
    std::vector<ChipDraw> kept;
    for (const ChipDraw& draw : Draws()) {
      if (draw.set == set) kept.push_back(draw);
    }
    return kept;
  }
};

TEST_F(DrawTest, BuildAndSortTheDrawList) {
  Actor& a = Add(1, 1, 1);
  Actor& b = Add(1, 1, 1);
  Actor& c = Add(1, 1, 1);
  a.SortKey = 30;
  b.SortKey = 10;
  c.SortKey = 20;
  // Building keeps the order of the actor table. SortDrawList puts the smallest SortKey first,
  // SortDrawListBack the largest.
  game_.BuildDrawList();
  EXPECT_EQ(game_.drawList[0], &a);
  game_.SortDrawList();
  EXPECT_EQ(game_.drawList[0], &b);
  EXPECT_EQ(game_.drawList[1], &c);
  EXPECT_EQ(game_.drawList[2], &a);
  game_.SortDrawListBack();
  EXPECT_EQ(game_.drawList[0], &a);
  EXPECT_EQ(game_.drawList[1], &c);
  EXPECT_EQ(game_.drawList[2], &b);
}

TEST_F(DrawTest, AnActorAtTheOriginIsNeverDrawn) {
  Actor& a = AddAt(200, 200, 0x1);
  a.ShadowZ[0] = a.ShadowZ[1] = a.ShadowZ[2] = 1;
  a.DispPosZ = 32;
  // A position of all zeros counts as not being on the map, whatever the display position says. A
  // single coordinate other than 0, set below, is enough to bring the actor back.
  a.X = a.Y = a.Z = 0;
  game_.DrawActorsFiltered(&dc_, 0, 0x82, 0);
  game_.DrawActorsMatching(&dc_, 0, 0x82);
  EXPECT_TRUE(Draws().empty());
  a.Z = 1;
  game_.DrawActorsFiltered(&dc_, 0, 0x82, 0);
  game_.DrawActorsMatching(&dc_, 0, 0x82);
  // DrawActorsFiltered gives the shadow: DispPosX is 184, which is no multiple of 16, so it takes
  // three columns. DrawActorsMatching gives the one sprite.
  EXPECT_EQ(DrawsOf("common").size(), 3u);
  EXPECT_EQ(DrawsOf("actor").size(), 1u);
}

TEST_F(DrawTest, DrawActorsMatchingFiltersByStatus) {
  AddAt(100, 100, 0x2);
  AddAt(150, 100, 0x80);
  AddAt(200, 100, 0x100);
  // An actor passes when Status & mask equals the value. 0x2 and 0x80 each have a bit in 0x82,
  // while 0x100 gives 0 and is drawn.
  game_.DrawActorsMatching(&dc_, 0, 0x82);
  const std::vector<ChipDraw> draws = DrawsOf("actor");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].x, 200 - 16);
}

TEST_F(DrawTest, ThePatternWindowEdges) {
  struct Edge {
    std::int32_t sx, sy;
    bool drawn;
  };
  // Both ends of the window are exclusive: x must lie between -32 and 544, y between 0 and 384.
  const Edge edges[] = {{-32, 200, false}, {-31, 200, true}, {543, 200, true}, {544, 200, false},
                        {200, 0, false},   {200, 1, true},   {200, 383, true}, {200, 384, false}};
  for (const Edge& e : edges) {
    // Both counts go back to zero, so each edge is tested with just its own actor.
    game_.actorCount = 0;
    State().ActorCount = 0;
    Actor& b = AddAt(e.sx, e.sy);
    recorder_.Clear();
    game_.DrawActor(&dc_, b);
    EXPECT_EQ(DrawsOf("actor").size(), e.drawn ? 1u : 0u) << e.sx << "," << e.sy;
  }
}

TEST_F(DrawTest, AScreenFixedActorIgnoresTheScroll) {
  Actor& a = AddAt(200, 150, 0x40);
  game_.sceneKind = 1;
  a.spriteCover = nullptr;
  for (const POINT scroll : {POINT{0, 0}, POINT{300, 100}}) {
    map_.SetScroll(scroll.x, scroll.y);
    recorder_.Clear();
    game_.DrawActor(&dc_, a);
    const std::vector<ChipDraw> draws = DrawsOf("actor");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].x, 200 - 16);
    EXPECT_EQ(draws[0].y, 150);
    // The place on screen is fixed, but the cover is laid out on the map, so its shift still
    // follows the scroll: 184 & 15 = 8 without scroll, and (184 + 300) & 15 = 4 with it.
    EXPECT_EQ(draws[0].shift, (184 + scroll.x) & 15);
  }
}

TEST_F(DrawTest, TheBalloonHasAWindowOfItsOwn) {
  Actor& a = AddAt(2000, 200);
  a.Emotion = 9;
  // The offset brings the balloon to 2000 - 1800 = 200, inside the window, although its actor is
  // far outside. The window check is made for each of them separately.
  a.EmotionX = -1800;
  a.EmotionY = -10;
  a.EmotionBlend = 12;
  game_.DrawActor(&dc_, a);
  EXPECT_TRUE(DrawsOf("actor").empty());
  std::vector<ChipDraw> marks = DrawsOf("mark");
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].entry, "DrawChipA");
  EXPECT_EQ(marks[0].chip, 9);
  EXPECT_EQ(marks[0].x, 200 - 16);
  EXPECT_EQ(marks[0].y, 190);
  EXPECT_EQ(marks[0].cover, Ptr("clear", kCell0Cover));
  EXPECT_EQ(marks[0].shift, 0);
  EXPECT_EQ(marks[0].rest, (std::vector<CallArg>{Int(12)}));

  recorder_.Clear();
  a.DispPosX = 200;
  // Now the other way round: the actor stands at 216 and its balloon at 2016.
  a.EmotionX = 1800;
  game_.DrawActor(&dc_, a);
  EXPECT_EQ(DrawsOf("actor").size(), 1u);
  EXPECT_TRUE(DrawsOf("mark").empty());
}

TEST_F(DrawTest, CoverRowsFromTheFrontBitTheSyncActorAndTheCache) {
  map_.cover = &cover_;
  Actor& a = AddAt(200, 200);
  Actor& b = AddAt(300, 200);
  NameCaches(a, "a");
  NameCaches(b, "b");

  // The front bit 0x2000 takes the clear cover without asking the map.
  b.Status = 0x2000;
  game_.DrawActor(&dc_, b);
  EXPECT_EQ(DrawsOf("actor").at(0).cover, Ptr("clear", kCell0Cover));
  EXPECT_TRUE(cover_.calls.empty());

  recorder_.Clear();
  // With 0x40000 the actor borrows the sprite cover of the actor that SyncActor names, here a. Its
  // own 0x80000 is dropped, because a has no cover images yet.
  b.Status = 0x40000 | 0x80000;
  b.SyncActor = 0;
  game_.DrawActor(&dc_, b);
  EXPECT_EQ(DrawsOf("actor").at(0).cover, Ptr("a.sprite", kCell0Cover));
  EXPECT_EQ(b.Status, 0x40000);
  EXPECT_TRUE(cover_.calls.empty());

  // A SyncActor that names no actor lends no cover.
  for (std::int32_t sync : {-1, 128, 40}) {
    recorder_.Clear();
    b.SyncActor = sync;
    game_.DrawActor(&dc_, b);
    EXPECT_EQ(DrawsOf("actor").at(0).cover, Ptr("clear", kCell0Cover)) << sync;
  }

  recorder_.Clear();
  cover_.needsCover = true;
  cover_.imageColour = 0x1234;
  // The first frame asks for the cover images and whether they are needed; the next two reuse that
  // answer. The mask is built again in each frame, since it depends on the exact x.
  for (int frame = 0; frame < 3; ++frame) game_.DrawActor(&dc_, a);
  EXPECT_EQ(DrawsOf("actor").at(0).cover, Ptr("a.sprite", kCell0Cover));
  // x 184: cell 11; y 184; level 16 - 16.
  EXPECT_EQ(cover_.calls,
            (std::vector<std::string>{"DrawCover 11,184,0", "NeedsCover 11,184,0",
                                      "BuildCoverMask 184,184,0", "BuildCoverMask 184,184,0",
                                      "BuildCoverMask 184,184,0"}));
  // The bit records that the cover is needed, so later frames know it without asking again.
  EXPECT_EQ(a.Status & 0x80000, 0x80000);
  // The cover images come with the sprite as its overlay.
  const ChipDraw covered = DrawsOf("actor").at(0);
  EXPECT_EQ(covered.entry, "DrawChipC");
  // The images are 80 pixels wide and the bottom-left cell starts at row 48. The offset is 48 * 80
  // + 8 = 3848 pixels: two bytes each among the colours, one among the weights.
  const std::int64_t overlay = 16 * 3 * 80 + (184 & 15);
  EXPECT_EQ(covered.rest,
            (std::vector<CallArg>{Ptr("colours", overlay * 2), Ptr("weights", overlay)}));

  cover_.calls.clear();
  // The fake would now answer no, but moving one pixel to the right keeps cell column 11 and row
  // 184. The cached yes still holds, and just the mask is rebuilt for x 185.
  cover_.needsCover = false;
  a.DispPosX += 1;  // the same cell column and pixel row
  game_.DrawActor(&dc_, a);
  EXPECT_EQ(cover_.calls, (std::vector<std::string>{"BuildCoverMask 185,184,0"}));
  cover_.calls.clear();
  // Another pixel row does end the cache's validity. The fresh answer is no, so the mask isn't
  // built and the bit is cleared.
  a.DispPosY += 1;
  game_.DrawActor(&dc_, a);
  EXPECT_EQ(cover_.calls, (std::vector<std::string>{"DrawCover 11,185,0", "NeedsCover 11,185,0"}));
  EXPECT_EQ(a.Status & 0x80000, 0);
}

TEST_F(DrawTest, TheCoverImagesOnlyInSceneKindZeroAndNotInFront) {
  map_.cover = &cover_;
  Actor& a = AddAt(200, 200);
  a.spriteCover = nullptr;
  // The bit 0x80000 is set by hand in both cases, to show that it alone doesn't bring in the cover
  // images: the front bit wins here, scene kind 1 below.
  a.Status = 0x80000 | 0x2000;
  game_.DrawActor(&dc_, a);
  a.Status = 0x80000;
  game_.sceneKind = 1;
  game_.DrawActor(&dc_, a);
  EXPECT_TRUE(cover_.calls.empty());
  for (const ChipDraw& draw : DrawsOf("actor")) EXPECT_EQ(draw.entry, "DrawChip");
}

void SwapRedAndBlue(ScreenRecord*, std::uint16_t* pixels, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint16_t p = pixels[i];
    // Exchanges the two outer five-bit fields and keeps the middle one, so 0x7C00 becomes 0x001F.
    // A missing conversion is therefore visible.
    pixels[i] = static_cast<std::uint16_t>(((p >> 10) & 0x1F) | (p & 0x3E0) | ((p & 0x1F) << 10));
  }
}

TEST_F(DrawTest, TheFillColourIsConvertedAndKeepsItsLevel) {
  ScreenTable.ConvertPixel = &SwapRedAndBlue;
  Actor& a = AddAt(200, 200);
  a.Color = 0x00100000 | 0x7C00;
  a.Blend = 0;
  game_.DrawActor(&dc_, a);
  const ChipDraw draw = DrawsOf("actor").at(0);
  EXPECT_EQ(draw.entry, "DrawChipF");
  EXPECT_EQ(draw.rest, (std::vector<CallArg>{Int(0x00100000 | 0x1F)}));
  // Just the value handed to the call is converted. Storing it back in the actor would convert it
  // again in the next frame.
  EXPECT_EQ(a.Color, 0x00100000 | 0x7C00);
}

TEST_F(DrawTest, ATexturePatternIsMaskedByTheSprite) {
  Actor& a = AddAt(200, 200);
  a.ChipLine = 1;
  a.DispPtnNo = 3;
  a.textureChips = &textureSet_.set;
  a.TexturePtnNo = 5;
  a.TextureChipLine = 2;
  a.TextureBlend = 7;
  a.Color = 0x00100000;
  game_.DrawActor(&dc_, a);
  const std::vector<ChipDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].set, "actor");
  EXPECT_EQ(draws[0].chip, 16 + 3);
  EXPECT_EQ(draws[1].set, "texture");
  EXPECT_EQ(draws[1].entry, "DrawChipAM");
  EXPECT_EQ(draws[1].chip, 32 + 5);
  // The second draw gets the sprite's own chip as its mask, given as a byte offset into the
  // actor's set, so the texture shows only within the sprite's shape.
  EXPECT_EQ(draws[1].rest, (std::vector<CallArg>{
                               Int(7), Ptr("actor", (16 + 3) * std::int64_t{sizeof(SpriteChip)})}));
}

// ---- Shadows ----------------------------------------------------------------------------------

// The 16 rows of five cover words each chip call was given.
std::vector<std::array<std::uint16_t, 80>> capturedCovers;

void CaptureCover(const std::uint16_t* cover) {
  std::array<std::uint16_t, 80> rows{};
  // The words are copied during the call, so the test doesn't rely on the drawing code keeping its
  // cover buffer unchanged afterwards.
  for (int i = 0; i < 80; ++i) rows[static_cast<std::size_t>(i)] = cover[i];
  capturedCovers.push_back(rows);
}

void CaptureDrawChip(LockInfo*, std::int32_t, std::int32_t, const SpriteChip*,
                     const std::uint16_t* cover, std::int32_t) {
  CaptureCover(cover);
}

class ShadowTest : public DrawTest {
 protected:
  ShadowTest() {
    // The captured rows are global, because a function in the screen table can't carry a pointer
    // to the test.
    capturedCovers.clear();
    MapCell ground{};
    // Flat ground of height 1 everywhere matches the floor level that Shadowed puts in the actor's
    // cache by default.
    ground.height = 1;
    ground.levelMask = 1;
    map_.FillCells(ground);
  }

  // A shadowed actor whose floor cache says level f under all three columns.
  Actor& Shadowed(std::int32_t dispX, std::int32_t f = 1) {
    Actor& a = AddAt(200, 200, 0x1);
    // Replaces the display position from AddAt, so the height above the floor is known: 32 + 160
    // is the base that the shadow's y is worked out from.
    a.DispPosX = dispX;
    a.DispPosY = 160;
    a.DispPosZ = 32;
    for (std::int32_t& z : a.ShadowZ) z = f;
    return a;
  }
};

TEST_F(ShadowTest, AnAlignedShadowTakesTwoColumns) {
  game_.sceneKind = 1;
  // A shadow is 32 pixels wide. At 160 it fills two map columns exactly; at 163 it reaches three
  // pixels into a third.
  for (const auto& [x, columns] : {std::pair{160, 2u}, std::pair{163, 3u}}) {
    game_.actorCount = 0;
    State().ActorCount = 0;
    Actor& a = Shadowed(x);
    a.spriteCover = nullptr;
    a.shadowStrip = nullptr;
    recorder_.Clear();
    map_.calls.clear();
    game_.DrawActorsFiltered(&dc_, 0, 0x82, 0);
    const std::vector<ChipDraw> draws = DrawsOf("common");
    ASSERT_EQ(draws.size(), columns) << x;
    for (const ChipDraw& draw : draws) {
      EXPECT_EQ(draw.chip, 8);
      // ry = 32 + 160 - 16.
      EXPECT_EQ(draw.x, 16 + x - 16);
      EXPECT_EQ(draw.y, 16 + 176);
      EXPECT_EQ(draw.shift, x & 15);
    }
    // The first cell asked is the one under the shadow's left end: 160 / 16 and 163 / 16 both give
    // column 10, and 176 / 16 gives row 11.
    EXPECT_EQ(map_.calls.front(), "CellAt 10,11");
  }
}

TEST_F(ShadowTest, TheColumnMaskWords) {
  ScreenTable.DrawChip = &CaptureDrawChip;
  game_.sceneKind = 1;
  Actor& a = Shadowed(160);
  a.spriteCover = nullptr;
  a.shadowStrip = nullptr;
  struct Words {
    std::int32_t o, k;
    std::uint16_t w1, w2, w3;
  };
  // The shadow starts o pixels into its first column, and k is the column being drawn. Column k
  // has the word 0, and the others have a set bit for each shadow pixel to hold back: 16 - o low
  // bits in the first, 16 in the second, o high bits in the third. With o 1 and k 1 that is
  // 0x7FFF, 0x0000, 0x8000.
  const Words table[] = {
      {0, 0, 0x0000, 0xFFFF, 0x0000},  {0, 1, 0xFFFF, 0x0000, 0x0000},
      {1, 0, 0x0000, 0xFFFF, 0x8000},  {1, 1, 0x7FFF, 0x0000, 0x8000},
      {1, 2, 0x7FFF, 0xFFFF, 0x0000},  {15, 0, 0x0000, 0xFFFF, 0xFFFE},
      {15, 1, 0x0001, 0x0000, 0xFFFE}, {15, 2, 0x0001, 0xFFFF, 0x0000},
  };
  for (const Words& w : table) {
    capturedCovers.clear();
    a.DispPosX = 160 + w.o;
    game_.DrawShadowColumn(&dc_, a, w.k, 8, 0);
    ASSERT_EQ(capturedCovers.size(), 1u) << w.o << "," << w.k;
    for (int r = 0; r < 16; ++r) {
      const std::uint16_t* row = capturedCovers[0].data() + r * 5;
      // The outer words are always masked, since the shadow never reaches beyond three columns.
      EXPECT_EQ(row[0], 0xFFFF);
      EXPECT_EQ(row[1], w.w1) << w.o << "," << w.k;
      EXPECT_EQ(row[2], w.w2) << w.o << "," << w.k;
      EXPECT_EQ(row[3], w.w3) << w.o << "," << w.k;
      EXPECT_EQ(row[4], 0xFFFF);
    }
  }
}

TEST_F(ShadowTest, ShadowsThatAreNotDrawn) {
  Actor& a = Shadowed(163);
  // The last argument 1 turns the shadows off for the whole pass.
  game_.DrawActorsFiltered(&dc_, 0, 0x82, 1);
  EXPECT_TRUE(DrawsOf("common").empty());
  // The flag 0x10 on a cell suppresses the shadow column above it. Cell (11, 11) lies under column
  // 1, as column 0 is over cell 10; the last check shows that column 0 is still drawn.
  map_.Cell(11, 11).cellFlags = 0x10;
  game_.DrawShadowColumn(&dc_, a, 1, 8, 0);
  EXPECT_TRUE(DrawsOf("common").empty());
  // With mask 0 the masked status is 0 and can't equal the value 1, so no actor passes.
  game_.DrawActorsFiltered(&dc_, 1, 0, 0);
  EXPECT_TRUE(DrawsOf("common").empty());
  game_.DrawShadowColumn(&dc_, a, 0, 8, 0);
  EXPECT_EQ(DrawsOf("common").size(), 1u);
}

TEST_F(ShadowTest, TheStripCacheKeepsFiveEntries) {
  map_.cover = &cover_;
  Actor& a = Shadowed(163);
  ShadowStripCache& cache = *a.shadowStrip;
  game_.LookupShadowStrip(a, 1, 2, 3);
  // The same key again is a hit, which is why the map is asked just once below.
  game_.LookupShadowStrip(a, 1, 2, 3);
  EXPECT_EQ(cover_.calls,
            (std::vector<std::string>{"DrawCoverStrip 1,2,3,1", "NeedsCoverSmall 1,2,3"}));
  EXPECT_EQ(cache.entries[0].x, 1);
  EXPECT_EQ(cache.entries[0].age, 0u);
  // Age 0 is the strip used last and the highest age is replaced next. After the two lookups the
  // ages are 0, 4, 3, 2, 1, so the new keys go to entries 1, 2, 3, 4 and then 0.
  for (int r = 1; r < 5; ++r) EXPECT_EQ(cache.entries[r].age, static_cast<std::uint32_t>(5 - r));
  // Each new key replaces the oldest.
  for (std::int32_t n = 0; n < 5; ++n) {
    ShadowStripEntry* entry = game_.LookupShadowStrip(a, 10 + n, 0, 0);
    EXPECT_EQ(entry, &cache.entries[(n + 1) % 5]) << n;
  }
  EXPECT_EQ(cache.entries[0].x, 14);
  // Entry 0 took the last key, 14. Entry 1 took the first of the five, 10, and is now the oldest.
  EXPECT_EQ(cache.entries[0].age, 0u);
  EXPECT_EQ(cache.entries[1].age, 4u);
  EXPECT_EQ(cache.entries[4].age, 1u);
}

TEST_F(ShadowTest, ACoveredStripBringsItsImagesAndRows) {
  // A lambda without captures converts to the table's function pointer, so it reports through the
  // global vector.
  ScreenTable.DrawChipC = [](LockInfo*, std::int32_t, std::int32_t, const SpriteChip*,
                             const std::uint16_t* cover, std::int32_t, const std::uint16_t*,
                             const std::uint8_t*) { CaptureCover(cover); };
  map_.cover = &cover_;
  cover_.needsCoverSmall = true;
  cover_.stripWord = 0x0101;
  Actor& a = Shadowed(163, 2);
  game_.DrawShadowColumn(&dc_, a, 0, 8, 0);
  // ry = 32 + 160 - 32; level 2 * 16 - 16.
  EXPECT_EQ(cover_.calls,
            (std::vector<std::string>{"DrawCoverStrip 10,160,16,1", "NeedsCoverSmall 10,160,16",
                                      "DrawChipRow 163,160,16"}));
  ASSERT_EQ(capturedCovers.size(), 1u);
  // The strip's cover word is combined with the column mask by OR. At 163 the shift is 3, so
  // column 0 has the masks 0x0000, 0xFFFF and 0xE000; 0x0101 adds its two bits to the first and
  // third and changes nothing in the second.
  EXPECT_EQ(capturedCovers[0][1], 0x0000 | 0x0101);
  EXPECT_EQ(capturedCovers[0][2], 0xFFFF);
  EXPECT_EQ(capturedCovers[0][3], (0xE000 | 0x0101));

  // Goes back to the recording table, because the capture above drops the colours and weights that
  // the next check needs.
  ScreenTable = recorder_.Table();
  recorder_.Clear();
  game_.DrawShadowColumn(&dc_, a, 0, 8, 0);
  const ChipDraw draw = DrawsOf("common").at(0);
  EXPECT_EQ(draw.entry, "DrawChipC");
  // Row 48 of the 80 pixel wide images plus the shift 163 & 15 = 3, which is 3843.
  const std::int64_t overlay = 48 * 80 + 3;
  EXPECT_EQ(draw.rest,
            (std::vector<CallArg>{Ptr("colours", overlay * 2), Ptr("weights", overlay)}));
}

TEST_F(ShadowTest, AShadowAboveTheMapReadsARowFromTheBottom) {
  Actor& a = Shadowed(163, 1);
  a.DispPosY = -56;
  // -40 / 16 is rounded down to row -3, and the lookup wraps that to 97, which is -3 + 100. Column
  // 1 of a shadow at 163 is map column 11.
  a.DispPosZ = 32;  // ry = -56 + 32 - 16 = -40
  map_.calls.clear();
  game_.DrawShadowColumn(&dc_, a, 1, 8, 0);
  ASSERT_FALSE(map_.calls.empty());
  EXPECT_EQ(map_.calls[0], "CellAt 11,97");
}

// ---- The mark under the pointer -----------------------------------------------------------------

TEST_F(DrawTest, TheMarkAnimatesEveryEightFrames) {
  AddAt(200, 200);
  // The pattern is 0x70 plus the time divided by 2048, modulo 4: 2047 still gives 0x70, 6144 gives
  // 0x73 and 8192 starts over.
  for (const auto& [time, pattern] :
       {std::pair{0u, 0x70}, std::pair{2047u, 0x70}, std::pair{2048u, 0x71}, std::pair{6144u, 0x73},
        std::pair{8192u, 0x70}}) {
    recorder_.Clear();
    State().Time = time;
    game_.DrawActorMark(&dc_, 0);
    const std::vector<ChipDraw> draws = DrawsOf("mark");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].entry, "DrawChip");
    EXPECT_EQ(draws[0].chip, pattern) << time;
    EXPECT_EQ(draws[0].y, 208);
  }
}

// ---- Overlays ---------------------------------------------------------------------------------

class OverlayTest : public DrawTest {
 protected:
  OverlaySprite Sprite(std::uint32_t flags, std::int32_t x, std::int32_t y, std::int32_t chip) {
    OverlaySprite sprite{};
    sprite.flags = flags;
    sprite.x = x;
    sprite.y = y;
    // The z turns up as the last number of the small cover calls, so those tests can see that it
    // is passed on.
    sprite.z = 7;
    sprite.chip = chip;
    sprite.chipSet = &actorSet_.set;
    return sprite;
  }
};

TEST_F(OverlayTest, AFifthArrayIsNeverDrawn) {
  OverlaySprite arrays[5][1];
  for (int i = 0; i < 5; ++i) {
    arrays[i][0] = Sprite(0, 100 + i, 100, i);
    game_.AddOverlay1(arrays[i], 1);
  }
  game_.DrawOverlays1(&dc_);
  // The second group is drawn as well, which shows that the fifth array didn't end up there: a
  // group has four places, and adding to a full one does nothing.
  game_.DrawOverlays2(&dc_);
  const std::vector<ChipDraw> draws = DrawsOf("actor");
  ASSERT_EQ(draws.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(draws[static_cast<std::size_t>(i)].chip, i);
}

TEST_F(OverlayTest, RemoveOverlayEmptiesTheFirstListHoldingTheArray) {
  OverlaySprite a[1] = {Sprite(0, 100, 100, 1)};
  OverlaySprite b[1] = {Sprite(0, 100, 100, 2)};
  OverlaySprite stranger[1] = {};
  game_.AddOverlay1(a, 1);
  game_.AddOverlay1(b, 1);
  game_.AddOverlay2(b, 1);
  // Neither an array that was never added nor a null pointer may change a list.
  game_.RemoveOverlay(stranger);
  game_.RemoveOverlay(nullptr);
  EXPECT_EQ(game_.overlayLists1[0], a);
  EXPECT_EQ(game_.overlayLists1[1], b);
  EXPECT_EQ(game_.overlayLists2[0], b);
  // b is in both groups. The first group is searched first and just that one match is removed, so
  // the entry in the second stays.
  game_.RemoveOverlay(b);
  EXPECT_EQ(game_.overlayLists1[1], nullptr);
  EXPECT_EQ(game_.overlayCounts1[1], 0);
  EXPECT_EQ(game_.overlayLists2[0], b);
  // The freed place is the first one taken again, even for an array that is already in the list.
  game_.AddOverlay1(a, 1);
  EXPECT_EQ(game_.overlayLists1[1], a);
}

TEST_F(OverlayTest, ClearOverlaySpriteKeepsTheSpare) {
  OverlaySprite sprite = Sprite(7, 1, 2, 3);
  sprite.alpha = 4;
  // A reset that assigned a fresh sprite over the whole struct would lose this value.
  sprite.spare = 99;
  OverlaySprite& cleared = Game::ClearOverlaySprite(sprite);
  EXPECT_EQ(&cleared, &sprite);
  EXPECT_EQ(sprite.flags, 0u);
  EXPECT_EQ(sprite.x, 0);
  EXPECT_EQ(sprite.y, 0);
  EXPECT_EQ(sprite.z, 0);
  EXPECT_EQ(sprite.chip, 0);
  EXPECT_EQ(sprite.alpha, 0);
  EXPECT_EQ(sprite.chipSet, nullptr);
  EXPECT_EQ(sprite.spare, 99);
}

TEST_F(OverlayTest, PositionsAndTheSingleChipWindow) {
  map_.SetScroll(40, 10);
  // Flag 1 hides a sprite. Flag 2 makes its position a map position: 100 - 40 + 16 = 76 and 50 -
  // 10 + 16 = 56. Without flags x and y are used as they stand, and x has to be greater than 0, so
  // the third sprite is left out and the fourth is drawn.
  OverlaySprite sprites[] = {Sprite(1, 100, 100, 1), Sprite(2, 100, 50, 2), Sprite(0, 0, 20, 3),
                             Sprite(0, 1, 20, 4)};
  void* const top = ArenaTop();
  game_.DrawOverlay(&dc_, sprites, 4);
  // The same top before and after means that drawing gives back whatever it takes from the arena.
  EXPECT_EQ(ArenaTop(), top);
  const std::vector<ChipDraw> draws = DrawsOf("actor");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].chip, 2);
  EXPECT_EQ(draws[0].x, 76);
  EXPECT_EQ(draws[0].y, 56);
  EXPECT_EQ(draws[0].cover, Ptr("clear"));
  EXPECT_EQ(draws[1].chip, 4);
  EXPECT_EQ(draws[1].x, 1);
}

TEST_F(OverlayTest, CoveredSpritesAskTheMapForSmallCover) {
  // The negative scroll brings a sprite with a negative map x onto the screen, so the cover
  // arithmetic is tried below zero too.
  map_.SetScroll(-100, 0);
  OverlaySprite sprites[] = {Sprite(6, -5, 100, 1), Sprite(6, 37, 100, 2)};
  game_.DrawOverlay(&dc_, sprites, 2);
  std::vector<ChipDraw> draws = DrawsOf("actor");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].cover, Ptr("clear"));
  EXPECT_EQ(draws[0].shift, 0);
  // Without a cover object on the map, flag 4 falls back to the clear cover and shift 0.
  EXPECT_TRUE(cover_.calls.empty());

  map_.cover = &cover_;
  recorder_.Clear();
  void* const top = ArenaTop();
  game_.DrawOverlay(&dc_, sprites, 2);
  EXPECT_EQ(ArenaTop(), top);
  // The cell is x / 16 truncated toward zero, so -5 gives 0 and 37 gives 2. The shifts are the low
  // four bits of x: -5 & 15 = 11 and 37 & 15 = 5.
  EXPECT_EQ(cover_.calls,
            (std::vector<std::string>{"DrawCoverSmall 0,100,7", "DrawCoverSmall 2,100,7"}));
  draws = DrawsOf("actor");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].shift, 11);
  EXPECT_EQ(draws[1].shift, 5);
  EXPECT_NE(draws[0].cover, Ptr("clear"));
}

// ---- A field frame ----------------------------------------------------------------------------

TEST_F(DrawTest, AFieldFrameDrawsWalkingActorsSorted) {
  game_.sceneKind = 1;
  // The callback plays the part of the map's frame: the list is sorted first, then come the
  // shadows and after them the sprites, so no shadow lies over a sprite.
  map_.onDrawFrame = [this](std::int32_t value, std::int32_t mask) {
    game_.SortDrawList();
    game_.DrawActorsFiltered(&dc_, value, mask, 0);
    game_.DrawActorsMatching(&dc_, value, mask);
  };
  map_.probeHeight = [](std::int32_t, std::int32_t, std::int32_t) { return 1; };
  // Three actors walking right, the lower ones on screen first in the table.
  Actor* walkers[3];
  for (int i = 0; i < 3; ++i) {
    // The rows are 12, 10 and 8, and the pattern number equals the index. The draw order wanted
    // below is thus the reverse of the table, and the chip tells which actor was drawn.
    walkers[i] = &Add(static_cast<std::uint16_t>(5), static_cast<std::uint16_t>(12 - 2 * i), 1, 0x1,
                      static_cast<std::uint16_t>(i));
    walkers[i]->X = 6;
    // Each actor walks from column 5 to 6, which is 16 pixels in 2048 units of time.
    walkers[i]->Interval = 2048;
  }
  game_.BuildDrawList();
  for (std::uint32_t time : {0u, 1024u, 2048u}) {
    State().Time = time;
    recorder_.Clear();
    // Has to run before the frame is drawn, as it works out the display positions for the time
    // just set.
    game_.UpdateActors();
    game_.DrawFrame(0, 0x82);
    const std::vector<ChipDraw> sprites = DrawsOf("actor");
    ASSERT_EQ(sprites.size(), 3u) << time;
    // The higher rows first: actor 2, 1, 0.
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(sprites[static_cast<std::size_t>(n)].chip, 2 - n);
      const std::int32_t dispX = 80 + static_cast<std::int32_t>(time) * 16 / 2048;
      EXPECT_EQ(sprites[static_cast<std::size_t>(n)].x, 16 + dispX - 16) << time;
    }
    // At 1024 the actors are half way, at 88, which is no multiple of 16: three shadows of three
    // columns. At 80 and 96 they are aligned and take two columns each.
    EXPECT_EQ(DrawsOf("common").size(), time == 1024 ? 9u : 6u) << time;
  }
}

}  // namespace
}  // namespace actortest
