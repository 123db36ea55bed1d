#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/core/state/script_thread.h"
#include "game/field/script/script_engine.h"

// The only way a command reads its operands: from the byte after the opcode on, each read
// checked against the code region that holds the opcode. A read outside it faults the engine
// and gives 0 (an empty text); the command then ends and its thread stops.
class ScriptCursor {
 public:
  // At the thread's Offset + 1.
  ScriptCursor(ScriptEngine& engine, ScriptThread& thread)
      : engine_(engine), thread_(thread), position_(std::int64_t{thread.Offset} + 1) {
    const ScriptCodeRegion* region = engine.RegionOf(thread.Offset, 1);
    if (region != nullptr) region_ = *region;
  }
  // Over bytes that are no script code (the battle's own data): positions count from `bytes`.
  ScriptCursor(ScriptEngine& engine, ScriptThread& thread, const std::uint8_t* bytes,
               std::size_t size, std::size_t position);

  std::uint8_t U8() {
    const std::uint8_t* p = Take(1);
    return p == nullptr ? 0 : p[0];
  }
  std::int8_t S8() { return static_cast<std::int8_t>(U8()); }
  std::uint16_t U16() {
    const std::uint8_t* p = Take(2);
    return p == nullptr ? 0 : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
  std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
  std::int32_t I32() {
    const std::uint8_t* p = Take(4);
    return p == nullptr ? 0 : ReadI32(p);
  }
  // The bytes up to the terminating 0, which must lie in the same region; the cursor moves
  // past the 0. Empty after a fault.
  std::string_view Text();
  // Base + u16.
  std::int32_t Target() {
    const std::uint16_t target = U16();
    if (engine_.Faulted()) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(thread_.Base) + target);
  }
  // An actor index that names an actor, -1 after a fault.
  std::int32_t Actor();
  std::int32_t Expr(std::int32_t initial) {
    if (engine_.Faulted()) return 0;
    return engine_.Evaluate(thread_, *this, initial);
  }

  // The thread continues after the last operand read.
  void Next() {
    if (engine_.Faulted()) return;
    thread_.Offset = static_cast<std::int32_t>(position_);
  }
  void JumpTo(std::int32_t offset) {
    if (engine_.Faulted()) return;
    thread_.Offset = offset;
  }
  // The command runs again on the thread's next run.
  void Stay() {}

  // The code offset (or data position) of the next byte.
  std::int64_t Position() const { return position_; }
  // The byte just read; 0 when it lies outside the region.
  std::uint8_t Previous() const {
    if (!region_.Holds(position_ - 1, 1)) return 0;
    return region_.bytes[position_ - 1 - region_.start];
  }
  void Seek(std::int64_t position) { position_ = position; }
  ScriptEngine& Engine() const { return engine_; }
  ScriptThread& Thread() const { return thread_; }

 private:
  friend class ScriptEngine;

  static std::int32_t ReadI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                     std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
  }
  // n bytes at the position, or null after a fault; the position moves past them.
  const std::uint8_t* Take(std::size_t n) {
    if (engine_.Faulted()) return nullptr;
    if (!region_.Holds(position_, n)) {
      engine_.Fault("operand outside the code");
      return nullptr;
    }
    const std::uint8_t* p = region_.bytes + (position_ - region_.start);
    position_ += static_cast<std::int64_t>(n);
    return p;
  }

  ScriptEngine& engine_;
  ScriptThread& thread_;
  ScriptCodeRegion region_;
  std::int64_t position_;
};
