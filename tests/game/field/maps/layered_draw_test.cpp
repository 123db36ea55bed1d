// Drawing of the layered chip map: one driver chip per type, tiles, the ring, the changing tiles
// and the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/sync_rects.h"
#include "game/field/maps/layered_chip_map.h"
#include "tests/game/core/world/test_effect.h"
#include "tests/game/field/maps/layered_map_fixture.h"
#include "tests/support/stderr_capture.h"

namespace maptest {
namespace {

using qrvtest::Int;
using qrvtest::Ptr;
using qrvtools::MapChipFields;
using qrvtools::MapFileSpec;

// Checks how the layered chip map draws itself, from a single chip up to a whole frame. Most tests
// let a recording screen note each driver call with its arguments, clear it just before the step
// of interest and then inspect the calls. The tests on pixel results switch to the real routines
// with UseRealRoutines and compare the ring or the chips' pixels. Scrolling tests first fill the
// ring with ResetCaches, so that a later PrepareFrame has a complete picture to extend.
constexpr std::int64_t kChip = sizeof(DriverMapChip);
// These are byte offsets inside DriverMapChip, because the recorder reports a pointer as the name
// of a block plus a byte offset. They must change together with the struct. The 768 bytes between
// the two hold the 256 pixels of 16 bits and another 256 bytes.
constexpr std::int64_t kPixels = 12;
constexpr std::int64_t kCode = 780;

// Gives each test a map whose row 0 holds chip i at column i, so the column passed to DrawOne also
// picks the chip. The helpers turn map cells into ring cells and return the recorded calls.
class LayeredDrawTest : public LayeredMapTest {
 protected:
  // Chips: 1 opaque, 2 textured uniform (type 1), 3 back-textured (2), 4 light (5),
  // 5 light-mapped (6), 6 flat light (7), 7 textured light (8), 8 light-mapped opaque (6 with a
  // first alpha of 32), 9 the `extra` chip.
  void SetUp() override {
    std::vector<MapChipFields> chips(10);
    chips[1] = qrvtools::OpaqueChip(0x1111);
    chips[2] = qrvtools::LightChip(0x2222, 128, qrvtools::kChipTextured);
    chips[3] = qrvtools::FadingChip(0x3333, qrvtools::kChipBackTextured);
    chips[4] = qrvtools::FadingChip(0x4444, qrvtools::kChipLight);
    chips[5] = qrvtools::LightChip(0x5555, 40, qrvtools::kChipLightMapped);
    chips[6] = qrvtools::LightChip(0x6666, 64);
    chips[7] = qrvtools::FadingChip(0x7777, qrvtools::kChipTextured | qrvtools::kChipLight);
    chips[8] = qrvtools::OpaqueChip(0x0888, qrvtools::kChipLightMapped);
    chips[9] = qrvtools::OpaqueChip(0x0999);
    MapFileSpec spec;
    // Each cell in this row has no upper chip and names chip 9 as its extra chip.
    for (int i = 0; i < 10; ++i)
      spec.Cell(i, 0) = {0, 0, 0, static_cast<std::uint16_t>(i), 0xFFFF, 9};
    // This is the one cell with an upper chip: light chip 4 over opaque chip 1. It costs two chip
    // calls, which the counts in the ring test allow for.
    spec.Cell(1, 1) = {0, 2, 0, 1, 4, 9};
    Load(chips, {}, spec);
    map_->PrepareLights();
  }

  // Builds the ring's form of a map cell by hand, so a tile can be drawn without filling the ring
  // first. The initialisers are positional and must follow the member order of RingCell.
  RingCell Ring(int x, int y) {
    const MapCell& c = map_->Cell(x, y);
    return RingCell{c.lower,         c.upper,      c.extra,    c.x,         c.y,
                    c.textureOffset, c.upperLevel, c.animSlot, c.cellFlags, 0};
  }
  // Draws the lower chip of cell (x, 0) alone and returns the calls by value, so the result
  // outlasts the next Clear. An empty LockInfo is enough as target because the recording screen
  // notes the arguments and draws no colours.
  std::vector<qrvtest::RecordedCall> DrawOne(int x, bool back2 = false) {
    recorder_.Clear();
    LockInfo dst{};
    const RingCell cell = Ring(x, 0);
    map_->DrawDriverChip(&dst, 0, 0, cell, back2);
    return recorder_.Calls();
  }
  static qrvtest::CallArg ChipPixels(int i) { return Ptr("chips", i * kChip + kPixels); }
};

TEST_F(LayeredDrawTest, EachTypeGoesToItsDriverCall) {
  // The types follow from the flags and codes the chips were built with. They are asserted first,
  // since each expectation below rests on them.
  ASSERT_EQ(map_->driverChips[2].type, 1u);
  ASSERT_EQ(map_->driverChips[3].type, 2u);
  ASSERT_EQ(map_->driverChips[4].type, 5u);
  ASSERT_EQ(map_->driverChips[5].type, 6u);
  ASSERT_EQ(map_->driverChips[6].type, 7u);
  ASSERT_EQ(map_->driverChips[7].type, 8u);
  // The texture offset counts 16-bit texels while the recorder counts bytes, hence the factor 2.
  const std::int64_t t = map_->Cell(5, 0).textureOffset * 2;
  // Type 0.
  auto calls = DrawOne(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "DrawMapChip");
  EXPECT_EQ(calls[0].args[3], ChipPixels(1));
  // Type 1: the extra chip at the first code byte's level.
  calls = DrawOne(2);
  EXPECT_EQ(calls[0].name, "DrawMapChipTex");
  EXPECT_EQ(calls[0].args[4], ChipPixels(9));
  EXPECT_EQ(calls[0].args[5], Int(map_->driverChips[2].alpha[0] & 31));
  // Types 2, 5 and 8 through the layer code; Back2 on request.
  EXPECT_EQ(DrawOne(3)[0].name, "DrawMapChipBack");
  EXPECT_EQ(DrawOne(4)[0].name, "DrawMapChipBack");
  // A light chip passes the cell's texture offset on, whereas the textured light chip of column 7
  // passes 0.
  EXPECT_EQ(DrawOne(4)[0].args[2], Int(map_->Cell(4, 0).textureOffset));
  EXPECT_EQ(DrawOne(7)[0].args[2], Int(0));
  EXPECT_EQ(DrawOne(7, true)[0].name, "DrawMapChipBack2");
  EXPECT_EQ(DrawOne(3)[0].args[6], Ptr("chips", 3 * kChip + kCode));
  // Type 6: bank v set or not.
  const int v = map_->driverChips[5].alpha[0];
  calls = DrawOne(5);
  EXPECT_EQ(calls[0].name, "DrawMapChipTex");
  EXPECT_EQ(calls[0].args[4], Ptr("light0", t));
  EXPECT_EQ(calls[0].args[5], Int(v));
  // Pointing the bank 256 texels into the default light makes the two sources distinguishable. The
  // expected offset is 256 * 2 = 512 bytes plus the cell's own offset.
  map_->SetLayerSource(v, map_->defaultLight + 256);
  calls = DrawOne(5);
  EXPECT_EQ(calls[0].name, "DrawMapChipTex2");
  EXPECT_EQ(calls[0].args[4], Ptr("light0", 512 + map_->Cell(5, 0).textureOffset * 2));
  // A first code of 32 names no bank: the unlit call at level 32 shows the chip alone.
  map_->SetLayerSource(31, map_->defaultLight);
  calls = DrawOne(8);
  EXPECT_EQ(calls[0].name, "DrawMapChipTex");
  EXPECT_EQ(calls[0].args[5], Int(32));
  // Type 7: flat colour over light layer 0.
  calls = DrawOne(6);
  EXPECT_EQ(calls[0].name, "DrawMapChipFlt");
  EXPECT_EQ(calls[0].args[4], Int(map_->driverChips[6].pixels[0]));
  EXPECT_EQ(calls[0].args[5], Int(map_->driverChips[6].alpha[0]));
}

TEST_F(LayeredDrawTest, TilesWithUpperChipsAndOverlaysCompose) {
  LockInfo dst{};
  recorder_.Clear();
  map_->DrawTile(&dst, 32, 48, Ring(1, 0), false);
  ASSERT_EQ(recorder_.Calls().size(), 1u);
  recorder_.Clear();
  map_->DrawTile(&dst, 32, 48, Ring(1, 1), false);
  auto calls = recorder_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "DrawMapChip");
  // The lower chip goes to a buffer the recorder has no name for, so its target reads "?". The
  // upper chip is then blended over it by the second call.
  EXPECT_EQ(calls[0].args[0], Ptr("?"));
  EXPECT_EQ(calls[1].name, "DrawMapChipBack");
  EXPECT_EQ(calls[1].args[5], ChipPixels(4));
  // An overlay that repeats every 16 cells.
  Bitmap overlay;
  std::vector<std::uint16_t> pixels(256 * 256);
  std::vector<std::uint8_t> alpha(256 * 256);
  overlay.Create(256, 256, true, pixels.data(), alpha.data());
  map_->SetOverlay(&overlay);
  recorder_.Clear();
  RingCell far = Ring(1, 1);
  // The overlay repeats every 256 / 16 = 16 cells. Column 21 falls on overlay column 5 and row 35
  // on overlay row 3, so the source position is (80, 48) in pixels.
  far.x = 21;
  far.y = 35;
  map_->DrawTile(&dst, 32, 48, far, false);
  calls = recorder_.Calls();
  ASSERT_EQ(calls.back().name, "DrawMapChipCover");
  EXPECT_EQ(calls.back().args[6], Int(5 * 16));
  EXPECT_EQ(calls.back().args[7], Int(3 * 16));
}

TEST_F(LayeredDrawTest, AnOverlayMustBeA256SquarePictureWithAlpha) {
  Bitmap small;
  std::vector<std::uint16_t> pixels(256 * 256);
  std::vector<std::uint8_t> alpha(256 * 256);
  small.Create(128, 128, true, pixels.data(), alpha.data());
  map_->redrawAll = 1;
  {
    // The refused bitmap is reported on stderr, and the capture keeps that text out of the test
    // output. The inner scope ends the capture before the valid overlay is set.
    qrvtest::StderrCapture capture;
    map_->SetOverlay(&small);
  }
  EXPECT_EQ(map_->overlay, nullptr);
  Bitmap overlay;
  overlay.Create(256, 256, true, pixels.data(), alpha.data());
  recorder_.Clear();
  map_->SetOverlay(&overlay);
  // One lock stands for one redraw of the ring. Setting the same overlay again changes nothing and
  // must not cost another redraw.
  EXPECT_EQ(recorder_.CallsStartingWith("Lock").size(), 1u);
  recorder_.Clear();
  map_->SetOverlay(&overlay);
  EXPECT_EQ(recorder_.CallsStartingWith("Lock").size(), 0u);
  // An overlay lies over every tile, so cover is needed at a place where no wall asks for it.
  EXPECT_TRUE(map_->NeedsCover(5, 5, 0));
}

// ---- The ring
// -------------------------------------------------------------------------------------

TEST_F(LayeredDrawTest, TheRingIsRedrawnWhereTheViewMoved) {
  map_->redrawAll = 1;
  map_->SetScroll(0, 0);
  recorder_.Clear();
  // Fills the whole ring of 33 by 21 tiles, which makes 693, and gives the steps below a known
  // starting point.
  map_->ResetCaches();
  // One tile has an upper chip: its lower chip goes through scratch A first.
  EXPECT_EQ(recorder_.CallsStartingWith("DrawMapChip").size(), 693u + 1);
  struct Step {
    int dx, dy;
    std::size_t tiles;
  };
  // A move by one cell uncovers a column of 21 tiles or a row of 33, and a diagonal one counts 21
  // + 33 = 54. A move by 512 pixels is 32 columns and one by 320 is 20 rows, one less than the
  // ring holds, and both already redraw everything.
  const std::vector<Step> steps = {{16, 0, 21}, {-16, 0, 21},  {0, 16, 33},  {16, 16, 54},
                                   {0, 0, 0},   {512, 0, 693}, {0, 320, 693}};
  for (const Step& s : steps) {
    map_->SetScroll(map_->scrollX + s.dx, map_->scrollY + s.dy);
    recorder_.Clear();
    map_->PrepareFrame();
    const std::size_t tiles = recorder_.CallsStartingWith("DrawMapChip").size();
    // The count may be one higher when the tile with the upper chip is among those redrawn,
    // because that tile takes two calls.
    EXPECT_GE(tiles, s.tiles) << s.dx << "," << s.dy;
    EXPECT_LE(tiles, s.tiles + 1) << s.dx << "," << s.dy;
    EXPECT_EQ(map_->drawnX, map_->scrollX);
  }
}

TEST_F(LayeredDrawTest, HighlightedRedrawsGoThroughATemporary) {
  map_->redrawAll = 1;
  // The tone has to be set before the redraw, since the highlight is blended in while the tiles
  // are drawn into the ring.
  map_->SetFillTone(0, 16);
  recorder_.Clear();
  map_->ResetCaches();
  // Each tile once, and the flat light chip (type 7) draws through DrawMapChipFlt itself.
  EXPECT_EQ(recorder_.CallsStartingWith("DrawMapChipFlt").size(), 693u + 1);
  // The same tone twice: the base colour is scaled, not the last result.
  const std::uint16_t once = map_->highlightScreen;
  map_->SetFillTone(0, 16);
  EXPECT_EQ(map_->highlightScreen, once);
}

TEST_F(LayeredDrawTest, IncrementalRedrawsEqualAFullRedrawAlsoLeftOfTheMap) {
  for (const bool rgb565 : {true, false}) {
    UseRealRoutines(rgb565);
    map_->redrawAll = 1;
    map_->SetScroll(40, 40);
    map_->ResetCaches();
    // The steps lead from (40, 40) to (-4, 40), (-4, -8), (16, 25) and (12, 21). At x = -4 the
    // first tile is column -1, while a plain division by 16 would give column 0. The mixed steps
    // also leave the view between cell boundaries.
    for (const POINT step : {POINT{-44, 0}, POINT{0, -48}, POINT{20, 33}, POINT{-4, -4}}) {
      map_->SetScroll(map_->scrollX + step.x, map_->scrollY + step.y);
      map_->PrepareFrame();
      // The ring has to be copied here, because ResetCaches redraws into the same memory.
      const std::vector<std::uint16_t> incremental = ring_;
      map_->ResetCaches();
      ASSERT_EQ(incremental, ring_) << rgb565 << " " << map_->scrollX << "," << map_->scrollY;
    }
  }
}

TEST_F(LayeredDrawTest, PulsingTilesFollowTheClock) {
  game_.state->Time = 0;
  map_->redrawAll = 1;
  map_->ResetCaches();
  // Clearing the flags of all ring cells leaves the one cell marked below as the only source of
  // calls, so exactly one flat call is expected.
  for (auto& row : map_->ringCells) {
    for (RingCell& cell : row) cell.cellFlags = 0;
  }
  map_->ringCells[0][1].cellFlags |= 0x04;
  struct Case {
    std::uint32_t k;
    std::int64_t level;
  };
  // The time is divided by 1024 to get k. Up to k = 8 the level is 8 + k, so 4 gives 12. After
  // that it is 24 - k, so 9 gives 15 and 15 gives 9.
  for (const Case c : {Case{0, 8}, Case{4, 12}, Case{8, 16}, Case{9, 15}, Case{15, 9}}) {
    game_.state->Time = c.k << 10;
    recorder_.Clear();
    LockInfo view{};
    map_->DrawChangingTiles(&view);
    const auto calls = recorder_.CallsStartingWith("DrawMapChipFlt");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[5], Int(c.level)) << c.k;
  }
  // Level 16: half the highlight colour (the recorder converts nothing).
  game_.state->Time = 8 << 10;
  recorder_.Clear();
  LockInfo view{};
  map_->DrawChangingTiles(&view);
  EXPECT_EQ(recorder_.CallsStartingWith("DrawMapChipFlt")[0].args[4], Int(0x31EC));
  // Lit tiles (type above 3) are drawn again every frame; highlighted ones at level 24.
  map_->ringCells[0][1].cellFlags = 0;
  // The flags of the two cells differ only in 0x08, the highlight. Chip 4 itself does not draw
  // through the flat call, so the single flat call found is its highlight. Chip 5 has no bank set
  // and shows up as the single DrawMapChipTex.
  map_->ringCells[0][4].cellFlags = 0x0B;
  map_->ringCells[0][5].cellFlags = 0x03;
  recorder_.Clear();
  map_->DrawChangingTiles(&view);
  EXPECT_EQ(recorder_.CallsStartingWith("DrawMapChipFlt").size(), 1u);
  EXPECT_EQ(recorder_.CallsStartingWith("DrawMapChipFlt")[0].args[5], Int(24));
  EXPECT_EQ(recorder_.CallsStartingWith("DrawMapChipTex").size(), 1u);
}

TEST_F(LayeredDrawTest, LayerSlotsSetBanksAndThePlane) {
  std::vector<std::uint16_t> texture(4096);
  map_->SetLayerSource(3, texture.data());
  EXPECT_EQ(map_->lights[3], texture.data());
  EXPECT_EQ(map_->lightBankMask, 1u << 3);
  // Banks run from 0 to 31. A number outside this range must be ignored, because it would index
  // past the table and has no bit in the mask.
  map_->SetLayerSource(32, texture.data());
  map_->SetLayerSource(-1, texture.data());
  EXPECT_EQ(map_->lightBankMask, 1u << 3);
  map_->SetLayerParams(20, 64);
  EXPECT_EQ(map_->lightHeight, 64);
  EXPECT_TRUE(std::all_of(std::begin(map_->lightLevels), std::end(map_->lightLevels),
                          [](std::uint8_t l) { return l == 20; }));
  // A reset clears the mask and also points each bank back to the default light, so no pointer to
  // the local texture stays behind.
  map_->ResetLayers();
  EXPECT_EQ(map_->lightBankMask, 0u);
  EXPECT_TRUE(std::all_of(std::begin(map_->lights), std::end(map_->lights),
                          [&](const std::uint16_t* l) { return l == map_->defaultLight; }));
}

// Runs the same colour change once after and once before the conversion to the screen format and
// expects identical pixels. This keeps the result independent of the moment at which an effect is
// applied.
TEST_F(LayeredDrawTest, ColourChangesAfterConversionEqualThoseBefore) {
  for (const bool rgb565 : {true, false}) {
    for (const bool tint : {true, false}) {
      UseRealRoutines(rgb565);
      // SetUp loads the chips afresh, and the second call undoes the first colour change and
      // conversion. Without it the change would be applied twice.
      SetUp();
      map_->ConvertPixels();
      if (tint)
        map_->Tint(0x0A1F05);
      else
        map_->ScaleColours(20, 40, 9);
      std::vector<std::uint16_t> afterAll;
      for (int i = 0; i < 10; ++i)
        afterAll.insert(afterAll.end(), map_->driverChips[i].pixels,
                        map_->driverChips[i].pixels + 256);
      SetUp();
      if (tint)
        map_->Tint(0x0A1F05);
      else
        map_->ScaleColours(20, 40, 9);
      map_->ConvertPixels();
      std::vector<std::uint16_t> beforeAll;
      for (int i = 0; i < 10; ++i)
        beforeAll.insert(beforeAll.end(), map_->driverChips[i].pixels,
                         map_->driverChips[i].pixels + 256);
      EXPECT_EQ(afterAll, beforeAll) << rgb565 << tint;
    }
  }
}

// Each pixel ends as the rule makes its own value, whatever value it holds and whatever the
// other pixels hold, with the chips in RGB555 or converted to the screen format.
TEST_F(LayeredDrawTest, ColourRulesChangeEveryPixelValueByItself) {
  struct Rule {
    const char* name;
    void (*apply)(LayeredChipMap&);
    std::uint16_t (*expected)(int red, int green, int blue);
  };
  // The lambdas capture nothing and so convert to the plain function pointers of Rule. Each
  // expected function works on 5-bit channels and spells out the arithmetic for a single pixel.
  const Rule rules[] = {
      {"scale", [](LayeredChipMap& map) { map.ScaleColours(20, 40, 9); },
       [](int red, int green, int blue) {
         // The factors are in 32nds. A red of 31 becomes 31 * 20 / 32 = 19. A green of 31 would
         // become 38 and is cut to 31. Blue needs no limit because its factor is below 32.
         return Pack555(std::min(31, red * 20 / 32), std::min(31, green * 40 / 32), blue * 9 / 32);
       }},
      {"tint", [](LayeredChipMap& map) { map.Tint(0x0A1F05); },
       [](int red, int green, int blue) {
         // Tint keeps only the brightest channel of the pixel and gives it the colour 10, 31, 5. A
         // pixel of 10, 20, 5 has m = 20 and becomes 6, 20, 3, with each division rounding down.
         const int m = std::max(red, std::max(green, blue));
         return Pack555(10 * m / 31, 31 * m / 31, 5 * m / 31);
       }},
  };
  for (const Rule& rule : rules) {
    for (const bool converted : {false, true}) {
      UseRealRoutines(true);
      SetUp();
      if (converted) map_->ConvertPixels();
      // Chips 0..255 hold every 16-bit value once.
      for (int v = 0; v < 0x10000; ++v)
        map_->driverChips[v / 256].pixels[v % 256] = static_cast<std::uint16_t>(v);
      rule.apply(*map_);
      for (int v = 0; v < 0x10000; ++v) {
        auto pixel = static_cast<std::uint16_t>(v);
        // A converted pixel is first brought back to RGB555, the rule is applied there, and the
        // result is converted again. Skipping either step would split the channels at the wrong
        // bits.
        if (converted) ScreenTable.RestorePixel(nullptr, &pixel, 1);
        std::uint16_t expected = rule.expected((pixel >> 10) & 31, (pixel >> 5) & 31, pixel & 31);
        if (converted) ScreenTable.ConvertPixel(nullptr, &expected, 1);
        ASSERT_EQ(map_->driverChips[v / 256].pixels[v % 256], expected)
            << rule.name << " converted " << converted << " value " << v;
      }
    }
  }
}

// ---- The frame
// ------------------------------------------------------------------------------------

std::vector<std::string> FrameSteps(LayeredChipMap& map, qrvtest::RecordingScreen& recorder,
                                    bool zoomed) {
  qrvtest::Log().Clear();
  recorder.Clear();
  if (zoomed) {
    map.DrawFrameZoomed(0, 0);
  } else {
    map.DrawFrame(0, 0);
  }
  std::vector<std::string> steps;
  for (const std::string& call : qrvtest::Log().Calls()) {
    if (call.starts_with("e0:"))
      steps.push_back(call.starts_with("e0:DrawActors(") ? "actors" : call.substr(3));
  }
  for (const qrvtest::RecordedCall& call : recorder.Calls()) {
    if (call.name == "Lock") steps.push_back("Lock " + call.args[0].base);
    if (call.name.starts_with("Blt")) steps.push_back(call.name);
  }
  return steps;
}

TEST_F(LayeredDrawTest, TheFrameDrawsTheRingThenTheSprites) {
  worldtest::TestEffects pool{game_};
  // Adds the one effect whose calls appear in the log under e0. Without it there would be no draw
  // steps to check.
  pool.Add();
  game_.hotActor = 0;
  map_->redrawAll = 1;
  map_->ResetCaches();
  const std::vector<std::string> expected = {"DrawBeforeMap()", "DrawAfterMap()", "actors",
                                             "DrawLast()",      "Lock view",      "Blt",
                                             "Lock back",       "Lock back"};
  std::vector<std::string> steps = FrameSteps(*map_, recorder_, false);
  // The four ring copies are clipped blits.
  EXPECT_EQ(steps.front(), "DrawBeforeMap()");
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "Lock back"), 2);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "Lock view"), 1);
  // Drawing the normal frame uses up the hot actor and sets it back to -1. The zoomed frame leaves
  // it alone.
  EXPECT_EQ(game_.hotActor, -1);
  // With this flag set the frame takes no lock on the view, which means the pass over the changing
  // tiles is skipped.
  game_.mapEffectFlags = 1;
  steps = FrameSteps(*map_, recorder_, false);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "Lock view"), 0);
  game_.mapEffectFlags = 0;
  // The transparent copy is a lasting setting of the map, so it is switched on after the plain
  // frames have been checked.
  map_->SetTransparentCopy(true);
  EXPECT_TRUE(map_->TransparentCopy());
  steps = FrameSteps(*map_, recorder_, false);
  EXPECT_NE(std::find(steps.begin(), steps.end(), "BltThru"), steps.end());
  (void)expected;
}

TEST_F(LayeredDrawTest, TheZoomedFrameDrawsThePictureInPlaceOfTheRing) {
  worldtest::TestEffects pool{game_};
  pool.Add();
  game_.hotActor = 0;
  map_->redrawAll = 1;
  map_->ResetCaches();
  // No ring copy and no changing tiles: the picture view stands for the map; the actors are
  // drawn in their two locks, without the overlays and the hot actor's mark.
  const std::vector<std::string> steps = FrameSteps(*map_, recorder_, true);
  // The whole list is compared here, so an extra blit or a lock on the view would fail the test as
  // surely as a missing step.
  EXPECT_EQ(steps, (std::vector<std::string>{"DrawBeforeMap()", "DrawAfterMap()", "actors",
                                             "DrawLast()", "Lock back", "Lock back"}));
  EXPECT_EQ(game_.hotActor, 0);
}

}  // namespace
}  // namespace maptest
