#pragma once

// Command input on the battle fixture: one member on manual tactics against fixture enemies; a
// body that runs inside the first turn frame (CurrentBattle set, units in place) and calls the
// command input, and keys, pointer and buttons scripted by poll. Each step of the script waits
// for its condition (a ring open, a question open, a list open, ...) and then acts for one
// poll; after the last step the cancel key is tapped until the body returns, so that a test
// never hangs.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/dialogs/battle_list_dialogs.h"
#include "game/battle/dialogs/skill_choice_dialog.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/input/input_state.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/menus/select_window.h"
#include "game/menus/window_manager.h"
#include "host/input_records.h"
#include "tests/support/battle_fixture.h"
#include "tests/support/battle_fixture_scripted.h"
#include "tools/battle_writers/battle_archive_set.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/data_tables/table_writers.h"

namespace inputtest {

// Magic records of the command-input tests, after the filler records.
inline constexpr std::uint16_t kSelfSpell = 110;     // range 2: the user itself
inline constexpr std::uint16_t kNoRangeSpell = 111;  // range 0: nothing to aim at
inline constexpr std::uint16_t kFoeSpell = 112;      // range 1 on one enemy
inline constexpr std::uint16_t kAreaSpell = 113;     // range 5
inline constexpr std::uint16_t kFieldSpell = 114;    // range 6
inline constexpr std::uint16_t kCentreSpell = 115;   // range 4
inline constexpr std::uint16_t kSummonSpell = 116;   // range 7
inline constexpr std::uint16_t kJumpSpell = 117;     // range 8
inline constexpr std::uint16_t kAtStopSpell = 118;   // effect kind 29
inline constexpr std::uint16_t kInputMagicCount = 120;

inline constexpr std::uint16_t kOnFoes = 0x11;
inline constexpr std::uint16_t kOnOwnSide = 0x5;

inline qrvtools::MagicSpec InputMagic(std::uint16_t flags, std::uint16_t range,
                                      std::uint16_t effectKind = 0, std::uint16_t power = 0) {
  qrvtools::BattleMagic m;
  m.targetFlags = flags;
  m.effectKind = effectKind;
  m.handler = qrvtools::kNoneHandlerRow;
  m.rangeKind = range;
  m.reach = 6;
  m.area = 1;
  m.power = power;
  m.name = "spell";
  return qrvtools::MakeMagic(m);
}

inline std::vector<qrvtools::MagicSpec> InputMagicTable() {
  std::vector<qrvtools::MagicSpec> magic(kInputMagicCount, InputMagic(kOnFoes, 1));
  magic[kSelfSpell] = InputMagic(kOnOwnSide, 2);
  magic[kNoRangeSpell] = InputMagic(kOnFoes, 0);
  magic[kAreaSpell] = InputMagic(kOnFoes, 5);
  magic[kFieldSpell] = InputMagic(kOnFoes, 6);
  magic[kCentreSpell] = InputMagic(kOnFoes, 4);
  magic[kSummonSpell] =
      InputMagic(kOnFoes, 7, 0, static_cast<std::uint16_t>(qrvtools::kSpiritRecordFile));
  magic[kJumpSpell] = InputMagic(kOnFoes, 8);
  magic[kAtStopSpell] = InputMagic(kOnOwnSide, 2, 29);
  return magic;
}

// What the screen shows, as a script step waits for it.
enum class Shown { kAnything, kRing, kQuestion, kMagicList, kItemList, kSkillList, kNoRing };

// The open window of class T, or null.
template <class T>
T* OpenWindowOf() {
  WindowManager* windows = WindowManager::Instance();
  if (windows == nullptr) return nullptr;
  for (std::int32_t slot = 0; slot < kWindowSlots; ++slot) {
    if (!windows->IsAllocated(slot)) continue;
    if (auto* w = dynamic_cast<T*>(windows->WindowAt(slot))) return w;
  }
  return nullptr;
}

// The open question (AskChoice), or null.
inline SelectWindow* OpenQuestion() { return OpenWindowOf<SelectWindow>(); }

inline bool MagicListOpen() { return OpenWindowOf<BattleMagicDialog>() != nullptr; }

// The ring waits for the player: its label marker shows only while RingInput runs.
inline bool RingOpen() {
  return CurrentBattle != nullptr &&
         (CurrentBattle->markers[1].actor.Status & kHiddenStatus) == 0 && OpenQuestion() == nullptr;
}

inline bool IsShown(Shown what) {
  switch (what) {
    case Shown::kRing:
      return RingOpen();
    case Shown::kQuestion:
      return OpenQuestion() != nullptr;
    case Shown::kMagicList:
      return MagicListOpen();
    case Shown::kItemList:
      return OpenWindowOf<BattleItemDialog>() != nullptr;
    case Shown::kSkillList:
      return OpenWindowOf<SkillChoiceDialog>() != nullptr;
    case Shown::kNoRing:
      return !RingOpen();
    default:
      return true;
  }
}

// One scripted poll: once `when` shows (and a free poll passed since the last step), keys
// down (scan codes), the pointer (when set) and the buttons; `then` runs at that poll.
struct Step {
  Shown when = Shown::kAnything;
  std::vector<std::uint8_t> keys;
  std::optional<POINT> pointer;
  bool left = false;
  std::function<void()> then;
};

inline Step Key(Shown when, std::uint8_t key) { return Step{when, {key}, std::nullopt, false, {}}; }
inline Step PointAt(Shown when, POINT at) { return Step{when, {}, at, false, {}}; }
inline Step ClickAt(Shown when, POINT at) { return Step{when, {}, at, true, {}}; }
inline Step Check(Shown when, std::function<void()> then) {
  return Step{when, {}, std::nullopt, false, std::move(then)};
}

// Polls while `when` shows, doing nothing: a window's pointer glide ends meanwhile (a moving
// pointer picks the row under it).
inline std::vector<Step> Wait(Shown when, int polls) {
  return std::vector<Step>(static_cast<std::size_t>(polls),
                           Step{when, {}, std::nullopt, false, {}});
}
inline std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline std::vector<std::int32_t>& InputSounds() { return qrvtest::ScriptedBattleSounds(); }
inline int CountInputSound(std::int32_t id) { return qrvtest::CountScriptedBattleSound(id); }

// The enemies' cells (placements 0..5, slots 8..13).
using FoeCell = qrvtest::ScriptedFoeCell;

class InputBattle : public qrvtest::ScriptedBattle {
 public:
  explicit InputBattle(const std::vector<FoeCell>& foes = {{30, 16}},
                       qrvtest::BattleFixtureOptions options = {})
      : ScriptedBattle({foes, InputMagicTable()}, std::move(options)) {}

  // The steps from the next poll on.
  void Script(std::vector<Step> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    armed_ = true;
    rest_ = true;
    InputSounds().clear();
  }
  void Append(const std::vector<Step>& steps) {
    steps_.insert(steps_.end(), steps.begin(), steps.end());
  }
  // Steps the script has run so far.
  std::size_t StepsRun() const { return next_; }
  int Polls() const { return polls_; }

 private:
  void Feed(qrvtest::ScriptedInput& in) override {
    ++polls_;
    if (!armed_) return;
    if (pointer_) {
      in.pointerX = pointer_->x;
      in.pointerY = pointer_->y;
    }
    // A free poll after each step, so that a key or button is seen pressed again.
    if (rest_) {
      rest_ = false;
      return;
    }
    if (next_ < steps_.size()) {
      const Step& step = steps_[next_];
      if (!IsShown(step.when)) return;
      for (const std::uint8_t key : step.keys) in.keys[key] = 0x80;
      if (step.pointer) {
        pointer_ = step.pointer;
        in.pointerX = step.pointer->x;
        in.pointerY = step.pointer->y;
      }
      in.leftButton = step.left;
      if (step.then) step.then();
      ++next_;
      rest_ = true;
    } else if ((polls_ & 1) == 0) {
      in.keys[kDikEscape] = 0x80;
    }
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool rest_ = false;
  int polls_ = 0;
  std::optional<POINT> pointer_;
};

// Where the pointer finds unit `slot` on screen (its display position + (16, -8)).
inline POINT UnitOnScreen(const Battle& battle, std::int32_t slot) {
  const Actor& actor = battle.units[slot]->actor.actor;
  const Map* map = Game::Instance()->scene;
  return MapToScreen(actor.DispPosX + 16, actor.DispPosY - 8, map->scrollX, map->scrollY);
}

// Gives the unit magic-list entry `i` with `uses` uses (learned and mastered at level 0).
inline void GiveSpell(BattleUnit& unit, int i, std::uint16_t magic, std::uint16_t uses) {
  const int word = CharacterStats::kMagicListWord + 5 * i;
  unit.stats.SetWord(word, magic);
  unit.stats.SetWord(word + 1, 1);
  unit.stats.SetWord(word + 2, uses);
  unit.stats.SetWord(word + 3, 0);
  unit.stats.SetWord(word + 4, 0);
  // No use of any entry spent yet.
  unit.stats.SetWord32(CharacterStats::kSpecialWord, 0);
}

}  // namespace inputtest
