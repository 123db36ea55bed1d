// The battle scripts of the playable sample's cave and deep chamber (sample/scenes/cave.qs and
// chamber.qs) on the scene fixture, with a battle system that answers every battle with a chosen
// outcome: the tunes and battles they name, the flags a victory sets, the staff roll after the
// boss, and the title after a defeat.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/core/state/pass_state.h"
#include "tests/game/field/commands/scene_ops_fixture.h"

namespace sceneops {
namespace {

std::vector<std::string> caveBattlesRun;
std::int32_t caveOutcome = 1;

std::int32_t CaveTestBattle(std::int32_t battle, std::int32_t music, std::int32_t victory,
                            std::int32_t defeat, std::int32_t flags,
                            const std::int32_t (&params)[10]) {
  (void)params;
  caveBattlesRun.push_back(Num(battle) + " " + Num(music) + " " + Num(victory) + " " + Num(defeat) +
                           " " + Num(flags));
  return caveOutcome;
}

std::string CaveSceneText(const char* file) {
  const std::filesystem::path path = std::filesystem::path(QRV_SAMPLE_SOURCE_DIR) / "scenes" / file;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct CaveScriptCase {
  const char* name;
  const char* file;
  const char* label;  // where the test thread starts (in place of entry 0's init script)
  std::int32_t outcome;
  const char* battle;  // battle, music, victory music, defeat music, flags
  std::int32_t flag;   // the flag a victory sets; -1 none
  bool flagSet;
  bool staffRoll;
  bool title;
};

class SampleCaveScripts : public SceneOpsTest {
 protected:
  SampleCaveScripts() {
    caveBattlesRun.clear();
    BattleSystem = BattleEntries{};
    BattleSystem.run = &CaveTestBattle;
    ReturnToTitle = false;
  }
  ~SampleCaveScripts() override {
    BattleSystem = BattleEntries{};
    ReturnToTitle = false;
  }

  // Loads the scene with entry 0's init script replaced by `label`, the test thread's start.
  void LoadAt(const char* file, const char* label) {
    std::string source = CaveSceneText(file);
    ASSERT_FALSE(source.empty()) << file;
    const std::size_t at = source.find("patterns, init,");
    ASSERT_NE(at, std::string::npos);
    source.replace(at, std::string("patterns, init,").size(),
                   std::string("patterns, ") + label + ",");
    LoadScene(source);
    State().LoseBGMNo = 9;
  }
};

class SampleCaveScriptTest : public SampleCaveScripts,
                             public testing::WithParamInterface<CaveScriptCase> {};

TEST_P(SampleCaveScriptTest, TheBattleScriptRunsItsBattleAndFollowsTheOutcome) {
  const CaveScriptCase& c = GetParam();
  LoadAt(c.file, c.label);
  caveOutcome = c.outcome;
  Run();

  EXPECT_EQ(caveBattlesRun, std::vector<std::string>{c.battle});
  if (c.flag >= 0) {
    EXPECT_EQ(game_.GetFlag(c.flag) != 0, c.flagSet);
  }
  EXPECT_EQ(game_.staffRollRequest, c.staffRoll);
  if (c.staffRoll) {
    EXPECT_EQ(game_.pendingMap, 0x403E);
    EXPECT_EQ(game_.pendingEntry, 1);
  }
  EXPECT_EQ(ReturnToTitle, c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SampleCaveScriptTest,
    testing::Values(
        CaveScriptCase{"walkers_won", "cave.qs", "fight1", 1, "6 3 4 9 0", 40, true, false, false},
        CaveScriptCase{"walkers_fled", "cave.qs", "fight1", 3, "6 3 4 9 0", 40, false, false,
                       false},
        CaveScriptCase{"walkers_lost", "cave.qs", "fight1", 2, "6 3 4 9 0", 40, false, false, true},
        CaveScriptCase{"beasts_won", "cave.qs", "fight2", 1, "7 3 4 9 0", 41, true, false, false},
        CaveScriptCase{"boss_won", "chamber.qs", "fight", 1, "8 5 4 9 0", -1, false, true, false},
        CaveScriptCase{"boss_fled", "chamber.qs", "fight", 3, "8 5 4 9 0", -1, false, false, false},
        CaveScriptCase{"boss_lost", "chamber.qs", "fight", 2, "8 5 4 9 0", -1, false, false, true}),
    [](const testing::TestParamInfo<CaveScriptCase>& info) { return info.param.name; });

// The boss's event scene plays over a still picture of the view and leaves it up, with no actor
// drawn over it: the battle does not start under it. Once the flight is over the party comes
// back into the hall (entry 2, which gives the picture back with the scene); met once, the boss
// fights at once.
TEST_F(SampleCaveScripts, TheBossFightsOnTheLiveViewAfterItsEventScene) {
  LoadAt("chamber.qs", "meet");
  caveOutcome = 2;
  int yields = 0;
  while (Run() && yields < 2000) ++yields;
  EXPECT_GE(yields, 760);
  EXPECT_TRUE(caveBattlesRun.empty());
  EXPECT_NE(game_.GetFlag(43), 0);
  EXPECT_EQ(game_.pendingMap, 0x403E);
  EXPECT_EQ(game_.pendingEntry, 2);

  game_.pendingMap = -1;
  Start(game_.sceneData->View().Entry(0).initScript);
  Run();
  EXPECT_EQ(caveBattlesRun, std::vector<std::string>{"8 5 4 9 0"});
  EXPECT_EQ(game_.pendingMap, -1);
}

}  // namespace
}  // namespace sceneops
