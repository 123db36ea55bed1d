#pragma once

#include "game/battle/units/battle_unit.h"

// Kind 0: a party member, or an empty party slot. Its stats are the member's own.
class PartyUnit : public BattleUnit {
 public:
  void Bind(std::int32_t slot) override;
  void SetStats(std::int32_t level, const CharacterStats& record) override;
  std::int32_t CurrentMotion() const override;
  std::int32_t AttackStyle() const override;
  bool BeginEntry(std::int32_t fieldActor) override;
  void HideFieldActors(std::int32_t a, std::int32_t b) override;
};
