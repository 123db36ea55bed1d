#pragma once

// What every effect fixture builds its battle from: a flat field, the sprite pool, a motion
// engine that nobody runs, a unit put on its cell, a started root actor and the counts the
// tests read (sounds heard, heap bytes left). Each fixture keeps its own frame, since the
// families step their clocks and motions in different orders.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/fx/fx_heap.h"
#include "game/battle/grid/battle_grid.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/world/game.h"
#include "game/field/script/script_engine.h"

namespace fxfixture {

inline constexpr std::int32_t kFieldRows = 24;

// A flat field of height 2 over `kFieldRows` rows, held in `cells`.
inline void LayFlatField(Battle& battle, std::vector<GridCell>& cells) {
  cells.assign(static_cast<std::size_t>(kGridColumns * kFieldRows), GridCell{2, 0, 0});
  battle.grid = BattleGrid{0, 0, kFieldRows, cells.data()};
  Battle::ComputeStepMasks(battle.grid);
}

// The battle's sprite pool of 64 slots, from the arena.
inline SpriteEffectPool* GiveSpritePool(Battle& battle) {
  SpriteEffectPool* pool = ArenaNew<SpriteEffectPool>();
  pool->Init(64, nullptr, 1);
  battle.spritePool = pool;
  return pool;
}

// `motions` becomes the battle's motion engine with no code of its own: nobody runs its
// threads, so a motion started on it goes on until it is stopped.
inline void AttachIdleMotions(ScriptEngine& motions, Battle& battle, GameState* state,
                              Actor** actors, const std::uint32_t* frame) {
  motions.AttachWorld(ScriptEngine::World{state, actors, frame});
  motions.ResetStack();
  motions.SetCompanionOffsets(0x2A08, 0x2B10);
  battle.scripts = &motions;
}

// Shows the unit's actor on cell (x, y) at height 2, drawn in its own colours.
inline Actor& PutOnCell(BattleUnit& unit, std::int32_t x, std::int32_t y) {
  Actor& actor = unit.actor.actor;
  actor.DispPosX = x * 16;
  actor.DispPosY = y * 16;
  actor.DispPosZ = 32;
  return actor;
}
inline void KeepOwnColours(BattleUnit& unit) { unit.actor.tail[BattleActor::kColourPriority] = -1; }

// What a test starts a top-level actor with; the rest of the start keeps its defaults.
struct RootStart {
  std::int32_t owner = 0;
  std::vector<std::int32_t> targets;
  std::int32_t magic = 0;
  std::uint32_t flags = kEffectTopLevel;
  // Null: the handler the magic's record names.
  EffectHandler handler = nullptr;
  std::int32_t paramA = 0;
  // Null: no target cell.
  const std::int32_t* cell = nullptr;
};

// `actor`, already taken from the engine (a general actor or a result display), started as
// `how` says.
inline EffectActor& StartTaken(BattleEffects& engine, EffectActor* actor, const RootStart& how) {
  EXPECT_NE(actor, nullptr);
  TargetList list;
  list.count = static_cast<std::int32_t>(how.targets.size());
  for (std::size_t i = 0; i < how.targets.size(); ++i) list.slots[i] = how.targets[i];
  EffectStart start;
  start.actor = actor;
  start.owner = how.owner;
  start.targets = &list;
  start.magic = how.magic;
  start.flags = how.flags;
  start.handler = how.handler;
  start.paramA = how.paramA;
  if (how.cell != nullptr) {
    start.hasCell = true;
    for (int i = 0; i < 3; ++i) start.cell[i] = how.cell[i];
  }
  engine.StartActor(start);
  return *actor;
}

// A top-level actor taken from the engine and started as `how` says.
inline EffectActor& StartRoot(BattleEffects& engine, const RootStart& how) {
  return StartTaken(engine, engine.AllocActor(how.owner, how.magic), how);
}

// How often `value` stands in `list`.
inline int CountOf(const std::vector<std::int32_t>& list, std::int32_t value) {
  int count = 0;
  for (const std::int32_t item : list) count += item == value ? 1 : 0;
  return count;
}

// Bytes of the shape heap not handed out, summed over its free blocks.
inline std::size_t EffectHeapFreeBytes() {
  std::size_t free = 0;
  for (const FxHeap::Node* node = &EffectHeap.nodes[0]; node != nullptr; node = node->next) {
    if (node->allocated == 0) free += node->size;
  }
  return free;
}

// True when no effect actor of the engine is live.
inline bool AllActorsFree(const BattleEffects& engine) {
  for (const EffectActor& actor : engine.actors) {
    if ((actor.flags & kEffectFree) == 0) return false;
  }
  return true;
}

// Runs `frame` while `more` holds, at most `limit` times; the number of frames run.
template <typename More, typename Step>
int RunFramesWhile(More&& more, Step&& frame, int limit) {
  int frames = 0;
  while (frames < limit && more()) {
    frame();
    ++frames;
  }
  return frames;
}

}  // namespace fxfixture
