/*
 * Turns preset meshes into finished entries and lists of points into keyframe tracks. The mesh
 * shapes scale a preset spec and pass it to BuildMesh, while the track helpers make their keys in
 * LinearKeys and add them to a TrackSpec that the caller owns. A track's frame count has to be set
 * before SetCameraFlight, which takes its end time from it.
 */
#include "tools/resource_writers/mesh_shapes.h"

#include <algorithm>
#include <stdexcept>

namespace qrvtools {
namespace {

// SphereMesh takes this as a budget, and 4 bands of 8 segments use it up exactly.
constexpr std::int32_t kSphereFaces = 32;

std::vector<TrackKeySpec> LinearKeys(const std::vector<ShapePoint>& points, std::int32_t frameCount,
                                     float scale) {
  if (points.empty()) throw std::invalid_argument("a path needs at least one point");
  std::vector<TrackKeySpec> keys;
  const auto last = static_cast<std::int32_t>(points.size()) - 1;
  for (std::int32_t k = 0; k <= last; ++k) {
    TrackKeySpec key;
    // Whole-number division puts the last key exactly on frameCount: 3 points over 25 frames get
    // the times 0, 12 and 25. A single point has no interval to divide by and stays at 0.
    key.time = last == 0 ? 0 : frameCount * k / last;
    const ShapePoint& p = points[static_cast<std::size_t>(k)];
    key.values = NodeValues(p.x, p.y, p.z, 0, 0, 0, scale, scale, scale);
    key.linear = true;
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace

MeshSpec ScaledMesh(MeshSpec spec, float size) {
  // Scaling evenly by a positive size leaves directions alone, so the normals stay valid.
  for (MeshVertexFields& v : spec.vertices) {
    v.x *= size;
    v.y *= size;
    v.z *= size;
  }
  return spec;
}

std::vector<std::uint8_t> TetrahedronShape(float size) {
  return BuildMesh(ScaledMesh(TetrahedronMesh(), size));
}

std::vector<std::uint8_t> CubeShape(float size) { return BuildMesh(ScaledMesh(CubeMesh(), size)); }

std::vector<std::uint8_t> SphereShape(float size) {
  return BuildMesh(ScaledMesh(SphereMesh(kSphereFaces), size));
}

std::vector<std::uint8_t> GridShape(std::int32_t columns, std::int32_t rows, float cell) {
  return BuildMesh(QuadGridMesh(columns, rows, cell));
}

std::int32_t AddLinearNode(TrackSpec& track, const std::vector<ShapePoint>& points,
                           std::int32_t frameCount, float scale) {
  const std::vector<TrackKeySpec> keys = LinearKeys(points, frameCount, scale);
  return track.AddNode(keys);
}

TrackSpec LinearTrack(std::int32_t frameCount, const std::vector<std::vector<ShapePoint>>& paths,
                      float scale) {
  TrackSpec track;
  track.frameCount = frameCount;
  for (const std::vector<ShapePoint>& path : paths) AddLinearNode(track, path, frameCount, scale);
  return track;
}

void SetCameraFlight(TrackSpec& track, ShapePoint from, ShapePoint to, float fieldOfView) {
  // At least 1, so that the two keys do not share time 0 in a track of no frames.
  const std::vector<TrackKeySpec> keys = LinearKeys({from, to}, std::max(track.frameCount, 1), 1);
  track.SetCameraTail(keys, 1, fieldOfView);
}

std::int32_t AddVisibilityChannel(TrackSpec& track, std::int32_t node,
                                  const std::vector<std::pair<std::int32_t, float>>& keys) {
  // Checked before the channel is added, so a bad node leaves the track as it was.
  if (node < 0 || node >= static_cast<std::int32_t>(track.nodes.size())) {
    throw std::invalid_argument("no such node for a visibility channel");
  }
  std::vector<TrackKeySpec> specs;
  for (const auto& [time, value] : keys) {
    TrackKeySpec key;
    key.time = time;
    key.values = {value};
    key.linear = true;
    specs.push_back(std::move(key));
  }
  const std::int32_t channel = track.AddChannel(specs, 1);
  // GetValue reads a negative reference as component 0 of channel -ref - 1.
  const std::int32_t reference = -channel - 1;
  track.nodes[static_cast<std::size_t>(node)].word24 = reference;
  return reference;
}

}  // namespace qrvtools
