/*
 * Collects coloured triangles in caller-owned arrays and turns them into index lists for the
 * screen library. The Add methods fill the arrays; a flush builds a Flusher, which drops triangles
 * with unusable indices, may reorder the rest by depth, projects the vertices into a temporary
 * block and draws runs of it. Sorting has to come before conversion, because the index triples are
 * written in drawing order. FlushWithActors cuts the sorted list into runs and draws actors
 * between them. A flush leaves the arrays and their counts alone, so the batch can be flushed
 * again.
 */
#include "game/core/graphics/primitive_batch.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/rounding.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/graphics_hooks.h"
#include "game/core/state/actor.h"

namespace {

// The single-precision value nearest 1/3.
constexpr float kThird = 0.333333343f;
// Depth values are held to +-2^30 so that every rounded one fits an i32 with room to spare.
constexpr float kHeldLimit = 1073741824.0f;
// With no triangle left every actor still to come is drawn.
constexpr std::int64_t kNoTriangleLeft = std::numeric_limits<std::int64_t>::max();

// NaN and both infinities become +2^30, so a broken vertex sorts last instead of upsetting the
// integer keys.
float HeldY(float y) {
  if (!std::isfinite(y)) return kHeldLimit;
  return std::clamp(y, -kHeldLimit, kHeldLimit);
}

std::int32_t Rounded(float value) { return RoundHalfAwayToI32(HeldY(value)); }

Vector3 Position(const BatchVertex& v) { return {v.x, v.y, v.z}; }

// Height moves a point straight up: y 100 and z 30 land 70 rows below offsetY. The reciprocal
// depth of 1 keeps texture mapping affine.
D3DTLVERTEX FlatVertex(const PrimitiveBatch& batch, const BatchVertex& v) {
  return D3DTLVERTEX{
      batch.offsetX + v.x, batch.offsetY + v.y - v.z, v.z, 1.0f, v.colour, 0, v.u, v.v};
}

// With focal 320 a vertex at y -640 is scaled by 0.5, so x 100 lands 50 right of offsetX and z 40
// lands 20 above horizonY.
D3DTLVERTEX PerspectiveVertex(const PrimitiveBatch& batch, const BatchVertex& v, float focal,
                              float nearDepth) {
  float depth = -v.y;
  // Written as a negated comparison so that a NaN depth is replaced too. Points behind the eye are
  // pulled to nearDepth, which keeps the division below meaningful for a positive nearDepth.
  if (!(depth > nearDepth)) depth = nearDepth;
  const float s = focal / depth;
  return D3DTLVERTEX{
      batch.offsetX + s * v.x, batch.horizonY - s * v.z, 0.5f, 1.0f / depth, v.colour, 0, v.u, v.v};
}

// One flush: every vertex converted and the valid triangles' index triples in drawing order,
// in one temporary block that is freed when the flush ends.
class Flusher {
 public:
  explicit Flusher(PrimitiveBatch& batch) : batch_(batch) {
    // Indices are tested here, not when a triangle is added, so they are held against the vertex
    // count at the time of the flush.
    for (std::int32_t t = 0; t < batch.usedTriangles; ++t) {
      const BatchTriangle& triangle = batch.triangleArray[t];
      if (Valid(triangle.i0) && Valid(triangle.i1) && Valid(triangle.i2)) order_.push_back(t);
    }
  }

  bool Empty() const { return order_.empty(); }
  std::size_t Count() const { return order_.size(); }
  const BatchTriangle& Triangle(std::size_t k) const { return batch_.triangleArray[order_[k]]; }

  // Orders the triangles by the rounded mean y of their corners, ties in order of addition.
  void SortByDepth() {
    // The range is taken over the used vertices, including those no triangle names. Needs a
    // non-empty order_, which guarantees at least one vertex; without one, low would stay above
    // high.
    std::int32_t low = std::numeric_limits<std::int32_t>::max();
    std::int32_t high = std::numeric_limits<std::int32_t>::min();
    for (std::int32_t i = 0; i < batch_.usedVertices; ++i) {
      const std::int32_t y = Rounded(batch_.vertexArray[i].y);
      low = std::min(low, y);
      high = std::max(high, y);
    }
    std::vector<std::int32_t> keys(order_.size());
    for (std::size_t k = 0; k < order_.size(); ++k) {
      const BatchTriangle& t = Triangle(k);
      const float sum = HeldY(Y(t.i0)) + HeldY(Y(t.i1)) + HeldY(Y(t.i2));
      // Float rounding of the sum may carry the mean just outside the corners' range.
      keys[k] = std::clamp(Rounded(sum * kThird), low, high);
    }
    // 64-bit because the held limits alone can lie 2^31 apart.
    const std::int64_t range = std::int64_t{high} - low + 1;
    std::vector<std::int32_t> sorted(order_.size());
    // A counting sort while its table stays small against the triangle count, for example up to
    // 65936 depths for 100 triangles; otherwise a comparison sort. Both keep equal keys in order
    // of addition.
    if (range <= 4 * static_cast<std::int64_t>(order_.size()) + 65536) {
      std::vector<std::int32_t> starts(static_cast<std::size_t>(range) + 1, 0);
      for (std::int32_t key : keys) ++starts[static_cast<std::size_t>(key - low) + 1];
      // After the running sum starts[i] is the first output place of key low + i. Keys 5, 3, 5
      // give counts 0, 1, 0, 2 and sums 0, 1, 1, 3: the 3 goes to place 0, the two 5s to places 1
      // and 2.
      for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
      for (std::size_t k = 0; k < order_.size(); ++k) {
        sorted[static_cast<std::size_t>(starts[static_cast<std::size_t>(keys[k] - low)]++)] =
            order_[k];
      }
    } else {
      // Positions are sorted instead of order_ itself, since keys is indexed by position, not by
      // triangle number.
      std::vector<std::size_t> positions(order_.size());
      for (std::size_t k = 0; k < positions.size(); ++k) positions[k] = k;
      std::stable_sort(positions.begin(), positions.end(),
                       [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
      for (std::size_t k = 0; k < positions.size(); ++k) sorted[k] = order_[positions[k]];
    }
    order_ = std::move(sorted);
  }

  // The rounded smallest corner y of the k-th triangle in drawing order.
  std::int32_t SmallestY(std::size_t k) const {
    // The sort key is the mean, so this value need not rise from one triangle to the next.
    const BatchTriangle& t = Triangle(k);
    return std::min({Rounded(Y(t.i0)), Rounded(Y(t.i1)), Rounded(Y(t.i2))});
  }

  // Takes the block and fills it; `convert` makes the driver vertex of a batch vertex.
  template <class Projection>
  void Convert(Projection convert) {
    // 32 bytes per driver vertex and 6 per index triple: 4 vertices and 2 triangles take 128 + 12
    // bytes. The vertices come first, so the triples start at an even offset.
    const std::size_t vertexBytes = static_cast<std::size_t>(batch_.usedVertices) * 32;
    block_.emplace(vertexBytes + order_.size() * 6);
    vertices_ = static_cast<D3DTLVERTEX*>(block_->Get());
    triples_ = reinterpret_cast<std::uint16_t*>(static_cast<char*>(block_->Get()) + vertexBytes);
    // Unused vertices are converted as well, which lets the batch's indices go into the triples
    // unchanged.
    for (std::int32_t i = 0; i < batch_.usedVertices; ++i) {
      vertices_[i] = convert(batch_.vertexArray[i]);
    }
    for (std::size_t k = 0; k < order_.size(); ++k) {
      const BatchTriangle& t = Triangle(k);
      triples_[3 * k] = static_cast<std::uint16_t>(t.i0);
      triples_[3 * k + 1] = static_cast<std::uint16_t>(t.i1);
      triples_[3 * k + 2] = static_cast<std::uint16_t>(t.i2);
    }
  }

  // Hands triangles first .. end - 1 (drawing order) to the screen library as one list.
  void DrawRun(std::size_t first, std::size_t end) {
    if (first >= end) return;
    PrimitiveList& list = batch_.list;
    // Each run passes the whole vertex array and moves only the index window: triangles 2 to 4 are
    // 9 indices starting at triples_ + 6. The pointers lead into the flush's block and are stale
    // once the Flusher is gone.
    list.vertexCount = batch_.usedVertices;
    list.indexCount = static_cast<std::int32_t>(3 * (end - first));
    list.vertices = vertices_;
    list.indices = triples_ + 3 * first;
    // The one texture field carries an index on the 3-D path and the address of the texels on the
    // software path.
    if (Settings.EnableDirect3D) {
      list.texture = batch_.texture3D;
      ScreenTable.DrawPrimitives(ScreenHandles.screen, &list);
    } else {
      list.texture = reinterpret_cast<std::intptr_t>(batch_.textureSoft);
      ScreenTable.DrawPrimitivesEmu(ScreenHandles.screen, &list);
    }
  }

 private:
  // Indices must name a vertex of the batch and fit the 16-bit triples.
  bool Valid(std::int32_t index) const {
    // Without the upper limit index 65536 would be cut to 0 and draw with the wrong vertex.
    return index >= 0 && index < batch_.usedVertices && index <= 0xFFFF;
  }
  float Y(std::int32_t index) const { return batch_.vertexArray[index].y; }

  PrimitiveBatch& batch_;
  // Positions in triangleArray of the valid triangles: in order of addition until SortByDepth
  // replaces them.
  std::vector<std::int32_t> order_;
  // Owns the memory behind vertices_ and triples_; empty until Convert.
  std::optional<TempBlock> block_;
  D3DTLVERTEX* vertices_ = nullptr;
  std::uint16_t* triples_ = nullptr;
};

// Where an actor goes in the depth order of FlushWithActors; nothing when it does not take
// part.
struct ActorKey {
  bool takesPart;
  std::int64_t key;  // wide enough for any actor position
};

// Undoes the flat projection, which puts a point at row offsetY + y - z: taking oy off the screen
// row and adding the height gives back a y comparable with the triangles'. Row 200, oy 20,
// DispPosZ 50 and oh 10 give 220 with useHeight 1, and 180 with 0.
ActorKey KeyOf(const Actor& actor, std::int32_t value, std::int32_t mask, std::int32_t useHeight,
               std::int32_t oy, std::int32_t oh, const GraphicsHooks& hooks) {
  if ((actor.Status & mask) != value) return {false, 0};
  if (actor.X == 0 && actor.Y == 0 && actor.Z == 0) return {false, 0};
  POINT screen{};
  if (!hooks.MapToScreen(actor.DispPosX, actor.DispPosY, &screen)) return {false, 0};
  return {true, (std::int64_t{actor.DispPosZ} - oh) * useHeight + screen.y - oy};
}

}  // namespace

Vector3 CrossProduct(const Vector3& u, const Vector3& v) {
  return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

// Not normalised: the length is twice the triangle's area, and zero when the corners lie on one
// line. Corners (0,0,0), (1,0,0), (1,1,0) give (0,0,1).
Vector3 TriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
  return CrossProduct(Minus(b, a), Minus(c, b));
}

// Lets go of the arrays without freeing them, as they belong to the owner. With the capacities at
// 0 nothing can be added until new buffers are set.
void PrimitiveBatch::Reset() {
  offsetX = 0;
  offsetY = 0;
  horizonY = 0;
  list.flags &= ~3u;
  list.shadeMode = 1;
  list.cullMode = 1;
  list.texture = -1;
  list.srcBlend = 2;
  list.destBlend = 1;
  vertexArray = nullptr;
  triangleArray = nullptr;
  usedVertices = 0;
  vertexCapacity = 0;
  usedTriangles = 0;
  triangleCapacity = 0;
}

// The first `count` entries are taken as already filled and the next vertex goes after them. The
// count is not checked, so it must not exceed the capacity.
void PrimitiveBatch::SetVertexBuffer(BatchVertex* vertices, std::int32_t capacity,
                                     std::int32_t count) {
  vertexArray = vertices;
  vertexCapacity = capacity;
  usedVertices = count;
}

void PrimitiveBatch::SetTriangleBuffer(BatchTriangle* triangles, std::int32_t capacity,
                                       std::int32_t count) {
  triangleArray = triangles;
  triangleCapacity = capacity;
  usedTriangles = count;
}

// Leaves u and v as the array held them; AddTexVertex sets them afterwards. A full array stops at
// the assert where asserts are compiled in, and otherwise gives -1.
std::int32_t PrimitiveBatch::AddVertex(const Vector3& position, std::uint32_t colour) {
  assert(usedVertices < vertexCapacity && "vertex array full");
  if (usedVertices >= vertexCapacity) return -1;
  BatchVertex& v = vertexArray[usedVertices];
  v.x = position.x;
  v.y = position.y;
  v.z = position.z;
  v.colour = colour;
  return usedVertices++;
}

std::int32_t PrimitiveBatch::AddTexVertex(const Vector3& position, std::uint32_t colour, float u,
                                          float v) {
  const std::int32_t index = AddVertex(position, colour);
  if (index < 0) return -1;
  vertexArray[index].u = u;
  vertexArray[index].v = v;
  return index;
}

std::int32_t PrimitiveBatch::DuplicateVertex(std::int32_t i) {
  // Tested before the capacity, so the -1 of an earlier failed add passes through without touching
  // the assert.
  if (i < 0 || i >= usedVertices) return -1;
  assert(usedVertices < vertexCapacity && "vertex array full");
  if (usedVertices >= vertexCapacity) return -1;
  vertexArray[usedVertices] = vertexArray[i];
  return usedVertices++;
}

// The indices are stored unchecked. A triangle built on a failed AddVertex holds -1 and is left
// out by the flush.
std::int32_t PrimitiveBatch::AddTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2) {
  assert(usedTriangles < triangleCapacity && "triangle array full");
  if (usedTriangles >= triangleCapacity) return -1;
  triangleArray[usedTriangles] = BatchTriangle{i0, i1, i2};
  return usedTriangles++;
}

namespace {

// The triangulation of AddPolygon and AddPolygonSplit. The polygon's indices are read from
// `p`; with `copies` (AddPolygonSplit: the same array) the fresh copies are written there.
std::int32_t Triangulate(PrimitiveBatch& batch, const std::int32_t* p, std::int32_t* copies,
                         std::int32_t count, const Vector3& normal) {
  const std::int32_t first = batch.usedTriangles;
  // Fewer than three indices would read before or after the caller's array.
  if (count < 3) return first;
  // p[left] .. p[right] is the part of the polygon still to be cut.
  std::int32_t left = 0;
  std::int32_t right = count - 1;
  // Reads p before writing copies; as both are the same array in the split case, later triangles
  // pick up the new indices. Fails when the vertex array is full.
  const auto copyEnds = [&] {
    if (copies == nullptr) return true;
    const std::int32_t l = batch.DuplicateVertex(p[left]);
    if (l < 0) return false;
    copies[left] = l;
    const std::int32_t r = batch.DuplicateVertex(p[right]);
    if (r < 0) return false;
    copies[right] = r;
    return true;
  };
  // An index that names no vertex counts as the origin, so the facing test reads nothing outside
  // the array.
  const auto position = [&](std::int32_t index) {
    return index >= 0 && index < batch.usedVertices ? Position(batch.vertexArray[index])
                                                    : Vector3{0, 0, 0};
  };
  // Each pass cuts one corner off and leaves at least three: five indices take two passes, and the
  // triangle after the loop is the third.
  while (right - left > 2) {
    const Vector3 n = TriangleNormal(position(p[right]), position(p[left]), position(p[left + 1]));
    // The corner at the left end is cut when it faces `normal`. Otherwise, also when it has no
    // area, the corner at the right end is cut without a test of its own.
    if (Dot(n, normal) > 0) {
      if (batch.AddTriangle(p[right], p[left], p[left + 1]) < 0) return first;
      ++left;
    } else {
      if (batch.AddTriangle(p[right - 1], p[right], p[left]) < 0) return first;
      --right;
    }
    // The triangle just added used both of the new ends, so both need copies before the next one.
    if (!copyEnds()) return first;
  }
  if (batch.AddTriangle(p[right], p[left], p[left + 1]) < 0) return first;
  // The ends are renewed after the last triangle too, so a split costs two vertices per triangle.
  // With vertices 0 to 3 as a quad first cut at the left, the triangles are (3, 0, 1) and (5, 4,
  // 2), and the indices end as 0, 6, 2, 7.
  copyEnds();
  return first;
}

}  // namespace

std::int32_t PrimitiveBatch::AddPolygon(const std::int32_t* indices, std::int32_t count,
                                        const Vector3& normal) {
  return Triangulate(*this, indices, nullptr, count, normal);
}

std::int32_t PrimitiveBatch::AddPolygonSplit(std::int32_t* indices, std::int32_t count,
                                             const Vector3& normal) {
  return Triangulate(*this, indices, indices, count, normal);
}

void PrimitiveBatch::Flush() {
  Flusher flusher(*this);
  if (flusher.Empty()) return;
  flusher.Convert([this](const BatchVertex& v) { return FlatVertex(*this, v); });
  flusher.DrawRun(0, flusher.Count());
}

// The view runs along -y, so ascending y draws the farthest triangles first and nearer ones over
// them.
void PrimitiveBatch::FlushSorted(float focal, float nearDepth) {
  Flusher flusher(*this);
  if (flusher.Empty()) return;
  flusher.SortByDepth();
  flusher.Convert(
      [&](const BatchVertex& v) { return PerspectiveVertex(*this, v, focal, nearDepth); });
  flusher.DrawRun(0, flusher.Count());
}

// Merges two sequences: the sorted triangles and the actors in array order, which are not sorted
// here. With smallest y 10, 50, 90 and actor keys 40, 45, 70, it draws triangle 10, actors 40 and
// 45, triangle 50, actor 70, then triangle 90.
void PrimitiveBatch::FlushWithActors(Actor* const* actors, std::int32_t value, std::int32_t mask,
                                     std::int32_t useHeight) {
  Flusher flusher(*this);
  if (flusher.Empty()) return;
  flusher.SortByDepth();
  flusher.Convert([this](const BatchVertex& v) { return FlatVertex(*this, v); });
  const std::size_t count = flusher.Count();
  std::size_t next = 0;  // the first triangle not yet drawn, in sorted order
  GraphicsHooks* hooks = CurrentGraphicsHooks();
  if (hooks != nullptr) {
    const std::int32_t oy = Rounded(offsetY);
    const std::int32_t oh = Rounded(horizonY);
    const std::int32_t actorCount = hooks->ActorCount();
    const auto keyOf = [&](std::int32_t a) {
      return KeyOf(*actors[a], value, mask, useHeight, oy, oh, *hooks);
    };
    std::int32_t a = 0;
    for (;;) {
      while (a < actorCount && !keyOf(a).takesPart) ++a;
      if (a >= actorCount) break;
      // The run below stops at the first triangle not under this key, so the limit is at least the
      // key. The waiting actor is therefore drawn in this pass and the loop moves on.
      const std::int64_t key = keyOf(a).key;
      std::size_t end = next;
      while (end < count && flusher.SmallestY(end) < key) ++end;
      flusher.DrawRun(next, end);
      next = end;
      const std::int64_t limit = next < count ? flusher.SmallestY(next) : kNoTriangleLeft;
      LockInfo lock{};
      // Without the back surface the actors left are not drawn.
      if (!ScreenTable.Lock(ScreenHandles.back, &lock)) break;
      for (; a < actorCount; ++a) {
        const ActorKey actor = keyOf(a);
        if (!actor.takesPart) continue;
        if (actor.key > limit) break;
        hooks->DrawActor(&lock, actors[a]);
      }
      ScreenTable.Unlock(&lock);
    }
  }
  // Draws what lies behind the last actor's place, or the whole batch when there are no hooks or
  // no actors. It also finishes the triangles after a failed lock.
  flusher.DrawRun(next, count);
}
