#pragma once

// The set-up the field benchmarks share: the sample data written and loaded, the screen table on
// the in-process RGB565 routines, and a game's actor tables.

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"
#include "tools/sample_data/sample_data.h"

namespace qrvbench {

// The screen record is not needed: the game converts its few colours with fixed shifts.
inline void ConvertRgb555To565(ScreenRecord*, std::uint16_t* pixels, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    const unsigned p = pixels[i];
    pixels[i] =
        static_cast<std::uint16_t>(((p >> 10) & 31) << 11 | ((p >> 5) & 31) << 6 | (p & 31));
  }
}

// Writes the sample data and its tables to a new folder /tmp/<name>_XXXXXX that the game reads
// from, binds the screen table, starts the arena and loads the tables. The caller removes the
// folder it returns.
inline std::filesystem::path LoadSampleData(const std::string& name) {
  std::string pattern = "/tmp/" + name + "_XXXXXX";
  std::filesystem::path folder = mkdtemp(pattern.data());
  std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
  qrvtools::AddTableEntries(entries, qrvtools::SampleTables());
  qrvtools::WriteDataFolder(folder, entries);
  DataFolder = folder.string();
  screen::BindInProcess<screen::Rgb565>(ScreenTable);
  ScreenTable.ConvertPixel = &ConvertRgb555To565;
  ArenaInit();
  if (!LoadArchiveTables()) std::abort();
  return folder;
}

// Empty actor and draw tables for every actor, in the arena.
inline void AllocateActorTables(Game& g) {
  g.actors = static_cast<Actor**>(ArenaAlloc(sizeof(Actor*) * kMaxActors));
  g.drawList = static_cast<Actor**>(ArenaAlloc(sizeof(Actor*) * kMaxActors));
  std::fill_n(g.actors, kMaxActors, nullptr);
  std::fill_n(g.drawList, kMaxActors, nullptr);
}

}  // namespace qrvbench
