/*
 * Builds an eight-sided tower mesh from computed coordinates and stores it, packed, under its file
 * id. Vertices go in ring by ring from the ground up and the tip comes last, while faces refer to
 * them purely by index. The vertex order and the index formula therefore have to change together.
 */
#include "tools/sample_data/sample_event_scene0.h"

#include <cmath>
#include <cstdint>

namespace qrvtools {

MeshSpec SampleSparkTowerMesh() {
  constexpr int kSides = 8;
  constexpr int kStoreys = 3;
  constexpr float kRadius = 24;
  constexpr float kStorey = 24;
  MeshSpec spec;
  spec.materials.push_back(MeshMaterialFields{220, 180, 120, 0, 1.0f, 0.6f});
  spec.materials.push_back(MeshMaterialFields{150, 60, 50, 0, 1.0f, 0.3f});
  for (int ring = 0; ring <= kStoreys; ++ring) {
    for (int side = 0; side < kSides; ++side) {
      const double angle = side * 6.283185307179586 / kSides;
      spec.vertices.push_back({static_cast<float>(kRadius * std::cos(angle)),
                               static_cast<float>(kRadius * std::sin(angle)), ring * kStorey});
    }
  }
  // Read before the tip is pushed, so it is the tip's own index: four rings of eight give 32.
  const std::int32_t tip = static_cast<std::int32_t>(spec.vertices.size());
  spec.vertices.push_back({0, 0, kStoreys * kStorey + 24});
  // The remainder closes the ring: at(1, 8) is 8, the ring's first vertex, where plain addition
  // would give 16, a vertex of ring 2.
  const auto at = [](int ring, int side) { return ring * kSides + side % kSides; };
  for (int ring = 0; ring < kStoreys; ++ring) {
    for (int side = 0; side < kSides; ++side) {
      const std::int32_t quad[4] = {at(ring, side), at(ring, side + 1), at(ring + 1, side + 1),
                                    at(ring + 1, side)};
      spec.AddFace(quad, 0);
    }
  }
  for (int side = 0; side < kSides; ++side) {
    const std::int32_t roof[3] = {at(kStoreys, side), at(kStoreys, side + 1), tip};
    spec.AddFace(roof, 1);
  }
  return spec;
}

void AddSampleEventScene0Entries(std::map<FileId, ArchiveEntry>& entries) {
  entries[kSampleSparkTowerFile] = ArchiveEntry::Packed(BuildMesh(SampleSparkTowerMesh()));
}

}  // namespace qrvtools
