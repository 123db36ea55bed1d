#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/core/base/file_id.h"

// Reads of resources into blocks that already exist, and the refusal of malformed resources.

// Names no archive entry: a resource attached from memory.
inline constexpr FileId kMemoryResource = 0xFFFF'FFFF;

// The data-error path for a resource that is malformed or does not fit its room.
[[noreturn]] void RefuseResource(FileId id, const std::string& reason);

// Unpacks entry `id` into `block`, which has room for `room` bytes, and returns the entry's
// size. An entry larger than the room is a data error and leaves the block as it was: the
// entry is unpacked in the arena's free space first when that holds the room, else straight
// into the block, which a refused read then may have changed up to its room but never past it.
std::uint32_t ReadPackedInto(void* block, std::size_t room, FileId id);

// Unpacks entry `id` and copies at most `room` bytes of it into `block`: a longer entry gives
// its beginning. Returns the bytes copied. The entry is unpacked in the arena's free space, so
// one that does not fit there is a data error.
std::uint32_t ReadPackedPrefix(void* block, std::size_t room, FileId id);
