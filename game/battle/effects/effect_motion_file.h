#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/effects/support/spline.h"

// The effect-motion file: the boss's curved paths, timing curves and claw ramps live in data.
// It holds 16-bit little-endian words. The header is a list of u16 offsets indexed by motion
// number; a motion is a list of groups {unit slot, script offset, ..., -1} ended by a negative
// unit slot; a script is a list of commands, each an opcode word with its operands, ended by
// opcode 0.

// Battle-archive id of the file.
inline constexpr std::int32_t kEffectMotionFileId = 8947;

// Opcodes of a motion script.
enum MotionOpcode : std::int32_t {
  kMotionEnd = 0,
  kMotionPath = 1,
  kMotionTiming = 2,
  kMotionWait = 3,
  kMotionClaw = 4,
  kMotionCall = 5,
  kMotionLoop = 6,
  kMotionSound = 7,
};

// One (t, value) point of a timing curve: at t frames after its command started the path or
// ramp parameter is value (the file's percent x 0.01).
struct MotionTimePoint {
  double t;
  double value;
};

// One parsed command. The words are, by opcode: path {0, 0, 0} with `path` set; timing
// {0, point count, dropped} with `timing` set (dropped is 1 when the file's curve repeats a t,
// which no curve can pass through twice: the path or ramp it times is skipped); wait, call and
// sound {operand, 0, 0}; claw {from, to, 0}; loop and end {0, 0, 0}.
struct MotionCommand {
  std::int32_t opcode = kMotionEnd;
  std::int32_t words[3] = {0, 0, 0};
  // Arena blocks of the parse; they live until the arena is released below them.
  Spline* path = nullptr;
  const MotionTimePoint* timing = nullptr;
};

// A script block holds this many commands, the end included.
inline constexpr std::int32_t kMotionCommandLimit = 30;
// Words a script may span, skipped words included: a script without an end cannot make the
// parse walk the whole file.
inline constexpr std::int32_t kMotionScriptWordLimit = 4096;
// Unit slots a group may name.
inline constexpr std::int32_t kMotionFirstSlot = 0;
inline constexpr std::int32_t kMotionLastSlot = 13;

// One group of a motion: the scripts to start on one unit slot.
struct MotionGroup {
  std::int32_t unitSlot = 0;
  std::vector<std::int32_t> scriptOffsets;
};

// What a script reads of its unit when it is parsed: the unit's point in view coordinates
// (display position minus the map scroll), which a path's "own point" stands for, and its
// claw opening, which a negative ramp operand stands for.
struct MotionUnitState {
  double viewX = 0.0;
  double viewY = 0.0;
  std::int32_t clawOpen = 0;
};

// A stretch of memory kept aside that parsed blocks are taken from, front to back, for a script
// parsed after the arena above it may have been given to later actions.
struct MotionRoom {
  std::uint8_t* next = nullptr;
  std::uint8_t* end = nullptr;

  // n bytes rounded up to 8 like an arena block, or null when they do not fit.
  void* Take(std::size_t n);
};

// A checked view of the file's bytes (which the caller keeps alive). Every offset, group and
// operand is checked against the size read: data that points outside the file yields nothing
// for that part instead of a fault of the battle.
class EffectMotionFile {
 public:
  EffectMotionFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // The groups of `motion`. The header's length is not stored, so it ends where the first
  // motion begins: a motion number whose header entry would lie at or past an offset found
  // before it, or past the file, has no groups. A group with an offset outside the file, or
  // naming a slot outside kMotionFirstSlot..kMotionLastSlot, starts no script; a list that
  // runs off the file ends there, and its unfinished group starts nothing.
  std::vector<MotionGroup> MotionGroups(std::int32_t motion) const;

  // Parses the script at `offset` into `out` (kMotionCommandLimit entries) and returns the
  // number of commands written, the end included (at least 1). Paths, their splines and timing
  // curves are taken from the arena. A script longer than the block, longer than
  // kMotionScriptWordLimit words or running off the file is cut there and ended; words that
  // are no opcode are skipped one by one.
  std::int32_t ParseScript(std::int32_t offset, const MotionUnitState& unit,
                           MotionCommand* out) const;
  // The same with the blocks taken from `room`; returns 0, with `room` as it was, when the
  // parse does not fit.
  std::int32_t ParseScript(std::int32_t offset, const MotionUnitState& unit, MotionCommand* out,
                           MotionRoom& room) const;

  std::size_t Size() const { return size_; }

 private:
  // The word at byte `offset`, when all of it lies in the file.
  bool Word(std::int64_t offset, std::int32_t& value) const;
  bool ValidScriptOffset(std::int32_t offset) const;
  // Without a room the blocks come from the arena.
  std::int32_t Parse(std::int32_t offset, const MotionUnitState& unit, MotionCommand* out,
                     MotionRoom* room) const;

  const std::uint8_t* data_;
  std::size_t size_;
};
