#pragma once

#include <array>
#include <cstdint>

class ScriptEngine;
struct ScriptThread;

// One script command: reads its operands through a ScriptCursor, does its work and answers
// non-zero when its thread yields for this frame.
using ScriptOp = std::uint8_t (*)(ScriptEngine&, ScriptThread&);

inline constexpr int kScriptOpCount = 144;

// The handler of every opcode 0..143. A new table holds OpNotBuilt everywhere; each command
// group registers its own handlers.
class ScriptOpTable {
 public:
  ScriptOpTable();

  void Set(int opcode, ScriptOp op) { ops_[static_cast<std::size_t>(opcode)] = op; }
  // Null for opcodes 144..255, which script code never holds.
  ScriptOp Find(int opcode) const {
    return opcode >= 0 && opcode < kScriptOpCount ? ops_[static_cast<std::size_t>(opcode)]
                                                  : nullptr;
  }

 private:
  std::array<ScriptOp, kScriptOpCount> ops_;
};

// Stands for a command whose handler is not written yet: names the opcode on stderr once and
// stops the thread that reached it.
std::uint8_t OpNotBuilt(ScriptEngine& engine, ScriptThread& thread);

// The game's table, filled once by the command groups' registration functions.
const ScriptOpTable& GameScriptOps();
