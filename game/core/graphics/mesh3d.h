#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/graphics/primitive_batch.h"

// Polygon meshes of the archives, placed by a MeshInstance, transformed, shaded from two
// precomputed light ramps and emitted as polygons into a PrimitiveBatch.

// Records of the mesh resource, read in place (little-endian, 4-byte aligned in the entry).
struct MeshFace {
  std::int32_t firstIndex;  // position of the first corner in the index list
  std::int32_t cornerCount;
  std::int32_t material;
  Vector3 normal;
};
static_assert(sizeof(MeshFace) == 24);

struct MeshMaterial {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  std::uint8_t unused;
  float diffuseFactor;
  float specularFactor;
};
static_assert(sizeof(MeshMaterial) == 12);
static_assert(sizeof(Vector3) == 12);

struct RampEntry {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};
static_assert(sizeof(RampEntry) == 3);

inline constexpr int kRampEntries = 33;

// Owned by the caller, as are its two ramps of kRampEntries entries.
struct MeshLight {
  Vector3 direction;  // unit vector towards the light
  RampEntry* diffuseRamp;
  RampEntry* specularRamp;
};

// Owned by the caller.
struct MeshInstance {
  PrimitiveBatch* batch;
  Vector3 translation;
  float vertexMatrix[9];  // row-vector convention: p' = p M + translation
  float normalMatrix[9];
  MeshLight* light;
  std::uintptr_t ownerWord;  // the owner's; wide enough to hold a pointer
  std::int32_t twoSided;
  // The transformed vertices: a temporary block, set only while Mesh3D::Transform runs.
  Vector3* transformed;
};

// One texture-coordinate pair.
struct MeshUV {
  float u;
  float v;
};

class Mesh3D;

// Called by Mesh3D::Transform for every face in order with the face's rotated normal.
using MeshFaceCallback = void (*)(Mesh3D& mesh, MeshInstance& instance, std::int32_t face,
                                  const Vector3& normal);

class Mesh3D {
 public:
  // Reads the resource at the arena's mark and keeps it. A resource whose counts, tables,
  // indices, corner ranges or material numbers do not fit is a data error naming the entry;
  // the arena is then left as it was.
  void Load(std::int32_t fileId);
  // The same checks on a resource the caller keeps (4-byte aligned); a data error names no
  // entry.
  void Attach(const void* block, std::size_t size);

  // centre := the mean of the vertices; radius := the largest distance from it (0 without
  // vertices, when the centre is the origin).
  void ComputeBounds();
  // One pair per vertex, projected along `axis` (0, 1, 2) over twice the radius; other axes
  // write nothing.
  void PlanarUV(MeshUV* uvOut, std::int32_t axis) const;
  // One pair per index-list entry, wrapped round `axis` (0, 1, 2); faces across the seam get
  // u values above 1 instead of a jump back to 0.
  void CylinderUV(MeshUV* uvOut, std::int32_t axis) const;
  // Transforms the vertices into a temporary block and calls `faceCallback` for each face.
  void Transform(MeshFaceCallback faceCallback, MeshInstance& instance);

  // Adds the face's transformed corners with `colour` and triangulates them facing `normal`;
  // returns the first triangle's number. The split form shares no vertex between triangles.
  std::int32_t EmitFace(MeshInstance& instance, std::int32_t face, const Vector3& normal,
                        std::uint32_t colour) const;
  std::int32_t EmitFaceSplit(MeshInstance& instance, std::int32_t face, const Vector3& normal,
                             std::uint32_t colour) const;

  // Fills the light's diffuse ramp (ambient .. diffuse) and specular ramp (t ^ shininess).
  static void BuildLightRamps(MeshLight& light, float red, float green, float blue, float ambient,
                              float diffuse, float specular, double shininess);
  // 0x00RRGGBB of a face with `normal` and `material` under the instance's light.
  static std::uint32_t ShadeFace(const MeshInstance& instance, const Vector3& normal,
                                 const MeshMaterial& material);
  // The face callback that shades a face with its material and emits it.
  static void DrawFace(Mesh3D& mesh, MeshInstance& instance, std::int32_t face,
                       const Vector3& normal);

  std::int32_t VertexCount() const { return vertexCount_; }
  std::int32_t IndexCount() const { return indexCount_; }
  std::int32_t FaceCount() const { return faceCount_; }
  std::int32_t MaterialCount() const { return materialCount_; }

  // Where the tables of a checked resource lie.
  struct Layout {
    std::int32_t vertexCount = 0;
    std::int32_t indexCount = 0;
    std::int32_t faceCount = 0;
    std::int32_t materialCount = 0;
    std::size_t indexOffset = 0;
    std::size_t faceOffset = 0;
    std::size_t materialOffset = 0;
  };

  const std::uint8_t* resource = nullptr;
  std::size_t resourceSize = 0;
  const Vector3* vertices = nullptr;
  const std::int32_t* indices = nullptr;
  const MeshFace* faces = nullptr;
  const MeshMaterial* materials = nullptr;
  Vector3 centre{0, 0, 0};
  // Until ComputeBounds runs the mesh counts as a unit sphere.
  float radius = 1.0f;

 private:
  void Adopt(const std::uint8_t* bytes, std::size_t size, const Layout& layout);
  std::int32_t Emit(MeshInstance& instance, std::int32_t face, const Vector3& normal,
                    std::uint32_t colour, bool split) const;

  std::int32_t vertexCount_ = 0;
  std::int32_t indexCount_ = 0;
  std::int32_t faceCount_ = 0;
  std::int32_t materialCount_ = 0;
};
