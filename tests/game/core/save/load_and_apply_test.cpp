/*
 * Checks that loading a slot replaces the live game state, calls the hooks in a fixed order and
 * gives back the arena memory it used, and that a failing load throws a FileException and changes
 * nothing. SetUp writes slot 4 from a state that differs from the live one, so a skipped copy
 * shows.
 */
#include "game/core/save/load_and_apply.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/exceptions.h"
#include "game/core/save/save_file.h"
#include "tests/game/core/save_fixture.h"

namespace {

using qrvtest::SameState;
using qrvtest::SaveTest;

class LoadAndApplyTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    saved_ = NewState();
    saved_->Dalm = 500;
    saved_->BGMNo = 12;
    saved_->ActorCount = 2;
    saved_->Actor[1].SyncActor = -1;
    WriteSaveFile(4, *saved_);
    state_->Dalm = 1;
    state_->LearnedChr = 6;
  }

  GameState* saved_ = nullptr;
};

TEST_F(LoadAndApplyTest, MakesTheLoadedStateLiveWithAndWithoutATransition) {
  const struct {
    bool transition;
    std::vector<std::string> calls;
  } cases[] = {
      {false,
       {"ResetScene", "SyncActorCount", "BuildDrawList", "ResetMapCaches", "ResetStatusPanel"}},
      {true,
       {"SaveAmbientSe(1)", "ResetScene", "SyncActorCount", "BuildDrawList", "ResetMapCaches",
        "TransitionIn(8,1,20,-1,1)", "ResetStatusPanel", "PlayMusic(12,1)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transition);
    hooks_.calls.clear();
    // The case before left 500 here; without the reset this one could pass without loading.
    state_->Dalm = 1;
    void* const top = ArenaTop();
    LoadAndApply(hooks_, *state_, 4, c.transition);
    EXPECT_EQ(hooks_.calls, c.calls);
    EXPECT_EQ(ArenaTop(), top);
    EXPECT_EQ(state_->Dalm, 500);
    EXPECT_EQ(state_->ActorCount, 2);
    EXPECT_EQ(state_->LearnedChr, 0);
    EXPECT_TRUE(SameState(*state_, *saved_));
  }
}

// A failed load frees its temporary state and never reaches the live one.
TEST_F(LoadAndApplyTest, AFailedLoadLeavesTheArenaAndTheLiveStateAsTheyWere) {
  std::ofstream(*SaveFileName(5), std::ios::binary) << "QRVC 1 \"\"\n\nX";
  // Taken from the arena before top is read, so this copy doesn't count as memory left behind.
  GameState* before = NewState();
  CopyState(*before, *state_);
  // Slot 6 gets no save file in this test and gives code 0; slot 5 holds a broken one and gives
  // code 2.
  const struct {
    int slot;
    int code;
  } cases[] = {{6, 0}, {5, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    void* const top = ArenaTop();
    // Stays empty if nothing is thrown, so a load that wrongly succeeds fails the compare.
    std::optional<int> code;
    try {
      LoadAndApply(hooks_, *state_, c.slot, true);
    } catch (const FileException& e) {
      code = e.code;
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(ArenaTop(), top);
    // Empty even with the transition on: the load has to fail before the first hook runs.
    EXPECT_TRUE(hooks_.calls.empty());
    EXPECT_TRUE(SameState(*state_, *before));
  }
}

}  // namespace
