/*
 * Runs the clock side of a battle: waits count down, readiness is worked out from a unit's flags
 * and wait, and ready units that are confused or on auto decide again once 30 frames have passed
 * or they were made due. CountDownAT refreshes readiness through UpdateReadiness, AITiming reads
 * the decide bit from it, and AIDecide draws an action by weight and stores it with SetCommand.
 * UpdateReadiness starts from zero, so a lasting limit must live in the flags or in atWait.
 */
#include <cstdint>

#include "game/battle/ai/battle_ai.h"
#include "game/battle/control/battle.h"
#include "game/battle/hud/battle_hud.h"
#include "game/battle/turns/turn_support.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/data/data_records.h"
#include "host/random.h"

namespace {

constexpr int kCategories = 8;
constexpr int kActionEntries = CharacterStats::kMagicEntries;
constexpr int kAtSpellEntries = CharacterStats::kSpellEntries;

struct Candidate {
  std::int32_t action;
  std::int32_t weight;
};

// Candidates of one draw: at most one per category, then the whole magic list.
struct CandidateSet {
  // Add checks no bounds, so one entry per category plus one per spell entry must stay the upper
  // limit of what AIDecide adds.
  Candidate entries[kCategories + kAtSpellEntries];
  std::int32_t count = 0;

  void Add(const Candidate& candidate) { entries[count++] = candidate; }
  void Remove(std::int32_t index) {
    for (std::int32_t i = index + 1; i < count; ++i) entries[i - 1] = entries[i];
    --count;
  }
};

// The first entry whose running sum of weights exceeds a draw below the total.
std::int32_t DrawByWeight(const Candidate* entries, std::int32_t count) {
  // Callers pass at least one entry and a positive total, since the draw is taken modulo it;
  // AIDecide leaves out zero weights and empty categories first. Weights 30, 50, 20 with r = 30
  // pick index 1: 30 is not above 30, but 80 is.
  std::int32_t total = 0;
  for (std::int32_t i = 0; i < count; ++i) total += entries[i].weight;
  const std::int32_t r = host::NextRandom() % total;
  std::int32_t sum = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    sum += entries[i].weight;
    if (sum > r) return i;
  }
  return count - 1;
}

}  // namespace

void Battle::CountDownAT() {
  // Only a whole frame of the clock counts, whatever the frame divisor.
  const bool wholeFrame = (turns::Clock() & 0xFF) == 0;
  for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
    BattleUnit* unit = units[slot];
    if (unit == nullptr || (unit->flags & kUnitAbsent) != 0) continue;
    if (wholeFrame) {
      if (unit->atWait > 0) --unit->atWait;
      if (unit->ai != nullptr && unit->ai->delay > 0) --unit->ai->delay;
    }
    if (unit->atWait <= 0 && unit->atSaved <= 0) unit->flags &= ~kUnitAtStopped;
    if (hud != nullptr) hud->UpdateStatusIcon(slot);
    UpdateReadiness(slot);
  }
}

void Battle::UpdateReadiness(std::int32_t slot) {
  if (!turns::IsSlot(slot) || units[slot] == nullptr) return;
  BattleUnit& unit = *units[slot];
  // Starting from zero means that a unit which fails the test below may do nothing until a later
  // count.
  unit.readiness = 0;
  constexpr std::uint32_t kNotReady =
      kUnitFallen | kUnitStepping | kUnitSpiritOut | kUnitHeld | kUnitStopped;
  if ((unit.flags & kNotReady) != 0 || unit.actor.actor.Interval != 0 || unit.atWait != 0) return;
  unit.readiness = kMayMove;
  if (!unit.IsThreadRunning(0)) unit.PlayIdle(1.0f);
  if ((unit.flags & kUnitHolding) == 0) unit.readiness |= kMayExecute;
  if ((unit.flags & kUnitChanting) == 0) unit.readiness |= kMayDecide;
}

void Battle::AITiming() {
  for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
    BattleUnit* unit = units[slot];
    if (unit == nullptr || (unit->readiness & kMayDecide) == 0) continue;
    const std::uint32_t now = turns::Clock();
    // Unsigned: a time in the future (a unit made due) is long past.
    const bool due = now - unit->aiTime >= turns::kDecisionFrames * turns::kFrameUnits;
    if (!due) continue;
    // Confusion comes before the command kind, so a confused unit decides even under a player's
    // order or without an AI.
    if ((unit->flags & kUnitConfused) != 0) {
      ConfusedDecide(slot);
      unit->aiTime = now;
    } else if (unit->command.kind == kCommandAuto && unit->ai != nullptr) {
      AIDecide(slot);
      unit->aiTime = now;
    }
  }
}

void Battle::AIDecide(std::int32_t slot) {
  if (!turns::IsSlot(slot) || units[slot] == nullptr || units[slot]->ai == nullptr) return;
  BattleUnit& unit = *units[slot];
  BattleAI& ai = *unit.ai;
  ai.ClearFixedTargets();
  ai.Decide();

  // One action per category from the enabled action list, drawn by weight.
  Candidate byCategory[kCategories][kActionEntries];
  std::int32_t inCategory[kCategories] = {};
  const std::uint32_t enabled = unit.stats.MagicUseFlag();
  for (std::int32_t i = 0; i < kActionEntries; ++i) {
    const MagicEntry entry = unit.stats.Magic(i);
    if (!turns::HasBit(enabled, i) || entry.word2 == 0) continue;
    const MagicCopy action = turns::FetchAction(entry.magic);
    const std::int32_t category = ActionCategory(action);
    if (!turns::HasBit(static_cast<std::uint32_t>(ai.allowedKinds), category)) continue;
    if (!CanUse(slot, entry.magic, true, true)) continue;
    if ((ActionStatus(action) & unit.flags) != 0) continue;
    byCategory[category][inCategory[category]++] = {entry.magic, entry.word2};
  }
  CandidateSet candidates;
  for (std::int32_t category = 0; category < kCategories; ++category) {
    if (inCategory[category] == 0) continue;
    // This first draw leaves one action per category, so a category with many actions brings no
    // more entries to the final draw than one with a single action. The winner takes its own
    // weight along.
    candidates.Add(byCategory[category][DrawByWeight(byCategory[category], inCategory[category])]);
  }
  if (ai.useMagic != 0) {
    for (std::int32_t i = 0; i < kAtSpellEntries; ++i) {
      const SpellEntry entry = unit.stats.Spell(i);
      if (entry.magic == kNoMagic || entry.weight == 0) continue;
      if ((ActionStatus(turns::FetchAction(entry.magic)) & unit.flags) != 0) continue;
      candidates.Add({entry.magic, entry.weight});
    }
  }

  // Each try starts from this copy, so a target set by a failed choice does not leak into the next
  // one. Keeping its kind leaves an auto unit on auto.
  const BattleCommand current = unit.command;
  while (candidates.count > 0) {
    const std::int32_t index = DrawByWeight(candidates.entries, candidates.count);
    const std::int32_t action = candidates.entries[index].action;
    BattleCommand chosen = current;
    if (ai.ChooseTarget(chosen, action)) {
      SetCommand(slot, current.kind, action, -1, chosen.targetSlot, chosen.targetMode,
                 chosen.targetX, chosen.targetY, chosen.targetZ);
      ai.lastAction = action;
      return;
    }
    // Without the removal a candidate that finds no target could be drawn again and again.
    candidates.Remove(index);
  }
  // No candidate found a target: the action and target slot are cleared, while the kind and the
  // movement goal stay.
  SetCommand(slot, current.kind, -1, -1, -1, current.targetMode, current.targetX, current.targetY,
             current.targetZ);
}
