// The spotlight of an action: the scene is kept as a still picture, and only the actors lit
// by it are drawn over the picture while the action runs.
#include <cstdint>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/hud/battle_gauge.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/world/game.h"

namespace {

// What the still picture is drawn with and which actors are drawn over it.
constexpr std::int32_t kSpotlightViewValue = 0x100000;
constexpr std::int32_t kSpotlightViewMask = 0x100082;
constexpr std::int32_t kSpotlightFadeSteps = 60;

BattleUnit* SpotlightUnit(const Battle* battle, std::int32_t slot) {
  if (battle == nullptr || !IsBattleSlot(slot)) return nullptr;
  return battle->units[slot];
}

// True when the actor follows one that is lit already.
bool FollowsLitActor(const Actor& actor) {
  if ((actor.Status & kEffectFollows) == 0) return false;
  const Game* game = Game::Instance();
  if (game == nullptr || game->actors == nullptr) return false;
  const std::int32_t followed = actor.SyncActor;
  if (followed < 0 || followed >= game->actorCount || game->actors[followed] == nullptr) {
    return false;
  }
  return (game->actors[followed]->Status & kEffectSpotlit) != 0;
}

void HideUnitGauges(BattleUnit& unit) {
  if (unit.gauge != nullptr) unit.gauge->visible = 0;
  if (unit.atGauge != nullptr) unit.atGauge->visible = 0;
}

// The AT gauge of every unit in play comes back; the HP gauge only on the party's side,
// since an enemy's shows only after a hit.
void ShowUnitGauges(BattleUnit& unit) {
  if (unit.atGauge != nullptr) unit.atGauge->visible = 1;
  if (unit.gauge != nullptr && (unit.flags & kUnitPlayerSide) != 0) unit.gauge->visible = 1;
}

}  // namespace

void BattleEffects::MarkSpotlit(Actor& actor) { actor.Status |= kEffectSpotlit; }

void BattleEffects::BeginSpotlight(EffectActor& actor, std::int32_t value, const std::int32_t* list,
                                   std::int32_t n, const std::int32_t* slots) {
  if (spotlightValue >= 0 || battle == nullptr || battle->focusDuringAction == 0) return;
  if (BattleUnit* owner = SpotlightUnit(battle, actor.owner); owner != nullptr) {
    MarkSpotlit(owner->actor.actor);
  }
  const std::int32_t targets = actor.targets[0] < 0 ? 0 : actor.targets[0];
  for (std::int32_t i = 1; i <= targets && i < kEffectTargetCell; ++i) {
    if (BattleUnit* target = SpotlightUnit(battle, actor.targets[i]); target != nullptr) {
      MarkSpotlit(target->actor.actor);
    }
  }
  for (std::int32_t i = 0; slots != nullptr && i < n; ++i) {
    if (BattleUnit* unit = SpotlightUnit(battle, slots[i]); unit != nullptr) {
      MarkSpotlit(unit->actor.actor);
    }
  }
  for (int i = 0; i < kGeneralEffectActors; ++i) {
    EffectActor& effect = actors[i];
    if ((effect.flags & kEffectFree) == 0 && FollowsLitActor(effect.actor)) {
      MarkSpotlit(effect.actor);
    }
  }
  for (BattleActor& marker : battle->markers) {
    if (FollowsLitActor(marker.actor)) MarkSpotlit(marker.actor);
  }
  for (BattleUnit* unit : battle->units) {
    if (unit != nullptr) HideUnitGauges(*unit);
  }
  spotlightList = list;
  spotlightValue = value;
  if (Game* game = Game::Instance(); game != nullptr) {
    game->OpenPictureView(0, kSpotlightViewValue, kSpotlightViewMask);
  }
  if (battle->dimDuringAction != 0) battle->FadeIn(kSpotlightFadeSteps);
}

void BattleEffects::EndSpotlight() {
  // An open spotlight ends even when an added effect has turned the focus off since it began:
  // its picture must not outlive the action's memory.
  if (spotlightValue == -1 || battle == nullptr) return;
  if (battle->dimDuringAction != 0) battle->FadeOut(kSpotlightFadeSteps);
  if (Game* game = Game::Instance(); game != nullptr) game->ClosePictureView();
  ClearSpotlight();
  spotlightValue = -1;
  for (BattleUnit* unit : battle->units) {
    if (unit != nullptr && (unit->flags & (kUnitAbsent | kUnitFallen)) == 0) ShowUnitGauges(*unit);
  }
}

void BattleEffects::ClearSpotlight() {
  if (battle != nullptr) {
    for (BattleUnit* unit : battle->units) {
      if (unit != nullptr) unit->actor.actor.Status &= ~kEffectSpotlit;
    }
    for (BattleActor& marker : battle->markers) marker.actor.Status &= ~kEffectSpotlit;
  }
  for (int i = 0; i < kGeneralEffectActors; ++i) actors[i].actor.Status &= ~kEffectSpotlit;
}
