/*
 * Checks how SaveFolder, LOG_ID and a slot number make up the path of a save file, and that
 * deleting by slot tells whether a file went.
 */
#include "game/core/save/save_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/game/core/save_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

class SaveNameTest : public ::testing::Test {
 protected:
  // SaveFolder is a global that both tests change, so without this a later test would work in
  // their folders.
  void TearDown() override { SaveFolder = "SaveData"; }
};

TEST_F(SaveNameTest, NamesTheFileOfASlot) {
  // The digits are slot / 8 in decimal, at least two wide, then slot % 8: 13 gives 01 and 5, 87
  // gives 10 and 7, 800 gives 100 and 0.
  const struct {
    const char* logId;
    int slot;
    std::optional<std::string> name;
  } cases[] = {
      {nullptr, 0, "SaveData/000.sav"},  {nullptr, 13, "SaveData/015.sav"},
      {nullptr, 87, "SaveData/107.sav"}, {nullptr, 800, "SaveData/1000.sav"},
      {"ab", 13, "SaveData/ab015.sav"},  {"ab", 87, "SaveData/ab107.sav"},
      {"ab", 88, "SaveData/110.sav"},    {"", 1, "SaveData/001.sav"},
      {"a/b", 0, std::nullopt},          {"a/b", 88, "SaveData/110.sav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.logId ? c.logId : "(unset)") << " " << c.slot);
    const qrvtest::ScopedLogId logId(c.logId);
    EXPECT_EQ(SaveFileName(c.slot), c.name);
  }
  SaveFolder = "/srv/Saves";
  EXPECT_EQ(SaveFileName(9), "/srv/Saves/011.sav");
}

TEST_F(SaveNameTest, DeletesASlotsFile) {
  qrvtest::TempFolder folder;
  SaveFolder = folder.Path();
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // delete.
  std::ofstream(folder.Path() + "/002.sav") << "save";
  EXPECT_TRUE(DeleteSaveFile(2));
  EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/002.sav"));
  EXPECT_FALSE(DeleteSaveFile(2));  // a missing file is no error
  SaveFolder = folder.Path() + "/missing";
  EXPECT_FALSE(DeleteSaveFile(0));
}

}  // namespace
