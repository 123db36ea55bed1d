#pragma once

// The dialog tests' harness: a battle of one member against one standing enemy on the battle
// fixture, with a test body run on its first turn frame (CurrentBattle set, the game's window
// manager in place) and the turn loop ended by a retreat soon after.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <tuple>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/menus/window_manager.h"
#include "tests/support/battle_fixture.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/battle_sheets.h"

namespace dialogstest {

// Rectangles as (left, top, right, bottom), to compare them whole.
inline std::tuple<int, int, int, int> DialogRect(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// The dialogs' magic table: 0 the default attack on the other side, 1 a magic that has no
// target at all (never usable), 2 a mending magic on the own side, 3 a spark on the other.
inline qrvtools::MagicSpec DialogMagicRecord(std::uint16_t targetFlags, std::uint16_t effectKind,
                                             std::uint16_t element, std::uint16_t mpCost,
                                             const char* name, const char* description) {
  qrvtools::BattleMagic magic;
  magic.targetFlags = targetFlags;
  magic.effectKind = effectKind;
  magic.element = element;
  magic.mpCost = mpCost;
  magic.name = name;
  magic.description = description;
  return qrvtools::MakeMagic(magic);
}

inline std::vector<qrvtools::MagicSpec> DialogMagic() {
  return {DialogMagicRecord(0x11, 0, 9, 0, "Attack", "Strikes one foe"),
          DialogMagicRecord(0, 3, 2, 4, "Dud", "Does nothing"),
          DialogMagicRecord(0x5, 2, 4, 5, "Mend", "Heals a friend"),
          DialogMagicRecord(0x11, 3, 1, 8, "Spark", "A small flash")};
}

// The test body of the running battle.
inline std::function<void(Battle&)> insideDialogBattle;
inline int dialogBattleFrames = 0;

inline void DialogBattleFrameHook(void*) {
  if (dialogBattleFrames++ == 0 && insideDialogBattle) insideDialogBattle(*CurrentBattle);
}

// The first allocated window of type T, or null.
template <class T>
T* FindDialogWindow() {
  WindowManager* manager = WindowManager::Instance();
  if (manager == nullptr) return nullptr;
  for (std::int32_t slot = 0; slot < kWindowSlots; ++slot) {
    if (!manager->IsAllocated(slot) || manager->slots[slot].closing != 0) continue;
    if (auto* window = dynamic_cast<T*>(manager->WindowAt(slot))) return window;
  }
  return nullptr;
}

class DialogBattleTest : public ::testing::Test {
 protected:
  DialogBattleTest() {
    fixture.archives().AddEnemyKind(qrvtools::kFixtureEnemyKindFile, qrvtools::FixtureEnemy());
    qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
    qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(qrvtools::kFixtureEnemyKindFile),
                           1);
    qrvtools::SetPlacement(battle, 0, {30, 12, 2, 4, 0});
    fixture.archives().SetBattles({battle});
    fixture.archives().SetMagic(DialogMagic());
  }
  ~DialogBattleTest() override {
    insideDialogBattle = nullptr;
    BattleTesting = BattleTestHooks{};
  }

  // Loads the fixture when the test has not, runs the battle with `body` on its first turn
  // frame and checks that the body ran.
  void RunInBattle(std::function<void(Battle&)> body) {
    fixture.Load();
    bool ran = false;
    insideDialogBattle = [&](Battle& battle) {
      ran = true;
      body(battle);
    };
    dialogBattleFrames = 0;
    BattleTesting.onTurnFrame = &DialogBattleFrameHook;
    BattleTesting.maxTurnFrames = 3;
    const qrvtest::BattleRunResult run = fixture.Run();
    EXPECT_EQ(run.result, 3);
    EXPECT_TRUE(ran);
  }

  qrvtest::BattleFixture fixture;
};

}  // namespace dialogstest
