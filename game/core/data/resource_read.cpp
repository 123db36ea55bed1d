#include "game/core/data/resource_read.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/data/archive.h"

namespace {

// What a packed read takes from the top besides its output, with room for the headers.
constexpr std::size_t kReadOverhead = kPackedReadBufferSize + 64;

}  // namespace

void RefuseResource(FileId id, const std::string& reason) {
  if (id != kMemoryResource) ThrowDataError(id, reason);
  std::fprintf(stderr, "resource in memory: %s\n", reason.c_str());
  throw DataError(id, reason);
}

std::uint32_t ReadPackedInto(void* block, std::size_t room, FileId id) {
  std::uint32_t size = 0;
  if (ArenaFreeBytes() >= room + kReadOverhead) {
    // The free space is not claimed, so nothing of the staging copy stays behind.
    void* const staging = ArenaAlloc(0);
    ReadPackedFile(staging, room, id, &size);
    if (size > 0) std::memcpy(block, staging, size);
  } else {
    ReadPackedFile(block, room, id, &size);
  }
  return size;
}

std::uint32_t ReadPackedPrefix(void* block, std::size_t room, FileId id) {
  void* const staging = ArenaAlloc(0);
  std::uint32_t size = 0;
  ReadPackedFile(staging, ArenaFreeBytes(), id, &size);
  const auto copied = static_cast<std::uint32_t>(std::min<std::size_t>(size, room));
  if (copied > 0) std::memmove(block, staging, copied);
  return copied;
}
