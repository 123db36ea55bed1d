#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tools/resource_writers/mesh_writer.h"
#include "tools/resource_writers/track_writer.h"

// Ready-made meshes and keyframe tracks for the 3-D scenes' tests, fuzz seeds and sample data,
// built on the mesh and track writers.

namespace qrvtools {

struct ShapePoint {
  float x = 0, y = 0, z = 0;
};

// Mesh entries, each centred on the origin and scaled by `size`.
std::vector<std::uint8_t> TetrahedronShape(float size = 1.0f);
std::vector<std::uint8_t> CubeShape(float size = 1.0f);
// A sphere of exactly 32 faces (4 bands of 8 segments).
std::vector<std::uint8_t> SphereShape(float size = 1.0f);
// columns x rows quads of side `cell` in the plane z = 0.
std::vector<std::uint8_t> GridShape(std::int32_t columns, std::int32_t rows, float cell = 1.0f);

// A mesh spec scaled about the origin (normals kept).
MeshSpec ScaledMesh(MeshSpec spec, float size);

// A node moving along `points` at evenly spaced times 0 .. frameCount, straight between keys,
// unturned and unscaled; one point stands still.
std::int32_t AddLinearNode(TrackSpec& track, const std::vector<ShapePoint>& points,
                           std::int32_t frameCount, float scale = 1.0f);
// A track of `frameCount` frames with one straight-moving node per path.
TrackSpec LinearTrack(std::int32_t frameCount, const std::vector<std::vector<ShapePoint>>& paths,
                      float scale = 1.0f);
// A camera flight: the camera record moves straight from `from` to `to` over the track and
// looks along its path, with the field of view `fieldOfView` (radians).
void SetCameraFlight(TrackSpec& track, ShapePoint from, ShapePoint to, float fieldOfView);
// A one-value channel with straight keys (time, value) for node `node`: its reference (as
// GetValue takes it) goes into the node's last word, where the effects look for it.
std::int32_t AddVisibilityChannel(TrackSpec& track, std::int32_t node,
                                  const std::vector<std::pair<std::int32_t, float>>& keys);

}  // namespace qrvtools
