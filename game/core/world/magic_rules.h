#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/data/data_records.h"
#include "game/core/state/character_stats.h"

// The rules of learned magic the menus and the battle share: where a magic sits in a
// character's spell list, how many uses a day the character has grown into and how many are
// left, the elements and effects of the equipment, the chant and wait AT of an action, and
// the description line of the magic lists. Items are looked up in the current tables.

// The spell-list entry 0..9 holding the magic, -1 when the list lacks it.
int FindMagicSlot(const CharacterStats& stats, int magicId);

// The uses a day of spell-list entry `slot`: 0 below the learn level, the maximum from the
// master level on, and between them one more use at each of the thresholds spread evenly
// over the experience of the levels in between. 0 for a slot outside the list.
int GetMagicRank(const CharacterStats& stats, int slot);

// The rank less the uses spent (Special's decimal digit `slot`); negative when more were
// spent than the rank gives. -1 for a slot outside the list.
int GetMagicUsesLeft(const CharacterStats& stats, int slot);

// Counts one use of spell-list entry `slot` in Special and gives what it added: 10^slot, or 0
// when the slot is outside the list, its digit already shows 9 (a digit never carries into
// the next slot's) or the count would pass 32 bits (slot 9 counts up to 4).
std::uint32_t AddMagicUse(CharacterStats& stats, int slot);

// Forgets every use counted in Special.
CharacterStats& ClearMagicUses(CharacterStats& stats);

// The first element 0..3 the weapon (equipment slot 0) carries; 9 when it carries none or no
// weapon is equipped.
int GetWeaponElement(const CharacterStats& stats);

// The effect code of the item in equipment slot 0..3 (the magic it carries); -1 when the
// slot is empty or the item has none.
int GetEquipmentEffect(const CharacterStats& stats, int equipmentSlot);

// Frames of chanting before the action, scaled by the chant rate (and by 0.7 with the charm
// of effect 55 in equipment slot 3); 0 for an action without a chant. Enemies chant a little
// longer.
std::int32_t GetChantAT(const MagicCopy& action, const CharacterStats& stats, bool enemy);

// Frames of waiting after the action; an attack (kind 0) adds the stats' wait, other actions
// make enemies wait a little longer. 0 for an action without a wait.
std::int32_t GetWaitAT(const MagicCopy& action, const CharacterStats& stats, bool enemy);

// Writes the description line of the magic lists for a member: chant and wait AT, range,
// power grade (kind 1) and element, a line break, then the magic's description, with the
// text writer's colour codes. At most size - 1 bytes, cut after the last whole character or
// control code with its operand, then a NUL. The text holds NUL operands (colour 0): its
// length is the result, not the first NUL.
std::size_t FormatMagicInfo(char* buffer, std::size_t size, const MagicCopy& action,
                            const CharacterStats& stats);
