/*
 * Defines BattleUnit and Battle operations of two kinds. Motion, colour, damage and similar calls
 * do nothing or return a fixed value, while status bits, HP and MP reads, distances, directions,
 * the standing count and the auto rule work from the units' own data. StepFrame acts on the game
 * object instead, moving its frame counter and clock. A test that wants to see a call that does
 * nothing here overrides it in its own unit class, as one counting MP payments must.
 */
#pragma once

// Weak stand-ins for battle operations other rooms define (units, movement and distances, the
// controller's frame step, motion calls, standing counts and the auto rule), so that the turn
// and rule tests link on their own. Include from exactly one file of a test program. Once the
// rooms' own definitions are in the library this file and its includes go: the tests then run
// on the real operations, which these stand-ins follow where the tests look.

#include <cstdlib>

#include "game/battle/control/battle.h"
#include "game/battle/setup/battle_setup.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/world/game.h"

// A weak definition yields to an ordinary one of the same function linked beside it, without a
// duplicate symbol error.
#define QRV_PENDING __attribute__((weak))

QRV_PENDING void BattleUnit::PlayIdle(float) {}
// Playing a motion leaves the motion field alone, so CurrentMotion keeps returning whatever was
// stored there.
QRV_PENDING bool BattleUnit::PlayMotion(std::int32_t) { return false; }
QRV_PENDING void BattleUnit::StopMotion(std::int32_t) {}
QRV_PENDING std::int32_t BattleUnit::CurrentMotion() const { return motion; }
// Adds bits without touching the others, and ClearActorStatus removes them the same way: 0x5 with
// 0x2 set is 0x7, and with 0x1 then cleared 0x6.
QRV_PENDING void BattleUnit::SetActorStatus(std::int32_t bits) { actor.actor.Status |= bits; }
QRV_PENDING void BattleUnit::ClearActorStatus(std::int32_t bits) { actor.actor.Status &= ~bits; }
// Changes to HP and MP are dropped here, while Hp and Mp read the stats record, so the values stay
// as the record has them.
QRV_PENDING void BattleUnit::HealHp(std::int32_t) {}
QRV_PENDING void BattleUnit::HealMp(std::int32_t) {}
QRV_PENDING void BattleUnit::DamageHp(std::int32_t) {}
QRV_PENDING void BattleUnit::SpendMp(std::int32_t) {}
QRV_PENDING void BattleUnit::SetHp(std::int32_t) {}
QRV_PENDING void BattleUnit::SetMp(std::int32_t) {}
QRV_PENDING void BattleUnit::ClearMagicUses() {}
QRV_PENDING void BattleUnit::CountMagicUse(std::int32_t) {}
QRV_PENDING void BattleUnit::Face(std::int32_t) {}
QRV_PENDING void BattleUnit::RequestColour(std::int32_t, std::int32_t, std::int32_t) {}
QRV_PENDING void BattleUnit::SetPattern(std::int32_t) {}
QRV_PENDING void BattleUnit::SetBlend(std::int32_t) {}
QRV_PENDING std::int32_t BattleUnit::Pattern() const { return 0; }
QRV_PENDING std::int32_t BattleUnit::Blend() const { return 0; }
QRV_PENDING std::int32_t BattleUnit::Hp() const { return stats.Status().HP; }
QRV_PENDING std::int32_t BattleUnit::Mp() const { return stats.Status().MP; }
QRV_PENDING std::int32_t BattleUnit::MaxHp() const { return stats.Status().MaxHP; }
QRV_PENDING std::int32_t BattleUnit::MaxMp() const { return stats.Status().MaxMP; }
// Fixed at 0 and not worked out from Hp and MaxHp, so a unit at full HP also reports 0.
QRV_PENDING std::int32_t BattleUnit::HpPercent() const { return 0; }
QRV_PENDING std::int32_t BattleUnit::MpPercent() const { return 0; }
QRV_PENDING std::int32_t BattleUnit::Width() const { return 1; }
QRV_PENDING std::int32_t BattleUnit::Height() const { return 1; }
QRV_PENDING std::int32_t BattleUnit::Direction() const { return 0; }
QRV_PENDING std::int32_t BattleUnit::ChantEffectVariant() const { return 0; }
QRV_PENDING std::int32_t BattleUnit::ResultEffectId() const { return 100; }
QRV_PENDING std::int32_t BattleUnit::AttackStyle() const { return -1; }
QRV_PENDING std::int32_t BattleUnit::ChantStyle() const { return 0; }
QRV_PENDING std::int32_t BattleUnit::MagicUsesLeft(std::int32_t) const { return 0; }
QRV_PENDING std::int32_t BattleUnit::MagicRank(std::int32_t) const { return 0; }
QRV_PENDING bool BattleUnit::BeginEntry(std::int32_t) { return false; }
// Never busy, so a wait for the entry to finish ends at once.
QRV_PENDING bool BattleUnit::EntryBusy() { return false; }
QRV_PENDING void BattleUnit::RestoreFieldActors() {}
QRV_PENDING void BattleUnit::HideFieldActors(std::int32_t, std::int32_t) {}
QRV_PENDING void BattleUnit::SyncParts() {}
QRV_PENDING bool BattleUnit::IsThreadRunning(std::int32_t) const { return false; }

// The movement room's distance between footprints of width 1 and height 1.
QRV_PENDING std::int32_t Battle::UnitDistance(std::int32_t slot, std::int32_t target,
                                              std::int32_t) const {
  // Neither slot is checked for null: both must hold a unit.
  const Actor& a = units[slot]->actor.actor;
  const Actor& b = units[target]->actor.actor;
  const std::int32_t g = std::abs(b.X - a.X);
  // Height is folded into the vertical axis by adding Z to Y before the difference is taken.
  const std::int32_t r = std::abs((b.Y + b.Z) - (a.Y + a.Z));
  // The longer axis counts in full and the shorter by about half: offsets 4 and 3 give 7 - 3 / 2 =
  // 6, since the division drops the remainder. Along a straight line it is the plain cell count.
  return r + g - (g < r ? g : r) / 2;
}

// Uses the same measure as UnitDistance, so distances from a cell and from a unit can be compared.
QRV_PENDING std::int32_t Battle::CellDistance(const BattleCell& cell, std::int32_t slot) const {
  const Actor& b = units[slot]->actor.actor;
  const std::int32_t g = std::abs(b.X - cell.x);
  const std::int32_t r = std::abs((b.Y + b.Z) - (cell.y + cell.z));
  return r + g - (g < r ? g : r) / 2;
}

QRV_PENDING std::int32_t Battle::DirectionToward(const Actor& from, const Actor& to) {
  const std::int32_t dx = to.X - from.X;
  const std::int32_t dy = (to.Y + to.Z) - (from.Y + from.Z);
  // Only a strictly longer x offset picks a sideways direction. Offsets of 1 and 1 fall through to
  // the vertical answer 6, as do two actors on the same cell.
  if (std::abs(dy) < std::abs(dx)) return dx < 0 ? 0 : 4;
  return dy < 0 ? 2 : 6;
}

QRV_PENDING bool Battle::InHomeArea(std::int32_t) const { return false; }

QRV_PENDING void Battle::StepFrame(bool advanceClock) {
  Game* game = Game::Instance();
  // The frame counter moves on every step but the clock only on request, which lets an action run
  // frames while the time stands still.
  game->AdvanceFrameA();
  if (advanceClock) game->AdvanceClock();
}

QRV_PENDING void Battle::PlayMotion(Actor&, std::int32_t, bool, std::int32_t, std::int32_t,
                                    std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                    std::int32_t, std::int32_t) {}

QRV_PENDING void Battle::StopMotion(Actor&, std::int32_t) {}

// The side is a flag mask, not an index, and empty slots are skipped. With one enemy in the
// battle, the count for kUnitEnemySide drops from 1 to 0 once that enemy is fallen or absent.
QRV_PENDING std::int32_t Battle::CountStanding(std::int32_t side) const {
  std::int32_t standing = 0;
  for (const BattleUnit* unit : units) {
    if (unit != nullptr && (unit->flags & static_cast<std::uint32_t>(side)) != 0 &&
        (unit->flags & (kUnitAbsent | kUnitFallen)) == 0) {
      ++standing;
    }
  }
  return standing;
}

// Enemies are always on auto; spirits by their command skill row; party members are steered.
QRV_PENDING bool Battle::IsAuto(std::int32_t slot) const {
  // Slots outside 4 to 7 are answered by number alone, so they may be empty; a slot from 4 to 7
  // must hold a unit.
  if (slot >= 8) return true;
  if (slot < 4) return false;
  const std::int32_t row = units[slot]->commandSkill;
  // The range test comes first so that a row such as -1 gives false without indexing the table.
  return row >= 0 && row < 5 && kSpiritSkills[row] != 0;
}

#undef QRV_PENDING
