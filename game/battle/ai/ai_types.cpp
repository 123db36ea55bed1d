/*
 * Supplies the decision rules of battle units, with one class for each AI type and NewBattleAI
 * turning a type number into an object. A type's Decide sets the allowed action kinds, the
 * movement wish and the use of magic through AiWish, or field by field in TacticsAI, while the
 * bosses also rewrite the weights of single actions and spells on their unit. The target overrides
 * narrow a candidate list and fill in the command. Several types carry a phase, latch or time
 * stamp from one decision to the next, and the pack hunters share one prey through statics. Types
 * 23 to 25 work on fixed battle slots and watch the HP of slots 8, 9, 11 and 12.
 */
#include "game/battle/ai/ai_types.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "game/battle/control/battle.h"
#include "game/battle/rules/effect_random.h"
#include "game/battle/setup/battle_setup.h"
#include "game/battle/turns/turn_support.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/data/data_records.h"
#include "game/core/state/characters.h"
#include "game/core/state/game_state.h"
#include "game/core/world/magic_rules.h"
#include "host/random.h"

namespace {

// Movement wishes: approach the target, withdraw toward the own side, hold the place.
constexpr std::int32_t kApproach = kModeApproach;
constexpr std::int32_t kWithdraw = kModeReturnHome;
constexpr std::int32_t kHold = kModeStay;
// Allowed-kind masks the types use.
constexpr std::int32_t kAllowMagicAndDebuff = 0x42;
// Each bit admits one kind of action, so masks combine by OR: 0xC2 is 0x42 with the 0x80 of
// kAllowSpecial added.
constexpr std::int32_t kAllowMagicDebuffSpecial = 0xC2;
constexpr std::int32_t kAllowPhysicalAndBuff = 0x21;
constexpr std::int32_t kAllowSpecial = 0x80;
constexpr std::int32_t kAllowBossMix = 0x67;
// Unit flags the bosses read or clear.
constexpr std::uint32_t kUnitGuarded = 0x800;
constexpr std::uint32_t kUnitBossShield = 0x800000;
// Posture routines.
constexpr std::int32_t kPostureGuard = 1;
constexpr std::int32_t kPostureCharge = 5;
constexpr std::int32_t kPostureCast = 10;
constexpr std::int32_t kPostureLurk = 263;
constexpr std::int32_t kPostureRetreat = 264;
// A base and not a posture of its own: PackHunterAI adds the prey's Party.Who byte, so a byte of 2
// gives 267. New posture numbers must stay clear of the range above it.
constexpr std::int32_t kPostureHuntBase = 265;

// Sets what the unit may do, how it moves and whether its magic list is used.
void AiWish(BattleAI& ai, std::int32_t mask, std::int32_t mode, bool magic) {
  // The delay switch and the posture are not part of a wish. They stay as an earlier decision left
  // them unless the type sets them itself.
  ai.SetAllowedKinds(mask);
  ai.targetMode = mode;
  ai.useMagic = magic ? 1 : 0;
}

// Null means no battle or a number that is no battle slot. A valid slot is returned as it is
// stored, so callers test the result before using it.
BattleUnit* AiTypeUnit(std::int32_t s) {
  if (CurrentBattle == nullptr || !IsBattleSlot(s)) return nullptr;
  return CurrentBattle->units[s];
}

// A null unit counts as not standing, so the result of AiTypeUnit can be passed in directly.
bool AiStanding(const BattleUnit* u) {
  return u != nullptr && (u->flags & (kUnitAbsent | kUnitFallen)) == 0;
}

// The unit's HP%; 0 without a unit.
std::int32_t OwnHp(const BattleAI& ai) { return ai.unit != nullptr ? ai.unit->HpPercent() : 0; }

// The standing opponents of the AI's unit.
void OpponentsInto(const BattleAI& ai, CandidateList& list) {
  ai.BuildCandidates(list, ai.OtherSideFlag());
}

// Points the command at a cell, the AI's own slot as its target.
bool AiTargetCell(BattleAI& ai, BattleCommand& command, const BattleCell& cell) {
  command.targetSlot = ai.slot;
  command.targetX = cell.x;
  command.targetY = cell.y;
  command.targetZ = cell.z;
  command.targetMode = ai.targetMode;
  return true;
}

// The cells the blinking boss appears on.
constexpr BattleCell kBlinkCells[5] = {{15, 11, 7}, {15, 16, 6}, {9, 8, 7}, {21, 8, 7}, {15, 7, 8}};
// The cells the warping boss chooses among.
constexpr BattleCell kWarpCells[6] = {{88, 21, 6}, {90, 25, 6},  {94, 17, 6},
                                      {94, 20, 6}, {100, 18, 6}, {102, 22, 6}};
// A warp cell must be farther than this from the boss.
constexpr std::int32_t kWarpMinDistance = 5;

// The weights of one phase of an arm: action 0 and action 1 (the latter only while the other
// arm stands).
struct ArmWeights {
  std::uint16_t action0;
  std::uint16_t action1;
};

// Shared decision of the two arms. In phase 0 all three action weights stay 0 until slots 11 and
// 12 are both down; then the shield flag is cleared, action 2 becomes the one weighted action and
// phase 1 follows. From there phases 1 and 2 alternate, one decision each, using the first and
// then the second weights.
void ArmDecide(BossPartAIBase& ai, std::int32_t own, std::int32_t watched, ArmWeights first,
               ArmWeights second) {
  if (BattleUnit* self = AiTypeUnit(own)) {
    // The weights live on the unit and outlast the decision. Without this reset, action 2 would
    // keep its 100 after the shield has dropped.
    for (std::int32_t i = 0; i < 3; ++i) BattleAI::SetActionWeight(*self, i, 0);
    switch (ai.phase) {
      case 0:
        if (BattleAI::HpPercentOf(11) <= 0 && BattleAI::HpPercentOf(12) <= 0) {
          self->flags &= ~kUnitBossShield;
          BattleAI::SetActionWeight(*self, 2, 100);
          ai.phase = 1;
        }
        break;
      case 1:
        BattleAI::SetActionWeight(*self, 0, first.action0);
        // With the watched arm down, action 1 keeps the 0 from the reset, leaving action 0 as the
        // arm's only weighted action.
        if (BattleAI::HpPercentOf(watched) >= 1) BattleAI::SetActionWeight(*self, 1, first.action1);
        ai.phase = 2;
        break;
      case 2:
        BattleAI::SetActionWeight(*self, 0, second.action0);
        if (BattleAI::HpPercentOf(watched) > 0) BattleAI::SetActionWeight(*self, 1, second.action1);
        ai.phase = 1;
        break;
      default:
        break;
    }
  }
  ai.noDelay = 1;
  AiWish(ai, kAllowAllButKind4, kHold, true);
}

}  // namespace

// ---- Type 1.

std::int32_t TacticsAI::TacticCode() const {
  // Slots 0 to 3 look the tactic up in the member's own skill list, slots 4 to 7 in the spirit
  // list, both by the unit's command row. Any other slot, no unit or a row outside its list gives
  // 0, for which Decide changes nothing.
  if (unit == nullptr || slot < 0 || slot >= 8) return 0;
  const std::int32_t row = unit->commandSkill;
  if (slot >= 4) {
    return row >= 0 && row < static_cast<std::int32_t>(std::size(kSpiritSkills))
               ? kSpiritSkills[row]
               : 0;
  }
  const std::uint8_t who = turns::LiveState().Party.Who[slot];
  if (row < 0 || row >= CountCharacterSkills(who)) return 0;
  return GetCharacterSkill(who, row);
}

void TacticsAI::Decide() {
  // Bit 0 of the command set lets tactic 3 use kind 0x2, and bit 1 lets tactic 4 use kind 0x4.
  // Without its bit the tactic falls back to physical attacks, so the unit is not left without a
  // permitted kind.
  const std::uint16_t commandSet =
      unit != nullptr ? unit->stats.Word(CharacterStats::kCommandSetWord) : 0;
  switch (TacticCode()) {
    case 1:
      noDelay = 0;
      SetAllowedKinds(0x7);
      targetMode = kApproach;
      break;
    case 2:
      noDelay = 0;
      SetAllowedKinds(kAllowPhysical);
      targetMode = kApproach;
      break;
    case 3:
      SetAllowedKinds((commandSet & 1) != 0 ? 0x2 : kAllowPhysical);
      targetMode = kApproach;
      break;
    case 4:
      SetAllowedKinds((commandSet & 2) != 0 ? 0x4 : kAllowPhysical);
      targetMode = kApproach;
      break;
    case 5:
      noDelay = 0;
      SetAllowedKinds(kAllowPhysical);
      targetMode = kWithdraw;
      break;
    default:
      break;
  }
}

bool TacticsAI::ChooseMagicTarget(BattleCommand& command, CandidateList& candidates,
                                  const MagicCopy& action) {
  // Nothing is chosen if no candidate survives the element filter, so the spell is given up rather
  // than cast on a poor target.
  if (!DropWeakTo(candidates, action.Element())) return false;
  if (action.RangeKind() == kRangeCentre) return TargetSelfIfAnyInArea(command, candidates, action);
  // KeepInRange cuts down the list it is given. The copy keeps the targets out of reach, so that
  // when none is within reach the nearest of them can still be chosen.
  const CandidateList notWeak = candidates;
  if (CurrentBattle != nullptr && KeepInRange(candidates, slot, CurrentBattle->Reach(slot, action)))
    return TargetRandom(command, candidates, action);
  return TargetNearest(command, notWeak, action);
}

bool TacticsAI::ChooseRecoveryTarget(BattleCommand& command, CandidateList& candidates,
                                     const MagicCopy& action) {
  DropWithFlags(candidates, kUnitSpirit);
  // Tactic 4 heals earlier than the others: an ally at 50% HP is a candidate under it, but not
  // under the limit of 45.
  KeepHpBelow(candidates, TacticCode() == 4 ? 65 : 45);
  if (action.RangeKind() == kRangeCentre) return TargetSelfIfAnyInArea(command, candidates, action);
  return TargetNearest(command, candidates, action);
}

void TacticsAI::OnAction(std::int32_t, const MagicCopy& action) {
  // An action of effect kind 0 leaves the delay as it was.
  if (action.EffectKind() == 0 || unit == nullptr) return;
  const bool enemy = (unit->flags & kUnitEnemySide) != 0;
  const std::int32_t wait = GetWaitAT(action, unit->stats, enemy);
  // The random part keeps units from acting in step. A wait of 40 with a draw of 37 gives 40 + 17
  // + 10 = 67.
  delay = wait + host::NextRandom() % 20 + 10;
}

// ---- Types 2..12.

void PlainAI::Decide() { AiWish(*this, kAllowAllButKind4, kApproach, true); }

// The settings change only when HP crosses the 50% line, with hurt remembering the side it was on.
// In between, earlier settings stay in force, so anything that overwrites them elsewhere is not
// repaired here until the next crossing. Exactly 50% counts as hurt.
void RetreatCasterAI::Decide() {
  const std::int32_t hp = OwnHp(*this);
  if (hp <= 50 && hurt == 0) {
    AiWish(*this, kAllowMagicAndDebuff, kWithdraw, true);
    SetPosture(kPostureRetreat);
    hurt = 1;
  } else if (hp > 50 && hurt != 0) {
    AiWish(*this, kAllowPhysical, kApproach, false);
    hurt = 0;
  }
}

void CloseGuardAI::Decide() {
  // The list is rebuilt at each decision and then filtered in place, so fixedTargets afterwards
  // holds just the opponents within 3, not the whole side.
  OpponentsInto(*this, fixedTargets);
  if (KeepInRange(fixedTargets, slot, 3)) {
    AiWish(*this, kAllowPhysical, kApproach, true);
    SetPosture(kPostureGuard);
  } else {
    AiWish(*this, kAllowMagicAndDebuff, kHold, true);
  }
}

void ChantBreakerAI::Decide() {
  OpponentsInto(*this, fixedTargets);
  // After a hit the list holds only chanting opponents, which are the ones worth interrupting.
  // With none chanting, the unit falls back to plain attacks without its magic list.
  if (KeepWithFlags(fixedTargets, kUnitChanting)) {
    AiWish(*this, kAllowMagicDebuffSpecial, kApproach, true);
    SetPosture(kPostureCharge);
  } else {
    AiWish(*this, kAllowPhysical, kApproach, false);
  }
}

void HurtWithdrawAI::Decide() {
  // There is no latch: healing to 50% or more sends the unit forward again at its next decision.
  // Unlike RetreatCasterAI, exactly 50% still counts as fit.
  if (OwnHp(*this) < 50) {
    AiWish(*this, kAllowAllButKind4, kWithdraw, true);
    SetPosture(kPostureRetreat);
  } else {
    AiWish(*this, kAllowPhysicalAndBuff, kApproach, true);
  }
}

void LastResortCasterAI::Decide() {
  if (OwnHp(*this) > 50) {
    AiWish(*this, kAllowPhysical, kApproach, false);
  } else {
    AiWish(*this, kAllowAllButKind4, kApproach, true);
    SetPosture(kPostureCast);
  }
}

void AmbushAI::Decide() {
  OpponentsInto(*this, fixedTargets);
  // Lurking needs both an empty radius of 6 and full HP. Mask 0 allows no action at all, so a
  // single wound or a close opponent must end it. Nothing is latched: a unit healed to full with
  // nobody near lurks again.
  if (!KeepInRange(fixedTargets, slot, 6) && OwnHp(*this) >= 100) {
    AiWish(*this, 0, kHold, false);
    SetPosture(kPostureLurk);
  } else {
    AiWish(*this, kAllowAllButKind4, kApproach, true);
    SetPosture(kPostureCharge);
  }
}

AdvanceRetreatAI::AdvanceRetreatAI() : since(Now()) {}

void AdvanceRetreatAI::Decide() {
  // The direction flips only when the period has run out, but the wish is renewed at every
  // decision. A draw of 1000 makes the next period 1000 % 300 + 360 = 460 frames.
  if (FramesSince(since) > period) {
    since = Now();
    period = static_cast<std::uint32_t>(host::NextRandom() % 300 + 360);
    approaching ^= 1;
  }
  AiWish(*this, kAllowAllButKind4, approaching != 0 ? kApproach : kWithdraw, true);
}

SentinelAI::SentinelAI()
    : since(Now()), period(static_cast<std::uint32_t>(host::NextRandom() % 120 + 720)) {}

void SentinelAI::Decide() {
  // Waking is one-way: once the wait is over or the unit has lost HP, awake stays 1 even if it is
  // healed. Without a unit OwnHp is 0, which also wakes it.
  if (awake == 0 && (FramesSince(since) > period || OwnHp(*this) < 100)) awake = 1;
  if (awake != 0) {
    AiWish(*this, kAllowAllButKind4, kApproach, true);
  } else {
    AiWish(*this, kAllowAllButKind4, kHold, false);
  }
}

std::int32_t PackHunterAI::sharedTarget = 0;
std::uint32_t PackHunterAI::sharedStamp = 0;
std::uint32_t PackHunterAI::sharedInterval = 0;

// The statics outlive a battle, so each new hunter clears them. The interval of 0 makes the pack
// choose a prey at its next decision instead of keeping slot 0 for a full hunt.
PackHunterAI::PackHunterAI() {
  sharedTarget = 0;
  sharedStamp = 0;
  sharedInterval = 0;
}

void PackHunterAI::Decide() {
  constexpr std::uint32_t kHuntFrames = 900;
  // Whichever hunter decides first after the time is up, or after the prey has fallen, picks for
  // the whole pack; the others then find a fresh stamp and follow.
  if (FramesSince(sharedStamp) > sharedInterval || !AiStanding(AiTypeUnit(sharedTarget))) {
    sharedStamp = Now();
    sharedInterval = kHuntFrames;
    CandidateList prey;
    // Slots 0 to 7 are the party members and their spirits, the same split as in TacticCode. A
    // spirit in slot 6 belongs to member 2.
    for (std::int32_t s = 0; s < 8; ++s) {
      if (AiStanding(AiTypeUnit(s))) prey.slots[prey.count++] = s;
    }
    std::int32_t chosen = -1;
    if (PickRandom(prey, chosen)) {
      sharedTarget = chosen;
      // A spirit has no member byte of its own: it takes its owner's.
      const std::int32_t member = chosen < 4 ? chosen : chosen - 4;
      SetPosture(kPostureHuntBase + turns::LiveState().Party.Who[member]);
    }
  }
  if (AiStanding(AiTypeUnit(sharedTarget))) {
    // The list is cut to the one shared prey. If no prey could be found, it is left untouched.
    fixedTargets.count = 1;
    fixedTargets.slots[0] = sharedTarget;
  }
  AiWish(*this, kAllowBossMix, kApproach, true);
}

bool WeakPointAI::ChooseAttackTarget(BattleCommand& command, CandidateList& candidates,
                                     const MagicCopy& action) {
  if (action.RangeKind() == kRangeCentre) return TargetSelfIfAnyInArea(command, candidates, action);
  std::int32_t chosen = -1;
  // The lowest defence decides alone; distance plays no part in this choice.
  if (!PickLowestDefence(candidates, chosen)) return false;
  FillCommand(command, chosen, action);
  return true;
}

// ---- Types 13..16.

void ThresholdBossAI::Init(std::int32_t aiSlot) {
  BattleAI::Init(aiSlot);
  phase = 0;
  step = 0;
}

void ThresholdBossAI::Decide() {
  noDelay = 0;
  // Each special strike moves step on, lowering the next threshold from 50 to 25, 10 and then 0.
  const std::int32_t threshold = step == 0 ? 50 : step == 1 ? 25 : step == 2 ? 10 : 0;
  const std::int32_t hp = OwnHp(*this);
  if (unit != nullptr) {
    if (phase == 0) {
      if (StandingAllies() > 1 && hp > threshold) {
        SetActionWeight(*unit, 0, 0);
        SetMagicWeight(*unit, 0, 100);
        SetMagicWeight(*unit, 1, 0);
      } else {
        phase = 1;
      }
    }
    // A separate test, not an else, so the decision that leaves phase 0 already gets its phase 1
    // weights.
    if (phase == 1) {
      if (hp > threshold || (unit->flags & kUnitGuarded) != 0) {
        SetActionWeight(*unit, 0, 0);
        SetMagicWeight(*unit, 0, 50);
        SetMagicWeight(*unit, 1, 100);
      } else {
        // The strike weighs 999 with both spells at 0, for this one decision. Because step moves
        // on, a boss that falls straight to 20% strikes for 50 and, if unguarded, again for 25,
        // then waits for 10%. The guard flag postpones a strike without using up its step.
        SetActionWeight(*unit, 0, 999);
        SetMagicWeight(*unit, 0, 0);
        SetMagicWeight(*unit, 1, 0);
        noDelay = 1;
        ++step;
      }
    }
  }
  AiWish(*this, kAllowAllButKind4, kHold, true);
}

bool ThresholdBossAI::ChooseRecoveryTarget(BattleCommand& command, CandidateList&,
                                           const MagicCopy& action) {
  return TargetSelf(command, action);
}

void BlinkBossAI::Init(std::int32_t aiSlot) {
  BattleAI::Init(aiSlot);
  since = Now();
  lastCell = 0;
}

void BlinkBossAI::Decide() {
  // Every 120 frames one decision goes to the blink alone. It returns early, leaving the weights
  // as they were; the mask used otherwise lacks 0x80, so no blink happens in between.
  if (FramesSince(since) >= 120) {
    since = Now();
    AiWish(*this, kAllowSpecial, kHold, false);
    return;
  }
  if (unit != nullptr) {
    const bool hurt = OwnHp(*this) < 75;
    SetActionWeight(*unit, 2, hurt ? 100 : 50);
    SetActionWeight(*unit, 3, hurt ? 50 : 100);
    SetMagicWeight(*unit, 0, hurt ? 50 : 100);
    SetMagicWeight(*unit, 1, hurt ? 100 : 50);
    noDelay = hurt ? 0 : 1;
  }
  AiWish(*this, kAllowBossMix, kHold, true);
}

// The step of 1 to 4 is never a full round of the five cells. From cell 3 a draw of 6 gives (3 + 1
// + 2) % 5 = 1.
bool BlinkBossAI::ChooseSpecialTarget(BattleCommand& command, CandidateList&, const MagicCopy&) {
  // Never the cell it stands on from the last blink.
  lastCell = (lastCell + 1 + host::NextRandom() % 4) % 5;
  return AiTargetCell(*this, command, kBlinkCells[lastCell]);
}

void AlternatingBossAI::Init(std::int32_t aiSlot) {
  BattleAI::Init(aiSlot);
  toggle = 0;
  phase = 0;
}

void AlternatingBossAI::Decide() {
  if (unit != nullptr) {
    for (std::int32_t i = 1; i <= 3; ++i) SetActionWeight(*unit, i, 0);
    SetMagicWeight(*unit, 0, 0);
    SetMagicWeight(*unit, 1, 0);
    const std::int32_t hp = OwnHp(*this);
    if (phase == 0) {
      if (StandingAllies() > 1 && hp > 50) {
        SetActionWeight(*unit, 3, 50);
        SetMagicWeight(*unit, 1, 50);
      } else {
        phase = 1;
      }
    }
    if (phase == 1) {
      // While the boss is below 50% without its shield flag, action 2 is the only weighted choice
      // and the toggle stands still. Once the flag is set, spell 0 and action 1 take turns,
      // beginning where they left off.
      if (hp < 50 && (unit->flags & kUnitBossShield) == 0) {
        SetActionWeight(*unit, 2, 100);
      } else {
        SetActionWeight(*unit, 1, toggle == 0 ? 0 : 100);
        SetMagicWeight(*unit, 0, toggle == 0 ? 100 : 0);
        toggle ^= 1;
      }
    }
  }
  noDelay = 1;
  AiWish(*this, kAllowAllButKind4, kHold, true);
}

void StagedBossAI::Init(std::int32_t aiSlot) {
  BattleAI::Init(aiSlot);
  phase = 0;
}

void StagedBossAI::Decide() {
  if (unit != nullptr) {
    // Starting from zero lets each phase name only the weights it uses; leftovers of the previous
    // phase would otherwise still be drawn.
    for (std::int32_t i = 0; i <= 3; ++i) SetActionWeight(*unit, i, 0);
    for (std::int32_t i = 0; i <= 2; ++i) SetMagicWeight(*unit, i, 0);
    const std::int32_t hp = OwnHp(*this);
    switch (phase) {
      case 0:
        SetActionWeight(*unit, 0, 100);
        SetActionWeight(*unit, 1, 20);
        SetActionWeight(*unit, 2, 20);
        SetMagicWeight(*unit, 0, 20);
        // The phase moves after the weights are set, so the change shows at the next decision. A
        // boss at 45% still gets the phase 0 mix once, then action 3 alone, then phase 2.
        if (hp <= 50) phase = 1;
        break;
      // Phases 1 and 3 last a single decision with action 3 as the only weighted choice, marking
      // the way into phases 2 and 4. No phase leads back, so healing does not undo a stage.
      case 1:
      case 3:
        SetActionWeight(*unit, 3, 100);
        ++phase;
        break;
      case 2:
        SetActionWeight(*unit, 0, 100);
        SetMagicWeight(*unit, 1, 80);
        if (hp <= 30) phase = 3;
        break;
      case 4:
        SetActionWeight(*unit, 0, 100);
        SetMagicWeight(*unit, 2, 80);
        break;
      default:
        break;
    }
  }
  noDelay = 1;
  AiWish(*this, kAllowAllButKind4, kApproach, true);
}

// ---- Types 17..22.

void RallyBossAI::Decide() {
  // Judged anew each time, so the boss returns to its calm weights when it is healed and its
  // allies are back. Its magic list is in use only while pressed.
  const bool pressed = OwnHp(*this) < 50 || StandingAllies() < 3;
  if (unit != nullptr) {
    SetActionWeight(*unit, 0, pressed ? 0 : 100);
    SetActionWeight(*unit, 1, pressed ? 100 : 0);
    SetActionWeight(*unit, 2, pressed ? 100 : 0);
    for (std::int32_t i = 3; i <= 5; ++i) SetActionWeight(*unit, i, pressed ? 0 : 50);
    SetMagicWeight(*unit, 0, pressed ? 100 : 0);
  }
  noDelay = pressed ? 1 : 0;
  AiWish(*this, kAllowAllButKind4, kHold, pressed);
}

bool RallyBossAI::ChooseBuffTarget(BattleCommand& command, CandidateList& candidates,
                                   const MagicCopy& action) {
  // Units that already carry the status this action gives are dropped, so a turn is not spent on a
  // buff that is in place.
  DropWithFlags(candidates, Battle::ActionStatus(action));
  return TargetRandom(command, candidates, action);
}

bool SupportAI::ChooseRecoveryTarget(BattleCommand& command, CandidateList& candidates,
                                     const MagicCopy& action) {
  KeepHpBelow(candidates, 70);
  return TargetNearest(command, candidates, action);
}

bool SupportAI::ChooseBuffTarget(BattleCommand& command, CandidateList& candidates,
                                 const MagicCopy& action) {
  DropWithFlags(candidates, Battle::ActionStatus(action));
  // The supporter leaves itself out: its buffs go to allies only.
  DropSlot(candidates, slot);
  return TargetRandom(command, candidates, action);
}

void LateMagicAI::Decide() {
  if (OwnHp(*this) > 50) {
    // The allowed kinds are the same on both sides of 50%; only the use of the magic list changes,
    // and with it the posture.
    AiWish(*this, kAllowAllButKind4, kApproach, false);
  } else {
    AiWish(*this, kAllowAllButKind4, kApproach, true);
    SetPosture(kPostureCast);
  }
}

void HoldAI::Decide() { AiWish(*this, kAllowAllButKind4, kHold, true); }

void SwitchBossAI::Init(std::int32_t aiSlot) {
  BattleAI::Init(aiSlot);
  switched = 0;
}

void SwitchBossAI::Decide() {
  // Read before the switch may be set below, so that the magic flag matches the weights of this
  // decision.
  bool magic = switched != 0;
  if (unit != nullptr) {
    if (switched != 0) {
      SetActionWeight(*unit, 0, 0);
      SetActionWeight(*unit, 2, 0);
      SetActionWeight(*unit, 3, 0);
      SetActionWeight(*unit, 1, 100);
      SetMagicWeight(*unit, 0, 100);
    } else {
      SetActionWeight(*unit, 0, 100);
      SetActionWeight(*unit, 3, 75);
      SetActionWeight(*unit, 2, 50);
      SetActionWeight(*unit, 1, 0);
      // Takes effect at the next decision.
      if (StandingAllies() < 3 || OwnHp(*this) < 50) switched = 1;
    }
  }
  noDelay = 1;
  AiWish(*this, kAllowAllButKind4, kHold, magic);
}

void WarpBossAI::Init(std::int32_t aiSlot) {
  BattleAI::Init(aiSlot);
  phase = 0;
}

void WarpBossAI::Decide() {
  if (unit != nullptr) {
    for (std::int32_t i = 1; i <= 4; ++i) SetActionWeight(*unit, i, 0);
    SetMagicWeight(*unit, 0, 0);
    SetMagicWeight(*unit, 1, 0);
    const bool alone = StandingAllies() < 2 || OwnHp(*this) < 50;
    // Phases 0 and 1 alternate until the boss is alone or below 50%, then phase 2 runs once and
    // phases 4 and 3 alternate for good. Recovery does not lead back to the first pair.
    std::int32_t next = phase;
    switch (phase) {
      case 0:
        SetActionWeight(*unit, 1, 200);
        SetActionWeight(*unit, 2, 50);
        SetActionWeight(*unit, 4, 100);
        SetMagicWeight(*unit, 0, 50);
        next = alone ? 2 : 1;
        break;
      case 1:
        SetActionWeight(*unit, 4, 100);
        SetActionWeight(*unit, 3, 50);
        SetMagicWeight(*unit, 0, 50);
        next = alone ? 2 : 0;
        break;
      case 2:
      case 3: {
        // The rate is overwritten in the unit's stats, so this must run once only: 200 becomes
        // 150, and a second pass would make it 112. That is why phase 4 returns to 3 and not to 2.
        if (phase == 2) {
          // Chants a quarter faster from here on.
          const std::uint16_t rate = unit->stats.Word(CharacterStats::kChantRateWord);
          unit->stats.SetWord(CharacterStats::kChantRateWord,
                              static_cast<std::uint16_t>(rate * 3 / 4));
        }
        SetActionWeight(*unit, 1, 75);
        SetActionWeight(*unit, 4, 25);
        SetMagicWeight(*unit, 1, 50);
        next = 4;
        break;
      }
      case 4:
        SetActionWeight(*unit, 4, 50);
        SetMagicWeight(*unit, 1, 25);
        next = 3;
        break;
      default:
        break;
    }
    phase = next;
  }
  noDelay = 1;
  AiWish(*this, kAllowAllButKind4, kHold, true);
}

bool WarpBossAI::ChooseSpecialTarget(BattleCommand& command, CandidateList&, const MagicCopy&) {
  BattleCell cells[6];
  std::copy(std::begin(kWarpCells), std::end(kWarpCells), cells);
  // The effect generator, so that a fixed effect seed repeats the warps.
  for (std::int32_t i = 0; i < 6; ++i) std::swap(cells[i], cells[(NextRandom() & 0xFFFF) % 6]);
  if (CurrentBattle == nullptr || unit == nullptr) return false;
  const BattleGrid& grid = CurrentBattle->grid;
  const Actor& self = unit->actor.actor;
  // The boss and the cells go through the same shift before they are compared, with the height
  // added to y. With an origin of 80, 10 the cell {88, 21, 6} becomes {8, 17, 6}.
  const BattleCell at{self.X - grid.originX, self.Y + self.Z - grid.originY, self.Z};
  // If every cell is too near, the last one of the shuffled list is taken, so the warp still has a
  // goal.
  std::int32_t chosen = 5;
  for (std::int32_t i = 0; i < 6; ++i) {
    const BattleCell cell{cells[i].x - grid.originX, cells[i].y + cells[i].z - grid.originY,
                          cells[i].z};
    if (Battle::Distance(cell, at, 2, 2, 3, 3, 0) > kWarpMinDistance) {
      chosen = i;
      break;
    }
  }
  // The command takes the cell as the table has it, not the shifted copy made for measuring the
  // distance.
  return AiTargetCell(*this, command, cells[chosen]);
}

// ---- Types 23..25.

void BossPartAIBase::Init(std::int32_t aiSlot) {
  BattleAI::Init(aiSlot);
  phase = 0;
}

bool BossPartAIBase::ChooseSpecialTarget(BattleCommand& command, CandidateList&,
                                         const MagicCopy& action) {
  return TargetSelf(command, action);
}

// The weights mirror those of the other arm: in phase 1 this one favours action 1 while the second
// favours action 0, and phase 2 swaps them.
void FirstArmAI::Decide() { ArmDecide(*this, 8, 9, {50, 100}, {100, 50}); }

void SecondArmAI::Decide() { ArmDecide(*this, 9, 8, {100, 50}, {50, 100}); }

void BossCoreAI::Decide() {
  // The unit is fetched from slot 10 and not from the AI's own slot, so this type fits only a unit
  // placed there. Without it the phase stands still.
  if (BattleUnit* core = AiTypeUnit(10)) {
    for (std::int32_t i = 0; i <= 6; ++i) SetActionWeight(*core, i, 0);
    SetMagicWeight(*core, 0, 0);
    SetMagicWeight(*core, 1, 0);
    const auto up = [](std::int32_t s) { return HpPercentOf(s) > 0; };
    const auto guarded = [core] {
      for (std::int32_t i = 1; i <= 3; ++i) SetActionWeight(*core, i, 100);
      SetActionWeight(*core, 4, 30);
    };
    // The first three phases pass on at once as the parts fall.
    if (phase == 0) {
      if (up(11) || up(12)) {
        guarded();
      } else {
        phase = 1;
      }
    }
    if (phase == 1) {
      // One fallen arm ends phase 1, while phase 2 lasts until both are down. With 11, 12 and 8
      // down but 9 standing, a single first decision runs from phase 0 to 2 and adds spell 0 at
      // 300 to the guarded weights.
      if (up(8) && up(9)) {
        guarded();
      } else {
        phase = 2;
      }
    }
    if (phase == 2) {
      if (up(8) || up(9)) {
        guarded();
        SetMagicWeight(*core, 0, 300);
      } else {
        // Both arms are down: the shield flag goes and action 6 is the sole choice of this
        // decision. The else below keeps the phase 3 weights from being mixed in.
        core->flags &= ~kUnitBossShield;
        SetActionWeight(*core, 6, 100);
        phase = 3;
      }
    } else if (phase == 3 || phase == 4) {
      const bool sidesDown = !up(11) && !up(12);
      if (phase == 3) {
        SetMagicWeight(*core, 0, 50);
        SetActionWeight(*core, 0, 100);
      } else {
        SetActionWeight(*core, 0, 50);
        SetMagicWeight(*core, 1, 100);
      }
      // Slots 11 and 12 are looked at afresh in each of these phases. While both are down, action
      // 5 at 999 outweighs the 150 of the phase's other two choices together.
      if (sidesDown) SetActionWeight(*core, 5, 999);
      phase = phase == 3 ? 4 : 3;
    }
  }
  noDelay = 1;
  AiWish(*this, kAllowAllButKind4, kHold, true);
}

bool BossCoreAI::ChooseCureTarget(BattleCommand& command, CandidateList&, const MagicCopy& action) {
  const BattleUnit* left = AiTypeUnit(11);
  const BattleUnit* right = AiTypeUnit(12);
  const bool partFallen = (left != nullptr && (left->flags & kUnitFallen) != 0) ||
                          (right != nullptr && (right->flags & kUnitFallen) != 0);
  // The cure is held back until slot 11 or 12 holds a fallen unit; an empty slot does not count.
  // The command is aimed at the core itself, whatever the candidates are.
  if (!partFallen) return false;
  return TargetSelf(command, action);
}

// ---- The factory.

BattleAI* NewBattleAI(std::int32_t aiType) {
  // The objects come from the arena and share its lifetime, so they are not deleted one by one.
  // Types 23, 24 and 25 must go with the units in slots 8, 9 and 10, whose numbers are fixed in
  // their Decide.
  switch (aiType) {
    case 1:
      return ArenaNew<TacticsAI>();
    case 3:
      return ArenaNew<RetreatCasterAI>();
    case 4:
      return ArenaNew<CloseGuardAI>();
    case 5:
      return ArenaNew<ChantBreakerAI>();
    case 6:
      return ArenaNew<HurtWithdrawAI>();
    case 7:
      return ArenaNew<LastResortCasterAI>();
    case 8:
      return ArenaNew<AmbushAI>();
    case 9:
      return ArenaNew<AdvanceRetreatAI>();
    case 10:
      return ArenaNew<SentinelAI>();
    case 11:
      return ArenaNew<PackHunterAI>();
    case 12:
      return ArenaNew<WeakPointAI>();
    case 13:
      return ArenaNew<ThresholdBossAI>();
    case 14:
      return ArenaNew<BlinkBossAI>();
    case 15:
      return ArenaNew<AlternatingBossAI>();
    case 16:
      return ArenaNew<StagedBossAI>();
    case 17:
      return ArenaNew<RallyBossAI>();
    case 18:
      return ArenaNew<SupportAI>();
    case 19:
      return ArenaNew<LateMagicAI>();
    case 20:
      return ArenaNew<HoldAI>();
    case 21:
      return ArenaNew<SwitchBossAI>();
    case 22:
      return ArenaNew<WarpBossAI>();
    case 23:
      return ArenaNew<FirstArmAI>();
    case 24:
      return ArenaNew<SecondArmAI>();
    case 25:
      return ArenaNew<BossCoreAI>();
    // Type 2 has no case of its own and lands here, as does any unlisted number, so a bad type in
    // the data still yields a working AI.
    default:
      return ArenaNew<PlainAI>();
  }
}
