#pragma once

#include <cstdint>

class SpriteEffectPool;
struct SpriteSlot;

// The motion routines of the sprite-effect pool. Each is spawned with SpriteEffectPool::Spawn
// and its four parameters; positions are screen pixels.

// Counters: p0 value, p1 chip base of the leading digit, p2 chip base of the others, p3 spacing.
std::int32_t CounterDigits(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                           std::int32_t p1, std::int32_t p2, std::int32_t p3);
// Idle until its owner sets work[3] to 0 and p0 to a value; shows it and fades it out.
std::int32_t FadingCounter(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                           std::int32_t p1, std::int32_t p2, std::int32_t p3);
// p0 index along the row, p1 chip.
std::int32_t SlidingLetter(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                           std::int32_t p1, std::int32_t p2, std::int32_t p3);

// Sparks: p0 chip, p1 count, p2 direction (+1 or -1).
std::int32_t SparkEmitter(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                          std::int32_t p1, std::int32_t p2, std::int32_t p3);
// p0, p1 velocity in 16.16 pixels a frame, p2 chip.
std::int32_t Spark(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                   std::int32_t p2, std::int32_t p3);
// p0 chip base, p1 particles a burst.
std::int32_t BurstEmitter(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                          std::int32_t p1, std::int32_t p2, std::int32_t p3);
// p0, p1 velocity in 16.16, p2 chip.
std::int32_t BurstParticle(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                           std::int32_t p1, std::int32_t p2, std::int32_t p3);
// p0 chip base of a 2 x 2 block.
std::int32_t FlashEmitter(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                          std::int32_t p1, std::int32_t p2, std::int32_t p3);
// p0 chip.
std::int32_t FlashQuarter(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                          std::int32_t p1, std::int32_t p2, std::int32_t p3);

// Hit debris: p0 chip, p1 count, p2 direction index 0..3.
std::int32_t DebrisEmitter(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                           std::int32_t p1, std::int32_t p2, std::int32_t p3);
// p0, p1 target offset in pixels, p2 chip.
std::int32_t Debris(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                    std::int32_t p2, std::int32_t p3);
// p0 chip base, p1 count, p2 direction index 0..3.
std::int32_t DebrisBurst(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                         std::int32_t p2, std::int32_t p3);
// p0, p1 target offset, p2 chip.
std::int32_t Shard(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                   std::int32_t p2, std::int32_t p3);
// p0 chip, p1 particle count; draws from the effect generator from seed 35.
std::int32_t FountainEmitter(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                             std::int32_t p1, std::int32_t p2, std::int32_t p3);
// p0 angle 0..255, p1 speed, p2 chip, p3 life in clock units.
std::int32_t FountainParticle(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                              std::int32_t p1, std::int32_t p2, std::int32_t p3);
// p0 chip, p1 angle 0..255.
std::int32_t FallingSpark(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                          std::int32_t p1, std::int32_t p2, std::int32_t p3);

// Result numbers over a unit: p0 unit slot, p1 digit chip base, p2 value.
std::int32_t DamageDigits(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                          std::int32_t p1, std::int32_t p2, std::int32_t p3);
std::int32_t DrainDigits(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                         std::int32_t p2, std::int32_t p3);
// p0 unit slot, p1 chip base of the four letters.
std::int32_t MissLetters(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                         std::int32_t p2, std::int32_t p3);
// p0 unit slot, p1 chip; the slot's spawn position is its offset from the unit.
std::int32_t PopupDigit(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                        std::int32_t p2, std::int32_t p3);
// p0 unit slot, p1 digit chip base, p2 value.
std::int32_t HealDigits(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                        std::int32_t p2, std::int32_t p3);
// p0 unit slot, p1 chip.
std::int32_t HealDigit(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0, std::int32_t p1,
                       std::int32_t p2, std::int32_t p3);

// The label chips DrainDigits puts after the number, right to left.
inline constexpr std::int32_t kDrainLabelChips[3] = {226, 225, 224};
