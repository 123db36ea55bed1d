// save_file: any input as a whole save file (header line and bit stream), read as LoadSaveFile
// reads a slot's file, against the tables of qrvtools::SaveTables(). Every input loads or is
// refused with FileException 2. A state that loads is written again as text, and that text
// must read back to the same text.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/require.h"
#include "fuzz/save_round_trip.h"
#include "game/core/base/arena.h"
#include "game/core/base/exceptions.h"
#include "game/core/save/byte_stream.h"
#include "game/core/save/save_file.h"
#include "game/core/state/game_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const SaveTablesFixture fixture;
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
  if (loaded) RequireStableRewrite(*state);
  FreeTempState(state);
  return 0;
}
