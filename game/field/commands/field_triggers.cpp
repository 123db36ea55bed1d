/*
 * Decides what a standing actor sets off: a trigger area's script, a battle zone or another
 * actor's event. CheckTrigger and CheckBattleZone get their match from FindFrontTrigger and
 * FindBattleZone, which try one step on the actor's record and undo it to learn the direction and
 * height the step would give. Both checks and TalkToFront return 1 when an event, a map change, a
 * load or a battle takes over, otherwise 0. FindBattleZone also leaves a facing in the engine,
 * which CheckBattleZone reads before the battle.
 */
#include "game/field/commands/field_triggers.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "game/battle/control/battle.h"
#include "game/core/base/arena.h"
#include "game/core/base/directions.h"
#include "game/core/base/exceptions.h"
#include "game/core/input/input_state.h"
#include "game/core/save/save_file.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/script/scene_data.h"
#include "game/field/script/script_engine.h"

namespace {

// TryStep saves and restores the record with memcpy, which is only valid for such types.
static_assert(std::is_trivially_copyable_v<Actor>);

constexpr std::uint16_t kDirectionBits = 0x0F;
// The same bit has two meanings: in a trigger area's flags it picks the tested point, in a battle
// zone's flags it means crossing the middle.
constexpr std::uint16_t kFrontPointBit = 0x10;
constexpr std::uint16_t kCrossingBit = 0x10;
constexpr std::uint16_t kNoTurnBit = 0x80;
constexpr std::uint16_t kAlwaysOn = 0xFFFF;
constexpr std::int32_t kNoTurnStatus = 4;
constexpr std::int32_t kFieldColumns = 31;
constexpr std::int32_t kFieldRows = 20;
constexpr std::int32_t kMaskUp = 1;
constexpr std::int32_t kMaskDown = 2;
constexpr std::int32_t kMaskLeft = 4;
constexpr std::int32_t kMaskRight = 8;

// Key bits of direction codes 0..7; a negative direction has none.
std::int32_t DirectionMask(std::int32_t direction) {
  // Even codes run left, up, right, down; odd ones combine the bits of their neighbours, so code 3
  // gives 9, up and right. The & 7 keeps the index inside the table.
  static constexpr std::int32_t kMasks[8] = {4, 5, 1, 9, 8, 10, 2, 6};
  return direction < 0 ? 0 : kMasks[direction & 7];
}

// An actor in the air counts as moving too, so the checks below wait until Z is back at Ground.
bool IsMoving(const Actor& actor) {
  return actor.Interval != 0 || actor.VecZ != 0 || actor.Z != actor.Ground;
}

// A negative facing leaves the actor's as it is.
void FaceIfGiven(Actor& actor, std::int32_t facing) {
  if (facing >= 0) Face(actor, facing);
}

void NoPlaceName(Game& game) {
  if (game.placeNameMode != 3) game.placeNameMode = 2;
}

// The height and direction of one trial step; the record is put back as it was, run-time
// links included.
struct TrialStep {
  std::int32_t z;
  std::int32_t direction;
};
TrialStep TryStep(Game& game, Actor& actor) {
  Actor saved;
  std::memcpy(static_cast<void*>(&saved), &actor, sizeof(Actor));
  game.StepActor(actor, 4);
  // Has to be read before the copy back, which wipes the step's result.
  const TrialStep trial{actor.Z, actor.Vec};
  std::memcpy(static_cast<void*>(&actor), &saved, sizeof(Actor));
  return trial;
}

const SceneFileView* Scene(Game& game) {
  return game.sceneData != nullptr ? &game.sceneData->View() : nullptr;
}

// The first bit of `bits` in the order down, up, right, left; 0 none.
std::int32_t FirstDirection(std::int32_t bits) {
  // Vertical bits come first, so a diagonal mask such as 9, up and right, resolves to up.
  for (const std::int32_t bit : {kMaskDown, kMaskUp, kMaskRight, kMaskLeft}) {
    if ((bits & bit) != 0) return bit;
  }
  return 0;
}

// The field's cells where zone `flags` is hit: one row or column of the field, or all of it;
// and the facing it gives (-1: keep the last one).
struct ZoneRange {
  std::int32_t loX, hiX, loY, hiY;
  std::int32_t facing;
};
ZoneRange ZoneRangeOf(std::int32_t bx, std::int32_t by, std::uint16_t flags, std::int32_t mask,
                      std::int32_t direction) {
  const ZoneRange whole{bx, bx + kFieldColumns, by, by + kFieldRows, -1};
  const auto row = [&](std::int32_t y, std::int32_t facing) {
    return ZoneRange{whole.loX, whole.hiX, y, y + 1, facing};
  };
  const auto column = [&](std::int32_t x, std::int32_t facing) {
    return ZoneRange{x, x + 1, whole.loY, whole.hiY, facing};
  };
  if ((flags & kCrossingBit) != 0) {
    // Crossing the field's middle the way the actor walks.
    switch (FirstDirection(mask & flags)) {
      case kMaskDown:
        // The facing drops the diagonal: codes 5, 6 and 7 give 6 here, and 1, 2 and 3 give 2 for
        // up. For the columns, (direction + 1) & 4 turns 3, 4 and 5 into 4, and 7, 0 and 1 into 0.
        return row(by + 9, (direction & ~1) | 2);
      case kMaskUp:
        return row(by + 11, (direction & ~1) | 2);
      case kMaskRight:
        return column(bx + 13, (direction + 1) & 4);
      case kMaskLeft:
        return column(bx + 17, (direction + 1) & 4);
      default:
        return whole;
    }
  }
  // Entering the field over its edge.
  switch (FirstDirection(flags)) {
    case kMaskDown:
      return row(by + 2, 6);
    case kMaskUp:
      return row(by + 19, 2);
    case kMaskRight:
      return column(bx, 4);
    case kMaskLeft:
      return column(bx + 30, 0);
    default:
      return whole;
  }
}

// Starts the event the area or zone script asked for: the actor waits for it.
void HoldForEvent(Game& game, GameState& state, std::int32_t index, Actor& actor) {
  state.EventChr[0] = index;
  game.PauseActorScripts(index);
  actor.Vec = -1;
}

}  // namespace

std::int32_t FindFrontTrigger(ScriptEngine&, Game& game, Actor& actor) {
  const SceneFileView* scene = Scene(game);
  if (scene == nullptr) return -1;
  const TrialStep trial = TryStep(game, actor);
  // A trial that did not move tests the actor's own cell.
  DirectionPair step{0, 0};
  if (trial.direction >= 0) DirectionVector(step, trial.direction);
  // An area may match either the direction the trial took or the one the actor holds, which
  // matters when the two differ.
  const std::int32_t masks = DirectionMask(trial.direction) | DirectionMask(actor.Vec);
  for (std::int32_t i = 0; i < scene->TriggerCount(); ++i) {
    const TriggerArea area = scene->Trigger(i);
    const std::int32_t directions = area.flags & kDirectionBits;
    if (directions != 0 && (directions & masks) == 0) continue;
    const bool front = (area.flags & kFrontPointBit) != 0;
    // With the front bit the point lies one step ahead, at the height the trial reached: OldX = 10
    // with step.dx = 1 tests column 11. Without it the actor's own cell is tested. The first
    // matching area wins.
    const std::int32_t x = front ? actor.OldX + step.dx : actor.X;
    const std::int32_t y = front ? actor.OldY + step.dy : actor.Y;
    const std::int32_t z = front ? trial.z : actor.Z;
    if (Map::InTriggerArea(area, x, y, z)) return i;
  }
  return -1;
}

std::int32_t FindBattleZone(ScriptEngine& engine, Game& game, Actor& actor) {
  const SceneFileView* scene = Scene(game);
  const TrialStep trial = TryStep(game, actor);
  const std::int32_t mask = DirectionMask(trial.direction);
  for (std::int32_t i = 0; scene != nullptr && i < scene->ZoneCount(); ++i) {
    const BattleZone zone = scene->Zone(i);
    // A number outside the table is the scene's data error.
    const BattleRecord* record = game.GetBattleRecord(zone.battle);
    if (record == nullptr) continue;
    const std::uint16_t* w = record->words;
    if (w[3] == 0xFFFF && w[4] == 0xFFFF && w[5] == 0xFFFF && w[6] == 0xFFFF) continue;
    // CheckBattleZone sets this flag after outcome 1, so the zone is passed over for as long as
    // the flag stays set.
    if (zone.flag != kAlwaysOn && game.GetFlag(zone.flag) != 0) continue;
    const std::int32_t directions = zone.flags & kDirectionBits;
    if (directions != 0 && (directions & mask) == 0) continue;
    const ZoneRange r = ZoneRangeOf(w[0], w[1], zone.flags, mask, trial.direction);
    if (actor.X >= r.loX && actor.X < r.hiX && actor.Y >= r.loY && actor.Y < r.hiY) {
      // A hit without a facing leaves the engine's earlier one in place; only a search with no hit
      // clears it to -1.
      if (r.facing >= 0) engine.zoneFacing = r.facing;
      return i;
    }
  }
  engine.zoneFacing = -1;
  return -1;
}

std::int32_t CheckTrigger(ScriptEngine& engine, Game& game, std::int32_t index) {
  Actor* actor = engine.ActorAt(index);
  if (actor == nullptr || IsMoving(*actor)) return 0;
  const std::int32_t found = FindFrontTrigger(engine, game, *actor);
  if (found < 0) return 0;
  const TriggerArea area = Scene(game)->Trigger(found);
  std::int32_t facing = actor->Vec < 0 ? -1 : actor->Vec;
  // Only a single direction bit picks a new facing; several bits, or none, keep the actor's own
  // direction. This is settled before Run, because the script may change or drop the actor.
  switch (area.flags & kDirectionBits) {
    case kMaskUp:
      facing = 2;
      break;
    case kMaskDown:
      facing = 6;
      break;
    case kMaskLeft:
      facing = 0;
      break;
    case kMaskRight:
      facing = 4;
      break;
    default:
      break;
  }
  if ((area.flags & kNoTurnBit) != 0) facing = -1;
  engine.Run(area.script, 0);
  if (engine.Faulted()) return 0;
  // The script may have dropped actors: the record is looked up again.
  actor = engine.ActorAt(index);
  if (actor == nullptr) return 0;
  if (engine.HasEventScript()) {
    HoldForEvent(game, engine.State(), index, *actor);
    FaceIfGiven(*actor, facing);
    NoPlaceName(game);
    return 1;
  }
  // Without an event script, only a pending map change or load still turns and stops the actor.
  if (game.pendingMap < 0 && game.pendingLoadSlot < 0) return 0;
  FaceIfGiven(*actor, facing);
  actor->Vec = -1;
  return 1;
}

std::int32_t CheckBattleZone(ScriptEngine& engine, Game& game, std::int32_t index) {
  Actor* actor = engine.ActorAt(index);
  if (actor == nullptr || IsMoving(*actor)) return 0;
  const std::int32_t found = FindBattleZone(engine, game, *actor);
  if (found < 0) return 0;
  const BattleZone zone = Scene(game)->Zone(found);
  // Without a battle system a battle zone is not hit: nothing is saved or suspended.
  if (zone.script == 0 && BattleSystem.run == nullptr) {
    std::int32_t ignored = 0;
    const std::int32_t params[10] = {};
    RunBattle(zone.battle, 0, 0, 0, 0, params, ignored);
    return 0;
  }
  NoPlaceName(game);
  GameState& state = engine.State();
  // A zone script takes the place of the battle: this branch saves nothing, runs no battle and
  // does not set the zone's flag.
  if (zone.script != 0) {
    engine.Run(zone.script, 0);
    if (engine.Faulted()) return 0;
    actor = engine.ActorAt(index);
    if (actor == nullptr || !engine.HasEventScript()) return 0;
    HoldForEvent(game, state, index, *actor);
    return 1;
  }

  // The automatic save holds the leader standing still.
  const std::int32_t vec = actor->Vec;
  actor->Vec = -1;
  try {
    WriteSaveFile(0, state);
  } catch (const FileException&) {
    // A failed automatic save does not keep the battle from starting.
  }
  actor->Vec = vec;
  game.PauseActorScripts(index);
  // Marks the arena's current top, so that ArenaRelease gives back what was allocated during the
  // battle; nothing allocated there may be used after that.
  void* mark = ArenaAlloc(0);
  FaceIfGiven(*actor, engine.zoneFacing);
  engine.ResetPointerState();
  Input.menuKeyLatch = 0;
  std::int32_t params[10];
  for (std::int32_t& p : params) p = -1;
  std::int32_t outcome = 0;
  RunBattle(zone.battle, state.BattleBGMNo, state.WinBGMNo, state.LoseBGMNo, 0, params, outcome);
  if (outcome == 1 && zone.flag != kAlwaysOn) game.SetFlag(zone.flag, true);
  ArenaRelease(mark);
  game.ResumeActorScripts(index);
  // Looked up again, as the actor may be gone after the battle.
  if (Actor* after = engine.ActorAt(index)) after->Vec = -1;
  if (outcome == 2) game.GoToTitle();
  return 1;
}

std::int32_t TalkToFront(ScriptEngine& engine, Game& game, std::int32_t index) {
  Actor* a = engine.ActorAt(index);
  if (a == nullptr || a->Vec < 0 || IsMoving(*a)) return 0;
  DirectionPair step{};
  DirectionVector(step, a->Vec);
  const std::int32_t b = game.FindActorAt(*a, a->X + step.dx, a->Y + step.dy, a->Z);
  Actor* other = b >= 0 ? engine.ActorAt(b) : nullptr;
  if (other == nullptr) {
    // Finding nobody ahead forgets the last actor, so walking up to the same one again can start
    // its event.
    engine.lastTouchedActor = -1;
    return 0;
  }
  // Pushing on against the same actor starts its event once.
  if (b == engine.lastTouchedActor) return 0;
  const bool diagonal = (a->Vec & 1) != 0;
  // On a diagonal step, an actor in another row and more than one column away is passed over: from
  // (10, 10), one at (12, 9) is ignored and one at (11, 9) counts.
  if (diagonal && std::abs(other->X - a->X) > 1 && other->Y != a->Y) return 0;
  engine.lastTouchedActor = b;
  if (other->EventScript.Offset == 0) return 0;

  GameState& state = engine.State();
  state.EventScript = other->EventScript;
  state.EventChr[0] = b;
  state.EventChr[1] = index;
  state.EventPtn[0] = -1;
  state.EventPtn[1] = -1;
  // The other actor's facing is only handed to the event state, and stays -1 when its no-turn bit
  // is set; the walking actor is turned directly.
  if ((other->Status & kNoTurnStatus) == 0) state.EventPtn[0] = Game::Direction(*other, *a);
  FaceIfGiven(*a, Game::Direction(*a, *other));
  game.PauseActorScripts(index);
  // An actor in the middle of a step is not paused here; only a standing one is.
  if (other->Interval == 0) game.PauseActorScripts(b);
  a->Vec = -1;
  NoPlaceName(game);
  return 1;
}
