#pragma once

#include <cstddef>
#include <cstdint>

// The layout of the data archives, shared by the game's reader and the archive writer in
// tools/.
//
// Archive file (little-endian): bytes 0-7 zero, u16 entry count N at 8, bytes 10-15 zero,
// N + 1 u32 absolute offsets from 16, then the entries back to back; entry i is the bytes
// off[i] up to off[i+1].
//
// A packed entry is a chain of blocks: u16 S, then a body of S - 1 bytes holding the stream
// and, last, a continuation byte (0: the entry ends). The next block starts S + 1 bytes after
// the block. A body whose first byte is 0 holds a bit-flag stream, any other a token stream.

inline constexpr int kArchiveCount = 8;

// Appended to the data folder; the game's paths use '\'.
inline constexpr const char* kArchiveFileNames[kArchiveCount] = {
    "\\COMMON.dat",   "\\SYSTEM.dat", "\\BATTLE.dat", "\\MAP.dat",
    "\\SCENARIO.dat", "\\CHR.dat",    "\\EFFECT.dat", "\\SE.dat",
};

inline constexpr std::size_t kArchiveHeaderSize = 16;
inline constexpr std::size_t kArchiveCountOffset = 8;
// All archives' offsets together must fit one shared table of this many u32.
inline constexpr std::size_t kArchiveOffsetCapacity = 65'536;

inline constexpr std::size_t kBlockHeaderSize = 2;
// A body holds at most S - 1 = 65,534 bytes.
inline constexpr std::size_t kMaxBlockBody = 65'534;
// S below 3 leaves no room for a stream and a continuation byte.
inline constexpr std::uint32_t kMinBlockSize = 3;

// Token method: a back-reference reaches at most this far back.
inline constexpr std::uint32_t kMaxReferenceOffset = 8'191;
