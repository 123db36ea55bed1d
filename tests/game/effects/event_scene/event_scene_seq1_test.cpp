// The event scene's track sequence driven directly on the effect bench: its run and end, the
// matrices and texture pairs of the flying meshes, the trail tubes, whole faces at the batch's
// capacity, bad data (a short shape mesh, a picture that is not 256 x 256, standing and
// vertical paths), repeated starts, and both drawing paths.
#include "game/effects/event_scene/event_scene_seq1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/world/game.h"
#include "tests/game/effects/event_scene/event_scene_seq1_fixture.h"
#include "tests/support/effect_bench.h"
#include "tools/sample_data/sample_event_scene1.h"

namespace {

using seq1test::MakeSeq1Bench;
using seq1test::Seq1Batch;
using seq1test::Seq1Data;

constexpr std::uint32_t kSeq1Duration = EventSceneSequence1::kDuration;
constexpr std::int32_t kSeq1Ring = EventSceneSequence1::kRingVertices;
const RECT kSeq1View{16, 16, 528, 336};

// Elapsed clock units at which track time reaches `t` on a track of `frames` frames.
std::uint32_t Seq1ElapsedFor(float t, std::int32_t frames) {
  return static_cast<std::uint32_t>(t * static_cast<float>(kSeq1Duration) /
                                    static_cast<float>(frames));
}

bool Seq1AllFinite(const PrimitiveBatch& batch) {
  for (std::int32_t i = 0; i < batch.usedVertices; ++i) {
    const BatchVertex& v = batch.vertexArray[i];
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.u) ||
        !std::isfinite(v.v)) {
      return false;
    }
  }
  return true;
}

Track3D Seq1Track(const std::vector<std::uint8_t>& bytes) {
  Track3D track;
  track.Attach(bytes.data(), bytes.size(), 0);
  return track;
}

TEST(Seq1Run, PlaysForItsDurationThenEndsWithPhaseZero) {
  auto bench = MakeSeq1Bench(Seq1Data{});
  Game& game = bench->game();
  // Nothing is loaded before the start routine ran: nothing to draw yet.
  EventSceneSequence1 unstarted;
  std::int32_t early = 1;
  EXPECT_FALSE(unstarted.DrawActors(game.actors, 0, 0, 1000, 0, early));
  EventSceneSequence1 seq;
  seq.Start(1000);
  std::int32_t phase = 0;
  EXPECT_FALSE(seq.DrawActors(game.actors, 0, 0, 1000, 1000, phase)) << "phase 0 draws nothing";
  phase = 1;
  EXPECT_TRUE(seq.DrawActors(game.actors, 0, 0, 1000, 1000, phase));
  EXPECT_TRUE(seq.DrawActors(game.actors, 0, 0, 1000 + kSeq1Duration - 1, 1000, phase));
  EXPECT_EQ(phase, 1);
  EXPECT_FALSE(seq.DrawActors(game.actors, 0, 0, 1000 + kSeq1Duration, 1000, phase));
  EXPECT_EQ(phase, 0);
  EXPECT_FALSE(seq.DrawActors(game.actors, 0, 0, 1000 + kSeq1Duration + 256, 1000, phase));
}

TEST(Seq1Run, AtTheStartTheMeshesAreDrawnWithoutATube) {
  auto bench = MakeSeq1Bench(Seq1Data{});
  EventSceneSequence1 seq;
  seq.Start(0);
  Seq1Batch b;
  seq.AddGeometry(b.batch, 0);
  // Two nodes, four triangles of three corners each.
  EXPECT_EQ(b.batch.usedVertices, 2 * 12);
  EXPECT_EQ(b.batch.usedTriangles, 2 * 4);
  Vector3 samples[EventSceneSequence1::kTrailSamples];
  EXPECT_EQ(seq.TrailSamples(0, 0.0f, samples), 1);
}

TEST(Seq1Trail, SampleCountsAndTheTubeOfSeventeenSamples) {
  auto bench = MakeSeq1Bench(Seq1Data{});
  EventSceneSequence1 seq;
  seq.Start(0);
  Vector3 samples[EventSceneSequence1::kTrailSamples];
  struct Case {
    float t;
    std::int32_t count;
  };
  // Back 1.5 at a time while above 0, then one sample at time 0; never more than 17.
  for (const Case c : {Case{0.0f, 1}, Case{1.0f, 2}, Case{1.5f, 2}, Case{3.0f, 3}, Case{3.1f, 4},
                       Case{24.0f, 17}, Case{24.1f, 17}, Case{50.0f, 17}}) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(seq.TrailSamples(0, c.t, samples), c.count);
  }
  // Node 0 moves one unit of x per frame: the samples walk back along it, the last at time 0.
  ASSERT_EQ(seq.TrailSamples(0, 3.1f, samples), 4);
  const float xs[] = {3.1f, 1.6f, 0.1f, 0.0f};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(samples[k].x, xs[k], 1e-3) << k;

  Seq1Batch b;
  seq.AddGeometry(b.batch, Seq1ElapsedFor(50.0f, 100));
  // Per node: 12 mesh vertices and 4 triangles, 17 rings of 9 and 16 links of 16 triangles.
  EXPECT_EQ(b.batch.usedVertices, 2 * (12 + 17 * kSeq1Ring));
  EXPECT_EQ(b.batch.usedTriangles, 2 * (4 + 16 * 16));
  // Node 0's first ring: radius 12 round the newest sample, u k/8 then 1, v the offset.
  const BatchVertex* ring = b.vertices.data() + 12;
  const float v0 = seq.vOffset();
  EXPECT_NEAR(v0, -50.0f / 64.0f, 1e-5);
  for (int k = 0; k < kSeq1Ring; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(std::hypot(ring[k].y, ring[k].z), 12.0f, 1e-3);
    EXPECT_NEAR(ring[k].x, 50.0f, 1e-3);
    EXPECT_FLOAT_EQ(ring[k].u, k < 8 ? k / 8.0f : 1.0f);
    EXPECT_FLOAT_EQ(ring[k].v, v0);
    EXPECT_EQ(ring[k].colour, 0xFFFFFFu);
  }
  EXPECT_NEAR(ring[0].y, ring[8].y, 1e-5);
  EXPECT_NEAR(ring[0].z, ring[8].z, 1e-5);
  // The last ring is a point at time 0 with v grown by 0.05 a ring.
  const BatchVertex* last = b.vertices.data() + 12 + 16 * kSeq1Ring;
  for (int k = 0; k < kSeq1Ring; ++k) {
    EXPECT_NEAR(last[k].x, 26.0f, 1e-3);
    EXPECT_NEAR(last[k].y, 0.0f, 1e-4);
    EXPECT_NEAR(last[k].v, v0 + 16 * 0.05f, 1e-5);
  }
  // The first link: (a+k, a+k+1, b+k) and (a+k+1, b+k+1, b+k).
  const BatchTriangle* link = b.triangles.data() + 4;
  EXPECT_EQ(link[0].i0, 12);
  EXPECT_EQ(link[0].i1, 13);
  EXPECT_EQ(link[0].i2, 12 + kSeq1Ring);
  EXPECT_EQ(link[1].i0, 13);
  EXPECT_EQ(link[1].i1, 13 + kSeq1Ring);
  EXPECT_EQ(link[1].i2, 12 + kSeq1Ring);
}

TEST(Seq1Meshes, VertexMatrixIsTheShapeTimesTheNode) {
  Seq1Data data;
  data.trackB = qrvtools::TrackSpec{};
  data.trackB.frameCount = 100;
  const std::vector<qrvtools::TrackKeySpec> shapeKeys = {
      {0, qrvtools::NodeValues(0, 0, 0, 0.3f, 0, 0, 2, 3, 0.5f), true}};
  data.trackB.AddNode(shapeKeys);
  data.trackA = qrvtools::TrackSpec{};
  data.trackA.frameCount = 100;
  const std::vector<qrvtools::TrackKeySpec> nodeKeys = {
      {0, qrvtools::NodeValues(5, 6, 7, 0.2f, -0.4f, 0.9f), true},
      {100, qrvtools::NodeValues(25, 6, 7, 0.6f, 0.4f, 1.5f), true}};
  data.trackA.AddNode(nodeKeys);
  auto bench = MakeSeq1Bench(data);
  EventSceneSequence1 seq;
  seq.Start(0);
  const std::uint32_t elapsed = Seq1ElapsedFor(37.5f, 100);
  Seq1Batch b;
  seq.AddGeometry(b.batch, elapsed);
  ASSERT_GE(b.batch.usedVertices, 3);

  const std::vector<std::uint8_t> bytesA = qrvtools::BuildTrack(data.trackA);
  const std::vector<std::uint8_t> bytesB = qrvtools::BuildTrack(data.trackB);
  const Track3D trackA = Seq1Track(bytesA);
  const Track3D trackB = Seq1Track(bytesB);
  const float t = static_cast<float>(elapsed) / static_cast<float>(kSeq1Duration) * 100.0f;
  Vector3 position{};
  Vector3 unused{};
  Matrix3 ma{};
  Matrix3 na{};
  Matrix3 mb{};
  Matrix3 nb{};
  trackA.Evaluate(&position, &ma, &na, 0, t);
  trackB.Evaluate(&unused, &mb, &nb, 0, t);
  double product[9] = {};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) product[i * 3 + j] += mb.m[i * 3 + k] * ma.m[k * 3 + j];
    }
  }
  const Mesh3D& mesh = seq.meshA();
  const MeshFace& face = mesh.faces[0];
  for (int c = 0; c < 3; ++c) {
    const Vector3 p = mesh.vertices[mesh.indices[face.firstIndex + c]];
    const double in[3] = {p.x, p.y, p.z};
    const double at[3] = {position.x, position.y, position.z};
    const float out[3] = {b.vertices[c].x, b.vertices[c].y, b.vertices[c].z};
    for (int j = 0; j < 3; ++j) {
      double expected = at[j];
      for (int i = 0; i < 3; ++i) expected += in[i] * product[i * 3 + j];
      EXPECT_NEAR(out[j], expected, 1e-3) << "corner " << c << " axis " << j;
    }
  }
}

TEST(Seq1Meshes, TexturePairsComeFromTheShapeMeshsCylinderWithTheOffset) {
  Seq1Data data;
  data.meshA = qrvtools::CubeShape(8.0f);
  data.meshB = qrvtools::BuildMesh(qrvtools::ScaledMesh(qrvtools::CubeMesh(), 5.0f));
  auto bench = MakeSeq1Bench(data);
  EventSceneSequence1 seq;
  seq.Start(0);
  Mesh3D shape;
  shape.Attach(data.meshB.data(), data.meshB.size());
  std::vector<MeshUV> expected(static_cast<std::size_t>(shape.IndexCount()));
  shape.CylinderUV(expected.data(), 1);
  const std::uint32_t elapsed = Seq1ElapsedFor(20.0f, 100);
  Seq1Batch b;
  seq.AddGeometry(b.batch, elapsed);
  const float offset = seq.vOffset();
  EXPECT_NEAR(offset, -20.0f / 64.0f, 1e-4);
  const Mesh3D& mesh = seq.meshA();
  std::int32_t vertex = 0;
  for (std::int32_t f = 0; f < mesh.FaceCount(); ++f) {
    for (std::int32_t c = 0; c < mesh.faces[f].cornerCount; ++c) {
      const std::int32_t at = mesh.faces[f].firstIndex + c;
      SCOPED_TRACE(at);
      EXPECT_FLOAT_EQ(seq.uv()[at].u, expected[at].u);
      EXPECT_FLOAT_EQ(seq.uv()[at].v, expected[at].v * (1.0f / 256.0f));
      EXPECT_FLOAT_EQ(b.vertices[vertex].u, expected[at].u);
      EXPECT_FLOAT_EQ(b.vertices[vertex].v, expected[at].v * (1.0f / 256.0f) + offset);
      ++vertex;
    }
  }
}

TEST(Seq1Meshes, ABatchOutOfRoomDropsWholeFaces) {
  Seq1Data data;
  // 900 quads a copy: 3,600 vertices and 1,800 triangles; the second copy gets 1,400 vertices.
  data.meshA = qrvtools::GridShape(30, 30, 1.0f);
  data.meshB = data.meshA;
  auto bench = MakeSeq1Bench(data);
  EventSceneSequence1 seq;
  seq.Start(0);
  Seq1Batch b;
  seq.AddGeometry(b.batch, 0);
  EXPECT_EQ(b.batch.usedVertices, EventSceneSequence1::kVertexCapacity);
  EXPECT_EQ(b.batch.usedTriangles, EventSceneSequence1::kVertexCapacity / 2);
  // Every triangle belongs to a whole quad: two per four vertices.
  for (std::int32_t t = 0; t < b.batch.usedTriangles; ++t) {
    const BatchTriangle& tri = b.triangles[t];
    EXPECT_EQ(tri.i0 / 4, t / 2);
    EXPECT_EQ(tri.i1 / 4, t / 2);
    EXPECT_EQ(tri.i2 / 4, t / 2);
  }
  // With tubes: node 0's 3,600 and 153 leave room for 311 quads of node 1 and none of its tube.
  Seq1Batch later;
  seq.AddGeometry(later.batch, Seq1ElapsedFor(50.0f, 100));
  EXPECT_EQ(later.batch.usedVertices, 3600 + 17 * kSeq1Ring + 311 * 4);
  EXPECT_EQ(later.batch.usedTriangles, 1800 + 16 * 16 + 311 * 2);
  EXPECT_TRUE(Seq1AllFinite(later.batch));
}

TEST(Seq1BadData, AShortShapeMeshGivesZeroPairsPastItsIndices) {
  Seq1Data data;
  data.meshA = qrvtools::CubeShape(8.0f);         // 24 indices
  data.meshB = qrvtools::TetrahedronShape(8.0f);  // 12 indices
  auto bench = MakeSeq1Bench(data);
  EventSceneSequence1 seq;
  seq.Start(0);
  ASSERT_EQ(seq.meshA().IndexCount(), 24);
  for (int i = 12; i < 24; ++i) {
    EXPECT_EQ(seq.uv()[i].u, 0.0f) << i;
    EXPECT_EQ(seq.uv()[i].v, 0.0f) << i;
  }
  Seq1Batch b;
  seq.AddGeometry(b.batch, Seq1ElapsedFor(10.0f, 100));
  // Six quads a copy still drawn, each with a tube of 8 samples (7 links).
  EXPECT_EQ(b.batch.usedTriangles, 2 * (12 + 7 * 16));
}

TEST(Seq1BadData, ALongerShapeMeshFillsOnlyMeshAsPairs) {
  Seq1Data data;
  data.meshA = qrvtools::TetrahedronShape(8.0f);  // 12 indices
  data.meshB = qrvtools::SphereShape(8.0f);       // 112 indices
  auto bench = MakeSeq1Bench(data);
  EventSceneSequence1 seq;
  seq.Start(0);
  ASSERT_TRUE(seq.loaded());
  Mesh3D shape;
  shape.Attach(data.meshB.data(), data.meshB.size());
  std::vector<MeshUV> expected(static_cast<std::size_t>(shape.IndexCount()));
  shape.CylinderUV(expected.data(), 1);
  for (int i = 0; i < 12; ++i) {
    EXPECT_FLOAT_EQ(seq.uv()[i].u, expected[i].u) << i;
    EXPECT_FLOAT_EQ(seq.uv()[i].v, expected[i].v / 256.0f) << i;
  }
}

TEST(Seq1BadData, APictureNotOf256By256GivesNoSoftwareTexture) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device);
    Seq1Data data;
    data.picture = seq1test::Seq1Picture(128);
    data.enable3D = device;
    auto bench = MakeSeq1Bench(data);
    EventSceneSequence1 seq;
    seq.Start(0);
    EXPECT_EQ(seq.softTexture(), nullptr);
    const std::uint64_t before = bench->BackChecksum(kSeq1View);
    std::int32_t phase = 1;
    // The software path has no texture: nothing is drawn and the map draws the actors.
    EXPECT_EQ(seq.DrawActors(bench->game().actors, 0, 0, 25600, 0, phase), device);
    EXPECT_EQ(phase, 1);
    if (!device) {
      EXPECT_EQ(bench->BackChecksum(kSeq1View), before);
    }
  }
}

TEST(Seq1BadData, StandingAndVerticalPathsGiveFiniteTubes) {
  struct Case {
    const char* name;
    std::vector<qrvtools::ShapePoint> path;
  };
  const Case cases[] = {
      {"standing", {{10, 10, 10}}},
      {"vertical", {{0, 0, 0}, {0, 0, 100}}},
      {"standing then moving", {{0, 0, 0}, {0, 0, 0}, {50, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seq1Data data;
    data.trackA = qrvtools::LinearTrack(100, {c.path});
    auto bench = MakeSeq1Bench(data);
    EventSceneSequence1 seq;
    seq.Start(0);
    for (const float t : {0.5f, 10.0f, 40.0f, 99.0f}) {
      Seq1Batch b;
      seq.AddGeometry(b.batch, Seq1ElapsedFor(t, 100));
      EXPECT_EQ(b.batch.usedTriangles,
                4 + 16 * (t > 24 ? 16 : static_cast<int>(std::ceil(t / 1.5f))))
          << t;
      EXPECT_TRUE(Seq1AllFinite(b.batch)) << t;
      // A full ring of radius 12 even where the path gives no direction of its own.
      EXPECT_NEAR(std::hypot(b.vertices[12].x - b.vertices[12 + 4].x,
                             std::hypot(b.vertices[12].y - b.vertices[12 + 4].y,
                                        b.vertices[12].z - b.vertices[12 + 4].z)),
                  24.0f, 1e-3)
          << t;
    }
  }
}

TEST(Seq1Restart, TwoHundredStartsKeepTheArenaAndDrawTheSame) {
  auto bench = MakeSeq1Bench(Seq1Data{});
  EventSceneSequence1 seq;
  const auto drawAt = [&](std::uint32_t start, std::uint32_t elapsed) {
    std::int32_t phase = 1;
    EXPECT_TRUE(seq.DrawActors(bench->game().actors, 0, 0, start + elapsed, start, phase));
    return bench->BackChecksum(kSeq1View);
  };
  seq.Start(0);
  const void* bottom = ArenaBottom();
  const void* top = ArenaTop();
  Seq1Batch first;
  seq.AddGeometry(first.batch, 30000);
  const std::uint64_t firstPixels = drawAt(0, 30000);
  for (int k = 1; k < 200; ++k) seq.Start(static_cast<std::uint32_t>(k) * 256);
  EXPECT_EQ(ArenaBottom(), bottom);
  EXPECT_EQ(ArenaTop(), top);
  Seq1Batch again;
  seq.AddGeometry(again.batch, 30000);
  ASSERT_EQ(again.batch.usedVertices, first.batch.usedVertices);
  EXPECT_EQ(std::memcmp(again.vertices.data(), first.vertices.data(),
                        sizeof(BatchVertex) * first.batch.usedVertices),
            0);
  EXPECT_EQ(drawAt(200 * 256, 30000), firstPixels);
}

// The software list as the screen library receives it.
struct Seq1EmuLog {
  static inline bool (*real)(ScreenRecord*, const PrimitiveList*) = nullptr;
  static inline std::vector<std::string>* log = nullptr;
  static inline std::intptr_t texture = 0;
  static bool Draw(ScreenRecord* screen, const PrimitiveList* list) {
    if (log != nullptr) {
      log->push_back(
          "emu " + std::to_string(list->vertexCount) + " " + std::to_string(list->indexCount) +
          " shade " + std::to_string(list->shadeMode) + " cull " + std::to_string(list->cullMode) +
          " blend " + std::to_string(list->srcBlend) + "/" + std::to_string(list->destBlend));
      texture = list->texture;
    }
    return real(screen, list);
  }
};

TEST(Seq1Paths, BothPathsDrawTheTexturedBatch) {
  for (const bool rgb565 : {true, false}) {
    for (const bool device : {false, true}) {
      SCOPED_TRACE(testing::Message() << (rgb565 ? "565 " : "555 ") << (device ? "3-D" : "soft"));
      Seq1Data data;
      data.enable3D = device;
      data.rgb565 = rgb565;
      auto bench = MakeSeq1Bench(data);
      bench->AddActor(10, 8, 0);
      std::vector<std::string> emu;
      Seq1EmuLog::real = ScreenTable.DrawPrimitivesEmu;
      Seq1EmuLog::log = &emu;
      ScreenTable.DrawPrimitivesEmu = &Seq1EmuLog::Draw;
      EventSceneSequence1 seq;
      seq.Start(0);
      const std::size_t logStart = bench->deviceLog().size();
      const std::uint64_t before = bench->BackChecksum(kSeq1View);
      std::int32_t phase = 1;
      EXPECT_TRUE(seq.DrawActors(bench->game().actors, 0, 0, 51200, 0, phase));
      const std::uint64_t after = bench->BackChecksum(kSeq1View);
      ScreenTable.DrawPrimitivesEmu = Seq1EmuLog::real;
      Seq1EmuLog::log = nullptr;
      EXPECT_NE(after, before) << "pixels drawn";
      // The same moment drawn again gives the same pixels.
      EXPECT_TRUE(seq.DrawActors(bench->game().actors, 0, 0, 51200, 0, phase));
      EXPECT_EQ(bench->BackChecksum(kSeq1View), after);

      // 2 x (12 + 153) vertices; 2 x (4 + 256) triangles less the culled ones.
      std::vector<std::string> draws;
      for (std::size_t i = logStart; i < bench->deviceLog().size(); ++i) {
        if (bench->deviceLog()[i].rfind("draw ", 0) == 0) draws.push_back(bench->deviceLog()[i]);
      }
      if (device) {
        EXPECT_TRUE(emu.empty());
        ASSERT_FALSE(draws.empty());
        EXPECT_EQ(draws[0].rfind("draw 4 330 ", 0), 0u) << draws[0];
        EXPECT_EQ(bench->game().layerPictures[1], EventSceneSequence1::kPictureFile);
        std::string states;
        for (std::size_t i = logStart; i < bench->deviceLog().size(); ++i) {
          states += bench->deviceLog()[i] + "|";
        }
        // Flat, counter-clockwise culling, texture slot 1, blend one / zero without alpha
        // blending; every triangle of both copies and tubes goes to the device.
        EXPECT_NE(states.find("9=1|22=3|1=2|27=0|21=2|19=2|20=1|"), std::string::npos) << states;
        EXPECT_EQ(draws[0], "draw 4 330 1560 -> 0");
      } else {
        EXPECT_TRUE(draws.empty());
        ASSERT_FALSE(emu.empty());
        EXPECT_EQ(emu[0].rfind("emu 330 ", 0), 0u) << emu[0];
        EXPECT_NE(emu[0].find("shade 1 cull 3 blend 2/1"), std::string::npos) << emu[0];
        EXPECT_EQ(Seq1EmuLog::texture, reinterpret_cast<std::intptr_t>(seq.picture().pixels));
      }
    }
  }
}

TEST(Seq1Sample, TheSampleEntriesFitTheBatchWholeAtEveryMoment) {
  std::map<FileId, qrvtools::ArchiveEntry> entries;
  qrvtools::AddSampleEventScene1Entries(entries);
  qrvtest::EffectBenchOptions options;
  for (const auto& [id, entry] : entries) options.effectEntries[IndexOf(id)] = entry.data;
  qrvtest::EffectBench bench(options);
  EventSceneSequence1 seq;
  seq.Start(0);
  ASSERT_NE(seq.softTexture(), nullptr);
  EXPECT_LE(seq.meshA().FaceCount(), 60);
  EXPECT_EQ(seq.meshA().FaceCount(), 32);
  for (std::uint32_t elapsed = 0; elapsed < EventSceneSequence1::kDuration; elapsed += 2560) {
    Seq1Batch b;
    seq.AddGeometry(b.batch, elapsed);
    // Room left over: nothing was dropped.
    EXPECT_LT(b.batch.usedVertices, EventSceneSequence1::kVertexCapacity) << elapsed;
    EXPECT_LT(b.batch.usedTriangles, EventSceneSequence1::kTriangleCapacity) << elapsed;
    EXPECT_TRUE(Seq1AllFinite(b.batch)) << elapsed;
  }
}

// The view after the sequence drew over a cleared back buffer, at three moments of the run, on
// both paths in both layouts; the leader stands at map (160, 128).
TEST(Seq1Paths, PixelChecksumsAtThreeMoments) {
  struct Moment {
    bool rgb565;
    bool device;
    std::uint32_t elapsed;
    std::uint64_t checksum;
  };
  const Moment moments[] = {
      {true, false, 0, 0x86b7386d322e5785ull},      {true, false, 25600, 0x460d315325d69b57ull},
      {true, false, 76800, 0xc02b97ab8eec2db1ull},  {true, true, 0, 0x262442f8f604b99dull},
      {true, true, 25600, 0x66c10769f2fd1ab7ull},   {true, true, 76800, 0x5d0dde9dc58a8185ull},
      {false, false, 0, 0xad13505fa5229305ull},     {false, false, 25600, 0x2c1bf53a54173086ull},
      {false, false, 76800, 0x7dc0fd43869e2a5bull}, {false, true, 0, 0x8ffedf19e29f6485ull},
      {false, true, 25600, 0x6b8e4b68cc2cb944ull},  {false, true, 76800, 0x8396a26b266c69e5ull},
  };
  for (const Moment& c : moments) {
    SCOPED_TRACE(testing::Message()
                 << (c.rgb565 ? "565 " : "555 ") << (c.device ? "3-D " : "soft ") << c.elapsed);
    Seq1Data data;
    data.rgb565 = c.rgb565;
    data.enable3D = c.device;
    data.meshA = qrvtools::SphereShape(14.0f);
    data.meshB = data.meshA;
    data.trackA = qrvtools::LinearTrack(
        100, {{{-150, -20, 40}, {150, 40, 40}}, {{120, 60, 10}, {-120, -40, 80}}});
    auto bench = MakeSeq1Bench(data);
    bench->AddActor(10, 8, 0);
    EventSceneSequence1 seq;
    seq.Start(0);
    Game& game = bench->game();
    LockInfo lock{};
    ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.back, &lock));
    for (std::uint32_t y = 0; y < lock.height; ++y) {
      std::fill_n(lock.bits + static_cast<std::size_t>(y) * lock.pitch, lock.width,
                  static_cast<std::uint16_t>(0));
    }
    ScreenTable.Unlock(&lock);
    std::int32_t phase = 1;
    EXPECT_TRUE(seq.DrawActors(game.actors, 0, 0, c.elapsed, 0, phase));
    if (c.device) ScreenTable.EndScene(ScreenHandles.screen);
    const std::uint64_t sum = bench->BackChecksum(kSeq1View);
    EXPECT_EQ(sum, c.checksum) << std::hex << "0x" << sum;
  }
}

TEST(Seq1Restart, ARestartPutsItsPictureBackIntoTheTextureSlot) {
  Seq1Data data;
  // Another picture of the effect archive, as the flight sequence shows in the same slot.
  data.extra[0x1F] = seq1test::Seq1Picture(64);
  auto bench = MakeSeq1Bench(data);
  bench->AddActor(10, 8, 0);
  Game& game = bench->game();
  EventSceneSequence1 seq;
  const auto drawn = [&] {
    std::int32_t phase = 1;
    EXPECT_TRUE(seq.DrawActors(game.actors, 0, 0, 25600, 0, phase));
    ScreenTable.EndScene(ScreenHandles.screen);
    return bench->BackChecksum(kSeq1View);
  };
  seq.Start(0);
  const std::uint64_t first = drawn();
  const void* bottom = ArenaBottom();
  game.LoadPicture(1, 0x601F);
  ASSERT_EQ(game.layerPictures[1], 0x601F);
  seq.Start(256);
  EXPECT_EQ(game.layerPictures[1], EventSceneSequence1::kPictureFile);
  EXPECT_EQ(ArenaBottom(), bottom);
  EXPECT_EQ(drawn(), first);
}

// A frame without triangles would hand the actors to a flush that draws nothing, so the map
// keeps drawing them.
TEST(Seq1Run, ATrackWithoutNodesLeavesTheActorsToTheMap) {
  Seq1Data data;
  data.trackA = qrvtools::TrackSpec{};
  data.trackA.frameCount = 100;
  auto bench = MakeSeq1Bench(data);
  EventSceneSequence1 seq;
  seq.Start(0);
  std::int32_t phase = 1;
  EXPECT_FALSE(seq.DrawActors(bench->game().actors, 0, 0, 25600, 0, phase));
  EXPECT_EQ(phase, 1) << "the run goes on";
}

}  // namespace

namespace {

// Values out of range in the files (a vertex that is not a number, a key far beyond the float
// range once scaled) leave out the faces and rings they touch; the rest still draws.
TEST(Seq1BadData, CoordinatesThatAreNotNumbersLeaveOutTheirFacesAndRings) {
  qrvtools::MeshSpec cube = qrvtools::ScaledMesh(qrvtools::CubeMesh(), 8.0f);
  cube.vertices[0].x = std::nanf("");
  Seq1Data data;
  data.meshA = qrvtools::BuildMesh(cube);
  data.meshB = data.meshA;
  data.trackA = qrvtools::TrackSpec{};
  data.trackA.frameCount = 100;
  const std::vector<qrvtools::TrackKeySpec> far = {
      {0, qrvtools::NodeValues(0, 0, 0), true},
      {50, qrvtools::NodeValues(0, 0, 0), true},
      {100, qrvtools::NodeValues(3e38f, 3e38f, 0, 0, 0, 0, 1e30f, 1e30f, 1e30f), true}};
  data.trackA.AddNode(far);
  data.trackB = qrvtools::TrackSpec{};
  data.trackB.frameCount = 100;
  const std::vector<qrvtools::TrackKeySpec> growing = {
      {0, qrvtools::NodeValues(0, 0, 0), true},
      {50, qrvtools::NodeValues(0, 0, 0), true},
      {100, qrvtools::NodeValues(0, 0, 0, 0, 0, 0, 1e30f, 1e30f, 1e30f), true}};
  data.trackB.AddNode(growing);
  auto bench = MakeSeq1Bench(data);
  EventSceneSequence1 seq;
  seq.Start(0);
  // Vertex 0 is a corner of three faces of six.
  Seq1Batch early;
  seq.AddGeometry(early.batch, Seq1ElapsedFor(10.0f, 100));
  EXPECT_EQ(early.batch.usedTriangles, 3 * 2 + 7 * 16);
  EXPECT_TRUE(Seq1AllFinite(early.batch));
  for (const float t : {60.0f, 80.0f, 99.9f}) {
    Seq1Batch late;
    seq.AddGeometry(late.batch, Seq1ElapsedFor(t, 100));
    EXPECT_TRUE(Seq1AllFinite(late.batch)) << t;
    // The two scales overflow every corner of the mesh; the tube is still whole.
    EXPECT_EQ(late.batch.usedTriangles, 16 * 16) << t;
  }
}

}  // namespace
