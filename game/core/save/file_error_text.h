#pragma once

#include <string>

// The notice shown for a FileException code: 0 open failed, 1 write failed (the drive is
// full), 2 read or format error, anything else a general error. The stored texts are
// Shift-JIS bytes.
const char* FileErrorText(int code);

// The same notice converted once to GBK, the code page the game's glyphs draw; the menus that
// show a save error use it.
const std::string& FileErrorDisplayText(int code);
