#pragma once

#include "game/battle/units/battle_unit.h"

struct EffectActor;

// Kind 1: an enemy, or an empty enemy slot. Its stats are scaled to its level; its size is
// measured at the entrance.
class EnemyUnit : public BattleUnit {
 public:
  void Bind(std::int32_t slot) override;
  void SetStats(std::int32_t level, const CharacterStats& record) override;
  std::int32_t Width() const override;
  std::int32_t Height() const override;
  std::int32_t CurrentMotion() const override;
  bool BeginEntry(std::int32_t fieldActor) override;
  bool EntryBusy() override;
  void RestoreFieldActors() override;
  void HideFieldActors(std::int32_t a, std::int32_t b) override;
  void SyncParts() override;

  // Takes two effect actors as shadows when the unit is wider than 2 chips; without them the
  // unit keeps its own shadow.
  void CreateShadows();
  // Measures width and height on pattern 0 of the unit's sheet; the upper part, when there is
  // one, adds its own height.
  void MeasureSize();
  // An effect actor that follows the unit's actor at its Vector offset; null when the pool has
  // none free.
  EffectActor* TakeFollower();

  // In 16-pixel chips, measured at the entrance.
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Field actors hidden at the entrance; -1 none.
  std::int32_t hiddenFieldActors[2] = {-1, -1};
  // Null until made.
  EffectActor* shadowActors[2] = {};
  EffectActor* upperActor = nullptr;
};
