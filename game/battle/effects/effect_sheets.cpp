#include "game/battle/effects/effect_sheets.h"

#include <algorithm>

#include "game/core/base/arena.h"
#include "game/core/world/game.h"

namespace {

// A file id as the loaders take it; 0xFFFF is no file.
std::int32_t SheetFileId(std::int32_t id) { return id & 0xFFFF; }

}  // namespace

void BattleEffects::InitSheetSlots() {
  sheetChips =
      static_cast<SpriteChip*>(ArenaAlloc(sizeof(SpriteChip) * kSheetSlots * kSheetSlotChips));
  sheetPatterns =
      static_cast<ChipPattern*>(ArenaAlloc(sizeof(ChipPattern) * kSheetSlots * kSheetSlotPatterns));
  for (int i = 0; i < kSheetSlots; ++i) {
    SheetSlot& slot = sheetSlots[i];
    slot.chipSet = ArenaNew<ChipSet>();
    slot.chipSet->Attach(sheetChips + i * kSheetSlotChips, sheetPatterns + i * kSheetSlotPatterns,
                         kSheetSlotChips, kSheetSlotPatterns);
    slot.age = 0;
    slot.sheetId = -1;
    slot.span = 0;
    slot.refs = 0;
  }
  sheetSlots[0].span = kSheetSlots;
}

std::int32_t BattleEffects::FindSheetRun(std::int32_t slots) {
  // A request for no slots would make a run nothing can step past.
  slots = std::clamp(slots, 1, kSheetSlots);
  const auto spanOf = [this](std::int32_t s) { return std::max(sheetSlots[s].span, 1); };
  std::int32_t best = -1;
  std::int32_t bestScore = 0;
  std::int32_t bestSpan = 0;
  for (std::int32_t s = 0; s < kSheetSlots; s += spanOf(s)) {
    if (sheetSlots[s].refs != 0) continue;
    std::int32_t joined = 0;
    std::int32_t ages = 0;
    std::int32_t runs = 0;
    for (std::int32_t t = s; t < kSheetSlots && joined < slots; t += spanOf(t)) {
      if (sheetSlots[t].refs != 0) break;
      joined += spanOf(t);
      ages += sheetSlots[t].age;
      ++runs;
    }
    if (joined < slots) continue;
    const std::int32_t score = ages / runs;
    if (best < 0 || score < bestScore) {
      best = s;
      bestScore = score;
      bestSpan = joined;
    }
  }
  if (best < 0) return -1;
  sheetSlots[best].span = slots;
  if (bestSpan > slots) {
    SheetSlot& rest = sheetSlots[best + slots];
    rest.span = bestSpan - slots;
    rest.sheetId = -1;
    rest.refs = 0;
  }
  return best;
}

SheetSlot* BattleEffects::AcquireSheet(std::int32_t chipFile, std::int32_t patternFile,
                                       std::int32_t slots) {
  if (SheetFileId(chipFile) == 0xFFFF || SheetFileId(patternFile) == 0xFFFF) return nullptr;
  if (sheetChips == nullptr) return nullptr;
  slots = std::clamp(slots, 1, kSheetSlots);
  const auto spanOf = [this](std::int32_t s) { return std::max(sheetSlots[s].span, 1); };
  std::int32_t chosen = -1;
  for (std::int32_t s = 0; s < kSheetSlots; s += spanOf(s)) {
    if (sheetSlots[s].sheetId == chipFile) {
      chosen = s;
      break;
    }
  }
  if (chosen < 0) {
    chosen = FindSheetRun(slots);
    if (chosen < 0) return nullptr;
    SheetSlot& run = sheetSlots[chosen];
    ChipSet& set = *run.chipSet;
    // The run's set reaches over all its slots and no further, so a long file stops at the
    // run's end instead of running into the next slots.
    set.Attach(sheetChips + chosen * kSheetSlotChips, sheetPatterns + chosen * kSheetSlotPatterns,
               slots * kSheetSlotChips, slots * kSheetSlotPatterns);
    // Until the load is through the run holds nothing anyone may find.
    run.sheetId = -1;
    const std::int32_t loaded = set.LoadAtMost(0, chipFile, false);
    set.chipCount = loaded;
    set.LoadPatternsAtMost(0, patternFile);
    if (Game* game = Game::Instance(); game != nullptr) {
      game->ApplyTone(&set, 0, kSharedSheetToneChips);
      if (game->sceneKind != 1) {
        set.PremultiplyAlpha(0, loaded);
        set.ConvertPixels(0, loaded);
      }
    }
    run.sheetId = chipFile;
  }
  for (std::int32_t s = 0; s < kSheetSlots; s += spanOf(s)) --sheetSlots[s].age;
  SheetSlot& run = sheetSlots[chosen];
  run.age = 0;
  run.refs = run.refs * 2 + 1;
  return &run;
}

void BattleEffects::DropStaleOwnSheets() {
  // An action's end gives the arena back to its mark; the sheets above it are gone.
  const std::uintptr_t bottom = Address(ArenaBottom());
  while (ownSheetCount > 0 && Address(ownSheetMarks[ownSheetCount - 1].mark) >= bottom) {
    --ownSheetCount;
  }
}

bool BattleEffects::LoadOwnSheet(EffectActor& actor, std::int32_t chipFile,
                                 std::int32_t patternFile) {
  DropStaleOwnSheets();
  if (ownSheetCount >= kOwnSheetMarks) return false;
  void* mark = ArenaAlloc(0);
  // Each sheet keeps its own description, so an actor draws its own chips whatever was
  // loaded after it.
  ChipSet* set = ArenaNew<ChipSet>();
  set->Load(chipFile, patternFile, false);
  if (Game* game = Game::Instance(); game != nullptr) {
    game->ApplyTone(set, 0, -1);
    if (game->sceneKind != 1) {
      set->PremultiplyAlpha(0, set->chipCount);
      set->ConvertPixels(0, set->chipCount);
    }
  }
  ownChipSet = *set;
  actor.actor.actorChips = set;
  actor.ownBlock = mark;
  actor.ownSheetEntry = ownSheetCount;
  ownSheetMarks[ownSheetCount++] = OwnSheetMark{mark, true, &actor};
  return true;
}

void BattleEffects::ReleaseOwnSheet(EffectActor& actor) {
  DropStaleOwnSheets();
  const std::int32_t entry = actor.ownSheetEntry;
  if (entry >= 0 && entry < ownSheetCount && ownSheetMarks[entry].owner == &actor) {
    ownSheetMarks[entry].live = false;
  }
  actor.ownBlock = nullptr;
  actor.ownSheetEntry = -1;
  // Only a sheet with no live sheet above it can go; the ones below wait for it.
  void* lowest = nullptr;
  while (ownSheetCount > 0 && !ownSheetMarks[ownSheetCount - 1].live) {
    lowest = ownSheetMarks[ownSheetCount - 1].mark;
    --ownSheetCount;
  }
  if (lowest != nullptr && Address(lowest) < Address(ArenaBottom())) ArenaRelease(lowest);
}
