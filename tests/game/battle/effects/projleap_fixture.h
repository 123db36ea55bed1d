#pragma once

// Thrown and leaping actions on the attack fixture's battle: the same units, engine, sprite pool
// and sounds, with a magic table that adds one record per thrown or leaping action, and magic 4
// (the dash's follow-up) on the traced row, so a test sees when the follow-up starts.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/battle/effects/attack_fixture.h"
#include "tests/support/effect_trace.h"
#include "tools/battle_writers/magic_projectiles.h"

namespace projleaptest {

enum ProjLeapRecord : std::uint16_t {
  kFollowUp = 4,  // the dash's follow-up
  kShot = attacktest::kMagicRecords,
  kShotAlt,
  kQuickShot,
  kBoomerang,
  kThrow,
  kThrowNoChance,  // a chance-based throw of chance 0: its roll always fails
  kLeapStrike,
  kDash,
  kBlink,
  kRelocate,
  kRelocateNoChance,
  kPortal,
  kProjLeapRecords,
};

inline std::vector<qrvtools::MagicSpec> ProjLeapMagic() {
  std::vector<qrvtools::MagicSpec> magic = attacktest::AttackMagic();
  magic[kFollowUp].words[qrvtools::kMagicHandlerWord] = attacktest::kAddedEffectRow;
  magic.resize(kProjLeapRecords);
  magic[kShot] = qrvtools::ProjectileMagic(qrvtools::kShotRow, 10);
  magic[kShotAlt] = qrvtools::ProjectileMagic(qrvtools::kShotRowAlt, 10);
  magic[kQuickShot] = qrvtools::ProjectileMagic(qrvtools::kQuickShotRow, 10);
  magic[kBoomerang] = qrvtools::ProjectileMagic(qrvtools::kBoomerangRow, 10);
  magic[kThrow] = qrvtools::ProjectileMagic(qrvtools::kThrowRow, 10);
  magic[kThrowNoChance] = qrvtools::ProjectileMagic(qrvtools::kThrowRow, 0, 9);
  magic[kLeapStrike] = qrvtools::LeapMagic(qrvtools::kLeapStrikeRow, 10);
  magic[kDash] = qrvtools::LeapMagic(qrvtools::kDashRow, 10);
  magic[kBlink] = qrvtools::LeapMagic(qrvtools::kBlinkRow, 0);
  magic[kRelocate] = qrvtools::LeapMagic(qrvtools::kRelocateRow, 0, true);
  magic[kRelocateNoChance] = qrvtools::LeapMagic(qrvtools::kRelocateRow, 0, true, 9);
  magic[kPortal] = qrvtools::LeapMagic(qrvtools::kPortalRow, 0, true);
  return magic;
}

class ProjLeapTest : public attacktest::AttackTest {
 protected:
  std::vector<qrvtools::MagicSpec> MagicTable() const override { return ProjLeapMagic(); }

  // A fresh battle for every row of a table after the first.
  void NextRow(bool first) {
    if (first) return;
    TearDown();
    SetUp();
  }

  // Starts `magic`'s handler (the row its record names) as `owner`'s action on the targets,
  // with the action's cell when given.
  EffectActor& StartAction(std::int32_t magic, std::int32_t owner,
                           std::initializer_list<std::int32_t> targets,
                           const std::int32_t* cell = nullptr) {
    return fxfixture::StartRoot(Engine(),
                                {.owner = owner, .targets = targets, .magic = magic, .cell = cell});
  }

  // Frames with a trace record after each until every effect actor is free (at most `limit`);
  // the number of frames run.
  int RunTraced(qrvtest::EffectTrace& trace, int limit = 900) {
    int frame = 0;
    while (frame < limit && Engine().CountFree() + FreeDisplays() < kEffectActors) {
      Frame();
      trace.Record(++frame);
    }
    return frame;
  }

  // Names the handlers of this fixture's actions in a trace.
  static void NameProjLeap(qrvtest::EffectTrace& trace) {
    trace.Name(&BattleEffects::ShotHandler, "shot");
    trace.Name(&BattleEffects::QuickShotHandler, "quick");
    trace.Name(&BattleEffects::BoomerangHandler, "boomerang");
    trace.Name(&BattleEffects::ThrowHandler, "throw");
    trace.Name(&BattleEffects::SidestepChild, "sidestep");
    trace.Name(&BattleEffects::LeapStrikeHandler, "leap");
    trace.Name(&BattleEffects::LeapChild, "leapchild");
    trace.Name(&BattleEffects::DashHandler, "dash");
    trace.Name(&BattleEffects::BlinkHandler, "blink");
    trace.Name(&BattleEffects::RelocateHandler, "relocate");
    trace.Name(&BattleEffects::VanishChild, "vanish");
    trace.Name(&BattleEffects::ReappearChild, "reappear");
    trace.Name(&BattleEffects::PortalHandler, "portal");
  }
};

}  // namespace projleaptest
