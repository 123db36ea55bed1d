// The HUD controller: the status strip's battle mode and the rows' highlights and icons.
#include "game/battle/hud/battle_hud.h"

#include <algorithm>

#include "game/battle/control/battle.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/world/game.h"
#include "game/menus/status_panel.h"

namespace {

// The command and turn code address units by battle slot: 0..3 are the party cards and 8..13 the
// enemy rows, so enemy row r belongs to slot 8 + r.
constexpr std::int32_t kHudPartyRows = 4;
constexpr std::int32_t kHudFirstEnemySlot = 8;
constexpr std::int32_t kHudLastEnemySlot = 13;

// Unit flag bit and icon, first match wins.
struct HudStatusIconRule {
  int bit;
  std::int32_t icon;
};
// Order decides the result, not bit number: flags with bits 12 and 14 both set give icon 0,
// because 14 stands before 12 here.
constexpr HudStatusIconRule kHudStatusIconOrder[] = {{15, 2},  {16, 1}, {14, 0}, {12, 3},
                                                     {17, 4},  {24, 5}, {20, 7}, {13, 6},
                                                     {21, 10}, {22, 8}, {23, 9}};

// Checks the range before indexing the battle's units, and treats a unit flagged absent like an
// empty slot.
const BattleUnit* HudPresentUnit(std::int32_t slot) {
  if (CurrentBattle == nullptr || slot < 0 || slot >= kBattleSlots) return nullptr;
  const BattleUnit* unit = CurrentBattle->units[slot];
  if (unit == nullptr || (unit->flags & kUnitAbsent) != 0) return nullptr;
  return unit;
}

// Right and bottom edges are exclusive, so x = 146, shared by party rows 0 and 1, hits row 1
// alone.
bool HudInside(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

std::int32_t BattleHud::StatusIcon(std::uint32_t unitFlags) {
  for (const HudStatusIconRule& rule : kHudStatusIconOrder) {
    if ((unitFlags >> rule.bit & 1) != 0) return kStatusIconBase + rule.icon;
  }
  return -1;
}

RECT BattleHud::PartyRowRect(std::int32_t slot) {
  return RECT{16 + 130 * slot, 368, 146 + 130 * slot, 448};
}

// Copies into fixed storage that the cards were given pointers to in Open. A slot without a
// present unit keeps its previous copy.
void BattleHud::RefreshStatuses() {
  for (std::int32_t slot = 0; slot < kHudPartyRows; ++slot) {
    const BattleUnit* unit = HudPresentUnit(slot);
    if (unit != nullptr) statuses[slot] = unit->stats.Status();
  }
}

// The statuses must be filled before BeginSelect receives their addresses; absent units pass null.
// Without a panel the HUD still becomes active and the enemy rows keep working.
void BattleHud::Open(ChipSet* sheet) {
  const Game* game = Game::Instance();
  panel = game != nullptr ? game->statusPanel : nullptr;
  status.Init(panel);
  RefreshStatuses();
  if (panel != nullptr) {
    const CharacterStatus* shown[kHudPartyRows] = {};
    for (std::int32_t slot = 0; slot < kHudPartyRows; ++slot) {
      if (HudPresentUnit(slot) != nullptr) shown[slot] = &statuses[slot];
    }
    panel->BeginSelect(shown[0], shown[1], shown[2], shown[3]);
    panel->extraChips = sheet;
    // Entry 0 is the status icon and entry 1 the command icon; -1 stands for none.
    for (auto& extras : panel->cardExtras) std::fill_n(extras, 2, -1);
    panel->cpGauge = &PartyStatusPanel::DrawCpGauge;
  }
  active = 1;
}

// The icon sheet and gauge hook are detached before the redraw. A panel no longer in battle mode
// is not reset.
void BattleHud::Close() {
  if (active == 0) return;
  active = 0;
  if (panel == nullptr) return;
  panel->extraChips = nullptr;
  panel->cpGauge = nullptr;
  if (panel->mode == StatusPanel::kBattleMode) {
    panel->Reset();
    panel->Redraw();
  }
}

void BattleHud::Draw() {
  if (active == 0) return;
  RefreshStatuses();
  if (panel != nullptr) panel->Redraw();
  status.DrawAll();
}

void BattleHud::Tick() {
  if (active == 0) return;
  RefreshStatuses();
  if (panel != nullptr) panel->Update();
  status.Tick();
}

// Party marks live in the status panel, enemy marks in the row display. Slot 9 with bit 2 ors 4
// into highlight[1].
void BattleHud::Highlight(std::int32_t slot, std::int32_t bit) {
  std::int32_t* mask = nullptr;
  if (slot >= 0 && slot < kHudPartyRows) {
    if (panel == nullptr) return;
    mask = &panel->cardMarks[slot];
  } else if (slot >= kHudFirstEnemySlot && slot <= kHudLastEnemySlot) {
    mask = &status.highlight[slot - kHudFirstEnemySlot];
  } else {
    return;
  }
  // Bits from 31 up are ignored, which keeps the shift inside a signed 32-bit value.
  if (bit < 0) {
    *mask = 0;
  } else if (bit < 31) {
    *mask |= 1 << bit;
  }
}

void BattleHud::ClearHighlight(std::int32_t bit) {
  // Bit 2 keeps all but 4, a negative bit keeps nothing, and bits from 31 up leave the masks
  // alone.
  const std::int32_t keep = bit < 0 ? 0 : bit < 31 ? ~(1 << bit) : ~0;
  if (panel != nullptr) {
    for (std::int32_t& mask : panel->cardMarks) mask &= keep;
  }
  for (std::int32_t& mask : status.highlight) mask &= keep;
}

void BattleHud::ShowCommand(std::int32_t slot, std::int32_t kind) {
  if (panel == nullptr || slot < 0 || slot >= kHudPartyRows) return;
  panel->cardExtras[slot][1] = kind < 0 ? -1 : kind + kCommandIconBase;
}

// Party rows are tested by area alone; an enemy row also needs a present unit.
bool BattleHud::HitTest(std::int32_t slot, POINT point) const {
  if (slot >= 0 && slot < kHudPartyRows) return HudInside(PartyRowRect(slot), point);
  if (slot < kHudFirstEnemySlot || slot > kHudLastEnemySlot) return false;
  if (HudPresentUnit(slot) == nullptr) return false;
  return HudInside(PartyStatusPanel::EnemyRowRect(slot - kHudFirstEnemySlot), point);
}

// An absent unit clears the icon to -1.
void BattleHud::UpdateStatusIcon(std::int32_t slot) {
  if (panel == nullptr || slot < 0 || slot >= kHudPartyRows) return;
  const BattleUnit* unit = HudPresentUnit(slot);
  panel->cardExtras[slot][0] = unit != nullptr ? StatusIcon(unit->flags) : -1;
}
