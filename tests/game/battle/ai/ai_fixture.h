#pragma once

// Units of both sides on an empty grid, actions of every AI category, and the AIs the
// factory builds for them.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/battle/ai/ai_types.h"
#include "game/battle/ai/battle_ai.h"
#include "game/battle/setup/battle_setup.h"
#include "game/core/state/game_state.h"
#include "tests/game/battle/turns/turn_fixture.h"

namespace aitest {

using namespace turntest;

// Actions of the AI tests' magic table.
enum AiTestAction : std::uint16_t {
  kAiHit,       // kind 0 on one opponent
  kAiSweep,     // kind 0 centred on the user, area 2
  kAiBolt,      // kind 1 on one opponent, reach 3, element 2
  kAiNova,      // kind 1 centred on the user, area 2
  kAiMend,      // kind 2 on one of the own side
  kAiAntidote,  // kind 4: cures poison
  kAiRemedy,    // kind 5: cures statuses
  kAiRaise,     // kind 6: revives
  kAiHaste,     // kind 8: a buff causing status 20
  kAiMuddle,    // kind 9: a debuff causing status 16, reach 3
  kAiDash,      // kind 22: a special that walks up to a target
  kAiWarp,      // kind 23: a special that goes to a cell
  kAiOdd,       // kind 7: the category no AI chooses
  kAiBigMend,   // kind 2 centred on the user, area 2
  kAiActionCount,
};

inline std::vector<qrvtools::MagicSpec> AiTestMagic() {
  std::vector<qrvtools::MagicSpec> magic(kAiActionCount);
  magic[kAiHit] = Magic(kFoe, 0, 1, "hit");
  magic[kAiSweep] = Magic(kFoe, 0, 4, "sweep");
  magic[kAiSweep].words[9] = 2;
  magic[kAiBolt] = Magic(kFoe, 1, 1, "bolt");
  magic[kAiBolt].words[qrvtools::kMagicElementWord] = 2;
  magic[kAiBolt].words[10] = 3;
  magic[kAiBolt].words[qrvtools::kMagicWaitWord] = 40;
  magic[kAiNova] = Magic(kFoe, 1, 4, "nova");
  magic[kAiNova].words[9] = 2;
  magic[kAiMend] = Magic(kOwn, 2, 1, "mend");
  magic[kAiAntidote] = Magic(kOwn, 4, 1, "antidote");
  magic[kAiRemedy] = Magic(kOwn, 5, 1, "remedy");
  magic[kAiRaise] = Magic(0x0D, 6, 1, "raise");
  magic[kAiHaste] = Magic(kOwn, 8, 1, "haste");
  magic[kAiMuddle] = Magic(kFoe, 9, 1, "muddle");
  magic[kAiMuddle].words[10] = 3;
  magic[kAiDash] = Magic(kFoe, 22, 1, "dash");
  magic[kAiWarp] = Magic(kOwn, 23, 2, "warp");
  magic[kAiOdd] = Magic(kFoe, 7, 1, "odd");
  magic[kAiBigMend] = Magic(kOwn, 2, 4, "big mend");
  magic[kAiBigMend].words[9] = 2;
  return magic;
}

// Character 0's command skill rows 0..4 hold the tactic codes 1..5.
inline void WriteTacticRows(qrvtools::TableSet& files) {
  constexpr std::size_t kCharacterSize = 868;
  constexpr std::size_t kSkillsAt = 860;
  for (int row = 0; row < 8; ++row) {
    files.characters[kSkillsAt + row] = static_cast<char>(row < 5 ? row + 1 : -1);
  }
  static_assert(kSkillsAt + 8 <= kCharacterSize);
}

class AiTest : public TurnTest {
 public:
  using TurnTest::Unit;
  void SetUp() override {
    files_.magic = qrvtools::WriteMagicTable(AiTestMagic());
    WriteTacticRows(files_);
    Start();
    State().Party.Who[0] = 0;
    State().Party.Who[1] = 3;
    // Party: 0 and 1; enemies 8, 9, 10, 11, 12. From slot 8, slot 0 is 3 away and slot 1 6.
    Place(0, kUnitPlayerSide, 10, 10);
    Place(1, kUnitPlayerSide, 10, 14);
    Place(8, kUnitEnemySide, 14, 10);
    Place(9, kUnitEnemySide, 20, 10);
    Place(10, kUnitEnemySide, 14, 16);
    Place(11, kUnitEnemySide, 30, 10);
    Place(12, kUnitEnemySide, 30, 16);
  }

  TestUnit& Place(std::int32_t slot, std::uint32_t side, std::int32_t x, std::int32_t y) {
    TestUnit& unit = AddUnit(slot, side, x, y);
    unit.stats.SetWord(CharacterStats::kMaxHpWord, 100);
    unit.stats.SetWord(CharacterStats::kHpWord, 100);
    for (int i = 0; i < 7; ++i) SetAction(unit, i, kAiHit, 7);
    for (int i = 0; i < 3; ++i) {
      unit.stats.SetWord(CharacterStats::kMagicListWord + i * 5, kAiBolt);
      unit.stats.SetWord(CharacterStats::kMagicListWord + i * 5 + 1, 7);
    }
    return unit;
  }
  void Hp(std::int32_t slot, std::uint16_t hp) {
    battle_->units[slot]->stats.SetWord(CharacterStats::kHpWord, hp);
  }
  void Fall(std::int32_t slot) { battle_->units[slot]->flags |= kUnitFallen; }
  void Move(std::int32_t slot, std::int32_t x, std::int32_t y) {
    battle_->units[slot]->actor.actor.X = x;
    battle_->units[slot]->actor.actor.Y = y;
  }
  void Frames(std::uint32_t frames) { State().Time += frames * 256; }
  std::int32_t ActionWeight(std::int32_t slot, int i) {
    return battle_->units[slot]->stats.Word(CharacterStats::kActionListWord + i * 3 + 1);
  }
  std::int32_t MagicWeight(std::int32_t slot, int i) {
    return battle_->units[slot]->stats.Word(CharacterStats::kMagicListWord + i * 5 + 1);
  }
  // Builds the AI of `type` for `slot` through the factory; its delay is over.
  BattleAI& MakeAI(std::int32_t slot, std::int32_t type) {
    CreateBattleAI(slot, type);
    BattleAI& ai = *battle_->units[slot]->ai;
    ai.delay = 0;
    return ai;
  }
  // Phase words of the boss types; null for the others.
  static std::int32_t* PhaseOf(BattleAI& ai) {
    if (auto* a = dynamic_cast<ThresholdBossAI*>(&ai)) return &a->phase;
    if (auto* a = dynamic_cast<AlternatingBossAI*>(&ai)) return &a->phase;
    if (auto* a = dynamic_cast<StagedBossAI*>(&ai)) return &a->phase;
    if (auto* a = dynamic_cast<WarpBossAI*>(&ai)) return &a->phase;
    if (auto* a = dynamic_cast<BossPartAIBase*>(&ai)) return &a->phase;
    return nullptr;
  }
  static MagicCopy Action(std::int32_t id) {
    MagicCopy action;
    DataTables::Current()->GetMagic(action, id);
    return action;
  }
};

}  // namespace aitest
