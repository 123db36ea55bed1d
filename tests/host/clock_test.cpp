/*
 * Checks the host clock through NowMs, SleepMs and YieldThread, first on real time and then on a
 * fake that a scope installs. While the scope lives, sleeping and yielding move the fake's counter
 * instead of waiting, so elapsed times compare exactly. Differences are taken in unsigned 32-bit
 * arithmetic, which stays right across a wrap.
 */
#include "host/clock.h"

#include <gtest/gtest.h>

#include "host/thread.h"

namespace {

TEST(RealClock, SleepAdvancesAtLeastTheRequestedTime) {
  const std::uint32_t first = host::NowMs();
  host::SleepMs(20);
  const std::uint32_t second = host::NowMs();
  EXPECT_GE(static_cast<std::uint32_t>(second - first), 20u);
}

TEST(FakeClock, SleepWrapsModulo2To32) {
  host::FakeClock fake(0xFFFFFFF0u);
  host::ScopedClock scope(&fake);
  // 0xFFFFFFF0 + 0x20 is 0x100000010, which leaves 0x10 in 32 bits; the unsigned difference is
  // still 0x20.
  const std::uint32_t start = host::NowMs();
  host::SleepMs(0x20);
  EXPECT_EQ(host::NowMs(), 0x10u);
  EXPECT_EQ(static_cast<std::uint32_t>(host::NowMs() - start), 0x20u);
}

TEST(FakeClock, SleepReturnsAtOnceAndAdvances) {
  host::FakeClock fake(1000);
  host::ScopedClock scope(&fake);
  host::SleepMs(500);
  EXPECT_EQ(host::NowMs(), 1500u);
}

TEST(FakeClock, YieldAdvancesByTheYieldStep) {
  struct Case {
    std::uint32_t step;
    std::uint32_t expected;
  };
  for (const Case& c : {Case{1, 101}, Case{0, 100}, Case{5, 105}}) {
    host::FakeClock fake(100);
    fake.SetYieldStep(c.step);
    host::ScopedClock scope(&fake);
    host::YieldThread();
    EXPECT_EQ(host::NowMs(), c.expected) << "step " << c.step;
    // Back to 100, because the yield has already moved the clock; a zero sleep must advance it by
    // the same step.
    fake.Set(100);
    host::SleepMs(0);
    EXPECT_EQ(host::NowMs(), c.expected) << "sleep 0, step " << c.step;
  }
}

TEST(FakeClock, WaitLoopWithSleepZeroEnds) {
  host::FakeClock fake(7);
  host::ScopedClock scope(&fake);
  const std::uint32_t start = host::NowMs();
  int yields = 0;
  while (static_cast<std::uint32_t>(host::NowMs() - start) < 1000) {
    host::SleepMs(0);
    ++yields;
  }
  // No step was set, so 1000 turns show a default of 1 ms.
  EXPECT_EQ(yields, 1000);
}

TEST(FakeClock, SeenByOtherThreadsAndRestoredByScope) {
  {
    host::FakeClock fake(0x12345678u);
    host::ScopedClock scope(&fake);
    std::uint32_t seen = 0;
    host::Thread thread;
    ASSERT_TRUE(thread.Start(
        [&seen] {
          seen = host::NowMs();
          return 0;
        },
        "clock-reader"));
    thread.Join();
    EXPECT_EQ(seen, 0x12345678u);
  }
  // The real clock is back: it moves on its own.
  const std::uint32_t first = host::NowMs();
  while (host::NowMs() == first) {
  }
  EXPECT_NE(host::NowMs(), first);
  EXPECT_EQ(host::SetClock(nullptr), nullptr);
}

}  // namespace
