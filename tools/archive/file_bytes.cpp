/*
 * Loads a whole file into a vector, block by block until the stream runs dry.
 */
#include "tools/archive/file_bytes.h"

#include <cstdint>
#include <fstream>
#include <system_error>

namespace qrvtools {

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error) bytes.reserve(static_cast<std::size_t>(size));
  char block[1 << 16];
  // The last, short read fails yet still delivers bytes, hence gcount: 70,000 bytes arrive as
  // 65,536 and 4,464.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    bytes.insert(bytes.end(), block, block + in.gcount());
  }
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace qrvtools
