// The chip strip on the effect bench: which blocks of cell rows 80..83 become images, the images
// as copies of the blocks' chips, and chip numbers the map does not hold.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/effects/ground/chip_strip_effect.h"
#include "game/field/maps/map.h"
#include "tests/support/effect_bench.h"
#include "tests/support/quiet_map.h"

namespace chip_strip_test {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

// The colour every pixel of chip n shows.
std::uint16_t ColourOf(std::int32_t chip) { return static_cast<std::uint16_t>(0x0421 + 3 * chip); }

// A map holding `count` chips, chip n filled with the colour of n; cells are the base's.
class StripMap final : public qrvtest::QuietMap {
 public:
  explicit StripMap(std::int32_t count) : chips_(static_cast<std::size_t>(count) * 256) {
    for (std::size_t i = 0; i < chips_.size(); ++i) {
      chips_[i] = ColourOf(static_cast<std::int32_t>(i / 256));
    }
  }
  const std::uint16_t* ChipPixels(std::int32_t i) const override {
    return i >= 0 && static_cast<std::size_t>(i) * 256 < chips_.size() ? &chips_[i * 256u]
                                                                       : nullptr;
  }

 private:
  std::vector<std::uint16_t> chips_;
};

EffectBenchOptions Options(Map* map, bool rgb565 = true) {
  EffectBenchOptions options;
  options.sceneKind = 1;
  options.customMap = map;
  options.rgb565 = rgb565;
  return options;
}

ChipStripEffect* Add(EffectBench& bench, std::int32_t parameter = 0) {
  SceneEffectParams params{};
  params.value[0] = parameter;
  auto* effect = dynamic_cast<ChipStripEffect*>(bench.AddEffect(0, params));
  EXPECT_NE(effect, nullptr);
  return effect;
}

// Block i's cells (4 i + k, 80 + j) show chip first + 4 j + k.
void FillBlock(Map& map, std::int32_t block, std::int32_t first) {
  for (std::int32_t j = 0; j < 4; ++j) {
    for (std::int32_t k = 0; k < 4; ++k) {
      map.Cell(4 * block + k, 80 + j).lower = static_cast<std::uint16_t>(first + 4 * j + k);
    }
  }
}

// Pixel (x, y) of image `image`.
std::uint16_t PixelOf(const ChipStripEffect& fx, std::int32_t image, std::int32_t x,
                      std::int32_t y) {
  return fx.Picture()[(64 * image + y) * 64 + x];
}

TEST(ChipStrip, TheFactoryMakesItAndItsNeighboursSeeEveryPass) {
  EffectBench bench;
  bench.map().Cell(0, 80).lower = 1;
  EXPECT_EQ(qrvtest::NeighbourPasses(bench, 0), qrvtest::ExpectedNeighbourPasses());
}

// Each image is its block's 16 chips, chip k of row j at (16 k, 16 j); in both layouts the
// chips are copied as the map holds them.
TEST(ChipStrip, TheImagesAreTheBlocksChips) {
  for (const bool rgb565 : {true, false}) {
    SCOPED_TRACE(rgb565);
    StripMap map(64);
    FillBlock(map, 0, 1);
    FillBlock(map, 1, 17);
    FillBlock(map, 2, 40);
    EffectBench bench(Options(&map, rgb565));
    ChipStripEffect* fx = Add(bench, 77);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->Marker(), -1);
    EXPECT_EQ(fx->Parameter(), 77);
    bench.StartEffects();
    EXPECT_FALSE(fx->Ready());
    bench.PrepareEffects();
    ASSERT_TRUE(fx->Ready());
    ASSERT_EQ(fx->Count(), 3);
    ASSERT_NE(fx->Picture(), nullptr);
    const std::int32_t firsts[3] = {1, 17, 40};
    for (std::int32_t i = 0; i < 3; ++i) {
      for (std::int32_t y = 0; y < 64; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) {
          ASSERT_EQ(PixelOf(*fx, i, x, y), ColourOf(firsts[i] + 4 * (y / 16) + x / 16))
              << i << " " << x << "," << y;
        }
      }
    }
    // Frames leave the images alone.
    const std::vector<std::uint16_t> before(fx->Picture(), fx->Picture() + 3 * 64 * 64);
    bench.RunFrames(2);
    EXPECT_EQ(std::vector<std::uint16_t>(fx->Picture(), fx->Picture() + 3 * 64 * 64), before);
  }
}

// The count is the run of leading blocks whose first cell shows a chip other than 0, at most 32;
// with none the effect takes no memory.
TEST(ChipStrip, TheLeadingUsedBlocksAreCounted) {
  const struct {
    std::string name;
    std::vector<std::int32_t> used;  // blocks whose first cell shows chip 5
    std::int32_t count;
  } cases[] = {
      {"none", {}, 0}, {"only a later block", {1, 2}, 0},
      {"one", {0}, 1}, {"a gap ends the run", {0, 1, 3}, 2},
      {"all", {}, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StripMap map(8);
    if (c.count == 32) {
      for (std::int32_t i = 0; i < 32; ++i) map.Cell(4 * i, 80).lower = 5;
    }
    for (const std::int32_t i : c.used) map.Cell(4 * i, 80).lower = 5;
    EffectBench bench(Options(&map));
    ChipStripEffect* fx = Add(bench);
    ASSERT_NE(fx, nullptr);
    bench.StartEffects();
    void* const bottom = ArenaBottom();
    fx->Prepare();
    EXPECT_TRUE(fx->Ready());
    EXPECT_EQ(fx->Count(), c.count);
    EXPECT_EQ(ChipStripEffect::CountImages(map), c.count);
    EXPECT_EQ(static_cast<char*>(ArenaBottom()) - static_cast<char*>(bottom),
              static_cast<std::ptrdiff_t>(c.count) * 8192);
    EXPECT_EQ(fx->Picture() == nullptr, c.count == 0);
    if (c.count == 32) {
      // The last image's top-left chip is cell (124, 80)'s.
      EXPECT_EQ(PixelOf(*fx, 31, 0, 0), ColourOf(5));
      EXPECT_EQ(PixelOf(*fx, 31, 63, 63), ColourOf(0));
    }
  }
}

// A chip number beyond the map's chips is a black square; its neighbours are their chips.
TEST(ChipStrip, AChipTheMapDoesNotHoldIsBlack) {
  for (const std::uint16_t missing : {std::uint16_t{4000}, std::uint16_t{16}, kNoUpperChip}) {
    SCOPED_TRACE(missing);
    StripMap map(16);
    FillBlock(map, 0, 0);
    map.Cell(0, 80).lower = 1;
    map.Cell(2, 81).lower = missing;
    EffectBench bench(Options(&map));
    ChipStripEffect* fx = Add(bench);
    ASSERT_NE(fx, nullptr);
    bench.StartAndPrepare();
    ASSERT_EQ(fx->Count(), 1);
    for (std::int32_t y = 0; y < 64; ++y) {
      for (std::int32_t x = 0; x < 64; ++x) {
        const std::int32_t k = x / 16;
        const std::int32_t j = y / 16;
        std::uint16_t expected = ColourOf(4 * j + k);
        if (j == 0 && k == 0) expected = ColourOf(1);
        if (j == 1 && k == 2) expected = 0;
        ASSERT_EQ(PixelOf(*fx, 0, x, y), expected) << x << "," << y;
      }
    }
  }
}

// On the real map classes the images copy the chips the map answers for the cells.
TEST(ChipStrip, OnTheRealMapsTheImagesCopyTheMapsChips) {
  for (const std::int32_t kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    EffectBenchOptions options;
    options.sceneKind = kind;
    EffectBench bench(options);
    Map& map = bench.map();
    for (std::int32_t i = 0; i < 2; ++i) {
      for (std::int32_t j = 0; j < 4; ++j) {
        for (std::int32_t k = 0; k < 4; ++k) {
          map.Cell(4 * i + k, 80 + j).lower =
              static_cast<std::uint16_t>(1 + (i * 16 + j * 4 + k) % 3);
        }
      }
    }
    map.Cell(8, 80).lower = 0;
    ASSERT_NE(map.ChipPixels(3), nullptr);
    ChipStripEffect* fx = Add(bench);
    ASSERT_NE(fx, nullptr);
    bench.StartAndPrepare();
    ASSERT_EQ(fx->Count(), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
      for (std::int32_t y = 0; y < 64; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) {
          const std::uint16_t* chip = map.ChipPixels(map.Cell(4 * i + x / 16, 80 + y / 16).lower);
          ASSERT_EQ(PixelOf(*fx, i, x, y), chip[(y % 16) * 16 + x % 16])
              << i << " " << x << "," << y;
        }
      }
    }
  }
}

// Added after the scene was prepared, it never makes images.
TEST(ChipStrip, AnEffectAddedAfterPrepareHasNoImages) {
  StripMap map(8);
  FillBlock(map, 0, 1);
  EffectBench bench(Options(&map));
  bench.StartAndPrepare();
  ChipStripEffect* fx = Add(bench);
  ASSERT_NE(fx, nullptr);
  bench.RunFrames(2);
  EXPECT_FALSE(fx->Ready());
  EXPECT_EQ(fx->Count(), 0);
  EXPECT_EQ(fx->Picture(), nullptr);
}

}  // namespace chip_strip_test
