// The ready-made meshes and tracks of the 3-D scenes' fixtures, read back by the game's own
// mesh and track code.
#include "tools/resource_writers/mesh_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/core/graphics/mesh3d.h"
#include "game/core/graphics/track3d.h"

namespace {

// Builds meshes and tracks as byte entries, attaches them to the game's Mesh3D and Track3D, and
// checks what those read back. The mesh test compares face counts and sizes; the track test
// samples positions, a visibility channel and the camera's focal length.
Mesh3D ShapesMesh(const std::vector<std::uint8_t>& bytes) {
  Mesh3D mesh;
  mesh.Attach(bytes.data(), bytes.size());
  return mesh;
}

Track3D ShapesTrack(const std::vector<std::uint8_t>& bytes) {
  Track3D track;
  track.Attach(bytes.data(), bytes.size(), 0);
  return track;
}

// The size is the largest absolute coordinate on any axis, and 0 for a mesh without vertices.
float ShapesExtent(const Mesh3D& mesh) {
  float extent = 0;
  for (std::int32_t i = 0; i < mesh.VertexCount(); ++i) {
    extent = std::fmax(extent, std::fabs(mesh.vertices[i].x));
    extent = std::fmax(extent, std::fabs(mesh.vertices[i].y));
    extent = std::fmax(extent, std::fabs(mesh.vertices[i].z));
  }
  return extent;
}

TEST(MeshShapes, MeshesLoadWithTheirFaceCountsAndSize) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int32_t faces;
    float extent;
  };
  const Case cases[] = {
      {"tetrahedron", qrvtools::TetrahedronShape(3.0f), 4, 3.0f},
      {"cube", qrvtools::CubeShape(2.0f), 6, 2.0f},
      {"sphere", qrvtools::SphereShape(5.0f), 32, 5.0f},
      {"grid", qrvtools::GridShape(4, 3, 2.0f), 12, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes = c.bytes;
    const Mesh3D mesh = ShapesMesh(bytes);
    EXPECT_EQ(mesh.FaceCount(), c.faces);
    // An extent of 0 marks a shape whose size is not checked, here the grid of 4 x 3 = 12 faces.
    if (c.extent > 0) {
      EXPECT_NEAR(ShapesExtent(mesh), c.extent, 1e-5);
    }
  }
}

TEST(MeshShapes, StraightPathsCameraFlightAndVisibility) {
  qrvtools::TrackSpec spec =
      qrvtools::LinearTrack(100, {{{0, 0, 0}, {50, 0, 0}, {50, 100, 0}}, {{7, 8, 9}}});
  const std::int32_t reference = qrvtools::AddVisibilityChannel(spec, 1, {{0, 0.0f}, {100, 1.0f}});
  qrvtools::SetCameraFlight(spec, {0, 0, 0}, {0, 100, 0}, 1.0f);
  const std::vector<std::uint8_t> bytes = qrvtools::BuildTrack(spec);
  ASSERT_GE(bytes.size(), 4u);
  // The count is stored low byte first.
  EXPECT_EQ(bytes[0] | bytes[1] << 8, 100) << "the frame count leads the entry";
  Track3D track = ShapesTrack(bytes);
  ASSERT_EQ(track.NodeCount(), 2);
  struct Point {
    std::int32_t node;
    float time;
    Vector3 at;
  };
  for (const Point p : {Point{0, 25.0f, {25, 0, 0}}, Point{0, 50.0f, {50, 0, 0}},
                        Point{0, 75.0f, {50, 50, 0}}, Point{1, 60.0f, {7, 8, 9}}}) {
    Vector3 position{};
    Matrix3 scaled{};
    Matrix3 plain{};
    track.Evaluate(&position, &scaled, &plain, p.node, p.time);
    EXPECT_NEAR(position.x, p.at.x, 1e-3) << p.node << " " << p.time;
    EXPECT_NEAR(position.y, p.at.y, 1e-3) << p.node << " " << p.time;
    EXPECT_NEAR(position.z, p.at.z, 1e-3) << p.node << " " << p.time;
  }
  // The channel rises from 0 to 1 over 100 frames, so frame 30 gives 0.3.
  EXPECT_NEAR(track.GetValue(reference, 30.0f, -1.0f), 0.3f, 1e-4);
  EXPECT_EQ(track.VisibilityRef(1), reference);
  EXPECT_EQ(track.VisibilityRef(0), 0);
  track.SetParams(512, 320, 16, 1000);
  // Half the width over the tangent of half the angle: 256 / tan(0.5) is about 468.6.
  EXPECT_NEAR(track.FocalLength(track.tail), 256.0f / std::tan(0.5f), 1e-2);
}

}  // namespace
