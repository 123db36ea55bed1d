#include "host/ticket_lock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "host/thread.h"

namespace {

void WaitForQueue(const host::TicketLock& lock, int count) {
  while (lock.WaitingCount() < count) std::this_thread::yield();
}

TEST(TicketLock, WaitersGetTheLockInTheOrderTheyAsked) {
  host::TicketLock lock;
  std::mutex orderMutex;
  std::vector<char> order;
  auto asker = [&](char name) {
    return [&, name] {
      std::lock_guard guard(lock);
      std::lock_guard orderGuard(orderMutex);
      order.push_back(name);
      return 0;
    };
  };

  lock.Lock();
  host::Thread b;
  host::Thread c;
  ASSERT_TRUE(b.Start(asker('B'), "asker-b"));
  WaitForQueue(lock, 1);
  ASSERT_TRUE(c.Start(asker('C'), "asker-c"));
  WaitForQueue(lock, 2);
  lock.Unlock();
  b.Join();
  c.Join();
  EXPECT_EQ(order, (std::vector<char>{'B', 'C'}));
  EXPECT_EQ(lock.WaitingCount(), 0);
}

// The game thread holds the lock all the time and lets go only at its yield point. Whenever the
// window thread is queued at a yield, it must get the lock before the game thread has it again.
TEST(TicketLock, WindowThreadIsNeverStarvedByTheGameThread) {
  host::TicketLock lock;
  std::atomic<bool> done{false};
  std::atomic<bool> gameStarted{false};
  int windowTakes = 0;   // guarded by lock
  int missedYields = 0;  // yields at which the queued window thread did not get in
  int queuedYields = 0;

  host::Thread game;
  ASSERT_TRUE(game.Start(
      [&] {
        lock.Lock();
        gameStarted = true;
        while (!done.load()) {
          // Hold the lock until the window thread asks for it, as the game does between yields.
          while (!done.load() && lock.WaitingCount() == 0) std::this_thread::yield();
          const bool windowQueued = lock.WaitingCount() > 0;
          const int takesBefore = windowTakes;
          lock.Unlock();
          std::this_thread::yield();
          lock.Lock();
          if (windowQueued) {
            ++queuedYields;
            if (windowTakes == takesBefore) ++missedYields;
          }
        }
        lock.Unlock();
        return 0;
      },
      "game"));
  while (!gameStarted.load()) std::this_thread::yield();

  for (int i = 0; i < 1000; ++i) {
    std::lock_guard guard(lock);
    ++windowTakes;
  }
  done = true;
  game.Join();
  EXPECT_EQ(windowTakes, 1000);
  EXPECT_GT(queuedYields, 0);
  EXPECT_EQ(missedYields, 0);
}

TEST(TicketLock, IsHeldByCurrentThreadOnlyForTheHolder) {
  host::TicketLock lock;
  EXPECT_FALSE(lock.IsHeldByCurrentThread());
  lock.Lock();
  EXPECT_TRUE(lock.IsHeldByCurrentThread());
  bool heldElsewhere = true;
  host::Thread other;
  ASSERT_TRUE(other.Start(
      [&] {
        heldElsewhere = lock.IsHeldByCurrentThread();
        return 0;
      },
      "other"));
  other.Join();
  EXPECT_FALSE(heldElsewhere);
  lock.Unlock();
  EXPECT_FALSE(lock.IsHeldByCurrentThread());
}

}  // namespace
