/*
 * Changes the party's money, HP, MP and flags directly in the game state, keeping each inside its
 * limits. Additions and subtractions go through small helpers that clamp instead of wrapping. For
 * magic outside battle, one function marks the slots it would help and another applies it.
 * Applying works out the amount from temporary stats with equipment added, then writes the result
 * to the saved status.
 */
#include "game/core/world/party_resources.h"

#include <algorithm>

#include "game/core/base/byte_fields.h"
#include "game/core/state/character_stats.h"
#include "game/core/world/effect_amount.h"

namespace {

// Outside-battle effect kinds.
constexpr int kHealHp = 2;
constexpr int kFullHp = 3;
constexpr int kRevive = 6;
constexpr int kHealMp = 25;
constexpr int kFullHpMp = 26;

// Words of the stats record.
constexpr int kMaxHpWord = 1;
constexpr int kMaxMpWord = 2;
constexpr int kHpWord = 3;

bool IsCharacterNumber(int n) { return n >= 0 && n < kCharacterCount; }

// The sum is taken in 64 bits so that a large n cannot wrap below the cap.
std::int32_t AddCapped(std::int32_t value, std::uint32_t n) {
  // 999,990 plus 50 gives 999,999.
  const std::uint64_t sum = std::uint64_t{static_cast<std::uint32_t>(value)} + n;
  return static_cast<std::int32_t>(std::min<std::uint64_t>(sum, kMaxMoney));
}

void Raise(std::uint16_t& value, std::uint16_t maximum, std::uint32_t n) {
  // Leaves early so that a value above its maximum is not pulled down to it; otherwise 90 of 100
  // raised by 30 stops at 100.
  if (value >= maximum) return;
  value = static_cast<std::uint16_t>(std::min<std::uint64_t>(maximum, std::uint64_t{value} + n));
}

void Lower(std::uint16_t& value, std::uint32_t n) {
  // Compared before subtracting, since taking 30 from 20 would wrap to a large number.
  value = n > value ? 0 : static_cast<std::uint16_t>(value - n);
}

bool IsTarget(int kind, const CharacterStatus& s) {
  switch (kind) {
    case kHealHp:
    case kFullHp:
      return s.HP > 0 && s.HP < s.MaxHP;
    case kRevive:
      return s.HP == 0;
    case kHealMp:
      return s.MP < s.MaxMP && s.HP > 0;
    case kFullHpMp:
      return s.HP < s.MaxHP && s.MP < s.MaxMP && s.HP > 0;
    default:
      return true;
  }
}

// The record is read as consecutive 16-bit words, so word 3 starts at byte 6.
std::uint16_t StatWord(const CharacterStats& stats, int word) {
  return LoadU16(stats.Bytes() + 2 * word);
}

}  // namespace

void AddMoney(GameState& state, std::uint32_t n) {
  // Holds the amount offered, not the amount that fitted under the cap.
  state.GetGold = static_cast<std::int32_t>(n);
  state.Dalm = AddCapped(state.Dalm, n);
}

bool SpendMoney(GameState& state, std::uint32_t n, bool all) {
  const auto money = static_cast<std::uint32_t>(state.Dalm);
  if (money >= n) {
    state.GetGold = static_cast<std::int32_t>(n);
    state.Dalm = static_cast<std::int32_t>(money - n);
    return true;
  }
  // With 300 in hand and a price of 500, `all` pays 300 and leaves 0; without it neither Dalm nor
  // GetGold changes.
  if (!all) return false;
  state.GetGold = state.Dalm;
  state.Dalm = 0;
  return true;
}

void AddTurel(GameState& state, std::uint32_t n) { state.Turel = AddCapped(state.Turel, n); }

std::int32_t TurelValue(const GameState& state) {
  // At the cap of 999,999 this is 4,999,995, well within 32 bits.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(state.Turel) * 5u);
}

void DamageHp(CharacterStatus& status, std::uint32_t n) { Lower(status.HP, n); }

void SpendMp(CharacterStatus& status, std::uint32_t n) { Lower(status.MP, n); }

void HealHp(CharacterStatus& status, std::uint32_t n) { Raise(status.HP, status.MaxHP, n); }

void HealMp(CharacterStatus& status, std::uint32_t n) { Raise(status.MP, status.MaxMP, n); }

std::uint32_t GetMagicTargets(const GameState& state, const DataTables& tables, int magic) {
  MagicCopy copy;
  tables.GetMagic(copy, magic);
  std::uint32_t mask = 0;
  for (int slot = 0; slot < Party::kSlots; ++slot) {
    // Empty slots and bytes that name no character are nobody.
    const int who = state.Party.Who[slot];
    // An empty slot leaves its bit clear, so bits keep matching slot positions.
    if (!IsCharacterNumber(who)) continue;
    if (IsTarget(copy.EffectKind(), state.Party.CharacterStatus[who])) mask |= 1u << slot;
  }
  return mask;
}

std::uint16_t ApplyMagicToMember(GameState& state, const DataTables& tables, int caster, int target,
                                 int magic, int mode) {
  if (!IsCharacterNumber(caster) || !IsCharacterNumber(target)) return 0;
  MagicCopy copy;
  tables.GetMagic(copy, magic);
  CharacterStats casterStats;
  CharacterStats targetStats;
  state.Party.GetMemberStats(casterStats, caster);
  Party::ApplyEquipment(casterStats);
  state.Party.GetMemberStats(targetStats, target);
  Party::ApplyEquipment(targetStats);
  // A negative amount becomes 0 here; cast to unsigned, it would turn into an enormous heal.
  const auto amount = static_cast<std::uint32_t>(
      std::max(0, CalcEffectAmount(casterStats, targetStats, copy, mode)));
  const bool alive = StatWord(targetStats, kHpWord) > 0;
  CharacterStatus& status = state.Party.CharacterStatus[target];
  switch (copy.EffectKind()) {
    case kHealHp:
      if (alive) HealHp(status, amount);
      break;
    case kFullHp:
      // The full amount comes from the stats with equipment, whereas HealHp stops at the maximum
      // in the saved status.
      if (alive) status.HP = StatWord(targetStats, kMaxHpWord);
      break;
    case kRevive:
      // No check for life here: this is the one kind that raises HP from 0.
      HealHp(status, amount);
      break;
    case kHealMp:
      if (alive) HealMp(status, amount);
      break;
    case kFullHpMp:
      if (alive) {
        status.HP = StatWord(targetStats, kMaxHpWord);
        status.MP = StatWord(targetStats, kMaxMpWord);
      }
      break;
    default:
      return 0;
  }
  return copy.MpCost();
}

int GetFlag(const GameState& state, int n) {
  if (n < 0 || n >= kFlagCount) return 0;
  // Flag 10 is bit 2 of byte 1.
  return (state.GlobalFlag[n / 8] >> (n % 8)) & 1;
}

void SetFlag(GameState& state, int n, bool on) {
  if (n < 0 || n >= kFlagCount) return;
  const auto bit = static_cast<std::uint8_t>(1u << (n % 8));
  if (on) {
    state.GlobalFlag[n / 8] |= bit;
  } else {
    state.GlobalFlag[n / 8] &= static_cast<std::uint8_t>(~bit);
  }
}
