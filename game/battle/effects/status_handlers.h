#pragma once

#include <cstdint>

// Unit statuses the status effects set, show and take away.
inline constexpr std::uint32_t kStatusMagicWard = 0x2000;
inline constexpr std::uint32_t kStatusSealed = 0x4000;
inline constexpr std::uint32_t kStatusStop = 0x8000;
inline constexpr std::uint32_t kStatusConfusion = 0x10000;
inline constexpr std::uint32_t kStatusPoison = 0x20000;
inline constexpr std::uint32_t kStatusHaste = 0x100000;
inline constexpr std::uint32_t kStatusResistance = 0x200000;
inline constexpr std::uint32_t kStatusExposed = 0x1000000;
// Every status that shows a mark on the unit.
inline constexpr std::uint32_t kStatusMarked =
    kStatusExposed | kStatusPoison | kStatusConfusion | kStatusStop | kStatusSealed;
// What a cure of all statuses takes away (with the hold, 0x1000).
inline constexpr std::uint32_t kStatusCureAll = 0x103D000;

// Sounds of the status effects.
inline constexpr std::int32_t kAilmentSound = 0x701E;
inline constexpr std::int32_t kCureSound = 0x7021;
inline constexpr std::int32_t kAuraSound = 0x701D;
inline constexpr std::int32_t kPoisonTickSound = 0x7015;

// Frames a wait on a motion script from the data lasts at most: a routine that never ends
// must not hold the battle.
inline constexpr std::int32_t kMotionWaitLimit = 600;

// The amount a poison tick takes from a unit: 5 % of the maximum, rounded up, never the last
// HP; 0 when the unit has 1 HP or less.
std::int32_t PoisonTickAmount(std::int32_t hp, std::int32_t maxHp);
// True when the poison ticks at effect clock `clock`.
bool PoisonTicksAt(std::uint32_t clock);
