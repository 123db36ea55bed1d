/*
 * Checks how a GameState is allocated, cleared, copied and put live after a load. The item counts
 * lie in a buffer outside the record, and the record holds only a pointer to it, so the tests keep
 * asking whether each state still has its own buffer. States come from the bottom of the arena,
 * and temporary ones from its top. Clearing and copying are tried on a record full of leftovers,
 * where a field that was missed cannot pass for a zero.
 */
#include "game/core/state/game_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "tests/game/core/recording_hooks.h"
#include "tests/game/core/table_fixture.h"

namespace {

class GameStateTest : public qrvtest::TablesTest {
 protected:
  // The base setup runs first, then the tables and the hooks go in, before any state is cleared:
  // the values expected after a clear include category starts from the item table and the statuses
  // of field mode.
  void SetUp() override {
    TablesTest::SetUp();
    Install();
    SetGameHooks(&hooks_);
  }

  // A record full of leftovers, as a clear or a load finds it.
  GameState* DirtyState() {
    GameState* state = AllocState();
    // The pointer to the counts lies inside the record, so it is saved before the fill overwrites
    // it and put back afterwards.
    std::uint8_t* const counts = state->Inventory.GetCountsBuffer();
    std::memset(static_cast<void*>(state), 0xA5, sizeof *state);
    state->Inventory.SetCountsBuffer(counts);
    std::memset(counts, 7, Inventory::Size());
    return state;
  }

  qrvtest::RecordingHooks hooks_;
};

TEST_F(GameStateTest, ClearStartsAGameAfresh) {
  GameState* state = DirtyState();
  std::uint8_t* const counts = state->Inventory.GetCountsBuffer();
  state->Clear();

  // A clear must empty the counts but keep the buffer, since the pointer is the record's only way
  // to reach it.
  EXPECT_EQ(state->Inventory.GetCountsBuffer(), counts);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(state->SEVolume[i], 65536);
    EXPECT_EQ(state->SE[i], -1);
  }
  EXPECT_EQ(state->BGMNo, -1);
  EXPECT_EQ(state->ScenarioFileNo, -1);
  EXPECT_EQ(state->SystemFlag, 0u);
  EXPECT_EQ(state->Time, 0u);
  EXPECT_EQ(state->CursorDispLevel, 0);
  EXPECT_EQ(state->ActorCount, 0);
  EXPECT_EQ(state->SEVCCount, 0);
  for (const std::uint8_t byte : state->GlobalFlag) ASSERT_EQ(byte, 0);
  for (const std::uint8_t byte : state->LocalFlag) ASSERT_EQ(byte, 0);
  for (int i = 0; i < Inventory::Size(); ++i) EXPECT_EQ(counts[i], 0) << i;
  EXPECT_EQ(state->Inventory.kinds, 0);
  EXPECT_EQ(state->Inventory.SumRange(0, 17), 0);
  EXPECT_EQ(state->Inventory.categoryFirst[17], 10);
  EXPECT_EQ(state->Party.Count(), 0);
  EXPECT_EQ(state->Party.Position[3], 7);
  // Field mode: the starting statuses.
  EXPECT_EQ(state->Party.CharacterStatus[2].MaxHP, 32);
  EXPECT_EQ(state->Actor[0].Status, 1);
  EXPECT_EQ(state->Actor[0].ChipLine, 0);
  EXPECT_EQ(state->Actor[1].Status, 0);
  // The fill left a nonzero pattern in this pointer, so null proves that the clear reached the
  // last actor as well.
  EXPECT_EQ(state->Actor[127].actorChips, nullptr);
  EXPECT_EQ(state->EventScript.Offset, 0);
  EXPECT_EQ(state->MapName[0], '\0');
  EXPECT_EQ(state->BattleTop[13], 0);
}

TEST_F(GameStateTest, ClearedStackIsOneFreeListOfEveryNode) {
  GameState* state = DirtyState();
  state->Clear();
  std::set<int> visited;
  int node = state->FreeStack;
  while (node != -1) {
    // The range is checked before the node is used as an index.
    ASSERT_GE(node, 0);
    ASSERT_LT(node, kScriptStackNodes);
    // A repeated node stops the test here; on a list with a cycle the loop would otherwise never
    // end.
    ASSERT_TRUE(visited.insert(node).second) << "node " << node << " comes twice";
    node = state->ScriptStack[node].next;
  }
  // No node came twice, so 1024 visits mean that every node is on the list and none was lost.
  EXPECT_EQ(visited.size(), 1024u);
}

TEST_F(GameStateTest, CopyFromTakesEveryFieldAndKeepsItsCounts) {
  GameState* source = AllocState();
  source->Clear();
  source->ActorCount = 3;
  // All the actors get values although only three are in use, because the copy must take the whole
  // array and not stop at ActorCount.
  for (int i = 0; i < kMaxActors; ++i) {
    source->Actor[i].X = i + 1;
    source->Actor[i].SpotIntensity = 1000 + i;
    source->Actor[i].HiddenWork[3][3] = -i;
  }
  source->LearnedChr = 5;
  source->LearnedMagic = 77;
  source->Work[255] = 42;
  source->GlobalFlag[511] = 0x80;
  source->ScriptStack[3].value = 9;
  source->Party.Who[1] = 4;
  source->CollapseAccessory = 1;
  ASSERT_TRUE(source->Inventory.Add(20, 3, true));

  // The target starts with leftovers and a count of 7 for each item, so anything the copy skips
  // differs from the source.
  GameState* copy = DirtyState();
  std::uint8_t* const counts = copy->Inventory.GetCountsBuffer();
  copy->CopyFrom(*source);

  EXPECT_EQ(copy->Inventory.GetCountsBuffer(), counts);
  EXPECT_NE(counts, source->Inventory.GetCountsBuffer());
  EXPECT_EQ(copy->Inventory.Count(20), 3);
  EXPECT_EQ(copy->Inventory.kinds, 1);
  EXPECT_EQ(copy->ActorCount, 3);
  for (int i = 0; i < kMaxActors; ++i) {
    EXPECT_EQ(std::memcmp(&copy->Actor[i], &source->Actor[i], sizeof(Actor)), 0) << "actor " << i;
  }
  EXPECT_EQ(copy->LearnedChr, 5);
  EXPECT_EQ(copy->LearnedMagic, 77);
  EXPECT_EQ(copy->Work[255], 42);
  EXPECT_EQ(copy->GlobalFlag[511], 0x80);
  EXPECT_EQ(copy->ScriptStack[3].value, 9);
  EXPECT_EQ(copy->Party.Who[1], 4);
  EXPECT_EQ(copy->CollapseAccessory, 1);

  // The copy's counts are its own.
  ASSERT_TRUE(copy->Inventory.Add(1, 1, true));
  // A shared buffer would show the item just added to the copy here.
  EXPECT_EQ(source->Inventory.Count(1), 0);
}

TEST_F(GameStateTest, AllocStateGivesAZeroedRecordWithItsDefaults) {
  // Leftovers of earlier users where the record will go.
  void* const bottom = ArenaBottom();
  // The fill reaches 64 bytes past the record, so it also dirties the start of the counts buffer
  // that will follow it.
  std::memset(bottom, 0x5A, sizeof(GameState) + 64);

  GameState* state = AllocState();
  EXPECT_EQ(static_cast<void*>(state), bottom);
  auto* const counts = state->Inventory.GetCountsBuffer();
  // The counts begin at the record's size rounded up to a multiple of 8: a size of 100 would put
  // them at 104, and a size of 104 leaves no gap.
  EXPECT_EQ(counts, reinterpret_cast<std::uint8_t*>(state) + ((sizeof(GameState) + 7) & ~7u));
  for (int i = 0; i < Inventory::Size(); ++i) EXPECT_EQ(counts[i], 0) << i;
  EXPECT_EQ(state->CursorDispLevel, 0);
  // Clear is not called in this test, so the defaults that are not zero must come from AllocState
  // itself.
  EXPECT_EQ(state->BGMNo, -1);
  EXPECT_EQ(state->AbortScript, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(state->SE[i], -1);
    EXPECT_EQ(state->SEVolume[i], 65536);
  }
  EXPECT_EQ(state->Dalm, 0);
  EXPECT_EQ(state->Actor[5].Priority, 0);
}

TEST_F(GameStateTest, TempStateComesAndGoesFromTheTop) {
  void* const top = ArenaTop();
  void* const bottom = ArenaBottom();
  GameState* state = AllocTempState();
  EXPECT_LT(static_cast<void*>(state), top);
  // A temporary state grows downwards from the top, with the counts below the record, the reverse
  // of the layout AllocState gives.
  EXPECT_LT(static_cast<void*>(state->Inventory.GetCountsBuffer()), static_cast<void*>(state));
  EXPECT_EQ(state->BGMNo, -1);
  EXPECT_EQ(state->SEVolume[2], 65536);
  state->Clear();
  FreeTempState(state);
  // Freeing must return both the record and its counts, which brings the top back to exactly where
  // it was; the bottom never moves.
  EXPECT_EQ(ArenaTop(), top);
  EXPECT_EQ(ArenaBottom(), bottom);
}

TEST_F(GameStateTest, ApplyLoadedStateRunsTheStepsInOrder) {
  GameState* live = AllocState();
  live->Clear();
  GameState* loaded = AllocTempState();
  loaded->Clear();
  loaded->BGMNo = 12;
  // The live state holds 0 and the loaded one 7, so the live count tells at any moment whether the
  // copy has been made.
  loaded->ActorCount = 7;

  struct Case {
    bool withTransition;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {true,
       {"SaveAmbientSe(1)", "ResetScene", "SyncActorCount", "BuildDrawList", "ResetMapCaches",
        "TransitionIn(8,1,20,-1,1)", "ResetStatusPanel", "PlayMusic(12,1)"}},
      {false,
       {"ResetScene", "SyncActorCount", "BuildDrawList", "ResetMapCaches", "ResetStatusPanel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.withTransition ? "with transition" : "without transition");
    // The case before left 7 here, which would hide the moment of the copy.
    live->ActorCount = 0;
    hooks_.calls.clear();
    // The copy comes between the scene reset and the actor count.
    std::vector<int> liveCounts;
    // Each hook call adds one entry, so liveCounts[i] is the live count during calls[i]. The
    // callback is set again in every pass because it refers to that pass's vector.
    hooks_.onCall = [&](const std::string&) { liveCounts.push_back(live->ActorCount); };
    ApplyLoadedState(hooks_, *live, *loaded, c.withTransition);
    EXPECT_EQ(hooks_.calls, c.calls);
    // The index of ResetScene in the calls: SaveAmbientSe comes before it only with a transition.
    const std::size_t reset = c.withTransition ? 1 : 0;
    EXPECT_EQ(liveCounts[reset], 0);
    // The call after the reset is SyncActorCount, which must already see the loaded count.
    EXPECT_EQ(liveCounts[reset + 1], 7);
  }
  FreeTempState(loaded);
}

}  // namespace
