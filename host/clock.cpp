/*
 * Sends the process's time calls through one atomic pointer, which holds the real clock until
 * SetClock swaps in another.
 */
#include "host/clock.h"

#include <sched.h>
#include <time.h>

#include <thread>

namespace host {
namespace {

class RealClock : public Clock {
 public:
  std::uint32_t NowMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // Keeps the low 32 bits: an uptime of 4294967301 ms reads as 5.
    return static_cast<std::uint32_t>(ms);
  }
  void SleepMs(std::uint32_t ms) override {
    if (ms == 0) {
      Yield();
      return;
    }
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // A signal ends nanosleep early with the unslept time written back to ts, so each retry sleeps
    // only the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
  }
  void Yield() override { sched_yield(); }
};

RealClock gRealClock;
std::atomic<Clock*> gClock{&gRealClock};

}  // namespace

std::uint32_t NowMs() { return gClock.load()->NowMs(); }
void SleepMs(std::uint32_t ms) { gClock.load()->SleepMs(ms); }
void YieldThread() { gClock.load()->Yield(); }

Clock* SetClock(Clock* clock) {
  Clock* previous = gClock.exchange(clock ? clock : &gRealClock);
  // Null stands for the real clock in both directions, so a returned value can be passed straight
  // back.
  return previous == &gRealClock ? nullptr : previous;
}

void FakeClock::SleepMs(std::uint32_t ms) {
  std::this_thread::yield();
  now_.fetch_add(ms == 0 ? yieldStep_.load() : ms);
}

void FakeClock::Yield() {
  std::this_thread::yield();
  now_.fetch_add(yieldStep_.load());
}

}  // namespace host
