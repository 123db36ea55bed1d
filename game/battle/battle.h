#pragma once

#include <cstdint>

class ScriptCursor;
class ScriptEngine;
struct ScriptThread;

// The battle as the game object's drawing sees it: the running battle, and the hooks every
// frame calls. Outside a battle the hooks do nothing.
class Battle {
 public:
  // The actor index of the battle's first actor; script operands above 256 count from it.
  std::int32_t GetActorBase() const;
};

// The running battle; null at all other times.
extern Battle* CurrentBattle;

// The battle's effect-actor layers, at the end of every view draw.
void DrawBattleLayers();
// The battle's panels and overlay layers, in a full redraw.
void DrawBattlePanels();
// The battle's overlay primitives, once in every map frame draw.
void DrawBattleOverlays();

// What starts a battle from the field and runs the battle's script operations. The battles
// install both entries; until then they are null and every battle is refused.
struct BattleEntries {
  // Builds the battle in storage taken from the arena and runs it to its end: 1 victory,
  // 2 defeat, 3 retreat.
  std::int32_t (*run)(std::int32_t battle, std::int32_t music, std::int32_t victoryMusic,
                      std::int32_t defeatMusic, std::int32_t flags,
                      const std::int32_t (&params)[10]) = nullptr;
  // One battle operation of a script; `cursor` stands after the 16 operand bytes and is left
  // after any further operands the operation reads.
  std::int32_t (*runScriptOp)(ScriptThread& thread, ScriptCursor& cursor, ScriptEngine& engine,
                              std::int32_t actor, std::int32_t operation,
                              const std::uint8_t (&operands)[16]) = nullptr;
};
extern BattleEntries BattleSystem;

// Runs battle `battle` through the installed entry; false when none is installed, after one
// stderr line per battle number.
bool RunBattle(std::int32_t battle, std::int32_t music, std::int32_t victoryMusic,
               std::int32_t defeatMusic, std::int32_t flags, const std::int32_t (&params)[10],
               std::int32_t& outcome);
