/*
 * Checks how a battle record is read when its archive entry is shorter than, equal to or longer
 * than the room for it. The setup writes three entries into a temporary data folder and loads the
 * archive tables from it. The tests then read through a guarded block and compare both the bytes
 * and the text on stderr.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/battle/setup/battle_setup.h"
#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/base/file_id.h"
#include "game/core/data/archive.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"

namespace {

constexpr FileId kShortRecord = MakeFileId(2, 0x100);
constexpr FileId kWholeRecord = MakeFileId(2, 0x101);
constexpr FileId kLongRecord = MakeFileId(2, 0x102);

// Bytes 1, 2, 3, ... (wrapping), so that every byte read shows where it came from.
std::vector<std::uint8_t> EnemyRecordBytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  // Index 99 holds 100, and the cast wraps index 255 to 0 and index 256 to 1.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  return bytes;
}

class EnemyRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::map<FileId, qrvtools::ArchiveEntry> entries;
    entries[kShortRecord] = qrvtools::ArchiveEntry::Packed(EnemyRecordBytes(100));
    entries[kWholeRecord] = qrvtools::ArchiveEntry::Packed(EnemyRecordBytes(430));
    entries[kLongRecord] = qrvtools::ArchiveEntry::Packed(EnemyRecordBytes(500));
    // The folder and DataFolder must be ready before LoadArchiveTables, and a failed load keeps
    // the test body from running.
    qrvtools::WriteDataFolder(data_.Path(), entries);
    DataFolder = data_.Path();
    SetArchiveHooks({});
    ArenaInit();
    ASSERT_TRUE(LoadArchiveTables());
  }

  // Reads into a block with guard bytes after the record's room.
  std::vector<std::uint8_t> Read(FileId id, std::size_t size) {
    // 0xEE fills the record's room too, so padding that was never written would show up as 0xEE
    // rather than zero.
    std::vector<std::uint8_t> block(size + 16, 0xEE);
    try {
      ReadBattleRecordEntry(block.data(), size, static_cast<std::int32_t>(id));
    } catch (const DataError& e) {
      ADD_FAILURE() << DescribeDataError(e);
    }
    for (std::size_t i = size; i < block.size(); ++i) EXPECT_EQ(block[i], 0xEE) << i;
    block.resize(size);
    return block;
  }

  qrvtest::TempFolder data_;
};

TEST_F(EnemyRecordTest, AShortRecordIsReadZeroPaddedAndReported) {
  qrvtest::StderrCapture capture;
  const std::vector<std::uint8_t> block = Read(kShortRecord, 430);
  const std::string said = capture.Text();

  std::vector<std::uint8_t> expected = EnemyRecordBytes(100);
  expected.resize(430, 0);
  EXPECT_EQ(block, expected);
  EXPECT_EQ(said, "battle: record 0x2100 has 100 bytes, 430 expected\n");
}

TEST_F(EnemyRecordTest, AWholeOrLongerRecordIsReadToItsSizeWithoutALine) {
  qrvtest::StderrCapture capture;
  EXPECT_EQ(Read(kWholeRecord, 430), EnemyRecordBytes(430));
  // A spirit record is 432 bytes: the 430-byte entry is two bytes short of it.
  std::vector<std::uint8_t> spirit = EnemyRecordBytes(430);
  spirit.resize(432, 0);
  EXPECT_EQ(Read(kWholeRecord, 432), spirit);
  EXPECT_EQ(Read(kLongRecord, 432), EnemyRecordBytes(432));
  // Three reads, one line: only 430 bytes into 432 falls short, while the 500-byte entry is cut to
  // 432 silently.
  EXPECT_EQ(capture.Text(), "battle: record 0x2101 has 430 bytes, 432 expected\n");
}

}  // namespace
