#pragma once

#include <cstdint>

#include "game/battle/units/enemy_unit.h"

// Kind 3: an enemy drawn in two actors, its body and an upper part on patterns 16 higher, which
// keeps its own facing word and idles through patterns 0-3.
class TwoPartUnit : public EnemyUnit {
 public:
  void PlayIdle(float speed) override;
  void StopMotion(std::int32_t thread) override;
  void Face(std::int32_t direction) override;
  std::int32_t Direction() const override;
  std::int32_t ResultEffectId() const override;
  bool BeginEntry(std::int32_t fieldActor) override;
  bool EntryBusy() override;
  void SyncParts() override;

  std::int32_t facing = 0;
};

// Kind 4: a two-part enemy that idles twice as fast, stands for two field actors and hides its
// shadows.
class FastTwoPartUnit : public EnemyUnit {
 public:
  void PlayIdle(float speed) override;
  void StopMotion(std::int32_t thread) override;
  void Face(std::int32_t direction) override;
  std::int32_t Direction() const override;
  std::int32_t ResultEffectId() const override;
  bool BeginEntry(std::int32_t fieldActor) override;
  bool EntryBusy() override;
  void SyncParts() override;

  std::int32_t facing = 0;
};

// Kind 5: a two-part enemy with a four-pattern cycle for each of its four facings.
class FourWayUnit : public TwoPartUnit {
 public:
  void PlayIdle(float speed) override;
  void Face(std::int32_t direction) override;
  std::int32_t Direction() const override;
  bool BeginEntry(std::int32_t fieldActor) override;

  // Speed of the facing cycle; 0 before the idle starts, when facing only sets the pattern.
  float cycleSpeed = 0.0f;
  // The facing the cycle runs for; -1 none.
  std::int32_t lastFacing = -1;
};

// Kind 9: an enemy without an upper part that idles through patterns 0-2.
class CyclingUnit : public TwoPartUnit {
 public:
  void PlayIdle(float speed) override;
  bool BeginEntry(std::int32_t fieldActor) override;
};

// Kind 10: an enemy with a companion actor taken from the field actor after its own.
class CompanionUnit : public EnemyUnit {
 public:
  bool BeginEntry(std::int32_t fieldActor) override;
  void SyncParts() override;

  // Null until made; never made without a field actor to take its sheet from.
  EffectActor* companionActor = nullptr;
};

// Multiplies the hit stat of `unit`, stopping at the largest value the word holds.
void MultiplyHitStat(BattleUnit& unit, std::int32_t factor);
