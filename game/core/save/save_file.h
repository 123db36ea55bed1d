#pragma once

#include "game/core/save/byte_stream.h"
#include "game/core/state/game_state.h"

// Save files: one per slot in the save folder (see SaveFileName). A file is one plain header
// line, "QRVC <level of character 0> \"<place name>\"", two line feeds, then the save text of
// the whole state, LZSS-coded up to its end mark and the last byte. Failures throw
// FileException: 0 the file cannot be opened or created, 1 writing failed, 2 the file is
// damaged, cut short or holds a state the game cannot use. Since the callers go on without a
// word, a failed save or load of a file also logs one line (LogSaveProblem): "qrvwin: cannot
// save <file>: <reason>" or "qrvwin: cannot load <file>: <where reading stopped and why>". A
// load of a slot never saved (no file) logs nothing.

// Writes a temporary file beside the slot's file and renames it over the slot's file only
// once all of it is written, synced and closed, so a failed save leaves the previous one
// as it was. Creates a missing save folder, and removes from it the temporary files of
// processes that ended in the middle of a save. Throws 0 or 1.
void WriteSaveFile(int slot, const GameState& state);

// Clears `state` and reads the slot's file into it. On failure `state` holds whatever was
// read before it, so only a successful load may be used. Throws 0 or 2.
void LoadSaveFile(GameState& state, int slot);

// Reads only the header: returns the level of character 0, and the place name with a NUL
// within the 16 bytes of `nameOut`. Throws 0 or 2, without a log line.
int ReadSaveHeader(char (&nameOut)[16], int slot);

// Copies the file of `srcSlot` over that of `dstSlot` through a temporary file, like a save.
// Equal slots change nothing. True when the copy was made (or nothing was to do); a failure
// is logged as a failed save of `dstSlot`.
bool CopySaveFile(int dstSlot, int srcSlot);

// The two halves of a save and a load on any byte stream. The header's place name is that of
// place TownNo in the current data tables, at most 15 bytes and never half of a GBK
// character, empty when TownNo names no place.
// Writes the file's bytes and closes the sink; throws 1 when the sink failed, its close
// included.
void WriteSaveStream(ByteSink& sink, const GameState& state);
// Reads a whole file into `state`, which the caller has cleared; throws 2 after logging where
// the reading stopped and why.
void ReadSaveStream(ByteSource& source, GameState& state);
