#pragma once

#include <cstdint>

#include "game/battle/rules/target_rules.h"

struct EffectActor;
class BattleEffects;

// A handler of an effect actor; it acts on the engine's current actor.
using EffectHandler = void (BattleEffects::*)();

// What StartActor needs to set an effect actor going.
struct EffectStart {
  EffectActor* actor = nullptr;
  std::int32_t owner = -1;
  // Null: no targets.
  const TargetList* targets = nullptr;
  std::int32_t magic = 0;
  std::int32_t mode = 0;
  // Effect flag bits added to the actor's.
  std::uint32_t flags = 0;
  // Null: the handler the magic's record names.
  EffectHandler handler = nullptr;
  std::int32_t paramA = 0;
  std::int32_t paramB = 0;
  // A caption the effect shows (an action's name); null none.
  const char* text = nullptr;
};

// The action-effect engine as the battle sees it. This one animates nothing: it never hands
// out an actor, so every action and chant takes its failure path. A test derives from it to
// hand out actors and record what the battle asks of it.
class BattleEffects {
 public:
  virtual ~BattleEffects() = default;

  // Returns every effect actor to the pool.
  virtual void ResetActors();
  // Takes a free general actor for an effect of `magic`; null when none is free.
  virtual EffectActor* AllocActor(std::int32_t owner, std::int32_t magic);
  // Sets an actor taken by AllocActor going.
  virtual void StartActor(const EffectStart& start);
  // Gives an actor back to the pool without running its effect.
  virtual void FreeActor(EffectActor* actor);
  // Ends a running effect at once.
  virtual void EndActor(EffectActor* actor);
  // True while the actor's effect runs.
  virtual bool InUse(const EffectActor* actor) const;
  // Lets the effect run on by itself after the action has ended.
  virtual void SetDeferred(EffectActor* actor);
  virtual bool IsDeferred(const EffectActor* actor) const;
  // One frame of the top-level actors that are not deferred.
  virtual void Tick();
  // One frame of the deferred top-level actors.
  virtual void TickDeferred();
  // The first running top-level actor of the owner and magic (-1 matches any); null none.
  virtual EffectActor* FindRunning(std::int32_t owner, std::int32_t magic);
  // True while a result display (damage, healing) is showing.
  virtual bool AnyResultShowing() const;
  // Ends the effects aimed at `owner` that show a status of `mask`.
  virtual void InterruptEffects(std::int32_t owner, std::uint32_t mask);
  // Ends the spotlight of an action.
  virtual void EndSpotlight();
  // The number of free general actors.
  virtual std::int32_t CountFree() const;
  // The actor number of effect actor `index` counted from the battle's actor base.
  static std::int32_t ActorNumber(std::int32_t index) { return index + 74; }

  // Frames the action's execution keeps running after its effect ended.
  std::int32_t lingerFrames = 0;
};
