#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Small writers the seed files share: fuzz inputs are byte strings of little-endian words and
// recorded key frames.

using Bytes = std::vector<std::uint8_t>;

inline std::string_view AsText(const Bytes& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

inline Bytes FromText(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline std::string U16(std::uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}

inline std::string I32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return U16(u & 0xFFFF) + U16(u >> 16);
}

// One recorded frame of the menu inputs: key choice (1 up, 2 down, 3 left, 4 right, 5 decide,
// 6 click, 7 page up, 8 page down, 10 cancel, 11 pointer cancel), pointer mode, x, y.
inline std::string Key(std::uint8_t key, bool pointer = false, std::uint8_t x = 0,
                       std::uint8_t y = 0) {
  return std::string{static_cast<char>(key | (pointer ? 0x20 : 0)), static_cast<char>(x),
                     static_cast<char>(y)};
}

// Each key after a frame without keys.
inline std::string Keys(std::initializer_list<std::uint8_t> keys) {
  std::string out;
  for (std::uint8_t key : keys) out += Key(0) + Key(key);
  return out;
}
