// Meshes: resources written by the mesh writer, checked on load; bounds, texture coordinates,
// the transform, light ramps, face shading and the faces emitted into a batch.

#include "game/core/graphics/mesh3d.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/data/settings.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tools/resource_writers/mesh_writer.h"

namespace graphicstest {
namespace {

using qrvtest::RecordedList;
using qrvtools::MeshSpec;

// The tests build mesh resources with the mesh writer, attach them in memory or load them from
// archives, and follow them through each later stage. Transform hands each face to a callback,
// which here records it, emits it into a batch, or is the real DrawFace that shades and emits.
// Shading reads light ramps that must be built or filled beforehand. Planar texture coordinates
// rely on ComputeBounds having run. The callbacks are plain functions, so they report through
// globals that the fixtures clear before each test.
constexpr float kMeshTolerance = 1e-5f;
constexpr float kMeshIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

void ExpectNear3(const Vector3& got, const Vector3& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, kMeshTolerance) << what;
  EXPECT_NEAR(got.y, want.y, kMeshTolerance) << what;
  EXPECT_NEAR(got.z, want.z, kMeshTolerance) << what;
}

// A mesh over its own copy of a resource written by the mesh writer.
class MeshResource {
 public:
  // The bytes are a member, so they are in place before Attach runs in the constructor body and
  // stay beside the mesh while a test uses it.
  explicit MeshResource(const MeshSpec& spec) : bytes_(qrvtools::BuildMesh(spec)) {
    mesh.Attach(bytes_.data(), bytes_.size());
  }
  Mesh3D mesh;

 private:
  Bytes bytes_;
};

// Multiplies a row vector by a row-major 3 by 3 matrix, so (1, 0, 0) gives the first row, m[0] to
// m[2]. The flush test uses it to turn normals the same way as Transform.
Vector3 RowTimes3(const Vector3& p, const float* m) {
  return {p.x * m[0] + p.y * m[3] + p.z * m[6], p.x * m[1] + p.y * m[4] + p.z * m[7],
          p.x * m[2] + p.y * m[5] + p.z * m[8]};
}

// Value initialisation leaves the translation zero, the instance one-sided and transformed null.
// Batch may be null if nothing is emitted, and light may be null if nothing is shaded.
MeshInstance PlainInstance(PrimitiveBatch* batch, MeshLight* light) {
  MeshInstance instance{};
  instance.batch = batch;
  instance.light = light;
  std::copy(kMeshIdentity, kMeshIdentity + 9, instance.vertexMatrix);
  std::copy(kMeshIdentity, kMeshIdentity + 9, instance.normalMatrix);
  return instance;
}

// Ramps followed by canary entries that no shading may reach.
struct CanaryRamps {
  static constexpr RampEntry kCanary{0xA5, 0x5A, 0xC3};
  // The four spare entries past kRampEntries are the ones CanariesIntact watches.
  std::array<RampEntry, kRampEntries + 4> diffuse;
  std::array<RampEntry, kRampEntries + 4> specular;

  CanaryRamps() {
    diffuse.fill(kCanary);
    specular.fill(kCanary);
  }
  // The light holds raw pointers into these arrays, so this object must outlive the light and stay
  // where it is.
  MeshLight Light(const Vector3& direction) {
    return MeshLight{direction, diffuse.data(), specular.data()};
  }
  bool CanariesIntact() const {
    for (int i = kRampEntries; i < static_cast<int>(diffuse.size()); ++i) {
      for (const RampEntry& e : {diffuse[i], specular[i]}) {
        if (e.red != kCanary.red || e.green != kCanary.green || e.blue != kCanary.blue) {
          return false;
        }
      }
    }
    return true;
  }
};

TEST(MeshBoundsTest, CentreAndRadius) {
  MeshSpec one;
  one.vertices = {{1.5f, -2, 3}};
  MeshResource single(one);
  EXPECT_EQ(single.mesh.radius, 1.0f) << "a unit sphere until computed";
  single.mesh.ComputeBounds();
  ExpectNear3(single.mesh.centre, {1.5f, -2, 3}, "one vertex");
  EXPECT_EQ(single.mesh.radius, 0.0f);

  MeshResource cube(qrvtools::CubeMesh());
  cube.mesh.ComputeBounds();
  ExpectNear3(cube.mesh.centre, {0, 0, 0}, "cube");
  // The cube's corners are at plus and minus 1 on each axis, so the furthest one is the square
  // root of 3 from the centre.
  EXPECT_NEAR(cube.mesh.radius, std::sqrt(3.0f), kMeshTolerance);

  // With no vertices, the centre and radius must come out as zero and not keep the starting radius
  // of 1.
  MeshResource none(MeshSpec{});
  none.mesh.ComputeBounds();
  ExpectNear3(none.mesh.centre, {0, 0, 0}, "no vertex");
  EXPECT_EQ(none.mesh.radius, 0.0f);
}

TEST(MeshUVTest, PlanarPerAxis) {
  MeshSpec spec;
  spec.vertices = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {-2, 0, 0}, {1, -1, 1}};
  MeshResource r(spec);
  r.mesh.ComputeBounds();
  // Planar coordinates are divided by the diameter of the bounding sphere, so ComputeBounds has to
  // run before PlanarUV.
  const float d = 2 * r.mesh.radius;
  ASSERT_GT(d, 0.0f);
  const auto& v = spec.vertices;
  for (int axis = 0; axis < 3; ++axis) {
    // The -9 prefill lets an entry that was never written stand out.
    std::vector<MeshUV> uv(v.size(), MeshUV{-9, -9});
    r.mesh.PlanarUV(uv.data(), axis);
    for (std::size_t i = 0; i < v.size(); ++i) {
      // The projection drops the chosen axis: axis 0 uses y and -z, axis 1 uses x and -z, axis 2
      // uses x and -y. The mesh centre is not subtracted.
      const float u = axis == 0 ? v[i].y / d : v[i].x / d;
      const float w = axis == 2 ? -v[i].y / d : -v[i].z / d;
      EXPECT_NEAR(uv[i].u, u, kMeshTolerance) << "axis " << axis << " vertex " << i;
      EXPECT_NEAR(uv[i].v, w, kMeshTolerance) << "axis " << axis << " vertex " << i;
    }
  }
  std::vector<MeshUV> untouched(v.size(), MeshUV{-9, -9});
  r.mesh.PlanarUV(untouched.data(), 3);
  for (const MeshUV& p : untouched) EXPECT_EQ(p.u, -9.0f) << "axis 3 writes nothing";
}

TEST(MeshUVTest, PlanarOfOnePointGivesZeros) {
  MeshSpec spec;
  spec.vertices = {{3, 4, 5}, {3, 4, 5}};
  MeshResource r(spec);
  // Both vertices coincide, so the radius is 0 and a plain 3 / 0 would give infinity. The result
  // has to be zeros.
  r.mesh.ComputeBounds();
  std::vector<MeshUV> uv(2, MeshUV{-9, -9});
  r.mesh.PlanarUV(uv.data(), 1);
  for (const MeshUV& p : uv) {
    EXPECT_EQ(p.u, 0.0f);
    EXPECT_EQ(p.v, 0.0f);
  }
}

// A vertex on the unit circle round the z axis at `turns` of a turn, at height h.
qrvtools::MeshVertexFields AtTurn(double turns, float h) {
  const double a = turns * 2 * 3.14159265358979323846;
  return {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), h};
}

TEST(MeshUVTest, CylinderSeam) {
  MeshSpec spec;
  spec.vertices = {AtTurn(0.1, 1), AtTurn(0.9, 2), AtTurn(0.05, 3), AtTurn(0.3, 4), AtTurn(0.4, 5)};
  // A face must name an existing material or the mesh is refused, so one is added even though no
  // colour matters here.
  spec.materials.emplace_back();
  spec.AddFace(std::array{0, 1, 2});  // across the seam
  spec.AddFace(std::array{0, 3, 4});  // away from it, sharing vertex 0
  MeshResource r(spec);
  // Cylinder coordinates are stored per index entry, not per vertex, so a shared vertex can have a
  // different u in each face.
  std::vector<MeshUV> uv(spec.indices.size(), MeshUV{-9, -9});
  r.mesh.CylinderUV(uv.data(), 2);
  // The first face has turns 0.1, 0.9 and 0.05. The low ones gain a whole turn, so u spans 0.9 to
  // 1.1 and does not run backwards round the cylinder. Vertex 0 keeps 0.1 in the second face,
  // which does not cross the seam.
  const MeshUV want[] = {{1.1f, 1}, {0.9f, 2}, {1.05f, 3}, {0.1f, 1}, {0.3f, 4}, {0.4f, 5}};
  for (std::size_t i = 0; i < uv.size(); ++i) {
    EXPECT_NEAR(uv[i].u, want[i].u, kMeshTolerance) << "index entry " << i;
    EXPECT_NEAR(uv[i].v, want[i].v, kMeshTolerance) << "index entry " << i;
  }
}

TEST(MeshUVTest, CylinderPerAxis) {
  // Each axis puts its vertex a quarter turn round and reads the height from its own axis.
  const qrvtools::MeshVertexFields quarter[] = {{7, 0, 1}, {1, 7, 0}, {0, 1, 7}};
  for (int axis = 0; axis < 3; ++axis) {
    MeshSpec spec;
    spec.vertices = {quarter[axis]};
    // One vertex named three times is enough, since a face needs at least three corners.
    spec.indices = {0, 0, 0};
    spec.faces = {{0, 3, 0, 0, 0, 1}};
    spec.materials.emplace_back();
    MeshResource r(spec);
    std::vector<MeshUV> uv(3);
    r.mesh.CylinderUV(uv.data(), axis);
    for (const MeshUV& p : uv) {
      EXPECT_NEAR(p.u, 0.25f, kMeshTolerance) << "axis " << axis;
      // The height comes through unscaled: 7 stays 7, unlike the planar mapping.
      EXPECT_NEAR(p.v, 7.0f, kMeshTolerance) << "axis " << axis;
    }
  }
}

// What the recording face callback saw.
struct SeenFace {
  std::int32_t face;
  Vector3 normal;
  // Copies of the transformed positions, needed because instance.transformed is gone once
  // Transform returns.
  std::vector<Vector3> corners;
};
std::vector<SeenFace> seenFaces;
bool throwInCallback = false;

// Looks up each corner through the index list, as instance.transformed is indexed by vertex.
void RecordFace(Mesh3D& mesh, MeshInstance& instance, std::int32_t face, const Vector3& normal) {
  SeenFace seen{face, normal, {}};
  const MeshFace& f = mesh.faces[face];
  for (std::int32_t c = 0; c < f.cornerCount; ++c) {
    seen.corners.push_back(instance.transformed[mesh.indices[f.firstIndex + c]]);
  }
  // The face is stored before the throw, so a test can count the one that failed.
  seenFaces.push_back(seen);
  if (throwInCallback) throw DataError(MakeFileId(6, 9), "from the callback");
}

class MeshTransformTest : public RecordingTest {
 protected:
  MeshTransformTest() {
    seenFaces.clear();
    throwInCallback = false;
  }
};

TEST_F(MeshTransformTest, RowVectorConvention) {
  MeshSpec spec;
  spec.vertices = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, -1, 3}};
  spec.materials.emplace_back();
  spec.AddFace(std::array{0, 1, 2, 3});
  // The normals are set by hand to unit axes, so each transformed normal is simply one row of the
  // normal matrix.
  spec.faces[0].nx = 0;
  spec.faces[0].ny = 0;
  spec.faces[0].nz = 1;
  spec.AddFace(std::array{3, 2, 1});
  spec.faces[1].nx = 1;
  spec.faces[1].ny = 0;
  spec.faces[1].nz = 0;
  MeshResource r(spec);
  MeshInstance instance = PlainInstance(nullptr, nullptr);
  const float m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // This differs from the vertex matrix, so using the wrong one for normals would show. The
  // expected normals, such as (6, 7, -8), are not of unit length, so Transform must not rescale
  // them.
  const float n[9] = {-1, 0.5f, 2, 3, -4, 0.25f, 6, 7, -8};
  std::copy(m, m + 9, instance.vertexMatrix);
  std::copy(n, n + 9, instance.normalMatrix);
  instance.translation = {10, 20, 30};
  void* const top = ArenaTop();
  r.mesh.Transform(&RecordFace, instance);
  EXPECT_EQ(ArenaTop(), top) << "the temporary block is freed";
  // The transformed positions are valid only during the callbacks, and the pointer is cleared
  // along with the block.
  EXPECT_EQ(instance.transformed, nullptr);
  ASSERT_EQ(seenFaces.size(), 2u);
  EXPECT_EQ(seenFaces[0].face, 0);
  EXPECT_EQ(seenFaces[1].face, 1);
  const auto& c = seenFaces[0].corners;
  ExpectNear3(c[0], {11, 22, 33}, "(1, 0, 0)");
  ExpectNear3(c[1], {14, 25, 36}, "(0, 1, 0)");
  ExpectNear3(c[2], {17, 28, 39}, "(0, 0, 1)");
  // For x this is 2 - 4 + 21 = 19, plus the translation 10, giving 29. The other two come to 43
  // and 57.
  ExpectNear3(c[3], {2 * 1 - 4 + 3 * 7 + 10.0f, 2 * 2 - 5 + 3 * 8 + 20.0f, 2 * 3 - 6 + 27 + 30.0f},
              "(2, -1, 3)");
  ExpectNear3(seenFaces[0].normal, {6, 7, -8}, "normal (0, 0, 1): no translation");
  ExpectNear3(seenFaces[1].normal, {-1, 0.5f, 2}, "normal (1, 0, 0)");
}

TEST_F(MeshTransformTest, BlockFreedOnTheCallbacksDataError) {
  MeshResource r(qrvtools::CubeMesh());
  MeshInstance instance = PlainInstance(nullptr, nullptr);
  void* const top = ArenaTop();
  throwInCallback = true;
  EXPECT_THROW(r.mesh.Transform(&RecordFace, instance), DataError);
  // The first face throws, so the other five are not visited, yet the block is still released and
  // the pointer cleared.
  EXPECT_EQ(seenFaces.size(), 1u);
  EXPECT_EQ(ArenaTop(), top);
  EXPECT_EQ(instance.transformed, nullptr);
}

TEST(MeshRampsTest, DiffuseAndSpecularEntries) {
  CanaryRamps ramps;
  MeshLight light = ramps.Light({0, 0, 1});
  const float red = 1.0f, green = 0.5f, blue = 0.25f;
  const float ambient = 0.5f, diffuse = 0.75f, specular = 0.8f;
  const double shininess = 2.5;
  Mesh3D::BuildLightRamps(light, red, green, blue, ambient, diffuse, specular, shininess);
  // Entry 0 is the colour times ambient: 127.5 goes up to 128, 63.75 to 64, 31.875 to 32.
  EXPECT_EQ(ramps.diffuse[0].red, 128);
  EXPECT_EQ(ramps.diffuse[0].green, 64);
  EXPECT_EQ(ramps.diffuse[0].blue, 32);
  // Entry 32 the colour times diffuse: 191.25, 95.625, 47.8125.
  EXPECT_EQ(ramps.diffuse[32].red, 191);
  EXPECT_EQ(ramps.diffuse[32].green, 96);
  EXPECT_EQ(ramps.diffuse[32].blue, 48);
  // The diffuse ramp runs in a straight line from ambient to diffuse, and the specular ramp
  // follows t to the power of shininess. At entry 16, t is 0.5: diffuse red is 0.625 * 255 =
  // 159.375, so 159, and specular red is about 0.177 * 0.8 * 255, so 36.
  for (int l = 0; l < kRampEntries; ++l) {
    const double t = l / 32.0;
    const double p = std::pow(t, shininess);
    const double v = ambient + (diffuse - ambient) * t;
    const auto away = [](double x) { return static_cast<int>(std::floor(x + 0.5)); };
    EXPECT_EQ(ramps.diffuse[l].red, away(red * v * 255)) << "entry " << l;
    EXPECT_EQ(ramps.specular[l].red, away(p * red * specular * 255)) << "entry " << l;
    EXPECT_EQ(ramps.specular[l].green, away(p * green * specular * 255)) << "entry " << l;
    EXPECT_EQ(ramps.specular[l].blue, away(p * blue * specular * 255)) << "entry " << l;
  }
  EXPECT_EQ(ramps.specular[0].red, 0);
  EXPECT_EQ(ramps.specular[32].red, 204);
  EXPECT_TRUE(ramps.CanariesIntact());
}

TEST(MeshRampsTest, ChannelsHeldToAByte) {
  CanaryRamps ramps;
  MeshLight light = ramps.Light({0, 0, 1});
  // Diffuse red comes to 510, green to -255, and specular red at entry 32 to 1530. They must be
  // limited before they are stored in a byte, where 510 would wrap to 254 and 1530 to 250.
  Mesh3D::BuildLightRamps(light, 2.0f, -1.0f, 1.0f, 1.0f, 1.0f, 3.0f, 1.0);
  EXPECT_EQ(ramps.diffuse[0].red, 255);
  EXPECT_EQ(ramps.diffuse[0].green, 0);
  EXPECT_EQ(ramps.specular[32].red, 255);
  EXPECT_EQ(ramps.specular[32].green, 0);
  EXPECT_TRUE(ramps.CanariesIntact());
}

// Ramps whose entry l is told apart by its red channel: diffuse l * 7, specular l.
class MeshShadeTest : public ::testing::Test {
 protected:
  MeshShadeTest() {
    for (int l = 0; l < kRampEntries; ++l) {
      // The largest diffuse red used is 32 * 7 = 224, which still fits in a byte.
      ramps_.diffuse[l] = {static_cast<std::uint8_t>(l * 7), 200, 0};
      ramps_.specular[l] = {static_cast<std::uint8_t>(l), 100, 0};
    }
    // With the light along +z, the dot product with a normal is just the normal's z, which makes
    // the cases easy to work out.
    light_ = ramps_.Light({0, 0, 1});
    instance_ = PlainInstance(nullptr, &light_);
  }

  CanaryRamps ramps_;
  MeshLight light_{};
  MeshInstance instance_{};
};

// A ramp entry is the dot product times the factor times 32, rounded with halves going up and held
// to 0..32. For z 0.5 the diffuse entry is 16, and with a specular factor of 0.5 the specular
// entry is 8. A value of 2.5 must give 3, where rounding halves to even would give 2. A back face
// gets entry 0, unless two-sided shading makes its negative dot product count as positive.
TEST_F(MeshShadeTest, RampEntries) {
  struct Case {
    const char* name;
    Vector3 normal;
    float diffuseFactor, specularFactor;
    std::int32_t twoSided;
    int diffuseEntry, specularEntry;
  };
  const Case cases[] = {
      {"facing the light", {0, 0, 1}, 1, 1, 0, 32, 32},
      {"half way", {0, 0, 0.5f}, 1, 0.5f, 0, 16, 8},
      {"0.5 rounds up", {0, 0, 1.0f / 64}, 1, 0, 0, 1, 0},
      {"2.5 rounds up", {0, 0, 2.5f / 32}, 1, 0, 0, 3, 0},
      {"back face, one-sided", {0, 0, -1}, 1, 1, 0, 0, 0},
      {"back face, two-sided", {0, 0, -1}, 1, 1, 1, 32, 32},
      {"half back, two-sided", {0, 0, -0.5f}, 1, 0.5f, 1, 16, 8},
      {"factor 1.5 held to 32", {0, 0, 1}, 1.5f, 1.5f, 0, 32, 32},
      {"normal of length 2 held to 32", {0, 0, 2}, 1, 1, 0, 32, 32},
      {"both, two-sided", {0, 0, -2}, 1.5f, 4, 1, 32, 32},
  };
  for (const Case& c : cases) {
    instance_.twoSided = c.twoSided;
    // Red 255 passes the diffuse ramp value through unchanged, and blue 0 with a zero specular
    // blue keeps the lowest byte empty.
    const MeshMaterial material{255, 255, 0, 0, c.diffuseFactor, c.specularFactor};
    const std::uint32_t colour = Mesh3D::ShadeFace(instance_, c.normal, material);
    // red = entry d * 7 + entry s, below 255 for every pair here but (32, 32).
    const int red = static_cast<int>(colour >> 16);
    // Half way gives 16 * 7 + 8 = 120, while entries 32 and 32 give 256, which is held to 255.
    const int want = std::min(255, c.diffuseEntry * 7 + c.specularEntry);
    EXPECT_EQ(red, want) << c.name;
    EXPECT_EQ(colour & 0xFF, 0u) << c.name;
  }
  EXPECT_TRUE(ramps_.CanariesIntact());
}

TEST_F(MeshShadeTest, ChannelArithmetic) {
  // green: diffuse 200 * material / 255 (integer division) + specular 100, at most 255.
  ramps_.diffuse[32] = {100, 200, 250};
  ramps_.specular[32] = {0, 100, 10};
  const MeshMaterial material{128, 50, 255, 0, 1, 1};
  const std::uint32_t colour = Mesh3D::ShadeFace(instance_, {0, 0, 1}, material);
  // Red is 100 * 128 / 255 = 50, green 39 + 100 = 139, and blue 250 + 10 = 260, held to 255. The
  // material scales the diffuse part only.
  EXPECT_EQ(colour, (50u << 16) | ((200u * 50 / 255 + 100) << 8) | 255u);
  EXPECT_EQ(colour >> 24, 0u);
}

// Emits every face with one colour, whole or split as chosen.
bool emitSplit = false;
// The value each emit call returns, which is the batch index of the face's first triangle.
std::vector<std::int32_t> firstTriangles;
void EmitWhite(Mesh3D& mesh, MeshInstance& instance, std::int32_t face, const Vector3& normal) {
  firstTriangles.push_back(emitSplit ? mesh.EmitFaceSplit(instance, face, normal, 0xFFFFFF)
                                     : mesh.EmitFace(instance, face, normal, 0xFFFFFF));
}

class MeshEmitTest : public RecordingTest {
 protected:
  MeshEmitTest() {
    firstTriangles.clear();
    // The batch is reset before it receives the buffers, which belong to this fixture and are read
    // directly by the tests.
    batch_.Reset();
    batch_.SetVertexBuffer(vertices_.data(), static_cast<std::int32_t>(vertices_.size()), 0);
    batch_.SetTriangleBuffer(triangles_.data(), static_cast<std::int32_t>(triangles_.size()), 0);
  }

  std::vector<std::array<std::int32_t, 3>> Triangles() const {
    std::vector<std::array<std::int32_t, 3>> out;
    // Only the used part of the buffer is copied, as the rest is still zero filled.
    for (std::int32_t t = 0; t < batch_.usedTriangles; ++t) {
      out.push_back({triangles_[t].i0, triangles_[t].i1, triangles_[t].i2});
    }
    return out;
  }

  std::array<BatchVertex, 64> vertices_{};
  std::array<BatchTriangle, 64> triangles_{};
  PrimitiveBatch batch_;
};

TEST_F(MeshEmitTest, QuadFacingItsNormal) {
  MeshResource r(qrvtools::QuadGridMesh(1, 1));
  MeshInstance instance = PlainInstance(&batch_, nullptr);
  instance.translation = {0, 0, 5};
  // With a triangle already present, the face has to report 1, which tells a real batch index from
  // a constant 0. It adds no vertices, so the quad's own still start at 0.
  batch_.AddTriangle(0, 0, 0);  // one triangle before the face
  emitSplit = false;
  r.mesh.Transform(&EmitWhite, instance);
  EXPECT_EQ(firstTriangles, std::vector<std::int32_t>{1});
  using T = std::array<std::int32_t, 3>;
  // The quad is cut as a fan from its last corner: 3, 0, 1 and then 3, 1, 2.
  const std::vector<T> want = {{0, 0, 0}, {3, 0, 1}, {3, 1, 2}};
  EXPECT_EQ(Triangles(), want);
  ASSERT_EQ(batch_.usedVertices, 4);
  for (int c = 0; c < 4; ++c) {
    const Vector3& p = r.mesh.vertices[r.mesh.indices[c]];
    EXPECT_EQ(vertices_[c].x, p.x);
    EXPECT_EQ(vertices_[c].y, p.y);
    // The batch receives transformed positions, so z includes the translation of 5.
    EXPECT_EQ(vertices_[c].z, p.z + 5);
    EXPECT_EQ(vertices_[c].colour, 0xFFFFFFu);
  }
}

TEST_F(MeshEmitTest, SplitSharesNoVertex) {
  MeshResource r(qrvtools::CubeMesh());
  MeshInstance instance = PlainInstance(&batch_, nullptr);
  emitSplit = true;
  r.mesh.Transform(&EmitWhite, instance);
  ASSERT_EQ(batch_.usedTriangles, 12);
  // Each quad makes two triangles, so the six faces start at 0, 2, 4 and so on up to 10.
  EXPECT_EQ(firstTriangles, (std::vector<std::int32_t>{0, 2, 4, 6, 8, 10}));
  // Twelve triangles with three corners each must name 36 different vertices. A shared corner
  // would be counted twice.
  std::map<std::int32_t, int> uses;
  for (const auto& t : Triangles()) {
    for (std::int32_t i : t) ++uses[i];
  }
  for (const auto& [index, count] : uses) EXPECT_EQ(count, 1) << "vertex " << index;
}

TEST_F(MeshEmitTest, DrawFaceShadesWithTheFacesMaterial) {
  MeshSpec spec = qrvtools::CubeMesh({255, 128, 64, 0, 1.0f, 0.0f});
  spec.materials.push_back({0, 255, 0, 0, 1.0f, 0.0f});
  spec.faces[5].material = 1;  // the face at +z
  MeshResource r(spec);
  CanaryRamps ramps;
  MeshLight light = ramps.Light({0, 0, 1});
  // Specular strength is 0, so the colours below come from the diffuse ramp alone, which runs from
  // 0.25 up to 1.
  Mesh3D::BuildLightRamps(light, 1, 1, 1, 0.25f, 1, 0, 1);
  MeshInstance instance = PlainInstance(&batch_, &light);
  r.mesh.Transform(&Mesh3D::DrawFace, instance);
  ASSERT_EQ(batch_.usedVertices, 24);
  ASSERT_EQ(batch_.usedTriangles, 12);
  for (std::int32_t f = 0; f < 6; ++f) {
    const MeshFace& face = r.mesh.faces[f];
    // The normal matrix is the identity, so the stored normal is the one DrawFace shades with.
    const std::uint32_t want =
        Mesh3D::ShadeFace(instance, face.normal, r.mesh.materials[face.material]);
    EXPECT_EQ(vertices_[4 * f].colour, want) << "face " << f;
  }
  // Each face emits four vertices, so face 5 starts at vertex 20 and face 4 at vertex 16.
  EXPECT_EQ(vertices_[20].colour, 0x00FF00u) << "+z: lit fully, material 1";
  // -z faces away: ambient 0.25 of 255 (64) times the material.
  EXPECT_EQ(vertices_[16].colour, (64u << 16) | (64u * 128 / 255) << 8 | (64u * 64 / 255));
}

// A cube drawn the way the effects draw meshes: transformed, shaded and emitted, then flushed
// in perspective. Faces turned towards the viewer run clockwise on the screen (y down) and
// the others counter-clockwise, so cull mode 3 removes exactly the faces turned away.
TEST_F(MeshEmitTest, CubeThroughFlushSortedKeepsOneWindingPerSide) {
  const bool savedDirect3D = Settings.EnableDirect3D;
  // The setting is global, so its old value is put back right after the flush, before any ASSERT
  // can leave the test early.
  Settings.EnableDirect3D = false;
  MeshResource r(qrvtools::CubeMesh({255, 255, 255, 0, 1.0f, 0.0f}));
  CanaryRamps ramps;
  MeshLight light = ramps.Light({0, 1, 0});  // towards the viewer
  Mesh3D::BuildLightRamps(light, 1, 1, 1, 0.25f, 1, 0, 1);
  MeshInstance instance = PlainInstance(&batch_, &light);
  // Turned a little about z and x so that three faces show.
  const float c = 0.8f, s = 0.6f;
  // A pure rotation with unit rows at right angles, so the same matrix serves vertices and
  // normals.
  const float turn[9] = {c, s, 0, -s * c, c * c, s, s * s, -s * c, c};
  std::copy(turn, turn + 9, instance.vertexMatrix);
  std::copy(turn, turn + 9, instance.normalMatrix);
  // The viewer is at the origin. Moving the cube 10 units away keeps all of it on one side of the
  // viewer.
  instance.translation = {0, -10, 0};
  r.mesh.Transform(&Mesh3D::DrawFace, instance);
  batch_.offsetX = 320;
  batch_.horizonY = 240;
  batch_.FlushSorted(256, 1);
  Settings.EnableDirect3D = savedDirect3D;

  ASSERT_EQ(recorder_.Lists().size(), 1u);
  const RecordedList& list = recorder_.Lists()[0];
  ASSERT_EQ(list.head.vertexCount, 24);
  ASSERT_EQ(list.indices.size(), 36u);
  int facing = 0;
  // The flush may reorder triangles, so a face is identified from its vertex index and never from
  // k.
  for (std::size_t k = 0; k < list.indices.size(); k += 3) {
    const D3DTLVERTEX& a = list.vertices[list.indices[k]];
    const D3DTLVERTEX& b = list.vertices[list.indices[k + 1]];
    const D3DTLVERTEX& d = list.vertices[list.indices[k + 2]];
    // Twice the signed area. With y pointing down it is positive for clockwise corners: (0, 0),
    // (1, 0), (1, 1) gives 1.
    const float area = (b.sx - a.sx) * (d.sy - a.sy) - (b.sy - a.sy) * (d.sx - a.sx);
    // The face the triangle's first vertex came from (four batch vertices per face).
    const std::int32_t face = list.indices[k] / 4;
    // The stored normal is still in mesh space and must be turned before it is compared with the
    // batch positions.
    const Vector3 n = RowTimes3(r.mesh.faces[face].normal, turn);
    const Vector3 p{vertices_[list.indices[k]].x, vertices_[list.indices[k]].y,
                    vertices_[list.indices[k]].z};
    // Seen from the viewer at the origin: the face turns towards it when n . (0 - p) > 0.
    const bool towards = -(n.x * p.x + n.y * p.y + n.z * p.z) > 0;
    EXPECT_EQ(area > 0, towards) << "triangle " << k / 3 << " of face " << face;
    facing += towards ? 1 : 0;
    // Lit faces are brighter than the ambient 64 of the faces the light does not reach.
    const std::uint32_t red = a.color >> 16 & 0xFF;
    EXPECT_EQ(red > 64, n.y > 0) << "face " << face;
  }
  // A face lies 1 unit from the cube's centre, so n . p is 1 - 10 * n.y, and it faces the viewer
  // when n.y is above 0.1. That holds for +x, +y and -z, with n.y of 0.6, 0.64 and 0.48.
  EXPECT_EQ(facing, 6) << "three faces, two triangles each, face the viewer";
}

// Loads through the archives: a good mesh is kept; each cut or lying one is refused naming
// its entry, with the arena left as it was.
class MeshLoadTest : public RecordingTest {
 protected:
  TestArchives archives_;
};

constexpr FileId MeshId(std::uint32_t i) { return MakeFileId(6, i); }

TEST_F(MeshLoadTest, KeepsACheckedMesh) {
  MeshSpec spec = qrvtools::CubeMesh();
  Bytes bytes = qrvtools::BuildMesh(spec);
  // The material count comes from the bytes left after the faces. Here 12 + 7 = 19 bytes hold one
  // whole 12-byte record, and the rest is ignored.
  bytes.resize(bytes.size() + 7);  // a part record after the materials is not one
  // A mesh with all counts zero is valid and loads with empty tables.
  archives_.Write({{MeshId(0), bytes}, {MeshId(1), qrvtools::BuildMesh(MeshSpec{})}});
  Mesh3D mesh;
  // A loaded resource is kept at the bottom of the arena, while Transform's temporary block is
  // checked at the top.
  void* const bottom = ArenaBottom();
  mesh.Load(static_cast<std::int32_t>(MeshId(0)));
  EXPECT_GT(ArenaBottom(), bottom) << "the resource is kept";
  EXPECT_EQ(mesh.VertexCount(), 8);
  EXPECT_EQ(mesh.IndexCount(), 24);
  EXPECT_EQ(mesh.FaceCount(), 6);
  EXPECT_EQ(mesh.MaterialCount(), 1);
  EXPECT_EQ(mesh.vertices[7].z, 1.0f);
  EXPECT_EQ(mesh.faces[5].cornerCount, 4);
  EXPECT_EQ(mesh.materials[0].diffuseFactor, 1.0f);
  Mesh3D empty;
  empty.Load(static_cast<std::int32_t>(MeshId(1)));
  EXPECT_EQ(empty.FaceCount(), 0);
  EXPECT_EQ(empty.MaterialCount(), 0);
}

TEST_F(MeshLoadTest, RefusesCutAndLyingEntries) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const Bytes cube = qrvtools::BuildMesh(qrvtools::CubeMesh());
  // The cube: 16 + 96 vertex bytes, 96 index bytes, 144 face bytes, one material.
  const std::size_t materialsAt = 16 + 96 + 96 + 144;
  // The sum is 352, and one 12-byte material brings the cube to 364. The cuts below depend on this
  // layout.
  ASSERT_EQ(cube.size(), materialsAt + 12);
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  const auto cut = [&](std::size_t size) { return Bytes(cube.begin(), cube.begin() + size); };
  // Changes the spec before it is written, so a count can disagree with the tables that follow it.
  const auto lying = [](auto change) {
    MeshSpec spec = qrvtools::CubeMesh();
    change(spec);
    return qrvtools::BuildMesh(spec);
  };
  // Each row breaks one rule and names a piece of the reason it must give. Some numbers are chosen
  // with care: 9 vertices would still fit, since 16 + 108 + 96 + 144 is exactly 364, so the row
  // uses 10, which needs 376. Cutting one byte from the only material leaves a count of 0, so it
  // is the face naming material 0 that fails. First index 21 with 4 corners ends at 25, one past
  // the 24 entries.
  const std::vector<Case> cases = {
      {"empty entry", Bytes{}, "inside its header"},
      {"cut header", cut(10), "inside its header"},
      {"cut in the vertices", cut(60), "tables need"},
      {"cut in the faces", cut(materialsAt - 1), "tables need"},
      {"materials cut", cut(materialsAt + 11), "material 0 of 0"},
      {"negative vertex count", lying([](MeshSpec& s) { s.vertexCount = -1; }), "negative"},
      {"negative index count", lying([](MeshSpec& s) { s.indexCount = -24; }), "negative"},
      {"negative face count", lying([](MeshSpec& s) { s.faceCount = -6; }), "negative"},
      {"vertex count too large", lying([](MeshSpec& s) { s.vertexCount = 10; }), "tables need"},
      {"counts past 32 bits", lying([&](MeshSpec& s) { s.vertexCount = s.indexCount = kMax; }),
       "tables need"},
      {"index past the vertices", lying([](MeshSpec& s) { s.indices[5] = 8; }),
       "index entry 5 names vertex 8 of 8"},
      {"negative index", lying([](MeshSpec& s) { s.indices[23] = -1; }), "index entry 23"},
      {"corners past the index list", lying([](MeshSpec& s) { s.faces[5].firstIndex = 21; }),
       "face 5 corners 21..25"},
      {"negative first index", lying([](MeshSpec& s) { s.faces[0].firstIndex = -1; }),
       "face 0 corners"},
      {"corner range past 32 bits", lying([&](MeshSpec& s) {
         // In 32 bits this sum wraps to -3, which a simple comparison with the index count would
         // accept.
         s.faces[2].firstIndex = kMax - 1;
         s.faces[2].cornerCount = kMax;
       }),
       "face 2 corners"},
      {"two corners", lying([](MeshSpec& s) { s.faces[3].cornerCount = 2; }),
       "face 3 has 2 corners"},
      {"negative corners", lying([](MeshSpec& s) { s.faces[3].cornerCount = -4; }),
       "face 3 has -4 corners"},
      {"material past the materials", lying([](MeshSpec& s) { s.faces[4].material = 1; }),
       "face 4 names material 1 of 1"},
      {"negative material", lying([](MeshSpec& s) { s.faces[1].material = -1; }),
       "face 1 names material -1"},
      {"no materials", lying([](MeshSpec& s) { s.materials.clear(); }), "material 0 of 0"},
  };
  std::map<FileId, Bytes> entries;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The entry number is the row number, so the loop below can find each case and check the file
    // id in the error.
    entries[MeshId(static_cast<std::uint32_t>(i))] = cases[i].bytes;
  }
  archives_.Write(entries);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    Mesh3D mesh;
    // Taken afresh for each case, so one entry that leaked would not fail the ones after it.
    void* const bottom = ArenaBottom();
    try {
      mesh.Load(static_cast<std::int32_t>(MeshId(static_cast<std::uint32_t>(i))));
      // This does not stop the test, so the remaining rows are still tried.
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const DataError& e) {
      EXPECT_EQ(e.fileId, MeshId(static_cast<std::uint32_t>(i))) << c.name;
      EXPECT_NE(e.reason.find(c.reason), std::string::npos) << c.name << ": " << e.reason;
    }
    EXPECT_EQ(ArenaBottom(), bottom) << c.name << ": nothing kept";
    // A refused load must not leave the mesh pointing at a resource that has been released.
    EXPECT_EQ(mesh.faces, nullptr) << c.name;
  }
  // The same checks on a resource in memory.
  Mesh3D inMemory;
  // Row 10 is the index past the vertices. Inserting a row above it changes which case is tested
  // here.
  const Bytes bad = cases[10].bytes;
  EXPECT_THROW(inMemory.Attach(bad.data(), bad.size()), DataError);
}

}  // namespace
}  // namespace graphicstest
