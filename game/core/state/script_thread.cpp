/*
 * Prepares script threads and the value stack they share, whose nodes are chained by index with -1
 * as the end.
 */
#include "game/core/state/script_thread.h"

ScriptThread* ScriptThread::Init(ScriptThread* thread, std::int32_t offset, std::int32_t status,
                                 std::int32_t actor) {
  thread->Status = status;
  thread->Base = 0;
  thread->Offset = offset;
  thread->StackPointer = -1;
  thread->Actor = actor;
  return thread;
}

void ResetScriptStack(ScriptStackNode (&stack)[kScriptStackNodes], std::int32_t& freeStack) {
  // Node 0 gets -1 and node 1023 gets 1022.
  for (int i = 0; i < kScriptStackNodes; ++i) stack[i].next = i - 1;
  freeStack = kScriptStackNodes - 1;
}
