#pragma once

class ScriptOpTable;

// Each command group puts its handlers into the table.
void RegisterFlowOps(ScriptOpTable& table);
void RegisterActorOps(ScriptOpTable& table);
void RegisterPartyOps(ScriptOpTable& table);
void RegisterMoveOps(ScriptOpTable& table);
void RegisterSoundOps(ScriptOpTable& table);
void RegisterWindowOps(ScriptOpTable& table);
void RegisterMapOps(ScriptOpTable& table);
void RegisterScreenOps(ScriptOpTable& table);
void RegisterSceneOps(ScriptOpTable& table);
