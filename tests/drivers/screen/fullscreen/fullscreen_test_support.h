#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "drivers/screen/shared/page_flip.h"
#include "host/clock.h"

namespace screentest {

// A clock that moves only when told or when code sleeps, and keeps every sleep.
class SleepRecordingClock : public host::Clock {
 public:
  std::uint32_t NowMs() override { return now; }
  void SleepMs(std::uint32_t ms) override {
    sleeps.push_back(ms);
    now += ms;
  }
  void Yield() override {}
  std::uint64_t Slept() const {
    std::uint64_t total = 0;
    for (const std::uint32_t ms : sleeps) total += ms;
    return total;
  }

  std::uint32_t now = 0;
  std::vector<std::uint32_t> sleeps;
};

// A display whose presents take scripted times on the clock: the k-th acknowledged present
// advances it by presentMs[k] (the last entry repeats). The first `failShows` shows fail (-1:
// every one); the present numbered `neverAcknowledged` (0-based) never reaches the display.
class FakePresentTarget : public screen::PresentTarget {
 public:
  explicit FakePresentTarget(SleepRecordingClock& clock) : clock_(clock) {}

  bool Show(const std::uint16_t* page) override {
    if (failShows < 0 || failedShows < failShows) {
      ++failedShows;
      return false;
    }
    if (keepPages) shown.emplace_back(page, page + 640 * 480);
    ++shows;
    return true;
  }
  bool WaitShown(std::uint32_t timeoutMs) override {
    const int index = shows - 1;
    if (index == neverAcknowledged) {
      clock_.now += timeoutMs;
      return false;
    }
    if (!presentMs.empty()) {
      clock_.now += presentMs[std::min<std::size_t>(index, presentMs.size() - 1)];
    }
    return true;
  }
  std::uint32_t RefreshHz() override { return hz; }

  std::vector<std::uint32_t> presentMs;
  int failShows = 0;
  int neverAcknowledged = -1;
  std::uint32_t hz = 0;
  bool keepPages = false;

  int failedShows = 0;
  int shows = 0;
  std::vector<std::vector<std::uint16_t>> shown;

 private:
  SleepRecordingClock& clock_;
};

}  // namespace screentest
