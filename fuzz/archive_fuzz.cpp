// archive: any input as COMMON.dat beside seven minimal archives in a temporary folder of this
// process. The tables load or not; every entry below min(N, 64) is sized and read raw and
// packed into bounded heap buffers, and anything wrong with the data is a DataError. A
// regular file never needs a retry, so a retry pause fails the run.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/data/archive_format.h"

namespace {

class DataFolderFixture {
 public:
  DataFolderFixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qrvfuzz-archive-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    // N = 0: the header and the one offset, which is the file's size.
    const char empty[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0};
    for (int archive = 1; archive < kArchiveCount; ++archive) {
      std::ofstream(Path(archive), std::ios::binary).write(empty, sizeof empty);
    }
    DataFolder = folder_;
    ArenaInit();
    SetArchiveHooks(
        {.feed = nullptr, .wait = [](std::uint32_t) { throw std::logic_error("retry pause"); }});
  }
  ~DataFolderFixture() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string Path(int archive) const { return folder_ + "/" + (kArchiveFileNames[archive] + 1); }

 private:
  std::string folder_;
};

}  // namespace

// Every data error writes a line to stderr; the fuzzer's own output and sanitizer reports
// still reach the original stderr.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> args;
  static char quiet[] = "-close_fd_mask=2";
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, quiet);
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const DataFolderFixture fixture;
  std::ofstream(fixture.Path(0), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!LoadArchiveTables() || size < kArchiveHeaderSize) return 0;
  const std::uint32_t count = data[kArchiveCountOffset] | data[kArchiveCountOffset + 1] << 8;
  std::vector<std::uint8_t> raw(64 * 1024);
  std::vector<std::uint8_t> unpacked(256 * 1024);
  for (std::uint32_t index = 0; index < std::min<std::uint32_t>(count, 64); ++index) {
    const FileId id = MakeFileId(0, index);
    try {
      ArchiveFileSize(id);
    } catch (const DataError&) {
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
