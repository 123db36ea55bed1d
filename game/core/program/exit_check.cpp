#include "game/core/program/exit_check.h"

#include <string>

#include "game/core/program/startup.h"
#include "host/library.h"
#include "host/transcript.h"

namespace {

// Every plug-in but the script extension, which stays loaded on purpose.
constexpr const char* kUnloadedPlugins[] = {
    "OculoPA", "OculoPB", "OculoXA", "OculoXB", "Lirra", "Canzo", "Mutra", "Tactis", "Sonnel",
};

constexpr int kExitCheckFailed = 3;
// A thread just joined can stay listed by the system for a moment.
constexpr int kThreadsSettleMs = 500;

}  // namespace

int RunExitCheck() {
  if (!host::TranscriptEnabled()) return 0;
  const int threads = host::WaitForProcessThreads(1, kThreadsSettleMs);
  std::string loaded;
  for (const char* name : kUnloadedPlugins) {
    if (host::IsLibraryLoaded(MakeProgramPath(std::string("DLL/") + name) + ".so")) {
      loaded += loaded.empty() ? name : std::string(" ") + name;
    }
  }
  host::Transcript("exit check: threads " + std::to_string(threads) + ", plug-ins loaded " +
                   (loaded.empty() ? std::string("none") : loaded));
  return threads == 1 && loaded.empty() ? 0 : kExitCheckFailed;
}
