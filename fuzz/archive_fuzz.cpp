// archive: any input as COMMON.dat beside seven minimal archives, all held in memory. The
// tables load or not; every entry below min(N, 64) is sized and read raw and packed into bounded
// heap buffers, and anything wrong with the data is a DataError. A file in memory never needs a
// retry, so a retry pause fails the run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/quiet_stderr.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/data/archive_format.h"
#include "host/clock.h"
#include "host/paths.h"

namespace {

// Time stands still and a yield gives nothing away: the reads' yields cost no system call.
class StillClock : public host::Clock {
 public:
  std::uint32_t NowMs() override { return 0; }
  void SleepMs(std::uint32_t) override {}
  void Yield() override {}
};

// N = 0: the header and the one offset, which is the file's size.
constexpr std::uint8_t kEmptyArchive[20] = {0, 0, 0, 0, 0, 0, 0,  0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 20, 0, 0, 0};

class DataFolderFixture {
 public:
  DataFolderFixture() {
    DataFolder = "/qrvfuzz-archive";
    for (int archive = 1; archive < kArchiveCount; ++archive)
      files_.Put(Path(archive), kEmptyArchive);
    SetArchiveFileSource(&files_);
    host::SetClock(&clock_);
    ArenaInit();
    SetArchiveHooks(
        {.feed = nullptr, .wait = [](std::uint32_t) { throw std::logic_error("retry pause"); }});
  }

  void PutCommon(std::span<const std::uint8_t> bytes) { files_.Put(Path(0), bytes); }

 private:
  static std::string Path(int archive) {
    return host::GamePathToNative(DataFolder + kArchiveFileNames[archive]);
  }

  MemoryArchiveSource files_;
  StillClock clock_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  QuietStderr(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DataFolderFixture fixture;
  fixture.PutCommon(std::span(data, size));
  if (!LoadArchiveTables() || size < kArchiveHeaderSize) return 0;
  const std::uint32_t count = data[kArchiveCountOffset] | data[kArchiveCountOffset + 1] << 8;
  // Made once: filling fresh buffers would cost more than the reads. Their ends keep their
  // redzones, so a write past the room is still caught.
  static std::vector<std::uint8_t> raw(64 * 1024);
  static std::vector<std::uint8_t> unpacked(256 * 1024);
  for (std::uint32_t index = 0; index < std::min<std::uint32_t>(count, 64); ++index) {
    const FileId id = MakeFileId(0, index);
    try {
      ArchiveFileSize(id);
    } catch (const DataError&) {
      continue;  // both reads would refuse the entry the same way
    }
    try {
      ReadRawFile(raw.data(), raw.size(), id, 0);
    } catch (const DataError&) {
    }
    try {
      std::uint32_t unpackedSize = 0;
      ReadPackedFile(unpacked.data(), unpacked.size(), id, &unpackedSize);
      if (unpackedSize > unpacked.size()) std::abort();
    } catch (const DataError&) {
    }
  }
  return 0;
}
