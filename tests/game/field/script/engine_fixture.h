#pragma once

// A bare game state with four bound actors, an engine running a table of test handlers over a
// code buffer the test writes, and the log the handlers write.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/core/state/game_state.h"
#include "game/field/script/script_cursor.h"
#include "game/field/script/script_engine.h"
#include "game/field/script/script_op_table.h"

namespace scripttest {

// Opcodes of the test table.
enum TestOp : std::uint8_t {
  kStopYield = 0x01,  // stops its thread and yields
  kNext = 0x02,       // logs and goes on
  kYieldNext = 0x03,  // logs, goes on, yields
  kRetry = 0x04,      // logs and retries
  kPush = 0x05,       // i32: pushes it
  kActor = 0x06,      // actor: logs the index
  kJump = 0x07,       // target
  kRun = 0x08,        // u16: an immediate run of code at that offset
  kSelf = 0x09,       // logs the self actor and register 0, then sets register 0 to 77
  kExpr = 0x0A,       // expr (initial i32 before it): result := the value
  kPop = 0x0B,        // result := pop
  kDepth = 0x0C,      // u8: result := the stack value at that depth
  kResult = 0x0D,     // i32: result := it
  kCall = 0x0E,       // target: pushes the return offset and jumps
  kReturn = 0x0F,     // empty stack: stop; else continue at the popped offset
  kText = 0x10,       // text: logs it
  kChange = 0x11,     // changes Status and Base of its thread, goes on
  kStopOf = 0x12,     // actor, u8 slot: stops that thread through its actor record, goes on
  kCallOf = 0x13,     // actor, u8 slot, i32: calls that thread with the value, goes on
};

class EngineTest : public ::testing::Test {
 public:
  static std::vector<std::string>& Log();

 protected:
  class Engine final : public ScriptEngine {
   public:
    using ScriptEngine::ScriptEngine;
  };

  EngineTest();
  ~EngineTest() override;

  GameState& State() { return *state_; }
  Actor& ActorRec(int i) { return state_->Actor[i]; }
  // Puts bytes into the code at `offset` (the buffer grows to hold them).
  void Put(std::int32_t offset, const std::vector<std::uint8_t>& bytes);
  // Makes the code region the buffer as it stands.
  void Attach();
  // One frame: the event thread, then every actor's four threads.
  void Frame();
  std::int32_t FreeNodes() const;
  // Every stack node lies on exactly one chain: the free list or a running thread's stack.
  bool ChainsWhole() const;

  std::unique_ptr<GameState> state_;
  Actor* actors_[128] = {};
  std::uint32_t frameCounterA_ = 0;
  ScriptOpTable table_;
  Engine engine_{table_};
  std::vector<std::uint8_t> code_;
};

}  // namespace scripttest
