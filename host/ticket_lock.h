#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "host/export.h"

namespace host {

// The shared lock of the window and game threads: first come, first served, so a thread that
// asks gets the lock at the holder's next release even when the holder asks again at once.
// Not recursive. Waiters sleep on a futex.
class QRV_HOST_API TicketLock {
 public:
  void Lock();
  void Unlock();
  void lock() { Lock(); }
  void unlock() { Unlock(); }

  bool IsHeldByCurrentThread() const;
  // Threads waiting for their turn; for tests.
  int WaitingCount() const;

 private:
  std::atomic<std::uint32_t> next_{0};
  std::atomic<std::uint32_t> serving_{0};
  std::atomic<std::thread::id> owner_{};
};

}  // namespace host
