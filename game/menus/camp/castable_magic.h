#pragma once

#include "game/core/state/character_stats.h"

class Game;

// Which magic a member can cast from the camp menu. The castable rows are the entries of the
// action list whose MagicUseFlag bit is set and whose magic has an effect (kind not 0), in
// list order.
int CountCastableMagic(const Game& game, const CharacterStats& stats);
// The magic of castable row `row`, -1 outside the rows.
int CastableMagicAt(const Game& game, const CharacterStats& stats, int row);
// Castable now: the magic may be used from the camp menu, the member has the MP and is alive,
// and the magic would affect some member.
bool IsCastableNow(const Game& game, const CharacterStats& stats, int magicId);

// The member's stats with the equipment bonuses, as the lists and the rules read them. False
// (and `out` untouched) when `charId` names no character.
bool ComputeMemberStats(const Game& game, CharacterStats& out, int charId);
