// The boss's motions: a motion starts one script child per script its groups name, and each
// script moves its unit along spline paths or ramps the claw of an arm, one command a frame,
// timed by curves from the effect-motion file. The motion player and the shield phase play
// whole motions. The file, the parsed commands and the splines live in the arena until the
// battle releases it below them; the shield phase keeps its blocks for the rest of the battle.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_access.h"
#include "game/battle/effects/effect_motion_file.h"
#include "game/battle/units/arm_unit.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/character_stats.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"

namespace {

// What every script preloads on its first call: the arms' sounds.
constexpr std::int32_t kMotionScriptSounds[] = {0x7139, 0x714A, 0x713A};

// The motion player.
constexpr std::int32_t kMotionPlayerSound = 0x7137;
constexpr std::int32_t kMotionPlayerPreload = 0x713A;
constexpr std::int32_t kMotionPlayerWait = 8;
// The magic record's duration word names the motion.
constexpr int kMotionPlayerMotionWord = 5;

// The shield phase.
constexpr std::int32_t kShieldMotion = 7;
constexpr std::int32_t kShieldDropMotion = 8;
constexpr std::int32_t kShieldValue = 30000;
constexpr std::uint32_t kShieldFlag = 0x800000;
constexpr std::int32_t kShieldSlots[] = {8, 9, 10};
// The unit whose shield is watched, and the one that regains its defence with it.
constexpr std::int32_t kShieldWatchedSlot = 9;
// The other half regains its magic defence.
constexpr std::int32_t kShieldOtherSlot = 8;
// Room kept above the mark: three times what the first motion took.
constexpr std::size_t kShieldReserveFactor = 3;

// Work words of a script child.
constexpr int kMotionScriptStartWord = 0;
constexpr int kMotionScriptNextChildWord = 1;
// paramB of a motion set: read the file its shield phase's first motion loaded.
constexpr std::int32_t kMotionSetReuseFile = 1;

// The clock a script reads: game time under a deferred root, else the game's frame clock.
std::uint32_t MotionFxClockNow(BattleEffects& effects, EffectActor& actor) {
  const Game* game = Game::Instance();
  if (game == nullptr) return 0;
  if ((effects.Root(actor).flags & kEffectDeferred) != 0) {
    return game->state != nullptr ? game->state->Time : 0;
  }
  return game->frameCounterA;
}

void MotionFxScroll(std::int32_t& x, std::int32_t& y) {
  const Game* game = Game::Instance();
  const Map* map = game != nullptr ? game->scene : nullptr;
  x = map != nullptr ? map->scrollX : 0;
  y = map != nullptr ? map->scrollY : 0;
}

// A value from data as a 32-bit word: toward zero, saturated, NaN as 0.
std::int32_t MotionFxToWord(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(std::trunc(value), kLow, kHigh));
}

// The curve through every (t, value) point at time e; 0 for an empty curve.
double MotionFxCurveAt(const MotionTimePoint* points, std::int32_t count, double e) {
  double sum = 0.0;
  for (std::int32_t i = 0; i < count; ++i) {
    double term = points[i].value;
    for (std::int32_t j = 0; j < count; ++j) {
      if (j != i) term *= (e - points[j].t) / (points[i].t - points[j].t);
    }
    sum += term;
  }
  return sum;
}

ArmUnitBase* MotionFxArm(BattleUnit* unit) { return dynamic_cast<ArmUnitBase*>(unit); }

void MotionFxPreload(std::int32_t id) { Mixer.LoadSound(id); }

// True while one of the actor's children, or a descendant, runs: all 17 slots, since a script
// or a motion started in the last slots is as much part of it as the first.
bool MotionFxChildrenBusy(const BattleEffects& effects, const EffectActor& actor) {
  for (const EffectActor* child : actor.children) {
    if (child != nullptr && child != &actor && effects.IsBusy(*child)) return true;
  }
  return false;
}

// Frees the scripts an actor started: an actor that ends early leaves none behind that would
// look busy to its parent for ever without being run.
void MotionFxFreeChildren(BattleEffects& effects, EffectActor& actor) {
  for (EffectActor*& child : actor.children) {
    if (child != nullptr && child != &actor) effects.FreeTree(child);
    child = nullptr;
  }
}

}  // namespace

std::int32_t BattleEffects::MotionSetChild(EffectActor& actor, std::int32_t motion,
                                           std::int32_t reuse) {
  if (actor.phase == 0) {
    std::uint32_t size = 0;
    const std::uint8_t* file = nullptr;
    if (reuse == kMotionSetReuseFile) {
      // The shield's second motion, while others hold the arena above its reserve: the file
      // its first motion loaded is still there.
      const MotionScriptState& rootState = motionScripts[IndexOf(Root(actor))];
      file = rootState.file;
      size = rootState.fileSize;
    } else {
      // The file stays in the arena for the scripts.
      file = static_cast<const std::uint8_t*>(LoadPackedFile(kEffectMotionFileId, &size));
    }
    motionScripts[IndexOf(actor)] = MotionScriptState{file, size, nullptr, nullptr, nullptr};
    const EffectMotionFile view(file, size);
    int next = 0;
    for (const MotionGroup& group : view.MotionGroups(motion)) {
      for (const std::int32_t offset : group.scriptOffsets) {
        EffectActor* script = next < kEffectChildren
                                  ? CreateChildFor(actor, group.unitSlot,
                                                   &BattleEffects::MotionScriptChild, 0, offset)
                                  : nullptr;
        if (script == nullptr) {
          MotionFxFreeChildren(*this, actor);
          return 0;
        }
        motionScripts[IndexOf(*script)] = MotionScriptState{file, size, nullptr, nullptr, nullptr};
        actor.children[next++] = script;
      }
    }
    actor.phase = kPhaseEndRequest;
  }
  return MotionFxChildrenBusy(*this, actor) ? 1 : 0;
}

std::int32_t BattleEffects::MotionScriptChild(EffectActor& actor, std::int32_t,
                                              std::int32_t offset) {
  MotionScriptState& state = motionScripts[IndexOf(actor)];
  const std::int32_t target = EffectFirstTarget(actor);
  BattleUnit* unit = EffectUnitAt(*this, target);
  ArmUnitBase* arm = MotionFxArm(unit);
  const std::uint32_t now = MotionFxClockNow(*this, actor);
  auto& start = reinterpret_cast<std::uint32_t&>(actor.work[kMotionScriptStartWord]);
  std::int32_t scrollX = 0;
  std::int32_t scrollY = 0;
  MotionFxScroll(scrollX, scrollY);

  if (state.commands == nullptr) {
    for (const std::int32_t id : kMotionScriptSounds) MotionFxPreload(id);
    MotionUnitState own;
    if (unit != nullptr) {
      own.viewX = unit->actor.actor.DispPosX - scrollX;
      own.viewY = unit->actor.actor.DispPosY - scrollY;
    }
    if (arm != nullptr) own.clawOpen = arm->clawOpen;
    const EffectMotionFile file(state.file, state.fileSize);
    constexpr std::size_t kBlockBytes =
        static_cast<std::size_t>(kMotionCommandLimit) * sizeof(MotionCommand);
    MotionCommand* block = nullptr;
    EffectActor& root = Root(actor);
    MotionScriptState& rootState = motionScripts[IndexOf(root)];
    if (root.handler == &BattleEffects::ShieldPhaseHandler && rootState.reserveNext != nullptr) {
      // Later actions take the arena above the shield's reserve and give it back when they
      // end, while this script runs for the rest of the battle: it is parsed into the
      // reserve. When the reserve is used up the script plays nothing; its caller goes on.
      MotionRoom room{static_cast<std::uint8_t*>(rootState.reserveNext),
                      static_cast<std::uint8_t*>(rootState.reserveEnd)};
      block = static_cast<MotionCommand*>(room.Take(kBlockBytes));
      if (block == nullptr) return 0;
      std::uninitialized_default_construct_n(block, kMotionCommandLimit);
      if (file.ParseScript(offset, own, block, room) == 0) return 0;
      rootState.reserveNext = room.next;
    } else {
      block = static_cast<MotionCommand*>(ArenaAlloc(kBlockBytes));
      std::uninitialized_default_construct_n(block, kMotionCommandLimit);
      file.ParseScript(offset, own, block);
    }
    state.commands = block;
    actor.work[kMotionScriptNextChildWord] = 0;
    start = now;
    return 1;
  }

  // The parse ends every script within its block, so the index stays on a command of it.
  const std::int32_t index = std::clamp(actor.phase, 0, kMotionCommandLimit - 1);
  const MotionCommand& command = state.commands[index];
  const std::uint32_t elapsed = (now - start) >> 8;
  const auto advance = [&](std::int32_t steps) {
    start = now;
    actor.phase = index + steps;
    return 1;
  };

  switch (command.opcode) {
    case kMotionEnd:
      // A script it started still runs: the motion is not over before it is.
      return MotionFxChildrenBusy(*this, actor) ? 1 : 0;
    case kMotionPath:
    case kMotionClaw: {
      // Nothing times it: the command is passed over.
      if (index + 1 >= kMotionCommandLimit || state.commands[index + 1].opcode != kMotionTiming) {
        return advance(1);
      }
      const MotionCommand& timing = state.commands[index + 1];
      // A curve that repeats a time was dropped; what it times is skipped as a finished one.
      if (timing.words[2] != 0) return advance(2);
      const std::int32_t count = timing.words[1];
      const std::int32_t length = count > 0 ? MotionFxToWord(timing.timing[count - 1].t) : 0;
      if (static_cast<std::int64_t>(length) < static_cast<std::int64_t>(elapsed)) {
        return advance(2);
      }
      // A curve of no length (the clock stood still since the command began) has nothing
      // to divide by: its end stands at once.
      const bool atEnd = length <= 0;
      const double s =
          atEnd ? 1.0 : MotionFxCurveAt(timing.timing, count, static_cast<double>(elapsed));
      if (command.opcode == kMotionPath) {
        SplinePoint point{};
        if (command.path != nullptr) command.path->Eval(point, s);
        if (unit != nullptr) {
          unit->actor.actor.DispPosX = MotionFxToWord(scrollX + point.x);
          unit->actor.actor.DispPosY = MotionFxToWord(scrollY + point.y);
        }
      } else if (arm != nullptr) {
        const std::int64_t from = command.words[0];
        const std::int64_t to = command.words[1];
        const std::int64_t value =
            atEnd ? to : from + MotionFxToWord(s * length) * (to - from) / length;
        arm->clawOpen = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()));
      }
      return atEnd ? advance(2) : 1;
    }
    case kMotionWait:
      if (static_cast<std::int64_t>(elapsed) > command.words[0]) return advance(1);
      return 1;
    case kMotionCall: {
      std::int32_t& next = actor.work[kMotionScriptNextChildWord];
      EffectActor* nested = next >= 0 && next < kEffectChildren
                                ? CreateChildFor(actor, target, &BattleEffects::MotionScriptChild,
                                                 0, command.words[0])
                                : nullptr;
      if (nested == nullptr) {
        MotionFxFreeChildren(*this, actor);
        return 0;
      }
      motionScripts[IndexOf(*nested)] =
          MotionScriptState{state.file, state.fileSize, nullptr, nullptr, nullptr};
      actor.children[next++] = nested;
      return advance(1);
    }
    case kMotionLoop:
      // The timing base runs on: a looping path continues from the elapsed time.
      actor.phase = 0;
      return 1;
    case kMotionSound:
      PlayEffectSound(*this, command.words[0]);
      return advance(1);
    default:
      // A timing curve reached on its own (a malformed script) holds the script here.
      return 1;
  }
}

std::int32_t BattleEffects::MotionHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  switch (actor.phase) {
    case 0:
      MotionFxPreload(kMotionPlayerSound);
      MotionFxPreload(kMotionPlayerPreload);
      PlayEffectSound(*this, kMotionPlayerSound);
      Wait(actor, kMotionPlayerWait);
      actor.phase = 1;
      return 1;
    case 1: {
      std::int32_t motion = -1;
      if (const DataTables* tables = DataTables::Current(); tables != nullptr && actor.magic >= 0) {
        MagicCopy record;
        tables->GetMagic(record, actor.magic);
        motion = record.words[kMotionPlayerMotionWord];
      }
      EffectActor* child = CreateChildFor(actor, EffectFirstTarget(actor),
                                          &BattleEffects::MotionSetChild, motion, 0);
      if (child == nullptr) return 0;
      actor.children[0] = child;
      actor.phase = 2;
      [[fallthrough]];
    }
    default:
      return MotionFxChildrenBusy(*this, actor) ? 1 : 0;
  }
}

std::int32_t BattleEffects::ShieldPhaseHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  MotionScriptState& state = motionScripts[IndexOf(actor)];
  const auto startMotion = [&](std::int32_t motion, std::int32_t reuse) {
    EffectActor* child = CreateChildFor(actor, EffectFirstTarget(actor),
                                        &BattleEffects::MotionSetChild, motion, reuse);
    if (child == nullptr) return false;
    actor.children[0] = child;
    // Its first call loads the file, starts the scripts and parses them.
    TickKeepCurrent(*child);
    return true;
  };

  switch (actor.phase) {
    case 0: {
      ReleaseAction(actor);
      auto* mark = static_cast<std::uint8_t*>(ArenaAlloc(0));
      state = MotionScriptState{};
      if (!startMotion(kShieldMotion, 0)) return 0;
      // Its file, which the second motion may read again.
      state.file = motionScripts[IndexOf(*actor.children[0])].file;
      state.fileSize = motionScripts[IndexOf(*actor.children[0])].fileSize;
      const auto used = static_cast<std::size_t>(static_cast<std::uint8_t*>(ArenaAlloc(0)) - mark);
      // The room is claimed only as far as the arena has it.
      const std::size_t reserve =
          used + std::min((kShieldReserveFactor - 1) * used, ArenaFreeBytes());
      ArenaRelease(mark + reserve);
      state.arenaMark = mark;
      state.reserveNext = mark + used;
      state.reserveEnd = ArenaAlloc(0);
      for (const std::int32_t slot : kShieldSlots) {
        BattleUnit* unit = EffectUnitAt(*this, slot);
        if (unit == nullptr) continue;
        unit->stats.SetWord(CharacterStats::kDefenceWord, kShieldValue);
        unit->stats.SetWord(CharacterStats::kMagicDefenceWord, kShieldValue);
        unit->flags |= kShieldFlag;
      }
      actor.phase = 1;
      return 1;
    }
    case 1: {
      BattleUnit* watched = EffectUnitAt(*this, kShieldWatchedSlot);
      if (watched != nullptr && (watched->flags & kShieldFlag) != 0) return 1;
      FreeTree(actor.children[0]);
      actor.children[0] = nullptr;
      auto* noted = static_cast<std::uint8_t*>(ArenaAlloc(0));
      auto* reserveEnd = static_cast<std::uint8_t*>(state.reserveEnd);
      bool started = false;
      if (noted == reserveEnd) {
        // The second motion goes where the first one was and parses into the arena; never
        // below what it holds, since its commands run for the rest of the battle.
        ArenaRelease(state.arenaMark);
        state.reserveNext = nullptr;
        started = startMotion(kShieldDropMotion, 0);
        auto* used = static_cast<std::uint8_t*>(ArenaAlloc(0));
        ArenaRelease(std::max(noted, used));
        // Scripts it starts later get what is left of the reserve.
        state.reserveNext = std::min(used, reserveEnd);
      } else {
        // Others hold the arena above the reserve and give it back when they end: the second
        // motion reads the first one's file and parses into the reserve behind it, whose
        // scripts are over; a script the reserve cannot hold plays nothing.
        const std::uintptr_t behind = Address(state.file) + state.fileSize;
        state.reserveNext = reinterpret_cast<std::uint8_t*>((behind + 7) & ~std::uintptr_t{7});
        started = startMotion(kShieldDropMotion, kMotionSetReuseFile);
      }
      if (!started) return 0;
      if (BattleUnit* other = EffectUnitAt(*this, kShieldOtherSlot)) {
        other->stats.SetWord(CharacterStats::kMagicDefenceWord,
                             other->baseStats.Word(CharacterStats::kMagicDefenceWord));
      }
      if (watched != nullptr) {
        watched->stats.SetWord(CharacterStats::kDefenceWord,
                               watched->baseStats.Word(CharacterStats::kDefenceWord));
      }
      actor.phase = 2;
      return 1;
    }
    default:
      // The shield's other values stay for the rest of the battle.
      return 1;
  }
}
