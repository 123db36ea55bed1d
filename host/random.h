#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/export.h"

namespace host {

// The game's random numbers: x := x * 214013 + 2531011, result (x >> 16) & 0x7FFF, so 0..32767.
// The state is per thread and starts at 1 in every thread.
QRV_HOST_API void SeedRandom(std::uint32_t seed);
QRV_HOST_API int NextRandom();

// A test seam: while one lives, NextRandom on its thread returns the given values in order and
// leaves the generator alone. A call past the end is a fault of the test: `onDry` is called
// (the default writes to stderr and aborts) and the generator answers from then on.
class QRV_HOST_API ScopedRandomScript {
 public:
  explicit ScopedRandomScript(std::vector<int> values, std::function<void()> onDry = {});
  ~ScopedRandomScript();
  ScopedRandomScript(const ScopedRandomScript&) = delete;
  ScopedRandomScript& operator=(const ScopedRandomScript&) = delete;

  // The values not yet handed out.
  std::size_t Remaining() const { return values_.size() - next_; }

 private:
  friend int NextRandom();

  std::vector<int> values_;
  std::size_t next_ = 0;
  bool dry_ = false;
  std::function<void()> onDry_;
  ScopedRandomScript* outer_;
};

}  // namespace host
