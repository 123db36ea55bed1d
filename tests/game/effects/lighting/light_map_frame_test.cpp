// The light map in whole frames on the effect bench: made by the factory, prepared as a scene
// load does, drawn through the map's passes on both paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/lighting/light_map.h"
#include "tests/support/effect_bench.h"

namespace {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

constexpr RECT kFrameView{16, 16, 528, 336};

// Black darkness at `ambient`, factors 256.
SceneEffectParams DarkParams(std::int32_t ambient) {
  SceneEffectParams params{};
  params.value[3] = ambient;
  for (int i = 4; i < 8; ++i) params.value[i] = 256;
  return params;
}

EffectBenchOptions Options(std::int32_t sceneKind, bool enable3D) {
  EffectBenchOptions options;
  options.sceneKind = sceneKind;
  options.enable3D = enable3D;
  return options;
}

int LightNodes(EffectBench& bench) {
  int n = 0;
  for (int row = 0; row < 21; ++row) {
    for (int col = 0; col < 33; ++col) {
      for (const qrvtest::BenchNode& node : bench.NodesAt(row, col)) n += node.op == 6;
    }
  }
  return n;
}

int MeshDraws(EffectBench& bench) {
  return static_cast<int>(
      std::count(bench.deviceLog().begin(), bench.deviceLog().end(), "draw 4 748 4158 -> 0"));
}

// The view as the map draws it alone, for the frames below to be compared with.
std::vector<std::uint16_t> PlainView(std::int32_t sceneKind, bool enable3D,
                                     bool withActor = false) {
  EffectBench bench(Options(sceneKind, enable3D));
  if (withActor) bench.AddActor(20, 15, 2);
  bench.StartAndPrepare();
  bench.RunFrames(1);
  return bench.BackPixels(kFrameView);
}

TEST(LightMapFrame, FullDarknessBlackensTheViewOnBothPaths) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "device" : "software");
    EffectBench bench(Options(1, device));
    ASSERT_NE(bench.AddEffect(6, DarkParams(255)), nullptr);
    bench.StartAndPrepare();
    bench.RunFrames(2);
    const std::vector<std::uint16_t> view = bench.BackPixels(kFrameView);
    EXPECT_TRUE(std::all_of(view.begin(), view.end(), [](std::uint16_t p) { return p == 0; }));
    EXPECT_EQ(LightNodes(bench), device ? 0 : 33 * 21);
    EXPECT_EQ(MeshDraws(bench), device ? 2 : 0);
    const std::vector<qrvtest::BenchNode> nodes = bench.NodesAt(4, 7);
    if (!device) {
      ASSERT_FALSE(nodes.empty());
      const qrvtest::BenchNode& last = nodes.back();
      EXPECT_EQ(last.op, 6);
      EXPECT_EQ(last.depth, 4225);
      EXPECT_EQ(std::vector<std::uint8_t>(last.operand.begin(), last.operand.begin() + 4),
                (std::vector<std::uint8_t>{0, 0, 0, 0}));
    }
  }
}

// A leader's light far wider than the view lights every grid point: no node, and the frame is
// the map's own.
// The light map overrides its own slots only: effects before and after it see every pass, and
// in its pass after the map both hear its message 8.
TEST(LightMapFrame, ItsNeighboursSeeEveryPassInOrder) {
  EffectBench bench(Options(1, false));
  std::vector<std::string> log = qrvtest::NeighbourPasses(bench, 6, DarkParams(100));
  const std::vector<std::string> asked = {"before DrawAfterMap", "before Message 8",
                                          "after Message 8", "after DrawAfterMap"};
  EXPECT_NE(std::search(log.begin(), log.end(), asked.begin(), asked.end()), log.end());
  std::erase_if(log, [](const std::string& line) { return line.ends_with("Message 8"); });
  EXPECT_EQ(log, qrvtest::ExpectedNeighbourPasses());
}

TEST(LightMapFrame, ALightOverTheWholeViewLeavesTheMapAsDrawn) {
  const std::vector<std::uint16_t> plain = PlainView(1, false, true);
  EffectBench bench(Options(1, false));
  bench.AddActor(20, 15, 2);
  Actor& leader = *bench.game().actors[0];
  leader.SpotRadius = 20000;
  leader.SpotIntensity = 255;
  ASSERT_NE(bench.AddEffect(6, DarkParams(255)), nullptr);
  bench.StartAndPrepare();
  bench.RunFrames(1);
  EXPECT_EQ(LightNodes(bench), 0);
  EXPECT_EQ(bench.BackPixels(kFrameView), plain);
}

TEST(LightMapFrame, APictureViewOpenDrawsNothing) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "device" : "software");
    EffectBench bench(Options(1, device));
    ASSERT_NE(bench.AddEffect(6, DarkParams(255)), nullptr);
    bench.StartAndPrepare();
    // Opening draws the scene once more, light included, to capture it.
    bench.OpenPictureView();
    bench.deviceLog().clear();
    bench.RunFrames(1);
    EXPECT_EQ(LightNodes(bench), 0);
    EXPECT_EQ(MeshDraws(bench), 0);
  }
}

// Without tile lists the software path has nowhere to put its nodes: the frame is the map's.
TEST(LightMapFrame, OnALayeredMapTheSoftwarePathDrawsNothing) {
  const std::vector<std::uint16_t> plain = PlainView(0, false);
  EffectBench bench(Options(0, false));
  ASSERT_NE(bench.AddEffect(6, DarkParams(255)), nullptr);
  bench.StartAndPrepare();
  bench.RunFrames(1);
  EXPECT_EQ(bench.BackPixels(kFrameView), plain);
  EXPECT_EQ(MeshDraws(bench), 0);
}

// Script command 125 after the scene's Prepare: the light map never gets its grid.
TEST(LightMapFrame, AddedAfterPrepareItDrawsNothing) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "device" : "software");
    const std::vector<std::uint16_t> plain = PlainView(1, device);
    EffectBench bench(Options(1, device));
    bench.StartAndPrepare();
    ASSERT_NE(bench.AddEffect(6, DarkParams(255)), nullptr);
    bench.RunFrames(2);
    EXPECT_EQ(bench.SendMessage(8, 0x1000, 0x2000, 0x3000, 0x4000), true);
    EXPECT_EQ(LightNodes(bench), 0);
    EXPECT_EQ(MeshDraws(bench), 0);
    EXPECT_EQ(bench.BackPixels(kFrameView), plain);
  }
}

// Each frame asks the effects after it for their lights: message 8 with the view's origin and
// the light map as payload (tile-rounded on the software path).
TEST(LightMapFrame, EveryFrameBroadcastsMessageEight) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "device" : "software");
    EffectBenchOptions options = Options(1, device);
    options.scrollX = 37;
    options.scrollY = 21;
    EffectBench bench(options);
    ASSERT_NE(bench.AddEffect(6, DarkParams(100)), nullptr);
    qrvtest::MessageSpy& spy = bench.AddMessageSpy();
    bench.StartAndPrepare();
    bench.RunFrames(2);
    const std::string line = device ? "8 0 37 21 0 payload" : "8 0 32 16 0 payload";
    EXPECT_EQ(spy.log, (std::vector<std::string>{line, line}));
  }
}

// A script's message 8 carries words only: the light map passes it on and writes nothing.
TEST(LightMapFrame, AScriptsMessageEightPassesOn) {
  EffectBench bench(Options(1, false));
  ASSERT_NE(bench.AddEffect(6, DarkParams(100)), nullptr);
  qrvtest::MessageSpy& spy = bench.AddMessageSpy();
  bench.StartAndPrepare();
  std::int32_t word0 = 0;
  EXPECT_TRUE(bench.SendMessage(8, 0x7FFF1000, 0x7FFF2000, 3, 4, &word0));
  EXPECT_EQ(word0, 0x7FFF1000);
  EXPECT_EQ(spy.log, (std::vector<std::string>{"8 2147422208 2147426304 3 4"}));
}

}  // namespace
