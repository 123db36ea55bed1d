#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Mesh resources as the archives hold them, for tests, fuzz seeds and sample data.

namespace qrvtools {

struct MeshVertexFields {
  float x = 0, y = 0, z = 0;
};

struct MeshFaceFields {
  std::int32_t firstIndex = 0;
  std::int32_t cornerCount = 0;
  std::int32_t material = 0;
  float nx = 0, ny = 0, nz = 0;
};

struct MeshMaterialFields {
  std::uint8_t red = 200, green = 200, blue = 200;
  std::uint8_t unused = 0;
  float diffuseFactor = 1.0f;
  float specularFactor = 0.5f;
};

static_assert(sizeof(MeshVertexFields) == 12);
static_assert(sizeof(MeshFaceFields) == 24);
static_assert(sizeof(MeshMaterialFields) == 12);

struct MeshSpec {
  std::int32_t word12 = 0;  // the header word the mesh code leaves to its users
  std::vector<MeshVertexFields> vertices;
  std::vector<std::int32_t> indices;
  std::vector<MeshFaceFields> faces;
  std::vector<MeshMaterialFields> materials;
  // The counts the header states when set; otherwise the tables' sizes. Tests write lying
  // entries with them.
  std::optional<std::int32_t> vertexCount, indexCount, faceCount;

  // Appends a face over `corners` (counter-clockwise seen from the side it faces) with its
  // normal computed from the corners; returns the face's number.
  std::int32_t AddFace(std::span<const std::int32_t> corners, std::int32_t material = 0);
};

std::vector<std::uint8_t> BuildMesh(const MeshSpec& spec);

// Presets, all centred on the origin with one material and outward unit face normals.
// Corners (±1, ±1, ±1) alternating: 4 vertices, 4 triangles.
MeshSpec TetrahedronMesh(const MeshMaterialFields& material = {});
// Corners (±1, ±1, ±1): 8 vertices, 6 quads.
MeshSpec CubeMesh(const MeshMaterialFields& material = {});
// columns x rows quads of side `cell` in the plane z = 0, facing +z.
MeshSpec QuadGridMesh(std::int32_t columns, std::int32_t rows, float cell = 1.0f,
                      const MeshMaterialFields& material = {});
// A unit-radius latitude-longitude sphere with as many faces as fit in `faceBudget` (at least
// 8): rings bands of 2 x rings segments, triangles at the poles, quads between.
MeshSpec SphereMesh(std::int32_t faceBudget, const MeshMaterialFields& material = {});
// `triangles` triangles (at least 3) round a centre vertex, radius 1 in the plane z = 0, facing +z.
MeshSpec FanMesh(std::int32_t triangles, const MeshMaterialFields& material = {});

}  // namespace qrvtools
