#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The input of the mesh_track fuzz target, shared by the target and the seed writer: u32
// mesh bytes (little-endian), the mesh entry, then the track entry (the rest). A mesh length
// beyond the input is cut to what is there.

namespace qrvtools {

struct MeshTrackFuzzInput {
  std::span<const std::uint8_t> mesh;
  std::span<const std::uint8_t> track;
};

std::vector<std::uint8_t> BuildMeshTrackFuzzInput(std::span<const std::uint8_t> mesh,
                                                  std::span<const std::uint8_t> track);
MeshTrackFuzzInput SplitMeshTrackFuzzInput(std::span<const std::uint8_t> data);

}  // namespace qrvtools
