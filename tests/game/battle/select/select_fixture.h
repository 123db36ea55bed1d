#pragma once

// Selectors on the battle fixture: a battle of one member against fixture enemies, a body that
// runs inside its first turn frame (CurrentBattle set, units in place), and input scripted by
// poll: one step per battle frame from the moment the body arms the script.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/select/selector_variants.h"
#include "game/battle/select/target_selector.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/input/input_state.h"
#include "game/core/state/actor.h"
#include "host/input_records.h"
#include "tests/support/battle_fixture.h"
#include "tests/support/battle_fixture_scripted.h"
#include "tools/battle_writers/battle_archive_set.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/data_tables/table_writers.h"

namespace selecttest {

// Magic records of the selector tests, after the filler records.
inline constexpr std::uint16_t kFoeSpell = 110;       // range 1 on one enemy, reach 1
inline constexpr std::uint16_t kFarFoeSpell = 111;    // range 1, reach 6
inline constexpr std::uint16_t kAreaSpell = 112;      // range 5, area 1, reach 6
inline constexpr std::uint16_t kFieldSpell = 113;     // range 6
inline constexpr std::uint16_t kSelfAreaSpell = 114;  // range 4, area 2
inline constexpr std::uint16_t kSummonSpell = 115;    // range 7, power: the spirit record
inline constexpr std::uint16_t kJumpSpell = 116;      // range 8
inline constexpr std::uint16_t kNobodySpell = 117;    // range 1 on fallen foes only
inline constexpr std::uint16_t kMagicCount = 120;

inline constexpr std::uint16_t kUsableOnFoes = 0x11;

inline qrvtools::MagicSpec SelectMagic(std::uint16_t flags, std::uint16_t range,
                                       std::uint16_t reach, std::uint16_t area,
                                       std::uint16_t power = 0) {
  qrvtools::BattleMagic m;
  m.targetFlags = flags;
  // A spell (not the plain attack, whose reach the weapon sets) that every unit can take.
  m.effectKind = 2;
  m.handler = qrvtools::kNoneHandlerRow;
  m.rangeKind = range;
  m.reach = reach;
  m.area = area;
  m.power = power;
  m.name = "spell";
  return qrvtools::MakeMagic(m);
}

inline std::vector<qrvtools::MagicSpec> SelectMagicTable() {
  std::vector<qrvtools::MagicSpec> magic(kMagicCount, SelectMagic(kUsableOnFoes, 1, 1, 0));
  magic[kFarFoeSpell] = SelectMagic(kUsableOnFoes, 1, 6, 0);
  magic[kAreaSpell] = SelectMagic(kUsableOnFoes, 5, 6, 1);
  magic[kFieldSpell] = SelectMagic(kUsableOnFoes, 6, 1, 3);
  magic[kSelfAreaSpell] = SelectMagic(kUsableOnFoes, 4, 1, 2);
  magic[kSummonSpell] =
      SelectMagic(kUsableOnFoes, 7, 4, 0, static_cast<std::uint16_t>(qrvtools::kSpiritRecordFile));
  magic[kJumpSpell] = SelectMagic(kUsableOnFoes, 8, 4, 0);
  // Fallen foes only: no standing enemy is a candidate.
  magic[kNobodySpell] = SelectMagic(0x19, 1, 1, 0);
  return magic;
}

// One scripted poll: keys down (scan codes), the pointer (when set) and the buttons.
struct Step {
  std::vector<std::uint8_t> keys;
  std::optional<POINT> pointer;
  bool left = false;
  bool right = false;
};

// A key tapped: down for one poll, up for the next.
inline void Tap(std::vector<Step>& steps, std::uint8_t key) {
  steps.push_back({{key}, std::nullopt, false, false});
  steps.push_back({});
}
inline void Idle(std::vector<Step>& steps, int polls) {
  for (int i = 0; i < polls; ++i) steps.push_back({});
}
// The pointer moved to (x, y) and left there for a few polls.
inline void PointTo(std::vector<Step>& steps, std::int32_t x, std::int32_t y, int polls = 3) {
  for (int i = 0; i < polls; ++i) steps.push_back({{}, POINT{x, y}, false, false});
}
inline void Click(std::vector<Step>& steps, std::int32_t x, std::int32_t y) {
  steps.push_back({{}, POINT{x, y}, true, false});
  steps.push_back({{}, POINT{x, y}, false, false});
}

inline std::vector<std::int32_t>& SoundsPlayed() { return qrvtest::ScriptedBattleSounds(); }

// The enemies of a selector battle: cells of placements 0..5 (slots 8..13).
using EnemyCell = qrvtest::ScriptedFoeCell;

class SelectorBattle : public qrvtest::ScriptedBattle {
 public:
  // The body's arena blocks are given back when it returns.
  explicit SelectorBattle(const std::vector<EnemyCell>& enemies,
                          qrvtest::BattleFixtureOptions options = {})
      : ScriptedBattle({enemies, SelectMagicTable(), true}, std::move(options)) {}

  // The steps from the next poll on; after the last one the cancel key is tapped until the
  // selector gives up, so that a test never hangs.
  void Script(std::vector<Step> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    armed_ = true;
    SoundsPlayed().clear();
  }
  void Disarm() { armed_ = false; }
  // Polls the script has run so far.
  std::size_t StepsRun() const { return next_; }

  // A selector for an action, run between Begin and End with the script; the remembered
  // target word is `remembered`.
  struct Outcome {
    bool confirmed = false;
    TargetChoice choice;
  };
  static Outcome RunSelector(TargetSelector& selector, std::int32_t user, std::int32_t action,
                             std::int32_t* remembered,
                             const std::function<void(TargetSelector&)>& beforeEnd = {}) {
    Outcome out;
    selector.Begin(user, action, remembered);
    out.confirmed = selector.Run(out.choice);
    if (beforeEnd) beforeEnd(selector);
    selector.End();
    return out;
  }

 private:
  void Feed(qrvtest::ScriptedInput& in) override {
    if (!armed_) return;
    if (next_ < steps_.size()) {
      const Step& step = steps_[next_];
      for (const std::uint8_t key : step.keys) in.keys[key] = 0x80;
      if (step.pointer) {
        in.pointerX = step.pointer->x;
        in.pointerY = step.pointer->y;
      }
      in.leftButton = step.left;
      in.rightButton = step.right;
    } else if (((next_ - steps_.size()) & 1) == 0) {
      in.keys[kDikEscape] = 0x80;
    }
    ++next_;
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

inline int CountSound(std::int32_t id) { return qrvtest::CountScriptedBattleSound(id); }

}  // namespace selecttest
