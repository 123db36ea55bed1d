// The script stack's chains walked. The fuzz build compiles it without the comparison tracing:
// its compares are node indices against the table's bounds, a thousand of them a walk, and
// nothing an input could be steered by.
#include "tests/support/script_stack_chains.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/core/state/script_thread.h"

bool ScriptStackChainsWhole(const GameState& state) {
  // On the stack: a bit vector made and indexed bit by bit nine times an input cost a twentieth
  // of it under the sanitizers.
  std::array<bool, kScriptStackNodes> seen{};
  int count = 0;
  auto walk = [&](std::int32_t head) {
    for (std::int32_t node = head; node != -1; node = state.ScriptStack[node].next) {
      if (node < 0 || node >= kScriptStackNodes || seen[static_cast<std::size_t>(node)]) {
        return false;
      }
      seen[static_cast<std::size_t>(node)] = true;
      ++count;
    }
    return true;
  };
  // An idle thread's StackPointer is never used: a cleared state's points into the free list.
  auto walkThread = [&](const ScriptThread& thread) {
    return thread.Offset == 0 || walk(thread.StackPointer);
  };
  if (!walk(state.FreeStack) || !walkThread(state.EventScript)) return false;
  for (const Actor& actor : state.Actor) {
    for (const ScriptThread& thread : actor.Script) {
      if (!walkThread(thread)) return false;
    }
  }
  return count == kScriptStackNodes;
}
