#pragma once

#include <cstdint>

#include "game/core/data/data_records.h"
#include "game/core/state/character_stats.h"

// The amount of an action: damage, healing or another effect's strength, by the action's
// effect kind (word 1) and power (word 4). Mode 0 is the normal use from the user's stats;
// mode 1 (an item's use) and the others take fixed rules instead. Draws from the game's
// generator where the amount spreads.
std::int32_t CalcEffectAmount(const CharacterStats& user, const CharacterStats& target,
                              const MagicCopy& action, int mode);

// Damage of an attack against a defence. A hit small against the target's maximum HP gains up
// to a fifth of the attack, so even an attack below three quarters of the defence can hurt.
std::int32_t CalcDamage(const CharacterStats& target, std::int32_t attack, std::int32_t defence);

// A healing amount: the power scaled by the user's magic attack, 1.0 at 0 up to 1.5 at 200.
// The target does not change it.
std::int32_t CalcRateAmount(const CharacterStats& user, const CharacterStats& target,
                            const MagicCopy& action);

// The amount with its random spread: about 5 % above 100, 5 from 51 to 100, 2 below; at least 1.
std::int32_t AddSpread(std::int32_t amount);
