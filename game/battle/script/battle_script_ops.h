#pragma once

#include <cstdint>

class BattleUnit;
class ScriptCursor;
class ScriptEngine;
struct ScriptThread;

// Battle::RunScriptOp is a Battle member (battle.h; body in script/battle_script_ops.cpp). This
// header holds the entry the field's battle opcode calls and the unit values the operations
// read and write.

// The operations a motion script may ask the battle for.
enum BattleScriptOp : std::int32_t {
  kOpColour = 1,
  kOpRandom = 2,
  kOpReadValue = 3,
  kOpWriteValue = 4,
  kOpScreenSection = 5,
  kOpBackgroundEffect = 6,
  kOpMoveBounds = 7,
};

// The running battle's RunScriptOp; 0 outside a battle (the expression of operation 4 is still
// read past). Installed as BattleSystem.runScriptOp.
std::int32_t RunBattleScriptOp(ScriptThread& thread, ScriptCursor& cursor, ScriptEngine& engine,
                               std::int32_t actor, std::int32_t operation,
                               const std::uint8_t (&operands)[16]);

// Value code `code` of a unit as operation 3 reads it: 0 for a code that cannot be read.
std::int32_t ReadUnitValue(const BattleUnit& unit, std::int32_t code);
// What the value written under `code` replaces: the place's current value, 0 when the code
// names no place.
std::int32_t StoredUnitValue(const BattleUnit& unit, std::int32_t code);
// Operation 4's store; false (nothing written) for a code that cannot be written. Stats words
// keep the low 16 bits, as the record stores them.
bool WriteUnitValue(BattleUnit& unit, std::int32_t code, std::int32_t value);
