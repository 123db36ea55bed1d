// A cube flown along a keyframe track for 120 frames on the fake clock, the way the scripted
// scenes move their meshes: the node evaluated at the clock's time each frame, the cube shaded
// from the light ramps and flushed in perspective. The frames' checksums of each layout, on the
// 3-D device and on the software path, are kept in tests/golden/device3d/cube_track_*.sums (one
// checksum a line); QRV_UPDATE_GOLDEN=1 rewrites them. The same sums in the -O0 and -O2 builds
// show that a recorded scene draws the same frames whatever the build.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/data/resource_read.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/mesh3d.h"
#include "game/core/graphics/primitive_batch.h"
#include "game/core/graphics/track3d.h"
#include "host/clock.h"
#include "host/replay.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/support/device3d_fixture.h"
#include "tests/support/golden_image.h"
#include "tools/resource_writers/mesh_writer.h"
#include "tools/resource_writers/track_writer.h"

namespace graphicstest::cubetrack {
namespace {

using qrvtools::NodeValues;
using qrvtools::TrackKeySpec;

constexpr int kFrames = 120;
// 40 frames a second; the track's times count frames.
constexpr std::uint32_t kFrameMs = 25;
constexpr std::uint16_t kBackground555 = 0x0C63;
// One device frame in so many is also drawn by the model and compared (it tests every pixel
// against every triangle).
constexpr int kModelEvery = 8;

// The cube's flight: in from the left, close to the viewer at frame 40 (grown by a third), up
// and away to the right, turning about all three axes; the last segment straight.
std::vector<std::uint8_t> FlightTrack() {
  qrvtools::TrackSpec spec;
  spec.frameCount = kFrames;
  std::vector<TrackKeySpec> keys = {
      {0, NodeValues(-5, -14, 2.5f, 0, 0, 0)},
      {40, NodeValues(-1, -8, -1, 1.2f, 0.6f, 0.3f, 1.3f, 1.3f, 1.3f)},
      {80, NodeValues(3, -11, 2, 2.4f, 1.6f, 0.9f)},
      {120, NodeValues(5.5f, -16, -2, 3.6f, 2.2f, 1.5f), true},
  };
  keys[1].tension = 0.3f;
  keys[2].continuity = -0.4f;
  keys[2].bias = 0.5f;
  spec.AddNode(keys);
  // The camera record: only its field of view (one radian) is read here.
  spec.SetCameraTail(std::vector<TrackKeySpec>{{0, NodeValues(0, 0, 0)}}, 0, 1.0f);
  return qrvtools::BuildTrack(spec);
}

// The smallest rectangle holding every pixel that differs from `background` (right and bottom
// exclusive; empty when none does).
RECT Changed(const std::vector<std::uint16_t>& pixels, std::uint16_t background) {
  RECT box{640, 480, 0, 0};
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (pixels[static_cast<std::size_t>(y) * 640 + x] == background) continue;
      box = {std::min<std::int32_t>(box.left, x), std::min<std::int32_t>(box.top, y),
             std::max<std::int32_t>(box.right, x + 1), std::max<std::int32_t>(box.bottom, y + 1)};
    }
  }
  return box;
}

// The golden list <name>.sums of one run, read before the run so that frames are checked as
// they come and none need be kept: a frame that differs (at most four of them), or when
// updating every 40th, is written as <name>_<frame>.ppm into the working folder to be looked at.
class GoldenSums {
 public:
  GoldenSums(const std::string& name, bool rgb565)
      : name_(name),
        golden_(std::filesystem::path(QRV_GOLDEN_DIR) / "device3d" / (name + ".sums")),
        rgb565_(rgb565) {
    const char* update = std::getenv("QRV_UPDATE_GOLDEN");
    updating_ = update != nullptr && std::string(update) == "1";
    if (updating_) return;
    std::ifstream in(golden_);
    std::string word;
    while (in >> word)
      expected_.push_back(static_cast<std::uint32_t>(std::stoul(word, nullptr, 16)));
  }

  void Add(const std::vector<std::uint16_t>& pixels) {
    const std::size_t f = count_++;
    const std::uint32_t sum = host::Crc32(pixels.data(), pixels.size() * 2);
    char line[16];
    std::snprintf(line, sizeof line, "%08x\n", static_cast<unsigned>(sum));
    list_ += line;
    const bool same = f < expected_.size() && expected_[f] == sum;
    if (!updating_ && !same) differ_ += " " + std::to_string(f);
    if (updating_ ? f % 40 == 0 : !same && written_++ < 4) {
      const qrvtest::Image16 image{pixels.data(), 640, 480, 640, rgb565_};
      std::ofstream(name_ + "_" + std::to_string(f) + ".ppm", std::ios::binary)
          << qrvtest::ToPpm(image);
    }
  }

  // The run against the list (or the list rewritten).
  ::testing::AssertionResult Match() const {
    if (updating_) {
      std::ofstream(golden_) << list_;
      return ::testing::AssertionSuccess();
    }
    if (expected_.size() != count_) {
      return ::testing::AssertionFailure()
             << golden_ << " holds " << expected_.size() << " sums, not " << count_
             << " (QRV_UPDATE_GOLDEN=1 writes it)";
    }
    if (differ_.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "frames differ from " << golden_ << ":" << differ_;
  }

 private:
  std::string name_;
  std::filesystem::path golden_;
  bool rgb565_;
  bool updating_ = false;
  std::vector<std::uint32_t> expected_;
  std::size_t count_ = 0;
  int written_ = 0;
  std::string list_;
  std::string differ_;
};

template <class Layout>
class CubeTrackFrames : public ::testing::Test {
 protected:
  static constexpr bool kRgb565 = qrvtest::Device3DScreen<Layout>::kRgb565;

  void SetUp() override {
    ASSERT_TRUE(screen_.Ready());
    screen_.FillHandles(ScreenHandles);
    savedDirect3D_ = Settings.EnableDirect3D;
    tally_.every = kModelEvery;
    meshBytes_ = qrvtools::BuildMesh(qrvtools::CubeMesh({230, 160, 90, 0, 1.0f, 0.7f}));
    mesh_.Attach(meshBytes_.data(), meshBytes_.size());
    trackBytes_ = FlightTrack();
    track_.Attach(trackBytes_.data(), trackBytes_.size(), kMemoryResource);
    track_.SetParams(512, 320, 1, 100);
    light_ = MeshLight{{0.3f, 0.8f, 0.52f}, diffuse_.data(), specular_.data()};
    Mesh3D::BuildLightRamps(light_, 0.9f, 1.0f, 1.0f, 0.15f, 1.0f, 0.8f, 12.0);
  }
  void TearDown() override {
    Settings.EnableDirect3D = savedDirect3D_;
    ScreenHandles = ScreenHandleSet{};
  }

  // The 120 frames with EnableDirect3D as `device` says, on a clock that starts anew: each
  // frame's sum goes to `sums`; the changed pixels' bounds are returned.
  std::vector<RECT> Fly(bool device, GoldenSums& sums) {
    Settings.EnableDirect3D = device;
    host::FakeClock clock(5000);
    host::ScopedClock scoped(&clock);
    const std::uint16_t background = screen_.FromRgb555(kBackground555);
    const float focal = track_.FocalLength(track_.tail);
    const std::uint32_t start = host::NowMs();
    std::vector<RECT> bounds;
    for (int f = 0; f < kFrames; ++f) {
      screen_.FillBack(background);
      const float time = static_cast<float>(host::NowMs() - start) / kFrameMs;
      DrawCube(time, focal);
      ScreenTable.EndScene(ScreenHandles.screen);
      const std::vector<std::uint16_t> pixels = screen_.Pixels();
      sums.Add(pixels);
      bounds.push_back(Changed(pixels, background));
      host::SleepMs(kFrameMs);
    }
    return bounds;
  }

  void DrawCube(float time, float focal) {
    std::array<BatchVertex, 32> vertices{};
    std::array<BatchTriangle, 16> triangles{};
    PrimitiveBatch batch;
    batch.Reset();
    batch.SetVertexBuffer(vertices.data(), static_cast<std::int32_t>(vertices.size()), 0);
    batch.SetTriangleBuffer(triangles.data(), static_cast<std::int32_t>(triangles.size()), 0);
    batch.list.cullMode = 3;
    batch.offsetX = 320;
    batch.horizonY = 240;
    Vector3 position{};
    Matrix3 scaled{};
    Matrix3 matrix{};
    track_.Evaluate(&position, &scaled, &matrix, 0, time);
    MeshInstance instance{};
    instance.batch = &batch;
    instance.light = &light_;
    instance.translation = position;
    std::copy(scaled.m, scaled.m + 9, instance.vertexMatrix);
    std::copy(matrix.m, matrix.m + 9, instance.normalMatrix);
    mesh_.Transform(&Mesh3D::DrawFace, instance);
    batch.FlushSorted(focal, 1);
  }

  ScreenGlobals globals_;
  qrvtest::ModelCheckedDevice3D::Tally tally_;
  qrvtest::Device3DFactoryScope factory_{qrvtest::ModelCheckedFactory(tally_)};
  qrvtest::Device3DScreen<Layout> screen_{ScreenTable};
  bool savedDirect3D_ = false;
  std::vector<std::uint8_t> meshBytes_;
  std::vector<std::uint8_t> trackBytes_;
  Mesh3D mesh_;
  Track3D track_;
  std::array<RampEntry, kRampEntries> diffuse_{};
  std::array<RampEntry, kRampEntries> specular_{};
  MeshLight light_{};
};
TYPED_TEST_SUITE(CubeTrackFrames, Layouts, LayoutNames);

TYPED_TEST(CubeTrackFrames, BothPathsMatchTheirSums) {
  const std::string layout = TestFixture::kRgb565 ? "565" : "555";
  GoldenSums deviceSums("cube_track_" + layout + "_device", TestFixture::kRgb565);
  GoldenSums softwareSums("cube_track_" + layout + "_software", TestFixture::kRgb565);
  qrvtest::Device3DRecorder recorder;
  const std::vector<RECT> device = this->Fly(true, deviceSums);
  const auto cubeDraws = [&recorder] {
    return std::count(recorder.log.begin(), recorder.log.end(), "draw 4 24 36 -> 0");
  };
  EXPECT_EQ(cubeDraws(), kFrames) << "one list a frame on the device";
  EXPECT_EQ(this->tally_.checked, kFrames / kModelEvery);
  EXPECT_EQ(this->tally_.differing, 0) << this->tally_.first;
  recorder.log.clear();
  const std::vector<RECT> software = this->Fly(false, softwareSums);
  EXPECT_EQ(cubeDraws(), 0) << "the software path leaves the device alone";

  // Both paths draw the same cube in the same place, each frame: the changed pixels' bounds
  // agree to two pixels (the software path rounds corners to whole pixels and has edge rules
  // of its own), and the cube moves.
  for (int f = 0; f < kFrames; ++f) {
    const RECT& a = device[f];
    const RECT& b = software[f];
    ASSERT_LT(a.left, a.right) << "frame " << f << " shows the cube";
    EXPECT_LE(std::abs(a.left - b.left), 2) << "frame " << f;
    EXPECT_LE(std::abs(a.top - b.top), 2) << "frame " << f;
    EXPECT_LE(std::abs(a.right - b.right), 2) << "frame " << f;
    EXPECT_LE(std::abs(a.bottom - b.bottom), 2) << "frame " << f;
  }
  EXPECT_GT(device.back().left - device.front().left, 200) << "flown across the view";

  EXPECT_TRUE(deviceSums.Match());
  EXPECT_TRUE(softwareSums.Match());
}

}  // namespace
}  // namespace graphicstest::cubetrack
