#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/file.h"

namespace lirra {

// Bytes at any offset of a track or loop-point file: the file itself or, for tests and fuzzing,
// memory.
class ReadSource {
 public:
  virtual ~ReadSource() = default;
  virtual std::uint64_t Size() const = 0;
  // How many of `count` bytes at `offset` were read (fewer at the end or on an error).
  virtual std::size_t ReadAt(std::uint64_t offset, void* destination, std::size_t count) const = 0;
};

class FileSource final : public ReadSource {
 public:
  explicit FileSource(host::File file);
  // A game data file (native path, case-insensitive), or null when it cannot be opened.
  static std::unique_ptr<ReadSource> Open(const std::string& path);
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, void* destination, std::size_t count) const override;

 private:
  host::File file_;
  std::uint64_t size_;
};

class MemorySource final : public ReadSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, void* destination, std::size_t count) const override;

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace lirra
