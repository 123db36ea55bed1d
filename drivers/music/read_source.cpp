/*
 * Gives the track and loop-point readers one way to fetch bytes by offset, from a file or from
 * memory, with no read position to share or restore.
 */
#include "drivers/music/read_source.h"

#include <algorithm>
#include <cstring>

namespace lirra {

FileSource::FileSource(host::File file) : file_(std::move(file)) {
  const std::int64_t size = file_.Size();
  // A failed size query counts as an empty source.
  size_ = size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

std::unique_ptr<ReadSource> FileSource::Open(const std::string& path) {
  host::File file = host::OpenDataFile(path);
  if (!file.IsValid()) return nullptr;
  return std::make_unique<FileSource>(std::move(file));
}

std::size_t FileSource::ReadAt(std::uint64_t offset, void* destination, std::size_t count) const {
  return file_.ReadAt(offset, destination, count).bytes;
}

std::size_t MemorySource::ReadAt(std::uint64_t offset, void* destination, std::size_t count) const {
  // Checked first so that the subtraction below cannot wrap. With 10 bytes held, 4 asked at offset
  // 8 give 2.
  if (offset >= bytes_.size()) return 0;
  const std::size_t taken =
      static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size() - offset));
  std::memcpy(destination, bytes_.data() + offset, taken);
  return taken;
}

}  // namespace lirra
