/*
 * Packs a scene sequence, its flags and clock step, and a fixed list of files into one buffer, and
 * splits such a buffer again. Both directions walk the files in the same order, since only
 * position ties a file to its id. The split accepts input of any length, and the spans it returns
 * point into the caller's data, which must outlive them.
 */
#include "tools/resource_writers/event_scene_fuzz_input.h"

#include <algorithm>

namespace qrvtools {

std::vector<std::uint8_t> BuildEventSceneFuzzInput(
    std::int8_t sequence, std::uint8_t flags, std::uint8_t step,
    const std::array<std::vector<std::uint8_t>, kEventSceneFiles.size()>& files) {
  std::size_t size = 3;
  for (const std::vector<std::uint8_t>& file : files) size += 4 + file.size();
  // Sized once and filled by index: GCC 12 at -O3 takes the growing form for an over-read.
  std::vector<std::uint8_t> out(size);
  out[0] = static_cast<std::uint8_t>(sequence);
  out[1] = flags;
  out[2] = step;
  std::size_t at = 3;
  for (const std::vector<std::uint8_t>& file : files) {
    const auto length = static_cast<std::uint32_t>(file.size());
    for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(length >> (8 * i));
    std::copy(file.begin(), file.end(), out.begin() + static_cast<std::ptrdiff_t>(at + 4));
    at += 4 + file.size();
  }
  return out;
}

EventSceneFuzzInput SplitEventSceneFuzzInput(std::span<const std::uint8_t> data) {
  EventSceneFuzzInput input;
  if (data.size() < 3) return input;
  input.sequence = static_cast<std::int8_t>(data[0]);
  input.flags = data[1];
  input.step = data[2];
  std::span<const std::uint8_t> rest = data.subspan(3);
  for (auto& file : input.files) {
    // Too few bytes for a length end the walk, and the remaining files stay unset.
    if (rest.size() < 4) break;
    const std::uint32_t length =
        static_cast<std::uint32_t>(rest[0]) | static_cast<std::uint32_t>(rest[1]) << 8 |
        static_cast<std::uint32_t>(rest[2]) << 16 | static_cast<std::uint32_t>(rest[3]) << 24;
    rest = rest.subspan(4);
    const std::size_t bytes = std::min<std::size_t>(length, rest.size());
    // A nonzero length with no bytes left gives a present but empty file, which differs from the
    // unset one that length 0 leaves.
    if (length != 0) file = rest.first(bytes);
    rest = rest.subspan(bytes);
  }
  return input;
}

}  // namespace qrvtools
