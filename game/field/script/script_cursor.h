#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/field/script/script_engine.h"

struct ScriptThread;

// The only way a command reads its operands: from the byte after the opcode on, each read
// checked against the code region that holds the opcode. A read outside it faults the engine
// and gives 0 (an empty text); the command then ends and its thread stops.
class ScriptCursor {
 public:
  // At the thread's Offset + 1.
  ScriptCursor(ScriptEngine& engine, ScriptThread& thread);
  // Over bytes that are no script code (the battle's own data): positions count from `bytes`.
  ScriptCursor(ScriptEngine& engine, ScriptThread& thread, const std::uint8_t* bytes,
               std::size_t size, std::size_t position);

  std::uint8_t U8();
  std::int8_t S8();
  std::uint16_t U16();
  std::int16_t S16();
  std::int32_t I32();
  // The bytes up to the terminating 0, which must lie in the same region; the cursor moves
  // past the 0. Empty after a fault.
  std::string_view Text();
  // Base + u16.
  std::int32_t Target();
  // An actor index that names an actor, -1 after a fault.
  std::int32_t Actor();
  std::int32_t Expr(std::int32_t initial);

  // The thread continues after the last operand read.
  void Next();
  void JumpTo(std::int32_t offset);
  // The command runs again on the thread's next run.
  void Stay() {}

  // The code offset (or data position) of the next byte.
  std::int64_t Position() const { return position_; }
  // The byte just read; 0 when it lies outside the region.
  std::uint8_t Previous() const;
  void Seek(std::int64_t position) { position_ = position; }
  ScriptEngine& Engine() const { return engine_; }
  ScriptThread& Thread() const { return thread_; }

 private:
  // n bytes at the position, or null after a fault; the position moves past them.
  const std::uint8_t* Take(std::size_t n);

  ScriptEngine& engine_;
  ScriptThread& thread_;
  ScriptCodeRegion region_;
  std::int64_t position_;
};
