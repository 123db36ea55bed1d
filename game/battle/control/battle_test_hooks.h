#pragma once

#include <cstdint>

class BattleEffects;
struct Actor;

// Test infrastructure: what a test or a fuzz target may change in a running battle. The game
// never sets any of it.
struct BattleTestHooks {
  // 0: none. Otherwise the turn loop ends with a retreat (3) after this many frames, so that
  // the battle leaves through its restoring path; the player's command input is skipped
  // meanwhile, so members on manual tactics stand.
  std::int32_t maxTurnFrames = 0;
  // The opening's fixed pauses (after the enemies' entrances and in formation) are left out,
  // for a target that works on what comes after them; the entrances and the walk still run.
  bool shortOpening = false;
  // The dims of the field around an action (FadeIn, FadeOut) show only their first, middle and
  // last levels, for a target that works on the action rather than on the dimming.
  bool shortFades = false;
  // A decided battle lingers one frame instead of a second, for a target that works on what
  // follows the outcome rather than on the last blow's effects.
  bool shortOutcome = false;
  // Called at the start of each turn-loop frame with `context`.
  void (*onTurnFrame)(void* context) = nullptr;
  void* context = nullptr;
  // Used in place of the effect engine when set.
  BattleEffects* effects = nullptr;
  // Called for every action result with `context`: the target slot, the amount before the
  // damage rules and the divisor (the action's own amount when the caller gave none), and the
  // amount dealt.
  void (*onResult)(void* context, std::int32_t target, std::int32_t base,
                   std::int32_t amount) = nullptr;
  // Called for every motion the battle plays on an actor's motion thread, with `context`,
  // before the script engine runs it (also when no engine is installed).
  void (*onMotion)(void* context, const Actor& actor, std::int32_t motion) = nullptr;
  // Called in place of the duel sub-scene, with `context` and the duel's combatants, action,
  // attacker's script, show-hits flag and amount; returns the amount the duel showed.
  std::int32_t (*onDuel)(void* context, std::int32_t attacker, std::int32_t target,
                         std::int32_t actionId, std::int32_t userKind, bool showHits,
                         std::int32_t amount) = nullptr;
};

extern BattleTestHooks BattleTesting;
