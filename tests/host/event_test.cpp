/*
 * Checks that a signalled event satisfies one wait and then resets, that repeated sets do not add
 * up, and that WaitAny returns the index of the event it took.
 */
#include "host/event.h"

#include <gtest/gtest.h>

#include "host/thread.h"

namespace {

TEST(Event, AutoResets) {
  host::Event event;
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, TwoSetsBeforeOneWaitWakeOnce) {
  host::Event event;
  event.Set();
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, WaitAnyTakesTheLowestSignalledIndexFirst) {
  host::Event a;
  host::Event b;
  a.Set();
  b.Set();
  EXPECT_EQ(host::WaitAny({&a, &b}, 0), 0);
  // The first call used up only a, so b is still signalled here and the third call times out.
  EXPECT_EQ(host::WaitAny({&a, &b}, 0), 1);
  EXPECT_EQ(host::WaitAny({&a, &b}, 0), host::kWaitTimeout);
}

TEST(Event, WaitAnyWakesWhenAnotherThreadSets) {
  host::Event a;
  host::Event b;
  host::Thread setter;
  ASSERT_TRUE(setter.Start(
      [&b] {
        b.Set();
        return 0;
      },
      "setter"));
  EXPECT_EQ(host::WaitAny({&a, &b}, host::kInfinite), 1);
  setter.Join();
  EXPECT_FALSE(a.Wait(0));
}

TEST(Event, TimedWaitTimesOut) {
  host::Event event;
  EXPECT_FALSE(event.Wait(10));
}

}  // namespace
