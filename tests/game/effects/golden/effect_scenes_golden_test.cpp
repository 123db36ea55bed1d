// Recorded effect scenes: the sample's maps with their effects played for 180 frames on the fake
// clock with a seeded generator, each frame through the game's own frame step (clock, actors,
// camera, map and effect passes, present), and the view in the back buffer summed every frame. The
// sums of each run are kept in tests/golden/effects/<scene>-<565|555>-<device|software>.sums, one
// frame a line; QRV_UPDATE_GOLDEN=1 rewrites them. QRV_DUMP_FRAMES=<folder> writes every 30th frame
// of each run there as an image, to look at.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "game/effects/tiles/tile_animation.h"
#include "tests/game/effects/golden/recorded_scene.h"

namespace recordedscene::effectscenes1 {
namespace {

constexpr int kFrames = 180;

// The cave (a sorted tile map) with the sample's effect entries, the leader walking along its
// lower passage.
SceneSetUp OnTheCave() {
  SceneSetUp scene;
  scene.options.effectEntries = SampleEffectEntries();
  scene.options.sceneKind = 1;
  scene.options.mapSpec = SampleMap("cave").spec;
  scene.scrollCells = RECT{0, 0, 24, 18};
  Line(scene.walk.cells, {4, 13}, {12, 13});
  return scene;
}

// The cave (a sorted tile map) in darkness, lit about the leader and the follower.
SceneSetUp CaveWithLights() {
  SceneSetUp scene = OnTheCave();
  Line(scene.walk.cells, {12, 13}, {12, 5});
  Line(scene.walk.cells, {12, 5}, {6, 5});
  scene.follower = true;
  scene.populate = [](EffectBench& bench) {
    ASSERT_NE(bench.AddEffect(6, LightParams(230)), nullptr);
    // The sample's weather mask over the cave's pool and the empty cells past its walls.
    ASSERT_NE(bench.AddEffect(23), nullptr);
  };
  return scene;
}

// A sky over a sorted tile map: the cloud layer's backdrop scrolling up from thirty tiles in
// and its bank over the lower view, with no light map.
SceneSetUp SkyWithClouds() {
  SceneSetUp scene = OnTheCave();
  scene.populate = [](EffectBench& bench) { ASSERT_NE(bench.AddEffect(20), nullptr); };
  scene.scripts = [](EffectBench& bench, int frame) {
    if (frame == 0) {
      bench.SendMessage(273, 0);
      bench.SendMessage(272, 4096 * 30);
    } else if (frame == 1) {
      bench.SendMessage(272, 256);
    } else if (frame == 120) {
      // The second start schedules the fade-out.
      bench.SendMessage(273, 0);
    }
  };
  return scene;
}

// The town (the layered map) with the pond's animation drawn as the view's own picture and the
// light map over it, which only the device path draws on a layered map.
SceneSetUp TownWithPondAndLight(std::shared_ptr<LayeredMapFiles> files) {
  SceneSetUp scene;
  scene.options.effectEntries = SampleEffectEntries();
  scene.options.sceneKind = 0;
  scene.scrollCells = RECT{0, 0, 40, 30};
  std::vector<POINT> way;
  // Across the view while the camera stays at the corner, then down, where it follows.
  Line(way, {4, 8}, {14, 8});
  Line(way, {14, 8}, {14, 18});
  scene.walk.cells = way;
  scene.follower = true;
  scene.populate = [files](EffectBench& bench) {
    LoadLayeredMap(bench, *files, SampleMap("town"));
    // The pond (file 0x6021, parameter 0) at six pictures a second; the script arms the
    // animation before the scene's Prepare.
    SceneEffectParams pond{};
    pond.value[0] = 0;
    pond.value[1] = 6;
    ASSERT_NE(bench.AddEffect(15, pond), nullptr);
    EXPECT_FALSE(bench.SendMessage(TileAnimationEffect::kArmMessage));
    ASSERT_NE(bench.AddEffect(6, LightParams(200)), nullptr);
  };
  return scene;
}

const std::vector<SceneRow>& Scenes() {
  static const std::vector<SceneRow> rows = {
      {"cave-light-weather", [] { return CaveWithLights(); }},
      {"town-pond-light", [] { return TownWithPondAndLight(std::make_shared<LayeredMapFiles>()); }},
      {"sky-cloud", [] { return SkyWithClouds(); }},
  };
  return rows;
}

std::string RunName(const char* scene, bool rgb565, bool device) {
  return std::string(scene) + (rgb565 ? "-565" : "-555") + (device ? "-device" : "-software");
}

// The row's set-up on the screen the run asks for.
SceneSetUp OnScreen(const SceneRow& row, bool rgb565, bool device) {
  SceneSetUp scene = row.make();
  scene.options.rgb565 = rgb565;
  scene.options.enable3D = device;
  return scene;
}

class EffectScenesGolden : public ::testing::TestWithParam<std::tuple<int, bool, bool>> {};

TEST_P(EffectScenesGolden, FrameSumsMatchTheRecordedRun) {
  const auto [index, rgb565, device] = GetParam();
  const SceneRow& row = Scenes()[static_cast<std::size_t>(index)];
  CheckRecordedRun(RunName(row.name, rgb565, device), OnScreen(row, rgb565, device), kFrames);
}

INSTANTIATE_TEST_SUITE_P(Runs, EffectScenesGolden,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(Scenes().size())),
                                            ::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool, bool>>& info) {
                           return TestName(RunName(
                               Scenes()[static_cast<std::size_t>(std::get<0>(info.param))].name,
                               std::get<1>(info.param), std::get<2>(info.param)));
                         });

// The same run twice in one process gives the same frames: nothing the run reads is left over
// from the run before it (generator, clock, pools).
TEST(EffectScenesDeterminism, ARunRepeatedGivesTheSameSums) {
  for (const SceneRow& row : Scenes()) {
    SCOPED_TRACE(row.name);
    const std::vector<std::uint64_t> first = Play(OnScreen(row, true, true), 40);
    const std::vector<std::uint64_t> second = Play(OnScreen(row, true, true), 40);
    EXPECT_EQ(first, second);
  }
}

}  // namespace
}  // namespace recordedscene::effectscenes1
