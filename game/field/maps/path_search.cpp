// The breadth-first path search over a 64 x 40 x 16 window around the view, stepping a probe
// actor through the game's movement rule.
#include <algorithm>
#include <cstring>
#include <new>

#include "game/core/base/arena.h"
#include "game/core/base/rounding.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/maps/path_queue.h"

namespace {

constexpr std::int32_t kWindowColumns = 64;
constexpr std::int32_t kWindowRows = 40;
constexpr std::int32_t kWindowLevels = 16;
// 64 * 40 * 16 = 40,960 nodes of 8 bytes, about 320 KB, which is why the work area lives in a
// TempBlock and not on the stack.
constexpr std::int32_t kWindowCells = kWindowColumns * kWindowRows * kWindowLevels;
// Lies above the step counts 1..63, so a blocked cell cannot be taken for a reached one, yet is
// non-zero and so refused like a visited one.
constexpr std::int16_t kActorBlocked = 64;
// The start holds 64, its neighbours 63, and an entry with 1 left is not expanded, so a walk is at
// most 63 steps long.
constexpr std::int32_t kStartSteps = 64;

}  // namespace

// A push the full ring drops leaves its node marked, so some walks may be missed.
struct Map::PathWork : PathQueue {
  PathNode nodes[kWindowCells];
  Actor probe;
};

// Index of a cell's node, or -1 outside the window, which starts 16 columns left of and 10 rows
// above the scroll cell and 8 levels below pathOriginZ. With scroll and origin 0, cell (0, 0, 0)
// gives (10 + 40 * 8) * 64 + 16 = 21136. The origin must be set before the first call of a search.
std::int32_t Map::PathIndex(std::int32_t x, std::int32_t y, std::int32_t z) const {
  const std::int64_t a = std::int64_t{x} + 16 - FloorDiv16(scrollX);
  const std::int64_t b = std::int64_t{y} + 10 - FloorDiv16(scrollY);
  const std::int64_t c = std::int64_t{z} + 8 - pathOriginZ;
  if (a < 0 || a >= kWindowColumns || b < 0 || b >= kWindowRows || c < 0 || c >= kWindowLevels) {
    return -1;
  }
  return static_cast<std::int32_t>((b + kWindowRows * c) * kWindowColumns + a);
}

void Map::MarkActorsInPath(PathWork& work) {
  const Game* game = Game::Instance();
  if (game == nullptr || game->actors == nullptr || game->state == nullptr) return;
  const std::int32_t count = std::clamp(game->state->ActorCount, 0, kMaxSceneActors);
  const std::int64_t left = FloorDiv16(scrollX) - 17;
  const std::int64_t top = FloorDiv16(scrollY) - 10;
  for (std::int32_t i = 0; i < count; ++i) {
    const Actor* actor = game->actors[i];
    if (actor == nullptr || (actor->Status & 0xA0) != 0) continue;
    // Wider than the window by what a footprint can reach into it: one column on either side and
    // two rows below.
    if (actor->X < left || actor->X >= left + 66 || actor->Y < top || actor->Y >= top + 42) {
      continue;
    }
    // An actor blocks three columns, and in each the cells (y, z), (y - 1, z + 1) and (y - 2, z +
    // 2). The walker marks its own cell too, which does no harm because the start is pushed
    // without a check.
    for (std::int32_t dx = -1; dx <= 1; ++dx) {
      for (std::int32_t k = 0; k <= 2; ++k) {
        const std::int32_t n = PathIndex(actor->X + dx, actor->Y - k, actor->Z + k);
        if (n >= 0) work.nodes[n].state = kActorBlocked;
      }
    }
  }
}

namespace {

// The first step of the walk that reached node n: the node whose state is 63.
std::int32_t FirstStep(const PathNode* nodes, std::int32_t n) {
  // Follows the parents back, so a node with state 61 goes over 62 to 63. Stopping at 63 also
  // keeps it from reading the start's parent, which is not a recorded step.
  for (std::int32_t guard = 0; guard < kStartSteps && n >= 0 && nodes[n].state < 63; ++guard) {
    n = nodes[n].parent;
  }
  return n >= 0 ? nodes[n].direction : -1;
}

// The cell a step from (x, y, z) in direction d reaches, or false when the movement rule refuses.
struct ReachedCell {
  std::int32_t x;
  std::int32_t y;
  std::int32_t z;
};

bool TryStep(Game& game, Actor& probe, std::int32_t x, std::int32_t y, std::int32_t z,
             std::int32_t d, ReachedCell& out) {
  // One probe serves the whole search, so its position is set afresh for each try.
  game.SetActorPos(probe, x, y, z, d, true);
  probe.Vec = d;
  probe.VecZ = 0;
  if (!game.TryTurn(probe)) return false;
  // A step upwards lifts the probe and moves it back by as many rows, keeping Y + Z the same.
  if (probe.VecZ > 0) {
    probe.Z += probe.VecZ;
    probe.Y -= probe.VecZ;
    game.CheckFloor(probe);
  }
  // Projects the probe onto its ground along the same Y + Z: Y 10, Z 5 over ground 3 becomes row
  // 12, level 3.
  out = ReachedCell{probe.X, probe.Y + probe.Z - probe.Ground, probe.Ground};
  return true;
}

PathQueueEntry Entry(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t d,
                     std::int32_t steps) {
  return PathQueueEntry{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                        static_cast<std::int16_t>(z), static_cast<std::uint8_t>(d),
                        static_cast<std::uint8_t>(steps)};
}

}  // namespace

// Returns the direction of the first step of a shortest walk found, or -1 when already there, when
// there is no game or when the goal is not reached.
std::int32_t Map::PathToCell(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t dir,
                             std::int32_t goalX, std::int32_t goalY, std::int32_t goalZ) {
  pathStats = PathSearchStats{};
  if (x == goalX && y == goalY && z == goalZ) return -1;
  Game* game = Game::Instance();
  if (game == nullptr) return -1;
  TempBlock block(sizeof(PathWork));
  // The parentheses matter: they zero the nodes, and state 0 means unvisited.
  auto* work = new (block.Get()) PathWork();
  game->InitActor(work->probe, 0, 0, 0, 0, 0, 49);
  pathOriginX = x;
  pathOriginY = y;
  pathOriginZ = z;
  MarkActorsInPath(*work);
  // Masking with 6 leaves an even direction, one of the four the search steps in.
  work->Push(Entry(x, y, z, dir & 6, kStartSteps));
  ++pathStats.pushed;
  // Queue entries hold 16-bit coordinates, so the goal is narrowed the same way before comparing.
  const auto gx = static_cast<std::int16_t>(goalX);
  const auto gy = static_cast<std::int16_t>(goalY);
  const auto gz = static_cast<std::int16_t>(goalZ);
  while (!work->Empty()) {
    const PathQueueEntry e = work->Pop();
    const std::int32_t parent = PathIndex(e.x, e.y, e.z);
    if (e.x == gx && e.y == gy && e.z == gz) return FirstStep(work->nodes, parent);
    const std::int32_t steps = e.steps - 1;
    if (steps <= 0) continue;
    ++pathStats.expanded;
    for (std::int32_t i = 0; i < 4; ++i) {
      // Straight on is tried first, so direction 6 tries 6, 0, 2, 4; of equally long walks the one
      // reaching a cell first keeps it.
      const std::int32_t d = (e.direction + 2 * i) & 7;
      ReachedCell to{};
      if (!TryStep(*game, work->probe, e.x, e.y, e.z, d, to)) continue;
      const std::int32_t n = PathIndex(to.x, to.y, to.z);
      if (n < 0 || work->nodes[n].state != 0) continue;
      work->nodes[n] =
          PathNode{static_cast<std::int16_t>(steps), static_cast<std::int16_t>(d), parent};
      if (work->Push(Entry(to.x, to.y, to.z, d, steps))) {
        ++pathStats.pushed;
      } else {
        ++pathStats.dropped;
      }
    }
  }
  return -1;
}

std::int32_t Map::PathToActor(std::int32_t from, std::int32_t to) {
  pathStats = PathSearchStats{};
  Game* game = Game::Instance();
  // Indexes come from scene files.
  if (game == nullptr || game->actors == nullptr || from < 0 || from >= kMaxSceneActors || to < 0 ||
      to >= kMaxSceneActors || game->actors[from] == nullptr || game->actors[to] == nullptr) {
    return -1;
  }
  const Actor& walker = *game->actors[from];
  const Actor& target = *game->actors[to];
  const std::int32_t sx = walker.X;
  // The walker's row on its ground, found as in TryStep, so that a raised walker starts from the
  // cell beneath it.
  const std::int32_t sy =
      static_cast<std::int32_t>(std::int64_t{walker.Y} + walker.Z - walker.Ground);
  const std::int32_t sz = walker.Ground;
  if (sz == target.Z) {
    // Already beside the target, the answer is the direction towards it: 2 and 6 for the row above
    // and below, 4 and 0 for two columns right and left. Overlapping it answers -1.
    if (sx == target.X) {
      if (std::int64_t{target.Y} == std::int64_t{sy} - 1) return 2;
      if (target.Y == sy) return -1;
      if (std::int64_t{target.Y} == std::int64_t{sy} + 1) return 6;
    }
    if (sy == target.Y) {
      const std::int64_t dx = std::int64_t{target.X} - sx;
      if (dx == 2) return 4;
      if (dx == -2) return 0;
      if (dx == 1 || dx == -1) return -1;
    }
  }
  return PathToActorSearch(walker, target, sx, sy, sz);
}

// Searches like PathToCell but ends at a cell beside the target, since the target's own cells are
// normally marked as blocked. Beside means one row or two columns away: a footprint is three
// columns wide, so one column away would still be inside it.
std::int32_t Map::PathToActorSearch(const Actor& walker, const Actor& target, std::int32_t sx,
                                    std::int32_t sy, std::int32_t sz) {
  Game* game = Game::Instance();
  TempBlock block(sizeof(PathWork));
  auto* work = new (block.Get()) PathWork();
  game->InitActor(work->probe, 0, 0, 0, 0, 0, 49);
  pathOriginX = sx;
  pathOriginY = sy;
  pathOriginZ = sz;
  MarkActorsInPath(*work);
  work->Push(Entry(sx, sy, sz, walker.PtnNo & 6, kStartSteps));
  ++pathStats.pushed;
  const std::int64_t tx = target.X;
  const std::int64_t ty = target.Y;
  while (!work->Empty()) {
    const PathQueueEntry e = work->Pop();
    if (e.steps < 2) continue;
    const std::int32_t parent = PathIndex(e.x, e.y, e.z);
    const std::int32_t steps = e.steps - 1;
    ++pathStats.expanded;
    for (std::int32_t i = 0; i < 4; ++i) {
      const std::int32_t d = (e.direction + 2 * i) & 7;
      ReachedCell to{};
      if (!TryStep(*game, work->probe, e.x, e.y, e.z, d, to)) continue;
      const std::int32_t n = PathIndex(to.x, to.y, to.z);
      if (n < 0 || work->nodes[n].state != 0) continue;
      // Tested when a cell is reached, not when it is popped, so the answer comes without queueing
      // the cell.
      const bool nextTo = to.z == target.Z && ((to.x == tx && (to.y == ty - 1 || to.y == ty + 1)) ||
                                               (to.y == ty && (to.x == tx - 2 || to.x == tx + 2)));
      const PathNode node{static_cast<std::int16_t>(steps), static_cast<std::int16_t>(d), parent};
      if (!nextTo) {
        work->nodes[n] = node;
        if (work->Push(Entry(to.x, to.y, to.z, d, steps))) {
          ++pathStats.pushed;
        } else {
          ++pathStats.dropped;
        }
      } else if (e.z == target.Ground) {
        work->nodes[n] = node;
        // With 63 left this is itself the first step, so its own direction answers.
        return steps < 63 ? FirstStep(work->nodes, n) : d;
      }
      // Next to the target at another level: neither marked nor queued.
    }
  }
  return -1;
}
