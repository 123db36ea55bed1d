#include "host/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TEST(OutputFileTest, CreatesOrTruncatesAndWrites) {
  qrvtest::TempFolder folder;
  const std::string path = folder.Path() + "/a";
  std::ofstream(path) << "old contents";
  host::OutputFile file = host::OutputFile::Create(path);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_TRUE(file.Write("new", 3));
  EXPECT_TRUE(file.Close(true));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(Contents(path), "new");
  EXPECT_FALSE(file.Close(true));  // not open any more
}

TEST(OutputFileTest, CreatesUniqueFilesBesideAPath) {
  qrvtest::TempFolder folder;
  const std::string path = folder.Path() + "/000.sav";
  host::OutputFile first = host::OutputFile::CreateUnique(path);
  host::OutputFile second = host::OutputFile::CreateUnique(path);
  ASSERT_TRUE(first.IsOpen() && second.IsOpen());
  EXPECT_NE(first.Path(), second.Path());
  EXPECT_TRUE(first.Path().starts_with(path));
  EXPECT_TRUE(std::filesystem::exists(first.Path()));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(OutputFileTest, ReportsTheFirstFailure) {
  host::OutputFile missing = host::OutputFile::Create("/nonexistent-folder/x");
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.Error(), ENOENT);
  EXPECT_FALSE(missing.Write("x", 1));
  EXPECT_FALSE(missing.Close(true));

  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  host::OutputFile full = host::OutputFile::Create("/dev/full");
  ASSERT_TRUE(full.IsOpen());
  EXPECT_FALSE(full.Write("x", 1));
  EXPECT_EQ(full.Error(), ENOSPC);
  EXPECT_FALSE(full.Write("x", 1));
  EXPECT_FALSE(full.Close(false));
}

TEST(OutputFileTest, ReplacesAndRemovesFiles) {
  qrvtest::TempFolder folder;
  const std::string from = folder.Path() + "/from";
  const std::string to = folder.Path() + "/to";
  std::ofstream(from) << "new";
  std::ofstream(to) << "old";
  EXPECT_TRUE(host::ReplaceFile(from, to));
  EXPECT_EQ(Contents(to), "new");
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_FALSE(host::ReplaceFile(from, to));
  EXPECT_TRUE(host::RemoveFile(to));
  EXPECT_FALSE(host::RemoveFile(to));
}

TEST(OutputFileTest, CreatesFoldersWithTheirParents) {
  qrvtest::TempFolder folder;
  const std::string nested = folder.Path() + "/a/b//c";
  EXPECT_TRUE(host::CreateFolders(nested));
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_TRUE(host::CreateFolders(nested));
  std::ofstream(folder.Path() + "/file") << "x";
  EXPECT_FALSE(host::CreateFolders(folder.Path() + "/file/d"));
  EXPECT_FALSE(host::CreateFolders(""));
}

}  // namespace
