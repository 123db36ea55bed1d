/*
 * Checks the file that stores a map of archive entries: what is written must read back equal in
 * kind, options and data, and a damaged or missing file must give no value instead of part of the
 * entries. The last test compares a file made ahead of the run with entries drawn by this program.
 */
#include "tools/archive/entries_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/sample_data/sample_data.h"

namespace {

using qrvtools::ArchiveEntry;

void ExpectSameEntries(const std::map<FileId, ArchiveEntry>& a,
                       const std::map<FileId, ArchiveEntry>& b) {
  // The loop below tests only the end of a, so equal sizes are what keep j inside b. A failure
  // here leaves the helper, not the test that called it.
  ASSERT_EQ(a.size(), b.size());
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    EXPECT_EQ(i->first, j->first);
    EXPECT_EQ(i->second.kind, j->second.kind) << i->first;
    EXPECT_EQ(i->second.options.method, j->second.options.method) << i->first;
    EXPECT_EQ(i->second.options.bodyLimit, j->second.options.bodyLimit) << i->first;
    EXPECT_EQ(i->second.data, j->second.data) << i->first;
  }
}

TEST(EntriesFile, KeepsEveryKindOptionAndByte) {
  qrvtest::TempFolder folder;
  // Covers id 0, an entry without data, non-default pack options, and a packed entry of zero
  // bytes, which must not come back as an empty one.
  const std::map<FileId, ArchiveEntry> entries = {
      {0x0000, ArchiveEntry::Empty()},
      {0x1001, ArchiveEntry::Raw({1, 2, 3})},
      {0x2002, ArchiveEntry::Packed({9, 9, 9, 9}, {qrvtools::PackMethod::kBits, 100})},
      {0x3003, ArchiveEntry::Packed({})},
  };
  const std::filesystem::path path = folder.Path() + "/entries.bin";
  qrvtools::WriteEntriesFile(path, entries);
  const auto read = qrvtools::ReadEntriesFile(path);
  ASSERT_TRUE(read.has_value());
  ExpectSameEntries(*read, entries);
}

// A file cut short anywhere, one with bytes after the last entry, a foreign file and no file at
// all are all refused, so a reader falls back to drawing the entries.
TEST(EntriesFile, RefusesShortLongForeignAndMissingFiles) {
  qrvtest::TempFolder folder;
  const std::filesystem::path path = folder.Path() + "/entries.bin";
  qrvtools::WriteEntriesFile(path, {{0x1001, ArchiveEntry::Raw({1, 2, 3})}});
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> whole((std::istreambuf_iterator<char>(in)), {});
  const auto rewrite = [&](const std::vector<char>& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the next read. Truncating matters because a shorter version must not keep the old
    // tail.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  // Starts at 0, the empty file, and stops one byte short of the whole one, so each possible cut
  // is tried.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    rewrite({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)});
    EXPECT_FALSE(qrvtools::ReadEntriesFile(path).has_value()) << cut;
  }
  std::vector<char> longer = whole;
  longer.push_back(0);
  rewrite(longer);
  EXPECT_FALSE(qrvtools::ReadEntriesFile(path).has_value());
  std::vector<char> foreign = whole;
  // The length stays right, so only the changed first byte can give the file away.
  foreign[0] = 'X';
  rewrite(foreign);
  EXPECT_FALSE(qrvtools::ReadEntriesFile(path).has_value());
  EXPECT_FALSE(qrvtools::ReadEntriesFile(folder.Path() + "/none.bin").has_value());
}

// The file the build drew for the test programs holds what this program would draw.
TEST(EntriesFile, TheBuildsSampleEntriesFileMatchesTheDrawnEntries) {
  const char* file = std::getenv("QRV_SAMPLE_ENTRIES");
  // The path comes from the environment; without it there is nothing to compare, so the test is
  // skipped, not failed.
  if (file == nullptr || *file == '\0') GTEST_SKIP() << "run through CTest";
  const auto read = qrvtools::ReadEntriesFile(file);
  ASSERT_TRUE(read.has_value()) << file;
  ExpectSameEntries(*read, qrvtools::BuildSampleEntries());
  // SampleEntries must give the same entries as the file, just as a fresh drawing does above.
  ExpectSameEntries(qrvtools::SampleEntries(), *read);
}

}  // namespace
