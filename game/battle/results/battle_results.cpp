// The victory results: experience and the magic it raised, level-ups, the second currency and
// the spoils. Every change goes into the party units' stats, which the way out writes back.
#include "game/battle/results/battle_results.h"

#include <algorithm>
#include <cstring>

#include "game/battle/control/battle.h"
#include "game/battle/setup/battle_setup.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/data/data_records.h"
#include "game/core/data/level_rules.h"
#include "game/core/state/game_state.h"
#include "game/core/state/party.h"
#include "game/core/world/game.h"
#include "host/random.h"

namespace {

// Text writer codes: 1 a new line, 2 n the colour n.
constexpr int kLineBreakCode = 1;
// Each header format takes this code and a colour number through a pair of %c, once before the
// heading and once after it, so the lines below return to the plain colour.
constexpr int kColourCode = 2;
constexpr int kResultsHeadingColour = 7;
constexpr int kResultsPlainColour = 1;

// The headings and lines, in GBK.
// "           %c%c战斗所得经验值%c%c"
constexpr char kExperienceHeader[] =
    "           %c%c\xD5\xBD\xB6\xB7\xCB\xF9\xB5\xC3\xBE\xAD\xD1\xE9\xD6\xB5%c%c";
// "%c%-14s%5dp／%5dp(所需%4dp)"
constexpr char kExperienceLine[] = "%c%-14.*s%5dp\xA3\xAF%5dp(\xCB\xF9\xD0\xE8%4dp)";
// "　　　　　　　　　%c%c习得必杀技%c%c"
constexpr char kMagicHeader[] =
    "\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1"
    "%c%c\xCF\xB0\xB5\xC3\xB1\xD8\xC9\xB1\xBC\xBC%c%c";
// "%c%-10s  %-20s 新学得了"
constexpr char kMagicLearnedLine[] = "%c%-10.*s  %-20.*s \xD0\xC2\xD1\xA7\xB5\xC3\xC1\xCB";
// "%c%-10s  %-20s 使用次数增加"
constexpr char kMagicRaisedLine[] =
    "%c%-10.*s  %-20.*s \xCA\xB9\xD3\xC3\xB4\xCE\xCA\xFD\xD4\xF6\xBC\xD3";
// "  %c%c等级上升%c%c"
constexpr char kLevelHeader[] = "  %c%c\xB5\xC8\xBC\xB6\xC9\xCF\xC9\xFD%c%c";
// The precision in %-14.*s takes an int length ahead of the pointer. It keeps the read inside the
// name, which is a view and may have no terminator where it was cut.
constexpr char kLevelLine[] = "%c%-14.*s  Lv%2d";
// "得到%dTurel"
constexpr char kTurelLine[] = "\xB5\xC3\xB5\xBD%dTurel";
// "　　　 %c%c战利品%c%c"
constexpr char kSpoilsHeader[] = "\xA1\xA1\xA1\xA1\xA1\xA1 %c%c\xD5\xBD\xC0\xFB\xC6\xB7%c%c";
constexpr char kSpoilsLine[] = "%c%-16.*s x %d";
// An item of this name ("　") is no spoil.
constexpr char kBlankItemName[] = "\xA1\xA1";

constexpr double kExperienceLevelStep = 0.33;
// Added before the cast drops the fraction, so 13.2 becomes 14 while 13.0 stays 13.
constexpr double kExperienceRoundUp = 0.99;
// The largest value a 16-bit stats word holds; both a gain and a member's total stop here.
constexpr std::int32_t kExperienceCap = 65535;
constexpr std::int32_t kTopLevel = 50;
constexpr std::int32_t kTurelCap = 999999;
constexpr std::int32_t kResultsLevelUpSound = 0x701B;
constexpr int kSpellEntryCount = CharacterStats::kSpellEntries;
constexpr std::uint16_t kNoSpellEntry = 0xFFFF;

// Drop tables: five entries of {item key, chance in percent, minimum level}, searched from the
// last.
constexpr int kResultsDropEntries = 5;
constexpr int kResultsDropEntryWords = 3;
constexpr std::uint16_t kNoDropItem = 0xFFFF;

int ResultsTextLength(std::string_view s) { return static_cast<int>(s.size()); }

// Tests only for a missing or absent unit. kUnitFallen plays no part, so ShowLevelUps has to test
// it separately.
bool ResultsPresent(const BattleUnit* unit) {
  return unit != nullptr && (unit->flags & kUnitAbsent) == 0;
}

std::int32_t ResultsUnitLevel(const BattleUnit& unit) {
  return unit.stats.Word(CharacterStats::kLevelWord);
}

// The same word serves both sides: for a party member it is the experience held, for an enemy the
// base amount it yields.
std::int32_t ResultsUnitExperience(const BattleUnit& unit) {
  return unit.stats.Word(CharacterStats::kExpWord);
}

}  // namespace

// The value is subtracted from the level difference in ExperienceFrom, so a larger one raises the
// gain: a lone member counts as four levels lower than he is.
std::int32_t ExperiencePenalty(std::int32_t partyCount) {
  switch (partyCount) {
    case 1:
      return 4;
    case 2:
      return 2;
    case 3:
      return 1;
    default:
      return 0;
  }
}

// Takes the base experience of one enemy and scales it by how far the member's level, less the
// penalty, stands above the enemy's. With base 100, n = -4 gives 100 x 2.32 = 232, n = 0 gives
// 100, and n = 2 gives 67, then 44.89, which rounds up to 45.
std::int32_t ExperienceFrom(std::int32_t memberLevel, std::int32_t enemyLevel, std::int32_t penalty,
                            std::int32_t experience) {
  const std::int32_t n = memberLevel - enemyLevel - penalty;
  double b = experience;
  if (n < 1) {
    b *= -n * kExperienceLevelStep + 1;
  } else {
    // A third off for each level, one step at a time; once nothing is left, nothing more goes.
    for (std::int32_t i = 0; i < n && b != 0.0; ++i) b -= b * kExperienceLevelStep;
  }
  // The cap is applied while the value is still a double, so the cast cannot overflow. The lower
  // bound means that an enemy worth nothing still yields 1.
  const double c = std::min(b + kExperienceRoundUp, static_cast<double>(kExperienceCap));
  return std::max(1, static_cast<std::int32_t>(c));
}

// Returns a view into the caller's bytes, not a copy, so the name must outlive it. It ends at a
// NUL or at the last whole character within kResultsNameBytes.
std::string_view ResultsName(std::string_view name) {
  std::size_t end = 0;
  while (end < name.size() && name[end] != '\0') {
    // A byte from 0x81 leads a double-byte character.
    const std::size_t width = static_cast<std::uint8_t>(name[end]) >= 0x81 ? 2 : 1;
    // Stops before a double-byte character that would lose its second half, either at the end of
    // the view or at the limit; half a character would garble the text after it.
    if (end + width > name.size() || end + width > kResultsNameBytes) break;
    end += width;
  }
  return name.substr(0, end);
}

// The length scan is bounded, so a long name is not read to its end. A null name gives an empty
// view.
std::string_view ResultsName(const char* name) {
  if (name == nullptr) return {};
  return ResultsName(std::string_view(name, strnlen(name, kResultsNameBytes + 1)));
}

bool AppendExperienceHeader(ResultsText& text) {
  return text.Append(kExperienceHeader, kColourCode, kResultsHeadingColour, kColourCode,
                     kResultsPlainColour);
}

bool AppendExperienceLine(ResultsText& text, std::string_view name, std::int32_t gain,
                          std::int32_t experience, std::int32_t needed) {
  return text.Append(kExperienceLine, kLineBreakCode, ResultsTextLength(name), name.data(), gain,
                     experience, needed);
}

bool AppendMagicHeader(ResultsText& text) {
  return text.Append(kMagicHeader, kColourCode, kResultsHeadingColour, kColourCode,
                     kResultsPlainColour);
}

// Both formats take the same arguments in the same order, which is what lets one call choose
// between them.
bool AppendMagicLine(ResultsText& text, std::string_view member, std::string_view magic,
                     bool learned) {
  return text.Append(learned ? kMagicLearnedLine : kMagicRaisedLine, kLineBreakCode,
                     ResultsTextLength(member), member.data(), ResultsTextLength(magic),
                     magic.data());
}

bool AppendLevelHeader(ResultsText& text) {
  return text.Append(kLevelHeader, kColourCode, kResultsHeadingColour, kColourCode,
                     kResultsPlainColour);
}

bool AppendLevelLine(ResultsText& text, std::string_view name, std::int32_t level) {
  return text.Append(kLevelLine, kLineBreakCode, ResultsTextLength(name), name.data(), level);
}

bool AppendTurelLine(ResultsText& text, std::int32_t amount) {
  return text.Append(kTurelLine, amount);
}

bool AppendSpoilsHeader(ResultsText& text) {
  return text.Append(kSpoilsHeader, kColourCode, kResultsHeadingColour, kColourCode,
                     kResultsPlainColour);
}

bool AppendSpoilsLine(ResultsText& text, std::string_view item, std::int32_t count) {
  return text.Append(kSpoilsLine, kLineBreakCode, ResultsTextLength(item), item.data(), count);
}

// The order matters: ShowExperience stores the totals that ShowLevelUps compares with the level
// table, and ShowSpoils reads the first unit's level after any rise.
void Battle::ShowResults() {
  ShowExperience();
  ShowLevelUps();
  ShowTurel();
  ShowSpoils();
}

// Works in two passes over the party: it notes the magic ranks, adds the experience and shows the
// gains, then compares the ranks again to find the magic that the new experience raised.
void Battle::ShowExperience() {
  Game& game = *Game::Instance();
  // The uses a day of every magic entry before the experience changes them; -1 no entry.
  std::int32_t ranks[Party::kSlots][kSpellEntryCount];
  for (int slot = 0; slot < Party::kSlots; ++slot) {
    for (int i = 0; i < kSpellEntryCount; ++i) {
      const BattleUnit* unit = units[slot];
      const std::uint16_t magic = unit != nullptr ? unit->stats.Spell(i).magic : kNoSpellEntry;
      ranks[slot][i] = magic == kNoSpellEntry ? -1 : unit->MagicRank(magic);
    }
  }

  const std::int32_t penalty = ExperiencePenalty(game.state->Party.Count());
  char buffer[kExperienceTextBytes];
  ResultsText text(buffer, sizeof(buffer));
  AppendExperienceHeader(text);
  bool any = false;
  for (int slot = 0; slot < Party::kSlots; ++slot) {
    BattleUnit* unit = units[slot];
    if (!ResultsPresent(unit)) continue;
    // Each member earns the full sum over the present enemies, worked out from his own level;
    // nothing is divided among the party. Capping after each enemy keeps the sum far from
    // overflow.
    std::int32_t gain = 0;
    for (std::int32_t enemy = FirstSlot(kEnemySide); enemy < kBattleSlots; ++enemy) {
      const BattleUnit* foe = units[enemy];
      if (!ResultsPresent(foe)) continue;
      gain += ExperienceFrom(ResultsUnitLevel(*unit), ResultsUnitLevel(*foe), penalty,
                             ResultsUnitExperience(*foe));
      gain = std::min(gain, kExperienceCap);
    }
    const std::int32_t experience = std::min(ResultsUnitExperience(*unit) + gain, kExperienceCap);
    // The gain is taken back from the capped total so that the line shows what was really added:
    // 65000 with 900 earned ends at 65535 and shows 535.
    gain = experience - ResultsUnitExperience(*unit);
    unit->stats.SetWord(CharacterStats::kExpWord, static_cast<std::uint16_t>(experience));
    const std::int32_t needed = std::max(0, GetLevelExp(ResultsUnitLevel(*unit)) - experience);
    AppendExperienceLine(text, ResultsName(unit->stats.Name()), gain, experience, needed);
    any = true;
  }
  if (any) ShowMessage(text.Text(), 0, true);

  char magicBuffer[kMagicTextBytes];
  ResultsText magicText(magicBuffer, sizeof(magicBuffer));
  AppendMagicHeader(magicText);
  bool raised = false;
  for (int slot = 0; slot < Party::kSlots; ++slot) {
    const BattleUnit* unit = units[slot];
    if (!ResultsPresent(unit)) continue;
    for (int i = 0; i < kSpellEntryCount; ++i) {
      // A rank of -1 marks an entry that was empty, or a unit that was missing, when the ranks
      // were noted. A rank that was 0 and is now higher selects the "learned" wording below.
      if (ranks[slot][i] < 0) continue;
      const std::uint16_t magic = unit->stats.Spell(i).magic;
      if (unit->MagicRank(magic) <= ranks[slot][i]) continue;
      MagicCopy copy;
      game.GetMagic(copy, magic);
      AppendMagicLine(magicText, ResultsName(unit->stats.Name()), ResultsName(copy.name),
                      ranks[slot][i] == 0);
      raised = true;
    }
  }
  if (raised) ShowMessage(magicText.Text(), 0, true);
}

// Raises a member by at most one level per call, even if the experience would cover two.
// Experience is a running total and is not reduced by the rise.
void Battle::ShowLevelUps() {
  Game& game = *Game::Instance();
  char buffer[kLevelTextBytes];
  ResultsText text(buffer, sizeof(buffer));
  AppendLevelHeader(text);
  bool any = false;
  for (int slot = 0; slot < Party::kSlots; ++slot) {
    BattleUnit* unit = units[slot];
    if (!ResultsPresent(unit)) continue;
    const std::int32_t level = ResultsUnitLevel(*unit);
    if (level >= kTopLevel || ResultsUnitExperience(*unit) < GetLevelExp(level)) continue;
    // The old maxima must be read before SetStatus replaces them, because healing gives only the
    // difference: a maximum going from 120 to 131 restores 11. A fallen unit is given nothing.
    const std::int32_t maxHp = unit->MaxHp();
    const std::int32_t maxMp = unit->MaxMp();
    CharacterStatus status = unit->stats.Status();
    Party::SetLevel(status, game.state->Party.Who[slot], level + 1);
    unit->stats.SetStatus(status);
    if ((unit->flags & kUnitFallen) == 0) {
      unit->HealHp(unit->MaxHp() - maxHp);
      unit->HealMp(unit->MaxMp() - maxMp);
    }
    AppendLevelLine(text, ResultsName(unit->stats.Name()), ResultsUnitLevel(*unit));
    any = true;
  }
  if (!any) return;
  Mixer.Play(kResultsLevelUpSound, false);
  ShowMessage(text.Text(), 0, true);
}

// Sums the enemies' amounts in 64 bits and cuts the sum to the room left below the cap: with
// 999900 held, 250 becomes 99. At the cap nothing is added and no message appears.
void Battle::ShowTurel() {
  Game& game = *Game::Instance();
  std::int64_t amount = 0;
  for (std::int32_t enemy = FirstSlot(kEnemySide); enemy < kBattleSlots; ++enemy) {
    if (ResultsPresent(units[enemy]))
      amount += units[enemy]->stats.Word(CharacterStats::kSpoilsWord);
  }
  const std::int64_t held = game.state->Turel;
  if (amount + held >= kTurelCap) amount = kTurelCap - held;
  if (amount <= 0) return;
  game.AddTurel(static_cast<std::uint32_t>(amount));
  char buffer[kTurelTextBytes];
  ResultsText text(buffer, sizeof(buffer));
  AppendTurelLine(text, static_cast<std::int32_t>(amount));
  ShowMessage(text.Text(), 0, true);
}

// Goes by enemy kind, not by enemy, so several foes of one kind give a single chance. Each kind
// adds at most one item, which is why spoils needs no more than kEnemyKinds places.
void Battle::ShowSpoils() {
  Game& game = *Game::Instance();
  const BattleRecord* record = game.GetBattleRecord(battleId);
  const std::int32_t partyLevel = units[0] != nullptr ? ResultsUnitLevel(*units[0]) : 0;
  std::int32_t spoils[kEnemyKinds];
  std::int32_t count = 0;
  for (int kind = 0; kind < kEnemyKinds; ++kind) {
    if (record == nullptr || record->words[kRecordKindFiles + kind] == kRecordNone) continue;
    const CharacterStats& stats = enemyKinds[kind];
    // The last entry that could drop; an item the table does not hold is no entry.
    ItemCopy item{};
    std::int32_t chance = 0;
    bool found = false;
    for (int e = kResultsDropEntries - 1; e >= 0 && !found; --e) {
      const int word = CharacterStats::kDropTableWord + e * kResultsDropEntryWords;
      const std::uint16_t key = stats.Word(word);
      chance = stats.Word(word + 1);
      // Read as signed, so a stored 0xFFFF becomes -1 and rules the entry out.
      const auto minLevel = static_cast<std::int16_t>(stats.Word(word + 2));
      // GetItem stands last so that it fills item only for an entry that passed the other tests.
      // The loop then stops with chance still belonging to that entry; the earlier entries are not
      // tried, even if the roll fails.
      found = key != kNoDropItem && chance > 0 && minLevel >= 0 && minLevel <= partyLevel &&
              game.GetItem(item, key);
    }
    // An item already won from another kind is skipped before the roll, so no item is listed twice
    // and the count shown can be a plain 1.
    if (!found || std::find(spoils, spoils + count, item.key) != spoils + count) continue;
    if (item.name == nullptr || std::strcmp(item.name, kBlankItemName) == 0) continue;
    const std::int32_t roll = host::NextRandom() % 100;
    // The inventory is touched only after the roll succeeds, and an item it does not accept stays
    // off the list.
    if (chance >= roll && game.state->Inventory.Add(item.key, 1, true)) spoils[count++] = item.key;
  }
  if (count == 0) return;
  char buffer[kSpoilsTextBytes];
  ResultsText text(buffer, sizeof(buffer));
  AppendSpoilsHeader(text);
  for (std::int32_t i = 0; i < count; ++i) {
    // Only the keys were kept, so each record is fetched again for its name.
    ItemCopy item{};
    game.GetItem(item, spoils[i]);
    AppendSpoilsLine(text, ResultsName(item.name), 1);
  }
  ShowMessage(text.Text(), 0, true);
}
