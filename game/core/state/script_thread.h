#pragma once

#include <cstdint>

// One script position. Code addresses are offsets from the current scene file's first byte,
// never pointers, so threads survive a save and load.
struct ScriptThread {
  // Sets the thread up to start at `offset` with an empty stack; returns the thread.
  static ScriptThread* Init(ScriptThread* thread, std::int32_t offset, std::int32_t status,
                            std::int32_t actor);

  std::int32_t Status;
  std::int32_t Base;
  std::int32_t Offset;
  std::int32_t StackPointer;
  std::int32_t Actor;
};
static_assert(sizeof(ScriptThread) == 20);

// One node of the script value stack that all threads share.
struct ScriptStackNode {
  std::int32_t next;
  std::int32_t value;
};
static_assert(sizeof(ScriptStackNode) == 8);

inline constexpr int kScriptStackNodes = 1024;

// Puts every node on the free list (node i links to i - 1, node 0 ends it) with the head at
// the last node.
void ResetScriptStack(ScriptStackNode (&stack)[kScriptStackNodes], std::int32_t& freeStack);
