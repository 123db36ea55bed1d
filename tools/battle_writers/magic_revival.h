#pragma once

#include <cstdint>

#include "tools/battle_writers/battle_records.h"

// Magic records for the revival, healing and drain actions: one preset per effect row, each
// with the handler row in word 2 and the words its handler reads.
namespace qrvtools {

// The effect rows of the family.
inline constexpr std::uint16_t kRenewRow = 17;
inline constexpr std::uint16_t kReviveRow = 20;
inline constexpr std::uint16_t kTenthHealRow = 30;
inline constexpr std::uint16_t kRegenRow = 51;
inline constexpr std::uint16_t kRaiseAlliesRow = 66;
inline constexpr std::uint16_t kRecallRow = 69;
inline constexpr std::uint16_t kDrainRow = 76;

// Target flags: fallen units of the caster's own side; standing units of the own side; foes.
inline constexpr std::uint16_t kRevivalFallenAllies = 0x0D;
inline constexpr std::uint16_t kRevivalAllies = 0x05;
inline constexpr std::uint16_t kRevivalFoes = 0x11;
// The record runs on by itself from its start.
inline constexpr std::uint16_t kRevivalDeferred = 0x200;

// Revive on one fallen ally: `power` percent of its maximum HP.
MagicSpec ReviveMagic(std::uint16_t power = 50);
// Recall of one fallen ally to the cell in front of the caster.
MagicSpec RecallMagic();
// Raise of every fallen unit of the caster's side.
MagicSpec RaiseAlliesMagic();
// A tenth of the target's maximum HP at once.
MagicSpec TenthHealMagic();
// `percent` of the maximum HP every `interval` frames until half of it is restored.
MagicSpec RegenMagic(std::uint16_t percent = 10, std::uint16_t interval = 60);
// `percent` of the maximum HP every `interval` frames for the rest of the battle; deferred.
MagicSpec RenewMagic(std::uint16_t percent = 5, std::uint16_t interval = 120);
// Magic damage of `power` on one foe, given to the caster.
MagicSpec DrainMagic(std::uint16_t power = 20);

}  // namespace qrvtools
