#include "tools/archive/archive_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/data/archive_format.h"
#include "game/core/data/unpack.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/entries_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qrvtools::ArchiveEntry;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::uint32_t U32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint32_t U16(const Bytes& bytes, std::size_t at) { return bytes[at] | bytes[at + 1] << 8; }

Bytes Unpacked(const Bytes& archive, std::size_t index) {
  const std::uint32_t begin = U32(archive, 16 + 4 * index);
  const std::uint32_t end = U32(archive, 16 + 4 * (index + 1));
  Bytes output(1 << 16);
  const ChainResult result = UnpackChain(std::span(archive.data() + begin, end - begin), output);
  EXPECT_TRUE(result.Ok()) << result.fault;
  output.resize(result.size);
  return output;
}

// Checks the framing every archive has and returns its offsets.
std::vector<std::uint32_t> ExpectArchiveLayout(const Bytes& archive, std::size_t count) {
  EXPECT_GE(archive.size(), 16 + 4 * (count + 1));
  for (std::size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15})
    EXPECT_EQ(archive[i], 0) << i;
  EXPECT_EQ(U16(archive, 8), count);
  std::vector<std::uint32_t> offsets;
  for (std::size_t i = 0; i <= count; ++i) offsets.push_back(U32(archive, 16 + 4 * i));
  EXPECT_EQ(offsets.front(), 16 + 4 * (count + 1));
  EXPECT_EQ(offsets.back(), archive.size());
  return offsets;
}

TEST(BuildArchive, WritesHeaderOffsetsAndEntriesInOrder) {
  const Bytes data = {'p', 'a', 'c', 'k', 'p', 'a', 'c', 'k', 'p', 'a', 'c', 'k'};
  const Bytes raw = {1, 2, 3, 4, 5};
  const std::vector<ArchiveEntry> entries = {ArchiveEntry::Packed(data), ArchiveEntry::Empty(),
                                             ArchiveEntry::Raw(raw)};
  const Bytes archive = qrvtools::BuildArchive(entries);
  const std::vector<std::uint32_t> off = ExpectArchiveLayout(archive, 3);
  EXPECT_EQ(Unpacked(archive, 0), data);
  EXPECT_EQ(off[1], off[2]);
  EXPECT_EQ(Bytes(archive.begin() + off[2], archive.end()), raw);
}

TEST(BuildArchive, RefusesMoreThan65535Entries) {
  EXPECT_NO_THROW(qrvtools::BuildArchive(std::vector<ArchiveEntry>(65'535)));
  EXPECT_THROW(qrvtools::BuildArchive(std::vector<ArchiveEntry>(65'536)), std::invalid_argument);
}

TEST(WriteDataFolder, WritesAllEightArchives) {
  qrvtest::TempFolder temp;
  qrvtools::WriteDataFolder(temp.Path(), {{MakeFileId(1, 2), ArchiveEntry::Raw({9, 9})},
                                          {MakeFileId(7, 0), ArchiveEntry::Empty()}});
  for (int archive = 0; archive < kArchiveCount; ++archive) {
    SCOPED_TRACE(archive);
    const Bytes bytes = ReadFile(temp.Path() + "/" + (kArchiveFileNames[archive] + 1));
    const std::size_t count = archive == 1 ? 3 : archive == 7 ? 1 : 0;
    const std::vector<std::uint32_t> off = ExpectArchiveLayout(bytes, count);
    if (archive == 1) {
      EXPECT_EQ(off[0], off[2]);  // indexes 0 and 1 were not named: empty
      EXPECT_EQ(Bytes(bytes.begin() + off[2], bytes.end()), (Bytes{9, 9}));
    }
  }
  EXPECT_THROW(qrvtools::WriteDataFolder(temp.Path(), {{0x8000, ArchiveEntry::Empty()}}),
               std::invalid_argument);
}

// Points QRV_PACK_CACHE at `folder` for one test; the value before comes back after it.
class ScopedPackCache {
 public:
  explicit ScopedPackCache(const std::string& folder) {
    const char* before = std::getenv("QRV_PACK_CACHE");
    if (before != nullptr) saved_ = before;
    ::setenv("QRV_PACK_CACHE", folder.c_str(), 1);
  }
  ~ScopedPackCache() {
    if (saved_) {
      ::setenv("QRV_PACK_CACHE", saved_->c_str(), 1);
    } else {
      ::unsetenv("QRV_PACK_CACHE");
    }
  }
  ScopedPackCache(const ScopedPackCache&) = delete;
  ScopedPackCache& operator=(const ScopedPackCache&) = delete;

 private:
  std::optional<std::string> saved_;
};

// The cache folder the test runner names holds whole archives as well as packed chains: a folder
// written again from the same entries comes from it byte for byte, other entries never do, and
// what a test does to its own copy leaves the cache alone.
TEST(WriteDataFolder, ReusesWholeArchivesFromTheCacheFolder) {
  qrvtest::TempFolder temp;
  const std::string cache = temp.Path() + "/cache";
  const ScopedPackCache scoped(cache);
  const Bytes data(3000, 'q');
  Bytes changed = data;
  changed[1500] = 'r';  // same size, one byte apart
  const auto write = [&](const std::string& name, const Bytes& packed) {
    qrvtools::WriteDataFolder(temp.Path() + "/" + name,
                              {{MakeFileId(2, 0), ArchiveEntry::Packed(packed)},
                               {MakeFileId(2, 3), ArchiveEntry::Raw({4, 5, 6})}});
    return temp.Path() + "/" + name + "/" + (kArchiveFileNames[2] + 1);
  };
  const std::string first = write("first", data);
  const std::string again = write("again", data);
  std::size_t archives = 0;
  for (const auto& file : std::filesystem::directory_iterator(cache)) {
    archives += file.path().extension() == ".archive";
  }
  EXPECT_EQ(archives, 2u);  // archive 2's, and one the seven empty archives share
  EXPECT_EQ(ReadFile(again), ReadFile(first));
  std::filesystem::resize_file(again, 20);
  const std::string other = write("other", changed);
  EXPECT_EQ(Unpacked(ReadFile(other), 0), changed);
  EXPECT_EQ(Unpacked(ReadFile(write("third", data)), 0), data);
  EXPECT_EQ(ReadFile(temp.Path() + "/third/" + (kArchiveFileNames[2] + 1)), ReadFile(first));
}

// A data folder written from an entries file and overrides is kept whole in the cache folder:
// written again from the same file and overrides it is that copy; a rewritten file or other
// overrides make a folder of their own, and a file that cannot be read writes nothing.
TEST(WriteDataFolder, FromAnEntriesFileCopiesTheFolderWrittenBefore) {
  qrvtest::TempFolder temp;
  const std::string cache = temp.Path() + "/cache";
  const ScopedPackCache scoped(cache);
  const std::string file = temp.Path() + "/entries.bin";
  std::map<FileId, ArchiveEntry> entries = {
      {MakeFileId(2, 0), ArchiveEntry::Packed(Bytes(900, 'q'))},
      {MakeFileId(2, 3), ArchiveEntry::Raw({4, 5, 6})}};
  const std::map<FileId, ArchiveEntry> overrides = {{MakeFileId(2, 3), ArchiveEntry::Raw({7})}};
  qrvtools::WriteEntriesFile(file, entries);
  const auto archive = [&](const std::string& folder) {
    return ReadFile(temp.Path() + "/" + folder + "/" + (kArchiveFileNames[2] + 1));
  };
  const auto write = [&](const std::string& folder, const std::map<FileId, ArchiveEntry>& over) {
    EXPECT_TRUE(qrvtools::WriteDataFolderFromEntriesFile(temp.Path() + "/" + folder, file, over));
    return archive(folder);
  };
  qrvtools::WriteDataFolder(temp.Path() + "/plain", entries, overrides);
  EXPECT_EQ(write("first", overrides), archive("plain"));
  std::vector<std::filesystem::path> folders;
  for (const auto& found : std::filesystem::directory_iterator(cache)) {
    if (found.path().extension() == ".folder") folders.push_back(found.path());
  }
  ASSERT_EQ(folders.size(), 1u);
  for (int i = 0; i < kArchiveCount; ++i) {
    EXPECT_TRUE(std::filesystem::exists(folders[0] / (kArchiveFileNames[i] + 1))) << i;
  }
  // Marked in the cache, the mark comes back: the folder was copied, the file not read.
  std::filesystem::resize_file(folders[0] / (kArchiveFileNames[2] + 1), 20);
  EXPECT_EQ(write("again", overrides).size(), 20u);
  qrvtools::WriteDataFolder(temp.Path() + "/plain", entries, {});
  EXPECT_EQ(write("no_overrides", {}), archive("plain"));
  entries[MakeFileId(2, 0)] = ArchiveEntry::Packed(Bytes(900, 'r'));
  qrvtools::WriteEntriesFile(file, entries);
  qrvtools::WriteDataFolder(temp.Path() + "/plain", entries, overrides);
  EXPECT_EQ(write("rewritten", overrides), archive("plain"));
  EXPECT_FALSE(qrvtools::WriteDataFolderFromEntriesFile(temp.Path() + "/none",
                                                        temp.Path() + "/missing.bin", overrides));
  EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/none"));
}

class ArchiveWriterProgram : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> args) {
    std::vector<std::string_view> views(args.begin(), args.end());
    errors_.str("");
    return qrvtools::RunArchiveWriter(views, errors_);
  }

  qrvtest::TempFolder temp_;
  std::ostringstream errors_;
};

TEST_F(ArchiveWriterProgram, WritesTheArchiveAManifestDescribes) {
  const Bytes text(3000, 'T');
  std::ofstream(temp_.Path() + "/text.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size()));
  WriteText(temp_.Path() + "/raw.bin", "RAW");
  WriteText(temp_.Path() + "/manifest",
            "# entries of SYSTEM.dat\n"
            "0 tokens text.bin\n"
            "\n"
            "2 bits   text.bin  # the same, the other method\n"
            "3 raw " +
                temp_.Path() +
                "/raw.bin\n"
                "4 empty\n");
  const std::string out = temp_.Path() + "/SYSTEM.dat";
  ASSERT_EQ(Run({out, temp_.Path() + "/manifest"}), 0) << errors_.str();
  const Bytes archive = ReadFile(out);
  const std::vector<std::uint32_t> off = ExpectArchiveLayout(archive, 5);
  EXPECT_EQ(Unpacked(archive, 0), text);
  EXPECT_EQ(off[1], off[2]);          // index 1 not named
  EXPECT_EQ(archive[off[2] + 2], 0);  // bit method
  EXPECT_EQ(Unpacked(archive, 2), text);
  EXPECT_EQ(Bytes(archive.begin() + off[3], archive.begin() + off[4]), (Bytes{'R', 'A', 'W'}));
  EXPECT_EQ(off[4], off[5]);

  ASSERT_EQ(Run({out, temp_.Path() + "/manifest", "--entries", "9"}), 0) << errors_.str();
  ExpectArchiveLayout(ReadFile(out), 9);
}

TEST_F(ArchiveWriterProgram, StopsAtABadLine) {
  WriteText(temp_.Path() + "/data.bin", "x");
  const std::string bad[] = {
      "0 zip data.bin\n",    "x tokens data.bin\n",    "0 tokens\n",
      "0 raw missing.bin\n", "0 empty data.bin\n",     "0 raw data.bin\n0 raw data.bin\n",
      "65535 empty\n",       "0 raw data.bin extra\n",
  };
  for (const std::string& manifest : bad) {
    SCOPED_TRACE(manifest);
    WriteText(temp_.Path() + "/manifest", manifest);
    EXPECT_NE(Run({temp_.Path() + "/out.dat", temp_.Path() + "/manifest"}), 0);
    EXPECT_NE(errors_.str().find("manifest:"), std::string::npos) << errors_.str();
  }
  WriteText(temp_.Path() + "/manifest", "5 raw data.bin\n");
  EXPECT_NE(Run({temp_.Path() + "/out.dat", temp_.Path() + "/manifest", "--entries", "3"}), 0);
  EXPECT_NE(Run({temp_.Path() + "/out.dat"}), 0);
  EXPECT_NE(Run({temp_.Path() + "/out.dat", temp_.Path() + "/no-manifest"}), 0);
}

}  // namespace
