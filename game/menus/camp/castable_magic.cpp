/*
 * Finds the magic a character can be offered in the camp menu and tests whether one can be cast
 * now. Counting and lookup share one filter, so rows 0 to count - 1 each name a magic.
 */
#include "game/menus/camp/castable_magic.h"

#include <cstdint>

#include "game/core/world/game.h"

namespace {

constexpr std::uint16_t kCampUseFlag = 0x2;

bool Counts(const Game& game, const CharacterStats& stats, int entry) {
  // Bit n of the use flag belongs to magic entry n; a clear bit skips the record lookup.
  if ((stats.MagicUseFlag() >> entry & 1u) == 0) return false;
  MagicCopy magic;
  game.GetMagic(magic, stats.Magic(entry).magic);
  return magic.EffectKind() != 0;
}

}  // namespace

int CountCastableMagic(const Game& game, const CharacterStats& stats) {
  int n = 0;
  for (int entry = 0; entry < CharacterStats::kMagicEntries; ++entry) {
    if (Counts(game, stats, entry)) ++n;
  }
  return n;
}

int CastableMagicAt(const Game& game, const CharacterStats& stats, int row) {
  if (row < 0) return -1;
  for (int entry = 0; entry < CharacterStats::kMagicEntries; ++entry) {
    if (!Counts(game, stats, entry)) continue;
    // row counts down over the entries that pass: if 0, 3 and 5 do, row 1 answers with entry 3.
    if (row-- == 0) return stats.Magic(entry).magic;
  }
  return -1;
}

bool IsCastableNow(const Game& game, const CharacterStats& stats, int magicId) {
  MagicCopy magic;
  game.GetMagic(magic, magicId);
  const CharacterStatus status = stats.Status();
  return (magic.TargetFlags() & kCampUseFlag) != 0 && status.MP >= magic.MpCost() &&
         status.HP > 0 && game.GetMagicTargets(magicId) != 0;
}

bool ComputeMemberStats(const Game& game, CharacterStats& out, int charId) {
  // On failure out is left untouched.
  if (charId < 0 || charId >= kCharacterCount || game.state == nullptr) return false;
  game.state->Party.GetMemberStats(out, charId);
  Party::ApplyEquipment(out);
  return true;
}
