#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/resource_writers/event_scene_fuzz_input.h"
#include "tools/resource_writers/mesh_text.h"
#include "tools/resource_writers/mesh_track_commands.h"
#include "tools/resource_writers/mesh_track_fuzz_input.h"
#include "tools/resource_writers/mesh_writer.h"
#include "tools/resource_writers/track_text.h"
#include "tools/resource_writers/track_writer.h"

// A named namespace: the folder's tests are built as one unity file.
namespace mesh_track_writers_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using qrvtools::NodeValues;
using qrvtools::TrackKeySpec;

// Little-endian bytes of 32-bit words (floats given by their bits).
Bytes Words(std::initializer_list<std::uint32_t> words) {
  Bytes out;
  for (const std::uint32_t w : words) {
    for (int shift = 0; shift < 32; shift += 8)
      out.push_back(static_cast<std::uint8_t>(w >> shift));
  }
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

constexpr std::uint32_t kOne = 0x3F800000, kMinusOne = 0xBF800000;
constexpr std::uint32_t kRoot = 0x3F13CD3A, kMinusRoot = 0xBF13CD3A;  // ±1/sqrt(3)

TEST(MeshWriter, WritesATetrahedronByteForByte) {
  const Bytes expected = Concat({
      Words({4, 12, 4, 0}),
      Words({kOne, kOne, kOne, kOne, kMinusOne, kMinusOne, kMinusOne, kOne, kMinusOne, kMinusOne,
             kMinusOne, kOne}),
      Words({0, 3, 1, 0, 1, 2, 0, 2, 3, 1, 3, 2}),
      Words({0, 3, 0, kRoot, kMinusRoot, kRoot}),
      Words({3, 3, 0, kRoot, kRoot, kMinusRoot}),
      Words({6, 3, 0, kMinusRoot, kRoot, kRoot}),
      Words({9, 3, 0, kMinusRoot, kMinusRoot, kMinusRoot}),
      Bytes{200, 200, 200, 0},
      Words({kOne, 0x3F000000}),
  });
  EXPECT_EQ(qrvtools::BuildMesh(qrvtools::TetrahedronMesh()), expected);
}

TEST(MeshWriter, StatedCountsAndTheHeaderWordReplaceTheTables) {
  qrvtools::MeshSpec spec = qrvtools::TetrahedronMesh();
  spec.vertexCount = -1;
  spec.indexCount = 0x7FFFFFFF;
  spec.faceCount = 5;
  spec.word12 = 0x12345678;
  const Bytes bytes = qrvtools::BuildMesh(spec);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16),
            Words({0xFFFFFFFF, 0x7FFFFFFF, 5, 0x12345678}));
  EXPECT_EQ(bytes.size(), qrvtools::BuildMesh(qrvtools::TetrahedronMesh()).size());
}

TEST(TrackWriter, WritesATwoKeyTrackByteForByte) {
  qrvtools::TrackSpec spec;
  spec.frameCount = 60;
  EXPECT_EQ(spec.AddValue(2.5f), 1);
  EXPECT_EQ(
      spec.AddChannel(
          std::vector<TrackKeySpec>{{0, {1.0f}, false, 0.5f, -0.25f, 0}, {256, {3.0f}, true}}, 1),
      0);
  spec.SetCameraTail(std::vector<TrackKeySpec>{{0, NodeValues(0, -10, 0)}}, 0,
                     static_cast<float>(std::numbers::pi / 2));
  spec.nodes.push_back({{9, 3, 2, 1}, 7, 256, -1});
  const Bytes expected = Concat({
      Words({60, 12, 3, 1, 1, 0}), Words({0x40200000, kOne, 0x40400000}),
      Words({0, 0xC1200000, 0, 0, 0, 0, kOne, kOne, kOne}), Words({0, 0}),
      Words({0x3F000000, 0xBE800000, 0}),                 // key 0: curved, tension and continuity
      Words({256}), Bytes{1, 0, 0, 0}, Words({0, 0, 0}),  // key 1: linear
      Words({0, 0, 0, 0, 0}),                             // the camera's key
      Words({1, 1, 0, 2}),                                // the channel
      Words({9, 3, 2, 1, 7, 256, 0xFFFFFFFF}),            // the node
      Words({9, 3, 2, 1, 0, 0, 0x3FC90FDB}),              // the camera, its angle at 24
  });
  EXPECT_EQ(qrvtools::BuildTrack(spec), expected);
}

TEST(TrackWriter, RefusesKeysWithTheWrongNumberOfValues) {
  qrvtools::TrackSpec spec;
  EXPECT_THROW(spec.AddChannel(std::vector<TrackKeySpec>{{0, {1, 2}}}, 3), std::invalid_argument);
  EXPECT_THROW(spec.AddNode(std::vector<TrackKeySpec>{{0, {1, 2, 3}}}), std::invalid_argument);
  EXPECT_THROW(spec.AddChannel(std::vector<TrackKeySpec>{}, 0), std::invalid_argument);
}

struct Vec {
  double x, y, z;
};

Vec At(const qrvtools::MeshSpec& mesh, std::int32_t index) {
  const qrvtools::MeshVertexFields& v = mesh.vertices.at(static_cast<std::size_t>(index));
  return {v.x, v.y, v.z};
}

// Counts; faces one after the other over the index list, each with 3 or more corners inside
// the vertices and a unit normal; closed solids wound outward with every edge shared by two
// faces in opposite directions, flat ones facing +z.
TEST(MeshPresets, AreWellFormedAndWoundOutward) {
  const struct {
    const char* name;
    qrvtools::MeshSpec mesh;
    std::size_t vertices, faces;
    bool closed;
  } cases[] = {
      {"tetrahedron", qrvtools::TetrahedronMesh(), 4, 4, true},
      {"cube", qrvtools::CubeMesh(), 8, 6, true},
      {"grid 4x3", qrvtools::QuadGridMesh(4, 3, 2.0f), 20, 12, false},
      {"grid 1x1", qrvtools::QuadGridMesh(1, 1), 4, 1, false},
      {"sphere 8", qrvtools::SphereMesh(8), 6, 8, true},
      {"sphere 100", qrvtools::SphereMesh(100), 2 + 6 * 14, 98, true},
      {"sphere 748", qrvtools::SphereMesh(748), 2 + 18 * 38, 722, true},
      {"fan 3", qrvtools::FanMesh(3), 4, 3, false},
      {"fan 12", qrvtools::FanMesh(12), 13, 12, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qrvtools::MeshSpec& mesh = c.mesh;
    EXPECT_EQ(mesh.vertices.size(), c.vertices);
    ASSERT_EQ(mesh.faces.size(), c.faces);
    ASSERT_EQ(mesh.materials.size(), 1u);
    std::map<std::pair<std::int32_t, std::int32_t>, int> edges;
    std::int32_t next = 0;
    for (const qrvtools::MeshFaceFields& face : mesh.faces) {
      EXPECT_EQ(face.firstIndex, next);
      EXPECT_GE(face.cornerCount, 3);
      EXPECT_EQ(face.material, 0);
      next += face.cornerCount;
      ASSERT_LE(static_cast<std::size_t>(next), mesh.indices.size());
      Vec centroid{0, 0, 0};
      for (std::int32_t k = 0; k < face.cornerCount; ++k) {
        const std::int32_t a = mesh.indices[static_cast<std::size_t>(face.firstIndex + k)];
        const std::int32_t b =
            mesh.indices[static_cast<std::size_t>(face.firstIndex + (k + 1) % face.cornerCount)];
        ASSERT_GE(a, 0);
        ASSERT_LT(static_cast<std::size_t>(a), mesh.vertices.size());
        ++edges[{a, b}];
        centroid = {centroid.x + At(mesh, a).x, centroid.y + At(mesh, a).y,
                    centroid.z + At(mesh, a).z};
      }
      EXPECT_NEAR(std::hypot(face.nx, face.ny, face.nz), 1.0, 1e-6);
      if (c.closed) {
        EXPECT_GT(face.nx * centroid.x + face.ny * centroid.y + face.nz * centroid.z, 0);
      } else {
        EXPECT_EQ(face.nz, 1.0f);
      }
    }
    EXPECT_EQ(static_cast<std::size_t>(next), mesh.indices.size());
    if (c.closed) {
      for (const auto& [edge, count] : edges) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
      }
    }
  }
}

TEST(MeshPresets, SphereVerticesLieOnTheUnitSphereAndBadSizesAreRefused) {
  for (const qrvtools::MeshVertexFields& v : qrvtools::SphereMesh(200).vertices) {
    EXPECT_NEAR(std::hypot(v.x, v.y, v.z), 1.0, 1e-6);
  }
  EXPECT_THROW(qrvtools::SphereMesh(7), std::invalid_argument);
  EXPECT_THROW(qrvtools::FanMesh(2), std::invalid_argument);
  EXPECT_THROW(qrvtools::QuadGridMesh(0, 3), std::invalid_argument);
  EXPECT_THROW(qrvtools::QuadGridMesh(3, 1025), std::invalid_argument);
}

qrvtools::TrackSpec FlightTrack() {
  qrvtools::TrackSpec track;
  track.frameCount = 120;
  track.AddValue(-0.0f);
  track.AddChannel(std::vector<TrackKeySpec>{{0, {0, 1}, false, 0.5f, -0.5f, 0.25f},
                                             {512, {4, 1e-30f}},
                                             {1024, {2, 3.14159274f}, true}},
                   2);
  track.AddNode(std::vector<TrackKeySpec>{{0, NodeValues(-50, 0, 0, 0, 0.5f, 0)},
                                          {15360, NodeValues(50, 20, 0, 1, 0, 3, 2, 2, 2)}},
                256);
  track.SetCameraTail(std::vector<TrackKeySpec>{{0, NodeValues(0, -100, 0)}}, 0, 1.2f);
  return track;
}

TEST(MeshText, RawFormRoundTripsByteForByte) {
  qrvtools::MeshSpec lying = qrvtools::CubeMesh({1, 2, 3, 4, 1.5f, -0.0f});
  lying.word12 = -7;
  lying.vertexCount = 99;
  lying.faces[1].firstIndex = 40;
  lying.vertices[0].x = INFINITY;
  const struct {
    const char* name;
    qrvtools::MeshSpec mesh;
  } cases[] = {{"tetrahedron", qrvtools::TetrahedronMesh()},
               {"sphere", qrvtools::SphereMesh(300)},
               {"grid", qrvtools::QuadGridMesh(5, 2, 0.1f)},
               {"fan", qrvtools::FanMesh(7)},
               {"lying cube", lying},
               {"empty", qrvtools::MeshSpec{}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qrvtools::BuildMesh(qrvtools::ParseMeshText(qrvtools::MeshText(c.mesh))),
              qrvtools::BuildMesh(c.mesh));
  }
}

TEST(TrackText, RawFormRoundTripsByteForByte) {
  qrvtools::TrackSpec lying = FlightTrack();
  lying.keyCount = -3;
  lying.word20 = 0x55;
  lying.nodes[0].word24 = -1;
  lying.channels[0].keyCount = 1000;
  lying.tail.push_back(0xFF);
  lying.keys[1].unused[2] = 9;
  const struct {
    const char* name;
    qrvtools::TrackSpec track;
  } cases[] = {{"flight", FlightTrack()}, {"lying", lying}, {"empty", qrvtools::TrackSpec{}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qrvtools::BuildTrack(qrvtools::ParseTrackText(qrvtools::TrackText(c.track))),
              qrvtools::BuildTrack(c.track));
  }
}

TEST(MeshText, HandWrittenFacesAndPresetsEqualTheBuilders) {
  qrvtools::MeshSpec square;
  square.materials.push_back({10, 20, 30, 0, 1.0f, 0.25f});
  square.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  square.AddFace(std::vector<std::int32_t>{0, 1, 2, 3});
  square.AddFace(std::vector<std::int32_t>{0, 3, 2}, 0);
  EXPECT_EQ(qrvtools::BuildMesh(qrvtools::ParseMeshText("# a square and its back\n"
                                                        "material 10 20 30 1 0.25\n"
                                                        "vertex 0 0 0\n"
                                                        "vertex 1 0 0\n"
                                                        "  vertex 1 1 0\n"
                                                        "vertex 0 1 0\n"
                                                        "\n"
                                                        "face 0 0 1 2 3\n"
                                                        "face 0 0 3 2\n")),
            qrvtools::BuildMesh(square));

  // A second preset's vertex, index and material numbers follow the first's.
  const qrvtools::MeshSpec both =
      qrvtools::ParseMeshText("preset tetrahedron\npreset cube\npreset grid 2 2 0.5\n");
  ASSERT_EQ(both.vertices.size(), 4u + 8u + 9u);
  ASSERT_EQ(both.materials.size(), 3u);
  const qrvtools::MeshSpec cube = qrvtools::CubeMesh();
  for (std::size_t f = 0; f < cube.faces.size(); ++f) {
    EXPECT_EQ(both.faces[4 + f].firstIndex, cube.faces[f].firstIndex + 12);
    EXPECT_EQ(both.faces[4 + f].material, 1);
  }
  EXPECT_EQ(both.indices[12], cube.indices[0] + 4);
  EXPECT_EQ(both.faces.back().material, 2);
  EXPECT_EQ(both.vertices.back().x, 0.5f);
}

TEST(TrackText, HandWrittenBlocksEqualTheBuilders) {
  const std::string text =
      "frames 120\n"
      "value -0\n"
      "channel 2\n"
      "  key 0 0 1 tcb 0.5 -0.5 0.25\n"
      "  key 512 4 1e-30\n"
      "  key 1024 2 3.14159274 linear\n"
      "end\n"
      "node 256\n"
      "  key 0 -50 0 0 0 0.5 0 1 1 1\n"
      "  key 15360 50 20 0 1 0 3 2 2 2\n"
      "end\n"
      "camera 0 1.2\n"
      "  key 0 0 -100 0 0 0 0 1 1 1\n"
      "end\n";
  EXPECT_EQ(qrvtools::BuildTrack(qrvtools::ParseTrackText(text)),
            qrvtools::BuildTrack(FlightTrack()));
}

TEST(MeshAndTrackText, RefuseBadLinesNamingThem) {
  const struct {
    bool mesh;
    const char* text;
    const char* message;
  } cases[] = {
      {true, "vertex 1 2\n", "line 1: expected 3 numbers"},
      {true, "vertex 1 2 3 4\n", "line 1: unexpected 4"},
      {true, "vertex 1 2 x\n", "line 1: not a number: x"},
      {true, "vertex 1 2 1e99\n", "line 1: 1e99 outside the float range"},
      {true, "\nmaterial 256 0 0 1 1\n", "line 2: 256 outside 0..255"},
      {true, "preset tetrahedron\nface 0 0 1\n", "line 2: a face needs 3 corners"},
      {true, "preset tetrahedron\nface 0 0 1 4\n", "line 2: 4 outside 0..3"},
      {true, "preset dodecahedron\n", "line 1: unknown preset dodecahedron"},
      {true, "preset sphere 7\n", "line 1: a sphere needs a budget of 8"},
      {true, "preset grid 0 1\n", "line 1: 0 outside 1..1024"},
      {true, "preset fan 2\n", "line 1: a fan has 3..4096"},
      {true, "counts 1 2\n", "line 1: expected 3 numbers"},
      {true, "indices 0x100000000\n", "line 1: 0x100000000 outside"},
      {true, "key 0 1\n", "line 1: unknown statement key"},
      {false, "key 0 1\n", "line 1: a key outside a channel"},
      {false, "end\n", "line 1: end without a channel"},
      {false, "channel 2\nkey 0 1\nend\n", "line 2: expected 2 numbers"},
      {false, "channel 1\nkey 0 1 bent\nend\n", "line 2: unexpected bent"},
      {false, "channel 1\nkey 0 1 tcb 1 2\nend\n", "line 2: expected 3 numbers"},
      {false, "channel 0\nend\n", "line 1: 0 outside 1..1024"},
      {false, "node 0\nkey 0 1 2 3\nend\n", "line 2: expected 9 numbers"},
      {false, "channel 1\nkey 0 1\n", "line 2: the block of line 1 has no end"},
      {false, "channel 1\nnode 0\nend\n", "line 2: node inside the block of line 1"},
      {false, "camera 0\nend\n", "line 1: expected 1 numbers"},
      {false, "tail 1 256\n", "line 1: 256 outside 0..255"},
      {false, "key-record 0 2 0 0\n", "line 1: expected 3 numbers"},
      {false, "key-record 0 2 0 0 0 1\n", "line 1: expected 2 numbers"},
      {false, "node-record 9 0 0 1 0 0\n", "line 1: expected 7 numbers"},
      {false, "preset cube\n", "line 1: unknown statement preset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      if (c.mesh) {
        qrvtools::ParseMeshText(c.text);
      } else {
        qrvtools::ParseTrackText(c.text);
      }
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

std::string WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
  return path;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MeshTrackWriterCommands, WriteTheEntryOrReportWhyNot) {
  qrvtest::TempFolder folder;
  const std::string dir = folder.Path();
  const std::string mesh = WriteFile(dir + "/mesh.txt", "preset cube\nheader 3\n");
  const std::string track = WriteFile(dir + "/track.txt", "frames 9\nchannel 1\nkey 0 1\nend\n");
  const std::string bad = WriteFile(dir + "/bad.txt", "frames 9\nwobble\n");
  // The arguments are views: the strings they name must outlive the calls.
  const std::string meshOut = dir + "/mesh.bin", trackOut = dir + "/track.bin",
                    badOut = dir + "/bad.bin", missing = dir + "/missing.txt",
                    unwritable = dir + "/no/such/folder/x.bin";
  std::ostringstream errors;
  const std::vector<std::string_view> meshArgs{mesh, meshOut};
  EXPECT_EQ(qrvtools::RunMeshWriter(meshArgs, errors), 0) << errors.str();
  qrvtools::MeshSpec cube = qrvtools::CubeMesh();
  cube.word12 = 3;
  EXPECT_EQ(ReadFile(meshOut), qrvtools::BuildMesh(cube));
  const std::vector<std::string_view> trackArgs{track, trackOut};
  EXPECT_EQ(qrvtools::RunTrackWriter(trackArgs, errors), 0) << errors.str();
  EXPECT_EQ(ReadFile(trackOut),
            qrvtools::BuildTrack(qrvtools::ParseTrackText("frames 9\nchannel 1\nkey 0 1\nend\n")));

  const struct {
    bool mesh;
    std::vector<std::string_view> args;
    int code;
    const char* message;
  } failures[] = {
      {true, {mesh}, 2, "usage: qrvmeshwriter"},
      {false, {track, "a", "b"}, 2, "usage: qrvtrackwriter"},
      {false, {bad, badOut}, 1, "bad.txt: line 2: unknown statement wobble"},
      {true, {track, badOut}, 1, "line 1: unknown statement frames"},
      {true, {missing, meshOut}, 1, "cannot read"},
      {true, {mesh, unwritable}, 1, "cannot write"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.message);
    std::ostringstream why;
    EXPECT_EQ(f.mesh ? qrvtools::RunMeshWriter(f.args, why) : qrvtools::RunTrackWriter(f.args, why),
              f.code);
    EXPECT_NE(why.str().find(f.message), std::string::npos) << why.str();
  }
  EXPECT_FALSE(std::filesystem::exists(badOut));
}

TEST(MeshTrackFuzzInput, SplitsAtTheStatedLengthAndCutsALongOne) {
  const Bytes mesh{1, 2, 3};
  const Bytes track{4, 5};
  const Bytes input = qrvtools::BuildMeshTrackFuzzInput(mesh, track);
  EXPECT_EQ(input, (Bytes{3, 0, 0, 0, 1, 2, 3, 4, 5}));
  const qrvtools::MeshTrackFuzzInput split = qrvtools::SplitMeshTrackFuzzInput(input);
  EXPECT_EQ(Bytes(split.mesh.begin(), split.mesh.end()), mesh);
  EXPECT_EQ(Bytes(split.track.begin(), split.track.end()), track);
  const Bytes lying{0xFF, 0xFF, 0xFF, 0xFF, 7, 8};
  const qrvtools::MeshTrackFuzzInput cut = qrvtools::SplitMeshTrackFuzzInput(lying);
  EXPECT_EQ(cut.mesh.size(), 2u);
  EXPECT_TRUE(cut.track.empty());
  EXPECT_TRUE(qrvtools::SplitMeshTrackFuzzInput(Bytes{1, 0, 0}).mesh.empty());
}

TEST(MeshTrackFuzzSeeds, HoldThePresetsAndStayShort) {
  qrvtest::TempFolder temp;
  std::ostringstream errors;
  ASSERT_EQ(qrvtools::RunSeedWriter("mesh_track", temp.Path(), errors), 0) << errors.str();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
    ++files;
    EXPECT_LE(entry.file_size(), 8192u) << entry.path();
    const Bytes input = ReadFile(entry.path().string());
    const qrvtools::MeshTrackFuzzInput split = qrvtools::SplitMeshTrackFuzzInput(input);
    EXPECT_GE(split.mesh.size(), 16u) << entry.path();
    EXPECT_GE(split.track.size(), 24u) << entry.path();
  }
  EXPECT_GE(files, 10);
  const Bytes cube = ReadFile(temp.Path() + "/cube");
  const qrvtools::MeshTrackFuzzInput split = qrvtools::SplitMeshTrackFuzzInput(cube);
  EXPECT_EQ(Bytes(split.mesh.begin(), split.mesh.end()), qrvtools::BuildMesh(qrvtools::CubeMesh()));
}

TEST(EventSceneFuzzInput, FrameBitsGiveTheFramesAskedOrOneMoreAndLeaveTheOtherFlags) {
  for (int frames = 1; frames <= 47; ++frames) {
    const std::uint8_t bits = qrvtools::EventSceneFrameBits(frames);
    EXPECT_EQ(bits & 7, 0) << frames;
    const int got = qrvtools::EventSceneFrames(static_cast<std::uint8_t>(bits | 5));
    EXPECT_GE(got, frames);
    EXPECT_LE(got, frames + 1);
  }
  EXPECT_EQ(qrvtools::EventSceneFrames(0), 1);
  EXPECT_EQ(qrvtools::EventSceneFrames(0xFF), 47);
}

// Each seed's frames carry its sequence past the scene's longest run, or are all there are.
TEST(EventSceneFuzzSeeds, RunFramesEnoughForTheirStep) {
  qrvtest::TempFolder temp;
  std::ostringstream errors;
  ASSERT_EQ(qrvtools::RunSeedWriter("event_scene", temp.Path(), errors), 0) << errors.str();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
    ++files;
    const Bytes input = ReadFile(entry.path().string());
    const qrvtools::EventSceneFuzzInput split = qrvtools::SplitEventSceneFuzzInput(input);
    const int frames = qrvtools::EventSceneFrames(split.flags);
    const int perFrame = 256 * (1 + split.step % 64);
    EXPECT_TRUE(frames == 47 || frames * perFrame >= 110'000) << entry.path();
  }
  EXPECT_GE(files, 10);
}

}  // namespace
}  // namespace mesh_track_writers_test
