#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/battle/hud/party_status_panel.h"
#include "game/core/data/character_status.h"

class ChipSet;
class StatusPanel;

// The battle's HUD: the field status strip switched to battle mode (party cards with CP
// gauges, status and command icons) and the enemy rows. It forwards the highlights and icons
// the command input and the turns ask for.
class BattleHud {
 public:
  static constexpr std::int32_t kStatusIconBase = 112;
  static constexpr std::int32_t kCommandIconBase = 128;

  BattleHud() = default;
  BattleHud(const BattleHud&) = delete;
  BattleHud& operator=(const BattleHud&) = delete;

  // Puts the game's status panel into battle mode with the party units' statuses and the
  // icons of `sheet`.
  void Open(ChipSet* sheet);
  // Gives the panel back in its normal mode, redrawn; harmless when closed.
  void Close();
  // The whole HUD again.
  void Draw();
  // Once a frame: the panel's update and the rows' tick.
  void Tick();
  // Party slots 0..3 and enemy slots 8..13: bit < 0 clears the row's highlight, else sets the
  // bit; spirits have no row.
  void Highlight(std::int32_t slot, std::int32_t bit);
  // bit < 0 clears every row's highlight, else that bit in all of them.
  void ClearHighlight(std::int32_t bit);
  // The command icon of a party slot: kind < 0 none.
  void ShowCommand(std::int32_t slot, std::int32_t kind);
  // True when `point` lies on the slot's row; absent enemies and spirits have none.
  bool HitTest(std::int32_t slot, POINT point) const;
  // The party slot's status icon from its unit's flags.
  void UpdateStatusIcon(std::int32_t slot);

  // The icon of the first status in priority order among `unitFlags`; -1 none.
  static std::int32_t StatusIcon(std::uint32_t unitFlags);
  // The screen rectangle of party row `slot`.
  static RECT PartyRowRect(std::int32_t slot);

  std::uint8_t active = 0;
  StatusPanel* panel = nullptr;
  PartyStatusPanel status;
  // What the cards show: the units' statuses, refreshed every tick.
  CharacterStatus statuses[4] = {};

 private:
  void RefreshStatuses();
};
