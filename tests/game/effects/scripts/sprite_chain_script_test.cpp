// The sprite chains (type 27) placed by a map's effect line and by AddEffect in scenes the scene
// writer made, released and dropped by the scenes' scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/effects/sprites/sprite_chain_effect.h"
#include "tests/game/effects/scripts/effect_script_scene.h"

namespace effectscripts {
namespace {

using SpriteChainScript = EffectScriptScene;

// The chains hang from x 1344 .. 1712 at the top of the map: a leader at cell (95, 10) puts
// the view over them.
ScriptSceneOptions ChainView() {
  ScriptSceneOptions options;
  options.leaderX = 95;
  options.leaderY = 10;
  return options;
}

bool ChainsFinite(SpriteChainEffect& chains) {
  for (int i = 0; i < SpriteChainEffect::kNodes; ++i) {
    const SpriteChainEffect::Node& n = chains.NodeAt(i);
    if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.vx) ||
        !std::isfinite(n.vy)) {
      return false;
    }
  }
  return true;
}

TEST_F(SpriteChainScript, ChainsFromTheMapAreReleasedAndDroppedByScripts) {
  Enter(PlainMap(EffectLine(27)),
        "init: StartMapEffects\n Return\n"
        "release: SendEffectMessage 275, 0, 2, 0, 0\n"
        " SetWork 4, [1 =]\n SetWork 5, [2 =]\n SendEffectMessageWork 275, 4, 5, 0, 0\n Return\n"
        "drop: SendEffectMessage 275, 1, 3, 0, 0\n Return\n"
        "bad: SendEffectMessage 275, -1, 2, 0, 0\n SendEffectMessage 275, 4, 2, 0, 0\n"
        " SendEffectMessage 275, 1000, 3, 0, 0\n Return\n",
        {"release", "drop", "bad"}, ChainView());
  auto* chains = Find<SpriteChainEffect>();
  ASSERT_NE(chains, nullptr);
  ASSERT_TRUE(chains->Ready());
  for (int c = 0; c < SpriteChainEffect::kChains; ++c) {
    EXPECT_EQ(chains->StateOf(c), 0) << c;
    const SpriteChainEffect::Chain& chain = chains->ChainAt(c);
    for (int k = 0; k < chain.nodes; ++k) {
      const SpriteChainEffect::Node& n = chains->NodeAt(chain.firstNode + k);
      EXPECT_EQ(n.x, 0.0f) << c << " " << k;
      EXPECT_EQ(n.y, 16.0f * static_cast<float>(k)) << c << " " << k;
      EXPECT_TRUE(n.pinned) << c << " " << k;
    }
  }
  bench().RunFrames(2);
  // The laid-out links are drawn as sprites into the map's tile lists.
  EXPECT_GT(bench().NodesUsed(), 0u);

  // 275 passes on (true): the result register keeps word 0, the chain.
  EXPECT_EQ(RunScript(0), 1);
  EXPECT_EQ(chains->StateOf(0), 2);
  EXPECT_EQ(chains->StateOf(1), 2);
  EXPECT_EQ(chains->StateOf(2), 0);
  EXPECT_EQ(RunScript(1), 1);
  EXPECT_EQ(chains->StateOf(1), 3);
  EXPECT_EQ(chains->ChainAt(1).floor, SpriteChainEffect::kDroppedFloor);
  EXPECT_FALSE(chains->ChainAt(1).falls);

  // Chains outside the four change nothing.
  std::vector<float> before;
  for (int i = 0; i < SpriteChainEffect::kNodes; ++i) before.push_back(chains->NodeAt(i).y);
  EXPECT_EQ(RunScript(2), 1000);
  for (int i = 0; i < SpriteChainEffect::kNodes; ++i) EXPECT_EQ(chains->NodeAt(i).y, before[i]);
  EXPECT_EQ(chains->StateOf(2), 0);
  EXPECT_EQ(chains->StateOf(3), 0);

  bench().RunFrames(600);
  EXPECT_TRUE(ChainsFinite(*chains));
  // The first node of a released chain stays at its anchor.
  EXPECT_EQ(chains->NodeAt(0).x, 0.0f);
  EXPECT_EQ(chains->NodeAt(0).y, 0.0f);
  // The swinging chains splashed: each plays its sound at most once in its state.
  int splashes = 0;
  for (const qrvtest::EffectBench::PlayedSound& sound : bench().sounds()) {
    if (sound.id == SpriteChainEffect::kSplashSound) ++splashes;
  }
  EXPECT_GE(splashes, 1);
  EXPECT_LE(splashes, 2);
}

TEST_F(SpriteChainScript, ChainsAddedByAScriptAreLaidOutAndStayOffALayeredMap) {
  Enter(PlainMap(""),
        "init: AddEffect 27\n StartMapEffects\n Return\n"
        "release: SendEffectMessage 275, 3, 2, 0, 0\n Return\n",
        {"release"}, ChainView());
  ASSERT_EQ(effectCount(), 1);
  auto* chains = dynamic_cast<SpriteChainEffect*>(effect(0));
  ASSERT_NE(chains, nullptr);
  EXPECT_TRUE(chains->Ready());
  EXPECT_EQ(RunScript(0), 3);
  bench().RunFrames(120);
  EXPECT_EQ(chains->StateOf(3), 2);
  EXPECT_TRUE(ChainsFinite(*chains));

  ScriptSceneOptions layered = ChainView();
  layered.sceneKind = 0;
  Enter(PlainMap(""),
        "init: AddEffect 27\n StartMapEffects\n Return\n"
        "release: SendEffectMessage 275, 3, 2, 0, 0\n Return\n",
        {"release"}, layered);
  auto* still = dynamic_cast<SpriteChainEffect*>(effect(0));
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(RunScript(0), 3);
  const SpriteChainEffect::Chain& chain = still->ChainAt(3);
  std::vector<float> laidOut;
  for (int k = 0; k < chain.nodes; ++k) laidOut.push_back(still->NodeAt(chain.firstNode + k).y);
  bench().RunFrames(120);
  // Released, yet nothing moves or sounds on a map without tile lists.
  for (int k = 0; k < chain.nodes; ++k) {
    EXPECT_EQ(still->NodeAt(chain.firstNode + k).y, laidOut[static_cast<std::size_t>(k)]) << k;
  }
  EXPECT_TRUE(bench().sounds().empty());
}

}  // namespace
}  // namespace effectscripts
