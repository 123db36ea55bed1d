#pragma once

#include <atomic>
#include <cstdint>

#include "host/export.h"

namespace host {

// The one clock of the process: u32 milliseconds of a monotonic clock, wrapping modulo 2^32.
// Elapsed time is a u32 difference, right across the wrap.
class QRV_HOST_API Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint32_t NowMs() = 0;
  virtual void SleepMs(std::uint32_t ms) = 0;
  virtual void Yield() = 0;
};

QRV_HOST_API std::uint32_t NowMs();
QRV_HOST_API void SleepMs(std::uint32_t ms);
// Gives the rest of the time slice away (a sleep of 0).
QRV_HOST_API void YieldThread();

// Installs a clock for the whole process (null: the real clock); returns the previous one.
QRV_HOST_API Clock* SetClock(Clock* clock);

class QRV_HOST_API ScopedClock {
 public:
  explicit ScopedClock(Clock* clock) : previous_(SetClock(clock)) {}
  ~ScopedClock() { SetClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

// A clock that only moves when told or when code sleeps, so no test waits in real time.
// Sleeping n advances it by n; a sleep of 0 and a yield advance it by the yield step, so loops
// that wait for the clock with a sleep of 0 still end.
class QRV_HOST_API FakeClock : public Clock {
 public:
  explicit FakeClock(std::uint32_t start = 0) : now_(start) {}
  std::uint32_t NowMs() override { return now_.load(); }
  void SleepMs(std::uint32_t ms) override;
  void Yield() override;

  void Set(std::uint32_t ms) { now_.store(ms); }
  void Advance(std::uint32_t ms) { now_.fetch_add(ms); }
  void SetYieldStep(std::uint32_t ms) { yieldStep_.store(ms); }

 private:
  std::atomic<std::uint32_t> now_;
  std::atomic<std::uint32_t> yieldStep_{1};
};

}  // namespace host
