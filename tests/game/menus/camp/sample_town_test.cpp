// The playable sample town as its scene file plays it: the real game on the playable sample's
// entries (sample/scenes/town.qs), the real frame step and window manager, the input poll fed
// by a recording, the fake clock and the generator seeded with 1. Escape on the field opens the
// camp menu through the leader's loop, the traveller joins, the chest gives the world map, and
// a night at the inn restores the party for its price; the follower left off the leader's trail
// finds its way back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "game/core/base/sine_table.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "host/random.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/game/menus/camp/sample_game_entries.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/game/menus/support/scene_play.h"
#include "tools/sample_data/sample_data.h"
#include "tools/sample_data/sample_scenes.h"

namespace sampletowntest {
namespace {

// The world map's item, which the chest gives.
constexpr int kWorldMapItem = 5;

// Frames count the game's frames from the town's first. The leader starts at (19, 24) facing
// up, the traveller stands two cells to its right; the leader walks 8 frames a cell.
constexpr char kTownWalk[] =
    R"(# The place name shows until frame 181; Escape's release opens the camp menu, the next closes it.
190 key 0x01 down
192 key 0x01 up
220 key 0x01 down
222 key 0x01 up
# Right against the traveller: its question, yes, its last line.
240 key 0xCD down
270 key 0xCD up
300 key 0x1C down
301 key 0x1C up
340 key 0x1C down
341 key 0x1C up
380 key 0x1C down
381 key 0x1C up
420 key 0x1C down
421 key 0x1C up
# Up beside the path against the chest below the houses: the map of the world; right along
# the side path to the inn and up against the innkeeper.
470 key 0xC8 down
570 key 0xC8 up
600 key 0x1C down
601 key 0x1C up
620 key 0xCD down
710 key 0xCD up
715 key 0xC8 down
725 key 0xC8 up
# The innkeeper's question, yes; the night; the morning's line closed.
760 key 0x1C down
761 key 0x1C up
800 key 0x1C down
801 key 0x1C up
840 key 0x1C down
841 key 0x1C up
980 key 0x1C down
981 key 0x1C up
1020 key 0x1C down
1021 key 0x1C up
1060 key 0x1C down
1061 key 0x1C up
)";

constexpr std::uint64_t kLastFrame = 1120;

// What a checkpoint leaves: the mode, the open windows, the party, the members' HP and MP,
// character 2's castable magic, the money and the leader's cell.
struct TownStep {
  std::uint32_t mode = 0;
  std::int32_t openWindows = 0;
  std::vector<int> party;
  std::vector<std::pair<int, int>> hpMp;
  std::uint32_t magicUse2 = 0;
  std::int32_t money = 0;
  std::int32_t turel = 0;
  std::int32_t maps = 0;
  std::int32_t leaderX = 0, leaderY = 0;
};
const std::uint64_t kTownCheckpoints[] = {180, 205, 235, 440, 740, kLastFrame};

TownStep TakeTownStep(const Game& game) {
  const GameState& state = *game.state;
  TownStep step;
  step.mode = game.mode;
  step.openWindows = game.windowManager->OpenWindowCount();
  for (const std::uint8_t who : state.Party.Who) {
    if (who < kCharacterCount) step.party.push_back(who);
  }
  for (int c = 0; c < 3; ++c) {
    const CharacterStatus& status = state.Party.CharacterStatus[c];
    step.hpMp.emplace_back(status.HP, status.MP);
  }
  step.magicUse2 = state.Party.CharacterStatus[2].MagicUseFlag;
  step.money = state.Dalm;
  step.turel = state.Turel;
  step.maps = state.Inventory.Count(kWorldMapItem);
  step.leaderX = state.Actor[0].X;
  step.leaderY = state.Actor[0].Y;
  return step;
}

class SampleTownTest : public ::testing::Test {
 protected:
  // A new game in the town on seed 1: an empty party and inventory, the town's first entry
  // adds the first two members. The sine table is the program's, built at its start; the
  // town's rain slants its streaks by it.
  static bool EnterTownAsNewGame(Game& game) {
    GameState& state = *game.state;
    host::SeedRandom(1);
    BuildSineTable();
    state.Party.Reset();
    state.Inventory.Clear();
    game.RequestMapChange(static_cast<std::int32_t>(qrvtools::kTownScene), 0, 0, false);
    return game.ChangeMap();
  }

  worldtest::WorldGlobals globals_{camptest::SampleGameEntries()};
  menutest::TestGlyphs glyphs_;
  const menutest::SceneScreen screen_;
};

TEST_F(SampleTownTest, TheCampMenuOpensFromTheFieldTheTravellerJoinsAndTheInnRestores) {
  Game game;
  menutest::ScenePlay play(game);
  game.SetMode(kModeField);
  GameState& state = *game.state;
  worldtest::HeldLock lock;
  ASSERT_TRUE(EnterTownAsNewGame(game));
  // The party comes to the inn worn out.
  for (int c = 0; c < 3; ++c) {
    CharacterStatus& status = state.Party.CharacterStatus[c];
    status.HP = 3;
    status.MP = 1;
  }

  std::map<std::uint64_t, TownStep> steps;
  play.onFrame = [&](std::uint64_t frame) {
    for (const std::uint64_t at : kTownCheckpoints) {
      if (at == frame) steps[frame] = TakeTownStep(game);
    }
  };
  play.Play(kTownWalk, kLastFrame);
  ASSERT_EQ(steps.size(), std::size(kTownCheckpoints));
  const auto at = [&steps](std::uint64_t frame) -> const TownStep& { return steps[frame]; };
  using HpMp = std::vector<std::pair<int, int>>;
  using Ints = std::vector<int>;
  constexpr auto kField = static_cast<std::uint32_t>(kModeField);
  constexpr auto kCamp = static_cast<std::uint32_t>(kModeCampMenu);
  const HpMp wornOut = {{3, 1}, {3, 1}, {3, 1}};

  // A new game: two members, the purse and the coins of the second currency.
  EXPECT_EQ(at(180).mode, kField);
  EXPECT_EQ(at(180).party, (Ints{0, 1}));
  EXPECT_EQ(at(180).money, 200);
  EXPECT_EQ(at(180).turel, 10);
  // Escape opened the camp menu over the field; the leader stood still meanwhile.
  EXPECT_EQ(at(205).mode, kCamp);
  EXPECT_GT(at(205).openWindows, 0);
  EXPECT_EQ(at(235).mode, kField);
  EXPECT_EQ(at(235).openWindows, 0);
  EXPECT_EQ(at(235).leaderX, at(180).leaderX);
  EXPECT_EQ(at(235).leaderY, at(180).leaderY);
  // The traveller joined as the third member and casts Heal (its action 1) from the menu.
  EXPECT_EQ(at(440).party, (Ints{0, 1, 2}));
  EXPECT_EQ(at(440).magicUse2 & 0x2u, 0x2u);
  EXPECT_EQ(at(440).hpMp, wornOut);
  // The chest gave the world map; at the inn, still worn out while asked, then the night:
  // everyone whole, ten gold spent.
  EXPECT_EQ(at(440).maps, 0);
  EXPECT_EQ(at(740).maps, 1);
  EXPECT_EQ(at(740).hpMp, wornOut);
  EXPECT_EQ(at(740).money, 200);
  const GameState& end = *game.state;
  HpMp whole;
  for (int c = 0; c < 3; ++c) {
    whole.emplace_back(end.Party.CharacterStatus[c].MaxHP, end.Party.CharacterStatus[c].MaxMP);
  }
  EXPECT_EQ(at(kLastFrame).hpMp, whole);
  EXPECT_EQ(at(kLastFrame).money, 190);
  EXPECT_EQ(at(kLastFrame).mode, kField);
  EXPECT_EQ(at(kLastFrame).openWindows, 0);
}

// The leader walks down the path, turns back up against the follower (which leaves the
// follower off the leader's trail), walks right along the row and down again.
constexpr char kFollowerWalk[] =
    R"(# Down the path, back up against the follower, right, then down again.
190 key 0xD0 down
210 key 0xD0 up
230 key 0xC8 down
232 key 0xC8 up
245 key 0xC8 down
247 key 0xC8 up
260 key 0xCD down
308 key 0xCD up
320 key 0xD0 down
350 key 0xD0 up
)";

TEST_F(SampleTownTest, AFollowerLeftOffTheTrailComesBackToTheLeader) {
  Game game;
  menutest::ScenePlay play(game);
  game.SetMode(kModeField);
  GameState& state = *game.state;
  worldtest::HeldLock lock;
  ASSERT_TRUE(EnterTownAsNewGame(game));
  // The follower's farthest distance from the leader (cells, either axis) once the leader has
  // stopped for good, and how far it got to the right.
  constexpr std::uint64_t kSettled = 400;
  constexpr std::uint64_t kLast = 460;
  std::int32_t farthest = 0;
  std::int32_t rightmost = 0;
  play.onFrame = [&](std::uint64_t frame) {
    const Actor& leader = state.Actor[0];
    const Actor& follower = state.Actor[1];
    rightmost = std::max(rightmost, follower.X);
    if (frame < kSettled) return;
    farthest =
        std::max({farthest, std::abs(leader.X - follower.X), std::abs(leader.Y - follower.Y)});
  };
  play.Play(kFollowerWalk, kLast);
  // The leader walked right from the path's column 19 and down at the end of the walk.
  EXPECT_GE(state.Actor[0].X, 26);
  EXPECT_GE(rightmost, 24);
  // A few steps of trail behind, as a follower walks.
  EXPECT_LE(farthest, 3);
}

}  // namespace
}  // namespace sampletowntest
