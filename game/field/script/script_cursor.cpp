#include "game/field/script/script_cursor.h"

#include <cstring>

#include "game/core/state/script_thread.h"

namespace {

std::uint32_t Le(const std::uint8_t* p, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= std::uint32_t{p[i]} << (8 * i);
  return v;
}

}  // namespace

ScriptCursor::ScriptCursor(ScriptEngine& engine, ScriptThread& thread)
    : engine_(engine), thread_(thread), position_(std::int64_t{thread.Offset} + 1) {
  const ScriptCodeRegion* region = engine.RegionOf(thread.Offset, 1);
  if (region != nullptr) region_ = *region;
}

ScriptCursor::ScriptCursor(ScriptEngine& engine, ScriptThread& thread, const std::uint8_t* bytes,
                           std::size_t size, std::size_t position)
    : engine_(engine),
      thread_(thread),
      region_{0, size, bytes},
      position_(static_cast<std::int64_t>(position)) {}

const std::uint8_t* ScriptCursor::Take(std::size_t n) {
  if (engine_.Faulted()) return nullptr;
  if (!region_.Holds(position_, n)) {
    engine_.Fault("operand outside the code");
    return nullptr;
  }
  const std::uint8_t* p = region_.bytes + (position_ - region_.start);
  position_ += static_cast<std::int64_t>(n);
  return p;
}

std::uint8_t ScriptCursor::U8() {
  const std::uint8_t* p = Take(1);
  return p == nullptr ? 0 : p[0];
}

std::int8_t ScriptCursor::S8() { return static_cast<std::int8_t>(U8()); }

std::uint16_t ScriptCursor::U16() {
  const std::uint8_t* p = Take(2);
  return p == nullptr ? 0 : static_cast<std::uint16_t>(Le(p, 2));
}

std::int16_t ScriptCursor::S16() { return static_cast<std::int16_t>(U16()); }

std::int32_t ScriptCursor::I32() {
  const std::uint8_t* p = Take(4);
  return p == nullptr ? 0 : static_cast<std::int32_t>(Le(p, 4));
}

std::string_view ScriptCursor::Text() {
  if (engine_.Faulted()) return {};
  if (!region_.Holds(position_, 1)) {
    engine_.Fault("text outside the code");
    return {};
  }
  const std::uint8_t* p = region_.bytes + (position_ - region_.start);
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

std::int32_t ScriptCursor::Target() {
  const std::uint16_t target = U16();
  if (engine_.Faulted()) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(thread_.Base) + target);
}

std::int32_t ScriptCursor::Actor() {
  const std::int16_t operand = S16();
  if (engine_.Faulted()) return -1;
  return engine_.DecodeActor(thread_, operand);
}

std::int32_t ScriptCursor::Expr(std::int32_t initial) {
  if (engine_.Faulted()) return 0;
  return engine_.Evaluate(thread_, *this, initial);
}

void ScriptCursor::Next() {
  if (engine_.Faulted()) return;
  thread_.Offset = static_cast<std::int32_t>(position_);
}

void ScriptCursor::JumpTo(std::int32_t offset) {
  if (engine_.Faulted()) return;
  thread_.Offset = offset;
}

std::uint8_t ScriptCursor::Previous() const {
  if (!region_.Holds(position_ - 1, 1)) return 0;
  return region_.bytes[position_ - 1 - region_.start];
}
