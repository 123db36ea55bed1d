#pragma once

#include <optional>
#include <string>

// The folder the save files are in: "SaveData" under the program folder unless the command
// line names another.
extern std::string SaveFolder;

// The file of a save slot: the save folder, "/", a prefix, slot / 8 in at least two digits,
// slot % 8, ".sav". The prefix is the environment value LOG_ID for slots 0..87, else empty:
// slot 13 is 015.sav, or ab015.sav with LOG_ID=ab. A prefix holding '/' would place the file
// outside the save folder, so such a slot has no file name.
std::optional<std::string> SaveFileName(int slot);

// Removes the slot's file. True when a file was removed; a missing file or a slot without a
// file name gives false and is no error.
bool DeleteSaveFile(int slot);
