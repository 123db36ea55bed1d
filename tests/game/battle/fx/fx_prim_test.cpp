/*
 * Checks the effect shapes that are drawn as indexed triangles: the defaults, blending and texture
 * choice of the basic shape, then the disc of 64 vertices and the ring. Drawing goes through a
 * recording screen, so a test can read back which entry was called and with which list. Discs and
 * rings also enter themselves in the overlay table of the fixture's battle record.
 * Settings.EnableDirect3D chooses the path, which decides both the texture a list carries and the
 * inner radius of a disc.
 */
#include "game/battle/fx/fx_prim.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/fx_texture_page.h"
#include "game/battle/fx/ring_shape.h"
#include "game/core/base/arena.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "tests/support/recording_screen.h"

namespace {

// A battle record for the overlay table, the recording screen and the 3-D switch, put back
// when the test ends.
class FxPrimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected points below are worked out from SineTable, so it has to be filled before any
    // test body runs.
    BuildSineTable();
    savedTable_ = ScreenTable;
    saved3D_ = Settings.EnableDirect3D;
    ScreenTable = recorder_.Table();
    mark_ = ArenaAlloc(0);
    battle_ = ArenaNew<Battle>();
  }
  void TearDown() override {
    // The battle record lives in the arena, so the global pointer is cleared before the release
    // takes that memory back.
    CurrentBattle = nullptr;
    ArenaRelease(mark_);
    ScreenTable = savedTable_;
    Settings.EnableDirect3D = saved3D_;
  }

  qrvtest::RecordingScreen recorder_;
  ScreenDriver savedTable_{};
  bool saved3D_ = true;
  void* mark_ = nullptr;
  Battle* battle_ = nullptr;
};

// The list inside FxPrim only points at its vertices and indices, so this type keeps the arrays
// beside it for as long as the shape lives.
struct PrimWithArrays : FxPrim {
  D3DTLVERTEX vertices[4];
  std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
};

TEST_F(FxPrimTest, InitAndSetVerticesGiveTheDefaults) {
  PrimWithArrays prim;
  EXPECT_EQ(prim.visible, 0);
  // Init clears the two low bits and keeps the others: 0xF7 becomes 0xF4.
  prim.list.flags = 0xF7;
  prim.Init();
  EXPECT_EQ(prim.list.flags, 0xF4u);
  EXPECT_EQ(prim.list.shadeMode, 2);
  EXPECT_EQ(prim.list.cullMode, 3);
  EXPECT_EQ(prim.list.texture, -1);
  EXPECT_EQ(prim.list.srcBlend, 2);
  EXPECT_EQ(prim.list.destBlend, 2);
  EXPECT_EQ(prim.list.vertexCount, 0);
  EXPECT_EQ(prim.list.vertices, nullptr);
  EXPECT_EQ(prim.textureHandle, -1);
  EXPECT_EQ(prim.texturePixels, nullptr);
  EXPECT_EQ(prim.visible, 0);
  EXPECT_EQ(prim.softwareVisible, 1);
  EXPECT_EQ(prim.registeredFlag, 1);
  // Every field gets a value other than its default, and the last of the four vertices is used, so
  // the checks show that SetVertices resets the whole array and not only the pointer.
  prim.vertices[3] = D3DTLVERTEX{5, 6, 7, 8, 9, 10, 11, 12};
  prim.SetVertices(prim.vertices, 4);
  prim.SetIndices(prim.indices, 6);
  EXPECT_EQ(prim.list.vertices, prim.vertices);
  EXPECT_EQ(prim.list.vertexCount, 4);
  EXPECT_EQ(prim.list.indices, prim.indices);
  EXPECT_EQ(prim.list.indexCount, 6);
  const D3DTLVERTEX& v = prim.vertices[3];
  EXPECT_EQ(std::vector<float>({v.sx, v.sy, v.sz, v.rhw, v.tu, v.tv}),
            std::vector<float>({0, 0, 256.0f, 1.0f, 0, 0}));
  EXPECT_EQ(v.color, 0xFFFFFFu);
  EXPECT_EQ(v.specular, 0u);
}

TEST_F(FxPrimTest, SetBlendSetsThePairAndOnlyTheBlendingKindsTouchFlagsAndShade) {
  struct Case {
    std::int32_t kind;
    std::int32_t src;
    std::int32_t dest;
    std::uint32_t flags;
    std::int32_t shade;
  };
  // Each kind starts from a list with blending on, flat shading and the pair (9, 9).
  for (const Case& c :
       {Case{0, 2, 1, 3, 1}, Case{1, 2, 2, 2, 2}, Case{2, 5, 2, 2, 2}, Case{7, 9, 9, 3, 1}}) {
    SCOPED_TRACE(c.kind);
    FxPrim prim;
    prim.list.flags = 3;
    prim.list.shadeMode = 1;
    prim.list.srcBlend = 9;
    prim.list.destBlend = 9;
    // Kind 0 changes the pair but leaves flags 3 and shade 1 as they were. Kinds 1 and 2 also
    // clear the low flag bit, 3 to 2, and set shade 2. Kind 7 is unknown and leaves even the pair
    // at (9, 9).
    prim.SetBlend(c.kind);
    EXPECT_EQ(prim.list.srcBlend, c.src);
    EXPECT_EQ(prim.list.destBlend, c.dest);
    EXPECT_EQ(prim.list.flags, c.flags);
    EXPECT_EQ(prim.list.shadeMode, c.shade);
  }
}

TEST_F(FxPrimTest, DrawTakesTheTextureOfItsPathAndSkipsHiddenShapes) {
  static std::uint16_t page[4];
  PrimWithArrays prim;
  prim.Init();
  prim.SetVertices(prim.vertices, 4);
  prim.SetIndices(prim.indices, 6);
  prim.textureHandle = 1;
  prim.texturePixels = page;
  recorder_.AddBase("page", page, sizeof(page));

  // Hidden: no path draws it.
  Settings.EnableDirect3D = true;
  EXPECT_EQ(prim.Draw(), 0);
  EXPECT_TRUE(recorder_.Lists().empty());
  prim.visible = 1;

  prim.Draw();
  ASSERT_EQ(recorder_.Lists().size(), 1u);
  EXPECT_EQ(recorder_.Lists()[0].entry, "DrawPrimitives");
  // The same list field carries the small handle on the 3-D path and, further down, the address of
  // the texels on the software path.
  EXPECT_EQ(recorder_.Lists()[0].head.texture, 1);
  EXPECT_EQ(recorder_.Lists()[0].indices, std::vector<std::uint16_t>({0, 1, 2, 0, 2, 3}));

  recorder_.Clear();
  Settings.EnableDirect3D = false;
  prim.Draw();
  ASSERT_EQ(recorder_.Lists().size(), 1u);
  EXPECT_EQ(recorder_.Lists()[0].entry, "DrawPrimitivesEmu");
  EXPECT_EQ(recorder_.Lists()[0].head.texture, reinterpret_cast<std::intptr_t>(page));

  // Kept off the software path, it is drawn on the 3-D path only.
  recorder_.Clear();
  prim.softwareVisible = 0;
  EXPECT_EQ(prim.Draw(), 0);
  EXPECT_TRUE(recorder_.Calls().empty());
  Settings.EnableDirect3D = true;
  prim.Draw();
  EXPECT_EQ(recorder_.Lists().size(), 1u);
}

TEST_F(FxPrimTest, SetTexturedChoosesThePageOrNone) {
  FxPrim prim;
  prim.Init();
  prim.SetTextured(1);
  EXPECT_EQ(prim.textureHandle, 1);
  EXPECT_EQ(prim.texturePixels, EffectTexturePage.page.pixels);
  // The second choice must drop the handle and the pixels together, since each drawing path reads
  // a different one of them.
  prim.SetTextured(2);
  EXPECT_EQ(prim.textureHandle, -1);
  EXPECT_EQ(prim.texturePixels, nullptr);
}

TEST_F(FxPrimTest, Create64RegistersForTheMapPassAndReleaseGivesItsHeapBlockBack) {
  // Release hands the shape's memory back to EffectHeap, so the disc is built with placement new
  // in a block of that heap.
  EffectHeap.Init(ArenaAlloc(FxHeap::kBlockBytes));
  void* const block = EffectHeap.Alloc(sizeof(FxPrim64));
  ASSERT_NE(block, nullptr);
  auto* disc = new (block) FxPrim64;
  disc->Create64();
  EXPECT_EQ(battle_->overlays[0], disc);
  EXPECT_EQ(disc->registeredFlag, 0);
  EXPECT_EQ(disc->list.vertexCount, 64);
  // 32 segments of two triangles each, 32 * 6 = 192 indices.
  EXPECT_EQ(disc->list.indexCount, 192);
  EXPECT_EQ(disc->list.vertices, disc->vertices);
  EXPECT_EQ(disc->list.indices, disc->indices);
  disc->Release();
  EXPECT_EQ(battle_->overlays[0], nullptr);
  // The disc must not be read after Release, so the heap's own list is checked. Its first block is
  // free and has its full size again, which shows the disc's block merged with the tail.
  EXPECT_EQ(EffectHeap.nodes[1].allocated, 0);
  EXPECT_EQ(EffectHeap.nodes[1].size, FxHeap::kBlockBytes);

  // Unregister leaves the table only.
  FxPrim64 own;
  own.Create64();
  EXPECT_EQ(battle_->overlays[0], &own);
  own.Unregister();
  EXPECT_EQ(battle_->overlays[0], nullptr);
}

// Where BuildDisc must put ring point n of radius r: 16.16 products rounded by + 0x8000.
std::pair<float, float> DiscPoint(std::int32_t cx, std::int32_t cy, std::int32_t r, int n) {
  // A full turn is 256 table steps, so 32 points lie 8 steps apart, and adding 64, a quarter turn,
  // turns the sine into a cosine. For r = 40 point 0 gets x = 40 and y = 0. The & 255 wraps the
  // cosine index, as for n = 31, where 248 + 64 becomes 56.
  const std::int32_t a = 8 * n;
  const auto x =
      static_cast<std::int32_t>((std::int64_t{r} * SineTable[(a + 64) & 255] + 0x8000) >> 16);
  const auto y = static_cast<std::int32_t>((std::int64_t{r} * SineTable[a] + 0x8000) >> 16);
  return {static_cast<float>(cx + x), static_cast<float>(cy + y)};
}

TEST_F(FxPrimTest, BuildDiscHasTheInnerRadiusOfItsPath) {
  for (const bool use3D : {true, false}) {
    SCOPED_TRACE(use3D);
    Settings.EnableDirect3D = use3D;
    // These lie 32 and 16 inside the outer radius of 40.
    const std::int32_t inner = use3D ? 8 : 24;
    FxPrim64 disc;
    disc.Create64();
    disc.BuildDisc(200, 150, 40, 0x00FF8040);
    EXPECT_EQ(disc.visible, 1);
    for (int n = 0; n < 32; ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(std::make_pair(disc.vertices[n].sx, disc.vertices[n].sy),
                DiscPoint(200, 150, 40, n));
      EXPECT_EQ(std::make_pair(disc.vertices[n + 32].sx, disc.vertices[n + 32].sy),
                DiscPoint(200, 150, inner, n));
      // The outer ring carries the colour and the inner ring is 0, so the colour fades towards the
      // centre.
      EXPECT_EQ(disc.vertices[n].color, 0x00FF8040u);
      EXPECT_EQ(disc.vertices[n + 32].color, 0u);
      // The wrap makes segment 31 end on outer point 0 and inner point 32, which closes the disc.
      // Each segment is the triangles (n, next, n + 32) and (next, next + 32, n + 32).
      const int next = (n + 1) & 31;
      EXPECT_EQ(std::vector<std::uint16_t>(disc.indices + 6 * n, disc.indices + 6 * n + 6),
                std::vector<std::uint16_t>(
                    {static_cast<std::uint16_t>(n), static_cast<std::uint16_t>(next),
                     static_cast<std::uint16_t>(n + 32), static_cast<std::uint16_t>(next),
                     static_cast<std::uint16_t>(next + 32), static_cast<std::uint16_t>(n + 32)}));
    }
    EXPECT_EQ(disc.vertices[0].sx, 240.0f);
    EXPECT_EQ(disc.vertices[0].sy, 150.0f);
    // The disc is destroyed at the end of each pass, so it leaves the overlay table first and no
    // slot keeps its address.
    disc.Unregister();
  }
  // A disc smaller than its band has a centre of radius 0.
  FxPrim64 small;
  small.Create64();
  small.BuildDisc(10, 20, 5, 1);
  // Vertex 40 is inner point 8, a quarter turn round. The loop left the software path on, where 5
  // - 16 would give radius -11 and put this point at y = 9. Held at 0, it falls on the centre.
  EXPECT_EQ(small.vertices[40].sx, 10.0f);
  EXPECT_EQ(small.vertices[40].sy, 20.0f);
}

TEST_F(FxPrimTest, RingOfSixteenClosesOnItself) {
  RingShape ring;
  // The second argument ends up in softwareVisible, so this ring is kept off the software path.
  ring.SetupPlain(16, 0);
  EXPECT_EQ(battle_->overlays[0], &ring);
  EXPECT_EQ(ring.registeredFlag, 1);
  EXPECT_EQ(ring.softwareVisible, 0);
  EXPECT_EQ(ring.list.vertexCount, 32);
  ASSERT_EQ(ring.list.indexCount, 96);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    // Vertices 0 to 15 are the outer ring and 16 to 31 the inner one, so point i and point i + 16
    // share a spoke and the modulo leads the last spoke back to the first.
    const int next = (i + 1) % 16;
    EXPECT_EQ(std::vector<std::uint16_t>(ring.indices + 6 * i, ring.indices + 6 * i + 6),
              std::vector<std::uint16_t>(
                  {static_cast<std::uint16_t>(i + 16), static_cast<std::uint16_t>(next),
                   static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 16),
                   static_cast<std::uint16_t>(next + 16), static_cast<std::uint16_t>(next)}));
  }
  // Segment 15 joins segment 0.
  EXPECT_EQ(ring.indices[6 * 15 + 1], 0);
  EXPECT_EQ(ring.indices[6 * 15 + 4], 16);
}

TEST_F(FxPrimTest, RingSetPlacesBothRingsWithTheirColoursAndTextureEdges) {
  RingShape ring;
  ring.SetupPlain(16, 1);
  ring.uLeft = 0.25f;
  ring.uRight = 0.5f;
  ring.vTop = 0.125f;
  ring.vBottom = 0.75f;
  ring.SetFlat(100, 80, 40, 35, 0x80, 0, 0.5f);
  EXPECT_EQ(ring.visible, 1);
  // Outer point 0 lies on the x axis, point 4 (a quarter turn) above the centre.
  EXPECT_EQ(ring.vertices[0].sx, 140.0f);
  EXPECT_EQ(ring.vertices[0].sy, 80.0f);
  EXPECT_EQ(ring.vertices[4].sx, 100.0f);
  // The factor 0.5 squashes heights only: the offset of 40 becomes 20, and 80 - 20 = 60.
  EXPECT_EQ(ring.vertices[4].sy, 60.0f);
  EXPECT_EQ(ring.vertices[16].sx, 135.0f);
  for (int j = 0; j < 16; ++j) {
    SCOPED_TRACE(j);
    // Spokes take the left and right texture edge by turns, so the texture is mirrored from one
    // segment to the next. With an even count the last spoke has the right edge and meets the left
    // edge of spoke 0 without a jump.
    const float u = (j & 1) == 0 ? 0.25f : 0.5f;
    EXPECT_EQ(ring.vertices[j].tu, u);
    EXPECT_EQ(ring.vertices[j + 16].tu, u);
    EXPECT_EQ(ring.vertices[j].tv, 0.125f);
    EXPECT_EQ(ring.vertices[j + 16].tv, 0.75f);
    EXPECT_EQ(ring.vertices[j].color, 0x80u);
    EXPECT_EQ(ring.vertices[j + 16].color, 0u);
    // Sixteen points lie 256 / 16 = 16 table steps apart.
    const std::int32_t a = 16 * j;
    const auto dx = static_cast<std::int32_t>((40 * SineTable[(a + 64) & 255] + 0x8000) >> 16);
    const auto dy = static_cast<std::int32_t>((40 * SineTable[a] + 0x8000) >> 16);
    EXPECT_EQ(ring.vertices[j].sx, 100.0f + static_cast<float>(dx));
    // The offset is rounded to a whole number before the factor is applied, so heights may end in
    // .5. It is subtracted, so points run up the screen, while the disc adds its offset and runs
    // down.
    EXPECT_EQ(ring.vertices[j].sy, 80.0f - 0.5f * static_cast<float>(dy));
  }
  // A quarter turn carries point 0 to where point 4 was.
  ring.Set(100, 80, 40, 35, 0x80, 0, 64, 1.0f);
  EXPECT_FLOAT_EQ(ring.vertices[0].sx, 100.0f);
  EXPECT_FLOAT_EQ(ring.vertices[0].sy, 40.0f);
}

}  // namespace
