/*
 * Builds small chip, composite and map files in memory, loads them into a layered chip map and
 * checks what the load and the light encoding leave in it. A load fills the driver chips, 1024 map
 * chips followed by the composites, and the cells that name them. Encoding then overwrites a
 * chip's alpha bytes with code bytes, while the alpha planes keep the alphas, 256 bytes a driver
 * chip, for comparing and restoring. Layer sources therefore have to be set before the lights are
 * prepared. The last test draws the codes with the real screen routine and compares each pixel
 * with a plain model of the rule.
 */
#include "game/field/maps/layered_chip_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/graphics/bitmap.h"
#include "game/field/maps/scene_maps.h"
#include "tests/game/core/world/test_effect.h"
#include "tests/game/field/maps/layered_map_fixture.h"
#include "tests/support/stderr_capture.h"

namespace maptest {
namespace {

using qrvtools::CompositeFields;
using qrvtools::MapChipFields;
using qrvtools::MapFileSpec;

TEST(SceneMaps, KindZeroIsALayeredChipMapThatCoversActors) {
  worldtest::WorldGlobals globals;
  Map* map = NewSceneMap(0, POINT{0, 0});
  ASSERT_NE(map, nullptr);
  // The inner cast goes down to the concrete map and the outer one up to its cover base, whose
  // address may differ from `map`; the source has to be this very object.
  EXPECT_EQ(map->CoverSource(), static_cast<MapCoverSource*>(static_cast<LayeredChipMap*>(map)));
  EXPECT_EQ(map->AsSortedTileMap(), nullptr);
}

// ---- Driver chips -------------------------------------------------------------------------------

class DriverChipTest : public LayeredMapTest {
 protected:
  // Twelve chips and eight composites, each made for one rule. Composites list their layers from
  // the bottom up, so {2, 3} is translucent black over opaque white.
  void SetUp() override {
    std::vector<MapChipFields> chips(12);
    chips[1] = qrvtools::OpaqueChip(0x1111, qrvtools::kChipCover);
    chips[2] = qrvtools::OpaqueChip(0x7FFF);
    chips[3] = qrvtools::LightChip(0x0000, 128, 0);
    chips[4] = qrvtools::LightChip(0x0000, 128, qrvtools::kChipLevelAll);
    chips[5] = qrvtools::LightChip(0x0000, 128, qrvtools::kChipLevelAll | qrvtools::kChipHigh);
    chips[6] = qrvtools::LightChip(
        0x0000, 128, qrvtools::kChipLevelAll | qrvtools::kChipHigh | qrvtools::kChipSloped);
    chips[7] = qrvtools::HoleChip(0x1234);
    chips[8] = qrvtools::LightChip(0x0000, 128, 0);
    chips[9] = qrvtools::OpaqueChip(0x2222, qrvtools::kChipCover);
    chips[10] = qrvtools::OpaqueChip(0x0001, qrvtools::kChipHigh);
    chips[11] = qrvtools::OpaqueChip(0x0001, qrvtools::kChipHigh | qrvtools::kChipSloped);
    // Stored alphas on both sides of the rounding: a step is 8 stored units, so 128 gives 16, 8
    // gives 1 and 7 gives 0, while 255 gives the full 32.
    chips[0].alpha[0] = 255;
    chips[0].alpha[1] = 128;
    chips[0].alpha[2] = 8;
    chips[0].alpha[3] = 7;
    // Has the top bit set, which no driver chip may keep; the loop ending the composites test
    // would catch it.
    chips[0].pixels[4] = 0xFFFF;
    const std::vector<CompositeFields> composites = {
        qrvtools::Composite({2, 3}, 1),    qrvtools::Composite({2, 4}, 1),
        qrvtools::Composite({2, 5}, 1),    qrvtools::Composite({2, 6}, 1),
        qrvtools::Composite({2, 7}, 1),    qrvtools::Composite({8, 8}, 1),
        qrvtools::Composite({2, 0, 9}, 1), qrvtools::Composite({0xFFFF, 5000, 1100}, 1),
    };
    Load(chips, composites, MapFileSpec{});
  }
  const DriverMapChip& Chip(int i) const { return map_->driverChips[i]; }
  // Composites start at 1024 even though the chip file holds only 12 records.
  const DriverMapChip& Composite(int n) const { return map_->driverChips[1024 + n]; }
};

TEST_F(DriverChipTest, MapChipsTakeCoverLevelsAndAlphaFromTheirFlags) {
  EXPECT_EQ(map_->driverChipCount, 1032);
  // A chip with the cover flag names itself as its cover, on layer 0; one without it has none.
  EXPECT_EQ(Chip(1).coverChip, 1);
  EXPECT_EQ(Chip(1).coverLayer, 0);
  EXPECT_EQ(Chip(2).coverChip, kNoCoverChip);
  // Levels are bytes that wrap, so 244 stands for -12.
  EXPECT_TRUE(std::all_of(Chip(10).levels, Chip(10).levels + 256, [](int l) { return l == 244; }));
  for (int r = 0; r < 16; ++r) {
    // The slope is 3 - r for pixel row r, wrapped to a byte: row 0 gives 3, row 3 gives 0, row 4
    // gives 255 and row 15 gives 244.
    EXPECT_EQ(Chip(11).levels[r * 16 + 3], static_cast<std::uint8_t>(259 - r)) << r;
  }
  EXPECT_EQ(Chip(11).levels[0], 3);
  EXPECT_EQ(Chip(11).levels[3 * 16], 0);
  EXPECT_EQ(Chip(11).levels[4 * 16], 255);
  EXPECT_EQ(Chip(11).levels[15 * 16], 244);
  const std::uint8_t expected[] = {32, 16, 1, 0};
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(Chip(0).alpha[p], expected[p]);
    EXPECT_EQ(map_->alphaPlanes[p], expected[p]);
  }
}

TEST_F(DriverChipTest, CompositesMergeTheirLayersFromTheBottom) {
  // White under black at alpha 16 of 32 keeps half of each channel: 31 * 16 / 32 is 15, and three
  // fives of 15 make 0x3DEF. The opaque bottom keeps the result at alpha 32.
  EXPECT_EQ(Composite(0).pixels[0], 0x3DEF);
  EXPECT_EQ(Composite(0).alpha[0], 32);
  EXPECT_EQ(Composite(0).levels[0], 0);
  // A layer flagged for levels counts 16 for its place above the bottom plus its own chip level:
  // 16 + 0 here, 16 - 12 = 4 for the high chip, and 16 + 3 - r = 19 - r for the sloped one.
  EXPECT_EQ(Composite(1).levels[0], 16);
  EXPECT_EQ(Composite(2).levels[0], 4);
  for (int r = 0; r < 16; ++r) EXPECT_EQ(Composite(3).levels[r * 16], 19 - r) << r;
  // A hole of a textured layer.
  EXPECT_EQ(Composite(4).pixels[0], 0x1234);
  EXPECT_EQ(Composite(4).levels[0], 16);
  EXPECT_EQ(map_->alphaPlanes[(1024 + 4) * 256], 0);
  // Black over black stays visible through the ring's colour key.
  EXPECT_EQ(Composite(5).pixels[0], 1);
  // Of the layers 2, 0 and 9 only chip 9 has the cover flag, so the composite takes that chip and
  // its place, 2.
  EXPECT_EQ(Composite(6).coverChip, 9);
  EXPECT_EQ(Composite(6).coverLayer, 2);
  // Layers naming no chip or beyond the driver chips are skipped.
  EXPECT_EQ(Composite(7).flags, 0u);
  EXPECT_EQ(Composite(7).pixels[0], 0);
  EXPECT_EQ(Composite(7).alpha[0], 0);
  for (int i = 0; i < map_->driverChipCount; ++i) {
    for (std::uint16_t p : map_->driverChips[i].pixels) ASSERT_EQ(p & 0x8000, 0) << i;
  }
}

TEST_F(LayeredMapTest, ChipKindsAreClassifiedIntoDrawTypes) {
  struct Case {
    MapChipFields chip;
    std::uint32_t type;
  };
  MapChipFields varied = qrvtools::LightChip(0x1234, 128);
  // A single odd pixel is all that parts this chip from the one of type 7 below, so that type
  // depends on the chip having one colour.
  varied.pixels[5] = 0x4321;
  const std::vector<Case> cases = {
      {qrvtools::LightChip(0x1234, 255), 0},
      {qrvtools::FadingChip(0x1234, qrvtools::kChipLight), 5},
      {varied, 6},
      {qrvtools::LightChip(0x1234, 128), 7},
      {qrvtools::FadingChip(0x1234, qrvtools::kChipTextured), 2},
      {qrvtools::LightChip(0x1234, 128, qrvtools::kChipTextured), 1},
      {qrvtools::FadingChip(0x1234, qrvtools::kChipTextured | qrvtools::kChipLight), 8},
      {qrvtools::OpaqueChip(0x1234, qrvtools::kChipLightMapped), 6},
      {qrvtools::OpaqueChip(0x1234), 0},
  };
  std::vector<MapChipFields> chips;
  // Case i becomes chip i, which lets the check below use one index for both.
  for (const Case& c : cases) chips.push_back(c.chip);
  Load(chips, {}, MapFileSpec{});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(map_->driverChips[i].type, cases[i].type) << i;
  }
  // Alpha 32 everywhere loses the translucent kind.
  EXPECT_EQ(map_->driverChips[0].flags & 0x66u, 0u);
}

// ---- Loading
// --------------------------------------------------------------------------------------

TEST_F(LayeredMapTest, CellsFollowTheLayeredRuleAndStayInsideTheDriverChips) {
  // Ten composites after the 1024 map chips make 1034 driver chips, the limit that the indices
  // below are tested against.
  std::vector<MapChipFields> chips(4);
  chips[1] = qrvtools::FadingChip(0x1234, qrvtools::kChipLight);
  chips[2] = qrvtools::LightChip(0x1234, 128, qrvtools::kChipTextured);
  std::vector<CompositeFields> composites(10);
  composites[3].levelMask = 0x0007;
  MapFileSpec spec;
  spec.Cell(0, 0).lower = 2000;
  // By position the second field is the upper level, the third the flags, then the lower, upper
  // and extra chips; 0xFFFF as upper means no upper chip.
  spec.Cell(1, 0) = {0, 0, qrvtools::kCellLowerComposite, 3};
  spec.Cell(2, 0) = {0, 7, 0, 0, 5};
  spec.Cell(3, 0) = {0, 7, qrvtools::kCellUpperComposite, 0, 5};
  spec.Cell(4, 0) = {0, 0, 0x08, 0, 0xFFFF, 7};
  spec.Cell(5, 0) = {0, 0, 0xF0, 1};
  spec.Cell(6, 0).lower = 2;
  spec.Cell(0, 1) = {0, 0, qrvtools::kCellLowerComposite, 12};
  spec.Cell(1, 1) = {0, 7, qrvtools::kCellUpperComposite, 0, 12};
  spec.Cell(2, 1) = {0, 0, 0x08, 0, 0xFFFF, 20};
  Load(chips, composites, spec);
  ASSERT_EQ(map_->driverChipCount, 1034);
  // A plain index past the end wraps round: 2000 - 1034 = 966. Composite indices get 1024 added
  // instead, so 3 becomes 1027.
  EXPECT_EQ(map_->Cell(0, 0).lower, 966);
  EXPECT_EQ(map_->Cell(1, 0).lower, 1027);
  // The mask comes from composite 3, not from the map file.
  EXPECT_EQ(map_->Cell(1, 0).levelMask, 0x0007);
  EXPECT_EQ(map_->Cell(2, 0).upper, 5);
  EXPECT_EQ(map_->Cell(2, 0).upperLevel, 7);
  EXPECT_EQ(map_->Cell(3, 0).upper, 1029);
  EXPECT_EQ(map_->Cell(4, 0).extra, 1031);
  // The file's high bits stay and the low two follow the lower chip: 3 for the fading light chip
  // 1, 2 for the textured chip 2 in the next check, 0 for the empty chip 966.
  EXPECT_EQ(map_->Cell(5, 0).cellFlags, 0xF3);
  EXPECT_EQ(map_->Cell(6, 0).cellFlags, 0x02);
  EXPECT_EQ(map_->Cell(0, 0).cellFlags, 0x00);
  // Composites beyond the table.
  EXPECT_EQ(map_->Cell(0, 1).lower, 0);
  EXPECT_EQ(map_->Cell(0, 1).levelMask, 1);
  EXPECT_EQ(map_->Cell(1, 1).upper, kNoUpperChip);
  EXPECT_EQ(map_->Cell(1, 1).upperLevel, 0);
  EXPECT_EQ(map_->Cell(2, 1).extra, 0);
  // An animation stepping past the driver chips shows the cell's own chip.
  map_->Cell(6, 0).animSlot = 0;
  map_->animCount = 1;
  map_->anims[0].current = 1100;
  EXPECT_EQ(map_->ShownChip(map_->Cell(6, 0)), 2);
  map_->anims[0].current = 1;
  EXPECT_EQ(map_->ShownChip(map_->Cell(6, 0)), 1);
  EXPECT_EQ(map_->transparentCopy, 0);
  EXPECT_EQ(map_->overlay, nullptr);
  EXPECT_EQ(map_->encodedKinds, 0u);
}

TEST_F(LayeredMapTest, ChipFilesOfAnyLengthGiveExactly1024MapChips) {
  // One file longer than the table and one shorter: surplus records are dropped rather than taken
  // for composites, and missing ones become blank chips.
  for (const std::size_t records : {std::size_t{1030}, std::size_t{10}}) {
    std::vector<MapChipFields> chips(records);
    for (std::size_t i = 0; i < records; ++i) {
      chips[i] = qrvtools::OpaqueChip(static_cast<std::uint16_t>(i + 1));
    }
    Load(chips, {}, MapFileSpec{});
    EXPECT_EQ(map_->driverChipCount, 1024);
    EXPECT_EQ(map_->driverChips[9].pixels[0], 10);
    EXPECT_EQ(map_->driverChips[1023].pixels[0], records > 1023 ? 1024 : 0) << records;
    EXPECT_EQ(map_->driverChips[1023].flags, 0u);
  }
}

// ---- Layer codes
// ----------------------------------------------------------------------------------

struct CodeCase {
  const char* name;
  std::uint8_t a;
  std::uint8_t b;  // stored alpha of left and right pixels of every pair
  int colours;     // 0 one colour, 1 a colour per pair, 2 differing inside each pair
  // Bit n tells that layer n has a light source.
  std::uint32_t banks;
  std::vector<std::uint8_t> row;  // the 16 code bytes of a row
};

TEST_F(LayeredMapTest, CodeStreamsFollowThePairRules) {
  const std::vector<CodeCase> cases = {
      {"all 0",
       0,
       0,
       0,
       0,
       {0xC0, 7, 0xC0, 0, 0xC0, 0, 0xC0, 0, 0xC0, 0, 0xC0, 0, 0xC0, 0, 0xC0, 0}},
      {"all 32",
       255,
       255,
       0,
       0,
       {0xE0, 7, 0xE0, 0, 0xE0, 0, 0xE0, 0, 0xE0, 0, 0xE0, 0, 0xE0, 0, 0xE0, 0}},
      {"lit one colour",
       128,
       128,
       0,
       1u << 16,
       {0xD0, 7, 0xD0, 0, 0xD0, 0, 0xD0, 0, 0xD0, 0, 0xD0, 0, 0xD0, 0, 0xD0, 0}},
      {"lit pairs differ",
       128,
       128,
       1,
       1u << 16,
       {0x90, 7, 0x90, 0, 0x90, 0, 0x90, 0, 0x90, 0, 0x90, 0, 0x90, 0, 0x90, 0}},
      {"unlit inside pairs differ",
       128,
       128,
       2,
       0,
       {0xB0, 7, 0xB0, 0, 0xB0, 0, 0xB0, 0, 0xB0, 0, 0xB0, 0, 0xB0, 0, 0xB0, 0}},
      {"lit and opaque",
       128,
       255,
       0,
       1u << 16,
       {0x50, 0xE0, 0x50, 32, 0x50, 32, 0x50, 32, 0x50, 0xE0, 0x50, 32, 0x50, 32, 0x50, 32}},
      {"faded",
       128,
       160,
       0,
       0,
       {0x10, 0xD4, 0x10, 20, 0x10, 20, 0x10, 20, 0x10, 0xD4, 0x10, 20, 0x10, 20, 0x10, 20}},
  };
  std::vector<MapChipFields> chips;
  for (const CodeCase& c : cases) {
    MapChipFields chip = qrvtools::OpaqueChip(0x0421, qrvtools::kChipCover);
    for (int p = 0; p < 256; ++p) {
      chip.alpha[p] = p % 2 == 0 ? c.a : c.b;
      // p % 16 / 2 is the pair's number in its row, so the eight pairs take 1 to 8 times 0x0421.
      if (c.colours == 1) chip.pixels[p] = static_cast<std::uint16_t>(0x0421 * (1 + p % 16 / 2));
      if (c.colours == 2) chip.pixels[p] = static_cast<std::uint16_t>(0x0421 * (1 + p % 2));
    }
    chips.push_back(chip);
  }
  Load(chips, {}, MapFileSpec{});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A kind marked as encoded is left alone, so the mark is cleared to let this case's banks take
    // effect.
    map_->encodedKinds = 0;
    map_->BuildCodeStreams(cases[i].banks, qrvtools::kChipCover);
    const std::uint8_t* code = map_->driverChips[i].alpha;
    EXPECT_EQ(std::vector<std::uint8_t>(code, code + 16), cases[i].row) << cases[i].name;
    // Byte 240 starts the last of the 16 rows; its codes equal the first row's because nothing
    // carries over between rows.
    EXPECT_EQ(std::vector<std::uint8_t>(code + 240, code + 256), cases[i].row) << cases[i].name;
    // Encoded once: a second call leaves the codes.
    map_->BuildCodeStreams(0, qrvtools::kChipCover);
    // The second call passed no banks, so encoding the lit cases again would have changed their
    // codes here.
    EXPECT_EQ(std::vector<std::uint8_t>(code, code + 16), cases[i].row) << cases[i].name;
    // Back to alpha for the next case's encoding.
    std::copy_n(map_->alphaPlanes + i * 256, 256, map_->driverChips[i].alpha);
  }
}

TEST_F(LayeredMapTest, PrepareLightsEncodesLightKindsWithTheBanksThenTexturedKinds) {
  std::vector<MapChipFields> chips = {
      qrvtools::FadingChip(0x1234, qrvtools::kChipLight),
      qrvtools::LightChip(0x1234, 128, qrvtools::kChipBackTextured),
      qrvtools::FadingChip(0x1234, qrvtools::kChipLightMapped),
  };
  // A pair (16, 16) in column pair 4 of chip 0: lit by bank 16 only.
  for (int p = 0; p < 256; ++p) {
    if (p % 16 == 8 || p % 16 == 9) chips[0].alpha[p] = 128;
  }
  Load(chips, {}, MapFileSpec{});
  // Has to come before the lights are prepared: the codes are chosen from the banks set at that
  // moment. Stored alpha 128 is 16, hence bank 16.
  map_->SetLayerSource(16, map_->defaultLight);
  map_->PrepareLights();
  EXPECT_EQ(map_->encodedKinds, 0xE2u);
  // Each pair takes two code bytes, so byte 8 starts pair 4, the lit one.
  EXPECT_EQ(map_->driverChips[0].alpha[8], 0xD0);
  // Unlit: layer 0 faded under the chip.
  EXPECT_EQ(map_->driverChips[1].alpha[0], 0xF0);
  // Light-mapped chips keep their alpha bytes.
  EXPECT_TRUE(std::equal(map_->driverChips[2].alpha, map_->driverChips[2].alpha + 256,
                         map_->alphaPlanes + 512));
}

// The stream drawn by the real routine equals the per-pair rule, in both layouts.
TEST_F(LayeredMapTest, DrawnCodeStreamsEqualThePerPairRule) {
  for (const bool rgb565 : {true, false}) {
    std::uint32_t seed = 12345;
    // A fixed seed and a generator giving 15 bits a call keep the chips repeatable.
    const auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) & 0x7FFF;
    };
    std::vector<MapChipFields> chips(8);
    for (MapChipFields& chip : chips) {
      chip.flags = qrvtools::kChipCover;
      for (int p = 0; p < 256; ++p) {
        const std::uint32_t pick = next() % 6;
        const std::uint8_t values[] = {0, 255, 128, 64, 200, 8};
        chip.alpha[p] = values[pick];
        chip.pixels[p] = static_cast<std::uint16_t>(next() & 0x3DEF);
      }
    }
    Load(chips, {}, MapFileSpec{});
    UseRealRoutines(rgb565);
    // From here the pixels are already scaled by their alpha, which is why the model below adds
    // the chip colour as it is.
    map_->PremultiplyAlpha();
    map_->ConvertPixels();
    std::vector<std::uint16_t> layerPixels(33 * 256);
    for (std::size_t i = 0; i < layerPixels.size(); ++i) {
      // The masks keep layer channels low so that plain addition never carries into the next
      // channel: in 555 a chip channel is at most 15 and a layer's at most 7, together 22 of 31.
      layerPixels[i] = static_cast<std::uint16_t>(next() & (rgb565 ? 0x39E7 : 0x1CE7));
    }
    std::uint16_t* layers[33];
    for (int n = 0; n < 33; ++n) layers[n] = layerPixels.data() + 256 * n;
    for (int i = 0; i < 8; ++i) {
      // Two draws fill bits 0 to 29, enough for the alphas below 32 in use: 0, 1, 8, 16 and 25.
      const std::uint32_t banks = next() | (next() << 15);
      map_->encodedKinds = 0;
      std::copy_n(map_->alphaPlanes + i * 256, 256, map_->driverChips[i].alpha);
      map_->BuildCodeStreams(banks, qrvtools::kChipCover);
      std::vector<std::uint16_t> out(256, 0);
      LockInfo target{nullptr, 16, 16, 16, out.data()};
      const DriverMapChip& chip = map_->driverChips[i];
      ScreenTable.DrawMapChipBack(&target, layers, 0, 0, 0,
                                  reinterpret_cast<const MapChipPixels*>(chip.pixels), chip.alpha);
      const pixel_model::Layout layout =
          rgb565 ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555;
      // The alphas are read from the plane because the chip's own bytes now hold codes.
      const std::uint8_t* plane = map_->alphaPlanes + i * 256;
      // Bank 0 always counts as lit. Alpha 32 is kept out first, as it has no bit in the 32-bit
      // mask.
      const auto lit = [&](int v) { return v < 32 && (((banks | 1) >> v) & 1) != 0; };
      for (int p = 0; p < 256; ++p) {
        const int a = plane[p];
        // Flipping the lowest bit gives the other pixel of the pair: 6 and 7 are partners.
        const int other = plane[p ^ 1];
        const std::uint16_t c = chip.pixels[p];
        // The chip colour over what its alpha leaves of layer 0: at alpha 8, 24 parts of 32.
        const auto fade = [&] { return c + pixel_model::ScalePixel(layout, layers[0][p], 32 - a); };
        const auto add = [&] { return a == 32 ? c : c + layers[a][p]; };
        std::uint32_t expected;
        if (a == other) {
          expected = a == 32 || lit(a) ? add() : fade();
        } else {
          // One unlit pixel makes both fade: with bank 16 set and 25 clear, a pair (16, 25) uses
          // layer 0 for both. An opaque pixel never spoils a pair, and fading adds nothing to it,
          // since 32 - 32 is 0.
          expected = (a == 32 || lit(a)) && (other == 32 || lit(other)) ? add() : fade();
        }
        ASSERT_EQ(out[p], static_cast<std::uint16_t>(expected))
            << "layout " << rgb565 << " chip " << i << " pixel " << p << " alpha " << a;
      }
    }
  }
}

}  // namespace
}  // namespace maptest
