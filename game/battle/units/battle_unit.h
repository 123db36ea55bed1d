#pragma once

#include <cstdint>

#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_actor.h"
#include "game/core/state/character_stats.h"

class AtGauge;
class BattleAI;
class BattleGauge;

// Unit kinds, as the unit-kind word of a stats record names them.
inline constexpr std::int32_t kPartyUnitKind = 0;
inline constexpr std::int32_t kEnemyUnitKind = 1;
inline constexpr std::int32_t kSpiritUnitKind = 2;

// One of the battle's fourteen units: its actor, its stats, its command and AT state. Every
// caller reaches a unit through these operations, whatever its kind. Units live in the arena
// with the battle and are never deleted one by one.
class BattleUnit {
 public:
  virtual ~BattleUnit() = default;

  // Binds the unit to its battle slot.
  virtual void Bind(std::int32_t slot) = 0;
  // Starts the idle motion at a speed (1.0 normal).
  virtual void PlayIdle(float speed);
  // Starts a motion routine on script thread 1; false when refused.
  virtual bool PlayMotion(std::int32_t routine);
  // Stops one script thread of the unit's actor.
  virtual void StopMotion(std::int32_t thread);
  // The routine running on thread 1; -1 none.
  virtual std::int32_t CurrentMotion() const;
  virtual void SetActorStatus(std::int32_t bits);
  virtual void ClearActorStatus(std::int32_t bits);
  virtual void HealHp(std::int32_t amount);
  virtual void HealMp(std::int32_t amount);
  virtual void DamageHp(std::int32_t amount);
  virtual void SpendMp(std::int32_t amount);
  virtual void SetHp(std::int32_t value);
  virtual void SetMp(std::int32_t value);
  virtual void ClearMagicUses();
  // Counts one use of a magic in the use counter.
  virtual void CountMagicUse(std::int32_t magic);
  // Turns the unit to a direction.
  virtual void Face(std::int32_t direction);
  // Shows a colour on the actor for some frames when the priority is high enough.
  virtual void RequestColour(std::int32_t colour, std::int32_t priority, std::int32_t frames);
  virtual void SetPattern(std::int32_t pattern);
  virtual void SetBlend(std::int32_t blend);
  // Takes the unit's stats from a record, scaled to `level` as the kind does it.
  virtual void SetStats(std::int32_t level, const CharacterStats& record) = 0;
  virtual std::int32_t Pattern() const;
  virtual std::int32_t Blend() const;
  virtual std::int32_t Hp() const;
  virtual std::int32_t Mp() const;
  virtual std::int32_t MaxHp() const;
  virtual std::int32_t MaxMp() const;
  // HP as a percent of the maximum, rounded up; 0 for a zero maximum.
  virtual std::int32_t HpPercent() const;
  virtual std::int32_t MpPercent() const;
  // Size in 16-pixel chips.
  virtual std::int32_t Width() const;
  virtual std::int32_t Height() const;
  // The direction the unit faces: 0, 2, 4 or 6.
  virtual std::int32_t Direction() const;
  // The magic record of the unit's chant indicator; 0 the plain one.
  virtual std::int32_t ChantEffectVariant() const;
  // The magic record of the unit's result display.
  virtual std::int32_t ResultEffectId() const;
  virtual std::int32_t AttackStyle() const;
  virtual std::int32_t ChantStyle() const;
  virtual std::int32_t MagicUsesLeft(std::int32_t magic) const;
  virtual std::int32_t MagicRank(std::int32_t magic) const;
  // Starts the unit's entrance, taking over field actor `fieldActor`; false when none.
  virtual bool BeginEntry(std::int32_t fieldActor);
  // True while the entrance still runs.
  virtual bool EntryBusy();
  // Shows the field actors the unit hid again.
  virtual void RestoreFieldActors();
  // Hides field actors a and b (each when it is one).
  virtual void HideFieldActors(std::int32_t a, std::int32_t b);
  // Keeps the unit's extra actors with its own, once a frame.
  virtual void SyncParts();

  // True while script thread `thread` of the unit's actor runs.
  bool IsThreadRunning(std::int32_t thread) const;
  // 9 when the four affinities are equal, else the element code of the weakest one.
  std::int32_t WeakestElement() const;

  BattleActor actor;
  // The working stats; every change in battle goes here.
  CharacterStats stats;
  // The stats as placed, which the battle never changes.
  CharacterStats baseStats;
  std::uint32_t flags = 0;
  // Clock value of the next AI decision.
  std::uint32_t aiTime = 0;
  // Frames left before the unit is ready; negative: no AT at all.
  std::int32_t atWait = 0;
  // The AT wait kept while AT is stopped.
  std::int32_t atSaved = 0;
  std::int32_t readiness = 0;
  std::int32_t turnWord = 0;
  // The row of the unit's command skill list it fights with.
  std::int32_t commandSkill = 0;
  BattleCommand command;
  BattleAI* ai = nullptr;
  std::int32_t turnWork[5] = {};
  BattleGauge* gauge = nullptr;
  AtGauge* atGauge = nullptr;
  std::int32_t slot = -1;
  // The routine running on script thread 1; -1 none.
  std::int32_t motion = -1;

 protected:
  // Field actor `n` of the running battle; null unless 0 <= n < the actor base (entry values
  // of zones are -1, and data may name any number).
  static Actor* FieldActor(std::int32_t n);
  // The unit stands where field actor `n` stood, looks like it and hides it.
  void TakeOverFieldActor(std::int32_t n);
};

// Builds the unit class of `kind` in the arena and binds it to `slot`.
BattleUnit* CreateBattleUnit(std::int32_t slot, std::int32_t kind);
