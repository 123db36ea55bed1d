// The map-chip family: the layer code line by line, random codes, the raster wrap, the cover,
// the fades and sums, and the RGB555 conversions, against hand-computed pixels and the model.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/screen/screen_core.h"
#include "tests/drivers/screen/layout_cases.h"
#include "tests/support/canary_image.h"
#include "tests/support/map_chip_model.h"
#include "tests/support/pixel_model.h"
#include "tests/support/pixel_random.h"

namespace {

using pixel_model::CanaryImage;
using pixel_model::PixelRandom;
using pixel_model::ScalePixel;

// This is plain integer addition without a clamp per channel. In RGB565 blue 20 + 20 gives 40,
// which leaves 8 in blue and sets the lowest green bit, so the tests need pixels whose sums fit.
std::uint16_t Add(int a, int b) { return static_cast<std::uint16_t>(a + b); }

template <class Case>
class MapChipDraw : public ::testing::Test {};
TYPED_TEST_SUITE(MapChipDraw, LayoutCases, LayoutCaseNames);

// Layer buffers 0, 1, 5, 31 and 32 holding a block each at kLayerOffset; the others absent.
constexpr std::uint32_t kLayerOffset = 48;

// The layer pointers refer to this object's own buffers, so a copy of the scene would still point
// at the original's pixels.
struct LayerScene {
  pixel_model::Layout layout;
  PixelRandom random{99};
  // Members are initialised in the order they are declared, so layout and random have to stay
  // above chip, which is made from both.
  MapChipPixels chip = random.HalfBlock(layout);
  std::vector<std::vector<std::uint16_t>> buffers;
  // There are 33 slots because 0xA0 names layer 32; a slot without a buffer stays null and must
  // not be read.
  std::array<std::uint16_t*, 33> layers{};

  explicit LayerScene(pixel_model::Layout l) : layout(l) {
    for (int n : {0, 1, 5, 31, 32}) {
      // The 48 pixels ahead of the block are filled too, so a routine that ignored the offset
      // would read other values.
      buffers.emplace_back(kLayerOffset + 256);
      for (std::uint16_t& pixel : buffers.back()) pixel = random.HalfPixel(layout);
      // Growing the outer vector moves the inner ones, and a moved vector keeps its storage, so
      // pointers taken earlier remain valid.
      layers[n] = buffers.back().data();
    }
  }
  std::uint16_t Chip(int r, int i) const { return chip.pixels[r][i]; }
  // A layer block lies as 16 rows of 16 pixels without a gap: row 2, pixel 3 is at 48 + 35 = 83.
  // The caller has to pass a layer that has a buffer.
  std::uint16_t Layer(int n, int r, int i) const { return layers[n][kLayerOffset + 16 * r + i]; }
  std::uint16_t Faded(int r, int i, int level) const {
    return ScalePixel(layout, Layer(0, r, i), level);
  }
};

// One line of the layer-code table: the units of one block row, used for all 16 rows, and the
// pixel each block pixel must get (negative: the target stays).
struct LayerCodeLine {
  const char* name;
  std::array<std::uint8_t, 16> row;
  bool back2;
  // Returning int leaves room for -1 beside the full range of 16-bit pixels; the lambdas convert
  // to this pointer because they capture nothing.
  int (*expected)(const LayerScene& s, int r, int i);
};

// These are the low six bits of the bytes in the first table line: 0xD0 & 0x3F is 16. The top two
// bits of a unit's second byte give the run, 3 for 4 units, and are no part of the weight.
constexpr int kWeights[16] = {8, 16, 0, 32, 32, 0, 31, 1, 0, 0, 32, 32, 16, 16, 5, 7};
constexpr int kLayerNumbers[16] = {1, 5, 31, 32, 33, 0, 63, 1, 32, 32, 5, 1, 0, 31, 32, 63};

// From 0x80 up the second byte of a run is its number of units less one: 0x85, 3 covers 4 units or
// 8 pixels, and 0xA8, 7 the whole row. The code bytes under the rest of a run have no effect,
// which fillers such as 0x11 or 0xFF put to the test.
const LayerCodeLine kLayerCodeLines[] = {
    {"0x00-0x3F: chip + ScalePixel(layer 0, 32 - weight), per unit",
     {0x08, 0xD0, 0x00, 0x20, 0x20, 0x00, 0x1F, 0x01,   // run of 4 units
      0x00, 0xC0, 0x20, 0x20, 0x10, 0x10, 0x05, 0x07},  // run of 4 units
     false,
     [](const LayerScene& s, int r, int i) -> int {
       return Add(s.Chip(r, i), s.Faded(r, i, 32 - kWeights[i]));
     }},
    {"0x40-0x7F: chip + layer n, chip alone for n >= 32",
     {0x41, 0xC5, 0x1F, 0x20, 0x21, 0x00, 0x3F, 0x01,   // run of 4 units
      0x60, 0xE0, 0x05, 0x01, 0x00, 0x1F, 0x20, 0x3F},  // run of 4 units
     false,
     [](const LayerScene& s, int r, int i) -> int {
       const int n = kLayerNumbers[i];
       return n < 32 ? Add(s.Chip(r, i), s.Layer(n, r, i)) : s.Chip(r, i);
     }},
    {"0x80-0xA0: layer n + chip",
     {0x85, 3, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xA0, 3, 0, 0, 0, 0, 0, 0},
     false,
     [](const LayerScene& s, int r, int i) -> int {
       return Add(s.Layer(i < 8 ? 5 : 32, r, i), s.Chip(r, i));
     }},
    {"0xA1-0xBF: chip + ScalePixel(layer 0, 32 - (b0 & 0x1F))",
     {0xA8, 7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     false,
     [](const LayerScene& s, int r, int i) -> int {
       return Add(s.Chip(r, i), s.Faded(r, i, 32 - 8));
     }},
    {"0xC0: layer 0",
     {0xC0, 7, 0x85, 0, 0x85, 0, 0x85, 0, 0x85, 0, 0x85, 0, 0x85, 0, 0x85, 0},
     false,
     [](const LayerScene& s, int r, int i) -> int { return s.Layer(0, r, i); }},
    {"0xC1-0xDF: layer n + the run's first chip pair",
     {0xC5, 1, 0, 0, 0xDF, 1, 0, 0, 0xC1, 3, 0, 0, 0, 0, 0, 0},
     false,
     [](const LayerScene& s, int r, int i) -> int {
       const int n = i < 4 ? 5 : i < 8 ? 31 : 1;
       const int first = i < 4 ? 0 : i < 8 ? 4 : 8;
       // The chip does not advance inside a run: pixels 4 and 6 use chip pixel 4, pixels 5 and 7
       // use chip pixel 5.
       return Add(s.Layer(n, r, i), s.Chip(r, first + i % 2));
     }},
    {"0xE0 in DrawMapChipBack: the chip",
     {0xE0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     false,
     [](const LayerScene& s, int r, int i) -> int { return s.Chip(r, i); }},
    {"0xE0 in DrawMapChipBack2: the target stays",
     {0xE0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 1, 0, 0},
     true,
     [](const LayerScene& s, int r, int i) -> int { return i < 12 ? -1 : s.Layer(0, r, i); }},
    {"0xE1-0xFF: ScalePixel(layer 0, 32 - (b0 & 0x1F)) + the run's first chip pair",
     {0xE1, 1, 0, 0, 0xFF, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     false,
     [](const LayerScene& s, int r, int i) -> int {
       // 0xE1 carries 1 and 0xFF carries 31, which leave layer 0 at weights 31 and 1. The second
       // run starts at pixel 4, so its repeated pair is chip pixels 4 and 5.
       return i < 4 ? Add(s.Faded(r, i, 31), s.Chip(r, i % 2))
                    : Add(s.Faded(r, i, 1), s.Chip(r, 4 + i % 2));
     }},
};

TYPED_TEST(MapChipDraw, EachLineOfTheLayerCode) {
  using L = typename TypeParam::Layout;
  for (const LayerCodeLine& line : kLayerCodeLines) {
    SCOPED_TRACE(line.name);
    const LayerScene scene(TypeParam::kModel);
    std::array<std::uint8_t, 256> code;
    for (int r = 0; r < 16; ++r) std::copy(line.row.begin(), line.row.end(), &code[16 * r]);
    PixelRandom random(5);
    CanaryImage actual(61, 16, TypeParam::kModel, random);
    CanaryImage expected = actual;
    constexpr int kX = 7;
    if (line.back2) {
      screen::DrawMapChipBack2<L>(actual.info(), scene.layers.data(), kLayerOffset, kX, 0,
                                  &scene.chip, code.data());
    } else {
      screen::DrawMapChipBack<L>(actual.info(), scene.layers.data(), kLayerOffset, kX, 0,
                                 &scene.chip, code.data());
    }
    for (int r = 0; r < 16; ++r) {
      for (int i = 0; i < 16; ++i) {
        const int want = line.expected(scene, r, i);
        // A negative value leaves the copied target pixel in place, which is how a skipped run is
        // expected. The comparison below also covers the pixels around the block.
        if (want >= 0) expected.at(kX + i, r) = static_cast<std::uint16_t>(want);
      }
    }
    EXPECT_TRUE(pixel_model::SamePixels(actual, expected));
  }
}

TYPED_TEST(MapChipDraw, RandomLayerCodesMatchTheModel) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  // Layers missing from this list stay null, and LayerCode receives the same list to build its
  // codes from. Layer 32 is included since 0xA0 names it.
  const std::vector<int> supplied = {0, 1, 2, 7, 31, 32};
  for (const bool back2 : {false, true}) {
    for (const std::uint32_t pitch : {640u, 641u, 97u}) {
      const std::uint32_t seed = pitch * 3 + (back2 ? 1 : 0);
      SCOPED_TRACE(std::string(back2 ? "DrawMapChipBack2" : "DrawMapChipBack") + " pitch " +
                   std::to_string(pitch) + " seed " + std::to_string(seed));
      PixelRandom random(seed);
      // Each buffer holds a row of 8 blocks; the offset picks one of them.
      std::vector<std::vector<std::uint16_t>> buffers;
      std::array<std::uint16_t*, 33> layers{};
      for (int n : supplied) {
        buffers.emplace_back(8 * 256);
        for (std::uint16_t& pixel : buffers.back()) pixel = random.HalfPixel(kLayout);
        layers[n] = buffers.back().data();
      }
      CanaryImage actual(pitch, 48, kLayout, random);
      CanaryImage expected = actual;
      for (int n = 0; n < 12; ++n) {
        const MapChipPixels chip = random.HalfBlock(kLayout);
        const auto code = random.LayerCode(supplied);
        // Block 0 is left out, so an ignored offset would read the wrong pixels; with the largest
        // offset, 1792, the block ends exactly at the buffer's 2048 pixels.
        const std::uint32_t offset = 256 * random.Between(1, 7);
        const int x = random.Between(0, static_cast<int>(actual.width()) - 16);
        const int y = random.Between(0, 32);
        if (back2) {
          screen::DrawMapChipBack2<L>(actual.info(), layers.data(), offset, x, y, &chip,
                                      code.data());
        } else {
          screen::DrawMapChipBack<L>(actual.info(), layers.data(), offset, x, y, &chip,
                                     code.data());
        }
        pixel_model::DrawMapChipBack(kLayout, back2, expected.info(), layers.data(), offset, x, y,
                                     chip, code.data());
      }
      EXPECT_TRUE(pixel_model::SamePixels(actual, expected));
    }
  }
}

// A raster block inside a guard of pixels that must not change.
struct GuardedBlock {
  std::uint16_t before[16];
  MapChipPixels block;
  std::uint16_t after[16];
};

TYPED_TEST(MapChipDraw, RasterRowsWrapAt64Pixels) {
  using L = typename TypeParam::Layout;
  std::vector<std::uint16_t> source(64 * 4);
  // A source pixel's value is its own index, so a wrong result tells which pixel was read instead:
  // 177 is row 2, column 49.
  for (std::size_t k = 0; k < source.size(); ++k) source[k] = static_cast<std::uint16_t>(k);
  struct Case {
    std::int32_t columnOffset;
    std::uint32_t column;
    std::int32_t sourceRow;
    std::uint16_t firstPixels[2];  // pixels 0 and 15 of the block row
  };
  const Case cases[] = {
      {48, 0, 1, {64 + 48, 64 + 63}},    // s = 48: no wrap
      {40, 9, 2, {128 + 49, 128 + 0}},   // s = 49: 15 pixels from the end, 1 from the start
      {-1, 0, 3, {192 + 63, 192 + 14}},  // s = 63
      {100, 28, 0, {0, 15}},             // s = 128 & 63 = 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columnOffset);
    // The block starts at table row 3 and uses 16 rows, so rows 3 to 18 of the 20 are read.
    std::vector<RasterRow> table(20, RasterRow{c.columnOffset, c.sourceRow});
    GuardedBlock out{};
    screen::DrawMapChipRaster<L>(&out.block, source.data(), c.column, 3, table.data());
    // Converting to unsigned first makes a negative offset wrap as wanted, since 64 divides 2^32:
    // -1 becomes 63.
    const std::uint32_t s = (static_cast<std::uint32_t>(c.columnOffset) + c.column) & 63;
    for (int r = 0; r < 16; ++r) {
      EXPECT_EQ(out.block.pixels[r][0], c.firstPixels[0]);
      EXPECT_EQ(out.block.pixels[r][15], c.firstPixels[1]);
      for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(out.block.pixels[r][i], source[64 * c.sourceRow + (s + i) % 64]) << r << "," << i;
      }
    }
    for (int k = 0; k < 16; ++k) {
      EXPECT_EQ(out.before[k], 0);
      EXPECT_EQ(out.after[k], 0);
    }
  }
}

TYPED_TEST(MapChipDraw, RandomRasterTablesMatchTheModel) {
  using L = typename TypeParam::Layout;
  PixelRandom random(2024);
  std::vector<std::uint16_t> source(64 * 40);
  for (std::uint16_t& pixel : source) pixel = random.Pixel(TypeParam::kModel);
  std::vector<RasterRow> table(64);
  for (RasterRow& row : table) {
    row.columnOffset = random.Between(-1000, 1000);
    row.sourceRow = random.Between(0, 39);
  }
  for (int round = 0; round < 20; ++round) {
    const std::uint32_t column = static_cast<std::uint32_t>(random.Between(0, 200));
    // The first row goes no higher than 48, since the block uses 16 of the table's 64 rows from
    // there.
    const std::uint32_t firstRow = static_cast<std::uint32_t>(random.Between(0, 48));
    GuardedBlock actual{};
    GuardedBlock expected{};
    screen::DrawMapChipRaster<L>(&actual.block, source.data(), column, firstRow, table.data());
    pixel_model::DrawMapChipRaster(expected.block, source.data(), column, firstRow, table.data());
    // Comparing the whole struct takes in the guards as well as the block; both structs were
    // zeroed before the calls.
    ASSERT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0) << "round " << round;
  }
}

TYPED_TEST(MapChipDraw, CoverUsesItsOwnPitchAndPosition) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  struct Case {
    const char* name;
    int alpha;  // negative: random per pixel
  };
  const Case cases[] = {{"alpha 32: the cover pixel", 32},
                        {"alpha 0: cover + ScalePixel(chip, 32)", 0},
                        {"alphas mixed within pairs", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PixelRandom random(31 + c.alpha);
    // The cover image and its alpha plane share a pitch of 97.
    CanaryImage cover(97, 40, kLayout, random);
    std::vector<std::uint8_t> alpha(97 * 40);
    const MapChipPixels chip = random.HalfBlock(kLayout);
    for (std::uint32_t y = 0; y < 40; ++y) {
      for (std::uint32_t x = 0; x < 97; ++x) {
        const int a = c.alpha >= 0 ? c.alpha : random.Weight();
        alpha[97 * y + x] = static_cast<std::uint8_t>(a);
        // x counts from the start of a pitch row, and the drawable part begins 16 pixels later,
        // hence x - 16. A cover pixel is premultiplied by its alpha so that adding the chip's
        // remaining share fits. At alpha 0 the chip comes in at full weight, so half pixels on
        // both sides keep the sum in range.
        cover.at(static_cast<int>(x) - 16, static_cast<int>(y)) =
            c.alpha == 0 ? random.HalfPixel(kLayout) : random.Premultiplied(kLayout, a);
      }
    }
    // The alpha plane is addressed like the cover's pixels: from the drawable part's origin.
    const std::uint8_t* coverAlpha = alpha.data() + 16;
    for (const int x : {6, 11}) {
      CanaryImage actual(80, 20, kLayout, random);
      CanaryImage expected = actual;
      // The cover position differs from the target position and the pitches are 97 and 80, so
      // mixing up either pair reads the wrong pixels. The block covers rows 21 to 36 of the
      // cover's 40.
      constexpr std::uint32_t kCx = 37;
      constexpr std::uint32_t kCy = 21;
      screen::DrawMapChipCover<L>(actual.info(), x, 2, &chip, cover.info(), coverAlpha, kCx, kCy);
      pixel_model::DrawMapChipCover(kLayout, expected.info(), x, 2, chip, cover.info(), coverAlpha,
                                    kCx, kCy);
      EXPECT_TRUE(pixel_model::SamePixels(actual, expected));
      for (int r = 0; r < 16; ++r) {
        for (int i = 0; i < 16; ++i) {
          const std::uint16_t coverPixel = cover.at(kCx + i, kCy + r);
          // With a constant alpha the pixel is also worked out here without the cover model; mixed
          // alphas rely on the model alone.
          if (c.alpha == 32) {
            ASSERT_EQ(actual.at(x + i, 2 + r), coverPixel);
          } else if (c.alpha == 0) {
            // Weight 32 is not a plain copy of the chip: in RGB565 it drops the lowest green bit.
            ASSERT_EQ(actual.at(x + i, 2 + r),
                      Add(coverPixel, ScalePixel(kLayout, chip.pixels[r][i], 32)));
          }
        }
      }
    }
  }
}

// A block routine and the pixel it must give from the chip pixel c, the base pixel b and the
// colour k.
struct BlockCase {
  const char* name;
  void (*draw)(LockInfo* dst, int x, const MapChipPixels& chip, const MapChipPixels& base,
               std::uint16_t colour);
  int (*expected)(pixel_model::Layout layout, std::uint16_t c, std::uint16_t b, std::uint16_t k);
};

template <class L>
std::vector<BlockCase> BlockCases() {
  using pixel_model::Layout;
  return {
      {"DrawMapChip copies",
       [](LockInfo* d, int x, const MapChipPixels& c, const MapChipPixels&, std::uint16_t) {
         screen::DrawMapChip<L>(d, x, 1, &c);
       },
       [](Layout, std::uint16_t c, std::uint16_t, std::uint16_t) -> int { return c; }},
      {"DrawMapChipFlt level 0: ScalePixel(chip, 32) + colour",
       [](LockInfo* d, int x, const MapChipPixels& c, const MapChipPixels&, std::uint16_t k) {
         // The colour argument is wider than a pixel; 0xABCD in the upper half must not reach the
         // target, as the expected value uses k alone.
         screen::DrawMapChipFlt<L>(d, x, 1, &c, 0xABCD0000u | k, 0);
       },
       [](Layout l, std::uint16_t c, std::uint16_t, std::uint16_t k) -> int {
         // Level 0 still sends the chip through the full scale, so in RGB565 the chip loses its
         // lowest green bit. DrawMapChipFlt2 below adds the chip unscaled.
         return Add(ScalePixel(l, c, 32), k);
       }},
      {"DrawMapChipFlt level 32: the colour",
       [](LockInfo* d, int x, const MapChipPixels& c, const MapChipPixels&, std::uint16_t k) {
         screen::DrawMapChipFlt<L>(d, x, 1, &c, k, 32);
       },
       [](Layout, std::uint16_t, std::uint16_t, std::uint16_t k) -> int { return k; }},
      {"DrawMapChipFlt2: chip + colour",
       [](LockInfo* d, int x, const MapChipPixels& c, const MapChipPixels&, std::uint16_t k) {
         screen::DrawMapChipFlt2<L>(d, x, 1, &c, 0x55550000u | k);
       },
       [](Layout, std::uint16_t c, std::uint16_t, std::uint16_t k) -> int { return Add(c, k); }},
      {"DrawMapChipTex level 32: the chip",
       [](LockInfo* d, int x, const MapChipPixels& c, const MapChipPixels& b, std::uint16_t) {
         // The level acts on the chip the other way round than in DrawMapChipFlt: at 32 the chip
         // stands alone, because here the base is what fades.
         screen::DrawMapChipTex<L>(d, x, 1, &c, &b, 32);
       },
       [](Layout, std::uint16_t c, std::uint16_t, std::uint16_t) -> int { return c; }},
      {"DrawMapChipTex level 0: chip + ScalePixel(base, 32)",
       [](LockInfo* d, int x, const MapChipPixels& c, const MapChipPixels& b, std::uint16_t) {
         screen::DrawMapChipTex<L>(d, x, 1, &c, &b, 0);
       },
       [](Layout l, std::uint16_t c, std::uint16_t b, std::uint16_t) -> int {
         return Add(c, ScalePixel(l, b, 32));
       }},
      {"DrawMapChipTex2: chip + base",
       [](LockInfo* d, int x, const MapChipPixels& c, const MapChipPixels& b, std::uint16_t) {
         screen::DrawMapChipTex2<L>(d, x, 1, &c, &b);
       },
       [](Layout, std::uint16_t c, std::uint16_t b, std::uint16_t) -> int { return Add(c, b); }},
  };
}

TYPED_TEST(MapChipDraw, PlainFadedAndSummedBlocks) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  for (const BlockCase& c : BlockCases<typename TypeParam::Layout>()) {
    SCOPED_TRACE(c.name);
    PixelRandom random(8);
    const MapChipPixels chip = random.HalfBlock(kLayout);
    const MapChipPixels base = random.HalfBlock(kLayout);
    const std::uint16_t colour = random.HalfPixel(kLayout);
    for (const int x : {4, 5}) {
      // The block fills rows 1 to 16 of 18, which leaves a row above and one below to show stray
      // writes.
      CanaryImage actual(53, 18, kLayout, random);
      CanaryImage expected = actual;
      c.draw(actual.info(), x, chip, base, colour);
      for (int r = 0; r < 16; ++r) {
        for (int i = 0; i < 16; ++i) {
          expected.at(x + i, 1 + r) = static_cast<std::uint16_t>(
              c.expected(kLayout, chip.pixels[r][i], base.pixels[r][i], colour));
        }
      }
      EXPECT_TRUE(pixel_model::SamePixels(actual, expected)) << "x " << x;
    }
  }
}

TYPED_TEST(MapChipDraw, RandomFadesMatchTheModel) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  for (const std::uint32_t pitch : {640u, 641u, 97u}) {
    SCOPED_TRACE(pitch);
    PixelRandom random(pitch);
    CanaryImage actual(pitch, 40, kLayout, random);
    CanaryImage expected = actual;
    for (int n = 0; n < 10; ++n) {
      // The faded term's complement premultiplies the other: sums stay inside the channels.
      const int level = random.Weight();
      MapChipPixels chip{};
      MapChipPixels base{};
      for (int r = 0; r < 16; ++r) {
        for (int i = 0; i < 16; ++i) {
          // The chip is premultiplied by the level and the base fades by 32 less the level: at
          // level 8 the base keeps 24 parts of 32, and the chip holds the other 8.
          chip.pixels[r][i] = random.Premultiplied(kLayout, level);
          base.pixels[r][i] = random.Pixel(kLayout);
        }
      }
      const std::uint16_t colour = random.Premultiplied(kLayout, level);
      const int x = random.Between(0, static_cast<int>(actual.width()) - 16);
      const int y = random.Between(0, 24);
      if (n % 2 == 0) {
        screen::DrawMapChipTex<L>(actual.info(), x, y, &chip, &base, level);
        pixel_model::DrawMapChipTex(kLayout, expected.info(), x, y, chip, base, level);
      } else {
        // base is passed in the chip's place, since in this routine the block fades and the colour
        // is the premultiplied term.
        screen::DrawMapChipFlt<L>(actual.info(), x, y, &base, colour, level);
        pixel_model::DrawMapChipFlt(kLayout, expected.info(), x, y, base, colour, level);
      }
    }
    EXPECT_TRUE(pixel_model::SamePixels(actual, expected));
  }
}

// Every RGB555 value through both conversions: RGB565 moves red and green up one bit, RGB555
// keeps the pixel; bit 15 is dropped in both.
TYPED_TEST(MapChipDraw, ConversionsDropBit15) {
  using L = typename TypeParam::Layout;
  const auto converted = [](std::uint32_t p) -> std::uint16_t {
    if (TypeParam::kModel == pixel_model::Layout::kRgb565) {
      // 0x7FFF shifted left is 0xFFFE, the mask keeps 0xFFC0 and blue adds 0x1F, giving 0xFFDF:
      // the lowest green bit stays 0. Bit 15 moves out of the 16 bits, so 0x8000 gives 0.
      return static_cast<std::uint16_t>(((p << 1) & 0xFFC0) | (p & 0x001F));
    }
    return static_cast<std::uint16_t>(p & 0x7FFF);
  };
  PixelRandom random(3);
  CanaryImage target(48, 16, TypeParam::kModel, random);
  CanaryImage target2 = target;
  const CanaryImage before = target;
  // The source of DrawMapChipCv2: rows 37 pixels apart.
  std::vector<std::uint16_t> source(37 * 16);
  // 256 blocks of 256 pixels run through the 65536 values once; block 1, row 2, pixel 3 holds 291.
  for (std::uint32_t block = 0; block < 256; ++block) {
    MapChipPixels chip;
    for (int r = 0; r < 16; ++r) {
      for (int i = 0; i < 16; ++i) {
        const std::uint32_t p = block * 256 + 16 * r + i;
        chip.pixels[r][i] = static_cast<std::uint16_t>(p);
        source[37 * r + i] = static_cast<std::uint16_t>(p);
        // The 16 pixels to the right hold the complement, so reading past the block's width or
        // with the wrong pitch gives other values.
        source[37 * r + 16 + i] = static_cast<std::uint16_t>(~p);
      }
    }
    screen::DrawMapChipCv<L>(target.info(), 5, 0, &chip);
    screen::DrawMapChipCv2<L>(target2.info(), 6, 0, source.data(), 37);
    for (int r = 0; r < 16; ++r) {
      for (int i = 0; i < 16; ++i) {
        const std::uint32_t p = block * 256 + 16 * r + i;
        ASSERT_EQ(target.at(5 + i, r), converted(p)) << "DrawMapChipCv of " << p;
        ASSERT_EQ(target2.at(6 + i, r), converted(p)) << "DrawMapChipCv2 of " << p;
      }
    }
  }
  // Nothing beside the blocks changed.
  CanaryImage expected = before;
  CanaryImage expected2 = before;
  for (int r = 0; r < 16; ++r) {
    for (int i = 0; i < 16; ++i) {
      expected.at(5 + i, r) = target.at(5 + i, r);
      expected2.at(6 + i, r) = target2.at(6 + i, r);
    }
  }
  EXPECT_TRUE(pixel_model::SamePixels(target, expected));
  EXPECT_TRUE(pixel_model::SamePixels(target2, expected2));
}

}  // namespace
