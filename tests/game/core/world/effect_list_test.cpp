// The scene's effect list: the order of the passes, effects added during a pass, the answers
// that stop a pass, the message data, and the full list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/base/arena.h"
#include "game/effects/factory/effect_factory.h"
#include "tests/game/core/world/scene_fixture.h"
#include "tests/game/core/world/test_effect.h"
#include "tests/support/stderr_capture.h"

namespace worldtest {
namespace {

// Checks how the game's effect list is filled, walked, messaged and limited. Tests add effects
// through pool_ or game_.AddEffect, start one pass or message on game_, and then compare the
// shared call log, where the effects show up as e0, e1, e2 in list order. Switches on a single
// TestEffect decide whether it draws actors, answers false, writes into the message or adds
// another effect. The log is shared with the recording map, so it is cleared between set-up and
// the pass under test.
class EffectListTest : public SceneTest {
 protected:
  void AddThree() {
    for (int i = 0; i < 3; ++i) pool_.Add();
    // Drops what adding the effects logged, so a test's expected calls begin with its own pass.
    Log().Clear();
  }

  TestEffects pool_{game_};
};

TEST_F(EffectListTest, EveryPassCallsTheEffectsInListOrder) {
  AddThree();
  // The effects log the draw list as a decimal address, so the expected text has to be built at
  // run time.
  const std::string drawList = std::to_string(reinterpret_cast<std::uintptr_t>(game_.drawList));
  // Each row holds a pass, the text an effect logs for it, and the calls that follow the effects.
  // Only Prepare has such a call: the map's lights come after all three effects. The mask 0x82
  // appears in the log as 130.
  const struct {
    std::function<void(Game&)> pass;
    std::string operation;
    std::vector<std::string> after;
  } cases[] = {
      {[](Game& g) { g.StartEffects(); }, "Start()", {}},
      {[](Game& g) { g.PrepareEffects(); }, "Prepare()", {"map PrepareLights"}},
      {[](Game& g) { g.DrawEffectsBeforeMap(); }, "DrawBeforeMap()", {}},
      {[](Game& g) { g.DrawEffectsAfterMap(); }, "DrawAfterMap()", {}},
      {[](Game& g) { EXPECT_FALSE(g.DrawEffectActors(2, 0x82)); },
       "DrawActors(" + drawList + ",2,130)",
       {}},
      {[](Game& g) { g.DrawEffectsAfterActors(); }, "DrawAfterActors()", {}},
      {[](Game& g) { g.DrawEffectsLast(); }, "DrawLast()", {}},
  };
  for (const auto& c : cases) {
    Log().Clear();
    c.pass(game_);
    Calls expected{"e0:" + c.operation, "e1:" + c.operation, "e2:" + c.operation};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(Log().Calls(), expected) << c.operation;
  }
}

TEST_F(EffectListTest, AnEffectAddedDuringAPassIsReachedInTheSamePass) {
  AddThree();
  // Effect 1 adds a fourth while its own call runs. That e3 is still reached shows the pass looks
  // at the count again as it goes; a count read once at the start would end at e2.
  static_cast<TestEffect*>(game_.effects[1])->addsDuring = "DrawAfterMap()";
  game_.DrawEffectsAfterMap();
  EXPECT_EQ(Log().Calls(), (Calls{"e0:DrawAfterMap()", "e1:DrawAfterMap()", "e2:DrawAfterMap()",
                                  "e3:DrawAfterMap()"}));
  EXPECT_EQ(game_.effectCount, 4);
}

TEST_F(EffectListTest, DrawEffectActorsStopsAtTheFirstThatDraws) {
  AddThree();
  // With effect 1 claiming the actors, the pass answers true after e0 and e1, hence two entries.
  // Without a claim all three are asked and the answer is false.
  static_cast<TestEffect*>(game_.effects[1])->drawsActors = true;
  EXPECT_TRUE(game_.DrawEffectActors(0, 0));
  EXPECT_EQ(Only(Log().Calls(), {"e"}).size(), 2u);
  static_cast<TestEffect*>(game_.effects[1])->drawsActors = false;
  Log().Clear();
  EXPECT_FALSE(game_.DrawEffectActors(0, 0));
  EXPECT_EQ(Only(Log().Calls(), {"e"}).size(), 3u);
}

TEST_F(EffectListTest, MessagesNeedASceneAndAnEffect) {
  EffectMessageData data{};
  EXPECT_FALSE(game_.SendEffectMessage(6, data));
  AddThree();
  // Three effects are in the list now, so only the missing scene can explain the false. The empty
  // log shows that no effect was asked.
  game_.scene = nullptr;
  EXPECT_FALSE(game_.SendEffectMessage(6, data));
  EXPECT_TRUE(Log().Calls().empty());
}

TEST_F(EffectListTest, AMessageStopsAtTheFirstFalse) {
  AddThree();
  EffectMessageData data{};
  // The false ends the broadcast before e2 and is also what the sender gets back.
  static_cast<TestEffect*>(game_.effects[1])->answer = false;
  EXPECT_FALSE(game_.SendEffectMessage(7, data));
  EXPECT_EQ(Log().Calls(), (Calls{"e0:Message(7)", "e1:Message(7)"}));
  static_cast<TestEffect*>(game_.effects[1])->answer = true;
  Log().Clear();
  EXPECT_TRUE(game_.SendEffectMessage(7, data));
  EXPECT_EQ(Log().Calls().size(), 3u);
}

TEST_F(EffectListTest, AReceiverAnswersThroughTheWordsAndThePayload) {
  AddThree();
  // Static, so the lambda below can use it without a capture.
  static int object = 0;
  // The last effect does the writing, so the message has to pass e0 and e1 first.
  static_cast<TestEffect*>(game_.effects[2])->writes = [](EffectMessageData& data) {
    data.word[0] = -5;
    if (PairingQuery* query = PayloadAs<PairingQuery>(data)) query->shared = &object;
  };
  PairingQuery query{.key = 4};
  // The payload refers to query and data points to the payload, so the receiver writes straight
  // into the sender's query. All three must live until the send returns.
  EffectPayload payload(query);
  EffectMessageData data{.payload = &payload};
  EXPECT_TRUE(game_.SendEffectMessage(12, data));
  EXPECT_EQ(data.word[0], -5);
  EXPECT_EQ(query.shared, &object);
  EXPECT_EQ(query.key, 4);
}

// Receivers that answer a query stop the broadcast, so the first in list order wins.
TEST_F(EffectListTest, TwoEffectsAnsweringTheSameQueryTheFirstWins) {
  AddThree();
  static int first = 0;
  static int second = 0;
  // Effects 1 and 2 offer different addresses. Were the message to go on after effect 1, effect 2
  // would overwrite shared with &second.
  for (const auto& [index, answer] : {std::pair{1, &first}, std::pair{2, &second}}) {
    TestEffect* effect = static_cast<TestEffect*>(game_.effects[index]);
    // A copy: structured bindings cannot be captured by every compiler the project builds with.
    int* const shared = answer;
    effect->writes = [shared](EffectMessageData& data) {
      if (PairingQuery* query = PayloadAs<PairingQuery>(data)) query->shared = shared;
    };
    effect->answer = false;
  }
  PairingQuery query{.key = 1};
  EffectPayload payload(query);
  EffectMessageData data{.payload = &payload};
  EXPECT_FALSE(game_.SendEffectMessage(7, data));
  EXPECT_EQ(query.shared, &first);
  EXPECT_EQ(Only(Log().Calls(), {"e"}), (Calls{"e0:Message(7)", "e1:Message(7)"}));
}

TEST_F(EffectListTest, TypesOutOfRangeAndNullEffectsAddNothing) {
  // Both types are refused before the factory is called, so its count stays 0.
  game_.AddEffect(33, SceneEffectParams{});
  game_.AddEffect(-1, SceneEffectParams{});
  EXPECT_EQ(pool_.factoryCalls, 0);
  // Type 0 does reach the factory, but a null result must not take up a place in the list.
  pool_.makesNothing = true;
  game_.AddEffect(0, SceneEffectParams{});
  EXPECT_EQ(pool_.factoryCalls, 1);
  EXPECT_EQ(game_.effectCount, 0);
}

TEST(EffectFactoryTest, TheGameMakesEveryTypeOfTheTable) {
  ArenaInit();
  for (std::int32_t type = 0; type < kSceneEffectTypes; ++type) {
    EXPECT_NE(CreateSceneEffect(type, SceneEffectParams{}), nullptr) << type;
  }
}

TEST_F(EffectListTest, TheListStopsAt256) {
  // Marker values that the 44 refused adds below (300 - 256) must leave alone.
  game_.pendingMap = 7;
  game_.pendingEntry = 8;
  game_.pendingKind = 9;
  game_.pendingSave = true;
  game_.pendingLoadSlot = 2;
  qrvtest::StderrCapture err;
  for (int i = 0; i < 300; ++i) game_.AddEffect(1, SceneEffectParams{});
  const std::string text = err.Text();
  EXPECT_EQ(game_.effectCount, 256);
  // The factory is not called once the list is full, so no effect is made that has no place.
  EXPECT_EQ(pool_.factoryCalls, 256);
  // One newline for 44 refusals: the full list is reported once, not per add.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_EQ(game_.pendingMap, 7);
  EXPECT_EQ(game_.pendingEntry, 8);
  EXPECT_EQ(game_.pendingKind, 9);
  EXPECT_TRUE(game_.pendingSave);
  EXPECT_EQ(game_.pendingLoadSlot, 2);
}

TEST_F(EffectListTest, EffectsThatKeepAddingStopAt256) {
  // Each new effect adds another in the same pass, and the pass reaches its own additions. The
  // limit is what ends this chain, which starts from the single Add below.
  pool_.newAddsDuring = "DrawAfterMap()";
  pool_.Add();
  qrvtest::StderrCapture err;
  game_.DrawEffectsAfterMap();
  EXPECT_EQ(game_.effectCount, 256);
  EXPECT_EQ(pool_.factoryCalls, 256);
}

}  // namespace
}  // namespace worldtest
