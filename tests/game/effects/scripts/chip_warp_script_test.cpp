// The distorted map-chip tiles (types 1, 24, 4 and 28) placed by a map's effect lines and by
// AddEffect, driven by a scene's scripts: message 270 moves the waves of 1 and 24, the paired
// types find their partners along the list, and a script's pairing words pair nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/effects/tiles/chip_replace_effect.h"
#include "game/effects/tiles/chip_warp_effect.h"
#include "game/effects/tiles/chip_warp_linked_effect.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tests/game/effects/scripts/effect_script_scene.h"

namespace effectscripts {
namespace {

using ChipWarpScript = EffectScriptScene;

// Water with flag 0x40 on the rows the view shows, plain ground elsewhere.
std::string WarpScriptMap(const std::string& effects) {
  return PlainMap("rect 0 0 40 30 5#0x40\n" + effects);
}

TEST_F(ChipWarpScript, TheMapsLinesMakeAllFourAndMessage270MovesTheWavesOfOneAndTwentyFour) {
  Enter(WarpScriptMap(EffectLine(1, {0, 256, 0, 3, 2, 1, 1, 30, 20}) + EffectLine(24, {0, 0, 64}) +
                      EffectLine(4, {7, 0, 0, 0, 0, 0, 0, 0, 0, 1, 8}) +
                      EffectLine(28, {1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 8, 0})),
        "init: StartMapEffects\n Return\n"
        "move: SendEffectMessage 270, -131072, 65536, 0, 0\n Return\n"
        "moveWork: SetWork 9, [5 =]\n SetWork 10, [6 =]\n"
        " SendEffectMessageWork 270, 9, 10, 0, 0\n Return\n",
        {"move", "moveWork"});
  ASSERT_EQ(effectCount(), 4);
  auto* water = dynamic_cast<ChipWarpEffect*>(effect(0));
  auto* overlay = dynamic_cast<ChipWarpEffect*>(effect(1));
  auto* linked = dynamic_cast<ChipWarpLinkedEffect*>(effect(2));
  auto* replace = dynamic_cast<ChipReplaceEffect*>(effect(3));
  ASSERT_NE(water, nullptr);
  ASSERT_NE(overlay, nullptr);
  ASSERT_NE(linked, nullptr);
  ASSERT_NE(replace, nullptr);
  EXPECT_EQ(water->Overlay(), 0);
  EXPECT_EQ(overlay->Overlay(), 1);
  EXPECT_TRUE(water->Ready());
  EXPECT_TRUE(overlay->Ready());
  EXPECT_TRUE(linked->Ready());
  EXPECT_TRUE(replace->Ready());
  EXPECT_EQ(replace->CellMask(), 0x40u);
  EXPECT_EQ(linked->Period(), 8);
  // Key 0: type 1's picture is the map's water; type 4 (key 7) keeps the one already there.
  ASSERT_NE(bench().sorted(), nullptr);
  EXPECT_EQ(bench().sorted()->waterBase, water->Warped());
  bench().RunFrames(4);

  // 270 reaches both warp effects; the broadcast leaves word 0 in the result register.
  EXPECT_EQ(RunScript(0), -131'072);
  EXPECT_EQ(water->OffsetX(), -131'072);
  EXPECT_EQ(water->OffsetY(), 65'536);
  EXPECT_EQ(overlay->OffsetX(), -131'072);
  EXPECT_EQ(overlay->OffsetY(), 65'536);
  EXPECT_EQ(RunScript(1), 5);
  EXPECT_EQ(water->OffsetX(), 5);
  EXPECT_EQ(overlay->OffsetY(), 6);
  bench().RunFrames(4);

  // At clock 0 type 24's waves stand still, so its picture is the source moved by the offsets:
  // pixel (0, 0) comes from column 2 of row 63.
  RunScript(0);
  game().frameCounterB = 0;
  overlay->DrawBeforeMap();
  EXPECT_EQ(overlay->Warped()[0], overlay->Source()[63 * 64 + 2]);
}

TEST_F(ChipWarpScript, PairsFormAlongTheListBesideATypeOneEffect) {
  Enter(WarpScriptMap(EffectLine(1) + EffectLine(28, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}) +
                      EffectLine(28, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4}) +
                      EffectLine(4, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}) +
                      EffectLine(4, {3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4})),
        "init: StartMapEffects\n Return\n"
        "ask: SendEffectMessage 7, 3, 3, 0, 0\n SendEffectMessage 12, 64, 64, 0, 0\n Return\n",
        {"ask"});
  ASSERT_EQ(effectCount(), 5);
  auto* water = dynamic_cast<ChipWarpEffect*>(effect(0));
  auto* follower = dynamic_cast<ChipReplaceEffect*>(effect(1));
  auto* replace = dynamic_cast<ChipReplaceEffect*>(effect(2));
  auto* firstLinked = dynamic_cast<ChipWarpLinkedEffect*>(effect(3));
  auto* linked = dynamic_cast<ChipWarpLinkedEffect*>(effect(4));
  ASSERT_NE(water, nullptr);
  ASSERT_NE(follower, nullptr);
  ASSERT_NE(replace, nullptr);
  ASSERT_NE(firstLinked, nullptr);
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(follower->Follower(), 1);
  EXPECT_EQ(replace->Partner(), follower->Warped());
  EXPECT_EQ(linked->Partner(), firstLinked->Warped());
  EXPECT_EQ(firstLinked->Partner(), nullptr);
  EXPECT_EQ(bench().sorted()->waterBase, water->Warped());
  bench().RunFrames(10);
  // The flagged water shows the cross-fade in front of the map's own water of type 1.
  const SortedTileMap& tiles = *bench().sorted();
  const std::int32_t x = tiles.scrollX / 16;
  const std::int32_t y = tiles.scrollY / 16 + 1;
  ASSERT_LT(x, 40);
  ASSERT_LT(y, 30);
  const std::vector<qrvtest::BenchNode> nodes = bench().NodesAt(1, 0);
  ASSERT_GE(nodes.size(), 2u);
  const void* shown = nullptr;
  std::memcpy(&shown, nodes[0].operand.data() + 8, sizeof shown);
  EXPECT_EQ(nodes[0].op, 20);
  EXPECT_EQ(shown, replace->Blend() + ((y % 4) * 4 + x % 4) * 256);

  // A script's 7 and 12 carry words only: nobody answers and nothing pairs anew.
  EXPECT_EQ(RunScript(0), 64);
  EXPECT_EQ(firstLinked->Partner(), nullptr);
  EXPECT_EQ(linked->Partner(), firstLinked->Warped());
  EXPECT_EQ(replace->Partner(), follower->Warped());
  bench().RunFrames(2);
}

TEST_F(ChipWarpScript, AddedWithZeroParametersEachTypeRunsWithoutHarm) {
  for (const std::int32_t kind : {1, 0}) {
    SCOPED_TRACE(kind);
    ScriptSceneOptions options;
    options.sceneKind = kind;
    Enter(kind == 0 ? PlainMap(EffectLine(4)) : WarpScriptMap(EffectLine(4)),
          "init: AddEffect 1\n AddEffect 24\n AddEffect 4\n AddEffect 28\n AddEffect 28\n"
          " StartMapEffects\n Return\n"
          "poke: SendEffectMessage 270, 1, 2, 0, 0\n SendEffectMessage 0, 0, 0, 0, 0\n"
          " SendEffectMessage 8, 0, 0, 0, 0\n SendEffectMessage 9, 0, 0, 0, 0\n"
          " SendEffectMessage 10, 0, 0, 0, 0\n Return\n",
          {"poke"}, options);
    ASSERT_EQ(effectCount(), 6);
    for (std::int32_t i = 0; i < 6; ++i) ASSERT_NE(effect(i), nullptr) << i;
    // P10 = 0 becomes a period of one frame; mask index 0 is 0x20, laid under everything.
    auto* linked = dynamic_cast<ChipWarpLinkedEffect*>(effect(2));
    auto* mapLinked = dynamic_cast<ChipWarpLinkedEffect*>(effect(5));
    ASSERT_NE(linked, nullptr);
    ASSERT_NE(mapLinked, nullptr);
    EXPECT_EQ(linked->Period(), 1);
    EXPECT_EQ(mapLinked->Partner(), linked->Warped());
    auto* second28 = dynamic_cast<ChipReplaceEffect*>(effect(4));
    ASSERT_NE(second28, nullptr);
    EXPECT_EQ(second28->CellMask(), 0x20u);
    EXPECT_EQ(second28->DepthKey(), 0);
    bench().RunFrames(60);
    RunScript(0);
    bench().RunFrames(60);
  }
}

}  // namespace
}  // namespace effectscripts
