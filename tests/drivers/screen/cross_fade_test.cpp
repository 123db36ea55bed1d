// BltAlpha, BltAlpha2 and DrawUVChip against the model and hand-computed levels, through each
// kind of row the build has.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/screen/screen_core.h"
#include "tests/drivers/screen/layout_cases.h"
#include "tests/drivers/screen/transition_row_path.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/canary_image.h"
#include "tests/support/pixel_model.h"
#include "tests/support/pixel_random.h"

namespace {

using pixel_model::CanaryImage;
using pixel_model::PixelRandom;

// Draws with the driver's routines on one image and with a reference model, or levels worked out
// by hand, on a copy of it, then compares the two images. Each test runs once per entry of
// LayoutCases, which gives both the driver's Layout type and the model's kModel value for it. The
// fixture holds no state: every test builds its own seeded scene, so a failure repeats with the
// same numbers. Where a row loop is chosen, the TransitionRowPath object must be alive before the
// first draw.
template <class Case>
class CrossFade : public ::testing::Test {};
TYPED_TEST_SUITE(CrossFade, LayoutCases, LayoutCaseNames);

// Two source images and a target, all random.
struct FadeScene {
  PixelRandom random;
  CanaryImage a;
  CanaryImage b;
  CanaryImage target;

  // Members are initialised in the order they are declared, so random must stay first: the three
  // images draw their pixels from it one after another. The sources are 71x40 because the
  // rectangles in the tests reach at most 20 + 51 = 71 columns and 20 + 20 = 40 rows. Larger
  // rectangles need larger sources.
  FadeScene(pixel_model::Layout layout, std::uint32_t seed, std::uint32_t pitch)
      : random(seed),
        a(71, 40, layout, random),
        b(71, 40, layout, random),
        target(pitch, 40, layout, random) {}
};

TYPED_TEST(CrossFade, BltAlphaMatchesTheModel) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  // A row of 640 pixels takes 1280 bytes, a multiple of 16, so its rows share one alignment. With
  // 641 or 97 pixels each row starts two bytes further round, which brings the row code to other
  // alignments.
  for (const std::uint32_t pitch : {640u, 641u, 97u}) {
    SCOPED_TRACE("pitch " + std::to_string(pitch) + " seed " + std::to_string(pitch));
    FadeScene s(kLayout, pitch, pitch);
    // Copied before the first draw, so pixels that no call covers must match as well.
    CanaryImage expected = s.target;
    for (int n = 0; n < 10; ++n) {
      const int left = s.random.Between(0, 20);
      const int top = s.random.Between(0, 20);
      // The width is even and at most 16, the height at most 12. The ranges of x and y below leave
      // room for that, so no call depends on clipping.
      const RECT rect{left, top, left + 2 * s.random.Between(1, 8), top + s.random.Between(1, 12)};
      const int x = s.random.Between(0, static_cast<int>(s.target.width()) - 16);
      const int y = s.random.Between(0, 24);
      const int level = s.random.Weight();
      screen::BltAlpha<L>(s.target.info(), s.a.info(), s.b.info(), x, y, &rect, level);
      pixel_model::BltAlpha(kLayout, expected.info(), s.a.info(), s.b.info(), x, y, rect, level);
    }
    // Compared once after ten calls that may overlap. Both images must therefore get the same
    // calls in the same order.
    EXPECT_TRUE(pixel_model::SamePixels(s.target, expected));
  }
}

TYPED_TEST(CrossFade, BltAlpha2MatchesTheModel) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  for (const screen::RowLoops loops : kEveryRowLoop) {
    // Held only for its lifetime: the row loop stays chosen until the end of this iteration, so
    // the object must not become a temporary.
    const TransitionRowPath path(loops);
    for (const std::uint32_t pitch : {640u, 641u, 97u}) {
      SCOPED_TRACE(std::string(RowLoopName(loops)) + ", pitch " + std::to_string(pitch) + " seed " +
                   std::to_string(pitch + 1));
      // The seed depends on the pitch alone, so each kind of row loop gets the same scene and the
      // same ten calls.
      FadeScene s(kLayout, pitch + 1, pitch);
      CanaryImage expected = s.target;
      for (int n = 0; n < 10; ++n) {
        const int left = s.random.Between(0, 20);
        const int top = s.random.Between(0, 20);
        const RECT rect{left, top, left + s.random.Between(1, 40), top + s.random.Between(1, 20)};
        // Leaves 40 columns for the widest rectangle; on the 97-pixel target x goes up to 57.
        // Likewise y stops at 20, as 20 + 20 rows just fill the height of 40.
        const int x = s.random.Between(0, static_cast<int>(s.target.width()) - 40);
        const int y = s.random.Between(0, 20);
        // The corner levels go top left, top right, bottom left, bottom right, as the two ramp
        // cases in LevelCases show.
        const std::int32_t levels[4] = {s.random.Between(0, 256), s.random.Between(0, 256),
                                        s.random.Between(0, 256), s.random.Between(0, 256)};
        screen::BltAlpha2<L>(s.target.info(), s.a.info(), s.b.info(), x, y, &rect, levels);
        pixel_model::BltAlpha2(kLayout, expected.info(), s.a.info(), s.b.info(), x, y, rect,
                               levels);
      }
      EXPECT_TRUE(pixel_model::SamePixels(s.target, expected));
    }
  }
}

// One cross-fade call over the 16x16 rectangle at (2, 3) of both sources, drawn at (5, 4), and
// the level (0..256 of b) each pixel must show; a negative level leaves the pixel.
struct LevelCase {
  const char* name;
  // A plain function pointer, so the lambdas can't capture anything; that is why each one repeats
  // the target position 5, 4 as constants.
  void (*draw)(LockInfo* dst, const LockInfo* a, const LockInfo* b, const RECT* rect);
  // Takes the column i and the row j counted from the rectangle's top left corner, not from the
  // target's.
  int (*level)(int i, int j);
};

template <class L>
std::vector<LevelCase> LevelCases() {
  return {
      {"BltAlpha level 0 writes ScalePixel(a, 32)",
       [](LockInfo* d, const LockInfo* a, const LockInfo* b, const RECT* r) {
         screen::BltAlpha<L>(d, a, b, 5, 4, r, 0);
       },
       [](int, int) { return 0; }},
      {"BltAlpha level 32 writes ScalePixel(b, 32)",
       [](LockInfo* d, const LockInfo* a, const LockInfo* b, const RECT* r) {
         // BltAlpha's level runs to 32 where BltAlpha2's corner levels run to 256, so full b is 32
         // here but 256 in the expected level.
         screen::BltAlpha<L>(d, a, b, 5, 4, r, 32);
       },
       [](int, int) { return 256; }},
      {"BltAlpha2 all levels 0 copies a",
       [](LockInfo* d, const LockInfo* a, const LockInfo* b, const RECT* r) {
         const std::int32_t levels[4] = {0, 0, 0, 0};
         screen::BltAlpha2<L>(d, a, b, 5, 4, r, levels);
       },
       [](int, int) { return 0; }},
      {"BltAlpha2 all levels 256 copies b",
       [](LockInfo* d, const LockInfo* a, const LockInfo* b, const RECT* r) {
         const std::int32_t levels[4] = {256, 256, 256, 256};
         screen::BltAlpha2<L>(d, a, b, 5, 4, r, levels);
       },
       [](int, int) { return 256; }},
      {"BltAlpha2 horizontal ramp: 16 levels a column",
       [](LockInfo* d, const LockInfo* a, const LockInfo* b, const RECT* r) {
         // The level grows by 256 / 16 = 16 a column, so column 0 shows 0, column 8 shows 128 and
         // the last column 240. The right corner's 256 is never reached inside the rectangle.
         const std::int32_t levels[4] = {0, 256, 0, 256};
         screen::BltAlpha2<L>(d, a, b, 5, 4, r, levels);
       },
       [](int i, int) { return 16 * i; }},
      {"BltAlpha2 vertical ramp: 16 levels a row",
       [](LockInfo* d, const LockInfo* a, const LockInfo* b, const RECT* r) {
         // The same ramp turned down the rows: both top corners are 0 and both bottom ones 256, so
         // row 15 has level 240 in all its columns.
         const std::int32_t levels[4] = {0, 0, 256, 256};
         screen::BltAlpha2<L>(d, a, b, 5, 4, r, levels);
       },
       [](int, int j) { return 16 * j; }},
      {"BltAlpha2 width 6 draws 4 columns",
       [](LockInfo* d, const LockInfo* a, const LockInfo* b, const RECT*) {
         // 8 - 2 = 6 columns, which round down to one group of four. Columns 4 and 5 must keep the
         // target's pixels, hence the -1 in the level function.
         const RECT narrow{2, 3, 8, 19};
         const std::int32_t levels[4] = {256, 256, 256, 256};
         screen::BltAlpha2<L>(d, a, b, 5, 4, &narrow, levels);
       },
       [](int i, int) { return i < 4 ? 256 : -1; }},
  };
}

TYPED_TEST(CrossFade, LevelsAtTheEnds) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  for (const LevelCase& c : LevelCases<typename TypeParam::Layout>()) {
    SCOPED_TRACE(c.name);
    FadeScene s(kLayout, 12, 41);
    CanaryImage expected = s.target;
    const RECT rect{2, 3, 18, 19};
    c.draw(s.target.info(), s.a.info(), s.b.info(), &rect);
    for (int j = 0; j < 16; ++j) {
      for (int i = 0; i < 16; ++i) {
        const int level = c.level(i, j);
        // The expected image is still a copy of the target here, so skipping the pixel demands
        // that the call left it alone.
        if (level < 0) continue;
        const std::uint16_t pa = s.a.at(2 + i, 3 + j);
        const std::uint16_t pb = s.b.at(2 + i, 3 + j);
        // A pixel at either end is expected as the source pixel with this mask applied, so a bit
        // outside the mask must come out clear even when only one image contributes.
        const std::uint16_t keep = KeepAfterFullScale(kLayout);
        // The two ends are written out without Blend256, so they hold independently of the model's
        // blend. In between, pb comes first because the level is the share of b.
        expected.at(5 + i, 4 + j) = level == 0     ? pa & keep
                                    : level == 256 ? pb & keep
                                                   : pixel_model::Blend256(kLayout, pb, pa, level);
      }
    }
    EXPECT_TRUE(pixel_model::SamePixels(s.target, expected));
  }
}

TYPED_TEST(CrossFade, EmptyRectanglesDrawNothing) {
  using L = typename TypeParam::Layout;
  FadeScene s(TypeParam::kModel, 13, 41);
  const CanaryImage before = s.target;
  const std::int32_t levels[4] = {0, 256, 0, 256};
  // In turn: no width, no height, right edge left of the left one, bottom above the top. The
  // levels used below aren't all at an end, so a pixel drawn by mistake would be a blend of the
  // sources.
  for (const RECT& rect :
       {RECT{4, 4, 4, 20}, RECT{4, 4, 20, 4}, RECT{20, 4, 4, 20}, RECT{4, 20, 20, 4}}) {
    screen::BltAlpha<L>(s.target.info(), s.a.info(), s.b.info(), 1, 1, &rect, 16);
    screen::BltAlpha2<L>(s.target.info(), s.a.info(), s.b.info(), 1, 1, &rect, levels);
  }
  // Narrower than a group of four.
  const RECT narrow{4, 4, 7, 20};
  screen::BltAlpha2<L>(s.target.info(), s.a.info(), s.b.info(), 1, 1, &narrow, levels);
  EXPECT_TRUE(pixel_model::SamePixels(s.target, before));
}

// DrawUVChip's two planes: 512 pixels a row, the second 0x28000 pixels after the first.
struct UvSource {
  // 0x28000 is 163840 pixels, or 320 rows of 512, so u must stay below 512 and v below 320.
  std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(2 * 0x28000);
  UvSource(pixel_model::Layout layout, PixelRandom& random) {
    for (std::uint16_t& pixel : pixels) pixel = random.Pixel(layout);
  }
  // No range check. Plane(1, 200, 90) reads index 163840 + 46080 + 200 = 210120.
  std::uint16_t Plane(int plane, int u, int v) const {
    return pixels[plane * 0x28000 + 512 * v + u];
  }
};

TYPED_TEST(CrossFade, UvChipWithIdentityCornersCopiesAPlane) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  PixelRandom random(61);
  const UvSource source(kLayout, random);
  constexpr int kU = 200;
  constexpr int kV = 90;
  // Pairs of u and v for the top left, top right, bottom left and bottom right corner. They span
  // 16 source pixels over the 16 drawn ones, so each step moves by exactly one pixel and the
  // result can be read straight from the plane.
  const std::int32_t corners[8] = {kU, kV, kU + 16, kV, kU, kV + 16, kU + 16, kV + 16};
  for (const int level : {0, 256}) {
    SCOPED_TRACE(level);
    CanaryImage target(48, 16, kLayout, random);
    CanaryImage expected = target;
    screen::DrawUVChip<L>(target.info(), 7, 0, source.pixels.data(), corners, level);
    for (int r = 0; r < 16; ++r) {
      for (int i = 0; i < 16; ++i) {
        // level / 256 is 0 or 1 for the two levels tried: level 0 shows the first plane alone and
        // 256 the second alone.
        expected.at(7 + i, r) =
            source.Plane(level / 256, kU + i, kV + r) & KeepAfterFullScale(kLayout);
      }
    }
    EXPECT_TRUE(pixel_model::SamePixels(target, expected));
  }
}

TYPED_TEST(CrossFade, UvChipWarpsMatchTheModel) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  for (const screen::RowLoops loops : kEveryRowLoop) {
    const TransitionRowPath path(loops);
    // Seeded anew inside the loop, so every row loop reads the same source and warps the same
    // corners.
    PixelRandom random(62);
    const UvSource source(kLayout, random);
    for (const std::uint32_t pitch : {640u, 641u, 97u}) {
      SCOPED_TRACE(std::string(RowLoopName(loops)) + ", pitch " + std::to_string(pitch));
      CanaryImage target(pitch, 40, kLayout, random);
      CanaryImage expected = target;
      for (int n = 0; n < 10; ++n) {
        // Corners around a centre, skewed, turned or mirrored.
        const int u = random.Between(40, 460);
        const int v = random.Between(40, 260);
        std::int32_t corners[8];
        for (int k = 0; k < 8; k += 2) {
          // Each coordinate moves on its own by up to 30, so u stays within 10..490 and v within
          // 10..290, inside the 512x320 plane.
          corners[k] = u + random.Between(-30, 30);
          corners[k + 1] = v + random.Between(-30, 30);
        }
        const int x = random.Between(0, static_cast<int>(target.width()) - 16);
        const int y = random.Between(0, 24);
        const int level = random.Between(0, 256);
        screen::DrawUVChip<L>(target.info(), x, y, source.pixels.data(), corners, level);
        pixel_model::DrawUVChip(kLayout, expected.info(), x, y, source.pixels.data(), corners,
                                level);
      }
      EXPECT_TRUE(pixel_model::SamePixels(target, expected));
    }
  }
}

// Levels past 0..256 and past the 16-bit lane limit, over rows long enough for whole vector
// steps: the drawn pixels still follow the model.
TYPED_TEST(CrossFade, LevelsOutsideTheRangeMatchTheModel) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  FadeScene s(kLayout, 71, 640);
  CanaryImage expected = s.target;
  for (int n = 0; n < 20; ++n) {
    const int left = s.random.Between(0, 20);
    const int top = s.random.Between(0, 20);
    const RECT rect{left, top, left + s.random.Between(1, 51), top + s.random.Between(1, 20)};
    const int x = s.random.Between(0, 500);
    const int y = s.random.Between(0, 20);
    // Even calls keep the levels within 1024 either way; odd ones go up to 2000.
    const int limit = n % 2 == 0 ? 1024 : 2000;
    std::int32_t levels[4];
    for (std::int32_t& level : levels) level = s.random.Between(-limit, limit);
    // Calls 1, 5, 9, 13 and 17 have equal top corners, so the top edge has no change across it
    // while the bottom edge may still have one.
    if (n % 4 == 1) levels[1] = levels[0];
    screen::BltAlpha2<L>(s.target.info(), s.a.info(), s.b.info(), x, y, &rect, levels);
    pixel_model::BltAlpha2(kLayout, expected.info(), s.a.info(), s.b.info(), x, y, rect, levels);
  }
  EXPECT_TRUE(pixel_model::SamePixels(s.target, expected));

  const UvSource source(kLayout, s.random);
  CanaryImage target(100, 40, kLayout, s.random);
  CanaryImage uvExpected = target;
  for (const int level : {-2000, -1024, -1, 257, 700, 1024, 1025, 3000}) {
    // A skewed quadrilateral whose top edge spans 18 columns and whose bottom edge spans 24, so
    // the step across the source changes from row to row.
    const std::int32_t corners[8] = {100, 50, 118, 47, 97, 70, 121, 66};
    const int x = s.random.Between(0, 84);
    const int y = s.random.Between(0, 24);
    screen::DrawUVChip<L>(target.info(), x, y, source.pixels.data(), corners, level);
    pixel_model::DrawUVChip(kLayout, uvExpected.info(), x, y, source.pixels.data(), corners, level);
  }
  EXPECT_TRUE(pixel_model::SamePixels(target, uvExpected));
}

// The SIMD rows and the portable ones on the same calls: one level for the whole rectangle (128
// has a row of its own), levels interpolated across and down it, levels past 0..256 (the
// portable rows either way), widths with and without a remainder after whole groups of sixteen
// and eight, and warped chips at levels on both sides of 256.
TYPED_TEST(CrossFade, EveryRowLoopGivesTheSamePixels) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  struct LevelCase {
    const char* name;
    std::int32_t levels[4];
  };
  const LevelCase cases[] = {
      {"half", {128, 128, 128, 128}},
      {"one level", {77, 77, 77, 77}},
      {"A", {0, 0, 0, 0}},
      {"B", {256, 256, 256, 256}},
      {"across", {0, 256, 0, 256}},
      {"down", {0, 0, 256, 256}},
      {"corners", {256, 3, 200, 129}},
      {"half at the top", {128, 128, 0, 256}},
      {"past the range", {-40, 300, 12, 900}},
  };
  // Each SIMD kind against the portable rows.
  const auto same = [](auto draw, const CanaryImage& start) {
    CanaryImage portable = start;
    {
      const TransitionRowPath path(screen::RowLoops::kPortable);
      draw(portable);
    }
    for (const screen::RowLoops loops : {screen::RowLoops::kAvx2, screen::RowLoops::kSse2}) {
      CanaryImage image = start;
      const TransitionRowPath path(loops);
      draw(image);
      if (!pixel_model::SamePixels(image, portable))
        return testing::AssertionFailure() << RowLoopName(loops);
    }
    return testing::AssertionSuccess();
  };
  FadeScene s(kLayout, 2029, 97);
  for (const LevelCase& c : cases) {
    for (int round = 0; round < 12; ++round) {
      const int left = s.random.Between(0, 20);
      const int top = s.random.Between(0, 20);
      // Widths up to 51 reach the different remainders: 47 columns round down to 44, which is two
      // groups of sixteen, one of eight and one of four.
      const RECT rect{left, top, left + s.random.Between(1, 51), top + s.random.Between(1, 20)};
      const int x = s.random.Between(0, 40);
      const int y = s.random.Between(0, 20);
      SCOPED_TRACE(testing::Message() << c.name << ", round " << round);
      EXPECT_TRUE(same(
          [&](CanaryImage& target) {
            screen::BltAlpha2<L>(target.info(), s.a.info(), s.b.info(), x, y, &rect, c.levels);
          },
          s.target));
    }
  }
  const UvSource source(kLayout, s.random);
  for (const int level : {0, 1, 77, 128, 255, 256, 257, 1024, -1}) {
    for (int round = 0; round < 6; ++round) {
      std::int32_t corners[8];
      for (int k = 0; k < 8; k += 2) {
        corners[k] = 200 + s.random.Between(-40, 40);
        corners[k + 1] = 150 + s.random.Between(-40, 40);
      }
      const int x = s.random.Between(0, 80);
      const int y = s.random.Between(0, 24);
      SCOPED_TRACE(testing::Message() << "warped chip, level " << level << ", round " << round);
      EXPECT_TRUE(same(
          [&](CanaryImage& target) {
            // The cast turns level -1 into 4294967295 before the call.
            screen::DrawUVChip<L>(target.info(), x, y, source.pixels.data(), corners,
                                  static_cast<std::uint32_t>(level));
          },
          s.target));
    }
  }
}

}  // namespace
