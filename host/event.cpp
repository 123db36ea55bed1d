#include "host/event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace host {
namespace {

// All events share one mutex and one condition: waits are few and short-lived, and this keeps
// Set down to a flag and a notify.
std::mutex gEventMutex;
std::condition_variable gEventChanged;

}  // namespace

void Event::Set() {
  {
    std::lock_guard lock(gEventMutex);
    signalled_ = true;
  }
  gEventChanged.notify_all();
}

bool Event::Wait(std::uint32_t timeoutMs) {
  Event* self = this;
  return WaitAny(std::span<Event* const>(&self, 1), timeoutMs) == 0;
}

int WaitAny(std::span<Event* const> events, std::uint32_t timeoutMs) {
  auto takeFirstSignalled = [&events] {
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (events[i]->signalled_) {
        events[i]->signalled_ = false;
        return static_cast<int>(i);
      }
    }
    return kWaitTimeout;
  };
  std::unique_lock lock(gEventMutex);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const int taken = takeFirstSignalled();
    if (taken != kWaitTimeout) return taken;
    if (timeoutMs == kInfinite) {
      gEventChanged.wait(lock);
    } else if (gEventChanged.wait_until(lock, deadline) == std::cv_status::timeout) {
      return takeFirstSignalled();
    }
  }
}

}  // namespace host
