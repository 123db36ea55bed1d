/*
 * Reads go through real files here: a test writes a data folder of eight archives, loads the
 * offset tables from it, and then reads entries raw or packed by file id. The tables stay in
 * memory between calls while an archive is opened again for a read, so a test can move, cut or
 * replace a file after loading and watch what the read does. Broken contents must end in a
 * DataError, while a missing or unreadable file must lead to a pause and another try. Global state
 * (data folder, hooks, file source, quit flag, arena) is shared by the tests, and the fixture sets
 * it up and puts most of it back.
 */
#include "game/core/data/archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/quit_requested.h"
#include "game/core/data/archive_format.h"
#include "host/clock.h"
#include "host/random.h"
#include "host/thread.h"
#include "tests/game/core/packed_chains.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"

namespace {

using qrvtest::chains::Bytes;
using qrvtools::ArchiveEntry;
using qrvtools::PackMethod;

// Thrown by the test wait hook: a pause nobody expected, or the end of a retry a test let
// run a few times.
struct StopRetrying {};

// The same seed gives the same bytes in each run, since mt19937's sequence is fixed by the
// standard. One draw is spent per byte and its low eight bits are kept.
Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (std::uint8_t& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

// The bytes carry no terminating NUL, so the size of the result is the length of the text.
Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

const Bytes kPackedData = TextBytes("the packed entry, packed entry, packed entry of SYSTEM.dat");
// This is 20 bytes long; the capacity and count checks below are built around that size.
const Bytes kRawData = TextBytes("raw bytes 0123456789");

// The stored name is used from its second character, and the slash written here takes the place of
// the first.
std::string ArchiveFile(const std::string& folder, int archive) {
  return folder + "/" + (kArchiveFileNames[archive] + 1);
}

// Gives a test an empty arena, its own temporary folder, a fake clock and a wait hook that records
// pauses. A pause ends the read with StopRetrying unless the test has set onWait_, so a retry that
// was not expected fails at once instead of looping.
class ArchiveTest : public ::testing::Test {
 protected:
  // DataFolder is set before a test writes anything there; LoadArchiveTables reads it when called,
  // so a test may still point it elsewhere.
  void SetUp() override {
    ArenaInit();
    QuitRequested = false;
    // Packed reads yield; only the pauses may move the clock.
    clock_.SetYieldStep(0);
    folder_ = temp_.Path() + "/Lib";
    DataFolder = folder_;
    // The pause is recorded before onWait_ is looked at. A callback therefore sees its own pause
    // in pauses_.size(), and a pause that ends in the throw is counted as well.
    previous_ = SetArchiveHooks({.feed = nullptr, .wait = [this](std::uint32_t ms) {
                                   pauses_.push_back(ms);
                                   if (!onWait_) throw StopRetrying{};
                                   onWait_(ms);
                                 }});
  }

  // Runs after the test body, when sources and variables local to that body are already gone, so
  // the hooks and the file source that refer to them must be replaced here.
  void TearDown() override {
    // These are the hooks from before SetUp, even if the test has installed others of its own in
    // the meantime.
    SetArchiveHooks(std::move(previous_));
    SetArchiveFileSource(nullptr);
    QuitRequested = false;
  }

  // SYSTEM.dat holds 0 packed, 1 empty, 2 raw; the other archives have no entries.
  std::map<FileId, ArchiveEntry> StandardEntries() const {
    // The order fixes the layout that later tests count on: entry 0 starts right behind the
    // offsets, entry 1 starts and ends where entry 0 ends, and entry 2 follows from there.
    return {{MakeFileId(1, 0), ArchiveEntry::Packed(kPackedData)},
            {MakeFileId(1, 1), ArchiveEntry::Empty()},
            {MakeFileId(1, 2), ArchiveEntry::Raw(kRawData)}};
  }

  // A failed ASSERT returns from this helper and not from the test that called it, so the test
  // goes on after the failure is reported.
  void Load(const std::map<FileId, ArchiveEntry>& entries) {
    qrvtools::WriteDataFolder(folder_, entries);
    ASSERT_TRUE(LoadArchiveTables());
  }

  // Archive 2 holding the one entry `bytes`, stored as they are.
  void LoadChain(const Bytes& bytes) {
    // Storing the chain as a raw entry keeps the writer from packing it again, so ReadPackedFile
    // meets exactly the given bytes, malformed ones included.
    std::map<FileId, ArchiveEntry> entries = {{MakeFileId(2, 0), ArchiveEntry::Raw(bytes)}};
    Load(entries);
  }

  qrvtest::TempFolder temp_;
  host::FakeClock clock_;
  // Holds a pointer to clock_ and so must be declared after it: members are destroyed in reverse
  // order, which ends the scope before the clock goes away.
  host::ScopedClock scopedClock_{&clock_};
  std::string folder_;
  // The hooks that SetUp replaced, kept for TearDown.
  ArchiveHooks previous_;
  // The lengths in milliseconds asked of the fixture's wait hook, in order. Tests that install
  // their own hooks leave this empty.
  std::vector<std::uint32_t> pauses_;
  // Returning from this lets the read try again; throwing ends it. While it is empty, a pause
  // throws StopRetrying.
  std::function<void(std::uint32_t)> onWait_;
};

// --- Tables ---------------------------------------------------------------------------------

TEST_F(ArchiveTest, TablesLoadWhenAllEightArchivesArePresent) {
  Load(StandardEntries());
  EXPECT_EQ(ArchiveFileSize(MakeFileId(1, 1)), 0u);
  EXPECT_EQ(ArchiveFileSize(MakeFileId(1, 2)), kRawData.size());
}

TEST_F(ArchiveTest, UnloadedTablesCountNothingUntilTheNextLoad) {
  Load(StandardEntries());
  ASSERT_TRUE(ArchiveEntryCount(1).has_value());
  UnloadArchiveTables();
  // The count is an optional, so an archive without loaded tables can be told from one that is
  // loaded and has no entries.
  for (std::uint32_t archive = 0; archive < kArchiveCount; ++archive) {
    EXPECT_FALSE(ArchiveEntryCount(archive).has_value()) << archive;
  }
  // DataFolder still names the same folder, so a plain load brings the tables back.
  ASSERT_TRUE(LoadArchiveTables());
  EXPECT_EQ(ArchiveFileSize(MakeFileId(1, 2)), kRawData.size());
}

TEST_F(ArchiveTest, AnyMissingArchiveFailsTheLoad) {
  for (int archive = 0; archive < kArchiveCount; ++archive) {
    SCOPED_TRACE(archive);
    // Writing the folder again restores the archive removed in the pass before, so exactly one is
    // missing and the message must name that one.
    qrvtools::WriteDataFolder(folder_, StandardEntries());
    std::filesystem::remove(ArchiveFile(folder_, archive));
    std::string whyNot;
    EXPECT_FALSE(LoadArchiveTables(&whyNot));
    EXPECT_EQ(whyNot, ArchiveFileName(archive) + ": No such file or directory");
  }
}

// An archive with N entries has N + 1 offsets, the last one marking the end of the last entry.
// With 65,528 entries archive 0 takes 65,529 places and the seven others one each, which makes
// 65,536 and just fits. One entry more makes 65,537 and must be refused.
TEST_F(ArchiveTest, AllArchivesShareOneTableOf65536Offsets) {
  struct Case {
    std::size_t entries;
    bool loads;
  };
  // Archive 0's N + 1 offsets plus one for each of the seven empty archives.
  for (const Case& c : {Case{65'528, true}, Case{65'529, false}}) {
    SCOPED_TRACE(c.entries);
    std::filesystem::create_directories(folder_);
    for (int archive = 0; archive < kArchiveCount; ++archive) {
      // The other seven get a vector of size zero; such an archive still stores its one end offset
      // and still uses up a place in the shared table.
      qrvtools::WriteArchiveFile(ArchiveFile(folder_, archive),
                                 std::vector<ArchiveEntry>(archive == 0 ? c.entries : 0));
    }
    EXPECT_EQ(LoadArchiveTables(), c.loads);
  }
}

// The header is 16 bytes and the four offsets take 16 more. Sizes 10 and 15 cut the header, 16
// leaves the header whole with no offsets behind it, and 29 leaves a single byte of the last
// offset, which starts at 28.
TEST_F(ArchiveTest, ArchivesThatEndInTheirHeaderOrOffsetsFailTheLoad) {
  // SYSTEM.dat has N = 3: offsets at 16..31.
  for (std::uintmax_t size : {10u, 15u, 16u, 29u}) {
    SCOPED_TRACE(size);
    qrvtools::WriteDataFolder(folder_, StandardEntries());
    std::filesystem::resize_file(ArchiveFile(folder_, 1), size);
    std::string whyNot;
    EXPECT_FALSE(LoadArchiveTables(&whyNot));
    EXPECT_EQ(whyNot, size < 16 ? "SYSTEM.dat: the file ends inside its header"
                                : "SYSTEM.dat: the file ends inside its offset table");
    // Nothing stale is left to follow.
    EXPECT_THROW(ArchiveFileSize(MakeFileId(1, 0)), DataError);
  }
}

// The second folder has fewer entries in archive 1 and new ones in archive 4, so anything kept
// from the first load would show as a wrong size or as an index that should be gone.
TEST_F(ArchiveTest, EachLoadStartsTheTablesAfresh) {
  Load(StandardEntries());
  const std::string second = temp_.Path() + "/Other";
  // Archive 4 is given index 5 alone. The writer has to fill the five indexes below it, since an
  // entry is found by its position in the offset table.
  qrvtools::WriteDataFolder(second, {{MakeFileId(1, 0), ArchiveEntry::Raw(Bytes(7, 1))},
                                     {MakeFileId(4, 5), ArchiveEntry::Raw(Bytes(3, 2))}});
  DataFolder = second;
  ASSERT_TRUE(LoadArchiveTables());
  EXPECT_EQ(ArchiveFileSize(MakeFileId(1, 0)), 7u);
  // Index 1 existed in the first folder; archive 1 now has a single entry, so it must be out of
  // range.
  EXPECT_THROW(ArchiveFileSize(MakeFileId(1, 1)), DataError);
  EXPECT_EQ(ArchiveFileSize(MakeFileId(4, 5)), 3u);
  Bytes out(3);
  ReadRawFile(out.data(), out.size(), MakeFileId(4, 5), 0);
  EXPECT_EQ(out, Bytes(3, 2));
}

TEST_F(ArchiveTest, ArchiveNamesFallBackToCaseInsensitiveMatches) {
  qrvtools::WriteDataFolder(folder_, StandardEntries());
  // Both steps below have to find the renamed file: the load that reads its offsets and the later
  // read that opens it again.
  std::filesystem::rename(ArchiveFile(folder_, 1), folder_ + "/system.DAT");
  ASSERT_TRUE(LoadArchiveTables());
  Bytes out(kRawData.size());
  ReadRawFile(out.data(), out.size(), MakeFileId(1, 2), 0);
  EXPECT_EQ(out, kRawData);
}

// Files held in memory read as the same files on disk do, and a missing one is waited for.
TEST_F(ArchiveTest, AMemorySourceReadsAsTheDiskDoes) {
  std::map<FileId, ArchiveEntry> entries = StandardEntries();
  entries[MakeFileId(1, 3)] = ArchiveEntry::Packed(RandomBytes(150'000, 7));
  Load(entries);
  // Pushes two results per entry, first the raw bytes and then the unpacked ones, so entry i is at
  // 2 * i and 2 * i + 1. The same lambda runs against the disk and against memory, and the two
  // lists are compared whole.
  const auto readAll = [] {
    std::vector<Bytes> reads;
    for (std::uint32_t index = 0; index < 4; ++index) {
      const FileId id = MakeFileId(1, index);
      Bytes raw(ArchiveFileSize(id));
      ReadRawFile(raw.data(), raw.size(), id, 0);
      reads.push_back(raw);
      Bytes packed(200'000);
      std::uint32_t size = 0;
      // Entries 1 and 2 hold no chain of their own, so for them size stays 0 and an empty result
      // is pushed.
      if (index == 0 || index == 3) ReadPackedFile(packed.data(), packed.size(), id, &size);
      packed.resize(size);
      reads.push_back(packed);
    }
    return reads;
  };
  const std::vector<Bytes> fromDisk = readAll();

  std::vector<Bytes> images;
  MemoryArchiveSource memory;
  for (int archive = 0; archive < kArchiveCount; ++archive) {
    std::ifstream in(ArchiveFile(folder_, archive), std::ios::binary);
    images.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A separate loop hands the images over, so the vector no longer grows once the source has been
  // given its elements.
  for (int archive = 0; archive < kArchiveCount; ++archive) {
    memory.Put(ArchiveFile(folder_, archive), images[archive]);
  }
  // With the folder gone, a read that still went to the disk could not succeed.
  std::filesystem::remove_all(folder_);
  SetArchiveFileSource(&memory);
  ASSERT_TRUE(LoadArchiveTables());
  EXPECT_EQ(readAll(), fromDisk);
  // Index 7 is the unpacked form of entry 3 (2 * 3 + 1). Its size proves that the large entry was
  // really read, since two equally wrong lists would also compare equal.
  EXPECT_EQ(fromDisk[7].size(), 150'000u);

  MemoryArchiveSource empty;
  SetArchiveFileSource(&empty);
  std::string whyNot;
  EXPECT_FALSE(LoadArchiveTables(&whyNot));
  EXPECT_EQ(whyNot, "COMMON.dat: No such file or directory");
  // The load from the empty source has failed, so good tables are loaded again before the source
  // is swapped. The read then knows where its entry lies but finds no archive, and it waits as it
  // would for a file missing on disk.
  SetArchiveFileSource(&memory);
  ASSERT_TRUE(LoadArchiveTables());
  SetArchiveFileSource(&empty);
  Bytes out(kRawData.size());
  EXPECT_THROW(ReadRawFile(out.data(), out.size(), MakeFileId(1, 2), 0), StopRetrying);
  EXPECT_EQ(pauses_.size(), 1u);
}

// --- Reads ----------------------------------------------------------------------------------

TEST_F(ArchiveTest, EntrySizesAreTheOffsetDifferences) {
  Load(StandardEntries());
  // Packing the same data with default options gives the stored chain, so the entry size is the
  // packed size and not the 58 or so bytes that come out of it.
  const Bytes chain = qrvtools::Pack(kPackedData, {});
  EXPECT_EQ(ArchiveFileSize(MakeFileId(1, 0)), chain.size());
  EXPECT_EQ(ArchiveFileSize(MakeFileId(1, 1)), 0u);
  EXPECT_EQ(ArchiveFileSize(MakeFileId(1, 2)), kRawData.size());
}

// A count of 0 asks for the whole entry. The returned pointer is one past the last byte written,
// and the 0xEE filling shows that the byte there was left alone.
TEST_F(ArchiveTest, RawReadsTakeTheWholeEntryOrTheCountAsked) {
  Load(StandardEntries());
  const void* top = ArenaTop();
  Bytes out(64, 0xEE);
  EXPECT_EQ(ReadRawFile(out.data(), out.size(), MakeFileId(1, 2), 0), out.data() + kRawData.size());
  EXPECT_TRUE(std::equal(kRawData.begin(), kRawData.end(), out.begin()));
  EXPECT_EQ(out[kRawData.size()], 0xEE);

  Bytes five(64, 0xEE);
  EXPECT_EQ(ReadRawFile(five.data(), five.size(), MakeFileId(1, 2), 5), five.data() + 5);
  EXPECT_TRUE(std::equal(kRawData.begin(), kRawData.begin() + 5, five.begin()));
  EXPECT_EQ(five[5], 0xEE);
  // A read may borrow arena space while it runs but must give it back before returning.
  EXPECT_EQ(ArenaTop(), top);
}

TEST_F(ArchiveTest, RawReadAboveTheCapacityIsADataErrorWritingNothing) {
  Load(StandardEntries());
  Bytes out(32, 0xEE);
  // The entry has 20 bytes. Here the count asked, 5, is above the capacity of 4; in the next call
  // the whole entry is asked for with room for 19. Both must be refused before the first byte is
  // copied.
  EXPECT_THROW(ReadRawFile(out.data(), 4, MakeFileId(1, 2), 5), DataError);
  EXPECT_THROW(ReadRawFile(out.data(), kRawData.size() - 1, MakeFileId(1, 2), 0), DataError);
  EXPECT_EQ(out, Bytes(32, 0xEE));
}

// The 700 random bytes are stored twice, so the second half repeats data 700 bytes back, across
// the borders of blocks kept small by the body limit of 40. The reader has to carry its output
// position and history from block to block.
TEST_F(ArchiveTest, PackedReadOfAMultiBlockEntry) {
  const Bytes data = RandomBytes(700, 11);
  Bytes repeated = data;
  repeated.insert(repeated.end(), data.begin(), data.end());
  Load({{MakeFileId(3, 4),
         ArchiveEntry::Packed(repeated, {.method = PackMethod::kAlternating, .bodyLimit = 40})}});
  const void* top = ArenaTop();

  Bytes out(2000, 0xEE);
  // The size pointer may be null; the end pointer then tells how much was unpacked.
  auto* end =
      static_cast<std::uint8_t*>(ReadPackedFile(out.data(), out.size(), MakeFileId(3, 4), nullptr));
  EXPECT_EQ(end, out.data() + repeated.size());
  EXPECT_TRUE(std::equal(repeated.begin(), repeated.end(), out.begin()));

  std::uint32_t size = 0;
  Bytes again(2000, 0xEE);
  end = static_cast<std::uint8_t*>(
      ReadPackedFile(again.data(), again.size(), MakeFileId(3, 4), &size));
  EXPECT_EQ(size, repeated.size());
  EXPECT_EQ(end, again.data() + size);
  // Comparing the whole buffers also covers the 0xEE bytes behind the data, which neither read may
  // touch.
  EXPECT_EQ(again, out);
  EXPECT_EQ(ArenaTop(), top);
}

TEST_F(ArchiveTest, LoadPackedFileClaimsTheDataAtTheArenaBottom) {
  const Bytes data = RandomBytes(100, 12);
  Load({{MakeFileId(5, 9), ArchiveEntry::Packed(data, {.method = PackMethod::kBits})}});
  // Moves the arena bottom off its starting place, so the result must follow the current bottom
  // and not the start of the arena.
  ArenaAlloc(24);
  auto* const bottom = static_cast<std::uint8_t*>(ArenaBottom());
  const void* top = ArenaTop();
  std::uint32_t size = 0;
  void* const loaded = LoadPackedFile(MakeFileId(5, 9), &size);
  EXPECT_EQ(loaded, bottom);
  EXPECT_EQ(size, 100u);
  // The claim is rounded up to a multiple of 8, so 100 bytes take 104, while the reported size
  // stays 100.
  EXPECT_EQ(ArenaBottom(), bottom + 104);
  EXPECT_EQ(ArenaTop(), top);
  EXPECT_EQ(std::memcmp(loaded, data.data(), data.size()), 0);
}

TEST_F(ArchiveTest, ChainVectorsReadFromAnArchiveFile) {
  for (const qrvtest::chains::VectorCase& c : qrvtest::chains::kVectors) {
    SCOPED_TRACE(c.name);
    LoadChain(c.chain);
    // The room is exactly the expected output, so a reader that wrote one byte more or asked for
    // spare space would fail.
    Bytes out(c.expected.size());
    // Starts at a wrong value, so a vector that expects no output still shows whether the size was
    // written.
    std::uint32_t size = 0xFFFF;
    EXPECT_EQ(ReadPackedFile(out.data(), out.size(), MakeFileId(2, 0), &size),
              out.data() + c.expected.size());
    EXPECT_EQ(size, c.expected.size());
    EXPECT_EQ(out, c.expected);
  }
}

// The reader is told a capacity 64 bytes smaller than the buffer. Bytes inside the capacity may
// have been written before the error was met and are not checked; the guard bytes behind it must
// be unchanged.
TEST_F(ArchiveTest, MalformedChainsInAnArchiveAreDataErrors) {
  constexpr std::uint8_t kGuard = 0xA5;
  for (const qrvtest::chains::MalformedCase& c : qrvtest::chains::kMalformed) {
    SCOPED_TRACE(c.name);
    LoadChain(c.chain);
    const void* top = ArenaTop();
    Bytes buffer(c.capacity + 64, kGuard);
    EXPECT_THROW(ReadPackedFile(buffer.data(), c.capacity, MakeFileId(2, 0), nullptr), DataError);
    for (std::size_t i = c.capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kGuard) << i;
    EXPECT_EQ(ArenaTop(), top);
  }
  // Data errors are never retried.
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(ArchiveTest, AnEmptyEntryReadPackedReadsTheChainThatFollows) {
  // A chain ends at its continuation byte 0, not at the next offset.
  Load({{MakeFileId(6, 0), ArchiveEntry::Empty()},
        {MakeFileId(6, 1), ArchiveEntry::Packed(kPackedData)}});
  Bytes out(kPackedData.size());
  ReadPackedFile(out.data(), out.size(), MakeFileId(6, 0), nullptr);
  EXPECT_EQ(out, kPackedData);
}

TEST_F(ArchiveTest, IdsOutOfRangeAreDataErrors) {
  Load(StandardEntries());
  Bytes out(256);
  // Archive 1 has three entries, 0 to 2, so 3 is the first index outside.
  const FileId pastTheEnd = MakeFileId(1, 3);
  EXPECT_THROW(ReadPackedFile(out.data(), out.size(), pastTheEnd, nullptr), DataError);
  EXPECT_THROW(ReadRawFile(out.data(), out.size(), pastTheEnd, 0), DataError);
  EXPECT_THROW(ArchiveFileSize(pastTheEnd), DataError);
  for (FileId id : {FileId{0x8000}, FileId{0x8002}, FileId{0xFFFFFFFF}}) {
    SCOPED_TRACE(id);
    EXPECT_THROW(ArchiveFileSize(id), DataError);
    EXPECT_THROW(ReadPackedFile(out.data(), out.size(), id, nullptr), DataError);
    EXPECT_THROW(ReadRawFile(out.data(), out.size(), id, 0), DataError);
  }
  // The last index reads.
  EXPECT_EQ(ReadRawFile(out.data(), out.size(), MakeFileId(1, 2), 0), out.data() + kRawData.size());
}

// Offsets are checked for the entry that is asked for and not at load, so one bad pair leaves the
// rest of the archive readable.
TEST_F(ArchiveTest, DecreasingOffsetsRefuseOnlyTheirEntry) {
  qrvtools::WriteDataFolder(folder_, StandardEntries());
  // off[1] := off[2] + 1 makes entry 1 run backwards.
  {
    std::fstream file(ArchiveFile(folder_, 1), std::ios::in | std::ios::out | std::ios::binary);
    // Four offsets of four bytes follow the 16-byte header. Entry i runs from off[i] to off[i +
    // 1], so off[2] is 8 bytes into this buffer.
    std::uint8_t offsets[16];
    file.seekg(16);
    file.read(reinterpret_cast<char*>(offsets), sizeof offsets);
    std::uint32_t off2;
    std::memcpy(&off2, offsets + 8, 4);
    const std::uint32_t off1 = off2 + 1;
    // off[1] sits at 16 + 4 = 20. The seek is also what a file stream needs between reading and
    // writing.
    file.seekp(20);
    file.write(reinterpret_cast<const char*>(&off1), 4);
  }
  ASSERT_TRUE(LoadArchiveTables());
  Bytes out(256);
  // Entry 1 now starts one byte behind its end. Taken as an unsigned size, that difference would
  // be about 4 GB.
  EXPECT_THROW(ArchiveFileSize(MakeFileId(1, 1)), DataError);
  EXPECT_THROW(ReadRawFile(out.data(), out.size(), MakeFileId(1, 1), 0), DataError);
  EXPECT_THROW(ReadPackedFile(out.data(), out.size(), MakeFileId(1, 1), nullptr), DataError);

  ReadRawFile(out.data(), out.size(), MakeFileId(1, 2), 0);
  EXPECT_TRUE(std::equal(kRawData.begin(), kRawData.end(), out.begin()));
  std::uint32_t size = 0;
  // Raising off[1] also made entry 0 one byte longer on paper. The packed read still gives the
  // right data, because the chain itself says where it ends.
  ReadPackedFile(out.data(), out.size(), MakeFileId(1, 0), &size);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + size), kPackedData);
}

TEST_F(ArchiveTest, DataErrorsCarryTheGamesTextAndReportTheEntry) {
  Load(StandardEntries());
  // Set up after the load, so the text compared at the end is what the one failing call has
  // written.
  qrvtest::StderrCapture capture;
  try {
    ArchiveFileSize(MakeFileId(1, 45));
    FAIL() << "no data error";
  } catch (const DataError& error) {
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.text, std::string(kDataErrorText));
    EXPECT_EQ(error.fileId, MakeFileId(1, 45));
    // The description names the archive's file, while the line on stderr gives its number.
    EXPECT_EQ(DescribeDataError(error), "SYSTEM.dat: entry 45: index not below the entry count 3");
  }
  // The comparison is exact, so the error must be reported once and with nothing else beside it.
  EXPECT_EQ(capture.Text(), "archive 1 entry 45: index not below the entry count 3\n");
}

// --- B1: output bounded by the arena ---------------------------------------------------------

TEST_F(ArchiveTest, PackedOutputStopsAtTheArenaTopBelowTheReadBuffer) {
  constexpr std::size_t kRoom = 200 * 1024;
  constexpr std::size_t kReadBlock = 65'808;  // 65,796 rounded up to 8, plus the header
  Load({{MakeFileId(0, 0), ArchiveEntry::Packed(Bytes(300 * 1024, 0x3C))},
        {MakeFileId(0, 1), ArchiveEntry::Packed(Bytes(kRoom, 0x3D))}});
  // Taken from the top of the arena, so the read buffer comes to lie right below these 64 bytes,
  // and output that ran on through that buffer would reach them.
  auto* sentinel = static_cast<std::uint8_t*>(ArenaAllocTemp(64));
  std::memset(sentinel, 0x5E, 64);
  // Leaves free exactly kRoom plus one read block. While a load holds its read buffer, 204,800
  // bytes are left for output: too few for the 300 KiB entry and just enough for the 200 KiB one.
  ArenaAlloc(ArenaFreeBytes() - kRoom - kReadBlock);
  const void* bottom = ArenaBottom();
  const void* top = ArenaTop();

  // A failed load must leave both ends of the arena where they were, or the next load would not
  // find the same room.
  EXPECT_THROW(LoadPackedFile(MakeFileId(0, 0), nullptr), DataError);
  EXPECT_EQ(ArenaBottom(), bottom);
  EXPECT_EQ(ArenaTop(), top);
  EXPECT_EQ(Bytes(sentinel, sentinel + 64), Bytes(64, 0x5E));

  std::uint32_t size = 0;
  // The entry fills the space to the last byte, so the limit must not be stricter than the room
  // there is.
  EXPECT_EQ(LoadPackedFile(MakeFileId(0, 1), &size), bottom);
  EXPECT_EQ(size, kRoom);
  EXPECT_EQ(Address(ArenaBottom()), Address(bottom) + kRoom);
  EXPECT_EQ(ArenaTop(), top);
  EXPECT_EQ(Bytes(sentinel, sentinel + 64), Bytes(64, 0x5E));
}

// --- B5: what is retried and what is not -----------------------------------------------------

TEST_F(ArchiveTest, AnArchiveShorterThanItsEntryIsADataErrorWithoutPause) {
  Load(StandardEntries());
  const std::uint32_t packedSize = ArchiveFileSize(MakeFileId(1, 0));
  // Cut inside entry 0, after its block header.
  std::filesystem::resize_file(ArchiveFile(folder_, 1), 16 + 4 * 4 + packedSize / 2);
  Bytes out(256);
  EXPECT_THROW(ReadPackedFile(out.data(), out.size(), MakeFileId(1, 0), nullptr), DataError);
  EXPECT_THROW(ReadRawFile(out.data(), out.size(), MakeFileId(1, 2), 0), DataError);
  EXPECT_TRUE(pauses_.empty());
}

// The tables are loaded first and the archive is moved away afterwards, so it is the read that
// misses the file. The wait hook puts it back during the third pause, and the read must then
// finish as if nothing had happened.
TEST_F(ArchiveTest, AMissingArchiveIsWaitedFor) {
  struct Case {
    const char* name;
    bool packed;
  };
  for (const Case& c : {Case{"Packed", true}, Case{"Raw", false}}) {
    SCOPED_TRACE(c.name);
    Load(StandardEntries());
    const std::string file = ArchiveFile(folder_, 1);
    std::filesystem::rename(file, file + ".away");
    // The callback counts by pauses_.size(), so the pauses of the pass before have to go.
    pauses_.clear();
    const std::uint32_t start = clock_.NowMs();
    onWait_ = [&](std::uint32_t ms) {
      // The real wait is called so that the fake clock moves by the length of the pause, which is
      // added up and compared below.
      DefaultArchiveWait(ms);
      if (pauses_.size() == 3) std::filesystem::rename(file + ".away", file);
    };
    Bytes out(256);
    if (c.packed) {
      std::uint32_t size = 0;
      ReadPackedFile(out.data(), out.size(), MakeFileId(1, 0), &size);
      EXPECT_EQ(Bytes(out.begin(), out.begin() + size), kPackedData);
    } else {
      ReadRawFile(out.data(), out.size(), MakeFileId(1, 2), 0);
      EXPECT_TRUE(std::equal(kRawData.begin(), kRawData.end(), out.begin()));
    }
    ASSERT_EQ(pauses_.size(), 3u);
    std::uint32_t slept = 0;
    for (std::uint32_t ms : pauses_) {
      EXPECT_GE(ms, 1000u);
      EXPECT_LE(ms, 2000u);
      slept += ms;
    }
    // The default wait sleeps on the host clock: no real time passes in a test.
    EXPECT_EQ(clock_.NowMs() - start, slept);
  }
}

TEST_F(ArchiveTest, FailingReadsAreRetriedNotDataErrors) {
  Load(StandardEntries());
  // Reads of a folder fail with EISDIR, as a removed drive's fail with EIO.
  const std::string file = ArchiveFile(folder_, 1);
  std::filesystem::remove(file);
  // A folder of the same name can be opened for reading, but reading from it fails, so this
  // reaches the retry after a failed read and not the one after a failed open.
  std::filesystem::create_directory(file);
  const void* top = ArenaTop();
  // Returns from the first two pauses, which makes the read try again, and throws at the third.
  onWait_ = [&](std::uint32_t) {
    if (pauses_.size() == 3) throw StopRetrying{};
  };
  Bytes out(256);
  EXPECT_THROW(ReadPackedFile(out.data(), out.size(), MakeFileId(1, 0), nullptr), StopRetrying);
  EXPECT_EQ(pauses_.size(), 3u);
  // The exception passes through the reader, which must release its read buffer on the way out.
  EXPECT_EQ(ArenaTop(), top);
  pauses_.clear();
  EXPECT_THROW(ReadRawFile(out.data(), out.size(), MakeFileId(1, 2), 0), StopRetrying);
  EXPECT_EQ(pauses_.size(), 3u);
}

TEST_F(ArchiveTest, AQuitDuringAPauseEndsTheReadingThread) {
  Load(StandardEntries());
  std::filesystem::remove(ArchiveFile(folder_, 1));
  int waits = 0;
  // Replaces the fixture's wait hook, so pauses_ is not filled here and waits does the counting.
  SetArchiveHooks({.feed = nullptr, .wait = [&](std::uint32_t ms) {
                     // The flag is raised before the second pause begins, and the read must notice
                     // it without a third one.
                     if (++waits == 2) QuitRequested = true;
                     DefaultArchiveWait(ms);
                   }});
  const void* top = ArenaTop();
  host::Thread reader;
  bool returned = false;
  ASSERT_TRUE(reader.Start(
      [&] {
        Bytes out(256);
        ReadPackedFile(out.data(), out.size(), MakeFileId(1, 0), nullptr);
        returned = true;
        return 0;
      },
      "reader"));
  // The thread's function would return 0, so the 1 shows that the thread was ended from within the
  // read.
  EXPECT_EQ(reader.Join(), 1);
  EXPECT_FALSE(returned);
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(ArenaTop(), top);
}

// --- Hooks and pauses -----------------------------------------------------------------------

TEST_F(ArchiveTest, TheFeedHookRunsOncePerPackedReadBeforeTheOpen) {
  Load(StandardEntries());
  const std::string file = ArchiveFile(folder_, 1);
  std::filesystem::rename(file, file + ".away");
  int feeds = 0;
  // Putting the archive back in the hook shows that it ran before the archive was opened:
  // no pause happens.
  SetArchiveHooks({.feed =
                       [&] {
                         if (++feeds == 1) std::filesystem::rename(file + ".away", file);
                       },
                   .wait = [](std::uint32_t) { throw StopRetrying{}; }});
  Bytes out(256);
  std::uint32_t size = 0;
  ReadPackedFile(out.data(), out.size(), MakeFileId(1, 0), &size);
  EXPECT_EQ(feeds, 1);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + size), kPackedData);
  ReadPackedFile(out.data(), out.size(), MakeFileId(1, 0), &size);
  EXPECT_EQ(feeds, 2);
  ReadRawFile(out.data(), out.size(), MakeFileId(1, 2), 0);
  // Entry 0 is a packed one read raw: whether the hook runs depends on the kind of read and not on
  // the entry.
  ReadRawFile(out.data(), out.size(), MakeFileId(1, 0), 0);
  EXPECT_EQ(feeds, 2);
}

// The argument runs from 0 to 32,767, with both ends of the pause included: 0 gives 1000 ms, the
// middle 1500 and the largest 2000. The loop then checks that the host's random numbers stay
// within that range.
TEST(ArchiveRetryPause, RunsFromOneToTwoSeconds) {
  EXPECT_EQ(ArchiveRetryPauseMs(0), 1000u);
  EXPECT_EQ(ArchiveRetryPauseMs(16'384), 1500u);
  EXPECT_EQ(ArchiveRetryPauseMs(32'767), 2000u);
  host::SeedRandom(12345);
  for (int i = 0; i < 10'000; ++i) {
    const std::uint32_t ms = ArchiveRetryPauseMs(host::NextRandom());
    ASSERT_GE(ms, 1000u);
    ASSERT_LE(ms, 2000u);
  }
}

}  // namespace
