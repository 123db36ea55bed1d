// What the map base does with the game: the clock of timed scrolls and animations, actor 0's
// first view and the map's effect entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/effects/factory/effect_factory.h"
#include "tests/game/field/maps/map_game_fixture.h"

namespace maptest {
namespace {

// The flat-ground fixture limits scrolling to the map itself. These wide bounds keep clamping out
// of the way, and a test about clamping sets its own.
class MapClockTest : public MapGameTest {
 protected:
  MapClockTest() { map_->SetScrollBounds(-100000, -100000, 100000, 100000); }
};

// A duration is steps * speed * 256, where a part step counts as a whole one and no distance
// counts as one step: 40 pixels are 2.5 steps, so 3 * 2 * 256 = 1536. A larger speed thus means a
// slower scroll.
TEST_F(MapClockTest, ScrollDurationsCountSixteenPixelSteps) {
  const struct {
    std::int32_t dx, dy, speed;
    std::uint32_t duration;
  } cases[] = {{0, 0, 3, 768}, {24, 0, 1, 512}, {8, 0, 1, 256}, {0, 40, 2, 1536}, {-24, 0, 1, 512}};
  for (const auto& c : cases) {
    map_->SetScroll(100, 100);
    map_->ScrollTo(100 + c.dx, 100 + c.dy, c.speed);
    EXPECT_EQ(map_->duration, c.duration) << c.dx << "," << c.dy;
    EXPECT_TRUE(map_->IsScrolling());
  }
}

TEST_F(MapClockTest, UpdateScrollRoundsHalvesAwayFromZeroAndEndsOnTheTarget) {
  map_->SetScroll(0, 0);
  game_.state->Time = 0xFFFFFF00u;
  map_->ScrollTo(-3, 100, 1);
  // Halfway, at 256 units, x is -1.5 and rounds to -2. Elapsed time is an unsigned difference, so
  // 0 - 0xFFFFFF00 still gives 256.
  map_->duration = 512;
  game_.state->Time = 0xFFFFFF00u + 256;  // the clock wraps on the way
  map_->UpdateScroll();
  EXPECT_EQ(map_->scrollX, -2);
  EXPECT_EQ(map_->scrollY, 50);
  EXPECT_TRUE(map_->IsScrolling());
  game_.state->Time = 0xFFFFFF00u + 512;
  map_->UpdateScroll();
  EXPECT_EQ(map_->scrollX, -3);
  EXPECT_EQ(map_->scrollY, 100);
  EXPECT_FALSE(map_->IsScrolling());
}

TEST_F(MapClockTest, ATargetOutsideTheBoundsEndsClamped) {
  map_->SetScrollBounds(0, 0, 1024, 640);
  map_->SetScroll(0, 0);
  map_->ScrollTo(5000, -50, 1);
  // The scroll began at clock 0, so this is its exact end. The view is 512 pixels wide, which
  // leaves 1024 - 512 as the furthest x.
  game_.state->Time = map_->duration;
  map_->UpdateScroll();
  EXPECT_EQ(map_->scrollX, 512);
  EXPECT_EQ(map_->scrollY, 0);
}

TEST_F(MapClockTest, ExtremePositionsInterpolateWithoutOverflow) {
  map_->SetScrollBounds(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  // The distance is 2^32 - 513, too large for a signed 32-bit number. Half the duration gives an x
  // of about -256.
  map_->fromX = INT32_MIN;
  map_->toX = INT32_MAX - 512;
  map_->fromY = map_->toY = 0;
  map_->startClock = 0;
  map_->duration = 0xFFFFFFFFu;
  game_.state->Time = 0x80000000u;
  map_->UpdateScroll();
  const double expected =
      INT32_MIN + (double{INT32_MAX - 512} - INT32_MIN) * 0x80000000u / 0xFFFFFFFFu;
  EXPECT_NEAR(map_->scrollX, expected, 1.0);
}

TEST_F(MapClockTest, AnimateChipsSetsEachCurrentChip) {
  // Three frames 16 chips apart, each shown for 2 ticks of 256 clock units, starting two frames
  // in. Tick 5 is frame (5 / 2 + 2) % 3 = 1, hence 1024 + 16.
  map_->AddAnimatedChip(1024, 3, 16, 2, 1);
  for (const auto& [time, current] :
       {std::pair{0u, 1024 + 32}, std::pair{2u * 256, 1024}, std::pair{5u * 256, 1024 + 16}}) {
    game_.state->Time = time;
    map_->AnimateChips();
    EXPECT_EQ(map_->anims[0].current, current) << time;
  }
}

TEST_F(MapClockTest, ScrollToActorCellPutsTheActorNearTheTopLeftThird) {
  Add(15, 10, 2);
  map_->SetScroll(300, 300);
  map_->ScrollToActorCell(game_.state->Actor[0]);
  EXPECT_EQ(map_->scrollX, 0);
  EXPECT_EQ(map_->scrollY, 0);
  game_.state->Actor[0].X = 60;
  game_.state->Actor[0].Y = 40;
  // The actor's cell ends up 15 columns and 10 rows in from the view's corner: 60 - 15 = 45.
  map_->ScrollToActorCell(game_.state->Actor[0]);
  EXPECT_EQ(map_->scrollX, 45 * 16);
  EXPECT_EQ(map_->scrollY, 30 * 16);
}

std::vector<std::string> madeEffects;

SceneEffect* RecordEffect(std::int32_t type, const SceneEffectParams& params) {
  madeEffects.push_back(std::to_string(type) + ":" + std::to_string(params.value[0]) + "," +
                        std::to_string(params.value[15]));
  return nullptr;
}

// Kind 0 becomes an animated chip, here 1024 + 5; a positive kind becomes scene effect kind - 1,
// so 3 gives type 2. The fourth entry lies past the count and is left alone. A null effect from
// the factory doesn't stop the loop.
TEST_F(MapClockTest, EffectEntriesMakeSceneEffectsInOrder) {
  madeEffects.clear();
  SetSceneEffectFactoryForTests(&RecordEffect);
  map_->mapEffectCount = 3;
  map_->mapEffects[0] = MapEffectEntry{3, {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -9}};
  map_->mapEffects[1] = MapEffectEntry{0, {5, 1, 1, 2, 1, 1}};
  map_->mapEffects[2] = MapEffectEntry{1, {4}};
  map_->mapEffects[3] = MapEffectEntry{5, {}};
  map_->CreateMapEffects();
  SetSceneEffectFactoryForTests(nullptr);
  EXPECT_EQ(madeEffects, (std::vector<std::string>{"2:7,-9", "0:4,0"}));
  EXPECT_EQ(map_->animCount, 1);
  EXPECT_EQ(map_->anims[0].first, 1029);
}

}  // namespace
}  // namespace maptest
