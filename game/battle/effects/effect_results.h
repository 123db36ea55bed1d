#pragma once

#include <cstdint>

class Battle;
class BattleEffects;
class BattleUnit;
struct EffectActor;

// What an action does to its targets once an effect reaches them: whether it hits, how much
// it deals after the target's affinities and state, and whether a status takes. Units are
// named by battle slot; magic by its record number. Every draw comes from the game's
// generator (host::NextRandom), in the order each rule states.

// RollStatus answers.
inline constexpr std::int32_t kStatusTaken = 1;
inline constexpr std::int32_t kStatusResisted = -1;
inline constexpr std::int32_t kStatusAlreadySet = -3;

// The damage `amount` of `user`'s action `magic` comes to on `target`: magic-proof targets
// take nothing from magic, then the element affinity, defending, the softening of a lethal
// blow on a party member, a minimum of 1, an evasive target's dodge and a cap of 999.
std::int32_t ApplyDamageRules(Battle& battle, std::int32_t user, std::int32_t target,
                              std::int32_t magic, std::int32_t amount);

// True when `user`'s action `magic` hits `target`. A negative `reach` takes the action's own
// reach and area.
bool RollHit(Battle& battle, std::int32_t user, std::int32_t target, std::int32_t magic,
             std::int32_t reach);

// Whether the status `statusBit` (a unit flag) that `user`'s action `magic` causes takes on
// `target`: kStatusTaken, kStatusResisted, or kStatusAlreadySet before anything is drawn.
// `mode` is the effect's amount mode (0 a plain use, 1 an item, 2 a weapon's added effect).
std::int32_t RollStatus(Battle& battle, std::int32_t user, std::int32_t target, std::int32_t mode,
                        std::int32_t magic, std::uint32_t statusBit);

// Pushes the unit in `unitSlot` up to `strength` cells away from the unit in `fromSlot`.
void Knockback(Battle& battle, std::int32_t fromSlot, std::int32_t unitSlot, std::int32_t strength);

// Asks for step `step` of `steps` of a colour ramp from `from` to `to` on the unit, with
// `priority` and `length` frames; false once the step has passed the end of the ramp. Colours
// are three 5-bit components in bits 0..14 and an intensity in bits 16..31.
bool FadeUnitColour(BattleUnit& unit, std::uint32_t from, std::uint32_t to, std::int32_t steps,
                    std::int32_t step, std::int32_t priority, std::int32_t length);

// ---- Showing results. The engine's battle supplies the units and the sprite pool; without a
// pool the numbers are not shown and the amounts still apply.

// The result of `actor`'s action on `targetSlot`: `amount`, or, when negative, the action's own
// amount after the damage rules, divided by `divisor`, handed to a result display that applies
// it and plays the target's reaction. With every display busy the amount applies at once (and
// a unit it brings to 0 HP falls) without the reaction. Fallen and absent targets get nothing.
void ShowResult(BattleEffects& effects, const EffectActor& actor, std::int32_t targetSlot,
                std::int32_t divisor, std::int32_t amount);

// The target loses `amount` HP with its gauge, number and flash; a hold on it breaks.
void DealDamage(BattleEffects& effects, std::int32_t targetSlot, std::int32_t amount);

// The target gains `amount` HP (negative: the action's own amount) and shows what it gained;
// false for a fallen or absent target.
bool HealHp(BattleEffects& effects, const EffectActor& actor, std::int32_t targetSlot,
            std::int32_t amount);

// The target gains the action's amount of MP and shows what it gained.
void RestoreMp(BattleEffects& effects, const EffectActor& actor, std::int32_t targetSlot);

// The target loses `amount` MP and shows it as drained.
void DrainMp(BattleEffects& effects, const EffectActor& actor, std::int32_t targetSlot,
             std::int32_t amount);

// The "miss" letters over the target.
void ShowMiss(BattleEffects& effects, std::int32_t targetSlot);
