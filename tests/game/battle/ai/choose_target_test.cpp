/*
 * Runs a BattleAI subclass whose target strategies only note what they receive, so the tests see
 * which strategy ChooseTarget picked and which units it offered. The fixture writes five magic
 * records, places units in different states on both sides and binds the AI to unit 8. One test
 * walks the actions and compares strategy and candidates; the other presets fixed targets and
 * follows the returned answer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/battle/ai/battle_ai.h"
#include "tests/game/battle/turns/turn_fixture.h"

namespace {

using namespace turntest;

// Records the candidates each strategy is handed and answers no.
class CandidateRecorder : public BattleAI {
 public:
  void Decide() override {}
  // Strategies pile up over calls while candidates keep just the latest list. The default
  // answerFor of -1 equals no strategy number, so every answer is then false.
  bool Record(int strategy, const CandidateList& list) {
    strategies.push_back(strategy);
    candidates.assign(list.slots, list.slots + list.count);
    return strategy == answerFor;
  }
  bool ChooseAttackTarget(BattleCommand&, CandidateList& c, const MagicCopy&) override {
    return Record(0, c);
  }
  bool ChooseMagicTarget(BattleCommand&, CandidateList& c, const MagicCopy&) override {
    return Record(1, c);
  }
  bool ChooseRecoveryTarget(BattleCommand&, CandidateList& c, const MagicCopy&) override {
    return Record(2, c);
  }
  bool ChooseCureTarget(BattleCommand&, CandidateList& c, const MagicCopy&) override {
    return Record(3, c);
  }
  bool ChooseBuffTarget(BattleCommand&, CandidateList& c, const MagicCopy&) override {
    return Record(5, c);
  }
  bool ChooseDebuffTarget(BattleCommand&, CandidateList& c, const MagicCopy&) override {
    return Record(6, c);
  }
  bool ChooseSpecialTarget(BattleCommand&, CandidateList& c, const MagicCopy&) override {
    return Record(7, c);
  }

  std::vector<int> strategies;
  std::vector<std::int32_t> candidates;
  int answerFor = -1;
};

class ChooseTargetTest : public TurnTest {
 protected:
  void SetUp() override {
    // The position in this table is the action number the tests pass: action 2 is the record with
    // 14, which leads to strategy 6.
    files_.magic = qrvtools::WriteMagicTable(
        std::vector<qrvtools::MagicSpec>{Magic(0x11, 0, 1), Magic(0x05, 2, 1), Magic(0x11, 14, 1),
                                         Magic(0x11, 22, 6), Magic(0x11, 6, 1)});
    Start();
    AddUnit(0, kUnitPlayerSide);
    AddUnit(1, kUnitPlayerSide | kUnitFallen);
    AddUnit(2, kUnitPlayerSide | kUnitHidden);
    AddUnit(3, kUnitPlayerSide | kUnitAbsent);
    AddUnit(8, kUnitEnemySide);
    AddUnit(9, kUnitEnemySide | kUnitHidden);
    AddUnit(10, kUnitEnemySide);
    // Unit 8 is on the enemy side, so to this AI unit 0 is the opponent: action 0 offers {0},
    // action 1 offers {8, 10}.
    ai_.Init(8);
  }
  CandidateRecorder ai_;
};

TEST_F(ChooseTargetTest, TheActionsCategoryChoosesTheStrategyAndItsSide) {
  struct Case {
    std::int32_t action;
    int strategy;
    std::vector<std::int32_t> candidates;
  };
  const Case cases[] = {
      // Standing units only; hidden ones only when they are the AI's own unit.
      {0, 0, {0}}, {1, 2, {8, 10}}, {2, 6, {0}}, {3, 7, {0, 8, 10}}, {4, 3, {8, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    BattleCommand command;
    EXPECT_FALSE(ai_.ChooseTarget(command, c.action));
    EXPECT_EQ(ai_.strategies.back(), c.strategy);
    EXPECT_EQ(ai_.candidates, c.candidates);
  }
}

TEST_F(ChooseTargetTest, FixedTargetsReplaceTheSideAndTheStrategysAnswerIsReturned) {
  // Unit 9 is hidden and unit 1 has fallen, so the normal choice would drop both; as fixed targets
  // they arrive unfiltered and in the given order.
  ai_.fixedTargets.count = 2;
  ai_.fixedTargets.slots[0] = 9;
  ai_.fixedTargets.slots[1] = 1;
  ai_.answerFor = 0;
  BattleCommand command;
  EXPECT_TRUE(ai_.ChooseTarget(command, 0));
  EXPECT_EQ(ai_.candidates, (std::vector<std::int32_t>{9, 1}));
}

}  // namespace
