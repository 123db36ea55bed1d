#include "host/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace host {
namespace {

// Thrown by ExitCurrentThread; deliberately not a std::exception, so only the entry wrapper
// below catches it.
struct ThreadExit {
  int code;
};

// True on threads started by host::Thread, whose entry wrapper catches ThreadExit.
thread_local bool tInHostThread = false;

}  // namespace

struct Thread::State {
  std::thread thread;
  std::atomic<bool> running{false};
  int exitCode = 0;
};

Thread::Thread() = default;

Thread::~Thread() { Join(); }

bool Thread::Start(std::function<int()> entry, const std::string& name) {
  if (state_ && state_->thread.joinable()) return false;
  auto state = std::make_shared<State>();
  state->running = true;
  try {
    state->thread = std::thread([state, entry = std::move(entry), name] {
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      tInHostThread = true;
      int code = 0;
      try {
        code = entry();
      } catch (const ThreadExit& exit) {
        code = exit.code;
      }
      state->exitCode = code;
      state->running = false;
    });
  } catch (const std::system_error&) {
    return false;
  }
  state_ = std::move(state);
  return true;
}

int Thread::Join() {
  if (!state_) return 0;
  if (state_->thread.joinable()) state_->thread.join();
  return state_->exitCode;
}

bool Thread::IsRunning() const { return state_ && state_->running.load(); }

void ExitCurrentThread(int code) {
  if (!tInHostThread) {
    std::fprintf(stderr, "ExitCurrentThread(%d) called on a thread host::Thread did not start\n",
                 code);
    std::abort();
  }
  throw ThreadExit{code};
}

void SetCurrentThreadPriority(ThreadPriority priority) {
  int nice = 0;
  switch (priority) {
    case ThreadPriority::kNormal:
      nice = 0;
      break;
    case ThreadPriority::kAboveNormal:
      nice = -2;
      break;
    case ThreadPriority::kTimeCritical:
      nice = -10;
      break;
  }
  // The archive reads set the priority around every read and the game thread around every
  // frame; a thread's nice value changes only here, so a value already set needs no system
  // call, and neither does one refused from the same value (an unprivileged process may not
  // raise its priority, so the answer would be the same).
  thread_local std::optional<int> current;
  thread_local std::optional<std::pair<std::optional<int>, int>> refused;
  if (current == nice) return;
  if (refused && refused->first == current && refused->second == nice) return;
  // On Linux the nice value of a thread id applies to that thread alone. The id is asked once:
  // the game thread comes here twice a frame.
  thread_local const auto self = static_cast<id_t>(syscall(SYS_gettid));
  if (setpriority(PRIO_PROCESS, self, nice) == 0) {
    current = nice;
  } else {
    refused.emplace(current, nice);
  }
}

}  // namespace host
