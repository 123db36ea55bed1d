// The battle operations of the field's battle opcode: what motion scripts ask of the battle.
#include "game/battle/script/battle_script_ops.h"

#include <iterator>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/byte_fields.h"
#include "game/core/graphics/graphics_hooks.h"
#include "game/field/script/script_cursor.h"
#include "host/random.h"

namespace {

// Actor numbers from the actor base: units 0..13, then the 60 markers.
constexpr std::int32_t kScriptFirstMarker = kBattleSlots;
constexpr std::int32_t kScriptMarkerEnd = kScriptFirstMarker + kBattleMarkers;

// Screen sections: the view cut into cells of 85 x 53 pixels from its corner (16, 16).
constexpr std::int32_t kSectionOrigin = 16;
constexpr std::int32_t kSectionWidth = 85;
constexpr std::int32_t kSectionHeight = 53;
constexpr std::int32_t kLastSection = 6;

// A colour requested by a script stays until something of higher priority replaces it.
constexpr std::int32_t kScriptColourPriority = 1;
constexpr std::int32_t kScriptColourForever = -1;

// The codes whose words sit in the stats: attack, defence, magic attack, magic defence, speed.
struct ScriptStatCode {
  std::int32_t code;
  std::int32_t word;
};
constexpr ScriptStatCode kScriptStatCodes[] = {{6, CharacterStats::kAttackWord},
                                               {7, CharacterStats::kDefenceWord},
                                               {9, CharacterStats::kMagicAttackWord},
                                               {10, CharacterStats::kMagicDefenceWord},
                                               {12, CharacterStats::kSpeedWord}};
constexpr ScriptStatCode kScriptBaseStatCodes[] = {{43, CharacterStats::kAttackWord},
                                                   {44, CharacterStats::kDefenceWord},
                                                   {46, CharacterStats::kMagicAttackWord},
                                                   {47, CharacterStats::kMagicDefenceWord},
                                                   {49, CharacterStats::kSpeedWord}};

constexpr std::int32_t kFirstWeightCode = 15;
constexpr std::int32_t kScriptActionEntryWords = 3;
constexpr std::int32_t kTargetXCode = 28;
constexpr std::int32_t kTargetYCode = 29;
constexpr std::int32_t kTargetZCode = 30;

std::int32_t ScriptStatWord(const ScriptStatCode (&codes)[5], std::int32_t code) {
  for (const ScriptStatCode& entry : codes) {
    if (entry.code == code) return entry.word;
  }
  return -1;
}

// Codes 15..20 and 22..25: the AI weight of action-list entry code - 15.
bool IsWeightCode(std::int32_t code) {
  return (code >= 15 && code <= 20) || (code >= 22 && code <= 25);
}

std::int32_t WeightWord(std::int32_t code) {
  return CharacterStats::kActionListWord + (code - kFirstWeightCode) * kScriptActionEntryWords + 1;
}

bool IsTargetModeCode(std::int32_t code) { return (code >= 31 && code <= 40) || code == 42; }

// What one operation works on: the unit slot or marker the actor number names, and the eight
// signed parameters.
struct ScriptOpContext {
  Battle& battle;
  ScriptCursor& cursor;
  // From the actor base: a unit slot below 14, else marker offset - 14.
  std::int32_t offset;
  std::int16_t p[8];

  BattleUnit* Unit() const {
    return offset >= 0 && offset < kBattleSlots ? battle.units[offset] : nullptr;
  }
  // The low byte of parameter n.
  std::int32_t B(int n) const { return static_cast<std::uint8_t>(p[n]); }
};

using ScriptOpFunction = std::int32_t (*)(ScriptOpContext&);

std::int32_t OpColour(ScriptOpContext& op) {
  const std::int32_t rgb = (op.B(1) >> 3) << 10 | (op.B(2) >> 3) << 5 | op.B(3) >> 3;
  const std::int32_t colour =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(op.p[0]) << 16) | rgb;
  if (BattleUnit* unit = op.Unit()) {
    unit->RequestColour(colour, kScriptColourPriority, kScriptColourForever);
  } else if (op.offset >= kScriptFirstMarker) {
    op.battle.markers[op.offset - kScriptFirstMarker].actor.Color = colour;
  }
  return 0;
}

// A divisor of 0 or below has no numbers to give.
std::int32_t OpRandom(ScriptOpContext& op) {
  if (op.p[0] <= 0) return 0;
  return host::NextRandom() % op.p[0];
}

std::int32_t OpReadValue(ScriptOpContext& op) {
  const BattleUnit* unit = op.Unit();
  return unit != nullptr ? ReadUnitValue(*unit, op.p[0]) : 0;
}

// The expression is read whatever the code, so that the script goes on after it.
std::int32_t OpWriteValue(ScriptOpContext& op) {
  BattleUnit* unit = op.Unit();
  const std::int32_t old = unit != nullptr ? StoredUnitValue(*unit, op.p[0]) : 0;
  const std::int32_t value = op.cursor.Expr(old);
  if (unit != nullptr) WriteUnitValue(*unit, op.p[0], value);
  return 0;
}

std::int32_t OpScreenSection(ScriptOpContext& op) {
  const BattleUnit* unit = op.Unit();
  const GraphicsHooks* hooks = CurrentGraphicsHooks();
  POINT screen{};
  if (unit == nullptr || hooks == nullptr ||
      !hooks->MapToScreen(unit->actor.actor.DispPosX, unit->actor.actor.DispPosY, &screen)) {
    return 0;
  }
  const std::int32_t sx = screen.x;
  const std::int32_t sy = screen.y;
  const std::int32_t row = (sy - kSectionOrigin) / kSectionHeight;
  const std::int32_t column = (sx - kSectionOrigin) / kSectionWidth;
  // The facing of the unit's own side: the battle's for the party, the opposite for enemies.
  const std::int32_t side =
      ((unit->flags & kUnitPlayerSide) != 0 ? op.battle.facing : op.battle.facing ^ 4) & 6;
  switch (side) {
    case 0:
      return column;
    case 2:
      return row;
    case 4:
      return kLastSection - column;
    default:
      return kLastSection - row;
  }
}

std::int32_t OpBackgroundEffect(ScriptOpContext& op) {
  if (op.Unit() != nullptr && op.battle.effects != nullptr) {
    op.battle.effects->StartBackgroundEffect(op.offset, op.p[0]);
  }
  return 1;
}

std::int32_t OpMoveBounds(ScriptOpContext& op) {
  if (op.offset >= kBattleSlots) return 0;
  std::int32_t(&bounds)[4] = op.battle.unitBounds[op.offset];
  bounds[0] = op.p[0] - op.battle.grid.originX;
  bounds[1] = op.p[1] + op.p[2] - op.battle.grid.originY;
  bounds[2] = bounds[0] + op.p[3];
  bounds[3] = bounds[1] + op.p[4];
  return 0;
}

constexpr ScriptOpFunction kBattleScriptOps[] = {
    nullptr,       &OpColour,        &OpRandom,           &OpReadValue,
    &OpWriteValue, &OpScreenSection, &OpBackgroundEffect, &OpMoveBounds};

}  // namespace

std::int32_t ReadUnitValue(const BattleUnit& unit, std::int32_t code) {
  if (const std::int32_t word = ScriptStatWord(kScriptStatCodes, code); word >= 0)
    return unit.stats.Word(word);
  if (const std::int32_t word = ScriptStatWord(kScriptBaseStatCodes, code); word >= 0) {
    return unit.baseStats.Word(word);
  }
  if (IsTargetModeCode(code)) return unit.command.targetMode;
  switch (code) {
    case 0:
      return static_cast<std::int32_t>(unit.flags);
    case 1:
      return unit.stats.Word(CharacterStats::kLevelWord);
    case 2:
      return unit.MaxHp();
    case 3:
      return unit.Hp();
    case 4:
      return unit.MaxMp();
    case 5:
      return unit.Mp();
    case 13:
      return unit.stats.Word(CharacterStats::kUnitKindWord);
    case 27:
      return unit.command.actionId;
    default:
      return 0;
  }
}

std::int32_t StoredUnitValue(const BattleUnit& unit, std::int32_t code) {
  if (IsWeightCode(code)) return unit.stats.Word(WeightWord(code));
  switch (code) {
    case kTargetXCode:
      return unit.command.targetX;
    case kTargetYCode:
      return unit.command.targetY;
    case kTargetZCode:
      return unit.command.targetZ;
    default:
      return ReadUnitValue(unit, code);
  }
}

bool WriteUnitValue(BattleUnit& unit, std::int32_t code, std::int32_t value) {
  const auto word = static_cast<std::uint16_t>(value);
  if (const std::int32_t n = ScriptStatWord(kScriptStatCodes, code); n >= 0) {
    unit.stats.SetWord(n, word);
    return true;
  }
  if (IsWeightCode(code)) {
    unit.stats.SetWord(WeightWord(code), word);
    return true;
  }
  if (IsTargetModeCode(code)) {
    unit.command.targetMode = value;
    return true;
  }
  switch (code) {
    case 0:
      unit.flags = static_cast<std::uint32_t>(value);
      return true;
    case 3:
      // Straight into the status word: no fall, no gauge, no display.
      unit.stats.SetWord(CharacterStats::kHpWord, word);
      return true;
    case kTargetXCode:
      unit.command.targetX = value;
      return true;
    case kTargetYCode:
      unit.command.targetY = value;
      return true;
    case kTargetZCode:
      unit.command.targetZ = value;
      return true;
    default:
      return false;
  }
}

std::int32_t Battle::RunScriptOp(ScriptThread&, ScriptCursor& cursor, ScriptEngine&,
                                 std::int32_t actor, std::int32_t operation,
                                 const std::uint8_t (&operands)[16]) {
  ScriptOpContext op{*this, cursor, actor - GetActorBase(), {}};
  for (int n = 0; n < 8; ++n) op.p[n] = LoadI16(operands + 2 * n);
  // Only units and markers answer; a field or effect actor's number does nothing.
  const bool valid = op.offset >= 0 && op.offset < kScriptMarkerEnd;
  const bool known =
      operation > 0 && operation < static_cast<std::int32_t>(std::size(kBattleScriptOps));
  if (!valid || !known) {
    if (operation == kOpWriteValue) cursor.Expr(0);
    return 0;
  }
  return kBattleScriptOps[operation](op);
}

std::int32_t RunBattleScriptOp(ScriptThread& thread, ScriptCursor& cursor, ScriptEngine& engine,
                               std::int32_t actor, std::int32_t operation,
                               const std::uint8_t (&operands)[16]) {
  if (CurrentBattle == nullptr) {
    if (operation == kOpWriteValue) cursor.Expr(0);
    return 0;
  }
  return CurrentBattle->RunScriptOp(thread, cursor, engine, actor, operation, operands);
}
