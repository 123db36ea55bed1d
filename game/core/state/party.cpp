/*
 * Manages the party slots and the status of each character. Who names the character in a slot, and
 * that id indexes CharacterStatus and Command, so level, HP and equipment stay with the character
 * when the slot is emptied or exchanged. Stats are not stored: GetMemberStats computes them from
 * the character table and the level, and ApplyEquipment then adds the item bonuses. Equip and
 * CanLearnMagic try a change out and keep or undo it.
 */
#include "game/core/state/party.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "game/core/base/arena.h"
#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/level_rules.h"
#include "game/core/state/game_hooks.h"

namespace {

constexpr std::uint8_t kStartPositions[Party::kSlots] = {1, 3, 5, 7};
// The stat each bonus kind 0..8 raises; kind 7 (a weapon's reach) and the last stat take none.
constexpr int kBonusStat[] = {0, 1, 7, 5, 2, 3, 4, -1, 6};
constexpr std::uint16_t kEquipSlotFlags = 0x0F00;
constexpr double kStatFactor = 0.005;
constexpr double kHpMpFactor = 0.01;
// The record's bytes the stats copy: the fixed data, then the name up to byte 429.
constexpr std::size_t kNameBytesCopied = CharacterStats::kSize - CharacterStats::kNameOffset;

bool IsPartySlot(int slot) { return slot >= 0 && slot < Party::kSlots; }

// Items of these categories also add their element values in ApplyEquipment; others give only the
// stat bonuses.
bool IsElementCategory(int category) { return category >= 14 && category <= 16; }

}  // namespace

void Party::Reset() {
  std::fill(std::begin(Who), std::end(Who), kEmptySlot);
  std::copy(std::begin(kStartPositions), std::end(kStartPositions), Position);
  std::fill(std::begin(MemberLevel), std::end(MemberLevel), 0);
  for (auto& words : MemberEquipment) std::fill(std::begin(words), std::end(words), -1);
  // Outside field mode the status and command bytes stay as they are, which after GameState::Clear
  // means zero.
  if (CurrentGameMode() != kModeField) return;
  for (int c = 0; c < kCharacterCount; ++c) {
    if (const CharacterRecord* record = Tables().GetCharacter(c)) {
      CharacterStatus[c] = record->status;
      Command[c] = 0;
    }
  }
}

int Party::FindMember(int charId) const {
  // Without this check an id of 0x80 would match an empty slot.
  if (!IsCharacter(charId)) return -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (Who[slot] == charId) return slot;
  }
  return -1;
}

int Party::FindEmptySlot() const {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (Who[slot] == kEmptySlot) return slot;
  }
  return -1;
}

void Party::RemoveAt(int slot) {
  if (IsPartySlot(slot)) Who[slot] = kEmptySlot;
}

void Party::Compact() {
  for (int gap = 0; gap < kSlots; ++gap) {
    if (Who[gap] != kEmptySlot) continue;
    // The loop goes on after the gap is filled: [-, A, B, C] passes through [A, -, B, C] and [B,
    // -, A, C] to [C, -, A, B] before gap 1 gets its turn.
    for (int later = gap + 1; later < kSlots; ++later) {
      if (Who[later] == kEmptySlot) continue;
      std::swap(Who[gap], Who[later]);
      // The swap above moved only the ids; the member words have to follow them.
      SwapSlots(gap, later);
    }
  }
}

int Party::Count() const {
  return static_cast<int>(std::count_if(std::begin(Who), std::end(Who),
                                        [](std::uint8_t who) { return who != kEmptySlot; }));
}

void Party::SwapSlots(int a, int b) {
  if (!IsPartySlot(a) || !IsPartySlot(b)) return;
  std::swap(MemberLevel[a], MemberLevel[b]);
  std::swap(MemberEquipment[a], MemberEquipment[b]);
}

int Party::FindPosition(int position) const {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (Position[slot] == position) return slot;
  }
  return -1;
}

void Party::SwapPosition(int a, int b) {
  // Both slots are looked up before either is written; otherwise the second search could find the
  // slot just changed. If only one position is taken, its member moves to the other.
  const int slotA = FindPosition(a);
  const int slotB = FindPosition(b);
  if (slotA >= 0) Position[slotA] = static_cast<std::uint8_t>(b);
  if (slotB >= 0) Position[slotB] = static_cast<std::uint8_t>(a);
}

int Party::GetCommand(int charId) const { return IsCharacter(charId) ? Command[charId] : 0; }

void Party::SetCommand(int charId, int value) {
  if (IsCharacter(charId)) Command[charId] = static_cast<std::uint8_t>(value);
}

int Party::GetEquipField(int charId, int i) const {
  if (!IsCharacter(charId) || i < 0 || i >= 8) return 0;
  const ::CharacterStatus& status = CharacterStatus[charId];
  // Field 5, for example, is Equipment[1].
  return i < 4 ? status.EquipType[i] : status.Equipment[i - 4];
}

void Party::GetMemberStats(CharacterStats& out, int charId) const {
  // Cleared before the lookup, so an id without a record yields all-zero stats.
  std::memset(out.Bytes(), 0, CharacterStats::kSize);
  const CharacterRecord* record = Tables().GetCharacter(charId);
  if (record == nullptr) return;
  const ::CharacterStatus& status = CharacterStatus[charId];
  out.SetStatus(status);
  for (int i = 0; i < CharacterStats::kStatCount; ++i) {
    out.SetStat(i, StatCurve(record->statLow[i], record->statHigh[i], kStatFactor, status.Level));
  }
  std::memcpy(out.Bytes() + CharacterStats::kFixedOffset, record->fixed, sizeof record->fixed);
  std::memcpy(out.Bytes() + CharacterStats::kNameOffset, record->name, kNameBytesCopied);
}

// Reads the worn items from the status inside the stats, so GetMemberStats must have filled them.
// The bonuses are added in place: a second call on the same stats adds them again.
void Party::ApplyEquipment(CharacterStats& stats) {
  const ::CharacterStatus status = stats.Status();
  for (const std::int16_t key : status.Equipment) {
    ItemCopy item;
    if (key < 0 || !Tables().GetItem(item, key)) continue;
    for (const ItemBonus& bonus : item.bonus) {
      // Kind 2 raises stat 7; kind 7 maps to -1 and is skipped, as are kinds beyond the table.
      if (bonus.kind >= std::size(kBonusStat) || kBonusStat[bonus.kind] < 0) continue;
      const int stat = kBonusStat[bonus.kind];
      stats.SetStat(stat, static_cast<std::uint16_t>(stats.Stat(stat) + bonus.value));
    }
    if (!IsElementCategory(item.category)) continue;
    for (int i = 0; i < 4; ++i) {
      stats.SetElement(i, static_cast<std::uint16_t>(stats.Element(i) + item.elements[i]));
    }
  }
}

// Changes the maxima but not the current HP and MP; FullRecover brings those up.
void Party::SetLevel(::CharacterStatus& status, int charId, int level) {
  // Level 0 has fixed maxima, 12 and 8 for character 0 and 10 and 10 for the rest, and returns
  // early because the EXP lookup below needs level - 1.
  if (level == 0) {
    status.Level = 0;
    const bool first = charId == 0;
    status.MaxHP = first ? 12 : 10;
    status.MaxMP = first ? 8 : 10;
    return;
  }
  level = std::min(level, kMaxLevel);
  status.Level = static_cast<std::uint16_t>(level);
  if (const CharacterRecord* record = Tables().GetCharacter(charId)) {
    status.MaxHP = StatCurve(record->status.MaxHP, record->hpHigh, kHpMpFactor, level);
    status.MaxMP = StatCurve(record->status.MaxMP, record->mpHigh, kHpMpFactor, level);
  }
  // A level spans the EXP from the previous threshold up to one below its own. With thresholds 100
  // and 250, an EXP of 90 becomes 100 and one of 300 becomes 249.
  const int low = GetLevelExp(level - 1);
  const int high = GetLevelExp(level);
  if (status.EXP < low) status.EXP = static_cast<std::uint16_t>(low);
  // A threshold of 0 would make the top of the range -1.
  if (status.EXP >= high) status.EXP = static_cast<std::uint16_t>(std::max(high - 1, 0));
}

void Party::FullRecover(int charId) {
  if (charId == -1) {
    // Calls itself once for each occupied slot; the ids there are never -1, so it goes no deeper.
    for (const std::uint8_t who : Who) {
      if (who != kEmptySlot) FullRecover(who);
    }
    return;
  }
  if (!IsCharacter(charId)) return;
  ::CharacterStatus& status = CharacterStatus[charId];
  status.HP = status.MaxHP;
  status.MP = status.MaxMP;
  ClearMagicUses(status);
}

int Party::LearnMagic(int charId) {
  if (!IsCharacter(charId)) return -1;
  CharacterStats stats;
  GetMemberStats(stats, charId);
  ::CharacterStatus& status = CharacterStatus[charId];
  // Bit i of MagicUseFlag stands for entry i, so learning entry 3 sets 8. The search starts at 1,
  // leaving entry 0 and its bit alone.
  for (int i = 1; i < CharacterStats::kMagicEntries; ++i) {
    const MagicEntry entry = stats.Magic(i);
    const std::uint32_t bit = 1u << i;
    if (entry.level <= status.Level && (status.MagicUseFlag & bit) == 0) {
      status.MagicUseFlag |= bit;
      return entry.magic;
    }
  }
  return -1;
}

bool Party::CanLearnMagic() {
  for (const std::uint8_t who : Who) {
    // Members behind a gap are not asked, so the answer covers the whole party only when it has no
    // gaps.
    if (who == kEmptySlot) break;
    if (!IsCharacter(who)) continue;
    // LearnMagic really sets a bit; putting the flag back turns the call into a mere question.
    const std::uint32_t saved = CharacterStatus[who].MagicUseFlag;
    const int learned = LearnMagic(who);
    CharacterStatus[who].MagicUseFlag = saved;
    if (learned != -1) return true;
  }
  return false;
}

bool Party::Equip(Inventory& inventory, int slot, int itemIndex, bool commit) {
  if (!IsPartySlot(slot) || !IsCharacter(Who[slot])) return false;
  const ItemRecord* item = Tables().GetItemRecordAt(itemIndex);
  // An item that fits no equipment slot would leave the inventory and land nowhere.
  if (item == nullptr || (item->flags & kEquipSlotFlags) == 0) return false;

  // All changes are made on copies of the inventory and the status, so a refusal halfway leaves
  // the real ones untouched.
  Inventory scratch{};
  scratch.AllocCountsTemp();
  const TempBlock scratchCounts(scratch.GetCountsBuffer());
  scratch.Restore(inventory);
  ::CharacterStatus status = CharacterStatus[Who[slot]];

  // The new item leaves before the worn ones return, which can make the room they need: if it was
  // the last piece of its kind and 64 ordinary kinds were held, 63 remain and a displaced kind
  // fits.
  if (!scratch.RemoveAt(itemIndex, 1)) return false;
  for (std::int16_t& key : status.Equipment) {
    if (key < 0) continue;
    const ItemRecord* worn = Tables().GetItemRecord(key);
    // Items conflict when they share any slot bit, not only when they sit in the same slot. A worn
    // item with 0x0300 is in slot 0, yet a new one with 0x0200 for slot 1 still displaces it.
    if (worn == nullptr || (worn->flags & item->flags & kEquipSlotFlags) == 0) continue;
    if (!scratch.Add(key, 1, true)) return false;
    key = -1;
  }
  // An item with several slot bits goes into the lowest slot it fits and no other.
  for (int i = 0; i < 4; ++i) {
    if ((item->flags & EquipSlotMask(i)) != 0) {
      status.Equipment[i] = static_cast<std::int16_t>(item->key);
      break;
    }
  }
  // Both modes have passed the same checks by now, so a trial without commit answers just as the
  // real call would.
  if (commit) {
    inventory.Restore(scratch);
    CharacterStatus[Who[slot]] = status;
  }
  return true;
}

// The four masks together make up kEquipSlotFlags; every slot other than 0 to 2 gets the last one.
int EquipSlotMask(int slot) {
  switch (slot) {
    case 0:
      return 256;
    case 1:
      return 512;
    case 2:
      return 1024;
    default:
      return 2048;
  }
}
