/*
 * Gives battle effects, and units that carry an EffectMove, their position on screen over time.
 * BeginMove raises the moving flag and, by kind, prepares a starting heading, an overshooting end
 * point or a travel time. A step function then recomputes the display position from the elapsed
 * clock on each call, refreshes the grid cell, and returns true once the move is over. Start time
 * and length live in BaseTime and Interval, read either from the actor's own clock or from the
 * game's frame counter, so the setter and the step must use the same clock.
 */
#include "game/battle/effects/effect_moves.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/directions.h"
#include "game/core/base/rounding.h"
#include "game/core/base/sine_table.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"

namespace {

// Display units of a grid cell, and how close a homing move must come to arrive.
constexpr std::int32_t kCellUnits = 16;
constexpr std::int32_t kArrivalUnits = 16;
constexpr double kSineScale = 65536.0;
// The lunge sways sideways by this share of its distance.
constexpr double kLungeSway = 0.05;

// With no game the clock stands at 0, so a move both stamped and stepped that way sees no time
// pass.
std::uint32_t MoveFrameClock() {
  Game* game = Game::Instance();
  return game != nullptr ? game->frameCounterA : 0;
}

// An angle taken into 0 .. 2 pi.
double PositiveAngle(double angle) { return angle < 0 ? angle + 2 * std::numbers::pi : angle; }

// The signed remainder of 256, as a heading is kept.
std::int32_t HeadingRemainder(std::int32_t heading) { return heading % 256; }

// The mask makes 256 entries one full turn and wraps negative indices too: -1 reads entry 255.
double SineAt(std::int64_t index) {
  return SineTable[static_cast<std::size_t>(index & 255)] / kSineScale;
}

}  // namespace

// Position 47 lies in cell 2. Positions -15 to 15 all fall in cell 0, because the division drops
// the fraction. Z has no cell of its own here.
void SyncMoveCell(Actor& actor) {
  actor.X = actor.DispPosX / kCellUnits;
  actor.Y = actor.DispPosY / kCellUnits;
}

bool InterpolateMove(Actor& actor, const EffectMove& move, std::uint32_t start,
                     std::uint32_t length, std::uint32_t now) {
  // Unsigned subtraction stays right when the clock wraps. A `now` before `start` turns into a
  // huge value and ends the move.
  const std::uint32_t elapsed = now - start;
  // This also guards the division below. If the clock jumps past `length` between two calls, the
  // actor keeps its last position and is not set on the end.
  if (length == 0 || elapsed > length) return true;
  // Multiplying before dividing keeps the fraction, and 64 bits keep the product from overflowing.
  // From 100 to 40 with 64 of 256 elapsed: -60 * 64 / 256 = -15, so 85.
  const auto along = [elapsed, length](std::int32_t from, std::int32_t to) {
    const std::int64_t span = static_cast<std::int64_t>(to) - from;
    return static_cast<std::int32_t>(from + span * static_cast<std::int64_t>(elapsed) /
                                                static_cast<std::int64_t>(length));
  };
  actor.DispPosX = along(move.fromX, move.toX);
  actor.DispPosY = along(move.fromY, move.toY);
  actor.DispPosZ = along(move.fromZ, move.toZ);
  SyncMoveCell(actor);
  return false;
}

void BattleEffects::SetMoveTime(EffectActor& actor, std::int32_t frames) {
  actor.actor.BaseTime = static_cast<std::int32_t>(actor.clock);
  actor.actor.Interval = frames * 256;
}

void BattleEffects::SetMoveTimeGlobal(EffectActor& actor, std::int32_t frames) {
  SetMoveTimeGlobal(actor.actor, frames);
}

// For moves stepped by StepLinearGlobal. The length is 256 clock units per frame, as in
// SetMoveTime.
void BattleEffects::SetMoveTimeGlobal(Actor& actor, std::int32_t frames) {
  actor.BaseTime = static_cast<std::int32_t>(MoveFrameClock());
  actor.Interval = frames * 256;
}

// The meaning of `a` and `b` depends on the kind: heading choice and offset for 0, frames for 1,
// speed for 2. Kinds 0 and 2 read the from fields, so those must be filled in beforehand. Another
// kind only raises the moving flag.
void BattleEffects::BeginMove(EffectActor& actor, std::int32_t targetSlot, std::int32_t kind,
                              std::int32_t a, std::int32_t b) {
  Actor& self = actor.actor;
  EffectMove& move = actor.move;
  self.Status |= kEffectMoving;
  switch (kind) {
    case 0:
      SetMoveTime(actor, 1);
      move.fx = static_cast<float>(move.fromX);
      move.fy = static_cast<float>(move.fromY);
      // Bits 1 and 2 of `a` pick one of four headings a quarter turn apart: 0 gives 128, 2 gives
      // 64, 4 gives 0, 6 gives 192. `b` is added on top, so a = 2 with b = 10 starts at 74.
      actor.timerLength = HeadingRemainder(((-4 - (a & 6)) & 7) * 32 + b);
      break;
    case 1: {
      // Without a target unit the delta stays 0, 0, the angle is 0, and the move aims 192 units
      // along positive x.
      std::int32_t tx = self.DispPosX;
      std::int32_t ty = self.DispPosY;
      if (battle != nullptr && IsBattleSlot(targetSlot) && battle->units[targetSlot] != nullptr) {
        const Actor& target = battle->units[targetSlot]->actor.actor;
        tx = target.DispPosX;
        ty = target.DispPosY;
      }
      const double angle = std::atan2(static_cast<double>(ty - self.DispPosY),
                                      static_cast<double>(tx - self.DispPosX));
      move.toX = self.DispPosX + static_cast<std::int32_t>(kOvershootDistance * std::cos(angle));
      move.toY = self.DispPosY + static_cast<std::int32_t>(kOvershootDistance * std::sin(angle));
      SetMoveTime(actor, a);
      break;
    }
    case 2: {
      // A speed of 0 or less has no time to give: the move is over at once.
      const double distance = std::hypot(static_cast<double>(move.toX - move.fromX),
                                         static_cast<double>(move.toY - move.fromY));
      // A distance of 50 at speed 8 gives 6 frames. A distance shorter than the speed gives 0
      // frames, which also ends the move at once.
      SetMoveTime(actor, a > 0 ? static_cast<std::int32_t>(std::trunc(distance / a)) : 0);
      break;
    }
    default:
      break;
  }
}

bool BattleEffects::StepHoming(EffectActor& actor, std::int32_t speed, std::int32_t turn) {
  Actor& self = actor.actor;
  EffectMove& move = actor.move;
  const std::int32_t x = self.DispPosX;
  const std::int32_t y = self.DispPosY;
  // Arrival is a square test made before moving, so the actor stays where it is, up to 16 units
  // off on each axis. This step clears the moving flag itself; the lunge and linear steps leave it
  // set.
  if (std::abs(move.toX - x) <= kArrivalUnits && std::abs(move.toY - y) <= kArrivalUnits) {
    self.Status &= ~kEffectMoving;
    return true;
  }
  std::int32_t maxTurn = kMaxHomingTurn;
  if (self.Interval != 0) {
    const double elapsed =
        static_cast<double>(actor.clock - static_cast<std::uint32_t>(self.BaseTime));
    // The turn limit grows with time until it reaches the cap: 512 elapsed of an Interval of 256
    // with a turn of 2560 allows 20 heading units. An Interval of 0 skips the division and uses
    // the cap.
    const double allowed = elapsed / self.Interval * turn / 256.0;
    if (allowed < kMaxHomingTurn) {
      maxTurn = static_cast<std::int32_t>(std::trunc(std::max(allowed, -256.0)));
    }
  }
  const double toward = PositiveAngle(
      std::atan2(static_cast<double>(move.toY - y), static_cast<double>(move.toX - x)));
  const auto target = static_cast<std::int32_t>(std::trunc(toward * kHeadingPerRadian));
  std::int32_t heading = actor.timerLength;
  std::int32_t diff = std::abs(heading - target);
  // Takes the shorter way round the circle: heading 250 and target 10 differ by 240, which becomes
  // 16.
  if (diff > 128) diff = 256 - diff;
  if (diff <= maxTurn) {
    heading = target;
  } else {
    // Picks the side to turn to. From 250 to 10 the sum is 16, below 128, so the heading rises;
    // with a limit of 8 it goes to 258 and wraps to 2.
    const bool positive = (target - heading + 256) % 256 < 128;
    heading = HeadingRemainder(positive ? heading + maxTurn : heading - maxTurn);
  }
  actor.timerLength = heading;
  const std::int32_t h = heading >= 128 ? heading - 256 : heading;
  const double angle = h * kRadianPerHeading;
  // The float position keeps the fractions that the whole display units lose, so a speed of 128,
  // half a unit a step, still makes progress.
  move.fx += static_cast<float>(std::cos(angle) * speed / 256.0);
  move.fy += static_cast<float>(std::sin(angle) * speed / 256.0);
  const auto nx = static_cast<std::int32_t>(std::trunc(move.fx));
  const auto ny = static_cast<std::int32_t>(std::trunc(move.fy));
  self.Vec = DirectionFromDelta(nx - x, ny - y);
  self.DispPosX = nx;
  self.DispPosY = ny;
  SyncMoveCell(self);
  return false;
}

// Goes out and comes back: the reach follows a sine from entry 8 to about 120, peaking at the full
// distance halfway, while the sway runs one whole cycle and crosses zero there. For a distance of
// 200 the sway peaks at 10 units to either side.
bool BattleEffects::StepLunge(EffectActor& actor) {
  Actor& self = actor.actor;
  const EffectMove& move = actor.move;
  const std::uint32_t elapsed = actor.clock - static_cast<std::uint32_t>(self.BaseTime);
  const auto length = static_cast<std::uint32_t>(self.Interval);
  // Over at exactly `length`, one unit sooner than a linear move; a length of 0 returns here,
  // before the divisions.
  if (elapsed >= length) return true;
  const std::int64_t e = elapsed;
  const std::int64_t t = length;
  const double dx = static_cast<double>(move.toX) - move.fromX;
  const double dy = static_cast<double>(move.toY) - move.fromY;
  const double distance = std::sqrt(dx * dx + dy * dy);
  const double along = std::trunc(SineAt(e * 112 / t + 8) * distance);
  const double side = std::trunc(SineAt(e * 256 / t) * distance * kLungeSway);
  const auto h = static_cast<std::int64_t>(
      RoundHalfAway(PositiveAngle(std::atan2(dy, dx)) * kHeadingPerRadian));
  // An index 64 further on is a quarter turn, which makes the sine a cosine. The two then rotate
  // the along and side parts onto the line from start to end.
  const double c = SineAt(h + 64);
  const double s = SineAt(h);
  self.DispPosX = move.fromX + static_cast<std::int32_t>(std::trunc(c * along - s * side));
  self.DispPosY = move.fromY + static_cast<std::int32_t>(std::trunc(c * side + s * along));
  SyncMoveCell(self);
  return false;
}

bool BattleEffects::StepLinear(EffectActor& actor) {
  return InterpolateMove(actor.actor, actor.move, static_cast<std::uint32_t>(actor.actor.BaseTime),
                         static_cast<std::uint32_t>(actor.actor.Interval), actor.clock);
}

bool BattleEffects::StepLinearGlobal(EffectActor& actor) {
  return StepLinearGlobal(actor.actor, actor.move);
}

// Needs BaseTime from SetMoveTimeGlobal. A start taken from an actor's own clock would make the
// elapsed time meaningless.
bool BattleEffects::StepLinearGlobal(Actor& actor, const EffectMove& move) {
  return InterpolateMove(actor, move, static_cast<std::uint32_t>(actor.BaseTime),
                         static_cast<std::uint32_t>(actor.Interval), MoveFrameClock());
}
