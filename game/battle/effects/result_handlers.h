#pragma once

#include <cstdint>

class BattleEffects;
class BattleUnit;
struct EffectActor;

// The result displays: the damage a unit takes, then its defeat when that leaves it at 0 HP.

// The collapse every ordinary unit plays, and the one defeat sound overlapping falls share.
inline constexpr std::int32_t kCollapseRoutine = 256;
inline constexpr std::int32_t kDefeatSound = 0x7017;
// A unit that fades away: its sound, white flash and fade routine.
inline constexpr std::int32_t kFadeDefeatSound = 0x7147;
inline constexpr std::int32_t kFadeDefeatFlash = 0x207FFF;
inline constexpr std::int32_t kFadeDefeatFlashPriority = 255;
inline constexpr std::int32_t kFadeDefeatRoutine = 8;
// Frames a defeat waits after its animation before the display ends.
inline constexpr std::int32_t kDefeatPause = 30;
// Frames the damage shows before the display looks at the gauge.
inline constexpr std::int32_t kDamagePause = 10;
// The phase every defeat starts at.
inline constexpr std::int32_t kResultDefeatPhase = 3;

// The unit a result display shows on: its first target; null when it has none.
BattleUnit* ResultTarget(const BattleEffects& effects, const EffectActor& actor);
// The phases every result display shares: the damage, the gauge, and whether the unit falls.
// 0 ends the display, 1 keeps it running, 2 goes on to the defeat in this same call.
std::int32_t ResultCommonPhases(BattleEffects& effects, EffectActor& actor, BattleUnit& unit,
                                std::int32_t amount);
