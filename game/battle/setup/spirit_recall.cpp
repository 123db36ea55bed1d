// A spirit leaves the battle: its dismissal plays out, then it is out of play.
#include "game/battle/control/battle.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/state/actor.h"

namespace {

// The marker of the command ring's spirit icon.
constexpr int kSpiritRingMarker = 6;
constexpr std::int32_t kDismissMotion = 269;
constexpr std::int32_t kSpiritDismissSound = 0x718B;

}  // namespace

void Battle::RecallSpirit(std::int32_t slot) {
  if (slot < 4 || slot >= 8 || units[slot] == nullptr) return;
  BattleUnit& unit = *units[slot];
  markers[kSpiritRingMarker].actor.Status |= kHiddenStatus;
  PlayMotion(unit.actor.actor, kDismissMotion, false);
  PlaySe(kSpiritDismissSound, 0);
  while (unit.IsThreadRunning(0)) StepFrame(false);
  unit.SetHp(0);
  MarkFallen(slot);
  unit.SetActorStatus(kHiddenStatus);
  unit.flags |= kUnitAbsent;
  if (units[slot - 4] != nullptr) units[slot - 4]->flags &= ~kUnitSpiritOut;
}
