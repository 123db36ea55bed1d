#include "game/field/script/script_engine.h"

// Without the interpreter there is no script code to run.
void ScriptEngine::RunEventScript() {}

void ScriptEngine::RunActorThread(std::int32_t, std::int32_t) {}

void ScriptEngine::Reset() {}

void ScriptEngine::SetCodeBase(const std::uint8_t*) {}

bool ScriptEngine::HasEventScript() { return false; }
