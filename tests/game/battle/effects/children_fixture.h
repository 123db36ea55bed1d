#pragma once

// The effect children on the attack fixture's battle: a root that only holds its children
// still, children spawned under it as an action's handler spawns them, the shape heap and the
// overlay table of the battle.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/fx_prim.h"
#include "game/battle/fx/fx_texture_page.h"
#include "game/core/base/arena.h"
#include "tests/game/battle/effects/attack_fixture.h"
#include "tools/battle_writers/fx_texture_pages.h"

namespace childtest {

class ChildrenTest : public attacktest::AttackTest {
 protected:
  // The attack fixture's battle over archives that also hold the two effect texture pages.
  void SetUp() override {
    StartEffectBattle(turntest::TestItems(), EffectTexturePageEntries());
    ListenToSounds();
    StartOverlays();
    Place(0, 4, 4, 2);
    root_ = &StartTraced(&BattleEffects::StayHandler, 0, 0, attacktest::kStrike);
  }

  EffectActor& Root() { return *root_; }

  // A child of the root in its next free child slot, started with (a, b).
  EffectActor& Spawn(EffectHandler handler, std::int32_t a = 0, std::int32_t b = 0) {
    EffectActor* child = Engine().CreateChildFor(*root_, 0, handler, a, b);
    EXPECT_NE(child, nullptr);
    for (EffectActor*& slot : root_->children) {
      if (slot == nullptr) {
        slot = child;
        break;
      }
    }
    return *child;
  }
  // A burst child of the record, its start point at (x, y).
  EffectActor& SpawnBurst(EffectHandler handler, const BurstParams& params, std::int32_t x = 0,
                          std::int32_t y = 0) {
    EffectActor& child = Spawn(handler);
    child.argA = &params;
    child.move.fromX = x;
    child.move.fromY = y;
    return child;
  }

  // True while the child still runs (it has not ended and is not paused).
  static bool Running(const EffectActor& child) {
    return (child.flags & kEffectFree) == 0 && (child.flags & kEffectRunning) != 0 &&
           (child.flags & kEffectPaused) == 0;
  }
  // The overlays the battle draws.
  int OverlayCount() const {
    int count = 0;
    for (const FxPrim* prim : battle_->overlays) count += prim != nullptr ? 1 : 0;
    return count;
  }
  const FxPrim* Overlay(int i) const {
    int seen = 0;
    for (const FxPrim* prim : battle_->overlays) {
      if (prim != nullptr && seen++ == i) return prim;
    }
    return nullptr;
  }
  // Bytes the heap can still hand out, summed over its free blocks.
  static std::uint32_t HeapFreeBytes() {
    return static_cast<std::uint32_t>(fxfixture::EffectHeapFreeBytes());
  }

  EffectActor* root_ = nullptr;
};

}  // namespace childtest
