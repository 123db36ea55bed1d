#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "game/core/base/data_error.h"
#include "game/core/base/file_id.h"
#include "host/file.h"

// Reading the eight data archives. A read never fails for a passing cause: an archive that
// cannot be opened, or a read the system reports as failed (a removed drive), is tried again
// after a random pause, without end. Everything the data itself gets wrong (an id out of
// range, a malformed stream, an archive that ends inside an entry, output past the room) is a
// DataError and never retried.

// The data folder the archive names are appended to; set by start-up.
extern std::string DataFolder;

// Reads every archive's offsets into the shared table, afresh on every call; the reads that
// follow go to the files of the data folder these came from. False when an archive cannot be
// opened, its header or offsets end early, or the offsets of all archives would pass 65,536;
// the tables are empty then, and `whyNot` (when given) names the archive file and the cause.
bool LoadArchiveTables(std::string* whyNot = nullptr);

// Empties the tables, as before the first load: the archives' entries count nothing and reads
// fail until the next LoadArchiveTables (a data folder that goes away takes its tables along).
void UnloadArchiveTables();

// The file name of archive 0..7 ("SYSTEM.dat"), empty for any other number.
std::string ArchiveFileName(std::uint32_t archive);

// A data error in words: the archive file, the entry and the reason.
std::string DescribeDataError(const DataError& error);

// Where the archive reads open their files: the disk by default. A source of files in memory
// lets a fuzz target read archives without a file system call.
class ArchiveFileSource {
 public:
  virtual ~ArchiveFileSource() = default;
  // The file at `path` (native), or null with `error` set to an errno value.
  virtual std::unique_ptr<host::FileReader> Open(const std::string& path, int& error) = 0;
};

// Archive files held in memory by the caller, by native path; any other path is missing.
class MemoryArchiveSource : public ArchiveFileSource {
 public:
  // The bytes stay the caller's and must outlive the reads; a second Put replaces the first.
  void Put(const std::string& path, std::span<const std::uint8_t> bytes);
  std::unique_ptr<host::FileReader> Open(const std::string& path, int& error) override;

 private:
  std::map<std::string, std::span<const std::uint8_t>, std::less<>> files_;
};

// Installs a source (null: the disk) and returns the previous one; not while a read runs.
ArchiveFileSource* SetArchiveFileSource(ArchiveFileSource* source);

// off[i+1] - off[i].
std::uint32_t ArchiveFileSize(FileId id);

// The number of entries of archive 0..7; nothing while the tables are not loaded.
std::optional<std::uint32_t> ArchiveEntryCount(std::uint32_t archive);

// Reads `count` bytes from the entry's start (0: the whole entry) to `destination`, which has
// room for `capacity` bytes. Returns the address after the bytes read.
void* ReadRawFile(void* destination, std::size_t capacity, FileId id, std::uint32_t count);

// Unpacks the entry to `destination`; output never passes `capacity`, nor the arena's top
// when the destination lies in the arena's free space. Stores the size through `sizeOut`
// when it is not null and returns the end of the data.
void* ReadPackedFile(void* destination, std::size_t capacity, FileId id, std::uint32_t* sizeOut);

// Unpacks the entry at the arena's bottom and makes it a permanent block; returns its address.
void* LoadPackedFile(FileId id, std::uint32_t* sizeOut);

// The temporary arena block of a packed read: the last 65,536 bytes are the block buffer.
inline constexpr std::size_t kPackedReadBufferSize = 65'796;
inline constexpr std::size_t kBlockBufferSize = 65'536;

// Unpacks the chain at `entryOffset` of the archive at `path`, reading each block into
// `blockBuffer` (65,536 bytes); output goes from `destination` up to `limit` at most. Returns
// the unpacked size and advances `destination` by it. `id` names the entry in data errors.
std::uint32_t Unpack(std::uint8_t*& destination, std::uint8_t* limit, const std::string& path,
                     std::uint32_t entryOffset, std::uint8_t* blockBuffer, FileId id);

// 1000 + r * 1000 / 32767 ms for r in 0..32767: 1000..2000 ms.
std::uint32_t ArchiveRetryPauseMs(int r);

// The two hooks of the archive reads. `feed` runs before every packed read, `wait` makes
// every retry pause. An empty function means the default.
struct ArchiveHooks {
  std::function<void()> feed;
  std::function<void(std::uint32_t pauseMs)> wait;
};

// Installs `hooks` and returns the previous ones; not while a read runs.
ArchiveHooks SetArchiveHooks(ArchiveHooks hooks);

// The default wait: sleeps on the host clock, then ends the thread with exit code 1 when a
// quit was requested, as the yield point would.
void DefaultArchiveWait(std::uint32_t pauseMs);
