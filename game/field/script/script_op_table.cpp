/*
 * Maps script opcodes to handler functions: each entry starts as a fallback that faults, and the
 * command groups then put their own handlers over it.
 */
#include "game/field/script/script_op_table.h"

#include <bitset>
#include <cstdio>

#include "game/field/commands/script_ops.h"
#include "game/field/script/script_engine.h"

ScriptOpTable::ScriptOpTable() { ops_.fill(&OpNotBuilt); }

std::uint8_t OpNotBuilt(ScriptEngine& engine, ScriptThread&) {
  // Static, so a script that keeps reaching the same opcode logs it once per run, while the fault
  // below is still raised on each call.
  static std::bitset<kScriptOpCount> reported;
  const int opcode = engine.CurrentOpcode();
  if (opcode >= 0 && opcode < kScriptOpCount && !reported.test(static_cast<std::size_t>(opcode))) {
    reported.set(static_cast<std::size_t>(opcode));
    std::fprintf(stderr, "script command %d is not built\n", opcode);
  }
  engine.Fault("command not built");
  return 1;
}

const ScriptOpTable& GameScriptOps() {
  static const ScriptOpTable table = [] {
    ScriptOpTable t;
    RegisterFlowOps(t);
    RegisterActorOps(t);
    RegisterPartyOps(t);
    RegisterMoveOps(t);
    RegisterSoundOps(t);
    RegisterWindowOps(t);
    RegisterMapOps(t);
    RegisterScreenOps(t);
    RegisterSceneOps(t);
    return t;
  }();
  return table;
}
