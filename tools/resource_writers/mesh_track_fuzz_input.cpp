/*
 * Joins a mesh entry and a track entry into one byte string behind a 4-byte length, and splits
 * such a string again.
 */
#include "tools/resource_writers/mesh_track_fuzz_input.h"

#include <algorithm>

namespace qrvtools {

std::vector<std::uint8_t> BuildMeshTrackFuzzInput(std::span<const std::uint8_t> mesh,
                                                  std::span<const std::uint8_t> track) {
  // Sized once and filled by index: GCC 12 at -O3 takes the growing form for an over-read.
  std::vector<std::uint8_t> out(4 + mesh.size() + track.size());
  const auto length = static_cast<std::uint32_t>(mesh.size());
  for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(length >> (8 * i));
  std::copy(mesh.begin(), mesh.end(), out.begin() + 4);
  std::copy(track.begin(), track.end(), out.begin() + 4 + static_cast<std::ptrdiff_t>(mesh.size()));
  return out;
}

// Copies nothing: both spans point into `data`, which has to outlive the result.
MeshTrackFuzzInput SplitMeshTrackFuzzInput(std::span<const std::uint8_t> data) {
  if (data.size() < 4) return {};
  const std::uint32_t length =
      static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
      static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  const std::span<const std::uint8_t> rest = data.subspan(4);
  // If the length says 5 and only 3 bytes follow, the mesh gets those 3 and the track is empty.
  const std::size_t meshBytes = std::min<std::size_t>(length, rest.size());
  return {rest.first(meshBytes), rest.subspan(meshBytes)};
}

}  // namespace qrvtools
