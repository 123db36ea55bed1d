// The jointed arms' frames on the effect bench: the start flash on both paths, the actors and
// bases it puts, the main chip set it prepares, and the arms drawn after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/core/graphics/chip_set.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/base/map_guards.h"
#include "game/effects/geometry/jointed_arm.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tests/game/effects/geometry/jointed_arm_fixture.h"
#include "tests/support/effect_bench.h"
#include "tests/support/stderr_capture.h"

namespace {

using armtest::ArmBenchOptions;
using qrvtest::BenchNode;
using qrvtest::EffectBench;

constexpr std::uint32_t kFlash = JointedArmEffect::kFlashUnits;
// Both arms with their claws: ten quads.
const std::string kBothArms = "draw 4 40 60 -> 0";
const std::string kArmBOnly = "draw 4 24 36 -> 0";
const std::string kFlashQuad = "draw 4 4 6 -> 0";

std::vector<BenchNode> AllNodes(EffectBench& bench) {
  std::vector<BenchNode> nodes;
  for (int row = 0; row < 21; ++row) {
    for (int column = 0; column < 33; ++column) {
      for (BenchNode& node : bench.NodesAt(row, column)) nodes.push_back(std::move(node));
    }
  }
  return nodes;
}

const SpriteParams* RecordOf(const BenchNode& node) {
  const SpriteParams* record = nullptr;
  std::memcpy(&record, node.operand.data() + 8, sizeof record);
  return record;
}

std::int64_t Count(const std::vector<std::string>& log, const std::string& line) {
  return std::count(log.begin(), log.end(), line);
}

// The white fill is one node of kind 13 in each tile's second list, grey flash x 0x0421.
void ExpectFlashNodes(EffectBench& bench, std::uint16_t grey) {
  const int tiles[][2] = {{0, 0}, {0, 32}, {20, 0}, {20, 32}, {10, 16}};
  for (const auto& tile : tiles) {
    SCOPED_TRACE(testing::Message() << "tile " << tile[0] << "," << tile[1]);
    std::vector<BenchNode> fills;
    for (const BenchNode& node : bench.NodesAt(tile[0], tile[1])) {
      if (node.op == 13) fills.push_back(node);
    }
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].depth, 256);
    EXPECT_TRUE(fills[0].second);
    EXPECT_EQ(fills[0].operand[0] | fills[0].operand[1] << 8, grey);
  }
}

TEST(JointedArmFlash, TheSoftwareFlashLastsFourSecondsThenTheMapDrawsTheActors) {
  auto bench = armtest::MakeBench();
  JointedArmEffect* arms = armtest::AddArms(*bench);
  ASSERT_NE(arms, nullptr);
  bench->AddPassRecorder("b");
  bench->StartAndPrepare();
  const auto actorsOfB = [&bench] { return Count(bench->passLog(), "b DrawActors 0,0"); };

  bench->RunFrames(1);
  EXPECT_EQ(arms->flash(), 31);
  ExpectFlashNodes(*bench, 0x7FFF);
  // The arms drew the actors with the flash, so the pass stops at them.
  EXPECT_EQ(actorsOfB(), 0);

  bench->RunFrames(1, kFlash - 256 - 1);
  EXPECT_EQ(arms->flash(), 1);
  EXPECT_FALSE(arms->done());
  ExpectFlashNodes(*bench, 0x0421);
  EXPECT_EQ(actorsOfB(), 0);

  bench->RunFrames(1, 1);
  EXPECT_TRUE(arms->done());
  for (const BenchNode& node : AllNodes(*bench)) EXPECT_NE(node.op, 13);
  EXPECT_EQ(actorsOfB(), 1);
  // For good: a clock that runs back does not light it again.
  bench->SetClock(0, 0, 0);
  bench->RunFrames(1);
  EXPECT_TRUE(arms->done());
  EXPECT_EQ(actorsOfB(), 2);
}

// Two actors of pattern 0 in the view of a bench scrolled to (512, 224).
void AddTwoActors(EffectBench& bench) {
  for (const int place : {4, 5, 6}) bench.game().actorChips->patterns[0].cells[place] = 0;
  bench.AddActor(36, 19, 2);
  bench.AddActor(39, 21, 2);
}

// Nodes of the actors' pattern 0: their chip lines (in chips).
std::multiset<int> ActorChipLines(EffectBench& bench) {
  std::multiset<int> lines;
  for (const BenchNode& node : AllNodes(bench)) {
    if (node.op != 19) continue;
    const SpriteParams* record = RecordOf(node);
    if (record != nullptr && record->pattern == 0) lines.insert(record->chipLine);
  }
  return lines;
}

TEST(JointedArmFlash, ActorsAreDrawnFromTheCopiedChipsAndKeepTheirChipLine) {
  auto bench = armtest::MakeBench(ArmBenchOptions{.scrollY = 224});
  AddTwoActors(*bench);
  ASSERT_NE(armtest::AddArms(*bench), nullptr);
  bench->StartAndPrepare();
  bench->RunFrames(1);
  const std::multiset<int> during = ActorChipLines(*bench);
  ASSERT_FALSE(during.empty());
  EXPECT_EQ(during.count(1024), during.size());
  for (std::int32_t i = 0; i < 2; ++i) EXPECT_EQ(bench->game().actors[i]->ChipLine, 0);

  bench->RunFrames(1, kFlash);
  const std::multiset<int> after = ActorChipLines(*bench);
  EXPECT_EQ(after.size(), during.size());
  EXPECT_EQ(after.count(0), after.size());
}

// Only the game's actor set holds the copied chips: an actor on a sheet of its own (a battle
// unit's) is put with its own chip line, and a hidden actor, whose sheet may be gone with the
// arena block that held it, is not put at all (a set without patterns shows it: reading it
// would crash).
TEST(JointedArmFlash, HiddenActorsAndActorsOnTheirOwnSheetsAreNotRaised) {
  auto bench = armtest::MakeBench(ArmBenchOptions{.scrollY = 224});
  AddTwoActors(*bench);
  std::vector<SpriteChip> ownChips(16);
  std::vector<ChipPattern> ownPatterns(1);
  for (const int place : {4, 5, 6}) ownPatterns[0].cells[place] = 0;
  ChipSet own;
  own.Attach(ownChips.data(), ownPatterns.data(), 16, 1);
  ChipSet gone;
  Actor& onOwn = *bench->game().actors[bench->AddActor(37, 20, 2)];
  onOwn.actorChips = &own;
  Actor& hidden = *bench->game().actors[bench->AddActor(38, 20, 2, 0x80)];
  hidden.actorChips = &gone;
  ASSERT_NE(armtest::AddArms(*bench), nullptr);
  bench->StartAndPrepare();
  bench->RunFrames(1);
  std::multiset<int> mainLines;
  std::multiset<int> ownLines;
  for (const BenchNode& node : AllNodes(*bench)) {
    if (node.op != 19) continue;
    const SpriteParams* record = RecordOf(node);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->set, &gone);
    if (record->pattern != 0) continue;
    (record->set == &own ? ownLines : mainLines).insert(record->chipLine);
  }
  ASSERT_FALSE(mainLines.empty());
  EXPECT_EQ(mainLines.count(1024), mainLines.size());
  ASSERT_FALSE(ownLines.empty());
  EXPECT_EQ(ownLines.count(0), ownLines.size());
  EXPECT_EQ(onOwn.ChipLine, 0);
}

TEST(JointedArmFlash, TheBasesComeFromTheLoadedPatterns) {
  auto bench = armtest::MakeBench();
  ASSERT_NE(armtest::AddArms(*bench), nullptr);
  bench->StartAndPrepare();
  bench->RunFrames(1);
  std::set<int> patterns;
  for (const BenchNode& node : AllNodes(*bench)) {
    if (node.op != 19) continue;
    const SpriteParams* record = RecordOf(node);
    if (record == nullptr || record->set != bench->game().actorChips) continue;
    EXPECT_EQ(record->chipLine, 1680);
    patterns.insert(record->pattern);
  }
  EXPECT_EQ(patterns, (std::set<int>{496, 497, 498, 499, 500, 501, 504, 505, 506, 507, 508, 509}));
}

TEST(JointedArmFlash, OnTheDeviceAWholeViewQuadFadesOverTheArms) {
  auto bench = armtest::MakeBench(ArmBenchOptions{.enable3D = true});
  JointedArmEffect* arms = armtest::AddArms(*bench);
  ASSERT_NE(arms, nullptr);
  bench->AddPassRecorder("b");
  bench->StartAndPrepare();
  bench->RunFrames(2);
  std::vector<std::string>& log = bench->deviceLog();
  EXPECT_EQ(Count(log, kBothArms), 2);
  EXPECT_EQ(Count(log, kFlashQuad), 2);
  // At full flash the quad covers the view in white.
  EXPECT_EQ(bench->BackPixels(RECT{16, 16, 17, 17}), std::vector<std::uint16_t>{0xFFFF});
  EXPECT_EQ(bench->BackPixels(RECT{527, 335, 528, 336}), std::vector<std::uint16_t>{0xFFFF});
  // No tile nodes and the map draws the actors.
  for (const BenchNode& node : AllNodes(*bench)) EXPECT_NE(node.op, 13);
  EXPECT_EQ(Count(bench->passLog(), "b DrawActors 0,0"), 2);

  log.clear();
  bench->RunFrames(1, kFlash);
  EXPECT_EQ(Count(log, kBothArms), 1);
  EXPECT_EQ(Count(log, kFlashQuad), 0);
}

TEST(JointedArmFlash, OnOtherMapsTheSoftwareFlashPutsNothing) {
  for (const std::int32_t kind : {0, 1, 2, 3}) {
    SCOPED_TRACE(kind);
    auto bench = armtest::MakeBench(ArmBenchOptions{.sceneKind = kind});
    ASSERT_NE(armtest::AddArms(*bench), nullptr);
    bench->AddPassRecorder("b");
    bench->StartAndPrepare();
    bench->RunFrames(1);
    const bool sorted = SortedTiles(bench->game()) != nullptr;
    std::int64_t fills = 0;
    for (const BenchNode& node : AllNodes(*bench)) fills += node.op == 13 ? 1 : 0;
    EXPECT_EQ(fills, sorted ? 21 * 33 : 0);
    // Without the flash's nodes the map still draws its actors.
    EXPECT_EQ(Count(bench->passLog(), "b DrawActors 0,0"), sorted ? 0 : 1);
  }
}

// An effect added after the scene's Start and Prepare (script command 125) never gets its
// picture or chips: it draws nothing, yet stores targets and answers with its joints.
TEST(JointedArmFlash, ALateArmEffectDrawsNothing) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device);
    auto bench = armtest::MakeBench(ArmBenchOptions{.enable3D = device});
    bench->AddPassRecorder("b");
    bench->StartAndPrepare();
    JointedArmEffect* arms = armtest::AddArms(*bench);
    ASSERT_NE(arms, nullptr);
    bench->RunFrames(3);
    bench->RunFrames(1, kFlash);
    for (const BenchNode& node : AllNodes(*bench)) EXPECT_NE(node.op, 13);
    EXPECT_EQ(Count(bench->deviceLog(), kBothArms), 0);
    EXPECT_EQ(Count(bench->deviceLog(), kFlashQuad), 0);
    EXPECT_EQ(Count(bench->passLog(), "b DrawActors 0,0"), 4);
    EXPECT_EQ(bench->game().layerPictures[0], -1);
    EXPECT_FALSE(armtest::SendTargets(bench->game(), armtest::Targets(512 + 120, 200, 900, 200)));
    EXPECT_NEAR(armtest::ReadJoints(bench->game())[4], 120, 1e-3);
  }
}

// ---- The main chip set ----

struct ChipCase {
  const char* name;
  int chips;
  int patterns;
  int chipsLoaded;
  int patternsLoaded;
  int stderrLines;
};

TEST(JointedArmChips, StartCopiesTheActorChipsAndLoadsWhatFitsTheSet) {
  const ChipCase cases[] = {{"small", 8, 16, 8, 16, 0},
                            {"exactly the room", 368, 16, 368, 16, 0},
                            {"400 chips", 400, 16, 368, 16, 1},
                            {"20 patterns", 8, 20, 8, 16, 1}};
  for (const ChipCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto bench = armtest::MakeBench(ArmBenchOptions{.chips = c.chips, .patterns = c.patterns});
    ChipSet& set = *bench->game().actorChips;
    ASSERT_EQ(set.chipCapacity, 2048);
    ASSERT_EQ(set.patternCapacity, 512);
    auto* bytes = reinterpret_cast<std::uint8_t*>(set.chips);
    for (std::size_t i = 0; i < 656 * kChipSize; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_NE(armtest::AddArms(*bench), nullptr);
    qrvtest::StderrCapture capture;
    bench->StartEffects();
    const std::string text = capture.Text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.stderrLines) << text;

    EXPECT_EQ(std::memcmp(set.chips + 1024, set.chips, 656 * kChipSize), 0);
    const armtest::Bytes chips = armtest::Chips(c.chips);
    EXPECT_EQ(std::memcmp(set.chips + 1680, chips.data(), c.chipsLoaded * kChipSize), 0);
    const armtest::Bytes patterns = armtest::Patterns(c.patterns);
    EXPECT_EQ(
        std::memcmp(set.patterns + 496, patterns.data(), c.patternsLoaded * sizeof(ChipPattern)),
        0);
    if (c.chipsLoaded < 368) {
      // Past the loaded chips the set is as it was.
      const auto* after = reinterpret_cast<const std::uint8_t*>(set.chips + 1680 + c.chipsLoaded);
      EXPECT_TRUE(std::all_of(after, after + kChipSize, [](std::uint8_t b) { return b == 0; }));
    }
  }
}

TEST(JointedArmChips, OnlyASortedMapGetsTheDepthFog) {
  auto bench = armtest::MakeBench();
  ASSERT_NE(armtest::AddArms(*bench), nullptr);
  bench->StartEffects();
  // Sprites from depth 1024 down are fogged: a pattern put at depth 255 has a ramp of level 7.
  SortedTileMap* tiles = bench->sorted();
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles->fogLine, 1024);
  EXPECT_EQ(tiles->fogLevel, 7);
}

// ---- The arms ----

TEST(JointedArmDraw, HiddenOrUnfollowedArmsAreLeftOutButStillSolved) {
  struct Case {
    const char* name;
    std::uint8_t showA;
    std::int32_t followA;
    const std::string& expected;
  };
  const Case cases[] = {{"shown", 1, -1, kBothArms},
                        {"showA false", 0, -1, kArmBOnly},
                        {"followA past the actors", 1, 200, kArmBOnly},
                        {"followA negative", 1, -5, kArmBOnly},
                        {"followA the leader", 1, 0, kBothArms}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bench = armtest::MakeBench(ArmBenchOptions{.enable3D = true, .scrollY = 224});
    AddTwoActors(*bench);
    ASSERT_NE(armtest::AddArms(*bench), nullptr);
    bench->StartAndPrepare();
    ArmTargets targets = armtest::Targets(512 + 120, 200, 512 + 380, 200);
    targets.showA = c.showA;
    targets.followA = c.followA;
    armtest::SendTargets(bench->game(), targets);
    bench->RunFrames(1, kFlash);
    EXPECT_EQ(Count(bench->deviceLog(), c.expected), 1);
    EXPECT_NEAR(armtest::ReadJoints(bench->game())[4], 120, 1e-3);
  }
}

// A follow number the field had (say before a battle swapped the actor table) names no actor
// once the table has fewer: the arm is hidden, not drawn from another actor's record.
TEST(JointedArmDraw, AFollowedActorMustMatchTheDrawSelection) {
  auto bench = armtest::MakeBench(ArmBenchOptions{.scrollY = 224});
  AddTwoActors(*bench);
  JointedArmEffect* arms = armtest::AddArms(*bench);
  ASSERT_NE(arms, nullptr);
  bench->StartAndPrepare();
  ArmTargets targets = armtest::Targets(512 + 156, 254, 512 + 341, 222);
  targets.followA = 1;
  targets.followB = 0;
  armtest::SendTargets(bench->game(), targets);
  Game& game = bench->game();
  game.actors[1]->Status = 0x10;
  arms->DrawActors(game.drawList, 0x10, 0x10);
  EXPECT_TRUE(arms->visibleA());
  EXPECT_FALSE(arms->visibleB());
  // The hide bits are left out of the match.
  arms->DrawActors(game.drawList, 0x10, 0x10 | 0x82);
  EXPECT_TRUE(arms->visibleA());
  game.actorCount = 1;
  arms->DrawActors(game.drawList, 0, 0);
  EXPECT_FALSE(arms->visibleA());
  EXPECT_TRUE(arms->visibleB());
}

// After the flash the software path draws the arms' texture, texel for texel where the rest
// pose puts it; the device path draws the same colour there.
TEST(JointedArmDraw, TheArmsShowTheirPictureOnBothPaths) {
  for (const bool rgb565 : {true, false}) {
    std::uint16_t seen[2] = {};
    for (const bool device : {false, true}) {
      SCOPED_TRACE(testing::Message() << (rgb565 ? "565 " : "555 ") << (device ? "device" : ""));
      auto bench = armtest::MakeBench(ArmBenchOptions{.enable3D = device, .rgb565 = rgb565});
      JointedArmEffect* arms = armtest::AddArms(*bench);
      ASSERT_NE(arms, nullptr);
      bench->StartAndPrepare();
      bench->RunFrames(1, kFlash);
      // Rest point (190, 100) of link 0 is texel (214, 84); the view is scrolled to x 512.
      const std::vector<std::uint16_t> pixel = bench->BackPixels(RECT{206, 116, 207, 117});
      ASSERT_EQ(pixel.size(), 1u);
      seen[device ? 1 : 0] = pixel[0];
      if (!device) {
        EXPECT_EQ(pixel[0], arms->texels()[84 * 256 + 214]);
      }
    }
    EXPECT_EQ(seen[0], seen[1]);
  }
}

// A battle holds the game clock still while a command is chosen, and so the flash with it: the
// software path draws the arms over the flash all the while, as it draws the actors.
TEST(JointedArmDraw, TheSoftwarePathDrawsTheArmsWhileAHeldClockKeepsTheFlash) {
  auto bench = armtest::MakeBench();
  JointedArmEffect* arms = armtest::AddArms(*bench);
  ASSERT_NE(arms, nullptr);
  bench->StartAndPrepare();
  for (const std::uint32_t step : {256u, 0u, 0u}) {
    bench->RunFrames(100, step);
    EXPECT_FALSE(arms->done());
    EXPECT_GT(arms->flash(), 0);
    const std::vector<std::uint16_t> pixel = bench->BackPixels(RECT{206, 116, 207, 117});
    ASSERT_EQ(pixel.size(), 1u);
    EXPECT_EQ(pixel[0], arms->texels()[84 * 256 + 214]);
  }
}

// A sprite-overlay map under an effect that covers the field skips the pass after the map; the
// flash still ends with the clock and the arms appear.
TEST(JointedArmDraw, TheFlashEndsWithoutThePassAfterTheMap) {
  auto bench = armtest::MakeBench(ArmBenchOptions{.sceneKind = 2});
  JointedArmEffect* arms = armtest::AddArms(*bench);
  ASSERT_NE(arms, nullptr);
  bench->AddPassRecorder("b");
  bench->StartAndPrepare();
  bench->game().mapEffectFlags |= 1;
  bench->RunFrames(1, kFlash);
  EXPECT_EQ(Count(bench->passLog(), "b DrawAfterMap"), 0);
  EXPECT_TRUE(arms->done());
  EXPECT_EQ(arms->flash(), 0);
}

// The slots the arms leave alone keep the base behaviour: neighbours see every pass in order.
TEST(JointedArmDraw, NeighboursSeeThePassesInOrder) {
  auto bench = armtest::MakeBench(ArmBenchOptions{.enable3D = true});
  bench->AddPassRecorder("a");
  ASSERT_NE(armtest::AddArms(*bench), nullptr);
  bench->AddPassRecorder("b");
  bench->StartAndPrepare();
  bench->RunFrames(1);
  EXPECT_EQ(bench->passLog(), (std::vector<std::string>{
                                  "a Start", "b Start", "a Prepare", "b Prepare", "a DrawBeforeMap",
                                  "b DrawBeforeMap", "a DrawAfterMap", "b DrawAfterMap",
                                  "a DrawActors 0,0", "b DrawActors 0,0", "a DrawAfterActors",
                                  "b DrawAfterActors", "a DrawLast", "b DrawLast"}));
}

}  // namespace
