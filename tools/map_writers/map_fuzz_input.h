#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qrvtools {

// The sorted_map fuzz target's input: three u32 sizes, the map, chip and composite files, then
// operation bytes the target reads as it likes.
struct MapFuzzInput {
  std::span<const std::uint8_t> map;
  std::span<const std::uint8_t> chips;
  std::span<const std::uint8_t> composites;
  std::span<const std::uint8_t> operations;
};

std::vector<std::uint8_t> BuildMapFuzzInput(std::span<const std::uint8_t> map,
                                            std::span<const std::uint8_t> chips,
                                            std::span<const std::uint8_t> composites,
                                            std::span<const std::uint8_t> operations);
// Sizes past the end give what is there.
MapFuzzInput SplitMapFuzzInput(std::span<const std::uint8_t> data);

}  // namespace qrvtools
