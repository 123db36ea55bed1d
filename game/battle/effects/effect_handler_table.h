#pragma once

#include <cstdint>
#include <span>

#include "game/battle/effects/battle_effects.h"

// What the engine reads of a magic record (u16 words).
inline constexpr int kMagicEffectIndexWord = 2;
inline constexpr int kMagicSheetSlotsWord = 14;
inline constexpr int kMagicChipFileWord = 19;
inline constexpr int kMagicPatternFileWord = 20;
// Word 0 bit: the record's sheet is shared through the sheet cache.
inline constexpr std::uint16_t kMagicSharedSheet = 0x40;
// A file id that names no sheet.
inline constexpr std::uint16_t kNoSheetFile = 0xFFFF;

inline constexpr int kEffectHandlerRows = 82;

// A unit status whose effects end when the status is taken away, and the handler that shows
// it.
struct InterruptRow {
  std::uint32_t mask;
  EffectHandler handler;
};
inline constexpr int kInterruptRows = 7;

// The interrupt rows in the order InterruptEffects walks them; a row whose handler does not
// exist yet is null and matches no actor.
std::span<const InterruptRow> InterruptRows();

// True for the handlers that keep running on every call and never end by themselves.
bool NeverEnds(EffectHandler handler);

// Test infrastructure: replaces a row of the effect table or of the interrupt table for the
// rest of the run (null: the built row again). The game never calls these.
void OverrideEffectRow(std::int32_t index, EffectHandler handler);
void OverrideInterruptRow(std::int32_t row, EffectHandler handler);
