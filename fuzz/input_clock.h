#pragma once

#include <cstdint>

#include "host/clock.h"

// Thrown when an input has used its game time (and by a harness's own bounds, such as a present
// past its frames): the input ends as the game thread ends from deep inside when the player quits.
struct GameTimeOver {};

// The fake clock, with a bound on the game time one input may take: past it the next sleep or
// yield throws GameTimeOver. Commands and battles may run frames for minutes of game time as
// their data say; a real game shows them, but they would hold the fuzzer.
class InputClock final : public host::FakeClock {
 public:
  explicit InputClock(std::uint32_t gameTimePerInputMs) : limitMs_(gameTimePerInputMs) {}

  void StartInput() { start_ = NowMs(); }
  void SleepMs(std::uint32_t ms) override {
    FakeClock::SleepMs(ms);
    Check();
  }
  void Yield() override {
    FakeClock::Yield();
    Check();
  }

 private:
  void Check() {
    if (NowMs() - start_ > limitMs_) throw GameTimeOver{};
  }
  std::uint32_t limitMs_;
  std::uint32_t start_ = 0;
};
