// Commands that walk actors: single steps, steering toward actors and cells, the player's keys
// and pointer, random wandering, following the leader's trail, and the timed display-position
// animations that move the drawn actor without moving it on the grid.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/core/base/directions.h"
#include "game/core/input/input_state.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/field/commands/script_op_shapes.h"
#include "game/field/commands/script_ops.h"
#include "game/field/script/script_cursor.h"
#include "game/field/script/script_engine.h"
#include "game/menus/window_manager.h"
#include "host/random.h"

namespace {

// Status bit that OpWander sets on the actor it moves.
constexpr std::int32_t kNoTurn = 0x10;
// The low four bits of the key mask, in the form DirectionFromKeys takes them.
constexpr std::uint32_t kDirectionKeys = 0xF;
constexpr KeyMask kSlowKey = KeyMask{1} << 16;
constexpr KeyMask kPickKey = KeyMask{1} << 30;
constexpr KeyMask kCellKey = KeyMask{1} << 31;
// Step states of Game::StepActor.
constexpr std::int32_t kStepBegan = 0;
// The state that OpStepCount and WanderPause wait for, with Vec at -1, before they treat the last
// step as over.
constexpr std::int32_t kStepIdle = 3;

// Half away from zero, saturated into the i32 range; NaN gives 0.
std::int32_t RoundToI32(double v) {
  // NaN fails both range comparisons below and would reach the cast, where the conversion is
  // undefined.
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  if (r <= std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  if (r >= std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

// The fraction is cut first, so the rounding has nothing left to move: -2.7 gives -2. This way the
// NaN and range handling is shared.
std::int32_t TruncToI32(double v) { return RoundToI32(std::trunc(v)); }

std::int32_t Sign(std::int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Steers toward cell (x, y) at height z; 0 on arrival, else 1.
std::int32_t HeadTo(Actor& actor, std::int64_t x, std::int64_t y, std::int64_t z) {
  // Cells are compared by row, Y + Z, because height shifts an actor up or down the rows. ty is
  // the Y that puts the actor on the target's row at its present height. For an actor at (5, 8, 0)
  // and a target (3, 6, 2), ty is 6 + 2 - 0 = 8, so the rows agree and only x is left to close.
  const std::int64_t ty = y + z - actor.Z;
  if (actor.VecZ == 0 && actor.X == x && actor.Y == ty && actor.Z == z) {
    actor.Vec = -1;
    return 0;
  }
  const std::int32_t sx = Sign(x - actor.X);
  if (actor.Y == ty) {
    // Headings run clockwise from 0 for left: 2 is up, 4 right, 6 down, and odd numbers are the
    // diagonals. Here sx of -1 gives 0 and 1 gives 4. An actor already on the right column and row
    // but at another height gets 2.
    actor.Vec = 2 * sx + 2;
  } else if (ty < actor.Y) {
    actor.Vec = sx + 2;
  } else {
    actor.Vec = 6 - sx;
  }
  return 1;
}

// ---- Steering ----

// The shape of the commands that turn actor a toward actor b: `direction` (dx, dy) picks a's
// heading from the distance to b; the result is 0 once the two stand on the same cell.
template <typename Direction>
std::uint8_t HeadTowardActor(ScriptEngine& engine, ScriptThread& thread, Direction direction) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t ia = cursor.Actor();
  const std::int32_t ib = cursor.Actor();
  if (engine.Faulted()) return 0;
  Actor* a = engine.ActorAt(ia);
  const Actor* b = engine.ActorAt(ib);
  if (a != nullptr && b != nullptr) {
    const std::int64_t dx = std::int64_t{b->X} - a->X;
    // The heading follows rows, Y + Z, while the arrival test below compares X, Y and Z one by
    // one. Two actors can therefore share a row and column and still give 1.
    const std::int64_t dy = (std::int64_t{b->Y} + b->Z) - (std::int64_t{a->Y} + a->Z);
    a->Vec = direction(dx, dy);
    engine.result = a->X == b->X && a->Y == b->Y && a->Z == b->Z ? 0 : 1;
  }
  cursor.Next();
  return 0;
}

// Only the signs count, so a target ten cells to the right and one row down asks for a diagonal
// just as one that lies exactly on it does.
std::uint8_t OpHeadToward(ScriptEngine& engine, ScriptThread& thread) {
  return HeadTowardActor(engine, thread, [](std::int64_t dx, std::int64_t dy) {
    return DirectionFromDelta(Sign(dx), Sign(dy));
  });
}

// Takes the longer axis, and a tie goes to the vertical one: (5, 2) gives 4, while (3, -3) gives
// 2. Both differences at zero give 6, so the script has to read the result to learn that the actor
// has arrived.
std::uint8_t OpHeadToward4(ScriptEngine& engine, ScriptThread& thread) {
  return HeadTowardActor(engine, thread, [](std::int64_t dx, std::int64_t dy) -> std::int32_t {
    if (std::llabs(dy) < std::llabs(dx)) return dx < 0 ? 0 : 4;
    return dy < 0 ? 2 : 6;
  });
}

std::uint8_t OpHeadToCell(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint16_t x = cursor.U16();
  const std::uint16_t y = cursor.U16();
  const std::uint16_t z = cursor.U16();
  if (engine.Faulted()) return 0;
  // If the actor does not exist, the result keeps its earlier value.
  if (Actor* actor = engine.ActorAt(index)) engine.result = HeadTo(*actor, x, y, z);
  cursor.Next();
  return 0;
}

std::uint8_t OpPathToActor(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t ia = cursor.Actor();
  const std::int32_t ib = cursor.Actor();
  if (engine.Faulted()) return 0;
  if (Actor* a = engine.ActorAt(ia)) {
    a->Vec = engine.PathToActor(ia, ib, false);
    // A negative heading means there is no step to take, and the script sees that as 0. The
    // heading is stored either way, so a following step command finds the actor told to stand.
    engine.result = a->Vec >= 0 ? 1 : 0;
  }
  cursor.Next();
  return 0;
}

// Unlike OpHeadToCell, which steers straight at its cell, this asks the path search for the next
// heading, and its coordinates are signed.
std::uint8_t OpPathToCell(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::int16_t x = cursor.S16();
  const std::int16_t y = cursor.S16();
  const std::int16_t z = cursor.S16();
  if (engine.Faulted()) return 0;
  if (Actor* actor = engine.ActorAt(index)) {
    actor->Vec = engine.PathToCell(index, x, y, z);
    engine.result = actor->Vec >= 0 ? 1 : 0;
  }
  cursor.Next();
  return 0;
}

// ---- Steps ----

std::uint8_t OpStep(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint16_t speed = cursor.U16();
  if (engine.Faulted()) return 0;
  Game* game = engine.GameObject();
  Actor* actor = engine.ActorAt(index);
  if (game != nullptr && actor != nullptr) {
    GameState& state = engine.State();
    const std::int32_t stepped = game->StepActor(*actor, speed);
    // The step state is left here for the script to read, whether or not a step began.
    state.HiddenWork[0] = stepped;
    // Only the actor the camera follows lays the trail, and only when a step begins, so repeated
    // calls during one step add no extra entries.
    if (stepped == kStepBegan && state.ScrollTarget == index) engine.PushTrail(index);
  }
  cursor.Next();
  return 0;
}

// The walking speed after the slow key and the pointer's distance from the leader; a fast or
// slow pointer walk shows its own cursor.
std::int32_t WalkSpeed(ScriptEngine& engine, Game& game, std::int32_t speed) {
  if ((Input.held & kSlowKey) != 0) return speed * 3 / 4;
  if (!Input.mouseMode || engine.walkTarget >= 0 || engine.cellWalk != 0) return speed;
  // With a speed of 100, a pointer nearer than 64 gives 200, one from 64 to 149 leaves 100, and
  // one from 150 on gives 75. Cursor 3 turns into 19 or 11 to match. Shifted cursors lie in 8 to
  // 23, outside the range tested below, so a second call does not shift them again.
  double factor = 1.0;
  std::int32_t shift = 0;
  if (Input.pointerDistance < 64) {
    factor = 2.0;
    shift = 16;
  } else if (Input.pointerDistance >= 150) {
    factor = 0.75;
    shift = 8;
  }
  // Only the eight direction cursors have fast and slow forms.
  if (game.pointerCursor >= 0 && game.pointerCursor <= 7) game.pointerCursor += shift;
  return RoundToI32(factor * speed);
}

std::uint8_t OpWalkStep(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint16_t speed = cursor.U16();
  if (engine.Faulted()) return 0;
  Game* game = engine.GameObject();
  Actor* actor = engine.ActorAt(index);
  if (game != nullptr && actor != nullptr &&
      game->StepActor(*actor, WalkSpeed(engine, *game, speed)) == kStepBegan) {
    // Bit 0 of the pattern alternates with each step begun and gives the walking motion. The
    // facing test masks the number, and the quarter turn subtracts 2, so that turn keeps the bit:
    // pattern 41 becomes 40 + 7 = 47.
    actor->PtnNo ^= 1;
    if ((actor->PtnNo & kFacingBits) != ((actor->Vec - 4) & kFacingBits)) {
      Face(*actor, actor->Vec);
    } else {
      // A quarter turn instead of turning round on the spot.
      actor->PtnNo = (actor->PtnNo & ~7) | ((actor->PtnNo - 2) & 7);
    }
    // The trail grows here without the camera test that OpStep makes, so this command suits the
    // leader that FollowTrail's actors walk behind.
    engine.PushTrail(index);
  }
  cursor.Next();
  return 0;
}

// Runs over many frames and keeps the number of steps begun at depth 0 of the thread's stack,
// where the script must have put the starting value, normally 0. With a count of 3 the value goes
// 0, 1, 2, 3, and then the command waits for the last step to finish. It stays current until Next
// is called.
std::uint8_t OpStepCount(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint8_t direction = cursor.U8();
  const std::uint16_t count = cursor.U16();
  const std::uint16_t speed = cursor.U16();
  if (engine.Faulted()) return 0;
  const std::int32_t n = engine.GetStackValue(thread, 0);
  if (engine.Faulted()) return 0;
  Game* game = engine.GameObject();
  Actor* actor = engine.ActorAt(index);
  if (game == nullptr || actor == nullptr) {
    cursor.Next();
    return 0;
  }
  // A step is still running; its time must pass before another is begun or counted.
  if (actor->Interval != 0) return 1;
  if (n < count) {
    actor->Vec = direction;
    // A step that does not begin is not counted, so an actor that cannot move tries again instead
    // of losing a step.
    if (game->StepActor(*actor, speed) != kStepBegan) return 1;
    Face(*actor, actor->Vec);
    actor->PtnNo ^= 1;
    engine.SetStackValue(thread, 0, n + 1);
    return 1;
  }
  // With no heading set, StepActor starts nothing new, and the idle state shows that the last step
  // is complete.
  actor->Vec = -1;
  if (game->StepActor(*actor, speed) != kStepIdle) return 1;
  cursor.Next();
  return 0;
}

std::uint8_t OpTryTurn(ScriptEngine& engine, ScriptThread& thread) {
  return OnActor(engine, thread, [&engine](Game& game, Actor& actor, std::int32_t) {
    engine.result = game.TryTurn(actor) ? 1 : 0;
  });
}

std::uint8_t OpDirectionStep(ScriptEngine& engine, ScriptThread& thread) {
  return OnActor(engine, thread,
                 [](Game& game, Actor& actor, std::int32_t) { game.DirectionStep(actor); });
}

// ---- Player control ----

void KeyControl(ScriptEngine& engine, Game& game, Actor& actor, std::int32_t index) {
  const KeyMask pressed = Input.pressed;
  const auto keys = static_cast<std::uint32_t>(Input.held & kDirectionKeys);
  const std::uint8_t oldCellWalk = engine.cellWalk;
  engine.walkTarget = -1;
  engine.cellWalk = 0;
  actor.Vec = DirectionFromKeys(keys);
  // With a window open nothing may be picked on the map. This comes after the walks are cleared,
  // so key input under a window still ends them.
  if (game.windowManager != nullptr && game.windowManager->OpenWindowCount() != 0) return;
  if ((pressed & kCellKey) != 0) {
    // The former state is put back before the pick, so PickCellPath can see whether a cell walk
    // was under way.
    engine.cellWalk = oldCellWalk;
    if (engine.PickCellPath(index) >= 0) engine.cellWalk = 1;
  } else if ((pressed & kPickKey) != 0 || keys == 0) {
    const std::int32_t picked = engine.PickActorPath(index);
    if (picked >= 0) {
      game.hotActor = picked;
      if ((pressed & kPickKey) != 0) engine.walkTarget = picked;
    }
  }
  // The pointer walk takes its first step on the next frame.
  if (engine.cellWalk != 0 || engine.walkTarget >= 0) actor.Vec = -1;
}

std::uint8_t OpControlActor(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  if (engine.Faulted()) return 0;
  Game* game = engine.GameObject();
  Actor* actor = engine.ActorAt(index);
  if (game == nullptr || actor == nullptr) {
    cursor.Next();
    return 0;
  }
  // Only a fresh press breaks off a pointer walk. A direction key that was already down does not.
  const bool keyPressed = (Input.pressed & (kDirectionKeys | kPickKey | kCellKey)) != 0;
  if (!keyPressed && engine.walkTarget >= 0) {
    engine.lastTouchedActor = -1;
    if (actor->Interval == 0) {
      // The path is asked for again between steps, not once at the start, so the walk keeps up
      // with a target that moves. A negative answer ends it.
      actor->Vec = engine.PathToActor(index, engine.walkTarget, true);
      if (actor->Vec < 0) engine.ResetPointerState();
    }
  } else if (!keyPressed && engine.cellWalk != 0) {
    if (actor->Interval == 0) {
      actor->Vec = engine.PathToCell(index, engine.pickedCell[0], engine.pickedCell[1],
                                     engine.pickedCell[2]);
      if (actor->Vec < 0) {
        engine.ResetPointerState();
        // The cell walk is over, and the heading chosen with the pick replaces the negative one so
        // that the actor can turn that way.
        actor->Vec = engine.pickedFacing;
      }
    }
  } else {
    KeyControl(engine, *game, *actor, index);
  }
  cursor.Next();
  return 0;
}

// ---- Display-position animations ----

// The part of the actor's timed move that has run, as the animations see it: elapsed e of d.
struct AnimationTime {
  std::int64_t e;
  std::int64_t d;
  // Lies from 0 up to but not including 1. Animating fills the struct only while elapsed is below
  // the length, so d is at least 1 and can be divided by.
  double t;
};

// False once the time is up: the display position goes back to the grid's control. The
// comparison comes first, so a zero Interval finishes at once.
bool Animating(ScriptEngine& engine, ScriptThread& thread, Actor& actor, AnimationTime& out) {
  // Unsigned subtraction stays right when the clock wraps: a base of -5 and a clock of 5 give 10.
  const std::uint32_t elapsed = static_cast<std::uint32_t>(engine.ThreadClock(thread)) -
                                static_cast<std::uint32_t>(actor.BaseTime);
  const auto length = static_cast<std::uint32_t>(actor.Interval);
  // The end itself counts as finished, so the animations do not draw t = 1; clearing the status
  // bit lets the grid position supply the final place.
  if (elapsed >= length) {
    actor.Status &= ~kScriptDisplay;
    return false;
  }
  actor.Status |= kScriptDisplay;
  out.e = elapsed;
  out.d = length;
  out.t = static_cast<double>(elapsed) / static_cast<double>(length);
  return true;
}

// The ground track is a straight line between the old and new cells, and only the height follows a
// parabola. Unlike the two display commands below, it returns 1 even when it ends.
std::uint8_t OpJumpArc(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint16_t apex = cursor.U16();
  if (engine.Faulted()) return 0;
  Actor* actor = engine.ActorAt(index);
  AnimationTime time{};
  if (actor == nullptr || !Animating(engine, thread, *actor, time)) {
    cursor.Next();
    return 1;
  }
  const double t = time.t;
  const double u = 1.0 - t;
  const double x = u * (16.0 * actor->OldX) + t * (16.0 * actor->X);
  const double row = u * (16.0 * (std::int64_t{actor->OldZ} + actor->OldY)) +
                     t * (16.0 * (std::int64_t{actor->Z} + actor->Y));
  const double z0 = 16.0 * actor->OldZ;
  const double z1 = 16.0 * actor->Z;
  const double a = 16.0 * apex;
  // An apex between the two heights has no real arc through it: the flattest one is taken.
  const double product = (z0 - a) * (z1 - a);
  // Height is z0 + d·t + e·t², with e fixed by the end height z1. Asking that the turning point
  // lie at height a leaves two roots, d = -2(z0 - a) ± 2c. For a level jump with z0 = z1 = 0 and a
  // = 32, c is 32; the plus root gives d = 128 and e = -128, which reaches 32 at t = 0.5.
  const double c = product > 0 ? std::sqrt(product) : 0.0;
  double d = -2 * (z0 - a) - 2 * c;
  double e = z1 - z0 - d;
  // The minus root holds only if its turning point falls within the jump; otherwise the plus root
  // is used. Testing e first avoids a division by zero when the curve is a straight line.
  const bool vertexInside = e != 0 && -d / (2 * e) >= 0 && -d / (2 * e) <= 1;
  if (!vertexInside || z0 == z1) {
    d = 2 * c - 2 * (z0 - a);
    e = z1 - z0 - d;
  }
  const std::int32_t z = RoundToI32(z0 + t * (d + t * e));
  actor->DispPosX = RoundToI32(x);
  actor->DispPosZ = z;
  // The row is fixed by the straight track, so the height is taken out of Y. Y + Z then stays on
  // the track however high the arc goes.
  actor->DispPosY = actor_math::Cut(std::int64_t{RoundToI32(row)} - z);
  return 1;
}

// The six operands are a start point and an end point, each as x, y, z in display pixels, not
// cells, so nothing is multiplied by 16.
std::uint8_t OpGlideDisplay(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  std::int64_t p[6];
  for (std::int64_t& v : p) v = cursor.S16();
  if (engine.Faulted()) return 0;
  Actor* actor = engine.ActorAt(index);
  AnimationTime time{};
  if (actor == nullptr || !Animating(engine, thread, *actor, time)) {
    cursor.Next();
    return 0;
  }
  const auto along = [&](std::int64_t from, std::int64_t to) {
    // Multiplying before dividing keeps the precision: from 10 to 20 with 3 of 8 elapsed gives 10
    // + 30 / 8 = 13.
    return from + (to - from) * time.e / time.d;
  };
  const std::int64_t x = along(p[0], p[3]);
  const std::int64_t z = along(p[2], p[5]);
  // The row is interpolated as a whole and Y derived from it. Rounding y and z separately could
  // make the row jitter by a pixel.
  const std::int64_t row = along(p[1] + p[2], p[4] + p[5]);
  actor->DispPosX = actor_math::Cut(x);
  actor->DispPosZ = actor_math::Cut(z);
  actor->DispPosY = actor_math::Cut(row - z);
  return 1;
}

// The nine operands are three points of x, y, z. The curve passes through the middle one instead
// of merely bending toward it.
std::uint8_t OpCurveDisplay(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  double p[9];
  for (double& v : p) v = cursor.S16();
  if (engine.Faulted()) return 0;
  Actor* actor = engine.ActorAt(index);
  AnimationTime time{};
  if (actor == nullptr || !Animating(engine, thread, *actor, time)) {
    cursor.Next();
    return 0;
  }
  const double t = time.t;
  // The parabola through P at t = 0, Q at t = 0.5 and R at t = 1.
  const auto at = [t](double pp, double q, double r) {
    // For P = 0, Q = 10 and R = 0 at t = 0.25 this gives 0.25 × (0.5 × -20 + 40) = 7.5, cut to 7.
    return TruncToI32(pp + t * (t * 2 * (pp - 2 * q + r) + (4 * q - 3 * pp - r)));
  };
  const std::int32_t x = at(p[0], p[3], p[6]);
  const std::int32_t z = at(p[2], p[5], p[8]);
  const std::int32_t row = at(p[1] + p[2], p[4] + p[5], p[7] + p[8]);
  actor->DispPosX = x;
  actor->DispPosZ = z;
  actor->DispPosY = actor_math::Cut(std::int64_t{row} - z);
  return 1;
}

// ---- Wandering ----

// The wander state kept in a stack value: phase (0 pausing, 1 walking), steps left, direction.
struct WanderState {
  std::int32_t phase;
  std::int32_t count;
  std::int32_t direction;
  // The top byte is not used for wandering but is carried along, so writing the state back leaves
  // it as it was.
  std::int32_t rest;

  // Phase is the lowest byte, then the count, then the direction: 0x00060501 means walking, 5
  // steps left, heading 6. A stack value of 0 starts as a pause with no count left, so a walk is
  // picked as soon as the actor is idle.
  static WanderState From(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return WanderState{
        static_cast<std::int32_t>(u & 0xFF), static_cast<std::int32_t>((u >> 8) & 0xFF),
        static_cast<std::int32_t>((u >> 16) & 0xFF), static_cast<std::int32_t>(u & 0xFF000000u)};
  }
  std::int32_t Value() const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(rest) |
                                     (static_cast<std::uint32_t>(direction) & 0xFF) << 16 |
                                     (static_cast<std::uint32_t>(count) & 0xFF) << 8 |
                                     (static_cast<std::uint32_t>(phase) & 0xFF));
  }
};

// Cell limits, inclusive on all four sides.
struct WanderBox {
  std::int64_t left;
  std::int64_t top;
  std::int64_t right;
  std::int64_t bottom;
};

void PickWalk(WanderState& s, const Actor& actor, const WanderBox& box) {
  // A random bit chooses the axis if the box has height, and a box without width forces the
  // vertical one.
  const bool vertical =
      ((host::NextRandom() & 0x80) != 0 && box.top != box.bottom) || box.left >= box.right;
  if (vertical && box.top >= box.bottom) {
    s.count -= 1;
    s.phase = 1;
    return;
  }
  const std::int64_t c = vertical ? actor.Y : actor.X;
  const std::int64_t lo = vertical ? box.top : box.left;
  const std::int64_t hi = vertical ? box.bottom : box.right;
  const std::int64_t mid = (lo + hi) / 2;
  // The walk heads for the farther side and covers at least about half the way there. At 4 in a
  // box from 2 to 12, mid is 7, n is (12 - 4) / 2 + 1 = 5, and the count falls between 5 and 9
  // toward the right. The added 1 keeps n from being 0 in the remainder. WanderWalk stops a walk
  // that is too long at the edge.
  const std::int64_t n = (c < mid ? hi - c : c - lo) / 2 + 1;
  s.count = actor_math::Cut(n + host::NextRandom() % n);
  if (vertical) {
    s.direction = c < mid ? 6 : 2;
  } else {
    s.direction = c < mid ? 4 : 0;
  }
  s.phase = 1;
}

void WanderPause(Game& game, Actor& actor, WanderState& s, std::int32_t speed,
                 const WanderBox& box) {
  actor.Vec = -1;
  // The last step has to run out first; until then the state is left unchanged.
  if (actor.Interval != 0 || game.StepActor(actor, speed) != kStepIdle) return;
  if (s.count > 1) {
    actor.PtnNo ^= 1;
    // The actor's own step timer measures the pause: each round flips the pattern and waits again.
    // A count of 4 gives three such rounds before a new walk is picked.
    actor.Interval = speed * 256;
    actor.BaseTime = static_cast<std::int32_t>(game.state->Time);
    s.count -= 1;
    return;
  }
  PickWalk(s, actor, box);
}

void WanderWalk(Game& game, Actor& actor, WanderState& s, std::int32_t speed,
                const WanderBox& box) {
  actor.Vec = s.direction;
  if (game.StepActor(actor, speed) != kStepBegan) return;
  Face(actor, actor.Vec);
  actor.PtnNo ^= 1;
  // Headings 0 and 4 have bit 1 clear, 2 and 6 have it set. Only the edge on the axis of travel
  // ends the walk; otherwise an actor moving along a side of the box would stop after every step.
  const bool horizontal = (s.direction & 2) == 0;
  // A step can begin and still leave the actor on its old cell, and going on in that direction
  // would gain nothing.
  const bool stuck = actor.X == actor.OldX && actor.Y == actor.OldY && actor.Z == actor.OldZ;
  const bool atEdge = horizontal ? actor.X == box.left || actor.X == box.right
                                 : actor.Y == box.top || actor.Y == box.bottom;
  const bool outside =
      actor.X < box.left || actor.X > box.right || actor.Y < box.top || actor.Y > box.bottom;
  if (outside) game.RevertStep(actor, true);
  if (stuck || atEdge || outside) s.count = 0;
  if (s.count >= 2) {
    s.count -= 1;
  } else {
    s.phase = 0;
    // The next pause lasts 4 to 7 counts, which WanderPause turns into 3 to 6 timed rounds.
    s.count = 4 + (host::NextRandom() & 3);
  }
}

// Next is not called on any path, so the command does not end by itself and the thread stays on
// it. Its whole memory between calls is the packed value at depth 0 of the stack.
std::uint8_t OpWander(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint16_t left = cursor.U16();
  const std::uint16_t top = cursor.U16();
  const std::uint16_t right = cursor.U16();
  const std::uint16_t bottom = cursor.U16();
  const std::uint16_t speed = cursor.U16();
  if (engine.Faulted()) return 0;
  WanderState s = WanderState::From(engine.GetStackValue(thread, 0));
  if (engine.Faulted()) return 0;
  Game* game = engine.GameObject();
  Actor* actor = engine.ActorAt(index);
  // A missing actor makes the command wait, not move on, and the stored state is kept.
  if (game == nullptr || actor == nullptr) return 1;
  actor->Status |= kNoTurn;
  const WanderBox box{left, top, right, bottom};
  if (s.phase == 0) {
    WanderPause(*game, *actor, s, speed, box);
  } else {
    WanderWalk(*game, *actor, s, speed, box);
  }
  engine.SetStackValue(thread, 0, s.Value());
  return 1;
}

// ---- Following ----

// The distance class of a follower k trail entries behind the match, or -1 at the goal, 4 off
// the trail.
std::int32_t FollowTrail(ScriptEngine& engine, Actor& actor) {
  constexpr std::int32_t kMask = 15;
  const auto older = [](std::int32_t i) { return (i + 1) & kMask; };
  std::int32_t i = engine.trailNewest & kMask;
  const std::int32_t oldest = engine.trailOldest & kMask;
  for (int k = 0; k < 4; ++k) {
    if (i == oldest) {
      actor.Vec = -1;
      return -1;
    }
    if (k < 3) i = older(i);
  }
  const std::int64_t ground = actor.Ground;
  // The entry is compared with the spot on the ground below the actor, so one in mid-air still
  // matches: Y 5, Z 3 and ground 1 give row 7.
  const std::int64_t row = std::int64_t{actor.Y} + actor.Z - actor.Ground;
  std::int32_t target = i;
  for (std::int32_t k = 0;; ++k) {
    // The search stops just before the oldest mark, which also ends the loop once around the ring.
    // The heading is left as it was.
    if (older(i) == oldest) return 4;
    const std::int32_t* entry = engine.trail[i];
    if (entry[0] == actor.X && entry[1] == row && entry[2] == ground) {
      const Actor* camera = engine.ActorAt(engine.State().ScrollTarget);
      const std::int32_t interval = camera != nullptr ? camera->Interval : 0;
      std::int32_t distance = 3;
      if (k <= 1) {
        // One entry behind, the class depends on the timing of the actor the camera follows: 0 if
        // its interval is 1025 or more, else 1. Without such an actor the interval counts as 0.
        distance = interval < 1025 ? 1 : 0;
      } else if (k <= 3) {
        distance = 2;
      }
      const std::int32_t* goal = engine.trail[target];
      return HeadTo(actor, goal[0], goal[1], goal[2]) == 0 ? -1 : distance;
    }
    // Remembers the entry one newer than the next to be tested, so a match steers toward the step
    // the leader took after it. A match on the first entry has itself as the goal.
    target = i;
    i = older(i);
  }
}

std::uint8_t OpFollowTrail(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  if (engine.Faulted()) return 0;
  if (Actor* actor = engine.ActorAt(index)) engine.result = FollowTrail(engine, *actor);
  cursor.Next();
  return 0;
}

}  // namespace

// These numbers have gaps, and some of them, such as 90, are used by RegisterMapOps; the two sets
// do not overlap.
void RegisterMoveOps(ScriptOpTable& table) {
  table.Set(80, &OpControlActor);
  table.Set(85, &OpHeadToward);
  table.Set(86, &OpHeadToward4);
  table.Set(95, &OpHeadToCell);
  table.Set(96, &OpStep);
  table.Set(97, &OpWalkStep);
  table.Set(98, &OpStepCount);
  table.Set(99, &OpTryTurn);
  table.Set(100, &OpDirectionStep);
  table.Set(101, &OpJumpArc);
  table.Set(103, &OpGlideDisplay);
  table.Set(104, &OpCurveDisplay);
  table.Set(105, &OpWander);
  table.Set(114, &OpPathToActor);
  table.Set(115, &OpPathToCell);
  table.Set(122, &OpFollowTrail);
}
