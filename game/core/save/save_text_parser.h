#pragma once

#include <optional>
#include <string>

#include "game/core/save/byte_stream.h"
#include "game/core/state/game_state.h"

// Reads a save text into `state`, which the caller has cleared. Blocks and entries may come in
// any order and number; numbers are hexadecimal ("0x" and digits, saturating at 0xFFFFFFFF)
// or decimal (saturating to the i32 range), cut to their field's width. Stops at the first
// syntax error, and at text that would pass a field: more blocks than the record holds, a
// list longer than its field, a string over 255 bytes or a map name over 15, a Command under a
// Who of 14..127, an ItemList pair naming no item or holding a count outside 1..10. Values
// read before the stop stay in `state`. On failure one line is logged: "parse error at line
// <n> of the save text: <what was wrong>".
bool ParseSaveText(ByteSource& text, GameState& state);

// Where the reading of a save text stopped and why.
struct SaveTextError {
  int line = 0;  // from 1
  std::string what;
};
// ParseSaveText without the log line: nothing when the text was read, else the error.
std::optional<SaveTextError> ReadSaveText(ByteSource& text, GameState& state);
// The line ParseSaveText logs for `error`.
std::string DescribeSaveTextError(const SaveTextError& error);

// Where the reader's diagnostics go: a line to stderr unless a hook is installed (the fuzz
// targets install a quiet one). Returns the previous hook; null restores stderr.
using SaveLogHook = void (*)(const char* line);
SaveLogHook SetSaveLogHook(SaveLogHook hook);
void LogSaveProblem(const char* line);
