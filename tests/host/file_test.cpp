/*
 * Checks the case-insensitive fallback when opening data files, and what reads at an offset report
 * for files on disk and in memory. The fallback cases fill a fresh folder with files that contain
 * their own relative names, so the bytes read back tell which file was opened. One table of reads
 * serves both File and MemoryFile, which holds the two to the same counts and statuses. The
 * remaining tests cover folders, invalid files and moves.
 */
#include "host/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

using host::File;

// Creates the parent folders first, as ofstream does not. A failed ASSERT here leaves only this
// helper; the calling test goes on.
void WriteFile(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// Needs a valid file: Size gives -1 for an invalid one, which turns into a huge length in the
// cast.
std::string ReadAll(const File& file) {
  std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
  const File::ReadResult result = file.ReadAt(0, bytes.data(), bytes.size());
  EXPECT_EQ(result.status, File::Status::kComplete);
  return bytes;
}

struct FallbackCase {
  const char* name;
  std::vector<std::string_view> onDisk;  // each file holds its own name
  std::string_view asked;
  std::string_view expected;  // empty: not found
};

const FallbackCase kFallbackCases[] = {
    {"FoldsEveryComponent", {"lib/common.DAT"}, "Lib/COMMON.dat", "lib/common.DAT"},
    {"FirstMatchInByteOrder",
     {"Lib/Common.dat", "Lib/COMMON.DAT"},
     "Lib/COMMON.dat",
     "Lib/COMMON.DAT"},
    {"ExactNameWins",
     {"Lib/Common.dat", "Lib/COMMON.DAT", "Lib/COMMON.dat"},
     "Lib/COMMON.dat",
     "Lib/COMMON.dat"},
    {"ExistingFolderKeptAsSpelt", {"Lib/a.dat", "lib/A.DAT"}, "Lib/A.dat", "Lib/a.dat"},
    // Bytes from 0x80 up are compared exactly: "\xC3\x84" (Ä) is not folded to "\xC3\xA4" (ä).
    {"NonAsciiNotFolded", {"Wave/\xC3\x84.wav"}, "wave/\xC3\xA4.WAV", ""},
    {"NothingMatches", {"Lib/COMMON.dat"}, "Lib/OTHER.dat", ""},
    {"MissingFolder", {"Lib/COMMON.dat"}, "Movie/COMMON.dat", ""},
};

TEST(OpenDataFile, FallsBackToCaseInsensitiveNames) {
  for (const FallbackCase& c : kFallbackCases) {
    SCOPED_TRACE(c.name);
    qrvtest::TempFolder temp;
    for (const std::string_view name : c.onDisk) {
      WriteFile(temp.Path() + "/" + std::string(name), name);
    }
    const File file = host::OpenDataFile(temp.Path() + "/" + std::string(c.asked));
    if (c.expected.empty()) {
      EXPECT_FALSE(file.IsValid());
      EXPECT_EQ(file.Error(), ENOENT);
    } else {
      ASSERT_TRUE(file.IsValid());
      EXPECT_EQ(ReadAll(file), c.expected);
    }
  }
}

struct ReadCase {
  const char* name;
  std::uint64_t offset;
  std::size_t count;
  std::string_view expected;
  File::Status expectedStatus;
};

// Offset 4 of ten bytes leaves six. Asking for exactly six is complete, while asking for 16 yields
// the same six with kEndOfFile. A request for no bytes is complete.
const ReadCase kReadCases[] = {
    {"Inside", 2, 5, "23456", File::Status::kComplete},
    {"UpToTheEnd", 4, 6, "456789", File::Status::kComplete},
    {"AcrossTheEnd", 4, 16, "456789", File::Status::kEndOfFile},
    {"PastTheEnd", 20, 4, "", File::Status::kEndOfFile},
    {"NothingAsked", 3, 0, "", File::Status::kComplete},
};

TEST(FileReadAt, ReportsHowMuchCame) {
  qrvtest::TempFolder temp;
  const std::string path = temp.Path() + "/ten";
  WriteFile(path, "0123456789");
  const File file = File::Open(path);
  ASSERT_TRUE(file.IsValid());
  EXPECT_EQ(file.Size(), 10);
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    // Sixteen bytes hold the largest count in the table.
    std::string buffer(16, '-');
    const File::ReadResult result = file.ReadAt(c.offset, buffer.data(), c.count);
    EXPECT_EQ(result.status, c.expectedStatus);
    EXPECT_EQ(buffer.substr(0, result.bytes), c.expected);
  }
}

TEST(MemoryFileReadAt, ReportsHowMuchCameAsAFileDoes) {
  const std::string_view ten = "0123456789";
  const host::MemoryFile file(
      std::span(reinterpret_cast<const std::uint8_t*>(ten.data()), ten.size()));
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    std::string buffer(16, '-');
    const host::FileReader::ReadResult result = file.ReadAt(c.offset, buffer.data(), c.count);
    EXPECT_EQ(result.status, c.expectedStatus);
    EXPECT_EQ(buffer.substr(0, result.bytes), c.expected);
  }
}

TEST(FileReadAt, FolderIsAnError) {
  qrvtest::TempFolder temp;
  const File folder = File::Open(temp.Path());
  // Opening a folder for reading succeeds on Linux; only the read fails, with EISDIR.
  ASSERT_TRUE(folder.IsValid());
  char byte;
  const File::ReadResult result = folder.ReadAt(0, &byte, 1);
  EXPECT_EQ(result.status, File::Status::kError);
  EXPECT_EQ(result.error, EISDIR);
}

TEST(FileReadAt, InvalidFileIsAnError) {
  const File file;
  char byte;
  EXPECT_EQ(file.ReadAt(0, &byte, 1).status, File::Status::kError);
  EXPECT_EQ(file.Size(), -1);
}

TEST(File, MoveHandsOverTheDescriptor) {
  qrvtest::TempFolder temp;
  WriteFile(temp.Path() + "/f", "abc");
  File first = File::Open(temp.Path() + "/f");
  File second = std::move(first);
  // The source must give up the descriptor, or two objects would own the same one.
  EXPECT_FALSE(first.IsValid());
  ASSERT_TRUE(second.IsValid());
  EXPECT_EQ(ReadAll(second), "abc");
}

}  // namespace
