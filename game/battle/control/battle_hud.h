#pragma once

#include <cstdint>

class ChipSet;

// The battle's HUD: command ring, status rows and highlights. This one draws nothing and holds
// no state, so a battle runs the same without it.
class BattleHud {
 public:
  // Opens the HUD over the battle's HUD sheet.
  void Open(ChipSet* sheet);
  void Close();
  // One frame of the HUD.
  void Tick();
  // Shows the command kind of a party slot.
  void ShowCommandKind(std::int32_t slot);
  // Refreshes a unit's status icons.
  void RefreshStatus(std::int32_t slot);
  // Marks the unit of a slot as the one chosen.
  void Highlight(std::int32_t slot);
  // Drawn by the HUD room.
  void Draw();
};

// A gauge over a unit (HP and MP); draws nothing yet.
class BattleGauge {
 public:
  // One frame of the gauge.
  void Update();
  // Shows the gauge moving to `amount`.
  void Show(std::int32_t amount);
  // True while the gauge still moves toward its amount.
  bool IsMoving() const;
  void Hide();
  // Drawn by the HUD room.
  void Draw();
};

// The AT gauge of a unit.
class AtGauge : public BattleGauge {};
