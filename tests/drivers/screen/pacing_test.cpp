/*
 * Pins down how long a flip waits between frames, and when a frame counts as late, using a fake
 * clock so that no real time passes. The fixture installs the clock under an open screen; Flip
 * then reads it, sleeps on it and stores the time after the sleep in lastTime. The table tests go
 * through Flip, while the sweeps call PacingSleepMs directly over elapsed times near the 32-bit
 * limits. Budgets come from frameTime x 1000 / 15360, rounded down, so 256 gives 16 ms, 128 gives
 * 8 and 64 gives 4.
 */
#include "drivers/screen/shared/pacing.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/clock.h"
#include "tests/drivers/screen/screen_test_support.h"

namespace {

// A clock that moves only when told or when code sleeps, and adds up what was slept.
class SleepRecordingClock : public host::Clock {
 public:
  std::uint32_t NowMs() override { return now; }
  void SleepMs(std::uint32_t ms) override {
    slept += ms;
    // Sleeping moves the time forward, so after a flip the stored lastTime can be compared with
    // now exactly.
    now += ms;
  }
  void Yield() override {}

  std::uint32_t now = 0;
  std::uint64_t slept = 0;
};

class ScreenPacing : public screentest::OpenScreen<screen::Rgb565> {
 protected:
  SleepRecordingClock clock_;
  // Declared after clock_ because it takes its address: members are destroyed in reverse order, so
  // the installed clock is still alive when scoped_ goes away.
  host::ScopedClock scoped_{&clock_};
};

// An early frame sleeps budget - elapsed: 16 - 10 = 6. A late one sleeps to the next 60 x rateDiv
// grid point: at 20 ms, 20 x 60 / 1000 + 1 = 2 periods, 2000 / 60 = 33, and 33 - 20 = 13. A
// frameTime of 0 never sleeps in these rows, however late the frame.
TEST_F(ScreenPacing, FlipSleepsTheRestOfTheBudgetOrToTheNextFrame) {
  struct Case {
    std::uint32_t rateDiv;
    std::uint32_t frameTime;
    std::uint32_t lastTime;
    std::uint32_t elapsed;
    std::uint32_t slept;
  };
  const Case cases[] = {
      {1, 256, 1000, 10, 6},
      {1, 256, 1000, 16, 0},  // equal to the budget: late, and already on the grid
      {1, 256, 1000, 20, 13},
      {1, 256, 1000, 40, 10},
      {2, 128, 1000, 9, 7},
      {1, 0, 1000, 10, 0},
      {1, 0, 1000, 123456, 0},
      {1, 256, 0xFFFFFFF6, 10, 6},  // the clock wrapped since the last frame
      {1, 256, 5000, 71582789, 11},
      {4, 64, 5000, 17895698, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rateDiv << " " << c.frameTime << " " << c.elapsed);
    // Unsigned addition wraps on purpose: 0xFFFFFFF6 + 10 is 0, and Flip must still see 10 ms
    // elapsed.
    clock_.now = c.lastTime + c.elapsed;
    clock_.slept = 0;
    std::uint32_t lastTime = c.lastTime;
    EXPECT_EQ(driver_.Flip(screen_, &lastTime, c.frameTime, c.rateDiv, true), 1u);
    EXPECT_EQ(clock_.slept, c.slept);
    EXPECT_EQ(lastTime, c.lastTime + c.elapsed + c.slept);
    EXPECT_EQ(lastTime, clock_.now);
  }
}

// The limit is one period rounded up: 1000 / 60 is 16.7, so 17; 1000 / 120 gives 9 and 1000 / 240
// gives 5. In 32 bits, 71582789 x 60 would wrap to 44 and the result would be far off the grid.
TEST(ScreenPacingSleep, LateFramesSleepLessThanOnePeriodWhateverTheElapsedTime) {
  struct Case {
    std::uint32_t rateDiv;
    std::uint32_t frameTime;
    std::uint32_t limit;
  };
  const Case cases[] = {{1, 256, 17}, {2, 128, 9}, {4, 64, 5}};
  for (const Case& c : cases) {
    std::vector<std::uint32_t> elapsed;
    // Around the point where elapsed x rateDiv x 60 leaves 32 bits, and just below the wrap.
    const std::uint32_t overflow = 0xFFFFFFFFu / (60 * c.rateDiv);
    for (std::uint32_t e = overflow - 2000; e < overflow + 2000; ++e) elapsed.push_back(e);
    // Ends when e wraps to 0, so 0xFFFFFFFF itself is included; a test with e <= 0xFFFFFFFF would
    // loop forever.
    for (std::uint32_t e = 0xFFFFFFFFu - 2000; e != 0; ++e) elapsed.push_back(e);
    for (const std::uint32_t e : elapsed) {
      ASSERT_LT(screen::PacingSleepMs(e, c.frameTime, c.rateDiv), c.limit)
          << "rateDiv " << c.rateDiv << ", elapsed " << e;
    }
  }
}

TEST(ScreenPacingSleep, WorkedValuesBelowTheOverflowAreUnchanged) {
  // The same formula in 32 bits, where it cannot overflow.
  for (const std::uint32_t rateDiv : {1u, 2u, 4u}) {
    const std::uint32_t frameTime = 256 / rateDiv;
    for (std::uint32_t e = 0; e < 5000; e += 7) {
      const std::uint32_t budget = frameTime * 1000 / 15360;
      const std::uint32_t k = e * rateDiv * 60 / 1000 + 1;
      // For rateDiv 2 and e = 14 the budget is 8, k is 14 x 120 / 1000 + 1 = 2, and the sleep is
      // 2000 / 120 - 14 = 2.
      const std::uint32_t expected = e < budget ? budget - e : k * 1000 / (rateDiv * 60) - e;
      ASSERT_EQ(screen::PacingSleepMs(e, frameTime, rateDiv), expected) << rateDiv << " " << e;
    }
  }
}

// The rows sit on both sides of the limit, which is the budget plus one period of 1000 / (60 x
// rateDiv) ms. A frameTime of 512 has a budget of 33, so 33 + 16 = 49 is the first late value;
// 5000000 gives 325520 + 16 = 325536.
TEST(ScreenPacingFall, TellsWhetherTheFrameKeptItsTime) {
  const ScreenDriver d = screentest::InProcessDriver<screen::Rgb565>();
  struct Case {
    std::uint32_t elapsed, rateDiv, frameTime;
    bool kept;
  };
  const Case cases[] = {{31, 1, 256, true},
                        {32, 1, 256, false},
                        {15, 2, 128, true},
                        {16, 2, 128, false},
                        {7, 4, 64, true},
                        {8, 4, 64, false},
                        {48, 1, 512, true},
                        {49, 1, 512, false},
                        // budgets whose product with 1000 leaves 32 bits
                        {325535, 1, 5000000, true},
                        {325536, 1, 5000000, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(d.CheckFrameFall(nullptr, c.elapsed, c.frameTime, c.rateDiv, false), c.kept)
        << c.elapsed << " " << c.rateDiv << " " << c.frameTime;
  }
}

TEST_F(ScreenPacing, WindowedBuildsHaveNoSecondPageAndPlanWith16Ms) {
  FillBack(9);
  const std::vector<std::uint16_t> before = Pixels();
  const RECT rects[] = {{0, 0, 640, 480}, {10, 10, 20, 20}, {5, 5, 5, 5}};
  for (const RECT& rect : rects) EXPECT_TRUE(driver_.SyncPrevFrame(screen_, &rect));
  EXPECT_EQ(Pixels(), before);
  EXPECT_EQ(driver_.CheckFrameRate(screen_), 16u);
}

}  // namespace
