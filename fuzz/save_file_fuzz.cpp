// save_file: any input as a whole save file (header line and bit stream), read as LoadSaveFile
// reads a slot's file, against the tables of qrvtools::SaveTables(). Every input loads or is
// refused with FileException 2. A state that loads is written again as text, and that text
// must read back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "game/core/arena.h"
#include "game/core/byte_stream.h"
#include "game/core/exceptions.h"
#include "game/core/game_state.h"
#include "game/core/save_file.h"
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

void CheckRewrite(const GameState& loaded) {
  const std::string text = qrvtools::SaveText(loaded);
  GameState* again = AllocTempState();
  again->Clear();
  MemorySource source(text);
  Require(ParseSaveText(source, *again));
  Require(FindInvalidSaveField(*again) == nullptr);
  Require(qrvtools::SaveText(*again) == text);
  FreeTempState(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Fixture fixture;
  GameState* state = AllocTempState();
  state->Clear();
  MemorySource source(std::span<const std::uint8_t>(data, size));
  bool loaded = true;
  try {
    ReadSaveStream(source, *state);
  } catch (const FileException& e) {
    Require(e.code == 2);
    loaded = false;
  }
  if (loaded) CheckRewrite(*state);
  FreeTempState(state);
  return 0;
}
