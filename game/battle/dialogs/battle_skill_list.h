#pragma once

#include <cstdint>

#include "game/menus/list_control.h"

// The tactic list of a battle unit: one row per skill the unit may fight by, named from the
// skill records, the marker on the skill in force. The choice goes to the parent as message 69
// (the row); a cancel as 70 (by key) or 71 (otherwise).
class BattleSkillList final : public ListControl {
 public:
  static constexpr std::int32_t kRowHeight = 20;

  BattleSkillList(std::int32_t parentSlot, std::int32_t initialRow, const RECT& rect,
                  std::int32_t unitSlot)
      : ListControl(parentSlot, initialRow, 0, true, false, kRowHeight),
        slot(unitSlot),
        rect_(rect) {}

  void Layout() override {
    client = rect_;
    outer = rect_;
  }
  // A party slot lists its character's skills; every other slot three.
  std::int32_t RowCount() override;
  void DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) override;
  // The marker shows the unit's command skill, not the cursor.
  bool IsCursorRow(std::int32_t row) override;
  void Decide(bool byKey) override;
  void Cancel(bool byKey) override;

  // The tactic code of a row: the character's skill for a party slot, the spirits' fixed list
  // for slots 4..7, else 1.
  std::int32_t RowSkill(std::int32_t row) const;

  std::int32_t slot;

 private:
  RECT rect_;
};
static_assert(sizeof(BattleSkillList) <= 1024);
