#pragma once

#include <cstdint>

#include "game/battle/effects/battle_effects.h"

// The shared sheet cache and the actors' own sheets are BattleEffects members (bodies in
// effect_sheets.cpp): InitSheetSlots, FindSheetRun, AcquireSheet, LoadOwnSheet and the release
// of an own sheet.

// The tone applied to a freshly loaded shared sheet covers its first chips only.
inline constexpr std::int32_t kSharedSheetToneChips = 80;
