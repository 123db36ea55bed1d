// The seven selector variants: what each collects, confirms, answers, steps and draws.
#include "game/battle/select/selector_variants.h"

#include <algorithm>

#include "game/battle/control/battle.h"
#include "game/battle/setup/battle_setup.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/data/resource_read.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/actor.h"
#include "game/core/state/character_stats.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"

namespace {

// The field disc's centre from the view's scroll.
constexpr std::int32_t kFieldCentreX = 256;
constexpr std::int32_t kFieldCentreY = 160;
// The preview's sheet: a spirit has at most this many chips and patterns.
constexpr std::int32_t kSpiritPreviewChips = 80;
constexpr std::int32_t kSpiritPreviewPatterns = 24;

Actor& SelectorMarkerOf(Battle& battle, std::int32_t k) { return battle.markers[k].actor; }

// Whether unit `slot` could stand on map pixel (x, y): a grid cell lies there and no unit or
// field actor is in the way. A unit not in play (a spirit not yet summoned) is measured as if
// it stood there.
bool SelectorCellFreeFor(Battle& battle, std::int32_t slot, std::int32_t x, std::int32_t y) {
  using T = TargetSelector;
  if (!IsBattleSlot(slot) || battle.units[slot] == nullptr) return false;
  const std::int32_t h =
      battle.FindCellHeight(x / T::kCellPixels, y / T::kCellPixels, T::kSearchTop);
  if (h < 0) return false;
  Actor& self = battle.units[slot]->actor.actor;
  const std::int32_t status = self.Status;
  self.Status &= ~kOutOfWay;
  const std::int32_t occupant = battle.Occupant(slot, x / T::kCellPixels, y / T::kCellPixels, h);
  self.Status = status;
  return occupant < 0;
}

// Candidates must exist for a unit or area to be chosen; the buzzer says there are none.
bool SelectorHasCandidates(Battle& battle, const SelectorCandidates& list) {
  if (list.count > 0) return true;
  battle.PlaySe(TargetSelector::kSoundRefused, 0);
  return false;
}

}  // namespace

// ---- UnitSelector

void UnitSelector::Collect(SelectorCandidates& list) {
  CreateRangeRing();
  index = InitialIndex(list);
  if (index < 0) return;
  const std::int32_t slot = list.slots[index];
  const Actor& a = TheBattle().units[slot]->actor.actor;
  cursorX = a.DispPosX;
  cursorY = a.DispPosY;
  shownUnit = slot;
  dirty = 1;
  PointAtUnit(slot);
}

bool UnitSelector::Confirm() { return SelectorHasCandidates(TheBattle(), candidates); }

void UnitSelector::Result(TargetChoice& out) {
  const std::int32_t slot = candidates.slots[index];
  out.count = 1;
  out.words[0] = slot;
  out.words[1] = out.words[2] = 0;
  if (rememberedTarget != nullptr) *rememberedTarget = slot;
}

void UnitSelector::Input(std::uint32_t directions) { StepUnitCursor(directions); }

void UnitSelector::Draw() {
  DrawRangeRing();
  if (dirty == 0 || index < 0) return;
  dirty = 0;
  Battle& battle = TheBattle();
  battle.PlaceMarker(kCursorMarker, shownUnit, cursorX, cursorY, true);
  const Actor& unit = battle.units[shownUnit]->actor.actor;
  Actor& copy = SelectorMarkerOf(battle, kPreviewMarker);
  copy.PtnNo = copy.DispPtnNo = unit.PtnNo;
  copy.ChipLine = unit.ChipLine;
  copy.Color = unit.Color;
  copy.actorChips = unit.actorChips;
  ClearHudTargets();
  ShowHudTarget(shownUnit);
}

// ---- AreaSelector

void AreaSelector::Collect(SelectorCandidates& list) {
  CreateRangeRing();
  CreateAreaRings();
  index = InitialIndex(list);
  const std::int32_t slot = index >= 0 ? list.slots[index] : user;
  const Actor& a = TheBattle().units[slot]->actor.actor;
  cursorX = a.X * kCellPixels;
  cursorY = a.Y * kCellPixels;
  dirty = 1;
}

bool AreaSelector::Confirm() {
  Battle& battle = TheBattle();
  return SelectorHasCandidates(battle, candidates) && battle.CellExists(cursorX, cursorY);
}

void AreaSelector::Result(TargetChoice& out) { CellResult(out); }

void AreaSelector::Input(std::uint32_t directions) { StepFreeCursor(directions); }

void AreaSelector::Draw() {
  DrawRangeRing();
  DrawAreaRing();
  MarkUnitsInArea();
}

// ---- FieldSelector

void FieldSelector::Collect(SelectorCandidates&) {
  CreateFieldRing();
  const Map* scene = Game::Instance()->scene;
  cursorX = (scene != nullptr ? scene->scrollX : 0) + kFieldCentreX;
  cursorY = (scene != nullptr ? scene->scrollY : 0) + kFieldCentreY;
  dirty = 1;
}

bool FieldSelector::Confirm() { return true; }

void FieldSelector::Result(TargetChoice& out) { CellResult(out); }

void FieldSelector::Input(std::uint32_t) {}

void FieldSelector::Draw() {
  DrawFieldRing();
  MarkUnitsInArea();
}

// ---- SelfAreaSelector

void SelfAreaSelector::Collect(SelectorCandidates&) {
  CreateAreaRings();
  CursorOnUser();
  dirty = 1;
}

bool SelfAreaSelector::Confirm() { return TheBattle().CellExists(cursorX, cursorY); }

void SelfAreaSelector::Result(TargetChoice& out) { CellResult(out); }

void SelfAreaSelector::Input(std::uint32_t) {}

void SelfAreaSelector::Draw() {
  DrawAreaRing();
  MarkUnitsInArea();
}

// ---- JumpCellSelector and MoveCommandSelector

void JumpCellSelector::Collect(SelectorCandidates&) {
  CursorOnUser();
  ShowPreview(TheBattle().units[user]->actor.actor.actorChips);
  dirty = 1;
}

bool JumpCellSelector::Confirm() {
  return SelectorCellFreeFor(TheBattle(), user, cursorX, cursorY);
}

void JumpCellSelector::Result(TargetChoice& out) { CellResult(out); }

void JumpCellSelector::Input(std::uint32_t directions) { StepFreeCursor(directions); }

void JumpCellSelector::Draw() {
  if (dirty == 0) return;
  dirty = 0;
  TheBattle().PlacePreview(kCursorMarker, cursorX, cursorY, true);
}

bool MoveCommandSelector::Confirm() { return TheBattle().CellExists(cursorX, cursorY); }

// ---- SummonCellSelector

void SummonCellSelector::Collect(SelectorCandidates&) {
  CreateRangeRing();
  CursorOnUser();
  ShowPreview(LoadSpiritPreview(action.Power()));
  dirty = 1;
}

bool SummonCellSelector::Confirm() {
  return SelectorCellFreeFor(TheBattle(), user + 4, cursorX, cursorY);
}

void SummonCellSelector::Result(TargetChoice& out) { CellResult(out); }

void SummonCellSelector::Input(std::uint32_t directions) { StepFreeCursor(directions); }

void SummonCellSelector::Draw() {
  DrawRangeRing();
  if (dirty == 0) return;
  dirty = 0;
  TheBattle().PlacePreview(kCursorMarker, cursorX, cursorY, true);
}

ChipSet* SummonCellSelector::LoadSpiritPreview(std::int32_t recordFile) {
  std::uint8_t bytes[kSpiritRecordSize] = {};
  // A record shorter than a spirit's names no sheet worth reading.
  if (ReadPackedPrefix(bytes, sizeof bytes, static_cast<FileId>(recordFile)) < sizeof bytes) {
    return nullptr;
  }
  CharacterStats stats;
  std::copy_n(bytes, CharacterStats::kSize, stats.Bytes());
  const std::uint16_t chipFile = stats.Word(CharacterStats::kChipFileWord);
  const std::uint16_t patternFile = stats.Word(CharacterStats::kPatternFileWord);
  if (chipFile == kRecordNone) return nullptr;

  Game& game = *Game::Instance();
  auto* chips = static_cast<SpriteChip*>(ArenaAlloc(sizeof(SpriteChip) * kSpiritPreviewChips));
  auto* patterns =
      static_cast<ChipPattern*>(ArenaAlloc(sizeof(ChipPattern) * kSpiritPreviewPatterns));
  ChipSet* sheet = ArenaNew<ChipSet>();
  sheet->Attach(chips, patterns, kSpiritPreviewChips, kSpiritPreviewPatterns);
  // The sheet holds what a spirit may have; a larger file gives only what fits.
  const std::int32_t count = sheet->LoadAtMost(0, chipFile, false);
  if (patternFile != kRecordNone) sheet->LoadPatternsAtMost(0, patternFile);
  game.ApplyTone(sheet, 0, count);
  // The sorted tile map composes its sprites from unprepared chips.
  if (game.sceneKind != 1) {
    sheet->PremultiplyAlpha(0, count);
    sheet->ConvertPixels(0, count);
  }
  return sheet;
}
