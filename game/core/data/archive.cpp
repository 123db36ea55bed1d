/*
 * Finds entries of the eight data archives by file id and reads them raw or unpacked.
 * LoadArchiveTables must succeed first: it fills one shared offset array and gives each archive
 * row its slice, count and path. A read then turns the id into an offset and size through EntryOf
 * and opens the archive through the current file source for that one read. ReadRawFile copies
 * bytes, while ReadPackedFile borrows a temporary arena block and has Unpack walk the chain of
 * blocks. Failed opens and reads pause and repeat; bad data ends in a DataError.
 */
#include "game/core/data/archive.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "game/core/base/arena.h"
#include "game/core/base/quit_requested.h"
#include "game/core/data/archive_format.h"
#include "game/core/data/unpack.h"
#include "host/clock.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/random.h"
#include "host/thread.h"

std::string DataFolder;

namespace {

// One row of the archive table; all eight are enabled.
struct Archive {
  bool enabled;
  const std::uint32_t* offsets;  // count + 1 offsets, set by LoadArchiveTables
  const char* name;
  std::uint32_t count;  // entries N
  // The file the offsets came from, so every read goes to that file; set with them.
  std::string path;
};

// The offsets of all archives, one list after the other in archive order.
std::uint32_t offsetStorage[kArchiveOffsetCapacity];

Archive archives[kArchiveCount] = {
    {true, nullptr, kArchiveFileNames[0], 0, {}}, {true, nullptr, kArchiveFileNames[1], 0, {}},
    {true, nullptr, kArchiveFileNames[2], 0, {}}, {true, nullptr, kArchiveFileNames[3], 0, {}},
    {true, nullptr, kArchiveFileNames[4], 0, {}}, {true, nullptr, kArchiveFileNames[5], 0, {}},
    {true, nullptr, kArchiveFileNames[6], 0, {}}, {true, nullptr, kArchiveFileNames[7], 0, {}},
};

ArchiveHooks hooks;

// The disk: game data is opened with its case-insensitive fallback.
class DiskArchiveSource : public ArchiveFileSource {
 public:
  std::unique_ptr<host::FileReader> Open(const std::string& path, int& error) override {
    host::File file = host::OpenDataFile(path);
    if (!file.IsValid()) {
      error = file.Error();
      return nullptr;
    }
    return std::make_unique<host::File>(std::move(file));
  }
};

DiskArchiveSource diskSource;
// Not null at any time, since SetArchiveFileSource turns null into the disk source; the reads use
// it unchecked.
ArchiveFileSource* fileSource = &diskSource;

// The one pause between tries for both opens and reads. With the default wait it is also where a
// requested quit breaks their endless loops, so a replacement hook has to offer its own way out.
void RetryPause() {
  const std::uint32_t ms = ArchiveRetryPauseMs(host::NextRandom());
  if (hooks.wait) {
    hooks.wait(ms);
  } else {
    DefaultArchiveWait(ms);
  }
}

// The archive names begin with a separator, so DataFolder is joined to them without one.
std::string ArchivePath(std::uint32_t archive) {
  return host::GamePathToNative(DataFolder + archives[archive].name);
}

// A count of 0 makes EntryOf reject every index before it touches the null offsets.
void ForgetTables() {
  for (Archive& row : archives) {
    row.offsets = nullptr;
    row.count = 0;
    row.path.clear();
  }
}

// The top byte is widened to unsigned before its shift, because a value of 0x80 or more would
// reach the sign bit of an int. Bytes 10 00 00 80 give 0x80000010.
std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) |
         static_cast<std::uint32_t>(p[3]) << 24;
}

struct Entry {
  std::uint32_t offset;
  std::uint32_t size;
};

// Offsets are checked here, when an entry is read, rather than when the tables load: an
// oddity in an entry nothing reads must not stop the game.
Entry EntryOf(FileId id) {
  const std::uint32_t archive = ArchiveOf(id);
  if (archive >= kArchiveCount) ThrowDataError(id, "no such archive");
  const Archive& row = archives[archive];
  const std::uint32_t index = IndexOf(id);
  if (index >= row.count) {
    ThrowDataError(id, "index not below the entry count " + std::to_string(row.count));
  }
  // Reading index + 1 is within the slice even for the last entry, because each archive stores
  // count + 1 offsets. Equal offsets are a valid entry of size 0.
  const std::uint32_t begin = row.offsets[index];
  const std::uint32_t end = row.offsets[index + 1];
  if (begin > end) {
    ThrowDataError(
        id, "offsets decrease (" + std::to_string(begin) + " > " + std::to_string(end) + ")");
  }
  return {begin, end - begin};
}

// Does not return null: it loops until the source gives a file, so callers use the result
// unchecked.
std::unique_ptr<host::FileReader> OpenArchive(const std::string& path) {
  for (;;) {
    int error = 0;
    if (std::unique_ptr<host::FileReader> file = fileSource->Open(path, error)) return file;
    RetryPause();
  }
}

// A failed read (a removed drive) is waited for; an archive shorter than its offsets say is
// data that will never come, so retrying it would hang the game.
void ReadFully(const host::FileReader& file, std::uint64_t offset, void* destination,
               std::size_t count, FileId id) {
  for (;;) {
    // Each try reads the whole range again from the same offset, so whatever a failed try left in
    // the destination is overwritten.
    const host::File::ReadResult result = file.ReadAt(offset, destination, count);
    if (result.status == host::File::Status::kComplete) return;
    if (result.status == host::File::Status::kEndOfFile) {
      ThrowDataError(id, "the archive ends inside the entry (" + std::to_string(count) +
                             " bytes at offset " + std::to_string(offset) + ")");
    }
    RetryPause();
  }
}

// Both ends count as inside. A destination exactly at the top then gets a capacity of 0 in
// ReadPackedFile instead of escaping the limit.
bool InsideFreeSpace(const void* p) {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  return address >= reinterpret_cast<std::uintptr_t>(ArenaBottom()) &&
         address <= reinterpret_cast<std::uintptr_t>(ArenaTop());
}

}  // namespace

bool LoadArchiveTables(std::string* whyNot) {
  // The old tables go first, since the loop overwrites the storage their rows point into. A
  // failure at any archive empties all rows again, so the tables are never left half loaded.
  ForgetTables();
  const auto fail = [whyNot](std::uint32_t archive, const std::string& cause) {
    ForgetTables();
    if (whyNot != nullptr) *whyNot = ArchiveFileName(archive) + ": " + cause;
    return false;
  };
  // Offsets taken so far by the archives already loaded; the next slice starts here.
  std::size_t used = 0;
  for (std::uint32_t archive = 0; archive < kArchiveCount; ++archive) {
    Archive& row = archives[archive];
    if (!row.enabled) continue;
    int error = 0;
    std::string path = ArchivePath(archive);
    const std::unique_ptr<host::FileReader> file = fileSource->Open(path, error);
    if (file == nullptr) return fail(archive, std::strerror(error));
    const auto readFailed = [&](const host::FileReader::ReadResult& read, const char* part) {
      return fail(archive, read.status == host::FileReader::Status::kError
                               ? std::string(std::strerror(read.error))
                               : std::string("the file ends inside its ") + part);
    };
    std::uint8_t header[kArchiveHeaderSize];
    const host::FileReader::ReadResult headerRead = file->ReadAt(0, header, sizeof header);
    if (headerRead.status != host::FileReader::Status::kComplete) {
      return readFailed(headerRead, "header");
    }
    const std::uint32_t count = header[kArchiveCountOffset] | header[kArchiveCountOffset + 1] << 8;
    // An archive with N entries takes N + 1 slots. Since used never passes the capacity, the
    // subtraction cannot wrap: with 65,000 slots used, 536 are left, and an archive of 535 entries
    // just fits.
    if (count + 1 > kArchiveOffsetCapacity - used) {
      return fail(archive, "the archives hold more than 65,535 entries together");
    }
    // Read straight into the table, then each offset decoded in its own place.
    std::uint32_t* const offsets = offsetStorage + used;
    const host::FileReader::ReadResult offsetsRead =
        file->ReadAt(kArchiveHeaderSize, offsets, 4 * (count + 1));
    if (offsetsRead.status != host::FileReader::Status::kComplete) {
      return readFailed(offsetsRead, "offset table");
    }
    for (std::uint32_t i = 0; i <= count; ++i) {
      // The four bytes are copied out before their slot is overwritten, and decoding them one by
      // one gives the same value on a host of either byte order.
      std::uint8_t bytes[4];
      std::memcpy(bytes, offsets + i, sizeof bytes);
      offsets[i] = ReadU32(bytes);
    }
    // The row is filled only after all its offsets are decoded. The path is kept with them, so a
    // later change of DataFolder cannot pair these offsets with another folder's file.
    row.offsets = offsets;
    row.count = count;
    row.path = std::move(path);
    used += count + 1;
  }
  return true;
}

std::string ArchiveFileName(std::uint32_t archive) {
  // The names are kept with the game's leading separator.
  return archive < kArchiveCount ? std::string(kArchiveFileNames[archive] + 1) : std::string();
}

std::string DescribeDataError(const DataError& error) {
  const std::uint32_t archive = ArchiveOf(error.fileId);
  const std::string file = ArchiveFileName(archive);
  return (file.empty() ? "archive " + std::to_string(archive) : file) + ": entry " +
         std::to_string(IndexOf(error.fileId)) + ": " + error.reason;
}

void MemoryArchiveSource::Put(const std::string& path, std::span<const std::uint8_t> bytes) {
  files_[path] = bytes;
}

std::unique_ptr<host::FileReader> MemoryArchiveSource::Open(const std::string& path, int& error) {
  const auto found = files_.find(path);
  if (found == files_.end()) {
    error = ENOENT;
    return nullptr;
  }
  return std::make_unique<host::MemoryFile>(found->second);
}

ArchiveFileSource* SetArchiveFileSource(ArchiveFileSource* source) {
  return std::exchange(fileSource, source != nullptr ? source : &diskSource);
}

std::uint32_t ArchiveFileSize(FileId id) { return EntryOf(id).size; }

void UnloadArchiveTables() { ForgetTables(); }

std::optional<std::uint32_t> ArchiveEntryCount(std::uint32_t archive) {
  if (archive >= kArchiveCount || archives[archive].offsets == nullptr) return std::nullopt;
  return archives[archive].count;
}

void* ReadRawFile(void* destination, std::size_t capacity, FileId id, std::uint32_t count) {
  const Entry entry = EntryOf(id);
  // The room is checked after 0 has been replaced by the entry's size, so a whole-entry read is
  // held to the capacity too.
  if (count == 0) count = entry.size;
  if (count > capacity) {
    ThrowDataError(id, "read of " + std::to_string(count) + " bytes into room for " +
                           std::to_string(capacity));
  }
  host::SetCurrentThreadPriority(host::ThreadPriority::kNormal);
  {
    // The inner scope closes the file before the priority is set again.
    const std::unique_ptr<host::FileReader> file = OpenArchive(archives[ArchiveOf(id)].path);
    ReadFully(*file, entry.offset, destination, count, id);
  }
  host::SetCurrentThreadPriority(host::ThreadPriority::kNormal);
  return static_cast<std::uint8_t*>(destination) + count;
}

void* ReadPackedFile(void* destination, std::size_t capacity, FileId id, std::uint32_t* sizeOut) {
  const Entry entry = EntryOf(id);
  // Taken before the free-space test below, because that test must see the top as lowered by this
  // block. The block is given back when the function is left, also by a DataError.
  const TempBlock buffer(kPackedReadBufferSize);
  auto* out = static_cast<std::uint8_t*>(destination);
  // The buffer was just taken from the top: output that ran past the top would overwrite the
  // read's own input and the temporary blocks above it.
  if (InsideFreeSpace(out)) {
    capacity =
        std::min(capacity, static_cast<std::size_t>(static_cast<std::uint8_t*>(ArenaTop()) - out));
  }
  host::YieldThread();
  if (hooks.feed) hooks.feed();
  const std::string& path = archives[ArchiveOf(id)].path;
  host::SetCurrentThreadPriority(host::ThreadPriority::kNormal);
  // The block buffer starts 65,796 - 65,536 = 260 bytes into the temporary block.
  auto* blockBuffer =
      static_cast<std::uint8_t*>(buffer.Get()) + (kPackedReadBufferSize - kBlockBufferSize);
  // Unpack takes `out` by reference and moves it to the end of the data, which is what gets
  // returned below.
  const std::uint32_t size = Unpack(out, out + capacity, path, entry.offset, blockBuffer, id);
  if (sizeOut != nullptr) *sizeOut = size;
  host::SetCurrentThreadPriority(host::ThreadPriority::kNormal);
  return out;
}

// The unpacked size is known only when the chain has ended, so the data is written into the free
// space first and the block is fixed at its end afterwards. A DataError leaves before
// ArenaRelease, so no block is made of partial output.
void* LoadPackedFile(FileId id, std::uint32_t* sizeOut) {
  void* const start = ArenaAlloc(0);
  void* const end = ReadPackedFile(start, ArenaFreeBytes(), id, sizeOut);
  ArenaRelease(end);
  return start;
}

std::uint32_t Unpack(std::uint8_t*& destination, std::uint8_t* limit, const std::string& path,
                     std::uint32_t entryOffset, std::uint8_t* blockBuffer, FileId id) {
  const std::unique_ptr<host::FileReader> file = OpenArchive(path);
  // One state serves the whole chain: the output position and the total carry over from block to
  // block, while the body and block size are set anew for each.
  UnpackState state;
  state.entryStart = destination;
  state.out = destination;
  state.limit = limit;
  // A chain ends at its continuation byte 0, not at the next entry's offset; only the end of
  // the file bounds it.
  std::uint64_t position = entryOffset;
  for (;;) {
    std::uint8_t header[kBlockHeaderSize];
    ReadFully(*file, position, header, sizeof header, id);
    const std::uint32_t blockSize = header[0] | header[1] << 8;
    // This also keeps blockSize - 1 from wrapping at 0. The largest size, 65,535, gives a body of
    // 65,534 bytes, which fits the block buffer.
    if (blockSize < kMinBlockSize) {
      ThrowDataError(
          id, "block size " + std::to_string(blockSize) + " at offset " + std::to_string(position));
    }
    ReadFully(*file, position + kBlockHeaderSize, blockBuffer, blockSize - 1, id);
    state.body = blockBuffer;
    state.blockSize = blockSize;
    const std::optional<std::size_t> continuation = UnpackBlock(state);
    if (!continuation) {
      ThrowDataError(id, std::string(state.fault) + " at offset " +
                             std::to_string(position + kBlockHeaderSize + state.faultAt));
    }
    // Moves on by S + 1 bytes: for S = 3 that is a header of 2 and a body of 2, so a block at 100
    // is followed by one at 104.
    position += kBlockHeaderSize + blockSize - 1;
    if (blockBuffer[*continuation] == 0) break;
  }
  // Reached only when the chain ended properly; after a DataError the caller's pointer is
  // unchanged.
  destination = state.out;
  return state.total;
}

// The division drops the fraction: r = 16,383 gives 1000 + 499 = 1499 ms. The product stays within
// 32 bits for the whole range of r.
std::uint32_t ArchiveRetryPauseMs(int r) {
  return 1000 + static_cast<std::uint32_t>(r) * 1000 / 32767;
}

ArchiveHooks SetArchiveHooks(ArchiveHooks newHooks) {
  return std::exchange(hooks, std::move(newHooks));
}

// The quit is tested after the sleep, so a request made during the pause takes effect before the
// next try.
void DefaultArchiveWait(std::uint32_t pauseMs) {
  host::SleepMs(pauseMs);
  if (QuitRequested.load()) host::ExitCurrentThread(1);
}
