/*
 * Turns a magic number into the handler that runs its effect, and keeps the status rows used to
 * interrupt effects. A lookup reads the effect index from the magic's record, then tries the
 * override array, then the table built on first use. Whatever fails on the way ends at
 * NoneHandler, so callers get a handler and not null. The two override functions write the mutable
 * arrays that lookups read, so a replacement counts from the next lookup. A handler's result tells
 * whether its effect goes on: 0 ends it, 1 keeps it.
 */
#include "game/battle/effects/effect_handler_table.h"

#include <array>

#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"

namespace {

using Row = EffectHandler;

// Every row with the handler of its action; a row the table leaves out ends at once.
std::array<Row, kEffectHandlerRows> MakeEffectRows() {
  std::array<Row, kEffectHandlerRows> rows{};
  // Filled before the assignments so that no row can stay null: GetEffectHandlerAt hands out a
  // built row without testing it.
  for (Row& row : rows) row = &BattleEffects::NoneHandler;
  // Each index is assigned once below, so the order of the lines is free. The index is what the
  // magic records hold, so moving a handler to another row changes which magics run it.
  rows[0] = &BattleEffects::ChantIndicator;
  rows[1] = &BattleEffects::MagicWardHandler;
  rows[2] = &BattleEffects::HomingBoltHandler;
  rows[3] = &BattleEffects::AttackHandler;
  rows[9] = &BattleEffects::GridStormHandler;
  rows[10] = &BattleEffects::PillarHandler;
  rows[11] = &BattleEffects::HomingBoltHandler2;
  rows[12] = &BattleEffects::CurveShotHandler;
  rows[14] = &BattleEffects::WingStrikeHandler;
  rows[18] = &BattleEffects::HealRainHandler;
  // Several rows may share a handler, as 18 and 41 do here, so a handler does not tell which row
  // it came from.
  rows[41] = &BattleEffects::HealRainHandler;
  rows[4] = &BattleEffects::StopHandler;
  rows[5] = &BattleEffects::ConfuseHandler;
  rows[6] = &BattleEffects::CureAllHandler;
  rows[7] = &BattleEffects::CurePoisonHandler;
  rows[8] = &BattleEffects::HasteHandler;
  rows[13] = &BattleEffects::ResistHandler;
  rows[15] = &BattleEffects::PoisonHandler;
  rows[19] = &BattleEffects::TwinPillarHandler;
  rows[24] = &BattleEffects::SummonHandler;
  rows[42] = &BattleEffects::HasteHandler;
  rows[43] = &BattleEffects::ResistHandler;
  rows[33] = &BattleEffects::StayHandler;
  rows[34] = &BattleEffects::StayHandler;
  rows[36] = &BattleEffects::NoneHandler;
  rows[37] = &BattleEffects::NoneHandler;
  // Two rows that never had a handler: they end at once rather than never.
  rows[46] = &BattleEffects::NoneHandler;
  // IdleHandler and StayHandler (rows 33, 34 and 77) return 1 on every call; NeverEnds has to name
  // both.
  rows[49] = &BattleEffects::IdleHandler;
  rows[58] = &BattleEffects::FadeResultHandler;
  rows[70] = &BattleEffects::FallResultHandler;
  rows[71] = &BattleEffects::DismissResultHandler;
  rows[77] = &BattleEffects::StayHandler;
  rows[73] = &BattleEffects::DuelHandler;
  // Barrages.
  rows[21] = &BattleEffects::MeteorHandler;
  rows[60] = &BattleEffects::MissileVolleyHandler;
  rows[67] = &BattleEffects::RockRainHandler;
  rows[68] = &BattleEffects::QuakeHandler;
  rows[79] = &BattleEffects::NoneHandler;
  // Revival, healing and drain.
  rows[17] = &BattleEffects::RenewHandler;
  rows[20] = &BattleEffects::ReviveHandler;
  rows[30] = &BattleEffects::TenthHealHandler;
  rows[51] = &BattleEffects::RegenHandler;
  rows[66] = &BattleEffects::RaiseAlliesHandler;
  rows[69] = &BattleEffects::RecallHandler;
  rows[76] = &BattleEffects::DrainHandler;
  // Shots, boomerangs and throws.
  rows[25] = &BattleEffects::ShotHandler;
  rows[40] = &BattleEffects::ShotHandler;
  rows[75] = &BattleEffects::QuickShotHandler;
  rows[26] = &BattleEffects::BoomerangHandler;
  rows[38] = &BattleEffects::ThrowHandler;
  // Leaps, dashes and relocation.
  rows[23] = &BattleEffects::LeapStrikeHandler;
  rows[39] = &BattleEffects::DashHandler;
  rows[35] = &BattleEffects::BlinkHandler;
  rows[52] = &BattleEffects::RelocateHandler;
  rows[61] = &BattleEffects::PortalHandler;
  // Stat changes, holds, seals and cures.
  rows[22] = &BattleEffects::HoldHandler;
  rows[27] = &BattleEffects::ConditionCureHandler;
  rows[28] = &BattleEffects::AttackUpHandler;
  rows[29] = &BattleEffects::DefenceUpHandler;
  rows[31] = &BattleEffects::ExposeHandler;
  rows[32] = &BattleEffects::SealHandler;
  rows[44] = &BattleEffects::IronWallHandler;
  rows[45] = &BattleEffects::AttackUpHandler;
  rows[47] = &BattleEffects::MpRestoreHandler;
  rows[48] = &BattleEffects::FullCureHandler;
  rows[50] = &BattleEffects::SelfStatusHandler;
  rows[53] = &BattleEffects::VanishHandler;
  // Effect-motion scripts.
  rows[63] = &BattleEffects::MotionHandler;
  rows[65] = &BattleEffects::ShieldPhaseHandler;
  // Boss attacks.
  rows[54] = &BattleEffects::BossStrikeHandler;
  rows[55] = &BattleEffects::BossRainHandler;
  rows[56] = &BattleEffects::BossCarryHandler;
  rows[57] = &BattleEffects::BossVolleyHandler;
  // Boss defeats.
  rows[59] = &BattleEffects::RayResultHandler;
  rows[80] = &BattleEffects::TwinResultHandler;
  rows[81] = &BattleEffects::FinalResultHandler;
  // Specials.
  rows[16] = &BattleEffects::CutSceneHandler;
  rows[62] = &BattleEffects::FountainHandler;
  rows[64] = &BattleEffects::CollapseHandler;
  rows[72] = &BattleEffects::SpiritHandler;
  rows[74] = &BattleEffects::CaptionHandler;
  rows[78] = &BattleEffects::ChargeChainHandler;
  return rows;
}

// Built once on first use and never changed.
const std::array<Row, kEffectHandlerRows>& EffectRows() {
  // A function-local static is built at the first call, so a lookup made during another file's
  // static initialisation still finds a full table.
  static const std::array<Row, kEffectHandlerRows> rows = MakeEffectRows();
  return rows;
}

// Masks in walking order.
const std::array<InterruptRow, kInterruptRows> kInterruptTable = {{
    {0x1000, &BattleEffects::HoldChild},
    {0x20000, &BattleEffects::PoisonHandler},
    {0x10000, &BattleEffects::ConfuseChild},
    {0x8000, &BattleEffects::StopChild},
    {0x10000000, &BattleEffects::ChantIndicator},
    {0x1000000, &BattleEffects::ExposeHandler},
    {0x4000, &BattleEffects::SealHandler},
}};

// Starts out all null, and null means that the built row applies.
std::array<Row, kEffectHandlerRows> effectOverrides{};
// The working copy that lookups see. kInterruptTable stays untouched, as OverrideInterruptRow
// restores handlers from it.
std::array<InterruptRow, kInterruptRows> interruptRows = kInterruptTable;

// Gives the index as the record holds it, without a range check; GetEffectHandlerAt does that.
// Without loaded tables the answer is -1, which it also turns into NoneHandler.
std::int32_t EffectIndexOf(std::int32_t magic) {
  const DataTables* tables = DataTables::Current();
  // Actors of no magic (a unit's extra parts) have no row.
  if (tables == nullptr || magic < 0) return -1;
  MagicCopy record;
  tables->GetMagic(record, magic);
  return record.words[kMagicEffectIndexWord];
}

}  // namespace

EffectHandler GetEffectHandlerAt(std::int32_t index) {
  // The index comes from data: anything outside the table ends at once.
  if (index < 0 || index >= kEffectHandlerRows) return &BattleEffects::NoneHandler;
  // The override goes first and the built row is only the fallback, which is why clearing an
  // override needs no copy of the old handler. Index 81 is the last that gets here; 82 has already
  // returned NoneHandler.
  const Row row = effectOverrides[static_cast<std::size_t>(index)];
  if (row != nullptr) return row;
  return EffectRows()[static_cast<std::size_t>(index)];
}

// A negative magic passes through as index -1 and so gets NoneHandler.
EffectHandler GetEffectHandler(std::int32_t magic) {
  return GetEffectHandlerAt(EffectIndexOf(magic));
}

// The span views the working copy itself, so a later override shows through a span already handed
// out.
std::span<const InterruptRow> InterruptRows() { return interruptRows; }

// Compares handlers, not rows, so it also holds for a handler put in by an override. A new handler
// that never returns 0 has to be added here.
bool NeverEnds(EffectHandler handler) {
  return handler == &BattleEffects::StayHandler || handler == &BattleEffects::IdleHandler;
}

// An index outside the table is ignored without notice.
void OverrideEffectRow(std::int32_t index, EffectHandler handler) {
  if (index < 0 || index >= kEffectHandlerRows) return;
  effectOverrides[static_cast<std::size_t>(index)] = handler;
}

void OverrideInterruptRow(std::int32_t row, EffectHandler handler) {
  if (row < 0 || row >= kInterruptRows) return;
  const auto at = static_cast<std::size_t>(row);
  // The built handler is put back first, so null needs no case of its own and a second override
  // does not build on the first. The mask is left alone: a replaced row still answers to the same
  // status.
  interruptRows[at].handler = kInterruptTable[at].handler;
  if (handler != nullptr) interruptRows[at].handler = handler;
}

std::int32_t BattleEffects::NoneHandler(EffectActor&, std::int32_t, std::int32_t) { return 0; }

std::int32_t BattleEffects::StayHandler(EffectActor&, std::int32_t, std::int32_t) { return 1; }

std::int32_t BattleEffects::IdleHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  // One step on from the start, then it only keeps the action's effect alive.
  if (actor.phase == 0) SetPhase(1);
  return 1;
}
