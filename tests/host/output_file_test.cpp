/*
 * Checks writing through host::OutputFile and the helpers around it, which replace and remove
 * files, make folders and clear out stale temporary files. The tests work on real files, and the
 * failures have real causes, such as a missing folder or a device that is full. The clean-up test
 * builds file names from the ids of an ended and a running process, then compares what is left in
 * the folder with what should stay.
 */
#include "host/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
  // Without truncation the file would end up as "new contents".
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
  // Both files are open for the same path at once, so neither may reuse the other's name.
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
  // After a failed open the object can still be called: Error has the cause, and Write and Close
  // answer false.
  EXPECT_FALSE(missing.Write("x", 1));
  EXPECT_FALSE(missing.Close(true));

  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // This device opens normally but fails each write with ENOSPC. A single byte fails at once, so
  // Write does not hold it back for later, and Close still reports the failure.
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
  // Fails because from has been moved away; to has to survive this for the first RemoveFile below
  // to succeed.
  EXPECT_FALSE(host::ReplaceFile(from, to));
  EXPECT_TRUE(host::RemoveFile(to));
  EXPECT_FALSE(host::RemoveFile(to));
}

TEST(OutputFileTest, CreatesFoldersWithTheirParents) {
  qrvtest::TempFolder folder;
  const std::string nested = folder.Path() + "/a/b//c";
  EXPECT_TRUE(host::CreateFolders(nested));
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  // A folder that is already there counts as success, unlike a file in the way or an empty path.
  EXPECT_TRUE(host::CreateFolders(nested));
  std::ofstream(folder.Path() + "/file") << "x";
  EXPECT_FALSE(host::CreateFolders(folder.Path() + "/file/d"));
  EXPECT_FALSE(host::CreateFolders(""));
}

// The id of a process that has ended and been reaped.
pid_t DeadProcessId() {
  const pid_t child = fork();
  // _exit skips the exit handlers and the flushing of buffers that the child copied from the test
  // program.
  if (child == 0) _exit(0);
  int status = 0;
  // Until it is reaped the ended child remains as a zombie, and kill with signal 0 would still
  // find it.
  waitpid(child, &status, 0);
  return child;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What an interrupted writer left goes; a live writer's file and every other name stay.
TEST(OutputFileTest, RemovesOnlyTheTemporaryFilesOfEndedProcesses) {
  qrvtest::TempFolder folder;
  const std::string dead = std::to_string(DeadProcessId());
  // Signal 0 sends nothing and only asks about the process, so this stops the test if the id is
  // already in use again.
  ASSERT_NE(kill(std::stoi(dead), 0), 0);
  const std::string live = std::to_string(getpid());
  // The form removed is a name, .tmp-, a process id, a hyphen and a counter; 4294967295 is the
  // largest 32-bit counter.
  const std::vector<std::string> gone = {"000.sav.tmp-" + dead + "-0",
                                         "015.sav.tmp-" + dead + "-4294967295"};
  // Near misses stay: an id or counter that is missing, padded with a zero, signed or too large,
  // text after the counter, no name before .tmp-, or capitals.
  std::vector<std::string> kept = {
      "000.sav",
      "000.sav.tmp-" + live + "-0",  // a save being written now
      "000.sav.tmp-" + dead,
      "000.sav.tmp-" + dead + "-",
      "000.sav.tmp-" + dead + "-0x",
      "000.sav.tmp-" + dead + "-01",
      "000.sav.tmp-0" + dead + "-0",
      "000.sav.tmp-+" + dead + "-0",
      "000.sav.tmp-" + dead + "-4294967296",
      "000.sav.tmp-0-0",  // 0 would ask about the whole process group
      "000.sav.tmp-99999999999-0",
      ".tmp-" + dead + "-0",
      "000.sav.TMP-" + dead + "-0",
      "000.sav.tmp-" + dead + "-0.bak",
  };
  for (const std::string& name : gone) std::ofstream(folder.Path() + "/" + name) << "x";
  for (const std::string& name : kept) std::ofstream(folder.Path() + "/" + name) << "x";
  // A folder and a link of the pattern are no files the writer made.
  const std::string folderLike = "001.sav.tmp-" + dead + "-0";
  const std::string linkLike = "002.sav.tmp-" + dead + "-0";
  std::filesystem::create_directory(folder.Path() + "/" + folderLike);
  // The link leads to a regular file, so the entry itself has to be examined, not its target.
  std::filesystem::create_symlink("000.sav", folder.Path() + "/" + linkLike);
  kept.push_back(folderLike);
  kept.push_back(linkLike);
  std::sort(kept.begin(), kept.end());

  // The result counts the files removed; a second pass and a missing folder both give 0.
  EXPECT_EQ(host::RemoveStaleTemporaryFiles(folder.Path()), 2);
  EXPECT_EQ(Entries(folder.Path()), kept);
  EXPECT_EQ(host::RemoveStaleTemporaryFiles(folder.Path()), 0);
  EXPECT_EQ(host::RemoveStaleTemporaryFiles(folder.Path() + "/missing"), 0);
}

}  // namespace
