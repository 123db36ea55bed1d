// Seeds of the mesh_track fuzz target, written with the mesh and track writers.
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "tools/fuzz_seeds/seed_text.h"
#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/resource_writers/mesh_track_fuzz_input.h"
#include "tools/resource_writers/mesh_writer.h"
#include "tools/resource_writers/track_writer.h"

namespace {

using qrvtools::NodeValues;
using qrvtools::TrackKeySpec;

// A node flying past a look-ahead camera, a curved two-component channel and a constant.
qrvtools::TrackSpec FlightTrack() {
  // Key times count in 256ths of a frame: 120 frames end at 120 * 256 = 30720, and the middle key
  // at 15360 is frame 60. A change of frameCount needs the key times changed with it.
  qrvtools::TrackSpec track;
  track.frameCount = 120;
  track.AddValue(2.5f);
  // The trailing 2 is the number of components and matches the two values in each key. The keys at
  // 512 and 1024 fall on frames 2 and 4, so this channel runs out of keys long before the nodes
  // do.
  track.AddChannel(
      std::vector<TrackKeySpec>{
          {0, {0, 1}, false, 0.5f, -0.5f, 0.25f}, {512, {4, -1}}, {1024, {2, 3}, true}},
      2);
  track.AddNode(std::vector<TrackKeySpec>{{0, NodeValues(-50, 0, 0, 0, 0.5f, 0)},
                                          {15360, NodeValues(50, 20, 0, 1, 0, 3, 2, 2, 2)},
                                          {30720, NodeValues(0, 40, 10)}},
                0);
  track.AddNode(
      std::vector<TrackKeySpec>{{0, NodeValues(0, -10, 0)}, {30720, NodeValues(0, 90, 0)}}, 256);
  track.SetCameraTail(std::vector<TrackKeySpec>{{0, NodeValues(0, -100, 0)},
                                                {30720, NodeValues(10, -100, 5, 0, 0.3f, 0)}},
                      512, static_cast<float>(std::numbers::pi / 2));
  return track;
}

void WriteMeshTrack(const std::filesystem::path& folder, const std::string& name,
                    const qrvtools::MeshSpec& mesh, const qrvtools::TrackSpec& track) {
  // The writers serialize whatever the specs say, which lets the callers below plant wrong counts
  // and indices in a spec and still get an entry laid out as usual.
  const Bytes input =
      qrvtools::BuildMeshTrackFuzzInput(qrvtools::BuildMesh(mesh), qrvtools::BuildTrack(track));
  // Building the string from a byte range keeps zero bytes, which a C string would end at.
  qrvtools::WriteSeed(folder, name, std::string(input.begin(), input.end()));
}

// Each preset with the flight track; then entries that lie about their counts, indices,
// materials, channels and keys, cut ones, and a camera without a usable angle.
void WriteMeshTrackSeeds(const std::filesystem::path& folder) {
  // Each altered track below is a copy of this one, so a fault planted for one seed does not reach
  // the next.
  const qrvtools::TrackSpec flight = FlightTrack();
  WriteMeshTrack(folder, "tetrahedron", qrvtools::TetrahedronMesh(), flight);
  WriteMeshTrack(folder, "cube", qrvtools::CubeMesh(), flight);
  WriteMeshTrack(folder, "grid-4x3", qrvtools::QuadGridMesh(4, 3, 8.0f), flight);
  WriteMeshTrack(folder, "sphere-100", qrvtools::SphereMesh(100), flight);
  WriteMeshTrack(folder, "fan-12", qrvtools::FanMesh(12), flight);

  qrvtools::MeshSpec lying = qrvtools::CubeMesh();
  // The declared count becomes 9 while the cube's list of 8 vertices stays as it is, so the count
  // runs one past the data.
  lying.vertexCount = 9;
  WriteMeshTrack(folder, "mesh-vertex-count-too-big", lying, flight);
  qrvtools::MeshSpec index = qrvtools::TetrahedronMesh();
  // A tetrahedron has vertices 0 to 3, so 4 is the first index outside it.
  index.indices[5] = 4;
  WriteMeshTrack(folder, "mesh-index-past-vertices", index, flight);
  qrvtools::MeshSpec material = qrvtools::TetrahedronMesh();
  material.faces[2].material = 1;
  WriteMeshTrack(folder, "mesh-material-past-table", material, flight);
  qrvtools::MeshSpec corners = qrvtools::CubeMesh();
  // Two faults share this mesh: one face claims more corners than the list can supply, and another
  // has too few to enclose an area.
  corners.faces[5].cornerCount = 5;
  corners.faces[0].cornerCount = 2;
  WriteMeshTrack(folder, "mesh-corners-past-list", corners, flight);

  qrvtools::TrackSpec keys = flight;
  // The key count is raised without adding keys, so this node's range runs past the shared key
  // table.
  keys.nodes[0].channel.keyCount = 40;
  WriteMeshTrack(folder, "track-node-keys-past-table", qrvtools::TetrahedronMesh(), keys);
  qrvtools::TrackSpec empty = flight;
  // One seed combines three changes: a channel without keys, a node channel whose values start at
  // 0, and a key moved to time 0. Code that divides by the time between two keys has to handle a
  // difference of 0.
  empty.channels[0].keyCount = 0;
  empty.nodes[1].channel.firstValue = 0;
  empty.keys[1].time = 0;
  WriteMeshTrack(folder, "track-no-keys-equal-times", qrvtools::QuadGridMesh(1, 1), empty);
  qrvtools::TrackSpec camera = flight;
  camera.tail.resize(24);
  WriteMeshTrack(folder, "track-short-tail", qrvtools::FanMesh(3), camera);
  qrvtools::TrackSpec angle = flight;
  // NaN makes every ordered comparison false, so a check such as angle <= 0 does not catch it. The
  // key height of -1e30 still fits a float, but its square overflows to infinity.
  angle.SetCameraTail(std::vector<TrackKeySpec>{{0, NodeValues(0, -1e30f, 0)}}, 0,
                      std::numeric_limits<float>::quiet_NaN());
  WriteMeshTrack(folder, "track-camera-nan-angle", qrvtools::CubeMesh(), angle);

  // Both entries cut inside their tables.
  Bytes mesh = qrvtools::BuildMesh(qrvtools::CubeMesh());
  Bytes track = qrvtools::BuildTrack(flight);
  // The cut comes after the entries are built, so the counts written into them still describe the
  // full tables. The subtraction is unsigned and relies on the mesh entry being longer than 30
  // bytes.
  mesh.resize(mesh.size() - 30);
  track.resize(track.size() / 2);
  const Bytes cut = qrvtools::BuildMeshTrackFuzzInput(mesh, track);
  qrvtools::WriteSeed(folder, "both-cut", std::string(cut.begin(), cut.end()));
}

}  // namespace

QRV_SEED_WRITER("mesh_track", WriteMeshTrackSeeds);
