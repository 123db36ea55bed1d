// save_text: any input as an unpacked save text, straight into the parser and the checks of a
// loaded state, against the tables of qrvtools::SaveTables(). A text parses or not without
// touching memory outside the state. A text that parses and passes the checks is written
// again, and that text must read back to itself.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/save_round_trip.h"
#include "game/core/base/arena.h"
#include "game/core/save/byte_stream.h"
#include "game/core/state/game_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const SaveTablesFixture fixture;
  GameState* state = AllocTempState();
  MemorySource source(std::span<const std::uint8_t>(data, size));
  if (ReadCheckedSaveText(source, *state)) RequireStableRewrite(*state);
  FreeTempState(state);
  return 0;
}
