// DrawMetaballs against the line-by-line model on random scenes, the effect's own shapes, and
// the edge cases of its walk: idle balls, runs, the columns left of the area, quantising and
// the 16-bit wrap of the accumulator, balls that start above the area, and sort keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "drivers/screen/metaball_runs.h"
#include "drivers/screen/screen_core.h"
#include "tests/drivers/screen/layout_cases.h"
#include "tests/support/canary_image.h"
#include "tests/support/metaball_model.h"
#include "tests/support/metaball_scene.h"
#include "tests/support/pixel_random.h"

namespace {

using pixel_model::CanaryImage;
using pixel_model::MetaballScene;
using pixel_model::PixelRandom;

template <class Case>
class Metaballs : public ::testing::Test {
 protected:
  static void Draw(MetaballScene& scene, CanaryImage& image) {
    screen::DrawMetaballs<typename Case::Layout>(scene.Params(image.info()));
  }

  // Draws the scene with the library into `actual` and with the model into `expected`, and
  // checks the pixels and the side effects on the scene.
  static void DrawBoth(MetaballScene& scene, CanaryImage& actual, CanaryImage& expected) {
    const pixel_model::MetaballOutcome outcome =
        pixel_model::DrawMetaballs(scene.Params(expected.info()));
    Draw(scene, actual);
    EXPECT_TRUE(pixel_model::SamePixels(actual, expected));
    EXPECT_TRUE(scene.Matches(outcome));
  }
};
TYPED_TEST_SUITE(Metaballs, LayoutCases, LayoutCaseNames);

// Flat shapes: the whole box of every ball gets the same bump, profile 128 x intensity / 16.
// The palette names each level, and every level is drawn.
void FlatTables(MetaballScene& scene) {
  for (int i = 0; i < 256; ++i) {
    scene.spans[2 * i] = 0;
    scene.spans[2 * i + 1] = 256;
  }
  std::fill(scene.profile.begin(), scene.profile.end(), 128);
  for (int k = 0; k < 32; ++k) {
    scene.palette[k] = static_cast<std::uint16_t>(k);
    scene.paletteMask[k] = 1;
  }
}

MetaballBall Ball(int x, int y, int size, int intensity) {
  // step and phase as a last frame may have left them: the call must write or keep them.
  return {static_cast<std::int16_t>(x),
          static_cast<std::int16_t>(y),
          static_cast<std::int16_t>(size),
          static_cast<std::int16_t>(intensity),
          0xDEADBEEF,
          0xFEEDF00D,
          0};
}

// Odd pitches put every other row's first pixel at an address that is not 4-aligned.
// The sanitizer build runs each scene many times slower, so it draws fewer of them.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint32_t kScenesPerPitch = 200;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::uint32_t kScenesPerPitch = 200;
#else
constexpr std::uint32_t kScenesPerPitch = 700;
#endif
#else
constexpr std::uint32_t kScenesPerPitch = 700;
#endif

TYPED_TEST(Metaballs, RandomScenesMatchTheModel) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  for (const std::uint32_t pitch : {640u, 641u, 703u}) {
    PixelRandom imageRandom(pitch);
    const std::uint32_t height = 400;
    CanaryImage actual(pitch, height, kLayout, imageRandom);
    CanaryImage expected = actual;
    for (std::uint32_t n = 0; n < kScenesPerPitch; ++n) {
      const std::uint32_t seed = pitch * 100000 + n;
      SCOPED_TRACE("pitch " + std::to_string(pitch) + " seed " + std::to_string(seed));
      PixelRandom random(seed);
      MetaballScene scene = pixel_model::RandomScene(
          random, kLayout, static_cast<int>(actual.width()), static_cast<int>(height));
      this->DrawBoth(scene, actual, expected);
      // Once more on the sorted array and the step and phase the first call left.
      if (n % 8 == 0) this->DrawBoth(scene, actual, expected);
      if (this->HasFailure()) return;
    }
  }
}

// The effect's tables: a ball of 16 at (100, 50) with intensity 150, one character per level
// (0-9, a-v). Written by the model once and looked at: round, brightest in the middle.
TYPED_TEST(Metaballs, EffectShapesGiveARoundBall) {
  // clang-format off
  const char* const kLevels[16] = {
      "0000000000000000",
      "0000134444310000",
      "0002579aa9752000",
      "0036aegiigea6300",
      "0148ejmoomje8410",
      "049fkptvvtpke830",
      "14ahntvvvvtnga41",
      "14aiovvvvvuoha41",
      "14aiovvvvvuoha41",
      "14ahntvvvvsnga41",
      "049fkptuuspke830",
      "0148djmoomje8410",
      "0036adghhgda6300",
      "0002579aa9752000",
      "0000123443210000",
      "0000000000000000",
  };
  // clang-format on
  PixelRandom random(5);
  CanaryImage image(240, 100, TypeParam::kModel, random);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 208; ++x) image.at(x, y) = 0xFFFF;
  }
  MetaballScene scene(1, 1);
  pixel_model::EffectTables(scene, TypeParam::kModel);
  for (int k = 0; k < 32; ++k) {
    scene.palette[k] = static_cast<std::uint16_t>(k);
    scene.paletteMask[k] = 1;
  }
  scene.ball(0) = Ball(100, 50, 16, 150);
  scene.area = {0, 0, 208, 100};
  CanaryImage expected = image;
  this->DrawBoth(scene, image, expected);

  std::string drawn;
  for (int y = 50; y < 66; ++y) {
    for (int x = 100; x < 116; ++x) {
      const int level = image.at(x, y);
      drawn += level < 10 ? static_cast<char>('0' + level) : static_cast<char>('a' + level - 10);
    }
    drawn += '\n';
  }
  std::string fixture;
  for (const char* row : kLevels) fixture += std::string(row) + "\n";
  EXPECT_EQ(drawn, fixture);
}

TYPED_TEST(Metaballs, OrbitSceneMatchesTheModel) {
  PixelRandom random(7);
  CanaryImage actual(672, 480, TypeParam::kModel, random);
  CanaryImage expected = actual;
  MetaballScene scene = pixel_model::OrbitScene(TypeParam::kModel);
  this->DrawBoth(scene, actual, expected);
}

TYPED_TEST(Metaballs, NoBallsChangesNothing) {
  for (const int count : {0, -1}) {
    SCOPED_TRACE(count);
    PixelRandom random(11);
    CanaryImage image(96, 40, TypeParam::kModel, random);
    const CanaryImage before = image;
    MetaballScene scene(2, 2);
    FlatTables(scene);
    scene.ball(0) = Ball(30, 10, 8, 100);
    scene.ball(1) = Ball(4, 2, 8, 100);
    scene.area = {0, 0, 64, 40};
    scene.count = count;
    const std::vector<MetaballBall> prefixes = scene.Prefixes();
    const std::vector<MetaballBall*> balls = scene.balls();
    const std::vector<MetaballBall*> active = scene.active();
    this->Draw(scene, image);
    EXPECT_TRUE(pixel_model::SamePixels(image, before));
    EXPECT_EQ(std::memcmp(scene.Prefixes().data(), prefixes.data(),
                          prefixes.size() * sizeof(MetaballBall)),
              0);
    EXPECT_EQ(scene.balls(), balls);
    EXPECT_EQ(scene.active(), active);
    EXPECT_TRUE(scene.Check());
  }
}

// An empty area still sorts the balls and writes every sort key, and activates none.
TYPED_TEST(Metaballs, EmptyAreaOnlySorts) {
  for (const RECT area : {RECT{0, 20, 64, 20}, RECT{0, 25, 64, 20}}) {
    SCOPED_TRACE(area.top);
    PixelRandom random(13);
    CanaryImage image(96, 40, TypeParam::kModel, random);
    const CanaryImage before = image;
    MetaballScene scene(3, 3);
    FlatTables(scene);
    scene.ball(0) = Ball(30, 10, 20, 100);
    scene.ball(1) = Ball(4, 2, 20, 100);
    scene.ball(2) = Ball(-7, 10, 20, 100);
    scene.area = area;
    MetaballBall* const b0 = scene.balls()[0];
    MetaballBall* const b1 = scene.balls()[1];
    MetaballBall* const b2 = scene.balls()[2];
    this->Draw(scene, image);
    EXPECT_TRUE(pixel_model::SamePixels(image, before));
    EXPECT_EQ(scene.balls(), (std::vector<MetaballBall*>{b1, b2, b0}));
    EXPECT_EQ(b0->sortKey, 10 * 65536 + 30);
    EXPECT_EQ(b1->sortKey, 2 * 65536 + 4);
    EXPECT_EQ(b2->sortKey, 10 * 65536 - 7);
    for (MetaballBall* b : {b0, b1, b2}) {
      EXPECT_EQ(b->step, 0xDEADBEEFu);
      EXPECT_EQ(b->phase, 0xFEEDF00Du);
    }
    EXPECT_TRUE(scene.Check());
  }
}

// A ball of intensity 0 over another, one wholly left of the area and one wholly right of it
// are never drawn, never add to the sums, and keep their step and phase.
TYPED_TEST(Metaballs, IdleBallsAreNeverDrawn) {
  PixelRandom random(17);
  CanaryImage alone(260, 80, TypeParam::kModel, random);
  CanaryImage image = alone;
  auto setUp = [](MetaballScene& scene) {
    pixel_model::EffectTables(scene, TypeParam::kModel);
    scene.paletteMask[0] = 1;
    scene.area = {60, 0, 200, 80};
    scene.ball(0) = Ball(80, 10, 40, 120);
  };
  MetaballScene one(1, 4);
  setUp(one);
  this->Draw(one, alone);

  MetaballScene scene(4, 5);
  setUp(scene);
  scene.ball(1) = Ball(90, 15, 30, 0);
  scene.ball(2) = Ball(10, 12, 50, 300);   // ends at column 60, the area's left edge
  scene.ball(3) = Ball(200, 12, 30, 300);  // starts at the area's right edge
  CanaryImage expected = image;
  this->DrawBoth(scene, image, expected);
  EXPECT_TRUE(pixel_model::SamePixels(image, alone));
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(scene.ball(i).step, 0xDEADBEEFu) << i;
    EXPECT_EQ(scene.ball(i).phase, 0xFEEDF00Du) << i;
  }
}

TEST(MetaballRuns, TouchingBallsShareARun) {
  using screen::metaballs::Run;
  struct Case {
    const char* name;
    std::vector<MetaballBall> balls;  // ordered by x
    int areaRight;
    std::vector<std::pair<int, int>> runs;
  };
  const Case cases[] = {
      {"touching", {Ball(10, 0, 10, 1), Ball(20, 0, 10, 1)}, 640, {{10, 30}}},
      {"one column apart", {Ball(10, 0, 10, 1), Ball(21, 0, 9, 1)}, 640, {{10, 20}, {21, 30}}},
      {"inside the first", {Ball(10, 0, 30, 1), Ball(12, 0, 4, 1)}, 640, {{10, 40}}},
      {"from column 0, to the area's edge",
       {Ball(-5, 0, 30, 1), Ball(40, 0, 30, 1)},
       50,
       {{0, 25}, {40, 50}}},
      {"none", {}, 640, {}},
  };
  for (const Case& c : cases) {
    std::vector<MetaballBall> balls = c.balls;
    std::vector<MetaballBall*> active;
    for (MetaballBall& b : balls) active.push_back(&b);
    Run runs[screen::metaballs::kMaxRuns];
    const int count = screen::metaballs::BuildRuns(active.data(), static_cast<int>(active.size()),
                                                   c.areaRight, runs);
    std::vector<std::pair<int, int>> got;
    for (int i = 0; i < count; ++i) got.emplace_back(runs[i].start, runs[i].end);
    EXPECT_EQ(got, c.runs) << c.name;
  }
}

// The run of a ball reaching left of the area covers its columns there with accumulator 0:
// level 0, drawn only when level 0 is.
TYPED_TEST(Metaballs, ColumnsLeftOfTheAreaTakeLevelZero) {
  for (const bool drawZero : {true, false}) {
    SCOPED_TRACE(drawZero);
    PixelRandom random(19);
    CanaryImage image(96, 60, TypeParam::kModel, random);
    const CanaryImage before = image;
    MetaballScene scene(1, 6);
    pixel_model::EffectTables(scene, TypeParam::kModel);
    scene.palette[0] = 0x1234;
    scene.paletteMask[0] = drawZero ? 1 : 0;
    scene.ball(0) = Ball(8, 10, 32, 100);
    scene.area = {16, 0, 64, 60};
    CanaryImage expected = image;
    this->DrawBoth(scene, image, expected);
    for (int y = 10; y < 42; ++y) {
      for (int x = 8; x < 16; ++x) {
        ASSERT_EQ(image.at(x, y), drawZero ? 0x1234 : before.at(x, y)) << x << ", " << y;
      }
    }
  }
}

// 128 x intensity / 16 per ball: 976 and above is level 31, a negative sum level 0, and sums
// wrap at 16 bits instead of saturating.
TYPED_TEST(Metaballs, LevelsQuantiseAndTheSumWraps) {
  const struct {
    int intensity;
    int balls;
    int level;
  } cases[] = {
      {122, 1, 31},   // 976
      {121, 1, 30},   // 968
      {-10, 1, 0},    // -80
      {122, 33, 31},  // 32,208
      {122, 34, 0},   // 33,184 wraps to -32,352
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.balls) + " x " + std::to_string(c.intensity));
    PixelRandom random(23);
    CanaryImage image(96, 40, TypeParam::kModel, random);
    MetaballScene scene(c.balls, 7);
    FlatTables(scene);
    for (int i = 0; i < c.balls; ++i) scene.ball(i) = Ball(20, 5, 24, c.intensity);
    scene.area = {0, 0, 64, 40};
    CanaryImage expected = image;
    this->DrawBoth(scene, image, expected);
    for (int y = 5; y < 29; ++y) {
      for (int x = 20; x < 44; ++x) ASSERT_EQ(image.at(x, y), c.level) << x << ", " << y;
    }
  }
}

// A ball above the area enters with the phase of its first visible line.
TYPED_TEST(Metaballs, BallsAboveTheAreaEnterMidway) {
  PixelRandom random(29);
  CanaryImage fromTop(96, 80, TypeParam::kModel, random);
  CanaryImage clipped = fromTop;
  std::uint32_t phases[2];
  int n = 0;
  for (CanaryImage* image : {&fromTop, &clipped}) {
    MetaballScene scene(1, 8);
    pixel_model::EffectTables(scene, TypeParam::kModel);
    scene.ball(0) = Ball(10, 20, 40, 150);
    scene.area = {0, image == &fromTop ? 20 : 30, 64, 80};
    CanaryImage expected = *image;
    this->DrawBoth(scene, *image, expected);
    phases[n++] = scene.ball(0).phase;
  }
  for (int y = 30; y < 80; ++y) {
    for (int x = -CanaryImage::kBorder; x < 64 + CanaryImage::kBorder; ++x) {
      ASSERT_EQ(clipped.at(x, y), fromTop.at(x, y)) << x << ", " << y;
    }
  }
  EXPECT_EQ(phases[0], phases[1]);
}

TYPED_TEST(Metaballs, EqualPlacesKeepTheirOrder) {
  PixelRandom random(31);
  CanaryImage image(96, 40, TypeParam::kModel, random);
  MetaballScene scene(5, 9);
  FlatTables(scene);
  scene.ball(0) = Ball(12, 6, 8, 10);
  scene.ball(1) = Ball(12, 6, 9, 20);
  scene.ball(2) = Ball(3, 6, 10, 30);
  scene.ball(3) = Ball(12, 6, 11, 40);
  scene.ball(4) = Ball(12, 2, 12, 50);
  scene.area = {0, 0, 64, 40};
  const std::vector<MetaballBall*> given = scene.balls();
  CanaryImage expected = image;
  this->DrawBoth(scene, image, expected);
  EXPECT_EQ(scene.balls(),
            (std::vector<MetaballBall*>{given[4], given[2], given[0], given[1], given[3]}));
}

// Keys and edges are formed as 32- and 16-bit machine words.
TYPED_TEST(Metaballs, KeysAndEdgesWrap) {
  PixelRandom random(37);
  CanaryImage image(96, 200, TypeParam::kModel, random);
  const CanaryImage before = image;
  MetaballScene scene(2, 10);
  FlatTables(scene);
  scene.ball(0) = Ball(-1, -32768, 4, 100);
  scene.ball(1) = Ball(10, 100, 32700, 100);  // its bottom wraps to -32,736
  scene.area = {0, 0, 64, 200};
  CanaryImage expected = image;
  this->DrawBoth(scene, image, expected);
  EXPECT_EQ(scene.ball(0).sortKey, 0x7FFFFFFF);
  EXPECT_EQ(scene.balls()[1], &scene.ball(0));
  EXPECT_EQ(scene.ball(1).step, 0xDEADBEEFu);
  EXPECT_TRUE(pixel_model::SamePixels(image, before));
}

}  // namespace
