#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/core/base/arena.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/game_hooks.h"
#include "tools/data_tables/table_writers.h"

namespace qrvtest {

inline const std::uint8_t* Bytes(const std::string& file) {
  return reinterpret_cast<const std::uint8_t*>(file.data());
}

// Attaches all seven files to `tables`; the files must stay unchanged while they are used.
inline void AttachAll(DataTables& tables, const qrvtools::TableSet& files) {
  tables.AttachPlaces(Bytes(files.places), files.places.size());
  tables.AttachCharacters(Bytes(files.characters), files.characters.size());
  tables.AttachExperience(Bytes(files.experience), files.experience.size());
  tables.AttachSkills(Bytes(files.skills), files.skills.size());
  tables.AttachItems(Bytes(files.items), files.items.size());
  tables.AttachMagic(Bytes(files.magic), files.magic.size());
  tables.AttachBattles(Bytes(files.battles), files.battles.size());
}

// A fresh arena and the sample tables, which a test may change before Install() makes them
// the current tables.
class TablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ArenaInit();
    files_ = qrvtools::SampleTables();
  }
  void TearDown() override {
    DataTables::SetCurrent(nullptr);
    SetGameHooks(nullptr);
    ArenaInit();
  }

  void Install() {
    AttachAll(tables_, files_);
    DataTables::SetCurrent(&tables_);
  }

  qrvtools::TableSet files_;
  DataTables tables_;
};

}  // namespace qrvtest
