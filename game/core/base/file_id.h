#pragma once

#include <cstdint>

// Names one entry of the data archives: archive number << 12 | entry index.
using FileId = std::uint32_t;

inline constexpr int kFileIdIndexBits = 12;
inline constexpr std::uint32_t kFileIdIndexMask = (1u << kFileIdIndexBits) - 1;

constexpr FileId MakeFileId(std::uint32_t archive, std::uint32_t index) {
  return archive << kFileIdIndexBits | (index & kFileIdIndexMask);
}

// Every bit above the index counts, so a malformed id names an archive above 7 instead of
// wrapping to a real one.
constexpr std::uint32_t ArchiveOf(FileId id) { return id >> kFileIdIndexBits; }

constexpr std::uint32_t IndexOf(FileId id) { return id & kFileIdIndexMask; }
