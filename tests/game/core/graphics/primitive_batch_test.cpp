// Primitive batches: building triangles, the three flushes against the recording table with
// copies of the lists handed over, and one flush through the in-process rasteriser.

#include "game/core/graphics/primitive_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/core/data/settings.h"
#include "game/core/state/actor.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/support/pixel_model.h"
#include "tests/support/raster_model.h"

namespace graphicstest {
namespace {

using qrvtest::Int;
using qrvtest::RecordedCall;
using qrvtest::RecordedList;

// Agrees with the normal of a polygon that runs counter-clockwise seen from +z, so a test picks
// the cutting end by passing this or its opposite.
constexpr Vector3 kUp{0, 0, 1};

// A batch over arrays of its own, with the software path chosen.
class BatchTest : public RecordingTest {
 protected:
  // EnableDirect3D is a process-wide setting that Flush reads to choose its path, so its old value
  // is kept here and put back by the destructor. Reset must come before the two Set calls, because
  // it clears both array pointers and the counts. The last argument of each call is the number of
  // entries already in use.
  BatchTest() : savedDirect3D_(Settings.EnableDirect3D) {
    Settings.EnableDirect3D = false;
    batch_.Reset();
    batch_.SetVertexBuffer(vertices_.data(), static_cast<std::int32_t>(vertices_.size()), 0);
    batch_.SetTriangleBuffer(triangles_.data(), static_cast<std::int32_t>(triangles_.size()), 0);
  }
  ~BatchTest() override { Settings.EnableDirect3D = savedDirect3D_; }

  // Reads the fixture's own array up to the batch's count, so the result means something only
  // while the batch still writes into triangles_. A test that hands the batch another triangle
  // array cannot use it.
  std::vector<std::array<std::int32_t, 3>> Triangles() const {
    std::vector<std::array<std::int32_t, 3>> out;
    for (std::int32_t t = 0; t < batch_.usedTriangles; ++t) {
      out.push_back({triangles_[t].i0, triangles_[t].i1, triangles_[t].i2});
    }
    return out;
  }

  // The index triples of a recorded list.
  static std::vector<std::array<std::int32_t, 3>> Triples(const RecordedList& list) {
    std::vector<std::array<std::int32_t, 3>> out;
    // The sum is on the left because the size is unsigned: size - 2 would wrap to a huge number
    // for an empty list. Indices left over after the last full triple are dropped.
    for (std::size_t k = 0; k + 2 < list.indices.size(); k += 3) {
      out.push_back({list.indices[k], list.indices[k + 1], list.indices[k + 2]});
    }
    return out;
  }

  std::vector<std::string> CallNames() const {
    std::vector<std::string> names;
    for (const RecordedCall& call : recorder_.Calls()) names.push_back(call.name);
    return names;
  }

  bool savedDirect3D_;
  // Sized once and never grown, since the batch keeps the raw data() pointer and a reallocation
  // would leave it pointing at freed memory. The same holds for the triangles.
  std::vector<BatchVertex> vertices_ = std::vector<BatchVertex>(64);
  std::vector<BatchTriangle> triangles_ = std::vector<BatchTriangle>(32);
  PrimitiveBatch batch_;
};

TEST(TriangleNormal, IsTheCrossProductOfTheFirstTwoEdges) {
  // The edges (2, 0, 0) and (0, 3, 0) give z = 2 * 3 = 6, twice the triangle's area of 3. The
  // normal is therefore not scaled to unit length, and callers can rely only on its direction and
  // sign.
  const Vector3 n = TriangleNormal({1, 1, 0}, {3, 1, 0}, {3, 4, 0});
  EXPECT_EQ(n.x, 0);
  EXPECT_EQ(n.y, 0);
  EXPECT_EQ(n.z, 6);
  // Worked out: (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3). Swapped operands would flip all
  // three signs.
  const Vector3 c = CrossProduct({1, 2, 3}, {4, 5, 6});
  EXPECT_EQ(c.x, -3);
  EXPECT_EQ(c.y, 6);
  EXPECT_EQ(c.z, -3);
}

TEST_F(BatchTest, ResetKeepsFlagsAboveBit1AndBothTextures) {
  const std::uint16_t texels[4] = {};
  batch_.offsetX = 3;
  batch_.offsetY = 4;
  batch_.horizonY = 5;
  // Each value set here differs from the one expected after Reset, so a field that Reset forgot
  // would show. The counts of 9 are not looked at again.
  batch_.list = PrimitiveList{0xFFFFFFFF, 2, 3, 7, 9, 9, 5, 6, nullptr, nullptr};
  batch_.texture3D = 2;
  batch_.textureSoft = texels;
  batch_.Reset();
  EXPECT_EQ(batch_.offsetX, 0);
  EXPECT_EQ(batch_.offsetY, 0);
  EXPECT_EQ(batch_.horizonY, 0);
  // Only bits 0 and 1 are cleared; the other thirty come through as they were.
  EXPECT_EQ(batch_.list.flags, 0xFFFFFFFCu);
  EXPECT_EQ(batch_.list.shadeMode, 1);
  EXPECT_EQ(batch_.list.cullMode, 1);
  EXPECT_EQ(batch_.list.texture, -1);
  EXPECT_EQ(batch_.list.srcBlend, 2);
  EXPECT_EQ(batch_.list.destBlend, 1);
  EXPECT_EQ(batch_.vertexArray, nullptr);
  EXPECT_EQ(batch_.triangleArray, nullptr);
  // One sum stands for four checks. It proves that all four are zero as long as none of them is
  // negative.
  EXPECT_EQ(
      batch_.usedVertices + batch_.vertexCapacity + batch_.usedTriangles + batch_.triangleCapacity,
      0);
  // The textures outlive a Reset, so a caller who reuses a batch for something else has to set
  // them again.
  EXPECT_EQ(batch_.texture3D, 2);
  EXPECT_EQ(batch_.textureSoft, texels);
}

TEST_F(BatchTest, VerticesAndTrianglesAreAppended) {
  // Slot 1 is filled in by hand before the second AddVertex takes it, which is how the test can
  // tell that the call leaves the texture coordinates alone.
  vertices_[1].u = 0.25f;
  vertices_[1].v = 0.75f;
  EXPECT_EQ(batch_.AddVertex({1, 2, 3}, 0x11223344), 0);
  EXPECT_EQ(batch_.AddVertex({4, 5, 6}, 0x55667788), 1);
  EXPECT_EQ(batch_.AddTexVertex({7, 8, 9}, 0x99AABBCC, 0.5f, 0.125f), 2);
  EXPECT_EQ(batch_.DuplicateVertex(2), 3);
  // Four vertices are in use, so index 4 is the first one outside. The call answers -1 and adds
  // nothing, as the count of 4 below confirms.
  EXPECT_EQ(batch_.DuplicateVertex(4), -1);
  EXPECT_EQ(batch_.AddTriangle(0, 1, 2), 0);
  EXPECT_EQ(batch_.AddTriangle(1, 2, 3), 1);
  // AddVertex leaves u and v as the array held them.
  EXPECT_EQ(vertices_[1].u, 0.25f);
  EXPECT_EQ(vertices_[1].v, 0.75f);
  EXPECT_EQ(vertices_[1].colour, 0x55667788u);
  EXPECT_EQ(vertices_[3].x, 7);
  EXPECT_EQ(vertices_[3].u, 0.5f);
  EXPECT_EQ(vertices_[3].v, 0.125f);
  EXPECT_EQ(batch_.usedVertices, 4);
  EXPECT_EQ(batch_.usedTriangles, 2);
}

TEST_F(BatchTest, FullArraysTakeNothingMore) {
  BatchVertex two[2];
  BatchTriangle one[1];
  // The third argument declares both entries as used already, so the array is full without a
  // single AddVertex.
  batch_.SetVertexBuffer(two, 2, 2);
  batch_.SetTriangleBuffer(one, 1, 1);
  // In a debug build the call has to die with this message, in a child process, so the batch here
  // stays as it was. In a release build the statement simply runs here, and the inner check wants
  // -1 back.
  EXPECT_DEBUG_DEATH(EXPECT_EQ(batch_.AddVertex({0, 0, 0}, 0), -1), "vertex array full");
  EXPECT_DEBUG_DEATH(EXPECT_EQ(batch_.DuplicateVertex(0), -1), "vertex array full");
  EXPECT_DEBUG_DEATH(EXPECT_EQ(batch_.AddTriangle(0, 1, 0), -1), "triangle array full");
  EXPECT_EQ(batch_.usedVertices, 2);
  EXPECT_EQ(batch_.usedTriangles, 1);
}

// A square in the plane z = 0, counter-clockwise seen from +z.
void AddSquare(PrimitiveBatch& batch) {
  // The corners get indices 0 to 3 only in a batch that has no vertices yet. The tests below count
  // on those numbers.
  batch.AddVertex({0, 0, 0}, 0);
  batch.AddVertex({1, 0, 0}, 0);
  batch.AddVertex({1, 1, 0}, 0);
  batch.AddVertex({0, 1, 0}, 0);
}

TEST_F(BatchTest, PolygonsAreCutFromTheEndTheirNormalFaces) {
  AddSquare(batch_);
  const std::int32_t quad[4] = {0, 1, 2, 3};
  // The result is the index of the first triangle added: 0 here, and 2 for the pentagon below
  // because two triangles precede it.
  EXPECT_EQ(batch_.AddPolygon(quad, 4, kUp), 0);
  using T = std::array<std::int32_t, 3>;
  // A polygon of n corners gives n - 2 triangles. With the facing along the square's own normal,
  // corner 3 is held while the cut moves on from corner 0.
  EXPECT_EQ(Triangles(), (std::vector<T>{{3, 0, 1}, {3, 1, 2}}));

  // A pentagon against the opposite normal is cut from its right end.
  batch_.AddVertex({-0.5f, 0.5f, 0}, 0);
  const std::int32_t pentagon[5] = {0, 1, 2, 3, 4};
  EXPECT_EQ(batch_.AddPolygon(pentagon, 5, Vector3{0, 0, -1}), 2);
  // The three new triangles start with {3, 4, 0}, cut at the right end. Each still runs through
  // the corners in the order of the input array, so the facing chooses where the cuts go and does
  // not turn the winding round.
  EXPECT_EQ(Triangles(), (std::vector<T>{{3, 0, 1}, {3, 1, 2}, {3, 4, 0}, {2, 3, 0}, {2, 0, 1}}));
}

TEST_F(BatchTest, SplitPolygonsShareNoVertex) {
  AddSquare(batch_);
  batch_.AddVertex({0.5f, 1.5f, 0}, 0);
  // Vertex 4 lies above the top edge, between corners 2 and 3, so it is listed between them to
  // keep the outline convex. The array is not const because AddPolygonSplit rewrites its entries.
  std::int32_t pentagon[5] = {0, 1, 2, 4, 3};
  EXPECT_EQ(batch_.AddPolygonSplit(pentagon, 5, kUp), 0);
  EXPECT_EQ(batch_.usedTriangles, 3);
  // Two copies after each of the three triangles.
  EXPECT_EQ(batch_.usedVertices, 5 + 6);
  std::set<std::int32_t> seen;
  for (const auto& t : Triangles()) {
    // insert reports false for an index it has already seen, so any corner shared between two
    // triangles fails here. Three triangles have to name nine different vertices.
    for (std::int32_t index : t) EXPECT_TRUE(seen.insert(index).second) << index;
  }
  // The caller's array names the last copies of its ends.
  for (std::int32_t index : pentagon) EXPECT_LT(index, batch_.usedVertices);
  // The copies are numbered 5 and 6, then 7 and 8, then 9 and 10. An entry of 9 or more shows that
  // the array was updated after the third triangle too.
  EXPECT_GE(*std::max_element(std::begin(pentagon), std::end(pentagon)), 9);
}

// Fewer than three indices add nothing and read nothing past the array.
TEST_F(BatchTest, PolygonsOfFewerThanThreeIndicesAddNothing) {
  AddSquare(batch_);
  batch_.AddTriangle(0, 1, 2);
  // Allocated at exactly two entries, so reading a third one leaves the allocation, where a memory
  // checker can catch it.
  auto two = std::make_unique<std::int32_t[]>(2);
  two[0] = 0;
  two[1] = 1;
  for (const std::int32_t count : {0, 1, 2}) {
    SCOPED_TRACE(count);
    // With nothing added, the answer is still the index at which the next triangle would go: 1,
    // after the one added above. It is not an error code, so callers cannot use it to detect a
    // refused polygon.
    EXPECT_EQ(batch_.AddPolygon(two.get(), count, kUp), 1);
    EXPECT_EQ(batch_.AddPolygonSplit(two.get(), count, kUp), 1);
    EXPECT_EQ(batch_.usedTriangles, 1);
    EXPECT_EQ(batch_.usedVertices, 4);
  }
}

TEST_F(BatchTest, FlushHandsEveryTriangleOverInOrderOfAddition) {
  const std::uint16_t texels[1] = {};
  batch_.offsetX = 100;
  batch_.offsetY = 50;
  batch_.textureSoft = texels;
  batch_.texture3D = 3;
  batch_.list.srcBlend = 5;
  batch_.AddTexVertex({1, 2, 3}, 0x80FF0000, 0.25f, 0.5f);
  batch_.AddTexVertex({10, 20, -4}, 0xFF00FF00, 1, 0);
  batch_.AddTexVertex({-7, 5, 0}, 0x400000FF, 0, 1);
  batch_.AddVertex({3, 3, 3}, 0xFFFFFFFF);
  batch_.AddTriangle(2, 1, 0);
  batch_.AddTriangle(0, 3, 1);
  // The arena top is compared before and after to show that a flush gives back whatever it took
  // there.
  void* top = ArenaTop();
  batch_.Flush();
  EXPECT_EQ(ArenaTop(), top);
  ASSERT_EQ(recorder_.Lists().size(), 1u);
  const RecordedList& list = recorder_.Lists()[0];
  EXPECT_EQ(list.entry, "DrawPrimitivesEmu");
  // In the software path the texture word carries the address of the texels; in the 3-D path
  // further down the same word carries the index from texture3D.
  EXPECT_EQ(list.head.texture, reinterpret_cast<std::intptr_t>(texels));
  EXPECT_EQ(list.head.vertexCount, 4);
  EXPECT_EQ(list.head.indexCount, 6);
  EXPECT_EQ(list.head.srcBlend, 5);
  using T = std::array<std::int32_t, 3>;
  EXPECT_EQ(Triples(list), (std::vector<T>{{2, 1, 0}, {0, 3, 1}}));
  ASSERT_EQ(list.vertices.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const BatchVertex& b = vertices_[i];
    const D3DTLVERTEX& d = list.vertices[i];
    // Height lifts a vertex on the screen. Vertex 0 at (1, 2, 3) lands at sx = 101 and sy = 50 + 2
    // - 3 = 49, and vertex 1, with z = -4, at sy = 74. The fixed rhw of 1 means no perspective.
    EXPECT_EQ(d.sx, 100 + b.x);
    EXPECT_EQ(d.sy, 50 + b.y - b.z);
    EXPECT_EQ(d.sz, b.z);
    EXPECT_EQ(d.rhw, 1.0f);
    EXPECT_EQ(d.color, b.colour);
    EXPECT_EQ(d.specular, 0u);
    EXPECT_EQ(d.tu, b.u);
    EXPECT_EQ(d.tv, b.v);
  }

  // The 3-D path takes the texture index instead.
  recorder_.Clear();
  Settings.EnableDirect3D = true;
  batch_.Flush();
  ASSERT_EQ(recorder_.Lists().size(), 1u);
  EXPECT_EQ(recorder_.Lists()[0].entry, "DrawPrimitives");
  EXPECT_EQ(recorder_.Lists()[0].head.texture, 3);
  EXPECT_EQ(ArenaTop(), top);
}

TEST_F(BatchTest, FlushSortedProjectsInPerspectiveAndSortsByDepth) {
  batch_.offsetX = 320;
  batch_.horizonY = 200;
  batch_.AddVertex({2, -64, 1}, 0);  // depth 64
  batch_.AddVertex({-1, 0, 2}, 0);   // at the viewer: depth 16
  batch_.AddVertex({4, 5, -3}, 0);   // behind the viewer: depth 16
  batch_.AddVertex({0, -32, 0}, 0);  // depth 32
  batch_.AddVertex({1, -31, 0}, 0);
  batch_.AddTriangle(1, 2, 3);  // key (0 + 5 - 32) / 3 = -9
  batch_.AddTriangle(0, 3, 4);  // key -42
  batch_.AddTriangle(3, 1, 2);  // key -9, added after the first
  batch_.AddTriangle(0, 0, 4);  // key -53
  // The arguments are the focal length and the smallest depth. Depth is -y, raised to 16 where it
  // would be less, which keeps the division away from zero and from negative values behind the
  // viewer.
  batch_.FlushSorted(256, 16);
  ASSERT_EQ(recorder_.Lists().size(), 1u);
  const RecordedList& list = recorder_.Lists()[0];
  using T = std::array<std::int32_t, 3>;
  // The smallest mean y, the farthest triangle, goes first. The two triangles with key -9 keep
  // their order of addition, so the sort has to be stable.
  EXPECT_EQ(Triples(list), (std::vector<T>{{0, 0, 4}, {0, 3, 4}, {1, 2, 3}, {3, 1, 2}}));
  const struct {
    int index;
    float depth;
  } expected[] = {{0, 64}, {1, 16}, {2, 16}, {3, 32}};
  // These depths are powers of two, so 256 / depth is exact and the results can be compared with
  // ==. Vertex 0 has s = 4 and lands at (320 + 4 * 2, 200 - 4 * 1) = (328, 196).
  for (const auto& e : expected) {
    SCOPED_TRACE(e.index);
    const BatchVertex& b = vertices_[e.index];
    const D3DTLVERTEX& d = list.vertices[e.index];
    const float s = 256 / e.depth;
    EXPECT_EQ(d.sx, 320 + s * b.x);
    EXPECT_EQ(d.sy, 200 - s * b.z);
    EXPECT_EQ(d.sz, 0.5f);
    EXPECT_EQ(d.rhw, 1 / e.depth);
  }
}

// Triangles naming a vertex outside the batch are left out of every flush.
TEST_F(BatchTest, TrianglesNamingNoVertexAreSkipped) {
  AddSquare(batch_);
  batch_.AddTriangle(0, 1, 2);
  // The square has indices 0 to 3, so -1 and 4 are the nearest values outside on either side.
  batch_.AddTriangle(1, -1, 2);
  batch_.AddTriangle(3, 2, 4);
  const std::vector<std::function<void()>> flushes = {
      [&] { batch_.Flush(); }, [&] { batch_.FlushSorted(256, 16); },
      [&] { batch_.FlushWithActors(nullptr, 0, 0, 0); }};
  // One batch serves all three flushes without being refilled, which works because a flush leaves
  // the triangles and vertices in place.
  for (const auto& flush : flushes) {
    recorder_.Clear();
    flush();
    ASSERT_EQ(recorder_.Lists().size(), 1u);
    using T = std::array<std::int32_t, 3>;
    EXPECT_EQ(Triples(recorder_.Lists()[0]), (std::vector<T>{{0, 1, 2}}));
  }
}

// The depth keys: a mean whose float rounding leaves its corners' range is held to it, and a
// range too wide for counters is sorted by comparison, in the same order.
TEST_F(BatchTest, DepthKeysStayInTheirRange) {
  // Three equal y whose float mean rounds to another integer (found by a search from 3.8e7).
  constexpr float kFar = 38000004.0f;
  // Guards the premise of the test. Floats of this size are 4 apart, so a mean that misses kFar
  // misses it by at least 4.
  ASSERT_NE(std::lround((kFar + kFar + kFar) * 0.333333343f), std::lround(kFar));
  using T = std::array<std::int32_t, 3>;
  // Alone, the key range is one counter wide.
  batch_.AddVertex({0, kFar, 0}, 0);
  batch_.AddVertex({1, kFar, 0}, 0);
  batch_.AddVertex({0, kFar, 1}, 0);
  // All corners share one y, so the smallest and the largest agree. A key that was not held to
  // that range would fall outside the single counter.
  batch_.AddTriangle(0, 1, 2);
  batch_.AddTriangle(2, 1, 0);
  batch_.FlushSorted(256, 16);
  ASSERT_EQ(recorder_.Lists().size(), 1u);
  EXPECT_EQ(Triples(recorder_.Lists()[0]), (std::vector<T>{{0, 1, 2}, {2, 1, 0}}));

  // From 0 to 1e8 the range is too wide for counters.
  recorder_.Clear();
  batch_.AddVertex({0, 1e8f, 0}, 0);
  batch_.AddVertex({0, 0, 0}, 0);
  batch_.AddVertex({1, 0, 0}, 0);
  // A used count of 0 drops the first two triangles, while the vertices stay and the new ones
  // continue at index 3.
  batch_.SetTriangleBuffer(triangles_.data(), static_cast<std::int32_t>(triangles_.size()), 0);
  batch_.AddTriangle(0, 1, 2);  // key kFar
  batch_.AddTriangle(4, 5, 3);  // key about 3.3e7
  batch_.AddTriangle(3, 3, 3);  // key 1e8
  batch_.AddTriangle(4, 4, 5);  // key 0
  batch_.AddTriangle(5, 4, 4);  // key 0, added later
  void* top = ArenaTop();
  batch_.FlushSorted(256, 16);
  EXPECT_EQ(ArenaTop(), top);
  ASSERT_EQ(recorder_.Lists().size(), 1u);
  // Ascending keys 0, 0, 3.3e7, 3.8e7 and 1e8, with the two zeros in order of addition, so the
  // comparison sort has to be as stable as the counting one.
  EXPECT_EQ(Triples(recorder_.Lists()[0]),
            (std::vector<T>{{4, 4, 5}, {5, 4, 4}, {4, 5, 3}, {0, 1, 2}, {3, 3, 3}}));
}

// FlushWithActors: actors drawn between the runs at their own depth.
class BatchActorTest : public BatchTest {
 protected:
  BatchActorTest() {
    // Two groups of triangles: smallest y 10 and 100 (offsetY 16 makes screen y = map y).
    batch_.offsetY = 16;
    for (const float y : {10.0f, 100.0f}) {
      const std::int32_t a = batch_.AddVertex({0, y, 0}, 0);
      batch_.AddVertex({40, y, 0}, 0);
      batch_.AddVertex({0, y + 20, 0}, 0);
      // Each group holds the same three corners twice, in opposite order, so a complete group
      // shows up as a run of 2. The groups span y 10 to 30 and 100 to 120.
      batch_.AddTriangle(a, a + 1, a + 2);
      batch_.AddTriangle(a + 2, a + 1, a);
    }
    // The actor is recorded by its position in actors_, found by pointer subtraction, so only
    // pointers into that array may be passed to a flush here.
    game_.drawActor = [this](LockInfo*, Actor* actor) {
      recorder_.Record(RecordedCall{"DrawActor", {Int(actor - actors_.data())}});
    };
    for (Actor& actor : actors_) {
      actor = Actor{};
      // An actor at (0, 0, 0) takes no part, so a nonzero X is what lets these be drawn at all.
      actor.X = 1;
    }
    for (std::size_t i = 0; i < actors_.size(); ++i) pointers_[i] = &actors_[i];
  }

  // Sets only the display position, which decides the depth. Whether an actor takes part depends
  // on other fields.
  void Place(int index, std::int32_t y, std::int32_t z = 0) {
    actors_[index].DispPosY = y;
    actors_[index].DispPosZ = z;
  }

  // The calls in order, with the triangle count of each run.
  std::vector<std::string> Sequence() const {
    std::vector<std::string> out;
    std::size_t list = 0;
    for (const RecordedCall& call : recorder_.Calls()) {
      if (call.name == "DrawPrimitivesEmu") {
        // The nth DrawPrimitivesEmu call is paired with the nth recorded list, so the counter
        // moves on at these calls alone.
        out.push_back("run " + std::to_string(recorder_.Lists()[list++].head.indexCount / 3));
      } else if (call.name == "DrawActor") {
        out.push_back("actor " + std::to_string(call.args[0].value));
      } else {
        out.push_back(call.name);
      }
    }
    return out;
  }

  GraphicsGameDouble game_;
  std::array<Actor, 4> actors_{};
  std::array<Actor*, 4> pointers_{};
};

TEST_F(BatchActorTest, ActorsAreDrawnAtTheirDepth) {
  using S = std::vector<std::string>;
  const struct {
    const char* name;
    std::vector<std::int32_t> ys;  // DispPosY of actors 0, 1, ...; -1000 leaves one out
    S expected;
  } cases[] = {
      {"no actor", {}, {"run 4"}},
      {"above every triangle", {0}, {"Lock", "actor 0", "Unlock", "run 4"}},
      {"between the groups", {50}, {"run 2", "Lock", "actor 0", "Unlock", "run 2"}},
      {"below every triangle", {200}, {"run 4", "Lock", "actor 0", "Unlock"}},
      {"two between, one below",
       {50, 60, 300},
       {"run 2", "Lock", "actor 0", "actor 1", "Unlock", "run 2", "Lock", "actor 2", "Unlock"}},
      {"in list order", {300, 50}, {"run 4", "Lock", "actor 0", "actor 1", "Unlock"}},
  };
  // Triangles whose smallest y lies before the actor's go first. Neighbouring actors with no
  // triangles between them share one Lock. In the last case actor 0 at 300 has already let all
  // four triangles out, so actor 1 at 50 follows it: the list is taken as it comes and not sorted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.Clear();
    game_.actorCount = static_cast<std::int32_t>(c.ys.size());
    for (std::size_t i = 0; i < c.ys.size(); ++i) Place(static_cast<int>(i), c.ys[i]);
    batch_.FlushWithActors(pointers_.data(), 0, 0, 0);
    EXPECT_EQ(Sequence(), c.expected);
  }
}

TEST_F(BatchActorTest, HeightAndStatusDecideWhoTakesPart) {
  using S = std::vector<std::string>;
  batch_.horizonY = 20.4f;  // oh = 20
  game_.actorCount = 1;
  Place(0, 50, 80);
  // Without height the actor sits at 50; with it at 50 + 80 - 20 = 110.
  batch_.FlushWithActors(pointers_.data(), 0, 0, 0);
  EXPECT_EQ(Sequence(), (S{"run 2", "Lock", "actor 0", "Unlock", "run 2"}));
  recorder_.Clear();
  batch_.FlushWithActors(pointers_.data(), 0, 0, 1);
  EXPECT_EQ(Sequence(), (S{"run 4", "Lock", "actor 0", "Unlock"}));
  // Status masked must equal the value.
  recorder_.Clear();
  actors_[0].Status = 0x12;
  // The second argument is the value and the third the mask: 0x12 & 0x0F = 0x02 matches. In the
  // next flush the value 0x12 has a bit outside the mask, so no status could match it.
  batch_.FlushWithActors(pointers_.data(), 0x02, 0x0F, 0);
  EXPECT_EQ(Sequence(), (S{"run 2", "Lock", "actor 0", "Unlock", "run 2"}));
  recorder_.Clear();
  batch_.FlushWithActors(pointers_.data(), 0x12, 0x0F, 0);
  EXPECT_EQ(Sequence(), (S{"run 4"}));
  // An actor at (0, 0, 0) never takes part, nor does any without a scene.
  recorder_.Clear();
  // The display position is still (50, 80) at this point, so it is X, and not the place on the
  // screen, that takes the actor out.
  actors_[0].X = 0;
  batch_.FlushWithActors(pointers_.data(), 0x02, 0x0F, 0);
  actors_[0].X = 1;
  game_.scene = false;
  batch_.FlushWithActors(pointers_.data(), 0x02, 0x0F, 0);
  EXPECT_EQ(Sequence(), (S{"run 4", "run 4"}));
}

TEST_F(BatchActorTest, ALockFailureSkipsTheActorsLeft) {
  using S = std::vector<std::string>;
  game_.actorCount = 3;
  Place(0, 50);
  Place(1, 60);
  Place(2, 300);
  recorder_.FailLock(true);
  batch_.FlushWithActors(pointers_.data(), 0, 0, 0);
  // The failed Lock is not followed by an Unlock, the remaining triangles still come out, and
  // actor 2 at 300 causes no second attempt.
  EXPECT_EQ(Sequence(), (S{"run 2", "Lock", "run 2"}));
}

// A textured quad flushed through the in-process rasteriser draws what the model draws of
// the converted list.
template <class Layout>
class BatchPixels : public LayoutTest<Layout> {};
TYPED_TEST_SUITE(BatchPixels, Layouts, LayoutNames);

TYPED_TEST(BatchPixels, ATexturedQuadMatchesTheModel) {
  const bool savedDirect3D = Settings.EnableDirect3D;
  Settings.EnableDirect3D = false;
  const RECT view{16, 16, 528, 336};
  ScreenTable.SetViewPort(ScreenHandles.screen, &view);
  std::vector<std::uint16_t> texels(256 * 256);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    // Neighbouring texels differ by about 40503 / 8 = 5063 before masking, so sampling one texel
    // to the side gives a clearly different colour.
    texels[i] = static_cast<std::uint16_t>((i * 0x9E37 >> 3) & 0x7FFF);
  }
  BatchVertex vertices[4];
  BatchTriangle triangles[2];
  PrimitiveBatch batch;
  batch.Reset();
  batch.SetVertexBuffer(vertices, 4, 0);
  batch.SetTriangleBuffer(triangles, 2, 0);
  batch.textureSoft = texels.data();
  batch.offsetX = 100.5f;
  batch.offsetY = 80.25f;
  batch.AddTexVertex({0, 0, 0}, 0xFFFFFFFF, 0.1f, 0.2f);
  batch.AddTexVertex({150, 10, 0}, 0xFFFFFFFF, 0.9f, 0.1f);
  batch.AddTexVertex({140, 130, 20}, 0xFFFFFFFF, 0.8f, 0.7f);
  batch.AddTexVertex({-10, 120, 0}, 0xFFFFFFFF, 0.05f, 0.95f);
  const std::int32_t quad[4] = {0, 1, 2, 3};
  batch.AddPolygon(quad, 4, Vector3{0, 0, -1});

  SurfaceHandle* back = ScreenHandles.back;
  LockInfo lock{};
  ASSERT_TRUE(ScreenTable.Lock(back, &lock));
  for (std::uint32_t y = 0; y < lock.height; ++y) {
    for (std::uint32_t x = 0; x < lock.width; ++x) {
      lock.bits[y * lock.pitch + x] = static_cast<std::uint16_t>((x * 31 + y * 17) & 0x7FFF);
    }
  }
  // Copied before the flush and over the full pitch, so a stray write into the columns beyond the
  // width would show as well. The pitch counts pixels, not bytes.
  std::vector<std::uint16_t> expected(lock.bits, lock.bits + lock.pitch * lock.height);
  ScreenTable.Unlock(&lock);

  D3DTLVERTEX converted[4];
  for (int i = 0; i < 4; ++i) {
    const BatchVertex& v = vertices[i];
    // Repeats the conversion that Flush does, so that the model gets the same input. Corner 2
    // lands at (240.5, 80.25 + 130 - 20 = 190.25).
    converted[i] = D3DTLVERTEX{100.5f + v.x, 80.25f + v.y - v.z, v.z, 1, v.colour, 0, v.u, v.v};
  }
  std::vector<std::uint16_t> indices;
  // Taken from the triangles AddPolygon wrote, so the model splits the quad along the same
  // diagonal. The other diagonal would interpolate the texture differently.
  for (const BatchTriangle& t : triangles) {
    indices.insert(indices.end(),
                   {static_cast<std::uint16_t>(t.i0), static_cast<std::uint16_t>(t.i1),
                    static_cast<std::uint16_t>(t.i2)});
  }
  // Shade and cull mode 1 and the blends 2 and 1 are the values Reset leaves in a batch; 4 and 6
  // are the vertex and index counts.
  const PrimitiveList modelList{0,         1,
                                1,         reinterpret_cast<std::intptr_t>(texels.data()),
                                4,         6,
                                2,         1,
                                converted, indices.data()};
  pixel_model::RasterizeList(
      TestFixture::kLayout, LockInfo{nullptr, lock.width, lock.height, lock.pitch, expected.data()},
      modelList, view);

  batch.Flush();
  ASSERT_TRUE(ScreenTable.Lock(back, &lock));
  const std::vector<std::uint16_t> actual(lock.bits, lock.bits + lock.pitch * lock.height);
  ScreenTable.Unlock(&lock);
  EXPECT_EQ(actual, expected);
  EXPECT_NE(actual, std::vector<std::uint16_t>(expected.size(), 0));
  Settings.EnableDirect3D = savedDirect3D;
}

}  // namespace
}  // namespace graphicstest
