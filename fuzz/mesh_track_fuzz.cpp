// mesh_track: the input is a mesh entry and a track entry (see
// qrvtools::SplitMeshTrackFuzzInput). Mesh3D::Attach must refuse what is malformed with
// DataError; an accepted mesh has its bounds and both texture-coordinate sets computed and is
// transformed, shaded and emitted into a batch sized for its faces.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/require.h"
#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/graphics/mesh3d.h"
#include "game/core/graphics/primitive_batch.h"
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ArenaInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qrvtools::MeshTrackFuzzInput input =
      qrvtools::SplitMeshTrackFuzzInput(std::span(data, size));
  FuzzMesh(input.mesh);
  return 0;
}
