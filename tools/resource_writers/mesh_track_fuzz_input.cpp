#include "tools/resource_writers/mesh_track_fuzz_input.h"

#include <algorithm>

namespace qrvtools {

std::vector<std::uint8_t> BuildMeshTrackFuzzInput(std::span<const std::uint8_t> mesh,
                                                  std::span<const std::uint8_t> track) {
  std::vector<std::uint8_t> out;
  const auto length = static_cast<std::uint32_t>(mesh.size());
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(length >> shift));
  out.insert(out.end(), mesh.begin(), mesh.end());
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

MeshTrackFuzzInput SplitMeshTrackFuzzInput(std::span<const std::uint8_t> data) {
  if (data.size() < 4) return {};
  const std::uint32_t length =
      static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
      static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  const std::span<const std::uint8_t> rest = data.subspan(4);
  const std::size_t meshBytes = std::min<std::size_t>(length, rest.size());
  return {rest.first(meshBytes), rest.subspan(meshBytes)};
}

}  // namespace qrvtools
