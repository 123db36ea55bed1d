/*
 * Checks where the program believes it lives and how it changes its working folder. Both the
 * override and the working folder are process-wide, so each test puts them back.
 */
#include "host/program_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram) {
  const std::string folder = host::ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), '/');
  // Holds only while the test program's folder contains a file named host_tests.
  EXPECT_TRUE(std::filesystem::exists(folder + "/host_tests"));
}

TEST(ProgramFolder, TestsCanPointItElsewhere) {
  host::SetProgramFolderOverride("/srv/game");
  EXPECT_EQ(host::ProgramFolder(), "/srv/game");
  host::SetProgramFolderOverride(std::nullopt);
  EXPECT_NE(host::ProgramFolder(), "/srv/game");
}

TEST(ChangeWorkingFolder, EntersExistingFoldersOnly) {
  const std::filesystem::path before = std::filesystem::current_path();
  qrvtest::TempFolder temp;
  EXPECT_TRUE(host::ChangeWorkingFolder(temp.Path()));
  // current_path gives a path with links resolved, so the expected one is made canonical too.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(temp.Path()));
  EXPECT_FALSE(host::ChangeWorkingFolder(temp.Path() + "/missing"));
  EXPECT_TRUE(host::ChangeWorkingFolder(before.string()));
}

}  // namespace
