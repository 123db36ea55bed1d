/*
 * Holds the operand reader's larger parts: a cursor over plain data, zero-ended text and actor
 * operands. Bad input becomes an engine fault and an empty or -1 result.
 */
#include "game/field/script/script_cursor.h"

#include <cstring>

#include "game/core/state/script_thread.h"

ScriptCursor::ScriptCursor(ScriptEngine& engine, ScriptThread& thread, const std::uint8_t* bytes,
                           std::size_t size, std::size_t position)
    : engine_(engine),
      thread_(thread),
      region_{0, size, bytes},
      position_(static_cast<std::int64_t>(position)) {}

std::string_view ScriptCursor::Text() {
  if (engine_.Faulted()) return {};
  if (!region_.Holds(position_, 1)) {
    engine_.Fault("text outside the code");
    return {};
  }
  const std::uint8_t* p = region_.bytes + (position_ - region_.start);
  // Limits the search to the rest of the region, so a text without its 0 is not followed into the
  // memory behind it.
  const std::size_t room = region_.size - static_cast<std::size_t>(position_ - region_.start);
  const void* end = std::memchr(p, 0, room);
  if (end == nullptr) {
    engine_.Fault("text without its end");
    return {};
  }
  const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - p);
  position_ += static_cast<std::int64_t>(length + 1);
  return {reinterpret_cast<const char*>(p), length};
}

std::int32_t ScriptCursor::Actor() {
  const std::int16_t operand = S16();
  // S16 gives 0 after a fault, which would otherwise be decoded as actor 0.
  if (engine_.Faulted()) return -1;
  return engine_.DecodeActor(thread_, operand);
}
