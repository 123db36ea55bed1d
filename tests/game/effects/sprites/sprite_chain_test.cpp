#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/effects/sprites/sprite_chain_effect.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tests/support/effect_bench.h"
#include "tools/effect_writers/chain_sheets.h"
#include "tools/map_writers/map_writer.h"
#include "tools/sample_data/sample_maps.h"

namespace chaintest {
namespace {

using qrvtest::BenchNode;
using qrvtest::EffectBench;
using Node = SpriteChainEffect::Node;

// The view starts one column left of chain 0's anchor, so all four chains are in it.
constexpr std::int32_t kViewX = 1'328;
constexpr std::uint16_t kLightColour = 0x7FFF;
constexpr std::uint16_t kHeavyColour = 0x4210;

// The sample map with a see-through floor everywhere, so that no tile's own depth hides a link.
qrvtools::MapFileSpec OpenMap() {
  qrvtools::MapFileSpec spec = qrvtools::SampleMapSpec();
  qrvtools::MapFileCellFields floor;
  floor.lower = 5;
  spec.FillRect(0, 0, qrvtools::kMapWriterColumns, qrvtools::kMapWriterRows, floor);
  return spec;
}

qrvtest::EffectBenchOptions ChainOptions(std::int32_t kind = 1) {
  qrvtest::EffectBenchOptions options;
  options.sceneKind = kind;
  if (kind != 0) options.mapSpec = OpenMap();
  options.soundEntries = {{0x2B, {0}}};
  options.scrollX = kViewX;
  options.effectEntries[0x3C] = qrvtools::BuildChainLinkSheet(kLightColour, kHeavyColour);
  options.effectEntries[0x3D] = qrvtools::BuildSplashChips(0x03FF);
  options.effectEntries[0x3E] = qrvtools::BuildSplashPatterns();
  return options;
}

struct ChainBench {
  explicit ChainBench(std::int32_t kind = 1) : bench(ChainOptions(kind)) {
    effect = static_cast<SpriteChainEffect*>(bench.AddEffect(27));
    if (effect != nullptr) bench.StartAndPrepare();
  }
  EffectBench bench;
  SpriteChainEffect* effect = nullptr;
};

std::vector<Node> AllNodes(const SpriteChainEffect& effect) {
  std::vector<Node> nodes;
  for (int i = 0; i < SpriteChainEffect::kNodes; ++i) nodes.push_back(effect.NodeAt(i));
  return nodes;
}

bool SameNodes(const std::vector<Node>& a, const std::vector<Node>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(&a[i].x, &b[i].x, 4 * sizeof(float)) != 0 || a[i].pinned != b[i].pinned ||
        a[i].splashed != b[i].splashed) {
      return false;
    }
  }
  return true;
}

bool SameChain(const SpriteChainEffect::Chain& a, const SpriteChainEffect::Chain& b) {
  return a.firstNode == b.firstNode && a.nodes == b.nodes && a.x == b.x && a.y == b.y &&
         a.linkBase == b.linkBase && a.stiffness == b.stiffness && a.damping == b.damping &&
         a.floor == b.floor && a.falls == b.falls;
}

// The link and splash sprites (op 5) in the view's tile (row, column), as (chip, dx, dy, depth).
struct SpriteAt {
  int chip;
  int dx;
  int dy;
  int depth;
  bool operator==(const SpriteAt&) const = default;
};
void PrintTo(const SpriteAt& s, std::ostream* out) {
  *out << "{chip " << s.chip << ", " << s.dx << ", " << s.dy << ", depth " << s.depth << "}";
}
std::vector<SpriteAt> SpritesAt(EffectBench& bench, int row, int column) {
  std::vector<SpriteAt> sprites;
  for (const BenchNode& node : bench.NodesAt(row, column)) {
    if (node.op != 5) continue;
    sprites.push_back({node.operand[0] | node.operand[1] << 8,
                       static_cast<std::int8_t>(node.operand[2]),
                       static_cast<std::int8_t>(node.operand[3]), node.depth});
  }
  return sprites;
}

void ExpectLaidOut(const SpriteChainEffect& effect, int c) {
  const SpriteChainEffect::Chain& chain = effect.ChainAt(c);
  for (int k = 0; k < chain.nodes; ++k) {
    const Node& n = effect.NodeAt(chain.firstNode + k);
    EXPECT_EQ(n.x, 0.0f) << c << ":" << k;
    EXPECT_EQ(n.y, 16.0f * k) << c << ":" << k;
    EXPECT_EQ(n.vx, 0.0f) << c << ":" << k;
    EXPECT_EQ(n.vy, 0.0f) << c << ":" << k;
    EXPECT_TRUE(n.pinned) << c << ":" << k;
    EXPECT_FALSE(n.splashed) << c << ":" << k;
  }
}

TEST(SpriteChain, TheFactoryMakesItAndItsNeighboursSeeEveryPass) {
  EffectBench bench(ChainOptions());
  EXPECT_EQ(qrvtest::NeighbourPasses(bench, 27), qrvtest::ExpectedNeighbourPasses());
}

TEST(SpriteChain, StartCopiesTheTemplatesAndLaysEveryChainOut) {
  EffectBench bench(ChainOptions());
  auto* effect = static_cast<SpriteChainEffect*>(bench.AddEffect(27));
  ASSERT_NE(effect, nullptr);
  EXPECT_FALSE(effect->Ready());
  // Before Start there is no chain table to change.
  EXPECT_TRUE(bench.SendMessage(275, 0, 2));
  bench.StartEffects();
  ASSERT_TRUE(effect->Ready());
  const struct {
    std::int32_t first, nodes, x, base;
    float stiffness, floor;
    bool falls;
  } expected[] = {{0, 15, 1344, 16, 0.5f, -256.0f, false},
                  {15, 10, 1456, 192, 0.125f, 320.0f, true},
                  {25, 10, 1600, 192, 0.125f, 320.0f, true},
                  {35, 15, 1712, 16, 0.5f, -256.0f, false}};
  for (int c = 0; c < 4; ++c) {
    const SpriteChainEffect::Chain& chain = effect->ChainAt(c);
    EXPECT_EQ(chain.firstNode, expected[c].first);
    EXPECT_EQ(chain.nodes, expected[c].nodes);
    EXPECT_EQ(chain.x, expected[c].x);
    EXPECT_EQ(chain.y, 0);
    EXPECT_EQ(chain.linkBase, expected[c].base);
    EXPECT_EQ(chain.stiffness, expected[c].stiffness);
    EXPECT_EQ(chain.damping, 0.625f);
    EXPECT_EQ(chain.floor, expected[c].floor);
    EXPECT_EQ(chain.falls, expected[c].falls);
    EXPECT_EQ(effect->StateOf(c), 0);
    ExpectLaidOut(*effect, c);
  }
  EXPECT_EQ(effect->LinkChips().chipCount, 209);
  EXPECT_NE(effect->SplashChips().patterns, nullptr);
  EXPECT_EQ(effect->Splashes().LiveCount(), 0);
}

TEST(SpriteChain, MessageStatesLayOutReleaseAndDrop) {
  ChainBench b;
  ASSERT_NE(b.effect, nullptr);
  SpriteChainEffect& fx = *b.effect;

  // 2 frees every node but the first.
  std::int32_t word0 = 0;
  EXPECT_TRUE(b.bench.SendMessage(275, 0, 2, 0, 0, &word0));
  EXPECT_EQ(word0, 0);
  EXPECT_EQ(fx.StateOf(0), 2);
  EXPECT_TRUE(fx.NodeAt(0).pinned);
  for (int k = 1; k < 15; ++k) EXPECT_FALSE(fx.NodeAt(k).pinned) << k;
  EXPECT_TRUE(fx.NodeAt(15).pinned);  // chain 1 untouched

  // 1 lays the chain out again.
  b.bench.RunFrames(10);
  EXPECT_NE(fx.NodeAt(5).y, 80.0f);
  EXPECT_TRUE(b.bench.SendMessage(275, 0, 1));
  EXPECT_EQ(fx.StateOf(0), 1);
  ExpectLaidOut(fx, 0);

  // 3 lowers the floor to 112, stops the last node's fall and clears the first node's speed.
  fx.MutableNode(15).vx = 0.5f;
  fx.MutableNode(15).vy = -0.25f;
  EXPECT_TRUE(b.bench.SendMessage(275, 1, 3));
  EXPECT_EQ(fx.StateOf(1), 3);
  EXPECT_EQ(fx.ChainAt(1).floor, 112.0f);
  EXPECT_FALSE(fx.ChainAt(1).falls);
  EXPECT_EQ(fx.NodeAt(15).vx, 0.0f);
  EXPECT_EQ(fx.NodeAt(15).vy, 0.0f);
  EXPECT_EQ(fx.ChainAt(2).floor, 320.0f);
  EXPECT_TRUE(fx.ChainAt(2).falls);
}

TEST(SpriteChain, TheSameStateAgainChangesNothing) {
  ChainBench b;
  ASSERT_NE(b.effect, nullptr);
  SpriteChainEffect& fx = *b.effect;
  ASSERT_TRUE(b.bench.SendMessage(275, 3, 2));
  b.bench.RunFrames(20);
  for (const std::int32_t state : {2, 1, 1, 3, 3}) {
    if (state != fx.StateOf(3)) {
      b.bench.SendMessage(275, 3, state);
      b.bench.RunFrames(5);
    }
    const std::vector<Node> before = AllNodes(fx);
    const SpriteChainEffect::Chain chain = fx.ChainAt(3);
    EXPECT_TRUE(b.bench.SendMessage(275, 3, state));
    EXPECT_TRUE(SameNodes(AllNodes(fx), before)) << state;
    EXPECT_TRUE(SameChain(fx.ChainAt(3), chain)) << state;
  }
}

TEST(SpriteChain, ChainsOutsideTheTableChangeNothing) {
  for (const std::int32_t chain : {-1, 4, 1000}) {
    ChainBench b;
    ASSERT_NE(b.effect, nullptr);
    const std::vector<Node> before = AllNodes(*b.effect);
    for (const std::int32_t state : {1, 2, 3}) {
      std::int32_t word0 = -7;
      EXPECT_TRUE(b.bench.SendMessage(275, chain, state, 0, 0, &word0)) << chain;
      EXPECT_EQ(word0, chain);
    }
    EXPECT_TRUE(SameNodes(AllNodes(*b.effect), before)) << chain;
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(b.effect->StateOf(c), 0) << chain;
      EXPECT_TRUE(SameChain(b.effect->ChainAt(c), SpriteChainEffect::kTemplates[c])) << chain;
    }
  }
}

TEST(SpriteChain, SubStepsFollowTheClock) {
  const struct {
    std::uint32_t elapsed;
    std::int32_t steps;
  } cases[] = {{256, 4}, {128, 2}, {600, 4}, {0, 0},           {63, 0},
               {64, 1},  {511, 7}, {512, 4}, {0xFFFF'FF00u, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(SpriteChainEffect::SubSteps(c.elapsed), c.steps) << c.elapsed;
  }
  // On the bench: a frame of 128 units runs two sub-steps, the same as two direct calls from
  // the same start.
  ChainBench b;
  ASSERT_NE(b.effect, nullptr);
  b.bench.SendMessage(275, 0, 2);
  b.bench.RunFrames(1, 128);
  const std::vector<Node> framed = AllNodes(*b.effect);
  EXPECT_NE(framed[5].y, 80.0f);
  b.bench.SendMessage(275, 0, 1);
  b.bench.SendMessage(275, 0, 2);
  b.effect->SubStep(0);
  b.effect->SubStep(0);
  EXPECT_TRUE(SameNodes(AllNodes(*b.effect), framed));
}

TEST(SpriteChain, ReleasedChainsSettleAndTheirFirstNodeNeverMoves) {
  ChainBench b;
  ASSERT_NE(b.effect, nullptr);
  SpriteChainEffect& fx = *b.effect;
  for (int c = 0; c < 4; ++c) ASSERT_TRUE(b.bench.SendMessage(275, c, 2));
  for (int frame = 0; frame < 600; ++frame) {
    b.bench.RunFrames(1);
    for (int c = 0; c < 4; ++c) {
      const Node& first = fx.NodeAt(fx.ChainAt(c).firstNode);
      ASSERT_EQ(first.x, 0.0f) << c;
      ASSERT_EQ(first.y, 0.0f) << c;
    }
  }
  for (const Node& n : AllNodes(fx)) {
    EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.vx) &&
                std::isfinite(n.vy));
  }
  for (int c = 0; c < 4; ++c) {
    const SpriteChainEffect::Chain& chain = fx.ChainAt(c);
    for (int k = 0; k + 1 < chain.nodes; ++k) {
      const Node& a = fx.NodeAt(chain.firstNode + k);
      const Node& n = fx.NodeAt(chain.firstNode + k + 1);
      const float d = std::hypot(n.x - a.x, n.y - a.y);
      if (chain.falls) {
        // Lying held along the ledge, with the weight hanging one link below its neighbour.
        EXPECT_EQ(n.y, k + 2 == chain.nodes ? 32.0f : 16.0f) << c << ":" << k;
        EXPECT_LE(d, 16.0f + 1e-3f) << c << ":" << k;
      } else {
        EXPECT_LE(d, SpriteChainEffect::kRestLength + 2.0f) << c << ":" << k;
        EXPECT_GT(n.y, a.y) << c << ":" << k;  // hanging, in order
      }
    }
  }
}

TEST(SpriteChain, ALaidOutChainIsDrawnStraightDownFromItsAnchor) {
  ChainBench b;
  ASSERT_NE(b.effect, nullptr);
  b.bench.RunFrames(1);
  // Chain 0 from column 1, chain 1 (heavy links) from column 8; one link a row, each at the
  // upper node's y, which is also its depth. The first link's depth 0 is the floor of every
  // tile, where the map keeps nothing.
  for (int k = 1; k < 14; ++k) {
    EXPECT_EQ(SpritesAt(b.bench, k, 1), (std::vector<SpriteAt>{{16, 0, 0, 16 * k}})) << k;
  }
  for (int k = 1; k < 9; ++k) {
    EXPECT_EQ(SpritesAt(b.bench, k, 8), (std::vector<SpriteAt>{{192, 0, 0, 16 * k}})) << k;
  }
  EXPECT_TRUE(SpritesAt(b.bench, 0, 1).empty());
  EXPECT_TRUE(SpritesAt(b.bench, 14, 1).empty());
  EXPECT_TRUE(SpritesAt(b.bench, 9, 8).empty());
  // Chain 3's last link: column (1712 - 1328) / 16.
  EXPECT_EQ(SpritesAt(b.bench, 13, 24), (std::vector<SpriteAt>{{16, 0, 0, 208}}));
}

// The sprites of a tile by depth, then chip (the map's order among equal depths is its own).
std::vector<SpriteAt> SortedSpritesAt(EffectBench& bench, int row, int column) {
  std::vector<SpriteAt> sprites = SpritesAt(bench, row, column);
  std::sort(sprites.begin(), sprites.end(), [](const SpriteAt& a, const SpriteAt& b) {
    return a.depth != b.depth ? a.depth < b.depth : a.chip < b.chip;
  });
  return sprites;
}

TEST(SpriteChain, ASlantedLinkTakesTheCodeOfItsDrop) {
  ChainBench b;
  ASSERT_NE(b.effect, nullptr);
  SpriteChainEffect& fx = *b.effect;
  // Node 2 of chain 0 moved to (3.7, 40), node 3 to (10, 46.5): link 2 drops 6 -> code 10,
  // drawn at (1344 + 3, 40); link 3 (to node 4 at (0, 64)) drops 17 -> code 0 at (1354, 46).
  fx.MutableNode(2).x = 3.7f;
  fx.MutableNode(2).y = 40.0f;
  fx.MutableNode(3).x = 10.0f;
  fx.MutableNode(3).y = 46.5f;
  // Node 6 above node 5 (80 -> 70): links 5 and 6 both start at y = 70; link 5 drops 10 ->
  // code 6.
  fx.MutableNode(6).y = 70.0f;
  b.bench.RunFrames(1, 0);
  // Each sprite spills into the tiles right of and below its own.
  EXPECT_EQ(SortedSpritesAt(b.bench, 2, 1),
            (std::vector<SpriteAt>{{26, 3, 8, 40}, {16, 10, 14, 46}}));
  EXPECT_EQ(SortedSpritesAt(b.bench, 2, 2),
            (std::vector<SpriteAt>{{26, -13, 8, 40}, {16, -6, 14, 46}}));
  EXPECT_EQ(SortedSpritesAt(b.bench, 3, 2),
            (std::vector<SpriteAt>{{26, -13, -8, 40}, {16, -6, -2, 46}}));
  // Link 1 (node 1 at 16 to node 2 at 40) drops 24: straight down.
  EXPECT_EQ(SortedSpritesAt(b.bench, 1, 1), (std::vector<SpriteAt>{{16, 0, 0, 16}}));
  EXPECT_EQ(SortedSpritesAt(b.bench, 4, 1),
            (std::vector<SpriteAt>{{16, 0, 0, 64}, {16, 0, 6, 70}, {16 + 6, 0, 6, 70}}));
}

TEST(SpriteChain, OnlyFastNodesNearTheAnchorsSplash) {
  const struct {
    float y, vx, vy;
    bool splashes;
  } cases[] = {
      {95.0f, 0.0f, 0.2f, true},   {96.0f, 0.0f, 0.2f, false}, {50.0f, 0.0f, 0.1f, false},
      {50.0f, 0.08f, 0.08f, true}, {50.0f, -0.2f, 0.0f, true}, {-10.0f, 0.0f, -0.5f, true},
      {200.0f, 0.0f, 3.0f, false},
  };
  for (const auto& c : cases) {
    ChainBench b;
    ASSERT_NE(b.effect, nullptr);
    b.bench.SetClock(5'000, 0, 0);
    Node& n = b.effect->MutableNode(3);
    n.x = 2.5f;
    n.y = c.y;
    n.vx = c.vx;
    n.vy = c.vy;
    b.bench.RunFrames(1, 0);
    EXPECT_EQ(b.effect->Splashes().LiveCount(), c.splashes ? 1 : 0) << c.y << " " << c.vy;
    EXPECT_EQ(b.effect->NodeAt(3).splashed, c.splashes);
    if (!c.splashes) continue;
    const NodeRecord16& splash = *NodePool16::Begin(b.effect->Splashes());
    EXPECT_EQ(splash.word[0], 5'000);
    EXPECT_EQ(splash.word[1], 1344 + 2 + 8);
    EXPECT_EQ(splash.word[2], static_cast<std::int32_t>(std::floor(c.y)) + 8);
    // A node splashes once.
    b.bench.RunFrames(1, 0);
    EXPECT_EQ(b.effect->Splashes().LiveCount(), 1);
  }
}

TEST(SpriteChain, SplashesLiveFiveFramesOfTheirPatterns) {
  ChainBench b;
  ASSERT_NE(b.effect, nullptr);
  b.bench.SetClock(0, 0, 0);
  // Node 3 of chain 0 at (0, 8): its splash at (1352, 16), column 1, row 1, 8 pixels in.
  Node& n = b.effect->MutableNode(3);
  n.y = 8.0f;
  n.vy = 1.0f;
  b.bench.RunFrames(1, 0);
  ASSERT_EQ(b.effect->Splashes().LiveCount(), 1);
  const auto splashesAt = [&] {
    std::vector<SpriteAt> out;
    for (const SpriteAt& s : SpritesAt(b.bench, 1, 1)) {
      if (s.dx == 8) out.push_back(s);
    }
    return out;
  };
  EXPECT_EQ(splashesAt(), (std::vector<SpriteAt>{{0, 8, 0, 16}}));
  // Frame = age / 1536; frame 4 is the last drawn.
  const struct {
    std::uint32_t clock;
    int chip;
  } frames[] = {{1'535, 0}, {1'536, 1}, {4'000, 2}, {6'143, 3}, {6'144, 4}, {7'679, 4}};
  for (const auto& f : frames) {
    b.bench.SetClock(f.clock, 0, 0);
    b.bench.RunFrames(1, 0);
    EXPECT_EQ(splashesAt(), (std::vector<SpriteAt>{{f.chip, 8, 0, 16}})) << f.clock;
  }
  b.bench.SetClock(7'680, 0, 0);
  b.bench.RunFrames(1, 0);
  EXPECT_TRUE(splashesAt().empty());
  EXPECT_EQ(b.effect->Splashes().LiveCount(), 0);
}

TEST(SpriteChain, TheSeventeenthSplashIsDropped) {
  ChainBench b;
  ASSERT_NE(b.effect, nullptr);
  // Seventeen fast nodes near the anchors: nodes 1..5 of each chain but the last two of
  // chain 3.
  std::vector<int> fast;
  for (int c = 0; c < 4; ++c) {
    for (int k = 1; k <= 5 && fast.size() < 17; ++k) {
      fast.push_back(b.effect->ChainAt(c).firstNode + k);
    }
  }
  ASSERT_EQ(fast.size(), 17u);
  for (const int i : fast) {
    Node& n = b.effect->MutableNode(i);
    n.y = 20.0f;
    n.vy = 1.0f;
  }
  b.bench.RunFrames(1, 0);
  EXPECT_EQ(b.effect->Splashes().LiveCount(), 16);
  // The last one in draw order found the pool full; it does not try again.
  EXPECT_TRUE(b.effect->NodeAt(fast.back()).splashed);
  b.bench.RunFrames(1, 0);
  EXPECT_EQ(b.effect->Splashes().LiveCount(), 16);
}

TEST(SpriteChain, EachChainPlaysItsSoundOnceUntilItsStateChanges) {
  ChainBench b;
  ASSERT_NE(b.effect, nullptr);
  const auto splashNode = [&](int i) {
    Node& n = b.effect->MutableNode(i);
    n.y = 20.0f;
    n.vy = 1.0f;
    n.splashed = false;
  };
  splashNode(1);
  splashNode(2);
  b.bench.RunFrames(1, 0);
  splashNode(4);   // chain 0 again, next frame
  splashNode(36);  // chain 3
  b.bench.RunFrames(1, 0);
  using Played = EffectBench::PlayedSound;
  EXPECT_EQ(b.bench.sounds(), (std::vector<Played>{{0x702B, 1}, {0x702B, 2}}));
  // A new state lets chain 0 sound once more.
  b.bench.SendMessage(275, 0, 3);
  splashNode(5);
  splashNode(6);
  b.bench.RunFrames(1, 0);
  EXPECT_EQ(b.bench.sounds(), (std::vector<Played>{{0x702B, 1}, {0x702B, 2}, {0x702B, 3}}));
}

// Links and splashes go only into the tile lists, which compose the file's RGB555 with 8-bit
// alpha on every sorted kind: on kind 2, where the game's own sprites are prepared for the
// screen, they are the same bytes as on kind 1.
TEST(SpriteChain, LinksAndSplashesStayAsTheFileHasThemOnEverySortedKind) {
  const auto chipBytes = [](std::int32_t kind) {
    ChainBench chains(kind);
    std::vector<std::uint8_t> bytes;
    if (chains.effect == nullptr) return bytes;
    const auto add = [&bytes](const SpriteChip& chip) {
      const auto* p = reinterpret_cast<const std::uint8_t*>(&chip);
      bytes.insert(bytes.end(), p, p + sizeof chip);
    };
    for (const int chip : {16, 24, 192, 208}) add(chains.effect->LinkChips().chips[chip]);
    for (int chip = 0; chip < 5; ++chip) add(chains.effect->SplashChips().chips[chip]);
    return bytes;
  };
  const std::vector<std::uint8_t> kindOne = chipBytes(1);
  ASSERT_FALSE(kindOne.empty());
  EXPECT_EQ(chipBytes(2), kindOne);
  EXPECT_EQ(chipBytes(3), kindOne);
}

TEST(SpriteChain, ALayeredMapNeitherSimulatesNorDraws) {
  ChainBench b(0);
  ASSERT_NE(b.effect, nullptr);
  ASSERT_EQ(b.bench.sorted(), nullptr);
  for (int c = 0; c < 4; ++c) b.bench.SendMessage(275, c, 2);
  b.effect->MutableNode(2).vy = 1.0f;
  const std::vector<Node> before = AllNodes(*b.effect);
  b.bench.RunFrames(30);
  EXPECT_TRUE(SameNodes(AllNodes(*b.effect), before));
  EXPECT_EQ(b.effect->Splashes().LiveCount(), 0);
  EXPECT_TRUE(b.bench.sounds().empty());
}

}  // namespace
}  // namespace chaintest

namespace chaintest {
namespace {

TEST(SpriteChain, DroppedChainsStayFiniteWhateverTheOrderOfStates) {
  ChainBench b;
  ASSERT_NE(b.effect, nullptr);
  // Laid out, dropped while pinned, then released: the nodes below the new floor swing free
  // and pull the held ones; then laid out and released once more.
  for (const auto& [state, frames] : {std::pair{1, 30}, std::pair{3, 30}, std::pair{2, 300},
                                      std::pair{1, 10}, std::pair{2, 300}}) {
    for (int c = 0; c < 4; ++c) b.bench.SendMessage(275, c, state);
    b.bench.RunFrames(frames);
  }
  for (const Node& n : AllNodes(*b.effect)) {
    EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.vx) &&
                std::isfinite(n.vy));
  }
}

}  // namespace
}  // namespace chaintest
