#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

struct Actor;

// A batch of coloured, optionally textured triangles in the game's 3-D coordinates, handed to
// the screen library as primitive lists: through DrawPrimitives on the 3-D path, else through
// DrawPrimitivesEmu. The owner supplies the vertex and triangle arrays and sets the list's
// shading, culling and blending and the two textures.

struct Vector3 {
  float x;
  float y;
  float z;
};

inline Vector3 Minus(const Vector3& a, const Vector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 CrossProduct(const Vector3& u, const Vector3& v);
// (b - a) x (c - b).
Vector3 TriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c);

struct BatchVertex {
  float x;
  float y;
  float z;
  float u;  // texture coordinates 0..1 over the 256 x 256 texture
  float v;
  std::uint32_t colour;  // 0xAARRGGBB
};
static_assert(sizeof(BatchVertex) == 24);

struct BatchTriangle {
  std::int32_t i0;
  std::int32_t i1;
  std::int32_t i2;
};
static_assert(sizeof(BatchTriangle) == 12);

struct PrimitiveBatch {
  float offsetX = 0;
  float offsetY = 0;
  float horizonY = 0;  // the screen row of the perspective centre
  // The head handed to the screen library. A flush fills its counts, arrays and texture.
  PrimitiveList list{0, 1, 1, -1, 0, 0, 2, 1, nullptr, nullptr};
  std::int32_t texture3D = -1;                 // texture index of the 3-D path
  const std::uint16_t* textureSoft = nullptr;  // 256 x 256 texels of the software path
  BatchVertex* vertexArray = nullptr;
  BatchTriangle* triangleArray = nullptr;
  std::int32_t usedVertices = 0;
  std::int32_t vertexCapacity = 0;
  std::int32_t usedTriangles = 0;
  std::int32_t triangleCapacity = 0;

  // Offsets 0; flag bits 0 and 1 cleared; flat, no culling, no texture, blend one / zero; no
  // arrays. The two textures are kept.
  void Reset();
  void SetVertexBuffer(BatchVertex* vertices, std::int32_t capacity, std::int32_t count);
  void SetTriangleBuffer(BatchTriangle* triangles, std::int32_t capacity, std::int32_t count);

  // Each returns the new entry's index, or -1 (adding nothing) beyond the capacity.
  std::int32_t AddVertex(const Vector3& position, std::uint32_t colour);
  std::int32_t AddTexVertex(const Vector3& position, std::uint32_t colour, float u, float v);
  // A copy of vertex i (-1 when i names no vertex).
  std::int32_t DuplicateVertex(std::int32_t i);
  std::int32_t AddTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2);

  // Cuts a convex polygon of `count` vertex indices into triangles from both ends, each cut
  // facing `normal`. Returns the triangle count before the polygon; fewer than 3 indices add
  // nothing, and the cutting stops at the first triangle that does not fit.
  std::int32_t AddPolygon(const std::int32_t* indices, std::int32_t count, const Vector3& normal);
  // The same, but after each triangle the polygon's current first and last vertices become
  // fresh copies (and `indices` names them), so that no two triangles share a vertex.
  std::int32_t AddPolygonSplit(std::int32_t* indices, std::int32_t count, const Vector3& normal);

  // Flat projection, triangles in the order they were added.
  void Flush();
  // Flat projection, depth-sorted, with the actors of `actors` (the game's actor count of
  // them) whose Status & mask equals value drawn between the triangles at their depth;
  // useHeight 1 lifts an actor's depth by its height.
  void FlushWithActors(Actor* const* actors, std::int32_t value, std::int32_t mask,
                       std::int32_t useHeight);
  // Perspective projection seen from y = 0 looking along -y, depth-sorted.
  void FlushSorted(float focal, float nearDepth);
};

// Whether the batch has room for so many more vertices and triangles.
inline bool Fits(const PrimitiveBatch& batch, std::int32_t vertices, std::int32_t triangles) {
  return batch.vertexCapacity - batch.usedVertices >= vertices &&
         batch.triangleCapacity - batch.usedTriangles >= triangles;
}
