// The duel action: every target rolls its hit, the first one is shown as a close-up duel, and
// the targets hit may get the record's follow-up magic.
#include <algorithm>
#include <cstdint>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_access.h"
#include "game/battle/effects/effect_results.h"
#include "game/battle/rules/target_rules.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/world/effect_amount.h"

namespace {

// Added to the owner's slot to get the marker id, so slot 3 uses marker 48.
constexpr std::int32_t kDuelHandlerMagicMark = 45;
constexpr int kDuelHandlerPercentWord = 5;
constexpr int kDuelHandlerKindWord = 6;
constexpr int kDuelHandlerChainedWord = 7;
constexpr std::int32_t kDuelHandlerFollowUpWait = 20;
constexpr std::int32_t kDuelHandlerKnockback = 2;
// The action categories whose misses show the "miss" letters.
bool DuelShowsMiss(std::int32_t category) {
  return category == 0 || category == 1 || category == 6;
}

}  // namespace

// Resolves the whole action in one call: each target is rolled, shown and, if hit, collected in
// hitWords, which then becomes the target list of one paused child.
void BattleEffects::DuelStrike(EffectActor& actor) {
  if (battle == nullptr) return;
  BattleUnit* owner = EffectUnitAt(*this, actor.owner);
  if (owner == nullptr) return;
  MagicCopy record;
  if (const DataTables* tables = DataTables::Current()) tables->GetMagic(record, actor.magic);
  const std::int32_t category = ActionCategory(record);
  const std::int32_t percent = record.words[kDuelHandlerPercentWord];
  // The first word of targets is the count and the slots follow it; the clamp keeps a bad count
  // from running the loop too far.
  const std::int32_t count = std::clamp(actor.targets[0], 0, kEffectChildren);
  std::int32_t hitWords[kEffectTargetWords] = {};
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t m = actor.targets[1 + k];
    BattleUnit* target = EffectUnitAt(*this, m);
    if (target == nullptr) continue;
    // A record with an effect kind is decided by the status roll, any other by the plain hit roll.
    const bool hit = record.EffectKind() != 0
                         ? RollStatus(*battle, actor.owner, m, actor.mode, actor.magic, 0) > 0
                         : RollHit(*battle, actor.owner, m, actor.magic, -1);
    const std::int32_t base = CalcEffectAmount(owner->stats, target->stats, record, actor.mode);
    // Worked out for a miss too, because RunDuel takes the amount either way. The cast drops the
    // fraction: 55 at 50 percent gives 27.
    const auto x = static_cast<std::int32_t>(
        ApplyDamageRules(*battle, actor.owner, m, actor.magic, base) * percent * 0.01);
    // The duel plays before anything of the strike shows, also for a miss.
    if (k == 0) {
      // Tied to the first list entry, not the first valid unit: if that slot is empty, no duel
      // plays.
      battle->RunDuel(actor.owner, m, actor.magic, record.words[kDuelHandlerKindWord], hit, x);
    }
    if (hit) {
      if (category == 0 || category == 1) {
        ShowResult(*this, actor, m, 1, x);
        Knockback(*battle, actor.owner, m, kDuelHandlerKnockback);
      }
      // Keeps the layout of targets: the first hit raises the count to 1 and lands in word 1.
      hitWords[1 + hitWords[0]++] = m;
    } else if (DuelShowsMiss(category)) {
      ShowMiss(*this, m);
    }
  }
  const auto chained = static_cast<std::int16_t>(record.words[kDuelHandlerChainedWord]);
  // TakeChainLink comes last so that it is called only when there is a follow-up and somebody was
  // hit.
  if (chained <= 0 || hitWords[0] == 0 || !TakeChainLink(actor)) return;
  EffectActor* child = CreateChild(actor, hitWords, GetEffectHandler(chained), 0, 0);
  if (child == nullptr) return;
  child->magic = chained;
  // Held until phase 3 of DuelHandler clears the flag, which finds the child through children[0].
  child->flags |= kEffectPaused;
  actor.children[0] = child;
}

std::int32_t BattleEffects::DuelHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  switch (actor.phase) {
    case 0: {
      BeginSpotlight(actor, 16, nullptr, 0, nullptr);
      const BattleUnit* owner = EffectUnitAt(*this, actor.owner);
      if (owner != nullptr && (owner->flags & kUnitPlayerSide) != 0) {
        // A non-null owner implies a battle, since EffectUnitAt returns null without one.
        battle->HideMarker(kDuelHandlerMagicMark + actor.owner);
      }
      break;
    }
    case 1:
      // Holds this phase until the actor's motion ends; without a motion engine it passes at once.
      if (EffectMotionRuns(*this, actor.actor)) return 1;
      break;
    case 2:
      DuelStrike(actor);
      SetPhase(-1);
      Wait(actor, kDuelHandlerFollowUpWait);
      return 1;
    case 3:
      if (EffectActor* child = actor.children[0]; child != nullptr) child->flags &= ~kEffectPaused;
      break;
    default:
      // Stays alive while the follow-up child is busy, then returns 0.
      return AnyChildBusy(actor) ? 1 : 0;
  }
  SetPhase(-1);
  return 1;
}
