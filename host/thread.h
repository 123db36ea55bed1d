#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "host/export.h"

namespace host {

// A joinable thread whose entry returns an exit code. The destructor of a started thread that
// was not joined joins it.
class QRV_HOST_API Thread {
 public:
  Thread();
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts `entry` on a new thread named `name` (at most 15 characters are kept). False when
  // the thread cannot be made or this object already runs one.
  bool Start(std::function<int()> entry, const std::string& name);
  // Waits for the end and returns the exit code (0 when never started).
  int Join();
  // True from Start until the entry has returned or ended through ExitCurrentThread.
  bool IsRunning() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Ends the calling thread with `code`. The stack unwinds (destructors run) up to the entry
// wrapper of host::Thread; nothing else can catch it (it is not a std::exception). On a thread
// that host::Thread did not start it writes a message to stderr and aborts.
[[noreturn]] QRV_HOST_API void ExitCurrentThread(int code);

enum class ThreadPriority { kNormal, kAboveNormal, kTimeCritical };

// Best effort; failures are ignored.
QRV_HOST_API void SetCurrentThreadPriority(ThreadPriority priority);

}  // namespace host
