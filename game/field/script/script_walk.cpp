// The engine's part of walking: the leader's trail and the path searches of scripted and
// pointer-driven walks.
#include <algorithm>
#include <cstdint>

#include "game/core/graphics/sync_rects.h"
#include "game/core/input/input_state.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/script/script_engine.h"
#include "game/field/script/script_game.h"

namespace {

constexpr std::int32_t kSearching = 0x80;
// Must stay a power of two, because the trail indices wrap with & (kTrailSize - 1).
constexpr std::int32_t kTrailSize = 16;
// Hidden and not solid actors are never picked.
constexpr std::int32_t kPickExclusion = 130;
constexpr std::int32_t kPickRange = 32;

// Marks the walker for the search so that it does not block its own way; puts the bit back.
class SearchMark {
 public:
  // had_ keeps the bit as it was, so a mark nested inside another on the same walker leaves it set
  // until the outer one ends.
  explicit SearchMark(Actor& walker) : walker_(walker), had_(walker.Status & kSearching) {
    walker_.Status |= kSearching;
  }
  // Only this one bit is put back; other status bits changed during the search survive.
  ~SearchMark() { walker_.Status = (walker_.Status & ~kSearching) | had_; }
  SearchMark(const SearchMark&) = delete;
  SearchMark& operator=(const SearchMark&) = delete;

 private:
  Actor& walker_;
  std::int32_t had_;
};

bool SamePosition(const std::int32_t (&pos)[3], const Actor& actor) {
  return pos[0] == actor.X && pos[1] == actor.Y && pos[2] == actor.Z;
}

void StorePosition(std::int32_t (&pos)[3], const Actor& actor) {
  pos[0] = actor.X;
  pos[1] = actor.Y;
  pos[2] = actor.Z;
}

}  // namespace

// The trail is a ring filled downwards: the newest index steps back by one, and 0 wraps to 15.
// When it meets the oldest index, that one steps back too, which drops the oldest entry and keeps
// 16.
void ScriptEngine::PushTrail(std::int32_t actorIndex) {
  const Actor* actor = ActorAt(actorIndex);
  if (actor == nullptr) return;
  trailNewest = (trailNewest + kTrailSize - 1) & (kTrailSize - 1);
  if (trailNewest == trailOldest) trailOldest = (trailOldest + kTrailSize - 1) & (kTrailSize - 1);
  std::int32_t* entry = trail[trailNewest];
  entry[0] = actor->X;
  // An actor above its ground is recorded as standing on it, with the height moved into Y so that
  // Y + Z stays the same: Y 100, Z 40, Ground 16 is stored as Y 124, Z 16.
  entry[1] = actor->Ground < actor->Z
                 ? actor_math::Cut(std::int64_t{actor->Y} + actor->Z - actor->Ground)
                 : actor->Y;
  entry[2] = std::min(actor->Z, actor->Ground);
}

// Heads for the target's search cell when all three of its coordinates are non-negative, and
// otherwise for the actor itself. A missing walker, target or map gives -1.
std::int32_t ScriptEngine::PathToActor(std::int32_t walker, std::int32_t target,
                                       bool stopOnArrival) {
  Actor* from = ActorAt(walker);
  const Actor* to = ActorAt(target);
  Map* map = SceneMap(*this);
  if (from == nullptr || to == nullptr || map == nullptr) return -1;
  // Lives until the function returns, so the bit is restored on each path below.
  SearchMark mark(*from);
  if (to->SearchX < 0 || to->SearchY < 0 || to->SearchZ < 0) {
    const std::int32_t direction = map->PathToActor(walker, target);
    ChargeSearch(map->pathStats.expanded);
    return direction;
  }
  // Already on the search cell, so nothing is searched or charged. With stopOnArrival the answer
  // is the facing towards the target, masked to 0, 2, 4 or 6, which a caller testing for >= 0
  // takes as success.
  if (from->X == to->SearchX && from->Y == to->SearchY && from->Z == to->SearchZ) {
    return stopOnArrival ? Game::Direction(*from, *to) & 6 : -1;
  }
  const std::int32_t direction = map->PathToCell(from->X, from->Y, from->Z, from->PtnNo & 6,
                                                 to->SearchX, to->SearchY, to->SearchZ);
  // Charged whether or not a way was found, since a failed search has expanded cells too.
  ChargeSearch(map->pathStats.expanded);
  return direction;
}

std::int32_t ScriptEngine::PathToCell(std::int32_t walker, std::int32_t x, std::int32_t y,
                                      std::int32_t z) {
  Actor* from = ActorAt(walker);
  Map* map = SceneMap(*this);
  if (from == nullptr || map == nullptr) return -1;
  SearchMark mark(*from);
  const std::int32_t direction =
      map->PathToCell(from->X, from->Y, from->Z, from->PtnNo & 6, x, y, z);
  ChargeSearch(map->pathStats.expanded);
  return direction;
}

// Turns search work into command cost: 50 expanded cells charge 200 commands. The 4ULL makes the
// product 64 bits wide, so a large count cannot wrap.
void ScriptEngine::ChargeSearch(std::uint32_t expanded) {
  // Each expanded cell tries four steps.
  ChargeCommands(4ULL * expanded);
}

// Answers with the index of the actor under the pointer if the walker can reach it, not with a
// direction; -1 otherwise.
std::int32_t ScriptEngine::PickActorPath(std::int32_t walker) {
  Game* game = GameObject();
  const Actor* from = ActorAt(walker);
  if (game == nullptr || game->scene == nullptr || from == nullptr || !Input.mouseMode) {
    return -1;
  }
  const POINT m = game->scene->ScreenToMap(Input.pointer.x, Input.pointer.y);
  std::int32_t distance = 0;
  const std::int32_t picked = game->NearestActor(m.x, m.y, kPickExclusion, &distance);
  const Actor* target = ActorAt(picked);
  if (target == nullptr || distance > kPickRange || picked == walker ||
      target->EventScript.Offset == 0) {
    return -1;
  }
  // Nobody moved since the last pick of this actor: its answer stands.
  if (picked == lastPicked && SamePosition(pickWalkerPos, *from) &&
      SamePosition(pickTargetPos, *target)) {
    // A failed search is remembered as well, so pointing at an unreachable actor does not repeat
    // the search while both stand still.
    return targetCacheValid != 0 ? picked : -1;
  }
  // Passing true makes a walker already on the target's search cell count as having reached it.
  const std::int32_t direction = PathToActor(walker, picked, true);
  lastPicked = picked;
  StorePosition(pickWalkerPos, *from);
  StorePosition(pickTargetPos, *target);
  targetCacheValid = direction >= 0 ? 1 : 0;
  return direction >= 0 ? picked : -1;
}

// Answers with the direction of the first step. pickedCell and pickedFacing are written only on
// success, so after -1 they still hold the previous pick.
std::int32_t ScriptEngine::PickCellPath(std::int32_t walker) {
  Map* map = SceneMap(*this);
  if (map == nullptr || ActorAt(walker) == nullptr || !Input.mouseMode || !Input.onScreen) {
    return -1;
  }
  const POINT p = Input.pointer;
  if (p.x < ViewRect.left || p.x >= ViewRect.right || p.y < ViewRect.top ||
      p.y >= ViewRect.bottom) {
    return -1;
  }
  const POINT m = map->ScreenToMap(p.x, p.y);
  // Picks the columns x and x + 1 whose shared edge lies nearest the pointer: map x 40 to 55 gives
  // x = 2, with the shared edge at 48.
  const std::int32_t x = actor_math::Cut((std::int64_t{m.x} - 8) / 16);
  const std::int32_t y = m.y / 16;
  // The higher of the two columns decides the height to walk at; a height of 0 or less is no goal.
  const std::int32_t z =
      std::max(map->GetTopHeight(x, y), map->GetTopHeight(actor_math::Cut(x + 1LL), y));
  if (z <= 0) return -1;
  std::int32_t facing = -1;
  std::int32_t row = y;
  std::int32_t direction = PathToCell(walker, x, row, z);
  if (direction < 0) {
    // One row lower, turning up on arrival.
    row = actor_math::Cut(y + 1LL);
    facing = 2;
    direction = PathToCell(walker, x, row, z);
  }
  if (direction >= 0) {
    pickedCell[0] = x;
    pickedCell[1] = row;
    pickedCell[2] = z;
    pickedFacing = facing;
  }
  return direction;
}
