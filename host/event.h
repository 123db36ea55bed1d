#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "host/export.h"

namespace host {

inline constexpr std::uint32_t kInfinite = 0xFFFFFFFF;
inline constexpr int kWaitTimeout = -1;

// Auto-reset event, initially unsignalled. Set never blocks for longer than a short internal
// mutex, so it is safe from audio callbacks.
class QRV_HOST_API Event {
 public:
  void Set();
  // True when signalled (and reset), false on timeout.
  bool Wait(std::uint32_t timeoutMs);

 private:
  friend int WaitAny(std::span<Event* const> events, std::uint32_t timeoutMs);
  bool signalled_ = false;  // guarded by the events' shared mutex
};

// Waits until one of the events is set; returns the index of the one taken (reset, the others
// keep their state; the lowest index wins), or kWaitTimeout.
QRV_HOST_API int WaitAny(std::span<Event* const> events, std::uint32_t timeoutMs);
inline int WaitAny(std::initializer_list<Event*> events, std::uint32_t timeoutMs) {
  return WaitAny(std::span<Event* const>(events.begin(), events.size()), timeoutMs);
}

}  // namespace host
