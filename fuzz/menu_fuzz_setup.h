#pragma once

// Set-up shared by the menu fuzz targets' initialisers: the data folder they read, where their
// temporary folders go and the pointer position the game sets and reads.

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "game/core/data/archive.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/input/input_state.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/sample_data/sample_data.h"
#include "tools/window_resources/window_resources.h"

namespace menufuzz {

// The sample's archives with these tables and silent system sounds, written to folder, which
// becomes the data folder.
inline void WriteMenuDataFolder(const std::string& folder, const qrvtools::TableSet& tables) {
  std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
  qrvtools::AddTableEntries(entries, tables);
  for (FileId id = qrvtools::kFirstSystemSound; id <= 0x701B; ++id) {
    entries[id] = qrvtools::ArchiveEntry::Raw(qrvtools::SilentSystemSound());
  }
  qrvtools::WriteDataFolder(folder, entries);
  DataFolder = folder;
}

// Temporary folders (the data folder, the save folder, the settings key) go to the memory file
// system where there is one and $TMPDIR names no other place. The game syncs every save it
// writes; on a disk each sync waited for the device, which took a quarter of an input's time.
// Called before the first folder is made.
inline void TempFoldersInMemory() {
  constexpr const char* kMemoryFolder = "/dev/shm";
  if (std::getenv("TMPDIR") == nullptr && access(kMemoryFolder, W_OK | X_OK) == 0) {
    setenv("TMPDIR", kMemoryFolder, 0);
  }
}

// The screen's pointer is the input state's: setting it is accepted and reading it gives back
// what the input says.
inline void UsePointerFromInput() {
  ScreenTable.SetCurPos = [](ScreenRecord*, const POINT*) { return true; };
  ScreenTable.GetCurPos = [](ScreenRecord*, POINT* out) {
    *out = Input.pointer;
    return out;
  };
}

}  // namespace menufuzz
