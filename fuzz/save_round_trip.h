#pragma once

// What the save-file and save-text targets share: the tables of qrvtools::SaveTables() that
// every state is checked against, and the rewrite of a loaded state, which must read back to the
// same text.

#include <string>

#include "fuzz/require.h"
#include "game/core/base/arena.h"
#include "game/core/save/byte_stream.h"
#include "game/core/save/save_text_parser.h"
#include "game/core/save/save_validation.h"
#include "game/core/state/game_state.h"
#include "tools/savegen/save_states.h"

// Made once, as a static of the fuzz entry; the save log stays quiet.
struct SaveTablesFixture {
  SaveTablesFixture() {
    ArenaInit();
    tables = new qrvtools::InstalledTables();
    SetSaveLogHook([](const char*) {});
  }
  qrvtools::InstalledTables* tables;
};

// Clears `state` and reads a save text into it; true when it parses and passes the checks of a
// loaded state.
inline bool ReadCheckedSaveText(MemorySource& source, GameState& state) {
  state.Clear();
  return ParseSaveText(source, state) && FindInvalidSaveField(state) == nullptr;
}

// The text a loaded state writes reads back, passes the checks and writes the same text.
inline void RequireStableRewrite(const GameState& loaded) {
  const std::string text = qrvtools::SaveText(loaded);
  GameState* again = AllocTempState();
  MemorySource source(text);
  Require(ReadCheckedSaveText(source, *again));
  Require(qrvtools::SaveText(*again) == text);
  FreeTempState(again);
}
