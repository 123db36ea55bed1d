/*
 * Packs the seven parts of a battle fuzz input into one byte string and takes such a string, or
 * any other bytes, apart again.
 */
#include "tools/battle_writers/battle_fuzz_input.h"

#include <algorithm>
#include <stdexcept>

namespace qrvtools {

std::vector<std::uint8_t> JoinBattleFuzzInput(const BattleFuzzParts& parts) {
  std::vector<std::uint8_t> out;
  for (const std::vector<std::uint8_t>& part : parts) {
    // A longer part wouldn't fit its u16 length; 300 bytes are written as 0x2C, 0x01.
    if (part.size() > 0xFFFF) throw std::length_error("a battle fuzz part over 65,535 bytes");
    out.push_back(static_cast<std::uint8_t>(part.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(part.size() >> 8));
  }
  for (const std::vector<std::uint8_t>& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

BattleFuzzParts SplitBattleFuzzInput(std::span<const std::uint8_t> input) {
  BattleFuzzParts parts;
  constexpr std::size_t kHeader = 2 * kBattleFuzzParts;
  if (input.size() < kHeader) return parts;
  std::span<const std::uint8_t> rest = input.subspan(kHeader);
  for (std::size_t i = 0; i < kBattleFuzzParts; ++i) {
    const std::size_t length = input[2 * i] | static_cast<std::size_t>(input[2 * i + 1]) << 8;
    // With a length of 10 and 4 bytes left, this part gets 4 and the later ones none; bytes after
    // the last part are ignored.
    const std::size_t taken = std::min(length, rest.size());
    parts[i].assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(taken));
    rest = rest.subspan(taken);
  }
  return parts;
}

}  // namespace qrvtools
