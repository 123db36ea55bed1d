#pragma once

// The engine fixture with the game's command groups in its table, running scripts the
// assembler writes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "game/core/base/sine_table.h"
#include "game/core/state/script_thread.h"
#include "game/field/commands/script_ops.h"
#include "tests/game/field/script/engine_fixture.h"
#include "tools/script_asm/script_asm.h"

namespace scripttest {

class CommandTest : public EngineTest {
 protected:
  static constexpr std::int32_t kOrigin = 16;

  CommandTest() {
    BuildSineTable();
    RegisterFlowOps(table_);
    RegisterActorOps(table_);
    RegisterPartyOps(table_);
  }

  // Assembles `source` at `origin` into the code and starts the test thread there.
  void Load(std::string_view source, std::int32_t origin = kOrigin) {
    qrvtools::AssembleOptions options;
    options.origin = origin;
    const qrvtools::AssembleResult out = qrvtools::Assemble(source, "t.qs", options);
    ASSERT_TRUE(out.ok) << out.ErrorText();
    symbols_ = out.symbols;
    Put(origin, out.bytes);
    ScriptThread::Init(&thread_, origin, 0, 0);
  }
  std::int32_t Sym(const std::string& name) const {
    const auto it = symbols_.find(name);
    return it == symbols_.end() ? -1 : static_cast<std::int32_t>(it->second);
  }
  // Runs the test thread until it yields or stops; HiddenWork comes from and goes to registers_.
  void Run() { engine_.Execute(thread_, registers_); }
  // A byte-for-byte copy of the state, to show what a command left alone.
  std::unique_ptr<GameState> Snapshot() const {
    auto copy = std::make_unique<GameState>();
    std::memcpy(static_cast<void*>(copy.get()), state_.get(), sizeof(GameState));
    return copy;
  }
  bool SameState(const GameState& other) const {
    return std::memcmp(&other, state_.get(), sizeof(GameState)) == 0;
  }

  ScriptThread thread_{};
  std::int32_t registers_[4] = {};
  std::map<std::string, std::int64_t> symbols_;
};

}  // namespace scripttest
