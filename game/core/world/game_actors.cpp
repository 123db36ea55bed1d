// The actors of the game object: placement, binding, the per-frame update of display positions
// and sort keys, and the walking, turning, falling and collision the script commands use.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/base/directions.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"

using actor_math::Cut;
using actor_math::IsActorIndex;

namespace {

// The whole of a step as a 16-bit fraction. InterpolateActor shifts right by 16 to undo this
// factor, so the two must change together.
constexpr std::int32_t kUnitTime = 65536;

// A true modulo 8: direction arithmetic may go below 0.
std::int32_t Mod8(std::int32_t v) { return ((v % 8) + 8) % 8; }

// Tested against a cell's levelMask: CanStep refuses a step up if either target cell has this bit.
constexpr std::uint16_t kBlockedCell = 0x8000;

// The cell (x, y) clamped into the map's cell bounds and then into the grid.
const MapCell& ClampedCell(const Map& map, std::int32_t x, std::int32_t y) {
  // std::clamp needs lo <= hi; bounds set from a malformed rectangle may cross.
  x = std::max(std::min(x, map.maxCellX), map.minCellX);
  y = std::max(std::min(y, map.maxCellY), map.minCellY);
  // The map's own bounds may reach outside the grid, so this second clamp is what keeps the CellAt
  // index in range.
  x = std::clamp(x, 0, kMapColumns - 1);
  y = std::clamp(y, 0, kMapRows - 1);
  return map.CellAt(x, y);
}

}  // namespace

// ---- Placement --------------------------------------------------------------------------------

void Game::SetActorPos(Actor& actor, std::int32_t x, std::int32_t y, std::int32_t z,
                       std::int32_t pattern, bool reset) {
  actor.X = x;
  actor.Y = y;
  actor.Z = z;
  // Ground equal to Z makes the actor count as standing, so StepActor starts no fall until the
  // floor is looked up again.
  actor.Ground = z;
  // Drops the cached floor position, so that UpdateFloorCache probes the floor again for the new
  // place.
  actor.ShadowBaseX = -1;
  actor.ShadowBaseY = -1;
  actor.ShadowBaseZ = -1;
  // A negative pattern keeps the present one.
  if (pattern >= 0) {
    actor.PtnNo = pattern;
    actor.DispPtnNo = pattern;
  }
  // Without reset the Old fields keep the previous cell, and InterpolateActor moves the display
  // from there to the new one over Interval. With reset the actor appears at the new place at
  // once.
  if (!reset) return;
  actor.OldX = x;
  actor.OldY = y;
  actor.OldZ = z;
  actor.OldGround = z;
  // Display positions are in pixels, 16 to a cell or level: cell 5 becomes 80.
  actor.DispPosX = Cut(std::int64_t{x} * 16);
  actor.DispPosY = Cut(std::int64_t{y} * 16);
  actor.DispPosZ = Cut(std::int64_t{z} * 16);
  actor.BaseTime = 0;
  actor.Interval = 0;
}

void Game::InitActor(Actor& actor, std::int32_t x, std::int32_t y, std::int32_t z,
                     std::int32_t pattern, std::int32_t chipLine, std::int32_t status) {
  // Sets position, pattern and timing. The chips, the cover caches and the table entry are left to
  // BindActor, so a new actor needs both calls, this one first, as in AddActor.
  SetActorPos(actor, x, y, z, pattern, true);
  for (ScriptThread& thread : actor.Script) ScriptThread::Init(&thread, 0, 0, -1);
  ScriptThread::Init(&actor.MoveScript, 0, 0, -1);
  ScriptThread::Init(&actor.EventScript, 0, 0, -1);
  actor.ChipLine = chipLine;
  actor.Status = status;
  // A negative Vec means no direction: StepActor then does not walk and DirectionStep leaves the
  // position alone.
  actor.Vec = -1;
  actor.VecZ = 0;
  actor.Blend = 0;
  actor.Color = 0;
  actor.AutoMoveFlag = 0;
  actor.ShadowPtn = 8;
  actor.TexturePtnNo = 0;
  actor.TextureChipLine = 0;
  actor.TextureBlend = 0;
  // The middle of the 256 values that SortKey has room for within one pixel row, so an actor can
  // be put in front of or behind its neighbours.
  actor.Priority = 128;
  actor.BaseTime = 0;
  actor.Interval = 0;
  actor.AnimWait = 0;
  actor.Emotion = -1;
  actor.EmotionBlend = 0;
  actor.EmotionX = 0;
  actor.EmotionY = 0;
  actor.SyncActor = -1;
  actor.SpotIntensity = 256;
  actor.SpotRadius = 256;
  actor.textureChips = nullptr;
  actor.SearchX = -1;
  actor.SearchY = -1;
  actor.SearchZ = -1;
  ResetActorMatrix(actor);
}

void Game::BindActor(std::int32_t index) {
  if (!IsActorIndex(index)) {
    ThrowDataError(static_cast<FileId>(state->ScenarioFileNo),
                   "actor index " + std::to_string(index) + " outside the actor table");
  }
  // The actor itself lives in the game state; the table holds just a pointer to it.
  Actor& actor = state->Actor[index];
  if (actors != nullptr) actors[index] = &actor;
  actor.actorChips = actorChips;
  actor.markChips = markChips;
  actor.Color = 0;
  // Only scene kind 0 gives its actors cover caches. With null pointers DrawActor makes no cover
  // rows and LookupShadowStrip returns no strip. Each bind takes new caches from the arena.
  if (sceneKind == 0) {
    actor.spriteCover = ArenaNew<SpriteCoverCache>();
    actor.shadowStrip = ArenaNew<ShadowStripCache>();
  } else {
    actor.spriteCover = nullptr;
    actor.shadowStrip = nullptr;
  }
  ResetActorLink(actor);
}

void Game::ResetActorLink(Actor& actor) {
  if (actor.spriteCover != nullptr) {
    // A key that stands for no position makes the next UpdateActorCover draw the rows and work out
    // kCovered again.
    std::fill(std::begin(actor.spriteCover->key), std::end(actor.spriteCover->key),
              kInvalidCoverKey);
  }
  if (actor.shadowStrip != nullptr) {
    for (int r = 0; r < kShadowStripEntries; ++r) {
      ShadowStripEntry& entry = actor.shadowStrip->entries[r];
      // Staggered ages make entry 0 the oldest and the last entry the youngest, so the first
      // misses fill the entries in order instead of contending for one.
      entry.age = static_cast<std::uint32_t>(kShadowStripEntries - 1 - r);
      entry.x = -1;
      entry.y = -1;
      entry.z = -1;
    }
  }
  actor.ShadowBaseX = -1;
  actor.ShadowBaseY = -1;
  actor.ShadowBaseZ = -1;
}

void Game::ResetActorLinks() {
  if (actors == nullptr) return;
  // Runs over actorCount, which also takes in actors added with keepCount, unlike the loops over
  // state->ActorCount.
  const std::int32_t count = TableCount(actorCount);
  for (std::int32_t i = 0; i < count; ++i) {
    Actor* actor = actors[i];
    if (actor != nullptr && (actor->spriteCover != nullptr || actor->shadowStrip != nullptr)) {
      ResetActorLink(*actor);
    }
  }
}

std::int32_t Game::AddActor(const ActorDescriptor& descriptor, bool keepCount) {
  // A scene with more actors than the table holds must not write past it.
  if (!IsActorIndex(actorCount)) {
    ThrowDataError(static_cast<FileId>(state->ScenarioFileNo),
                   "actor " + std::to_string(actorCount) + " beyond the actor table");
  }
  const std::int32_t index = actorCount;
  Actor& actor = state->Actor[index];
  // InitActor empties the script threads, so the descriptor's scripts can be set only after it.
  // StartMoveScript copies MoveScript and therefore has to follow that.
  InitActor(actor, descriptor.x, descriptor.y, descriptor.z, descriptor.pattern,
            descriptor.chipLine, descriptor.status);
  BindActor(index);
  ScriptThread::Init(&actor.MoveScript, descriptor.moveScript, 0, index);
  ScriptThread::Init(&actor.EventScript, descriptor.eventScript, 0, index);
  StartMoveScript(actor);
  actorCount += 1;
  // The two counts part here. Drawing goes by actorCount, while UpdateActors, FindActorAt and
  // NearestActor go by state->ActorCount, so an actor added with keepCount is drawn but not
  // updated or collided with until the state's count includes it.
  if (!keepCount) state->ActorCount = actorCount;
  // Returns the new count, so the index of the added actor is one less.
  return actorCount;
}

// A copy by value: Script[0] runs on by itself and MoveScript keeps the start state, ready for
// another start.
void Game::StartMoveScript(Actor& actor) { actor.Script[0] = actor.MoveScript; }

void Game::ResetActorMatrix(Actor& actor) {
  // The factors have 8 fraction bits, so 256 is 1.0 and this is the identity. With Origin, Vector
  // and Rotate at 0, ApplyActorMatrix then changes neither position nor pattern.
  actor.Matrix[0] = 256;
  actor.Matrix[1] = 0;
  actor.Matrix[2] = 0;
  actor.Matrix[3] = 256;
  actor.Origin[0] = 0;
  actor.Origin[1] = 0;
  actor.Vector[0] = 0;
  actor.Vector[1] = 0;
  actor.Vector[2] = 0;
  actor.Rotate = 0;
}

// ---- Flags and tables -------------------------------------------------------------------------

namespace {

// The result may also be null for a valid index, when that entry is empty, so callers test the
// pointer and not the index.
Actor* ActorAt(Actor** table, std::int32_t index) {
  if (table == nullptr || !IsActorIndex(index)) return nullptr;
  return table[index];
}

}  // namespace

void Game::SetActorFlags(std::int32_t index, std::int32_t flags) {
  Actor* actor = ActorAt(actors, index);
  if (actor == nullptr) return;
  const auto old = static_cast<std::uint32_t>(actor->Status);
  // Replaces just the low 16 bits: status 0x00030005 with flags 0x0012 becomes 0x00030012.
  const std::uint32_t now = (old & 0xFFFF0000u) | (static_cast<std::uint32_t>(flags) & 0xFFFFu);
  // Switching the transformation on or off resets the matrix, so that a newly switched-on one
  // starts from the identity and not from old values.
  if (((old ^ now) & static_cast<std::uint32_t>(ActorStatus::kTransformed)) != 0) {
    ResetActorMatrix(*actor);
  }
  actor->Status = static_cast<std::int32_t>(now);
}

void Game::ClearActorFlags(std::int32_t mask) {
  if (actors == nullptr) return;
  const std::int32_t count = TableCount(state->ActorCount);
  for (std::int32_t i = 0; i < count; ++i) {
    if (actors[i] != nullptr) actors[i]->Status &= ~mask;
  }
}

void Game::PauseActorScripts(std::int32_t index) {
  Actor* actor = ActorAt(actors, index);
  if (actor == nullptr) return;
  // Bit 2 is set on the running threads alone; MoveScript and EventScript, which serve as start
  // states, keep theirs. ResumeActorScripts clears the same bit.
  for (ScriptThread& thread : actor->Script) thread.Status |= 2;
}

void Game::ResumeActorScripts(std::int32_t index) {
  Actor* actor = ActorAt(actors, index);
  if (actor == nullptr) return;
  for (ScriptThread& thread : actor->Script) thread.Status &= ~2;
}

Actor** Game::SwapActorTable(Actor** table, std::int32_t size) {
  // The size is stored along with the table because TableCount limits the loops by it. The caller
  // gets the previous table back and has to restore it with its own size.
  actorTableSize = std::max(size, 0);
  return std::exchange(actors, table);
}

std::int32_t Game::TableCount(std::int32_t count) const {
  // Keeps a count inside the installed table: 40 actors with a table of 32 give 32, and a negative
  // count gives 0.
  return std::clamp(count, std::int32_t{0}, actorTableSize);
}

Actor** Game::SwapDrawList(Actor** table) { return std::exchange(drawList, table); }

// ---- Per-frame update -------------------------------------------------------------------------

void Game::UpdateActors() {
  if (actors == nullptr) return;
  const std::int32_t count = TableCount(state->ActorCount);
  for (std::int32_t i = 0; i < count; ++i) {
    Actor* const actor = actors[i];
    if (actor == nullptr) continue;
    // Starts each frame from the undisturbed pattern, since ApplyActorMatrix may put a turned one
    // into DispPtnNo.
    actor->DispPtnNo = actor->PtnNo;
    if ((actor->Status & ActorStatus::kNoInterpolation) == 0) {
      InterpolateActor(*actor);
    } else if ((actor->Status & ActorStatus::kSync) != 0) {
      // A SyncActor that names no actor leaves the position as it is.
      const Actor* const leader = ActorAt(actors, actor->SyncActor);
      if (leader != nullptr) {
        actor->DispPosX = leader->DispPosX;
        actor->DispPosY = leader->DispPosY;
        actor->DispPosZ = leader->DispPosZ;
      }
    }
    // The order matters: the floor is probed at the position before the transformation, and the
    // sort key is taken from the one after it.
    if ((actor->Status & ActorStatus::kShadow) != 0) UpdateFloorCache(*actor);
    if ((actor->Status & ActorStatus::kTransformed) != 0) ApplyActorMatrix(*actor);
    const std::int64_t rows = std::int64_t{actor->DispPosZ} + actor->DispPosY;
    // Row decides first, then Priority, then table index, a lower index getting the higher key.
    // For 100 pixel rows and Priority 128, actor 0 gets 3319040 and actor 1 gets 3319039. One
    // priority step is worth 129, more than an index up to 128 can take away.
    actor->SortKey = Cut((rows * 256 + actor->Priority) * 129 - i + 128);
    if ((actor->Status & ActorStatus::kKeepAnimWait) == 0) {
      actor->AnimWait = static_cast<std::int32_t>(state->Time);
    }
    // The flag holds AnimWait for one update; whoever wants to hold it longer sets it again each
    // frame.
    actor->Status &= ~ActorStatus::kKeepAnimWait;
  }
}

void Game::InterpolateActor(Actor& actor) {
  const std::uint32_t now = state->Time;
  // The unsigned difference stays right when Time wraps past its largest value.
  const std::uint32_t elapsed = now - static_cast<std::uint32_t>(actor.BaseTime);
  const auto interval = static_cast<std::uint32_t>(actor.Interval);
  // An Interval of 0 counts as done at once, which also keeps the division below from dividing by
  // zero.
  const bool done = elapsed >= interval;
  const std::int64_t t =
      done ? kUnitTime : static_cast<std::int64_t>(std::uint64_t{elapsed} * kUnitTime / interval);
  // Goes from cell to cell in pixels: from 4 to 5 at half time, t = 32768, the moved part is 8 and
  // the result 64 + 8 = 72.
  const auto follow = [t](std::int32_t from, std::int32_t to) {
    return Cut((((std::int64_t{to} - from) * t * 16) >> 16) + std::int64_t{from} * 16);
  };
  actor.DispPosX = follow(actor.OldX, actor.X);
  actor.DispPosY = follow(actor.OldY, actor.Y);
  if (actor.OldZ != actor.Z && actor.OldY == actor.Y) {
    // A purely vertical change shows at the end of the step.
    actor.DispPosZ = Cut(std::int64_t{t < kUnitTime ? actor.OldZ : actor.Z} * 16);
  } else {
    actor.DispPosZ = follow(actor.OldZ, actor.Z);
  }
  // The end of the step makes the new cell the start of the next one. Interval 0 is the sign
  // StepActor waits for before it begins another step.
  if (done) {
    actor.OldX = actor.X;
    actor.OldY = actor.Y;
    actor.OldZ = actor.Z;
    actor.OldGround = actor.Ground;
    actor.Interval = 0;
    actor.BaseTime = static_cast<std::int32_t>(now);
  }
}

void Game::UpdateFloorCache(Actor& actor) {
  if (scene == nullptr) return;
  const std::int32_t x = actor.DispPosX / 16;
  const std::int32_t y = actor.DispPosY / 16;
  // Rounds up, so an actor between two levels probes from the upper one: pixels 33 to 48 all give
  // level 3.
  const std::int32_t z = Cut((std::int64_t{actor.DispPosZ} + 15) >> 4);
  if (x == actor.ShadowBaseX && y == actor.ShadowBaseY && z == actor.ShadowBaseZ) return;
  for (std::int32_t j = 0; j < 2; ++j) {
    // Two rows of five columns, the actor's own row first. DrawShadowColumn reads the first three
    // entries of that row.
    for (std::int32_t i = 0; i < 5; ++i) {
      actor.ShadowZ[j * 5 + i] = scene->ProbeHeight(x + i, y + j, z);
    }
  }
  actor.ShadowBaseX = x;
  actor.ShadowBaseY = y;
  actor.ShadowBaseZ = z;
}

void Game::ApplyActorMatrix(Actor& actor) {
  // Products wrap in 64 bits: the 32-bit results keep exactly the bits they would have had.
  const auto mul = [](std::int32_t m, std::int64_t d) {
    return static_cast<std::uint64_t>(std::int64_t{m}) * static_cast<std::uint64_t>(d);
  };
  const auto shift8 = [](std::uint64_t v) { return static_cast<std::int64_t>(v) >> 8; };
  // The actor's height above its floor in pixels. It is added to y before the matrix and taken off
  // after it, so the point on the floor is turned and scaled while the height stays the same.
  const std::int64_t h = std::int64_t{actor.DispPosZ} - std::int64_t{actor.Ground} * 16;
  const std::int64_t dx = std::int64_t{actor.DispPosX} - actor.Origin[0];
  const std::int64_t dy = std::int64_t{actor.DispPosY} + h - actor.Origin[1];
  const std::int64_t nx = shift8(mul(actor.Matrix[0], dx) + mul(actor.Matrix[1], dy));
  const std::int64_t ny = shift8(mul(actor.Matrix[2], dx) + mul(actor.Matrix[3], dy));
  actor.DispPosX = Cut(std::int64_t{actor.Vector[0]} + nx + actor.Origin[0]);
  actor.DispPosY = Cut(std::int64_t{actor.Vector[1]} + ny - h + actor.Origin[1]);
  actor.DispPosZ = Cut(std::int64_t{actor.Vector[2]} + actor.DispPosZ);
  const auto pattern = static_cast<std::uint32_t>(actor.PtnNo);
  // Each unit of Rotate turns the pattern by two of eight directions. Just bits 1 and 2 change:
  // pattern 5 with Rotate 2 gives 9, whose bits under 6 are 0, so the result is pattern 1.
  const std::uint32_t turned = pattern + 2u * static_cast<std::uint32_t>(actor.Rotate);
  actor.DispPtnNo = static_cast<std::int32_t>((pattern & ~6u) | (turned & 6u));
}

// ---- Movement ---------------------------------------------------------------------------------

void Game::DirectionStep(Actor& actor) {
  if (actor.Vec < 0) return;
  const DirectionPair step = DirectionTable[static_cast<std::size_t>(actor.Vec & 7)];
  // Counts from the Old cell and not from X and Y, so TryTurn can try one direction after another
  // without the steps adding up.
  actor.X = Cut(std::int64_t{actor.OldX} + step.dx);
  actor.Y = Cut(std::int64_t{actor.OldY} + step.dy);
}

std::int32_t Game::StepActor(Actor& actor, std::int32_t speed) {
  // Returns 3 if no step was begun, 2 while falling or rising, 1 on landing and 0 for a walking
  // step, blocked or not.
  if (actor.Interval != 0) return 3;
  // In the air VecZ drops by one per step, so a fall gets faster, and walking waits until Z has
  // reached Ground.
  if (actor.Z != actor.Ground) {
    actor.VecZ = Cut(std::int64_t{actor.VecZ} - 1);
    ApplyFall(actor, true);
    return 2;
  }
  // Back on the floor with some speed left: the speed is cleared and the actor rests for 1024 time
  // units.
  if (actor.VecZ != 0) {
    actor.VecZ = 0;
    actor.BaseTime = static_cast<std::int32_t>(state->Time);
    actor.Interval = 1024;
    return 1;
  }
  if (actor.Vec >= 0) {
    // A blocked actor spends the step in place.
    TryTurn(actor);
    actor.BaseTime = static_cast<std::int32_t>(state->Time);
    actor.Interval = Cut(std::int64_t{speed} * 256);
    // Carries out a step up that CanStep asked for through VecZ. Untimed, so the walking interval
    // set just above stays in force.
    ApplyFall(actor, false);
    return 0;
  }
  return 3;
}

bool Game::TryTurn(Actor& actor) {
  const std::int32_t d = actor.Vec;
  if (d < 0) return false;
  const std::int32_t first = d & 7;
  // One bit per direction says which side to try first. For direction 0 with s = 1 the order is 0,
  // 7, 1, 6, 2.
  const std::int32_t s = ((actor.AutoMoveFlag >> first) & 1) != 0 ? 1 : -1;
  const std::int32_t tries[5] = {first, first - s, first + s, first - 2 * s, first + 2 * s};
  const int count = (actor.Status & ActorStatus::kNoTurn) != 0 ? 1 : 5;
  for (int n = 0; n < count; ++n) {
    actor.Vec = Mod8(tries[n]);
    DirectionStep(actor);
    // Any result but -1 blocks, the -2 for an actor at another level included. CanStep runs last
    // because success may change Ground and VecZ.
    if (FindActorAt(actor, actor.X, actor.Y, actor.Z) == -1 && CanStep(actor)) {
      RecordTurnSide(actor, actor.Vec);
      return true;
    }
  }
  // Restores the cell and the wanted direction, so that the next step tries the original way again
  // and not the last detour.
  actor.X = actor.OldX;
  actor.Y = actor.OldY;
  actor.Z = actor.OldZ;
  actor.Ground = actor.OldGround;
  actor.Vec = d;
  actor.VecZ = 0;
  return false;
}

void Game::RecordTurnSide(Actor& actor, std::int32_t direction) {
  // Just the bits under the mask are replaced; the preferred sides of the other directions stay as
  // they were.
  const TurnSide side = kTurnSideTable[direction & 7];
  actor.AutoMoveFlag = (side.value & side.mask) | (actor.AutoMoveFlag & ~std::int32_t{side.mask});
}

bool Game::CanStep(Actor& actor) {
  if (scene == nullptr) return false;
  const Map& map = *scene;
  const std::int32_t x = actor.X;
  const std::int32_t y = actor.Y;
  const std::int32_t z = actor.Z;
  const auto fail = [&] {
    RevertStep(actor, true);
    return false;
  };
  // An actor is two cells wide, x and x + 1, so x has to stay below maxCellX while y may equal
  // maxCellY.
  if (!(map.minCellX <= x && x < map.maxCellX && map.minCellY <= y && y <= map.maxCellY)) {
    return fail();
  }
  if (Map::IsEmptyCell(ClampedCell(map, x, y)) && Map::IsEmptyCell(ClampedCell(map, x + 1, y))) {
    return fail();
  }
  const auto leftMask = static_cast<std::uint32_t>(map.GetPassMask(x, y, z));
  const auto rightMask = static_cast<std::uint32_t>(map.GetPassMask(x + 1, y, z));
  // Four bits for each of the two cells. 0x77 tests the lower three of each, and 0xEE the same
  // three one place up. With left 1 and right 0, m is 0x10: the first test fails, the second
  // passes, and a step up is tried.
  const std::uint32_t m = (leftMask << 4) | rightMask;
  if ((m & 0x77u) == 0) {
    if (CheckFloor(actor)) return true;
    return fail();
  }
  if ((m & 0xEEu) == 0) {
    // A step up by one level onto the row above.
    const MapCell& left = ClampedCell(map, x, y - 1);
    const MapCell& right = ClampedCell(map, x + 1, y - 1);
    const bool inBounds = map.minCellY <= std::int64_t{y} - 1;
    const bool blocked =
        (left.levelMask & kBlockedCell) != 0 || (right.levelMask & kBlockedCell) != 0;
    if (inBounds && !blocked && !(Map::IsEmptyCell(left) && Map::IsEmptyCell(right))) {
      // Only asks for the step up. StepActor then calls ApplyFall, which moves the actor one row
      // up and one level higher.
      actor.VecZ = 1;
      return true;
    }
  }
  return fail();
}

// With revert the actor goes back to the Old cell; without it the current cell becomes the Old
// one.
void Game::RevertStep(Actor& actor, bool revert) {
  if (revert) {
    actor.X = actor.OldX;
    actor.Y = actor.OldY;
    actor.Z = actor.OldZ;
    actor.Ground = actor.OldGround;
  } else {
    actor.OldX = actor.X;
    actor.OldY = actor.Y;
    actor.OldZ = actor.Z;
    actor.OldGround = actor.Ground;
  }
}

bool Game::CheckFloor(Actor& actor) {
  if (scene == nullptr) return false;
  const std::int32_t left = scene->ProbeHeight(actor.X, actor.Y, actor.Z);
  const std::int32_t right = scene->ProbeHeight(Cut(std::int64_t{actor.X} + 1), actor.Y, actor.Z);
  // The higher of the floors under its two cells carries the actor.
  const std::int32_t f = std::max(left, right);
  // Ground is written even when the answer is no, so a caller that refuses the step has to put it
  // back, as CanStep does through RevertStep.
  actor.Ground = f;
  const std::int64_t rise = std::int64_t{actor.Z} - f;
  // Level 0 counts as no floor, and a drop of five levels or more is refused. From Z = 6 a floor
  // at 3 is a drop of 3, and the row after the drop, Y + 3, must also be inside the map.
  if (f == 0 || rise >= 5) return false;
  const std::int64_t row = actor.Y + rise;
  return scene->minCellX <= actor.X && actor.X < scene->maxCellX && scene->minCellY <= row &&
         row <= scene->maxCellY;
}

void Game::ApplyFall(Actor& actor, bool timed) {
  const std::int64_t v = actor.VecZ;
  if (v == 0) return;
  // Height and row change against each other, so Y + Z stays the same: with VecZ at -1 the actor
  // goes one level down and one row further.
  actor.Y = Cut(actor.Y - v);
  actor.Z = Cut(actor.Z + v);
  // After a rise the floor is looked up at the new place; during a fall the known Ground stays the
  // target.
  if (v > 0) CheckFloor(actor);
  const auto now = static_cast<std::int32_t>(state->Time);
  if (timed) {
    actor.BaseTime = now;
    actor.Interval = 1024;
  }
  // The fall went past the floor, so both values are taken back by the excess. From Z = 5 with
  // VecZ -3 and Ground 3, Z reaches 2 and is set to 3, and Y ends two rows further instead of
  // three.
  if (actor.Z < actor.Ground) {
    const std::int64_t d = std::int64_t{actor.Ground} - actor.Z;
    actor.Z = actor.Ground;
    actor.Y = Cut(actor.Y - d);
    if (timed) {
      actor.BaseTime = now;
      actor.Interval = Cut((4 * d / std::llabs(v)) * 256);
    }
  }
}

std::int32_t Game::FindActorAt(const Actor& actor, std::int32_t x, std::int32_t y, std::int32_t z) {
  // An actor that is not solid collides with nothing, just as the loop passes over others that are
  // not solid.
  if ((actor.Status & ActorStatus::kNotSolid) != 0 || actors == nullptr) return -1;
  const std::int32_t count = TableCount(state->ActorCount);
  for (std::int32_t i = 0; i < count; ++i) {
    const Actor* const q = actors[i];
    if (q == nullptr || q == &actor || (q->Status & ActorStatus::kNotSolid) != 0) continue;
    const std::int64_t dy = std::int64_t{y} - q->Y;
    // Two actors, each two cells wide, overlap when their X differs by at most 1. The last
    // condition asks for equal Y + Z: y = 10 at level 2 meets an actor with Y = 11 at level 1.
    if (std::llabs(std::int64_t{x} - q->X) <= 1 && std::llabs(dy) <= 3 &&
        dy == std::int64_t{q->Z} - z) {
      // The index for an actor at the same level, -2 for one at another. The first match in table
      // order ends the search.
      return q->Z == z ? i : -2;
    }
  }
  return -1;
}

std::int32_t Game::Direction(const Actor& a, const Actor& b) {
  const std::int64_t dx = std::int64_t{b.X} - a.X;
  const std::int64_t dy = std::int64_t{b.Y} - a.Y;
  // The longer axis decides: 4 toward larger X, 0 toward smaller X, 6 toward larger Y, 2 toward
  // smaller Y. Equal distances go to the Y axis, so two actors on the same spot give 6.
  if (std::llabs(dx) > std::llabs(dy)) return dx >= 0 ? 4 : 0;
  return dy >= 0 ? 6 : 2;
}

std::int32_t Game::NearestActor(std::int32_t x, std::int32_t y, std::int32_t excludeMask,
                                std::int32_t* distanceOut) {
  constexpr std::int64_t kNone = 2147483647;
  std::int64_t best = kNone;
  std::int32_t bestIndex = -1;
  if (actors != nullptr) {
    const std::int32_t count = TableCount(state->ActorCount);
    for (std::int32_t i = 0; i < count; ++i) {
      const Actor* const actor = actors[i];
      if (actor == nullptr || (actor->Status & excludeMask) != 0) continue;
      // Measures to a point 16 right of and 8 above the display position. An actor at (100, 200)
      // is at distance 0 from (116, 192).
      const std::int64_t dx = std::int64_t{actor->DispPosX} - (std::int64_t{x} - 16);
      const std::int64_t dy = std::int64_t{actor->DispPosY} - (std::int64_t{y} + 8);
      // Each square stays below 2^62 for differences below 2^31; wider ones take doubles.
      double squared = 0;
      if (std::llabs(dx) < (std::int64_t{1} << 31) && std::llabs(dy) < (std::int64_t{1} << 31)) {
        squared = static_cast<double>(static_cast<std::uint64_t>(dx * dx) +
                                      static_cast<std::uint64_t>(dy * dy));
      } else {
        squared = static_cast<double>(dx) * static_cast<double>(dx) +
                  static_cast<double>(dy) * static_cast<double>(dy);
      }
      const double root = std::sqrt(squared);
      // Capped so that the result fits the 32-bit output.
      const std::int64_t distance = root >= static_cast<double>(kNone) ? kNone : std::llround(root);
      // The strict comparison lets the lowest index win a tie, and the test of bestIndex lets in a
      // first actor even at the capped distance.
      if (bestIndex < 0 || distance < best) {
        best = distance;
        bestIndex = i;
      }
    }
  }
  // With no actor found this is 2147483647, and the returned index is -1.
  if (distanceOut != nullptr) *distanceOut = static_cast<std::int32_t>(best);
  return bestIndex;
}
