#pragma once

// The small lookups every action's handlers make on the battle and the game: a unit by slot, a
// magic's record, the first target, a sound, whether a motion still runs, the picture rectangle and
// the frame clock. Each holds without a battle or a game (tests start handlers on a bare engine).

#include <cstdint>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/rules/target_rules.h"
#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/world/game.h"
#include "game/field/script/script_engine.h"

// The unit in `slot`; null without a battle or for a slot out of range.
inline BattleUnit* EffectUnitAt(const BattleEffects& effects, std::int32_t slot) {
  if (effects.battle == nullptr || !IsBattleSlot(slot)) return nullptr;
  return effects.battle->units[slot];
}

// The record of `magic`; a blank one without tables or for no magic (below 0).
inline MagicCopy EffectMagicRecord(std::int32_t magic) {
  MagicCopy record;
  if (const DataTables* tables = DataTables::Current(); tables != nullptr && magic >= 0) {
    tables->GetMagic(record, magic);
  }
  return record;
}

// The actor's first target slot; -1 when it has none.
inline std::int32_t EffectFirstTarget(const EffectActor& actor) {
  return actor.targets[0] > 0 ? actor.targets[1] : -1;
}

inline void PlayEffectSound(const BattleEffects& effects, std::int32_t id) {
  if (effects.battle != nullptr) effects.battle->PlaySe(id, 0);
}

// True while the actor's motion thread `thread` runs on the battle's motion engine.
inline bool EffectMotionRuns(const BattleEffects& effects, const Actor& actor,
                             std::int32_t thread = 0) {
  if (effects.battle == nullptr) return false;
  const ScriptEngine* engine = effects.battle->MotionEngine();
  return engine != nullptr && engine->IsActorThreadRunning(actor, thread);
}

// The rectangle of the screen the battle's picture is drawn in.
inline void SetPictureRect(std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom) {
  Game* game = Game::Instance();
  if (game == nullptr) return;
  game->pictureRect[0] = left;
  game->pictureRect[1] = top;
  game->pictureRect[2] = right;
  game->pictureRect[3] = bottom;
}

// The whole battle picture, where an effect that narrows or shifts the picture leaves it.
inline constexpr std::int32_t kEffectWholePicture[4] = {0, 0, 512, 320};
inline void SetPictureRect(const std::int32_t (&rect)[4]) {
  SetPictureRect(rect[0], rect[1], rect[2], rect[3]);
}

// Actor Status bits a leap or a lunge changes: the follow offset applies, the actor is held, the
// actor is under a move.
inline constexpr std::int32_t kLeapOffsetBit = 0x8000;
inline constexpr std::int32_t kLeapHeldBit = 0x10000;
inline constexpr std::int32_t kLeapMovingBit = 0x20000;

// The game's frame clock (256 a frame); 0 without a game.
inline std::uint32_t EffectFrameClock() {
  const Game* game = Game::Instance();
  return game != nullptr ? game->frameCounterA : 0;
}
