#include "tools/map_writers/map_fuzz_input.h"

#include <algorithm>

namespace qrvtools {

namespace {

void Put32(std::vector<std::uint8_t>& out, std::size_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::size_t Get32(const std::uint8_t* p) {
  return static_cast<std::size_t>(p[0]) | static_cast<std::size_t>(p[1]) << 8 |
         static_cast<std::size_t>(p[2]) << 16 | static_cast<std::size_t>(p[3]) << 24;
}

}  // namespace

std::vector<std::uint8_t> BuildMapFuzzInput(std::span<const std::uint8_t> map,
                                            std::span<const std::uint8_t> chips,
                                            std::span<const std::uint8_t> composites,
                                            std::span<const std::uint8_t> operations) {
  std::vector<std::uint8_t> out;
  Put32(out, map.size());
  Put32(out, chips.size());
  Put32(out, composites.size());
  for (const auto part : {map, chips, composites, operations}) {
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

MapFuzzInput SplitMapFuzzInput(std::span<const std::uint8_t> data) {
  MapFuzzInput input;
  if (data.size() < 12) return input;
  const std::size_t sizes[3] = {Get32(data.data()), Get32(data.data() + 4), Get32(data.data() + 8)};
  std::span<const std::uint8_t> rest = data.subspan(12);
  std::span<const std::uint8_t>* parts[3] = {&input.map, &input.chips, &input.composites};
  for (int i = 0; i < 3; ++i) {
    *parts[i] = rest.first(std::min(sizes[i], rest.size()));
    rest = rest.subspan(parts[i]->size());
  }
  input.operations = rest;
  return input;
}

}  // namespace qrvtools
