// mesh_track: the input is a mesh entry and a track entry (see
// qrvtools::SplitMeshTrackFuzzInput). Each entry is copied to a block of exactly its size, so a
// read past it is seen by the address sanitizer. Mesh3D::Attach must refuse what is malformed with
// DataError; an accepted mesh has its bounds and both texture-coordinate sets computed and is
// transformed, shaded and emitted into a batch sized for its faces. A malformed track is refused
// with a DataError naming its file; an accepted one is sampled and evaluated at the keys' times
// and around them, its focal length is finite and positive, and the evaluated points go through
// the view cone.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "fuzz/require.h"
#include "game/core/base/arena.h"
#include "game/core/base/byte_fields.h"
#include "game/core/base/data_error.h"
#include "game/core/base/file_id.h"
#include "game/core/graphics/mesh3d.h"
#include "game/core/graphics/primitive_batch.h"
#include "game/core/graphics/track3d.h"
#include "tools/resource_writers/mesh_track_fuzz_input.h"

namespace {

// Faces may share corner ranges, so their corners can outnumber the entry's bytes by far.
constexpr std::int64_t kMaxCorners = 1 << 16;

void FuzzMesh(std::span<const std::uint8_t> entry) {
  // An exact-size copy: a read past the entry's end is seen by the address sanitizer.
  std::vector<std::uint8_t> block(entry.begin(), entry.end());
  Mesh3D mesh;
  try {
    mesh.Attach(block.data(), block.size());
  } catch (const DataError&) {
    return;
  }
  Require(mesh.VertexCount() >= 0 && mesh.IndexCount() >= 0 && mesh.FaceCount() >= 0);
  mesh.ComputeBounds();
  std::vector<MeshUV> planar(static_cast<std::size_t>(mesh.VertexCount()));
  for (std::int32_t axis = 0; axis < 3; ++axis) mesh.PlanarUV(planar.data(), axis);
  std::vector<MeshUV> cylinder(static_cast<std::size_t>(mesh.IndexCount()));
  for (std::int32_t axis = 0; axis < 3; ++axis) mesh.CylinderUV(cylinder.data(), axis);

  std::int64_t corners = 0;
  std::int64_t triangles = 0;
  for (std::int32_t f = 0; f < mesh.FaceCount(); ++f) {
    corners += mesh.faces[f].cornerCount;
    triangles += mesh.faces[f].cornerCount - 2;
    if (corners > kMaxCorners) return;
  }
  std::vector<BatchVertex> vertices(static_cast<std::size_t>(std::max<std::int64_t>(corners, 1)));
  std::vector<BatchTriangle> faces(static_cast<std::size_t>(std::max<std::int64_t>(triangles, 1)));
  PrimitiveBatch batch;
  batch.Reset();
  batch.SetVertexBuffer(vertices.data(), static_cast<std::int32_t>(vertices.size()), 0);
  batch.SetTriangleBuffer(faces.data(), static_cast<std::int32_t>(faces.size()), 0);
  RampEntry diffuse[kRampEntries];
  RampEntry specular[kRampEntries];
  MeshLight light{{0.6f, -0.48f, 0.64f}, diffuse, specular};
  Mesh3D::BuildLightRamps(light, 0.9f, 0.7f, 0.5f, 0.2f, 1.0f, 0.6f, 8.0);
  MeshInstance instance{};
  instance.batch = &batch;
  instance.translation = {3, -40, 7};
  const float turn[9] = {0.8f, 0.6f, 0, -0.6f, 0.8f, 0, 0, 0, 2};
  std::copy(turn, turn + 9, instance.vertexMatrix);
  std::copy(turn, turn + 9, instance.normalMatrix);
  instance.light = &light;
  for (const std::int32_t twoSided : {0, 1}) {
    instance.twoSided = twoSided;
    batch.SetVertexBuffer(vertices.data(), static_cast<std::int32_t>(vertices.size()), 0);
    batch.SetTriangleBuffer(faces.data(), static_cast<std::int32_t>(faces.size()), 0);
    mesh.Transform(&Mesh3D::DrawFace, instance);
    Require(instance.transformed == nullptr);
    Require(batch.usedVertices == corners && batch.usedTriangles == triangles);
    for (std::int32_t t = 0; t < batch.usedTriangles; ++t) {
      const BatchTriangle& triangle = faces[static_cast<std::size_t>(t)];
      for (const std::int32_t i : {triangle.i0, triangle.i1, triangle.i2}) {
        Require(i >= 0 && i < batch.usedVertices);
      }
    }
  }
}

constexpr FileId kTrackId = MakeFileId(5, 21);
// Samples per channel and node: bounds the work of an input with many of them.
constexpr std::int32_t kMaxTimes = 8;

// The times worth sampling: before the first key, at and between the keys, after the last,
// and a time too large for an i32.
std::vector<float> TimesOf(std::span<const std::uint8_t> entry, const Track3D& track) {
  std::vector<float> times = {-1.0f, 0.0f, 1e12f};
  const std::size_t keyTable = 24 + static_cast<std::size_t>(track.ValueCount()) * 4;
  for (std::int32_t k = 0; k < track.KeyCount() && k < kMaxTimes; ++k) {
    const auto time = static_cast<float>(static_cast<std::int32_t>(
        LoadU32(entry.data() + keyTable + static_cast<std::size_t>(k) * 20)));
    times.push_back(time);
    times.push_back(time + 0.5f);
  }
  return times;
}

void FuzzTrack(std::span<const std::uint8_t> input) {
  const std::vector<std::uint8_t> block(input.begin(), input.end());
  Track3D track;
  try {
    track.Attach(block.data(), block.size(), kTrackId);
  } catch (const DataError& error) {
    Require(error.fileId == kTrackId);
    return;
  }
  Require(track.tail.data + track.tail.size == block.data() + block.size());
  track.SetParams(512, 320, 16, 1000);
  const float focal = track.FocalLength(track.tail);
  Require(std::isfinite(focal) && focal > 0.0f);

  const std::vector<float> times = TimesOf(block, track);
  for (std::int32_t channel = 0; channel < track.ChannelCount(); ++channel) {
    for (const float time : times) {
      float out[16] = {};
      track.Sample(out, channel, 0, 16, time);
      (void)track.GetValue(-channel - 1, time, 0.0f);
    }
  }
  (void)track.GetValue(track.ValueCount(), 0.0f, 0.0f);
  for (std::int32_t node = 0; node < track.NodeCount(); ++node) {
    for (const float time : times) {
      Vector3 position{};
      Matrix3 scaled{}, matrix{};
      track.Evaluate(&position, &scaled, &matrix, node, time);
      Vector3 point{0, 0, 0};
      Matrix3 view{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
      track.EvaluateLookAt(&point, &view, node, time);
      (void)track.cone.TestSphere(point, 8.0f, focal);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ArenaInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qrvtools::MeshTrackFuzzInput input =
      qrvtools::SplitMeshTrackFuzzInput(std::span(data, size));
  FuzzMesh(input.mesh);
  FuzzTrack(input.track);
  return 0;
}
