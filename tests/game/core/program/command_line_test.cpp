/*
 * Checks how ParseCommandLine turns arguments into the global DataFolder and SaveFolder and a
 * success flag. Each test first sets the globals it checks to known defaults, so a folder the
 * arguments did not change shows up as its default.
 */
#include "game/core/program/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/data/archive.h"
#include "game/core/save/save_name.h"

namespace {

constexpr char kDefaultData[] = "/prog/Lib";
constexpr char kDefaultSave[] = "SaveData";

struct Case {
  std::vector<std::string> args;
  std::string dataFolder;
  std::string saveFolder;
  bool result;
};

TEST(ParseCommandLine, ReadsDataAndSaveFolders) {
  // An argument that is not understood ends the parsing but undoes nothing: with -lA, rest, -sB
  // the data folder is A, the save folder keeps its default and the result is false.
  const Case cases[] = {
      {{"-l/srv/Game Data", "-sSaves"}, "/srv/Game Data", "Saves", true},
      {{"-x", "-sSaves"}, kDefaultData, kDefaultSave, false},
      {{"-lA", "-lB"}, "B", kDefaultSave, true},
      {{"-L/x"}, "/x", kDefaultSave, true},
      {{"-S/saves"}, kDefaultData, "/saves", true},
      {{"-l", "/srv/x"}, "/srv/x", kDefaultSave, true},
      {{"-s"}, kDefaultData, "", true},
      {{"/srv/x"}, kDefaultData, kDefaultSave, false},
      {{"-lA", "rest", "-sB"}, "A", kDefaultSave, false},
      {{"-"}, kDefaultData, kDefaultSave, false},
      {{}, kDefaultData, kDefaultSave, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    DataFolder = kDefaultData;
    SaveFolder = kDefaultSave;
    EXPECT_EQ(ParseCommandLine(c.args), c.result);
    EXPECT_EQ(DataFolder, c.dataFolder);
    EXPECT_EQ(SaveFolder, c.saveFolder);
  }
}

TEST(ParseCommandLine, TakesLongFoldersWhole) {
  // 5001 characters, to show that no fixed length cuts the folder.
  const std::string folder = "/" + std::string(5000, 'd');
  DataFolder = kDefaultData;
  EXPECT_TRUE(ParseCommandLine(std::vector<std::string>{"-l" + folder}));
  EXPECT_EQ(DataFolder, folder);
}

TEST(ParseCommandLine, AnEmptyDataFolderIsTheWorkingFolder) {
  DataFolder = kDefaultData;
  EXPECT_TRUE(ParseCommandLine(std::vector<std::string>{"-l"}));
  // Differs from a bare -s, which leaves the save folder empty.
  EXPECT_EQ(DataFolder, ".");
}

}  // namespace
