#pragma once

// What the command fixtures share: a test engine over the game's command groups, and scripts the
// assembler writes at an origin inside the code region that engine reads, with their labels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/state/script_thread.h"
#include "game/field/script/script_engine.h"
#include "game/field/script/script_op_table.h"
#include "tools/script_asm/script_asm.h"

namespace cmdsupport {

class CommandEngine final : public ScriptEngine {
 public:
  using ScriptEngine::ScriptEngine;
};

// Assembles `source` at `origin` into `code`. With `keep`, bytes of earlier loads outside the new
// script stay and new room is `fill`; without it the code is `fill` up to the origin and ends
// with the script.
inline ::testing::AssertionResult AssembleAt(std::vector<std::uint8_t>& code,
                                             std::map<std::string, std::int64_t>& symbols,
                                             std::string_view source, std::int32_t origin,
                                             bool keep, std::uint8_t fill) {
  qrvtools::AssembleOptions options;
  options.origin = origin;
  const qrvtools::AssembleResult out = qrvtools::Assemble(source, "t.qs", options);
  if (!out.ok) return ::testing::AssertionFailure() << out.ErrorText();
  symbols = out.symbols;
  const std::size_t start = static_cast<std::size_t>(origin);
  if (!keep) code.assign(start, fill);
  const std::size_t end = start + out.bytes.size();
  if (code.size() < end) code.resize(end, fill);
  std::copy(out.bytes.begin(), out.bytes.end(), code.begin() + static_cast<std::ptrdiff_t>(start));
  return ::testing::AssertionSuccess();
}

// The offset of label `name`, or -1.
inline std::int32_t SymbolAt(const std::map<std::string, std::int64_t>& symbols,
                             const std::string& name) {
  const auto it = symbols.find(name);
  return it == symbols.end() ? -1 : static_cast<std::int32_t>(it->second);
}

// The part of a command fixture that runs scripts: the test's op table, an engine over it, the
// code region and one test thread. `Base` is the fixture's own harness.
template <class Base>
class ScriptedTest : public Base {
 protected:
  using Base::Base;
  using Engine = CommandEngine;

  // Assembles `source` at `origin` into the code (as AssembleAt) and starts the test thread there.
  void LoadAt(std::string_view source, std::int32_t origin, bool keep, std::uint8_t fill) {
    ASSERT_TRUE(AssembleAt(code_, symbols_, source, origin, keep, fill));
    engine_.SetCodeRegion(code_.data(), code_.size());
    ScriptThread::Init(&thread_, origin, 0, 0);
  }
  std::int32_t Sym(const std::string& name) const { return SymbolAt(symbols_, name); }
  // Runs the test thread until it yields or stops.
  void Run() { engine_.Execute(thread_, registers_); }

  ScriptOpTable table_;
  Engine engine_{table_};
  std::vector<std::uint8_t> code_;
  ScriptThread thread_{};
  std::int32_t registers_[4] = {};
  std::map<std::string, std::int64_t> symbols_;
};

}  // namespace cmdsupport
