/*
 * Checks that a host::Thread hands its result to Join, whether the entry returns it or
 * ExitCurrentThread supplies it from deep inside. Such an exit has to unwind the stack, so that
 * destructors run on the way out.
 */
#include "host/thread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "host/event.h"

namespace {

TEST(Thread, JoinReturnsTheEntryResult) {
  host::Thread thread;
  ASSERT_TRUE(thread.Start([] { return 3; }, "returns-three"));
  EXPECT_EQ(thread.Join(), 3);
  EXPECT_FALSE(thread.IsRunning());
}

// The new thread fills this and the test reads it only after Join, so it needs no lock.
struct Trace {
  std::vector<int> destroyed;
  bool caughtAsStdException = false;
};

struct Frame {
  Trace* trace;
  int id;
  ~Frame() { trace->destroyed.push_back(id); }
};

void Deepest(Trace& trace) {
  Frame frame{&trace, 3};
  host::ExitCurrentThread(7);
}

void Middle(Trace& trace) {
  Frame frame{&trace, 2};
  try {
    Deepest(trace);
  } catch (const std::exception&) {
    // This handler stands for ordinary error handling, which must not catch the exit and let the
    // thread carry on.
    trace.caughtAsStdException = true;
  }
}

TEST(Thread, ExitFromDeepInsideUnwindsEveryFrame) {
  Trace trace;
  host::Thread thread;
  ASSERT_TRUE(thread.Start(
      [&trace] {
        Frame frame{&trace, 1};
        Middle(trace);
        return 0;
      },
      "exits-deep"));
  EXPECT_EQ(thread.Join(), 7);
  EXPECT_EQ(trace.destroyed, (std::vector<int>{3, 2, 1}));
  EXPECT_FALSE(trace.caughtAsStdException);
}

TEST(ThreadDeathTest, ExitOnAThreadNotStartedByHostAborts) {
  // The threadsafe style runs the test program afresh for the dying child, which avoids forking a
  // process that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(host::ExitCurrentThread(1), "ExitCurrentThread");
}

TEST(Thread, RunningWhileBlockedOnAnEvent) {
  host::Event release;
  host::Event started;
  host::Thread thread;
  ASSERT_TRUE(thread.Start(
      [&] {
        started.Set();
        release.Wait(host::kInfinite);
        return 5;
      },
      "blocked"));
  ASSERT_TRUE(started.Wait(10000));
  for (int i = 0; i < 5; ++i) {
    // The entry cannot return before release is set below, so a false here is never just bad
    // timing.
    EXPECT_TRUE(thread.IsRunning());
    std::this_thread::yield();
  }
  release.Set();
  EXPECT_EQ(thread.Join(), 5);
  EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, DestructorJoinsAStartedThread) {
  bool ran = false;
  {
    host::Thread thread;
    ASSERT_TRUE(thread.Start(
        [&ran] {
          ran = true;
          return 0;
        },
        "a-name-longer-than-fifteen-characters"));
  }
  // Reading ran without a lock is sound because the destructor has joined the thread. The long
  // name exceeds the 15 characters Linux keeps, and Start must succeed all the same.
  EXPECT_TRUE(ran);
}

}  // namespace
