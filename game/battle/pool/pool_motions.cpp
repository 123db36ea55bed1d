/*
 * Moves the sprites of an effect pool: counters, sparks, debris, fountains and the numbers that
 * pop up over units. A motion is a step function that gets its slot and up to four parameters, and
 * returns 1 to go on or 0 when it is done. What must last between steps lives in the slot's step,
 * elapsed time and work words, whose meaning differs from motion to motion. Emitters hide their
 * own sprite and spawn children that run a second motion, so the parameter order of a spawn must
 * match the child's function.
 */
#include "game/battle/pool/pool_motions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "game/battle/pool/sprite_effect_pool.h"
#include "game/battle/rules/effect_random.h"
#include "game/core/base/sine_table.h"
#include "host/random.h"

namespace {

// Fades run from 0, fully shown, up to this value, at which the flights and particles count as
// gone.
constexpr std::int32_t kPoolFadeHidden = 32;

// Shared sine table in 16.16, angles 0..255.
std::int32_t PoolSine(std::int32_t angle) { return SineTable[static_cast<std::uint8_t>(angle)]; }
// A quarter turn is 64 of 256 steps. Sums past 255 are fine because PoolSine keeps the low 8 bits:
// angle 224 reads entry 288 - 256 = 32.
std::int32_t PoolCosine(std::int32_t angle) { return PoolSine(angle + 64); }
// trunc(length x the table value), toward zero as the integer division rounds.
std::int32_t PoolScaleFixed(std::int32_t length, std::int32_t fixed) {
  // The product is taken in 64 bits, and a table value of 65536 gives back the length itself.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(length) * fixed / 65536);
}

// Approximates the distance without a square root: the longer side plus half the shorter. For (30,
// 40) it gives 70 - 15 = 55, where the true length is 50.
std::int32_t PoolOctagonal(std::int32_t dx, std::int32_t dy) {
  const std::int32_t ax = std::abs(dx);
  const std::int32_t ay = std::abs(dy);
  return ax + ay - std::min(ax, ay) / 2;
}

// The quadratic through three points, evaluated at t. Callers make sure the abscissae differ.
double PoolCurve3(double t, double t0, double v0, double t1, double v1, double t2, double v2) {
  // Each term equals its own value at its own abscissa and vanishes at the other two, so the sum
  // passes through all three points.
  return v0 * (t - t1) * (t - t2) / ((t0 - t1) * (t0 - t2)) +
         v1 * (t - t0) * (t - t2) / ((t1 - t0) * (t1 - t2)) +
         v2 * (t - t0) * (t - t1) / ((t2 - t0) * (t2 - t1));
}

// Work words are integers, so the float's bits are stored unchanged. Such a word must be read back
// with PoolLoadFloat, not as a number.
void PoolStoreFloat(SpriteSlot& slot, int word, float value) {
  slot.work[word] = std::bit_cast<std::int32_t>(value);
}
float PoolLoadFloat(const SpriteSlot& slot, int word) {
  return std::bit_cast<float>(slot.work[word]);
}

// Digits least significant first; results shown as numbers are never negative.
std::uint32_t PoolMagnitude(std::int32_t value) {
  // Negating in unsigned arithmetic keeps the lowest 32-bit value defined: it becomes 2147483648
  // instead of overflowing.
  return value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

// Emitters and counters steer other slots and show nothing of their own.
void PoolHideSprite(SpriteSlot& slot) { slot.sprite->flags |= OverlaySprite::kHidden; }

void PoolShowChip(SpriteSlot& slot, std::int32_t chip) {
  slot.sprite->chip = chip;
  slot.sprite->flags &= ~OverlaySprite::kHidden;
}

void PoolSetFade(SpriteSlot& slot, std::int32_t fade) { slot.sprite->alpha = fade; }

// A child stays hidden until its own first step has placed it: a slot below its parent's runs
// only in the next update, and until then its sprite would show a stale chip.
SpriteSlot* PoolSpawnChild(SpriteEffectPool& pool, SpriteMotion motion, std::int32_t hint, float x,
                           float y, std::int32_t p0 = 0, std::int32_t p1 = 0, std::int32_t p2 = 0,
                           std::int32_t p3 = 0) {
  SpriteSlot* child = pool.Spawn(motion, hint, x, y, p0, p1, p2, p3);
  if (child != nullptr) PoolHideSprite(*child);
  return child;
}

// ---- Counters: three static digit sprites whose slots the counter keeps in work[0..2].

constexpr int kPoolCounterDigits = 3;
// work[3] of a fading counter: -1 idle, 0 asked to show p0, 1 showing.
constexpr int kPoolCounterState = 3;

// Digit 0 is the units digit at the slot's own place, and each further one stands `spacing` pixels
// to the left. After a failed spawn no more are tried, but the remaining words still get -1, so
// none keeps an old index. The digits have no motion of their own; the counter alone shows, hides
// and releases them.
bool PoolSpawnCounter(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t spacing) {
  bool all = true;
  for (int i = 0; i < kPoolCounterDigits; ++i) {
    SpriteSlot* digit = all ? PoolSpawnChild(pool, nullptr, slot.hint - i,
                                             slot.x - static_cast<float>(i * spacing), slot.y)
                            : nullptr;
    slot.work[i] = digit != nullptr ? pool.IndexOf(*digit) : -1;
    if (digit == nullptr) all = false;
  }
  return all;
}

void PoolReleaseCounter(SpriteEffectPool& pool, SpriteSlot& slot) {
  for (int i = 0; i < kPoolCounterDigits; ++i) {
    if (SpriteSlot* digit = pool.SlotAt(slot.work[i])) pool.Release(*digit);
    // Forgetting the index keeps a later call from releasing a slot that may by then belong to
    // another effect.
    slot.work[i] = -1;
  }
}

// The digit slots stay reserved, so PoolWriteCounter can show them again without spawning.
void PoolHideCounter(SpriteEffectPool& pool, const SpriteSlot& slot) {
  for (int i = 0; i < kPoolCounterDigits; ++i) {
    if (SpriteSlot* digit = pool.SlotAt(slot.work[i])) PoolHideSprite(*digit);
  }
}

// The digits of `value`, the most significant shown one from the leading base.
void PoolWriteCounter(SpriteEffectPool& pool, const SpriteSlot& slot, std::int32_t value,
                      std::int32_t leadBase, std::int32_t digitBase, std::int32_t fade) {
  std::uint32_t rest = PoolMagnitude(value);
  for (int i = 0; i < kPoolCounterDigits; ++i) {
    SpriteSlot* digit = pool.SlotAt(slot.work[i]);
    if (digit == nullptr) continue;
    // The test on i lets the value 0 show a single 0, while unused higher places stay hidden: 50
    // shows two digits and hides the third.
    if (i > 0 && rest == 0) {
      PoolHideSprite(*digit);
      continue;
    }
    const auto number = static_cast<std::int32_t>(rest % 10);
    rest /= 10;
    // The last digit that will be shown takes its chip from leadBase. For 207 that is the 2,
    // reached when the rest becomes 0; for 1234 only 234 fits, and the 2 leads because it fills
    // the last place.
    const bool leading = rest == 0 || i == kPoolCounterDigits - 1;
    PoolShowChip(*digit, (leading ? leadBase : digitBase) + number);
    PoolSetFade(*digit, fade);
  }
}

// ---- Flights along three-point curves from the start point kept in work.

// Moves the slot along the curves through (0, 0), (0.7 T, 0.8 d), (T, d) from its start and
// returns the fade of the curve (0, 0), (0.7 T, 12), (T, 32).
std::int32_t PoolFlyPath(SpriteSlot& slot, int startWord, std::int32_t dx, std::int32_t dy,
                         double flight) {
  const double t = slot.elapsed;
  const double bend = 0.7 * flight;
  // The position is worked out from the stored start and the elapsed time rather than added up, so
  // uneven steps cause no drift. Four fifths of the way is covered in the first 70 percent of the
  // time, which slows the end of the flight.
  slot.x = PoolLoadFloat(slot, startWord) +
           static_cast<float>(PoolCurve3(t, 0, 0, bend, 0.8 * dx, flight, dx));
  slot.y = PoolLoadFloat(slot, startWord + 1) +
           static_cast<float>(PoolCurve3(t, 0, 0, bend, 0.8 * dy, flight, dy));
  return static_cast<std::int32_t>(PoolCurve3(t, 0, 0, bend, 12, flight, 32));
}

// Debris and shards: 0 when the flight is over.
std::int32_t PoolStepDebris(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t dx,
                            std::int32_t dy, std::int32_t flight, std::int32_t chip) {
  // No flight time would put two points of the curves at one abscissa.
  if (flight <= 0) return 0;
  // The start has to be saved before the first PoolFlyPath call, which overwrites slot.x and
  // slot.y.
  if (slot.step == 0) {
    PoolStoreFloat(slot, 0, slot.x);
    PoolStoreFloat(slot, 1, slot.y);
    slot.step = 1;
  }
  const std::int32_t fade = PoolFlyPath(slot, 0, dx, dy, flight);
  if (fade >= kPoolFadeHidden || pool.LeavesClip(slot.x, slot.y)) return 0;
  PoolShowChip(slot, chip);
  // Early in the flight the fade curve dips slightly below zero, to about -1.5 near a sixth of the
  // time, so it is held at 0.
  PoolSetFade(slot, std::max(fade, 0));
  return 1;
}

// Start offsets by side, 0 to 3, shared by DebrisEmitter and DebrisBurst. The order must match the
// base angle tables in both.
constexpr std::int32_t kPoolDebrisOffsetX[4] = {0, 8, 16, 8};
constexpr std::int32_t kPoolDebrisOffsetY[4] = {-16, -32, -16, -8};

// ---- Numbers over a unit.

constexpr std::int32_t kPoolPopupStep = 1024;
// 18 steps of 1024 elapsed units.
constexpr std::int32_t kPoolPopupLength = 18432;
// Vertical offset at each step, negative being up: a jump to -30, back to 0 at step 8, then a
// small hop to -6 that lands at step 12.
constexpr std::int32_t kPoolPopupRise[13] = {-18, -24, -27, -30, -27, -24, -18,
                                             -10, 0,   -4,  -6,  -4,  0};
constexpr std::int32_t kPoolPopupFadeSteps = 11;

// A popup fades in: 20 at index 0, two less per step, 0 at index 10 and from then on.
std::int32_t PoolPopupFade(std::int32_t index) {
  return index < kPoolPopupFadeSteps ? 20 - 2 * index : 0;
}
// Past the table the number rests at 0. PopupDigit depends on this, as it asks for index + 1,
// which goes up to 18.
std::int32_t PoolPopupRise(std::int32_t index) { return index < 13 ? kPoolPopupRise[index] : 0; }

// Multiplying before dividing keeps the fraction: from -18 to -24 at into 512 gives -18 - 3072 /
// 1024 = -21.
std::int32_t PoolPopupBetween(std::int32_t a, std::int32_t b, std::int32_t into) {
  return a + (b - a) * into / kPoolPopupStep;
}

// A heal number lives for three segments of this length, 32256 units in all.
constexpr std::int32_t kPoolHealSegment = 10752;

// Places a number sprite over its unit; false when it has no unit to follow.
bool PoolFollowUnit(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t unit,
                    std::int32_t rise) {
  std::int32_t ux = 0;
  std::int32_t uy = 0;
  if (!pool.UnitPoint(unit, ux, uy)) return false;
  slot.x = static_cast<float>(ux + slot.work[0]);
  slot.y = static_cast<float>(uy + slot.work[1] + rise);
  return true;
}

// For number sprites the spawn position is an offset from the unit, not a map point. It must be
// saved on the first step, because PoolFollowUnit then writes the real position into slot.x and
// slot.y. FountainParticle uses the same words for its starting point.
void PoolKeepOffset(SpriteSlot& slot) {
  slot.work[0] = static_cast<std::int32_t>(slot.x);
  slot.work[1] = static_cast<std::int32_t>(slot.y);
}

}  // namespace

// Shows p0 with leading chips from p1, other chips from p2 and a digit spacing of p3. The digits
// are written again on every step, and the counter stays until it is told to finish.
std::int32_t CounterDigits(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                           std::int32_t p1, std::int32_t p2, std::int32_t p3) {
  // The digits cannot end by themselves, so they are released here before the counter's own slot
  // goes.
  if ((slot.state & SpriteSlot::kFinishing) != 0) {
    PoolReleaseCounter(pool, slot);
    return 0;
  }
  if (slot.step == 0) {
    PoolHideSprite(slot);
    slot.step = 1;
    if (!PoolSpawnCounter(pool, slot, p3)) {
      pool.Restart(slot);
      return 1;
    }
  }
  PoolWriteCounter(pool, slot, p0, p1, p2, 0);
  return 1;
}

// Takes the same parameters as CounterDigits but shows nothing until work[3] is set to 0 from
// outside. It then shows p0, holds it, fades it out and goes idle again with its digit slots kept
// for the next request.
std::int32_t FadingCounter(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                           std::int32_t p1, std::int32_t p2, std::int32_t p3) {
  constexpr std::uint32_t kShowFor = 11520;
  constexpr std::uint32_t kFadeFor = 5120;
  if ((slot.state & SpriteSlot::kFinishing) != 0) {
    PoolReleaseCounter(pool, slot);
    return 0;
  }
  if (slot.step == 0) {
    PoolHideSprite(slot);
    slot.step = 1;
    slot.work[kPoolCounterState] = -1;
    if (!PoolSpawnCounter(pool, slot, p3)) pool.Restart(slot);
    return 1;
  }
  switch (slot.work[kPoolCounterState]) {
    case 0:
      PoolWriteCounter(pool, slot, p0, p1, p2, 0);
      // The hold and the fade are timed from this moment; time spent idle must not count.
      pool.RestartTimer(slot);
      slot.work[kPoolCounterState] = 1;
      break;
    case 1:
      if (slot.elapsed >= kShowFor) {
        // The fade covers 5120 units after the hold: at 14080 it is 2560 * 32 / 5120 = 16, and at
        // 16640 it reaches 32, where the digits are hidden.
        const auto fade = static_cast<std::int32_t>((slot.elapsed - kShowFor) * 32 / kFadeFor);
        if (fade > 31) {
          PoolHideCounter(pool, slot);
          slot.work[kPoolCounterState] = -1;
        } else {
          for (int i = 0; i < kPoolCounterDigits; ++i) {
            if (SpriteSlot* digit = pool.SlotAt(slot.work[i])) PoolSetFade(*digit, fade);
          }
        }
      }
      break;
    default:
      break;
  }
  return 1;
}

// Fades a letter in at its start and then slides it 16 * p0 pixels sideways, so p0 = 3 ends 48
// pixels to the right. It never returns 0: the letter stays at its target.
std::int32_t SlidingLetter(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                           std::int32_t p1, std::int32_t, std::int32_t) {
  constexpr std::uint32_t kSlideFor = 2560;
  switch (slot.step) {
    case 0:
      PoolStoreFloat(slot, 0, slot.x);
      PoolStoreFloat(slot, 1, slot.x + static_cast<float>(16 * p0));
      PoolShowChip(slot, p1);
      PoolSetFade(slot, kPoolFadeHidden);
      slot.step = 1;
      break;
    case 1:
      if (slot.elapsed >= kSlideFor) {
        PoolSetFade(slot, 0);
        // The slide reads elapsed as time since its own start, so the timing begins anew here,
        // before the step changes.
        pool.Restart(slot);
        slot.step = 2;
      } else {
        // 2560 / 80 is 32, so the fade falls from 32 to 0 exactly over this phase; at 1280 it is
        // 16.
        PoolSetFade(slot, kPoolFadeHidden - static_cast<std::int32_t>(slot.elapsed / 80));
      }
      break;
    default: {
      const float from = PoolLoadFloat(slot, 0);
      const float to = PoolLoadFloat(slot, 1);
      // Capping the time holds the letter at `to` once the slide is over.
      const std::uint32_t t = std::min(slot.elapsed, kSlideFor);
      slot.x = from + (to - from) * static_cast<float>(t) / static_cast<float>(kSlideFor);
      break;
    }
  }
  return 1;
}

// Spawns p1 sparks, one per step, with chip p0. The factor p2 scales and can mirror their sideways
// speed.
std::int32_t SparkEmitter(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                          std::int32_t p1, std::int32_t p2, std::int32_t) {
  PoolHideSprite(slot);
  if (slot.step >= p1) return 0;
  const float x = slot.x + static_cast<float>(host::NextRandom() % 16);
  const float y = slot.y + static_cast<float>(host::NextRandom() % 16 - 8);
  const double speed = (host::NextRandom() % 600) * 0.01 + 2;
  const double angle = (140 + host::NextRandom() % 60) * std::numbers::pi / 180;
  // Between 140 and 199 degrees the cosine is negative, so a positive p2 sends the sparks left and
  // a negative one right. Velocities are pixels per step in 16.16.
  const auto vx = static_cast<std::int32_t>(speed * std::cos(angle) * p2 * 65536);
  const auto vy = static_cast<std::int32_t>(-speed * std::sin(angle) * 65536);
  PoolSpawnChild(pool, Spark, slot.hint, x, y, vx, vy, p0);
  if (++slot.step >= p1) return 0;
  pool.Wait(slot, 1);
  return 1;
}

std::int32_t Spark(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                   std::int32_t p2, std::int32_t) {
  if (slot.step == 0) {
    // The running velocity is kept in work because p0 must remain the starting speed, which the
    // fade is measured against.
    slot.work[0] = p0;
    slot.work[1] = p1;
    slot.step = 1;
  }
  std::int32_t vx = slot.work[0];
  std::int32_t vy = slot.work[1];
  slot.x += static_cast<float>(vx / 65536.0);
  slot.y += static_cast<float>(vy / 65536.0);
  // Sideways speed drops by a twentieth per step and the fade follows that loss: at half of p0 it
  // is 25 - 20 = 5. Downward speed grows by 2621 / 65536, about 0.04 pixels per step.
  vx -= static_cast<std::int32_t>(vx * 0.05);
  vy += 2621;
  slot.work[0] = vx;
  slot.work[1] = vy;
  if (pool.LeavesClip(slot.x, slot.y)) return 0;
  // A spark spawned without sideways speed has nothing to fade by.
  const std::int32_t fade =
      p0 == 0
          ? 0
          : std::max(static_cast<std::int32_t>((p0 - static_cast<double>(vx)) * 32 * 1.6 / p0) - 20,
                     0);
  if (fade >= kPoolFadeHidden) return 0;
  PoolShowChip(slot, p2);
  PoolSetFade(slot, fade);
  return 1;
}

// Throws two volleys of p1 particles, the second after a wait of 5, in random directions out of
// 32.
std::int32_t BurstEmitter(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                          std::int32_t p1, std::int32_t, std::int32_t) {
  PoolHideSprite(slot);
  for (std::int32_t i = 0; i < p1; ++i) {
    const std::int32_t index = host::NextRandom() % 32;
    const double speed = (host::NextRandom() % 400) * 0.01 + 2;
    const double angle = index * std::numbers::pi / 16;
    const auto vx = static_cast<std::int32_t>(speed * std::cos(angle) * 65536);
    const auto vy = static_cast<std::int32_t>(-speed * std::sin(angle) * 65536);
    // Sixteen chips serve 32 directions, so opposite ones share a chip: indices 3 and 19 both use
    // p0 + 3.
    PoolSpawnChild(pool, BurstParticle, slot.hint, slot.x, slot.y, vx, vy, p0 + index % 16);
  }
  if (++slot.step >= 2) return 0;
  pool.Wait(slot, 5);
  return 1;
}

std::int32_t BurstParticle(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                           std::int32_t p1, std::int32_t p2, std::int32_t) {
  // The first step only shows the particle at its spawn point; movement starts with the next one.
  if (slot.step == 0) {
    slot.work[0] = p0;
    slot.work[1] = p1;
    PoolShowChip(slot, p2);
    PoolSetFade(slot, 0);
    slot.step = 1;
    return 1;
  }
  std::int32_t vx = slot.work[0];
  std::int32_t vy = slot.work[1];
  slot.x += static_cast<float>(vx / 65536.0);
  slot.y += static_cast<float>(vy / 65536.0);
  vx -= static_cast<std::int32_t>(vx * 0.02);
  vy -= static_cast<std::int32_t>(vy * 0.02);
  slot.work[0] = vx;
  slot.work[1] = vy;
  if (pool.LeavesClip(slot.x, slot.y)) return 0;
  if (slot.elapsed > 1535) {
    // Fading starts at 1536 units with 6 * 3 - 15 = 3 and rises by 3 every 256 units. It is 30 at
    // 3840, and the 33 at 4096 ends the particle.
    const auto fade = static_cast<std::int32_t>(slot.elapsed / 256) * 3 - 15;
    if (fade > 31) return 0;
    PoolSetFade(slot, std::max(fade, 0));
  }
  return 1;
}

std::int32_t FlashEmitter(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t,
                          std::int32_t, std::int32_t) {
  constexpr float kCornerX[4] = {-8, 8, -8, 8};
  constexpr float kCornerY[4] = {-8, -8, 8, 8};
  // The quarters take a block of two by two chips from a sheet with 16 chips per row.
  constexpr std::int32_t kCornerChip[4] = {0, 1, 16, 17};
  PoolHideSprite(slot);
  SpriteSlot* made[4] = {};
  for (int i = 0; i < 4; ++i) {
    made[i] = PoolSpawnChild(pool, FlashQuarter, slot.hint, slot.x + kCornerX[i],
                             slot.y + kCornerY[i], p0 + kCornerChip[i]);
    if (made[i] == nullptr) {
      // Part of a flash is no flash.
      for (int j = 0; j < i; ++j) pool.Release(*made[j]);
      break;
    }
  }
  return 0;
}

std::int32_t FlashQuarter(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t,
                          std::int32_t, std::int32_t) {
  constexpr std::int32_t kFlashSteps = 8;
  if (slot.step >= kFlashSteps) return 0;
  // Each picture of the flash is two chips wide, so the next one starts two chips on. The fade
  // climbs by 4 a step and is 28 on the last of the eight.
  PoolShowChip(slot, p0 + 2 * slot.step);
  PoolSetFade(slot, 4 * slot.step);
  ++slot.step;
  pool.Wait(slot, 3);
  return 1;
}

// Throws p1 pieces one per step with base chip p0, away from the side given by the low two bits of
// p2.
std::int32_t DebrisEmitter(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                           std::int32_t p1, std::int32_t p2, std::int32_t) {
  constexpr std::int32_t kBaseAngle[4] = {240, 168, 96, 40};
  PoolHideSprite(slot);
  if (slot.step >= p1) return 0;
  const std::int32_t side = p2 & 3;
  // Each side covers 48 of the 256 angle steps. Side 0 runs from 240 to 287, which wraps to 31 and
  // so centres on angle 0.
  const std::int32_t angle = kBaseAngle[side] + host::NextRandom() % 48;
  const std::int32_t length = host::NextRandom() % 24 + 24;
  const std::int32_t dx = PoolScaleFixed(length, PoolCosine(angle));
  // Screen y grows downward, hence the minus: a positive sine throws the piece up.
  const std::int32_t dy = -PoolScaleFixed(length, PoolSine(angle));
  const float x =
      slot.x + static_cast<float>(host::NextRandom() % 8 + kPoolDebrisOffsetX[side] - 4);
  const float y =
      slot.y + static_cast<float>(host::NextRandom() % 8 + kPoolDebrisOffsetY[side] - 4);
  PoolSpawnChild(pool, Debris, slot.hint, x, y, dx, dy, p0);
  if (++slot.step >= p1) return 0;
  pool.Wait(slot, 1);
  return 1;
}

std::int32_t Debris(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                    std::int32_t p2, std::int32_t) {
  // The chip alternates with its neighbour every 1024 units.
  const std::int32_t chip = (slot.elapsed & 0x400) != 0 ? p2 ^ 1 : p2;
  // A piece flies 256 units per pixel of distance: (30, -40) counts as 55 pixels and takes 14080.
  return PoolStepDebris(pool, slot, p0, p1, PoolOctagonal(p0, p1) * 256, chip);
}

// Unlike DebrisEmitter it throws all p1 pieces in one step, over a wider angle of 96 steps and to
// a greater length of 56 to 103 pixels.
std::int32_t DebrisBurst(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                         std::int32_t p2, std::int32_t) {
  constexpr std::int32_t kBaseAngle[4] = {208, 144, 80, 16};
  PoolHideSprite(slot);
  const std::int32_t side = p2 & 3;
  for (std::int32_t i = 0; i < p1; ++i) {
    const std::int32_t angle = kBaseAngle[side] + host::NextRandom() % 96;
    const std::int32_t length = host::NextRandom() % 48 + 56;
    // One of 16 chips is picked by direction, and opposite directions share it: angle 208 gives 26
    // - 16 = 10, the same as angle 80.
    const std::int32_t chip = p0 + ((angle >> 3) & 31) - ((angle & 0x80) != 0 ? 16 : 0);
    PoolSpawnChild(pool, Shard, slot.hint, slot.x + static_cast<float>(kPoolDebrisOffsetX[side]),
                   slot.y + static_cast<float>(kPoolDebrisOffsetY[side]),
                   PoolScaleFixed(length, PoolCosine(angle)),
                   -PoolScaleFixed(length, PoolSine(angle)), chip);
  }
  return 0;
}

std::int32_t Shard(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                   std::int32_t p2, std::int32_t) {
  const std::int32_t chip = slot.elapsed > 1791 ? p2 + 16 : p2;
  // Shards take 0.4 of the time debris needs for the same way: (60, -80) counts as 110 pixels,
  // giving 44 * 256 = 11264 units. The product is cut to a whole number before it is scaled.
  const auto flight = static_cast<std::int32_t>(0.4 * PoolOctagonal(p0, p1)) * 256;
  return PoolStepDebris(pool, slot, p0, p1, flight, chip);
}

// Spawns p1 particles, 8 per step, and keeps the count so far in work[0], which must be 0 when the
// motion starts.
std::int32_t FountainEmitter(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                             std::int32_t p1, std::int32_t, std::int32_t) {
  constexpr int kPerFrame = 8;
  if (slot.step == 0) {
    PoolHideSprite(slot);
    // The same fountain every time, whatever drew numbers before.
    EffectRandomSeed = 35;
    slot.step = 1;
  }
  std::int32_t made = slot.work[0];
  for (int i = 0; i < kPerFrame && made < p1; ++i, ++made) {
    // These draws come from the seeded generator, not from host::NextRandom, so their order and
    // number are part of the picture: an added or swapped draw changes the whole fountain.
    const std::int32_t angle = NextRandom() % 256;
    const std::int32_t speed = NextRandom() % 48 + 24;
    const std::int32_t life = NextRandom() % 15 + 15;
    const float y = slot.y + static_cast<float>((NextRandom() & 7) - 4);
    const float x = slot.x + static_cast<float>((NextRandom() & 7) + 4);
    // Particles 0, 3, 6 and so on take the second chip.
    const std::int32_t chip = made % 3 == 0 ? p0 + 1 : p0;
    PoolSpawnChild(pool, FountainParticle, slot.hint, x, y, angle, speed, chip, life * 256);
  }
  slot.work[0] = made;
  if (made >= p1) return 0;
  pool.Wait(slot, 1);
  return 1;
}

// Sends a particle out at angle p0 over a distance of p1 within a life of p3 units, drawn with
// chip p2.
std::int32_t FountainParticle(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                              std::int32_t p1, std::int32_t p2, std::int32_t p3) {
  // A particle without a life has no curve to follow.
  if (p3 <= 0) return 0;
  if (slot.step == 0) {
    PoolKeepOffset(slot);
    PoolShowChip(slot, p2);
    slot.step = 1;
  }
  const double t = slot.elapsed;
  const double life = p3;
  const double half = life / 2;
  // h is the share of the distance covered, f the share of the fade, and z the height above the
  // floor. With p1 = 48 the height starts at 24, is 16 + 24 = 40 at half life and 0 at the end.
  const double h = PoolCurve3(t, 0, 0, half, static_cast<double>(0.8f), life, 1);
  const double f = PoolCurve3(t, 0, 0, half, static_cast<double>(0.3f), life, 1);
  const double z = PoolCurve3(t, 0, 24, half, p1 / 3 + 24, life, 0);
  const double speed = p1;
  const std::int32_t x =
      slot.work[0] + static_cast<std::int32_t>(speed * (PoolCosine(p0) / 65536.0) * h);
  const std::int32_t y = slot.work[1] - static_cast<std::int32_t>(z) +
                         static_cast<std::int32_t>(speed * (PoolSine(p0) / 65536.0) * h);
  slot.x = static_cast<float>(x);
  slot.y = static_cast<float>(y);
  if (pool.PointOutside(x, y)) return 0;
  const auto fade = static_cast<std::int32_t>(f * 32);
  // At the end of its life f reaches 1 and the fade 32, which ends the particle.
  if (fade >= kPoolFadeHidden) return 0;
  PoolSetFade(slot, std::max(fade, 0));
  return 1;
}

// Flies along a curve around angle p1 and plays seven chips from p0. The way is drawn once and
// kept in work[0..1], the start point in work[2..3].
std::int32_t FallingSpark(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                          std::int32_t p1, std::int32_t, std::int32_t) {
  constexpr std::int32_t kChips = 7;
  if (slot.step == 0) {
    const std::int32_t speed = host::NextRandom() % 8 + 24;
    const std::int32_t angle = p1 + host::NextRandom() % 16 - 8;
    const float x = slot.x + static_cast<float>(host::NextRandom() % 24 - 4);
    const float y = slot.y + static_cast<float>(host::NextRandom() % 24 - 20);
    slot.work[0] = PoolScaleFixed(speed, PoolCosine(angle));
    // The sine is not negated here, so a positive one leads downward.
    slot.work[1] = PoolScaleFixed(speed, PoolSine(angle));
    PoolStoreFloat(slot, 2, x);
    PoolStoreFloat(slot, 3, y);
    slot.step = 1;
  }
  const std::int32_t flight = 2 * PoolOctagonal(slot.work[0], slot.work[1]) * 256;
  if (flight <= 0) return 0;
  PoolFlyPath(slot, 2, slot.work[0], slot.work[1], flight);
  const auto chip = static_cast<std::int32_t>(slot.elapsed / 1024);
  // The chips run out at 7 * 1024 = 7168 units, and that ends the spark before its flight is
  // complete.
  if (chip >= kChips || pool.LeavesClip(slot.x, slot.y)) return 0;
  PoolShowChip(slot, p0 + chip);
  return 1;
}

// Spawns the digits of p2 over unit p0 one at a time from the units place, so they pop up one
// after another. For 207 that is 7 at x 8, 0 at x 1 and 2 at x -6.
std::int32_t DamageDigits(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                          std::int32_t p1, std::int32_t p2, std::int32_t) {
  PoolHideSprite(slot);
  std::uint32_t rest = PoolMagnitude(p2);
  for (std::int32_t i = 0; i < slot.step; ++i) rest /= 10;
  const auto digit = static_cast<std::int32_t>(rest % 10);
  PoolSpawnChild(pool, PopupDigit, slot.hint, static_cast<float>(8 - 7 * slot.step), 0, p0,
                 p1 + digit);
  ++slot.step;
  // The check comes after the spawn, so the value 0 still shows one digit.
  if (rest / 10 == 0) return 0;
  pool.Wait(slot, 4);
  return 1;
}

// Spawns the whole number and its three label sprites in one step, working leftward. For 45 the
// digits stand at 16 and 9, the label at 1, -7 and -14.
std::int32_t DrainDigits(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                         std::int32_t p2, std::int32_t) {
  constexpr std::int32_t kLabelSteps[3] = {8, 8, 7};
  PoolHideSprite(slot);
  std::uint32_t rest = PoolMagnitude(p2);
  std::int32_t x = 16;
  for (;;) {
    PoolSpawnChild(pool, PopupDigit, slot.hint, static_cast<float>(x), 0, p0,
                   p1 + static_cast<std::int32_t>(rest % 10));
    rest /= 10;
    if (rest == 0) break;
    x -= 7;
  }
  for (int i = 0; i < 3; ++i) {
    x -= kLabelSteps[i];
    PoolSpawnChild(pool, PopupDigit, slot.hint, static_cast<float>(x), 0, p0, kDrainLabelChips[i]);
  }
  return 0;
}

// Spawns four letters from the last to the first, with a wait of 2 between them: step 0 puts chip
// p1 + 3 at x 19.
std::int32_t MissLetters(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                         std::int32_t, std::int32_t) {
  constexpr std::int32_t kLetterX[4] = {19, 14, 9, 5};
  PoolHideSprite(slot);
  if (slot.step >= 4) return 0;
  PoolSpawnChild(pool, PopupDigit, slot.hint, static_cast<float>(kLetterX[slot.step]), 0, p0,
                 p1 + 3 - slot.step);
  if (++slot.step >= 4) return 0;
  pool.Wait(slot, 2);
  return 1;
}

std::int32_t PopupDigit(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                        std::int32_t, std::int32_t) {
  if (slot.step == 0) {
    PoolKeepOffset(slot);
    slot.sprite->chip = p1;
    slot.step = 1;
  }
  if (slot.elapsed >= static_cast<std::uint32_t>(kPoolPopupLength)) return 0;
  const auto t = static_cast<std::int32_t>(slot.elapsed);
  const std::int32_t index = t / kPoolPopupStep;
  const std::int32_t into = t % kPoolPopupStep;
  // At 1536 units the index is 1 and `into` 512, so the rise lies between -24 and -27 and comes to
  // -25, while the fade is 17.
  const std::int32_t rise = PoolPopupBetween(PoolPopupRise(index), PoolPopupRise(index + 1), into);
  const std::int32_t fade = PoolPopupBetween(PoolPopupFade(index), PoolPopupFade(index + 1), into);
  // Out of view the number hides and keeps its time, so it ends with the others.
  if (!PoolFollowUnit(pool, slot, p0, rise) || pool.LeavesClip(slot.x, slot.y)) {
    PoolHideSprite(slot);
    return 1;
  }
  PoolShowChip(slot, p1);
  PoolSetFade(slot, fade);
  return 1;
}

std::int32_t HealDigits(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                        std::int32_t p2, std::int32_t) {
  PoolHideSprite(slot);
  std::uint32_t rest = PoolMagnitude(p2);
  // Numbers from 100 up start 3 pixels further right to stay centred: 250 puts its digits at 11, 4
  // and -3.
  const std::int32_t first = p2 < 100 ? 8 : 11;
  std::int32_t number = 0;
  do {
    PoolSpawnChild(pool, HealDigit, slot.hint, static_cast<float>(first - 7 * number), 0, p0,
                   p1 + static_cast<std::int32_t>(rest % 10));
    rest /= 10;
    ++number;
  } while (rest != 0);
  return 0;
}

std::int32_t HealDigit(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                       std::int32_t, std::int32_t) {
  if (slot.step == 0) {
    PoolKeepOffset(slot);
    slot.step = 1;
  }
  // Capping before the cast keeps a very long time from turning negative and passing the end test.
  const auto t = static_cast<std::int32_t>(std::min<std::uint32_t>(slot.elapsed, 0x7FFFFFFF));
  if (t >= 3 * kPoolHealSegment) return 0;
  std::int32_t rise = -28;
  std::int32_t fade = kPoolFadeHidden;
  if (t < kPoolHealSegment) {
    rise = -6 - 14 * t / kPoolHealSegment;
    fade = 0;
  } else if (t < 2 * kPoolHealSegment) {
    // The first segment rises from -6 to -20 fully shown; this one goes on to -28 while fading
    // out. Halfway, at 16128, the rise is -24 and the fade 16. In the third the number stays faded
    // at -28.
    rise = -20 - 8 * (t - kPoolHealSegment) / kPoolHealSegment;
    fade = 32 * (t - kPoolHealSegment) / kPoolHealSegment;
  }
  // Unlike PopupDigit, a heal digit ends for good once its unit is gone or it leaves the view.
  if (!PoolFollowUnit(pool, slot, p0, rise) || pool.LeavesClip(slot.x, slot.y)) return 0;
  PoolShowChip(slot, p1);
  PoolSetFade(slot, fade);
  return 1;
}
