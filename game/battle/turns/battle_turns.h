#pragma once

#include <cstdint>

// AT scheduling and action execution are Battle members (battle.h; bodies in
// turns/battle_turns.cpp). This header holds the command record and the unit state bits.

// Command kinds.
enum CommandKind : std::int32_t {
  kCommandNone = -1,
  kCommandDefault = 0,  // the default action (normal attack)
  kCommandCraft1 = 1,
  kCommandCraft2 = 2,
  kCommandCraft3 = 3,
  kCommandItem = 4,
  kCommandAuto = 5,  // the unit's AI chooses
  kCommandStandBy = 6,
  kCommandMove = 8,
  kCommandMagic = 9,
};

// Target modes, which are also the movement goal.
enum TargetMode : std::int32_t {
  kModeApproach = 1,    // approach the target unit
  kModeCellHold = 2,    // go to the cell and hold
  kModeCell = 3,        // go to the cell
  kModeReturnHome = 4,  // return to the home area
  kModeStay = 5,
  kModeIdle = 6,
};

// What a unit means to do next; -1 in any word means none.
struct BattleCommand {
  std::int32_t kind = kCommandNone;
  std::int32_t targetMode = kModeIdle;
  std::int32_t targetSlot = -1;
  std::int32_t actionId = -1;
  std::int32_t itemKey = -1;
  std::int32_t targetX = -1;
  std::int32_t targetY = -1;
  std::int32_t targetZ = -1;
};

// Unit state flags.
inline constexpr std::uint32_t kUnitAbsent = 0x1;
inline constexpr std::uint32_t kUnitPlayerSide = 0x2;
inline constexpr std::uint32_t kUnitEnemySide = 0x4;
inline constexpr std::uint32_t kUnitFallen = 0x8;
inline constexpr std::uint32_t kUnitSpirit = 0x10;
inline constexpr std::uint32_t kUnitInterpolating = 0x100;
inline constexpr std::uint32_t kUnitEvasive = 0x200;
inline constexpr std::uint32_t kUnitHeld = 0x1000;       // status bit 12: cannot act
inline constexpr std::uint32_t kUnitStopped = 0x8000;    // status bit 15: cannot act
inline constexpr std::uint32_t kUnitConfused = 0x10000;  // status bit 16
inline constexpr std::uint32_t kUnitHidden = 0x40000;    // status bit 18: not a target of others
inline constexpr std::uint32_t kUnitStandingBy = 0x2000000;
inline constexpr std::uint32_t kUnitAtStopped = 0x4000000;
inline constexpr std::uint32_t kUnitHolding = 0x8000000;
inline constexpr std::uint32_t kUnitChanting = 0x10000000;
inline constexpr std::uint32_t kUnitStepping = 0x20000000;
inline constexpr std::uint32_t kUnitSpiritOut = 0x80000000;
// Any of these blocks a unit's motions.
inline constexpr std::uint32_t kUnitMotionBlocked = 0x9009;
// The bits a falling unit keeps: 0 to 10, 19, 25, 26, 27, 29, 30, 31.
inline constexpr std::uint32_t kUnitKeptWhenFallen = 0xEE0807FF;

// Readiness bits.
inline constexpr std::int32_t kMayExecute = 1;
inline constexpr std::int32_t kMayDecide = 2;
inline constexpr std::int32_t kMayMove = 4;
