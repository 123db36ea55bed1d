#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qrvtools {

// Alternating blocks start with tokens; tests use them to mix methods inside one entry.
enum class PackMethod { kTokens, kBits, kAlternating };

std::optional<PackMethod> PackMethodFromName(std::string_view name);

inline constexpr std::size_t kMinBodyLimit = 16;
inline constexpr std::size_t kMaxBodyLimit = 65'534;

struct PackOptions {
  PackMethod method = PackMethod::kTokens;
  // Bytes of a block body (S - 1), 16..65,534.
  std::size_t bodyLimit = kMaxBodyLimit;
};

// Packs `data` into a block chain the game's unpackers read. Matches are found with hash
// chains over the last 8,191 bytes; for each place the cheaper of a literal, a fill or run of
// one byte and a back-reference is taken. A command never straddles two blocks, and
// back-references reach into earlier blocks of the entry. Throws std::invalid_argument for a
// body limit out of range.
std::vector<std::uint8_t> Pack(std::span<const std::uint8_t> data, const PackOptions& options);

}  // namespace qrvtools
