/*
 * Builds mesh specs and writes them out as bytes. Each preset starts from WithMaterial, fills in
 * its vertices and then calls AddFace, which extends the index list and works out the normal.
 * BuildMesh then writes the header and the four tables in a fixed order, without checking that
 * they fit together. Vertices have to be in place before the faces that use them, because AddFace
 * reads their positions.
 */
#include "tools/resource_writers/mesh_writer.h"

#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "tools/archive/byte_append.h"

namespace qrvtools {

namespace {

// Puts the material in slot 0, ahead of any face.
MeshSpec WithMaterial(const MeshMaterialFields& material) {
  MeshSpec spec;
  spec.materials.push_back(material);
  return spec;
}

}  // namespace

std::int32_t MeshSpec::AddFace(std::span<const std::int32_t> corners, std::int32_t material) {
  MeshFaceFields face;
  // Taken before the corners are appended, so it points at the first of them.
  face.firstIndex = static_cast<std::int32_t>(indices.size());
  face.cornerCount = static_cast<std::int32_t>(corners.size());
  face.material = material;
  indices.insert(indices.end(), corners.begin(), corners.end());
  // Newell's sum: exact for flat polygons and sound for slightly bent quads.
  double nx = 0, ny = 0, nz = 0;
  // The edge from the last corner back to the first is included through the modulo. For the square
  // (0,0), (1,0), (1,1), (0,1) only the third edge adds to nz, (1 - 0) x (1 + 1) = 2, so
  // counter-clockwise corners give the normal (0, 0, 1).
  for (std::size_t i = 0; i < corners.size(); ++i) {
    // at() throws std::out_of_range for a corner without a vertex; a negative one becomes a huge
    // index and fails too.
    const MeshVertexFields& a = vertices.at(static_cast<std::size_t>(corners[i]));
    const MeshVertexFields& b =
        vertices.at(static_cast<std::size_t>(corners[(i + 1) % corners.size()]));
    nx += (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.z) + b.z);
    ny += (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.x) + b.x);
    nz += (static_cast<double>(a.x) - b.x) * (static_cast<double>(a.y) + b.y);
  }
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  // Corners that enclose no area have no direction, and dividing by 0 would store NaN, so the
  // normal keeps its initial value.
  if (length > 0) {
    face.nx = static_cast<float>(nx / length);
    face.ny = static_cast<float>(ny / length);
    face.nz = static_cast<float>(nz / length);
  }
  faces.push_back(face);
  return static_cast<std::int32_t>(faces.size()) - 1;
}

std::vector<std::uint8_t> BuildMesh(const MeshSpec& spec) {
  std::vector<std::uint8_t> out;
  // Sizes of the header and of one record in each table. A tetrahedron takes 16 + 4 x 12 + 12 x 4
  // + 4 x 24 + 12 = 220 bytes.
  out.reserve(16 + spec.vertices.size() * 12 + spec.indices.size() * 4 + spec.faces.size() * 24 +
              spec.materials.size() * 12);
  // A count set in the spec can differ from the records written below, which always cover the
  // whole tables.
  PutI32(out, StatedCount(spec.vertexCount, spec.vertices.size()));
  PutI32(out, StatedCount(spec.indexCount, spec.indices.size()));
  PutI32(out, StatedCount(spec.faceCount, spec.faces.size()));
  PutI32(out, spec.word12);
  for (const MeshVertexFields& v : spec.vertices) {
    PutF32(out, v.x);
    PutF32(out, v.y);
    PutF32(out, v.z);
  }
  for (const std::int32_t index : spec.indices) PutI32(out, index);
  for (const MeshFaceFields& face : spec.faces) {
    PutI32(out, face.firstIndex);
    PutI32(out, face.cornerCount);
    PutI32(out, face.material);
    PutF32(out, face.nx);
    PutF32(out, face.ny);
    PutF32(out, face.nz);
  }
  for (const MeshMaterialFields& m : spec.materials) {
    out.push_back(m.red);
    out.push_back(m.green);
    out.push_back(m.blue);
    out.push_back(m.unused);
    PutF32(out, m.diffuseFactor);
    PutF32(out, m.specularFactor);
  }
  return out;
}

MeshSpec TetrahedronMesh(const MeshMaterialFields& material) {
  MeshSpec spec = WithMaterial(material);
  spec.vertices = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  // Corners run counter-clockwise seen from outside, so the computed normals point outwards.
  for (const auto& face :
       {std::array{0, 3, 1}, std::array{0, 1, 2}, std::array{0, 2, 3}, std::array{1, 3, 2}}) {
    spec.AddFace(face);
  }
  return spec;
}

MeshSpec CubeMesh(const MeshMaterialFields& material) {
  MeshSpec spec = WithMaterial(material);
  // Vertex i has x = bit 0, y = bit 1, z = bit 2 (0: -1, 1: +1).
  for (int i = 0; i < 8; ++i) {
    spec.vertices.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
  }
  // The faces in the order -x, +x, -y, +y, -z, +z, each counter-clockwise from outside.
  for (const auto& face :
       {std::array{0, 4, 6, 2}, std::array{1, 3, 7, 5}, std::array{0, 1, 5, 4},
        std::array{2, 6, 7, 3}, std::array{0, 2, 3, 1}, std::array{4, 5, 7, 6}}) {
    spec.AddFace(face);
  }
  return spec;
}

MeshSpec QuadGridMesh(std::int32_t columns, std::int32_t rows, float cell,
                      const MeshMaterialFields& material) {
  if (columns < 1 || rows < 1 || columns > 1024 || rows > 1024) {
    throw std::invalid_argument("a quad grid has 1..1024 columns and rows");
  }
  MeshSpec spec = WithMaterial(material);
  for (std::int32_t y = 0; y <= rows; ++y) {
    for (std::int32_t x = 0; x <= columns; ++x) {
      // Half the width is taken off to centre the grid: 2 columns of cell 1 lie at x = -1, 0 and
      // 1.
      spec.vertices.push_back({(static_cast<float>(x) - static_cast<float>(columns) / 2) * cell,
                               (static_cast<float>(y) - static_cast<float>(rows) / 2) * cell, 0});
    }
  }
  // A row has one more vertex than it has quads. With 2 columns, the quad at x = 1, y = 0 has the
  // corners 1, 2, 5, 4.
  const std::int32_t stride = columns + 1;
  for (std::int32_t y = 0; y < rows; ++y) {
    for (std::int32_t x = 0; x < columns; ++x) {
      const std::int32_t at = y * stride + x;
      spec.AddFace(std::array{at, at + 1, at + stride + 1, at + stride});
    }
  }
  return spec;
}

MeshSpec SphereMesh(std::int32_t faceBudget, const MeshMaterialFields& material) {
  if (faceBudget < 8) throw std::invalid_argument("a sphere needs a budget of 8 faces or more");
  // rings bands of 2 x rings segments make 2 x rings^2 faces.
  std::int32_t rings = 2;
  // Finds the most rings that fit the budget: 100 gives 7, as 2 x 49 = 98 fits and 2 x 64 = 128
  // does not. It stops at 256 rings however large the budget is.
  while (2 * static_cast<std::int64_t>(rings + 1) * (rings + 1) <= faceBudget && rings < 256)
    ++rings;
  const std::int32_t segments = 2 * rings;
  MeshSpec spec = WithMaterial(material);
  const double pi = std::numbers::pi;
  // The north pole is vertex 0, the inner rings follow from vertex 1, and the south pole comes
  // last; `ring` relies on this order.
  spec.vertices.push_back({0, 0, 1});
  for (std::int32_t r = 1; r < rings; ++r) {
    const double polar = pi * r / rings;
    for (std::int32_t s = 0; s < segments; ++s) {
      const double azimuth = 2 * pi * s / segments;
      spec.vertices.push_back({static_cast<float>(std::sin(polar) * std::cos(azimuth)),
                               static_cast<float>(std::sin(polar) * std::sin(azimuth)),
                               static_cast<float>(std::cos(polar))});
    }
  }
  spec.vertices.push_back({0, 0, -1});
  const std::int32_t south = static_cast<std::int32_t>(spec.vertices.size()) - 1;
  const auto ring = [&](std::int32_t r, std::int32_t s) {
    // The modulo joins the last segment to the first, so s + 1 may equal `segments`.
    return 1 + (r - 1) * segments + s % segments;
  };
  for (std::int32_t s = 0; s < segments; ++s)
    spec.AddFace(std::array{0, ring(1, s), ring(1, s + 1)});
  // Quads between neighbouring rings; with 2 rings there are none and the sphere is just its two
  // caps.
  for (std::int32_t r = 1; r + 1 < rings; ++r) {
    for (std::int32_t s = 0; s < segments; ++s) {
      spec.AddFace(std::array{ring(r, s), ring(r + 1, s), ring(r + 1, s + 1), ring(r, s + 1)});
    }
  }
  // The ring corners run the other way round from the north cap, which keeps these normals
  // outward.
  for (std::int32_t s = 0; s < segments; ++s)
    spec.AddFace(std::array{south, ring(rings - 1, s + 1), ring(rings - 1, s)});
  return spec;
}

MeshSpec FanMesh(std::int32_t triangles, const MeshMaterialFields& material) {
  if (triangles < 3 || triangles > 4096) throw std::invalid_argument("a fan has 3..4096 triangles");
  MeshSpec spec = WithMaterial(material);
  spec.vertices.push_back({0, 0, 0});
  for (std::int32_t i = 0; i < triangles; ++i) {
    const double angle = 2 * std::numbers::pi * i / triangles;
    spec.vertices.push_back(
        {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)), 0});
  }
  // The centre is vertex 0 and the rim starts at 1. The modulo closes the fan: with 3 triangles
  // the last one is 0, 3, 1.
  for (std::int32_t i = 0; i < triangles; ++i)
    spec.AddFace(std::array{0, 1 + i, 1 + (i + 1) % triangles});
  return spec;
}

}  // namespace qrvtools
