#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Little-endian fields appended to a record or an entry the writers build byte by byte.

namespace qrvtools {

inline void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

inline void PutI32(std::vector<std::uint8_t>& out, std::int32_t value) {
  PutU32(out, static_cast<std::uint32_t>(value));
}

inline void PutF32(std::vector<std::uint8_t>& out, float value) {
  PutI32(out, std::bit_cast<std::int32_t>(value));
}

// A count field: the stated one (a test may state a wrong count on purpose), else the real one.
inline std::int32_t StatedCount(std::optional<std::int32_t> stated, std::size_t size) {
  return stated ? *stated : static_cast<std::int32_t>(size);
}

}  // namespace qrvtools
