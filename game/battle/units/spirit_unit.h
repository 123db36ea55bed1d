#pragma once

#include "game/battle/units/battle_unit.h"

// Kind 2: a party member's spirit in slots 4..7, scaled to its owner's level.
class SpiritUnit : public BattleUnit {
 public:
  void Bind(std::int32_t slot) override;
  void SetStats(std::int32_t level, const CharacterStats& record) override;
  std::int32_t CurrentMotion() const override;
  std::int32_t ResultEffectId() const override;
};
