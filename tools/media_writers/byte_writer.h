#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qrvtools {

// Little-endian fields and RIFF chunks, appended to `bytes`.
struct ByteWriter {
  std::vector<std::uint8_t> bytes;

  void U8(std::uint8_t value) { bytes.push_back(value); }
  void U16(std::uint16_t value) {
    U8(static_cast<std::uint8_t>(value));
    U8(static_cast<std::uint8_t>(value >> 8));
  }
  void U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value));
    U16(static_cast<std::uint16_t>(value >> 16));
  }
  void Text(std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); }
  void Bytes(const std::vector<std::uint8_t>& data) {
    bytes.insert(bytes.end(), data.begin(), data.end());
  }
  // A chunk: its code, its size (or the size given), its data and a pad byte to an even length.
  void Chunk(std::string_view id, const std::vector<std::uint8_t>& data,
             std::optional<std::uint32_t> size = std::nullopt) {
    Text(id);
    U32(size.value_or(static_cast<std::uint32_t>(data.size())));
    Bytes(data);
    if (data.size() % 2 != 0) U8(0);
  }
  std::size_t Size() const { return bytes.size(); }
  // Writes a u32 at an earlier place.
  void PatchU32(std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  }
};

}  // namespace qrvtools
