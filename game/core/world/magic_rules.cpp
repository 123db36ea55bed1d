/*
 * Turns a character's stats record and the current item tables into the figures shown and used for
 * learned magic. Spent uses are packed into one 32-bit word as decimal digits, one per spell-list
 * entry, and the functions that count, subtract and clear uses all depend on that layout. Rank
 * comes from level and experience, and uses left is the rank less the entry's digit. Chant time
 * and weapon element go through the equipment lookup. The description line is built from those
 * same functions, so lists show the times the rules give a party member.
 */
#include "game/core/world/magic_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/level_rules.h"
#include "game/core/text/text_writer.h"
#include "game/core/world/magic_texts.h"

namespace {

// An item record holding this in its effect field carries no magic; GetEquipmentEffect answers it
// as -1.
constexpr std::uint16_t kNoMagicEffect = 0xFFFF;
// An AT word with this bit set means the action has no chant or no wait.
constexpr std::uint16_t kNoAT = 0x8000;

constexpr int kEquipmentSlots = 4;
constexpr int kWeaponSlot = 0;
constexpr int kCharmSlot = 3;
// Counts only on the item in the charm slot; the same effect worn elsewhere does not shorten a
// chant.
constexpr int kQuickChantEffect = 55;
constexpr double kQuickChantFactor = 0.7;
constexpr int kNoElement = 9;

// Enemies take longer over an action, more so over a long one.
constexpr std::int32_t kShortActionLimit = 150;
constexpr std::int32_t kShortActionPenalty = 20;
constexpr std::int32_t kLongActionPenalty = 40;

// Text writer codes of the description line.
constexpr char kColour = 2;
constexpr char kLabelColour = 7;
constexpr char kPlainColour = 0;
constexpr int kAttackKind = 0;
constexpr int kMagicAttackKind = 1;

bool IsSpellSlot(int slot) { return slot >= 0 && slot < CharacterStats::kSpellEntries; }

// A negative key marks an empty slot. Callers test the result for null before reading the record.
const ItemRecord* EquippedItem(const CharacterStats& stats, int slot) {
  if (slot < 0 || slot >= kEquipmentSlots) return nullptr;
  const std::int16_t key = stats.Status().Equipment[slot];
  return key < 0 ? nullptr : DataTables::Current()->GetItemRecord(key);
}

// An action of 150 gains 20 and one of 151 gains 40; zero or less gains nothing, so an instant
// action stays instant.
std::int32_t EnemyPenalty(std::int32_t at, bool enemy) {
  if (!enemy || at <= 0) return 0;
  return at <= kShortActionLimit ? kShortActionPenalty : kLongActionPenalty;
}

// 10^slot for a slot of the spell list.
std::uint32_t DigitPlace(int slot) {
  // Slot 9 gives 1,000,000,000, which still fits 32 bits; callers check the slot first because a
  // tenth power would wrap.
  std::uint32_t place = 1;
  for (int i = 0; i < slot; ++i) place *= 10;
  return place;
}

// With Special at 352, slot 1 has spent 352 / 10 % 10 = 5 uses.
int SpentUses(std::uint32_t special, int slot) {
  return static_cast<int>(special / DigitPlace(slot) % 10);
}

// Upper bounds are inclusive: 20 is grade 1 and 21 is grade 2. The grade stays a single digit.
int PowerGrade(int power) {
  if (power <= 20) return 1;
  if (power <= 40) return 2;
  if (power <= 60) return 3;
  if (power <= 200) return 4;
  return 5;
}

// An index outside the table gives an empty word rather than null, so the result can go straight
// to a %s.
template <std::size_t N>
const char* WordAt(const char* const (&words)[N], int i) {
  return i >= 0 && static_cast<std::size_t>(i) < N ? words[i] : "";
}

// Appends the whole units of `text` that fit before `limit`; false once one does not fit or
// the text ends inside one.
bool AppendUnits(char* out, std::size_t limit, std::size_t& used, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t unit = TextUnitLength(static_cast<std::uint8_t>(text[i]));
    // Checked before copying, so a two-byte character is never split. Units already copied stay in
    // place, and `used` counts them even when the answer is false.
    if (i + unit > text.size() || used + unit > limit) return false;
    std::memcpy(out + used, text.data() + i, unit);
    used += unit;
    i += unit;
  }
  return true;
}

}  // namespace

int FindMagicSlot(const CharacterStats& stats, int magicId) {
  for (int slot = 0; slot < CharacterStats::kSpellEntries; ++slot) {
    if (stats.Spell(slot).magic == magicId) return slot;
  }
  return -1;
}

int GetMagicRank(const CharacterStats& stats, int slot) {
  if (!IsSpellSlot(slot)) return 0;
  const SpellEntry spell = stats.Spell(slot);
  const CharacterStatus status = stats.Status();
  // The master level is tested only after the learn level, so an entry whose master level is not
  // above its learn level gives full uses at once.
  if (spell.magic == kNoMagic || status.Level < spell.learnLevel) return 0;
  if (status.Level >= spell.masterLevel) return spell.maxUses;
  // Here learn <= level < master, so the span is at least 1.
  const std::int64_t span = spell.masterLevel - spell.learnLevel;
  // With learn level 5, master level 10 and 4 uses, i = 1 gives x = 5 / 4 = 1.25. The threshold
  // then lies a quarter of the way from GetLevelExp(5) to GetLevelExp(6). The first threshold
  // above the experience ends the search, and its index is the rank.
  for (int i = 0; i < spell.maxUses; ++i) {
    // Single precision decides which experience is a threshold.
    const float x = static_cast<float>(span * i) / static_cast<float>(spell.maxUses);
    const int c = static_cast<int>(x);
    const int lo = GetLevelExp(spell.learnLevel + c - 1);
    const int hi = GetLevelExp(spell.learnLevel + c);
    const auto threshold = static_cast<int>(
        static_cast<float>(lo) + static_cast<float>(hi - lo) * (x - static_cast<float>(c)));
    if (status.EXP < threshold) return i;
  }
  return spell.maxUses;
}

int GetMagicUsesLeft(const CharacterStats& stats, int slot) {
  if (!IsSpellSlot(slot)) return -1;
  return GetMagicRank(stats, slot) - SpentUses(stats.Special(), slot);
}

std::uint32_t AddMagicUse(CharacterStats& stats, int slot) {
  if (!IsSpellSlot(slot)) return 0;
  const std::uint32_t special = stats.Special();
  const std::uint32_t place = DigitPlace(slot);
  // 32 bits hold slot 9's digit only up to 4; past that the count would wrap to small digits.
  if (SpentUses(special, slot) == 9 || special > std::numeric_limits<std::uint32_t>::max() - place)
    return 0;
  // After both checks the sum changes just this slot's digit: slot 2 turns 352 into 452, and the
  // answer is 100.
  stats.SetWord32(CharacterStats::kSpecialWord, special + place);
  return place;
}

CharacterStats& ClearMagicUses(CharacterStats& stats) {
  stats.SetWord32(CharacterStats::kSpecialWord, 0);
  return stats;
}

int GetWeaponElement(const CharacterStats& stats) {
  const ItemRecord* weapon = EquippedItem(stats, kWeaponSlot);
  if (weapon == nullptr) return kNoElement;
  // The lowest index wins when a weapon carries several elements; it also serves as the index into
  // the element words.
  for (int i = 0; i < 4; ++i) {
    if (weapon->elements[i] != 0) return i;
  }
  return kNoElement;
}

int GetEquipmentEffect(const CharacterStats& stats, int equipmentSlot) {
  const ItemRecord* item = EquippedItem(stats, equipmentSlot);
  if (item == nullptr || item->effect == kNoMagicEffect) return -1;
  return item->effect;
}

std::int32_t GetChantAT(const MagicCopy& action, const CharacterStats& stats, bool enemy) {
  const std::int32_t chant = action.ChantAT();
  // Tested before any arithmetic, since the flag bit would otherwise count as a huge time.
  if ((chant & kNoAT) != 0) return 0;
  const double k =
      GetEquipmentEffect(stats, kCharmSlot) == kQuickChantEffect ? kQuickChantFactor : 1.0;
  const double rate = stats.Word(CharacterStats::kChantRateWord) * 0.01;
  // The penalty is added before scaling, and the fraction is dropped: an enemy's chant of 200 at
  // rate 50 becomes (200 + 40) * 0.5 = 120.
  return static_cast<std::int32_t>((chant + EnemyPenalty(chant, enemy)) * rate * k);
}

std::int32_t GetWaitAT(const MagicCopy& action, const CharacterStats& stats, bool enemy) {
  const std::int32_t wait = action.WaitAT();
  if ((wait & kNoAT) != 0) return 0;
  // Attacks take this path for enemies too, so the enemy penalty never reaches an attack's wait.
  if (action.EffectKind() == kAttackKind) return wait + stats.Word(CharacterStats::kWaitWord);
  return wait + EnemyPenalty(wait, enemy);
}

std::size_t FormatMagicInfo(char* buffer, std::size_t size, const MagicCopy& action,
                            const CharacterStats& stats) {
  if (buffer == nullptr || size == 0) return 0;
  // The line shows tenths of the AT rounded down, so 125 appears as 12.
  const std::int32_t chant = GetChantAT(action, stats, false) / 10;
  const std::int32_t wait = GetWaitAT(action, stats, false) / 10;
  const char* range = WordAt(kMagicRangeWords, action.RangeKind());
  // An attack has the element of the weapon in hand; other actions bring their own.
  const int element =
      action.EffectKind() == kAttackKind ? GetWeaponElement(stats) : action.Element();
  const char* elementWord = WordAt(kMagicElementWords, element);
  // Everything before the description; the numbers are at most 11 characters each.
  char head[128];
  int n;
  if (action.EffectKind() == kMagicAttackKind) {
    n = std::snprintf(head, sizeof head, "%c%c%s%c%c%2d %c%c%s%c%c%2d %s %c%c%s%c%c%1d %s%c",
                      kColour, kLabelColour, kMagicChantLabel, kColour, kPlainColour, chant,
                      kColour, kLabelColour, kMagicWaitLabel, kColour, kPlainColour, wait, range,
                      kColour, kLabelColour, kMagicPowerLabel, kColour, kPlainColour,
                      PowerGrade(action.Power()), elementWord, kTextNewLine);
  } else {
    n = std::snprintf(head, sizeof head, "%c%c%s%c%c%2d %c%c%s%c%c%2d %s %s%c", kColour,
                      kLabelColour, kMagicChantLabel, kColour, kPlainColour, chant, kColour,
                      kLabelColour, kMagicWaitLabel, kColour, kPlainColour, wait, range,
                      elementWord, kTextNewLine);
  }
  // snprintf counts the NULs that colour 0 writes, so n is the real length, where strlen would
  // stop at the first of them. If the line was cut, n exceeds what head holds, hence the minimum.
  const std::size_t headLength = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof head - 1);
  const char* description = action.description != nullptr ? action.description : "";
  std::size_t used = 0;
  // The description follows only a head that fitted whole; otherwise text would continue after a
  // gap.
  if (AppendUnits(buffer, size - 1, used, std::string_view(head, headLength))) {
    AppendUnits(buffer, size - 1, used, description);
  }
  // The limit of size - 1 above leaves room for this byte.
  buffer[used] = 0;
  return used;
}
