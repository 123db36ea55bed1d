// save_text: any input as an unpacked save text, straight into the parser and the checks of a
// loaded state, against the tables of qrvtools::SaveTables(). A text parses or not without
// touching memory outside the state. A text that parses and passes the checks is written
// again, and that text must read back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "game/core/arena.h"
#include "game/core/byte_stream.h"
#include "game/core/game_state.h"
#include "game/core/save_text_parser.h"
#include "game/core/save_validation.h"
#include "tools/savegen/save_states.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

struct Fixture {
  Fixture() {
    ArenaInit();
    tables = new qrvtools::InstalledTables();
    SetSaveLogHook([](const char*) {});
  }
  qrvtools::InstalledTables* tables;
};

bool Read(MemorySource& source, GameState& state) {
  state.Clear();
  return ParseSaveText(source, state) && FindInvalidSaveField(state) == nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Fixture fixture;
  GameState* state = AllocTempState();
  MemorySource source(std::span<const std::uint8_t>(data, size));
  if (Read(source, *state)) {
    const std::string text = qrvtools::SaveText(*state);
    GameState* again = AllocTempState();
    MemorySource rewritten(text);
    Require(Read(rewritten, *again));
    Require(qrvtools::SaveText(*again) == text);
    FreeTempState(again);
  }
  FreeTempState(state);
  return 0;
}
