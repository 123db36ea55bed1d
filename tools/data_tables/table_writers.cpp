/*
 * Builds the game's data tables as little-endian byte strings from spec structs, and makes a small
 * sample set to fill them with. The writers for items, places, skills and magic lay out all
 * fixed-size records first, then append the texts behind them and store each text's offset in its
 * record. The Set functions patch a character table that is already written. SampleTables collects
 * specs from the sample helpers and runs them through the writers. JoinTables and SplitTables turn
 * the resulting seven strings into one buffer and back.
 */
#include "tools/data_tables/table_writers.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <type_traits>

namespace qrvtools {
namespace {

// Stores the low byte first, so 0x1234 becomes 34 12. It overwrites and does not grow the string:
// the bytes at and at + 1 must already be there, which is why the writers size their output before
// filling it.
void PutU16(std::string& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8);
}

// The low word goes first, which keeps the whole value little-endian: 0x12345678 becomes 78 56 34
// 12.
void PutU32(std::string& out, std::size_t at, std::uint32_t v) {
  PutU16(out, at, static_cast<std::uint16_t>(v));
  PutU16(out, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// Replaces as many bytes as the text has, so the string keeps its length and later positions hold.
// The rest of the field is left alone: a short text is followed by NULs only if the field was zero
// before, as in a fresh record.
void PutBytes(std::string& out, std::size_t at, std::string_view bytes, std::size_t room) {
  if (bytes.size() > room) throw std::length_error("text longer than its field");
  out.replace(at, bytes.size(), bytes);
}

// Appends a text with its NUL and returns its offset.
std::uint16_t AppendText(std::string& out, std::string_view text) {
  // Only the start of a text has to fit the 16-bit offset. One that starts at 65535 is accepted
  // and runs on past it; the next one throws.
  if (out.size() > 0xFFFF) throw std::length_error("text beyond a 16-bit offset");
  const auto offset = static_cast<std::uint16_t>(out.size());
  out.append(text);
  out.push_back('\0');
  return offset;
}

// Fills the first 40 bytes of a character record: six words, two runs of four words, then three
// 32-bit values from byte 28.
void PutStatus(std::string& out, std::size_t at, const CharacterStatus& s) {
  PutU16(out, at + 0, s.Level);
  PutU16(out, at + 2, s.MaxHP);
  PutU16(out, at + 4, s.MaxMP);
  PutU16(out, at + 6, s.HP);
  PutU16(out, at + 8, s.MP);
  PutU16(out, at + 10, s.EXP);
  for (int i = 0; i < 4; ++i) {
    PutU16(out, at + 12 + 2 * i, static_cast<std::uint16_t>(s.EquipType[i]));
    PutU16(out, at + 20 + 2 * i, static_cast<std::uint16_t>(s.Equipment[i]));
  }
  PutU32(out, at + 28, s.Special);
  PutU32(out, at + 32, s.MagicUseFlag);
  PutU32(out, at + 36, s.PartyFlag);
}

constexpr std::size_t kItemSize = 34;
constexpr std::size_t kCharacterSize = 868;
constexpr std::size_t kPlaceSize = 24;
constexpr std::size_t kSkillSize = 54;
constexpr std::size_t kMagicSize = 46;
constexpr std::size_t kBattleSize = 102;
constexpr std::size_t kJoinedTables = 7;
// One 16-bit length per table, 14 bytes in all, stands before the joined data.
constexpr std::size_t kJoinHeader = 2 * kJoinedTables;

}  // namespace

// Alone among the tables here, this one starts with a count word, hence the 2 added to each record
// position and the limit of 65535 items.
std::string WriteItemTable(std::span<const ItemSpec> items) {
  if (items.size() > 0xFFFF) throw std::length_error("more than 65535 items");
  std::string out(2 + kItemSize * items.size(), '\0');
  PutU16(out, 0, static_cast<std::uint16_t>(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ItemSpec& item = items[i];
    const std::size_t at = 2 + kItemSize * i;
    PutU16(out, at + 0, item.key);
    PutU16(out, at + 2, item.effect);
    PutU16(out, at + 4, item.flags);
    PutU16(out, at + 6, item.category);
    PutU16(out, at + 8, item.field8);
    for (int e = 0; e < 4; ++e) out[at + 10 + e] = static_cast<char>(item.elements[e]);
    // Four pairs of kind and value, four bytes each, take bytes 14 to 29 and end just before the
    // two text offsets.
    for (int b = 0; b < 4; ++b) {
      PutU16(out, at + 14 + 4 * b, item.bonus[b].kind);
      PutU16(out, at + 16 + 4 * b, static_cast<std::uint16_t>(item.bonus[b].value));
    }
  }
  // Offsets count from the start of the table, count word included. With one item the texts begin
  // at 2 + 34 = 36; the name Herb takes five bytes with its NUL, so its description gets offset
  // 41. AppendText may move the string's storage, but PutU16 indexes it only after the append is
  // done.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::size_t at = 2 + kItemSize * i;
    PutU16(out, at + 30, AppendText(out, items[i].name));
    PutU16(out, at + 32, AppendText(out, items[i].description));
  }
  return out;
}

// The equipment slots get -1 instead of the zero the other fields have, and PutStatus stores that
// as FFFF.
CharacterStatus EmptyStatus() {
  CharacterStatus status{};
  std::fill(std::begin(status.Equipment), std::end(status.Equipment), -1);
  return status;
}

// Writes records of 868 bytes with no count, so the number of characters follows from the table's
// length. Bytes that no line here sets stay zero from the string's construction. The Set functions
// below use the same offsets, 120 for the actions and 412 for the name, and have to change with
// them.
std::string WriteCharacterTable(std::span<const CharacterSpec> characters) {
  std::string out(kCharacterSize * characters.size(), '\0');
  for (std::size_t c = 0; c < characters.size(); ++c) {
    const CharacterSpec& spec = characters[c];
    const std::size_t at = kCharacterSize * c;
    PutStatus(out, at, spec.status);
    for (int i = 0; i < 9; ++i) {
      PutU16(out, at + 40 + 2 * i, spec.statLow[i]);
      PutU16(out, at + 470 + 2 * i, spec.statHigh[i]);
    }
    for (int i = 0; i < 4; ++i) PutU16(out, at + 58 + 2 * i, spec.elements[i]);
    if (spec.magic.size() > CharacterStats::kMagicEntries) {
      throw std::length_error("more than 32 magic entries");
    }
    // All 32 entries are written, 6 bytes each, at 120 to 311. Padding takes level FFFF because
    // its magic number 0 is also that of a real record, the sample's Attack, so zeros alone would
    // look like an entry with level 0.
    for (std::size_t m = 0; m < CharacterStats::kMagicEntries; ++m) {
      const MagicEntry entry = m < spec.magic.size() ? spec.magic[m] : MagicEntry{0, 0, 0xFFFF};
      PutU16(out, at + 120 + 6 * m, entry.magic);
      PutU16(out, at + 122 + 6 * m, entry.word2);
      PutU16(out, at + 124 + 6 * m, entry.level);
    }
    if (spec.spells.size() > CharacterStats::kSpellEntries) {
      throw std::length_error("more than 10 spell entries");
    }
    // A character without spells keeps this block as it is. With at least one, the unused entries
    // get magic FFFF, so a single spell is followed by nine entries that start with FFFF.
    if (!spec.spells.empty()) {
      for (std::size_t m = 0; m < CharacterStats::kSpellEntries; ++m) {
        const SpellEntry entry =
            m < spec.spells.size() ? spec.spells[m] : SpellEntry{0xFFFF, 0, 0, 0, 0};
        const std::size_t entryAt = at + CharacterStats::kSpellOffset + 10 * m;
        PutU16(out, entryAt + 0, entry.magic);
        PutU16(out, entryAt + 2, entry.weight);
        PutU16(out, entryAt + 4, entry.maxUses);
        PutU16(out, entryAt + 6, entry.learnLevel);
        PutU16(out, entryAt + 8, entry.masterLevel);
      }
    }
    // A name of up to 17 bytes takes 412 to 428, and the next field starts at 432. A longer one
    // throws and is not cut.
    PutBytes(out, at + 412, spec.name, 17);
    PutU16(out, at + 432, spec.hpHigh);
    PutU16(out, at + 434, spec.mpHigh);
    if (spec.skills.size() > 8) throw std::length_error("more than 8 skills");
    for (std::size_t s = 0; s < 8; ++s) {
      // An unused slot gets -1, stored as the byte FF. Zero could not mark it, since the sample
      // characters use skill 0.
      out[at + 860 + s] = static_cast<char>(s < spec.skills.size() ? spec.skills[s] : -1);
    }
  }
  return out;
}

void SetCharacterBattleSheet(std::string& table, std::size_t character, std::uint16_t chipFile,
                             std::uint16_t patternFile) {
  // The division drops an incomplete record at the end: 2000 bytes hold two records of 868, so
  // only characters 0 and 1 pass.
  if (character >= table.size() / kCharacterSize) {
    throw std::out_of_range("no character record " + std::to_string(character));
  }
  // The fixed block from byte 58 is copied into the stats from their word 29: word w at 2 w.
  const std::size_t at = kCharacterSize * character;
  PutU16(table, at + 2 * CharacterStats::kChipFileWord, chipFile);
  PutU16(table, at + 2 * CharacterStats::kPatternFileWord, patternFile);
}

void SetCharacterName(std::string& table, std::size_t character, const std::string& name) {
  if (character >= table.size() / kCharacterSize) {
    throw std::out_of_range("no character record " + std::to_string(character));
  }
  // Writing the field at its full 17 bytes wipes what a longer old name would leave behind. At
  // most 16 bytes of the new name are copied, so the last byte stays NUL: a 20-byte name is cut to
  // 16, where WriteCharacterTable would throw.
  std::string field(17, '\0');
  field.replace(0, std::min(name.size(), field.size() - 1), name, 0, field.size() - 1);
  PutBytes(table, kCharacterSize * character + 412, field, 17);
}

void SetCharacterAction(std::string& table, std::size_t character, std::size_t entry,
                        std::uint16_t magic, std::uint16_t weight) {
  if (character >= table.size() / kCharacterSize || entry >= CharacterStats::kMagicEntries) {
    throw std::out_of_range("no action entry " + std::to_string(entry) + " of character " +
                            std::to_string(character));
  }
  // The level word at 124 + 6 * entry is left as it was, so an entry that was padding keeps level
  // FFFF and one taken from a spec keeps its own level.
  PutU16(table, kCharacterSize * character + 120 + 6 * entry, magic);
  PutU16(table, kCharacterSize * character + 122 + 6 * entry, weight);
}

// There is no count and no header: entry i is the word at byte 2 i, and an empty list gives an
// empty string.
std::string WriteExpTable(std::span<const std::uint16_t> thresholds) {
  std::string out(2 * thresholds.size(), '\0');
  for (std::size_t i = 0; i < thresholds.size(); ++i) PutU16(out, 2 * i, thresholds[i]);
  return out;
}

std::string WritePlaceTable(std::span<const PlaceSpec> places) {
  std::string out(kPlaceSize * places.size(), '\0');
  for (std::size_t i = 0; i < places.size(); ++i) {
    const PlaceSpec& place = places[i];
    const std::size_t at = kPlaceSize * i;
    PutU16(out, at + 0, static_cast<std::uint16_t>(place.worldMapX));
    PutU16(out, at + 2, static_cast<std::uint16_t>(place.worldMapY));
    PutU16(out, at + 4, static_cast<std::uint16_t>(place.frameStyle));
    // The name may use bytes 6 to 20. Byte 21 stays zero and ends a name of all 15 bytes before
    // the caption offset at 22.
    PutBytes(out, at + 6, place.name, 15);
  }
  for (std::size_t i = 0; i < places.size(); ++i) {
    // The first caption follows the last record, so with the sample's four places its offset is 4
    // * 24 = 96.
    PutU16(out, kPlaceSize * i + 22, AppendText(out, places[i].caption));
  }
  return out;
}

std::string WriteSkillTable(std::span<const SkillSpec> skills) {
  std::string out(kSkillSize * skills.size(), '\0');
  for (std::size_t i = 0; i < skills.size(); ++i) {
    // The 25 fields fill bytes 0 to 49; the two text offsets follow at 50 and 52.
    for (int f = 0; f < 25; ++f) PutU16(out, kSkillSize * i + 2 * f, skills[i].fields[f]);
  }
  for (std::size_t i = 0; i < skills.size(); ++i) {
    PutU16(out, kSkillSize * i + 50, AppendText(out, skills[i].name));
    PutU16(out, kSkillSize * i + 52, AppendText(out, skills[i].description));
  }
  return out;
}

std::string WriteMagicTable(std::span<const MagicSpec> magic) {
  std::string out(kMagicSize * magic.size(), '\0');
  for (std::size_t i = 0; i < magic.size(); ++i) {
    // Word w sits at byte 2 w, so the 21 words end at byte 41, right before the text offsets at 42
    // and 44.
    for (int w = 0; w < 21; ++w) PutU16(out, kMagicSize * i + 2 * w, magic[i].words[w]);
  }
  for (std::size_t i = 0; i < magic.size(); ++i) {
    PutU16(out, kMagicSize * i + 42, AppendText(out, magic[i].name));
    PutU16(out, kMagicSize * i + 44, AppendText(out, magic[i].description));
  }
  return out;
}

// Battles have no texts, so the 51 words are the whole 102-byte record and nothing is appended
// behind the records.
std::string WriteBattleTable(std::span<const BattleSpec> battles) {
  std::string out(kBattleSize * battles.size(), '\0');
  for (std::size_t i = 0; i < battles.size(); ++i) {
    for (int w = 0; w < 51; ++w) PutU16(out, kBattleSize * i + 2 * w, battles[i].words[w]);
  }
  return out;
}

namespace {

// Equipment parts 0..3 take weapons, armour, category 15 (no sample item has it) and
// accessories; an item's flags carry the slot bit of the part that takes its category.
constexpr std::int16_t kSampleEquipTypes[4] = {8, 14, 15, 16};

// Characters 0..3: what they can cast from the camp menu and what they have learned.
struct SampleCaster {
  // An entry's position in this list is its bit number in magicUseFlag, so moving an entry means
  // changing the flag too.
  std::vector<MagicEntry> actions;
  std::uint32_t magicUseFlag;  // bit i: action i enabled
  std::vector<SpellEntry> spells;
  std::uint32_t special;  // uses spent, one decimal digit per spell slot
};

// The records after the camp menu's: the strike, the chant indicators, the result displays and
// the caption; the rest end at once. None is castable from the camp menu.
void AddSampleBattleMagic(std::vector<MagicSpec>& magic) {
  constexpr std::uint16_t kNoAT = 0x8000;
  constexpr std::uint16_t kNoEffect = 255;  // an effect kind whose action sets no wait
  // Every record from the strike on first gets the same defaults; the steps below then overwrite
  // only the words in which their record differs. The loop has to run before them or it would undo
  // their work.
  for (std::size_t m = kSampleStrikeMagic; m < magic.size(); ++m) {
    MagicSpec& record = magic[m];
    record.words[kMagicKindWord] = kNoEffect;
    record.words[kMagicHandlerWord] = kNoneHandlerRow;
    record.words[kMagicElementWord] = 9;
    record.words[kMagicRangeWord] = 1;
    record.words[kMagicReachWord] = 1;
    record.words[kMagicChantWord] = kNoAT;
    record.words[kMagicWaitWord] = kNoAT;
    for (int w = 15; w <= 20; ++w) record.words[w] = 0xFFFF;
    // Copied from strings, not assigned from literals: GCC 12 at -O3 warns falsely of an
    // overlapping copy in the literal assignment inlined into this loop.
    static const std::string kFillerName = "-";
    static const std::string kFillerDescription = "Nothing happens";
    record.name = kFillerName;
    record.description = kFillerDescription;
  }
  // Kind 0 replaces the no-effect kind, and range and reach stay at the default 1. The chant word
  // keeps kNoAT; only the wait is given a time.
  MagicSpec& strike = magic[kSampleStrikeMagic];
  strike.words[kMagicKindWord] = 0;
  strike.words[kMagicHandlerWord] = kAttackHandlerRow;
  strike.words[kMagicPowerWord] = 10;
  strike.words[kMagicWaitWord] = 40;
  strike.name = "Strike";
  strike.description = "Hits one foe";
  for (const int chant : {kSampleWideChantMagic, kSampleWiderChantMagic}) {
    MagicSpec& record = magic[static_cast<std::size_t>(chant)];
    record.words[kMagicHandlerWord] = kChantHandlerRow;
    record.name = "Chant";
    record.description = "Gathers power";
  }
  for (const int result : {kSampleResultMagic, kSampleSpiritResultMagic}) {
    MagicSpec& record = magic[static_cast<std::size_t>(result)];
    record.words[kMagicHandlerWord] = kFallResultHandlerRow;
    record.name = "Result";
    record.description = "Shows the blow";
  }
  // One action of each effect family the camp menu's records leave out.
  const struct {
    // The rows are matched to these members by position. Meteor reads as targets 0x11, kind 1,
    // handler row 21, power 18, range 5, area 1, reach 4 and wait 60.
    int record;
    std::uint16_t targets, kind, handler, power, range, area, reach, wait;
    const char* name;
    const char* description;
  } families[] = {
      {kSampleShotMagic, 0x11, 0, 25, 12, 1, 0, 6, 40, "Shot", "A bolt at one foe"},
      {kSampleMightMagic, 0x05, 15, 28, 600, 1, 0, 6, 40, "Might", "Raises an ally's attack"},
      {kSampleMeteorMagic, 0x11, 1, 21, 18, 5, 1, 4, 60, "Meteor", "Stones fall on foes"},
      {kSampleLeapMagic, 0x11, 0, 23, 14, 1, 0, 6, 50, "Leap", "Springs onto a foe"},
      {kSamplePillarsMagic, 0x11, 1, 19, 22, 5, 1, 4, 70, "Pillars", "Twin pillars of light"},
  };
  // These records keep the default element and chant. Words 19 and 20 trade their FFFF for the
  // effect sheet's files, while 15 to 18 stay FFFF.
  for (const auto& family : families) {
    MagicSpec& record = magic[static_cast<std::size_t>(family.record)];
    record.words[kMagicTargetWord] = family.targets;
    record.words[kMagicKindWord] = family.kind;
    record.words[kMagicHandlerWord] = family.handler;
    record.words[kMagicPowerWord] = family.power;
    record.words[kMagicRangeWord] = family.range;
    record.words[9] = family.area;
    record.words[kMagicReachWord] = family.reach;
    record.words[kMagicWaitWord] = family.wait;
    // One slot of the effect sheet.
    record.words[14] = 1;
    record.words[19] = kSampleEffectChipFile;
    record.words[20] = kSampleEffectPatternFile;
    record.name = family.name;
    record.description = family.description;
  }
  MagicSpec& caption = magic[kSampleCaptionMagic];
  caption.words[kMagicHandlerWord] = kCaptionHandlerRow;
  caption.name = "Caption";
  caption.description = "Names the action";
}

// Battle words: view x, y (cells), the party size the levels are meant for, four enemy kind
// files, their levels, then six placements {x, y, z, facing, kind index}.
struct TownPlacement {
  // The kind is an index into the battle's four kind files, words 3 to 6. TownBattle fills only
  // word 3, so its callers pass 0.
  std::uint16_t x, y, kind;
};

// Six placements of five words fill words 11 to 40, so the list may hold at most six; a seventh
// would write into word 41 and on.
BattleSpec TownBattle(std::uint16_t kindFile, std::uint16_t level,
                      std::initializer_list<TownPlacement> placements) {
  constexpr std::uint16_t kNone = 0xFFFF;
  constexpr std::uint16_t kGroundLevel = 2;
  constexpr std::uint16_t kFacingDown = 6;
  BattleSpec battle;
  battle.words[0] = 4;
  battle.words[1] = 8;
  battle.words[2] = 2;
  for (int k = 0; k < 4; ++k) battle.words[3 + k] = kNone;
  battle.words[3] = kindFile;
  battle.words[7] = level;
  // Marks all six slots empty before the list fills the first few. A kind word of 0 would mean the
  // first kind file, so an unused slot needs FFFF.
  for (int p = 0; p < 6; ++p) battle.words[11 + 5 * p + 4] = kNone;
  int p = 0;
  for (const TownPlacement& place : placements) {
    // Placement 0 starts at word 11, placement 1 at 16 and placement 2 at 21, which puts their
    // kind words at 15, 20 and 25.
    const auto at = static_cast<std::size_t>(11 + 5 * p++);
    battle.words[at] = place.x;
    battle.words[at + 1] = place.y;
    battle.words[at + 2] = kGroundLevel;
    battle.words[at + 3] = kFacingDown;
    battle.words[at + 4] = place.kind;
  }
  return battle;
}

// On the town's grass west of the path and east of it below the house, clear of the trees, the
// pond, the villager's round and the chest.
void AddSampleTownBattles(std::vector<BattleSpec>& battles) {
  // SampleTables calls this after making its three plain battles, so these become records 3, 4 and
  // 5. The middle one fills slots 0 to 2 and leaves 3 to 5 empty.
  battles.push_back(TownBattle(kSampleWalkerKindFile, 3, {{23, 12, 0}}));
  battles.push_back(TownBattle(kSampleWalkerKindFile, 3, {{7, 14, 0}, {10, 12, 0}, {23, 12, 0}}));
  battles.push_back(TownBattle(kSampleBeastKindFile, 8, {{8, 13, 0}, {23, 12, 0}}));
}

// A caster's position is the character it belongs to. The second one's flag 0x16 has bits 1, 2 and
// 4 set, which enables the actions with magic 4, 5 and 1 and leaves out the one at index 3, Revive
// at level 30.
std::vector<SampleCaster> SampleCasters() {
  return {
      // Heal (whole party) and Full heal (one member); three learned spells, one use of the
      // first spent.
      {{{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {3, 0, 20}},
       0x6,
       {{1, 0, 5, 1, 10}, {2, 0, 3, 1, 20}, {3, 0, 2, 5, 30}},
       1},
      // The other two camp kinds, and Heal after a gap in the action list.
      {{{0, 0, 0}, {4, 0, 1}, {5, 0, 1}, {3, 0, 30}, {1, 0, 1}},
       0x16,
       {{4, 0, 4, 1, 8}, {5, 0, 2, 0, 15}, {1, 0, 9, 1, 40}},
       0},
      // Learned magic but nothing castable from the menu.
      {{{0, 0, 0}, {1, 0, 1}, {2, 0, 5}, {3, 0, 20}}, 0, {{1, 0, 3, 1, 5}}, 0},
      // Revive and Full heal; a spell whose maximum is reached at once.
      {{{0, 0, 0}, {3, 0, 1}, {2, 0, 1}}, 0x6, {{3, 0, 6, 1, 12}, {2, 0, 1, 1, 1}}, 0},
  };
}

// The camp menu's records 0..5, then the battle's up to 105.
std::vector<MagicSpec> SampleMagic() {
  // {kind, power, MP cost, element, range, chant, wait}; "\xBB\xD8\xB8\xB4" is GBK for 回复
  // (recovery).
  const struct {
    // The Full heal description below is split into two literals on purpose: a hex escape takes in
    // every hex digit that follows, so \x01 joined to the f of fully would be read as one longer
    // escape.
    std::uint16_t kind, power, cost, element, range, chant, wait;
    const char* name;
    const char* description;
  } kinds[] = {{0, 10, 0, 0, 0, 0x8000, 0x8000, "Attack", "Strikes one foe"},
               {2, 40, 4, 1, 2, 20, 30, "Heal", "Heals the party"},
               {3, 0, 10, 1, 1, 40, 40, "Full heal",
                "Heals \x02\x05one\x02\x01 member\x01"
                "fully"},
               {6, 25, 12, 2, 1, 60, 50, "Revive", "Wakes the fallen"},
               {25, 15, 0, 3, 2, 10, 10, "\xBB\xD8\xB8\xB4", "Mends a little"},
               {26, 0, 30, 0, 2, 80, 90, "Restore", "Cures every ill"}};
  // The battle's handler row of each: the chant indicator, healing rain twice, revival, MP
  // restore and the full cure.
  constexpr std::uint16_t kCampHandlers[] = {0, 18, 41, 20, 47, 48};
  // Handlers and kinds are paired by index, so a record added to one array must be added to the
  // other; this stops the build if their lengths differ.
  static_assert(std::size(kCampHandlers) == std::extent_v<decltype(kinds)>);
  std::vector<MagicSpec> magic(kSampleMagicCount);
  for (std::size_t m = 0; m < std::size(kinds); ++m) {
    // Attack gets no camp-use flag, so the menu's castable records start at 1.
    magic[m].words[kMagicTargetWord] = m == 0 ? 0 : kMagicCampUse;
    magic[m].words[kMagicKindWord] = kinds[m].kind;
    magic[m].words[kMagicHandlerWord] = kCampHandlers[m];
    magic[m].words[kMagicReachWord] = m == 0 ? 1 : 6;
    magic[m].words[kMagicElementWord] = kinds[m].element;
    magic[m].words[kMagicPowerWord] = kinds[m].power;
    magic[m].words[kMagicRangeWord] = kinds[m].range;
    magic[m].words[kMagicChantWord] = kinds[m].chant;
    magic[m].words[kMagicWaitWord] = kinds[m].wait;
    magic[m].words[kMagicCostWord] = kinds[m].cost;
    // This has to come before the effect sheet is set: for records 1 to 5 words 19 and 20 are
    // overwritten just below, and Attack keeps FFFF in both.
    for (int w = 15; w <= 20; ++w) magic[m].words[w] = 0xFFFF;
    // In battle the camp's actions draw from the sample's effect sheet.
    if (m > 0) {
      magic[m].words[14] = 1;
      magic[m].words[19] = kSampleEffectChipFile;
      magic[m].words[20] = kSampleEffectPatternFile;
    }
    magic[m].name = kinds[m].name;
    magic[m].description = kinds[m].description;
  }
  // Fills the rest of the vector, from kSampleStrikeMagic on, and does not touch the records set
  // above.
  AddSampleBattleMagic(magic);
  return magic;
}

}  // namespace

std::vector<MagicSpec> SampleMagicRecords() { return SampleMagic(); }

// Records run by category, not by key, which is why key 3 stands before key 2. The flags add up
// from the bits listed below: 0x801 is 0x100 << 3, equipment part 3, plus bit 0, may be discarded.
// No item sets field8, the word at byte 8 of its record that WithItemPrices fills in.
std::vector<ItemSpec> SampleItems() {
  // Item flags: bit 0 may be discarded, 1 used in battle, 2 used from the item menu, 3 used
  // up; 0x10 unlimited; 0x100 << p fits equipment part p. Category 3 and the whole group of
  // category 7 hold nothing, between categories that do. The effect of a category 0/1 item is
  // its magic; "\x02\x05" .. "\x02\x01" colour a word of the herb's description.
  return {
      {.key = 1,
       .effect = 2,
       .flags = 0xF,
       .category = 0,
       .name = "Herb",
       .description = "Heals \x02\x05one\x02\x01 member"},
      {.key = 3,
       .effect = 1,
       .flags = 0xF,
       .category = 1,
       .name = "Tonic",
       .description = "Heals all"},
      {.key = 2, .flags = 0x10, .category = 2, .name = "Key", .description = "Opens"},
      {.key = 4, .flags = 0xD, .category = 4, .name = "Tent", .description = "A night's rest"},
      {.key = 5, .flags = 0x4, .category = 5, .name = "Map", .description = "Shows the world"},
      {.key = 6, .flags = 0xD, .category = 6, .name = "Charm", .description = "Runs a spell"},
      {.key = 10,
       .flags = 0x100,
       .category = 8,
       .bonus = {{{0, 5}, {7, 2}, {0, 0}, {0, 0}}},
       .name = "Sword",
       .description = "Sharp"},
      {.key = 11,
       .flags = 0x101,
       .category = 8,
       .elements = {0, 0, 7, 0},
       .bonus = {{{0, 9}, {7, 6}, {1, 1}, {0, 0}}},
       .name = "Axe",
       .description = "Heavy"},
      {.key = 20,
       .flags = 0x200,
       .category = 14,
       .elements = {1, 2, 3, 4},
       .bonus = {{{1, 3}, {0, 0}, {0, 0}, {0, 0}}},
       .name = "Mail",
       .description = "Sturdy"},
      {.key = 30,
       .flags = 0x801,
       .category = 16,
       .bonus = {{{2, 4}, {3, 2}, {0, 0}, {0, 0}}},
       .name = "Amulet",
       .description = "Wards"},
      {.key = 300, .flags = 0x800, .category = 17, .name = "Ring", .description = "Shiny"},
  };
}

// Numbers are derived from the character, level or record index, so that neighbouring records
// differ and a reader that picks the wrong one shows up in its values.
TableSet SampleTables() {
  const std::vector<SampleCaster> casters = SampleCasters();
  std::vector<CharacterSpec> characters(kCharacterCount);
  for (int c = 0; c < kCharacterCount; ++c) {
    CharacterSpec& spec = characters[c];
    spec.status.Level = 1;
    spec.status.MaxHP = spec.status.HP = static_cast<std::uint16_t>(30 + c);
    spec.status.MaxMP = spec.status.MP = static_cast<std::uint16_t>(10 + c);
    std::copy(std::begin(kSampleEquipTypes), std::end(kSampleEquipTypes),
              std::begin(spec.status.EquipType));
    spec.hpHigh = static_cast<std::uint16_t>(900 + c);
    spec.mpHigh = static_cast<std::uint16_t>(400 + c);
    for (int i = 0; i < 9; ++i) {
      spec.statLow[i] = static_cast<std::uint16_t>(5 + i + c);
      // Character 2 gets 5 + 3 + 2 = 10 as the low value of stat 3 and 100 + 30 + 2 = 132 as the
      // high one.
      spec.statHigh[i] = static_cast<std::uint16_t>(100 + 10 * i + c);
    }
    spec.elements = {10, 20, 30, 40};
    // Heal, Full heal and Revive of the magic table below, learned at levels 1, 5 and 20.
    spec.magic = {{0, 0, 0}, {1, 0, 1}, {2, 0, 5}, {3, 0, 20}};
    // Only the first characters have a caster of their own, which replaces the default actions set
    // above; the others keep those defaults and get no use flag or spells here.
    if (c < static_cast<int>(casters.size())) {
      spec.magic = casters[c].actions;
      spec.status.MagicUseFlag = casters[c].magicUseFlag;
      spec.spells = casters[c].spells;
      spec.status.Special = casters[c].special;
    }
    spec.name = "Chara" + std::to_string(c);
    // The remainder keeps both numbers in 0 to 3, as many as SampleSkills has records: character 3
    // gets skills 3 and 0.
    spec.skills = {c % 4, (c + 1) % 4};
  }
  std::vector<std::uint16_t> thresholds(kMaxLevel);
  for (int level = 0; level < kMaxLevel; ++level) {
    // The first entries come out as 0, 30 and 100; index 2 is 4 * 20 + 2 * 10.
    thresholds[level] = static_cast<std::uint16_t>(level * level * 20 + level * 10);
  }
  // The towns sit on the world picture's dots (SampleWorldPicture); the cave is not on the map.
  // "\xB2\xDD\xD4\xAD" is GBK for 草原 (grassland).
  const PlaceSpec places[] = {{300, 320, 0, "Town", "A small town"},
                              {0, 0, 1, "Cave", "\xB2\xDD\xD4\xAD"},
                              {420, 260, 2, "Port", "By the sea"},
                              {380, 470, 3, "Lake", "Still water"}};
  const std::vector<SkillSpec> skills = SampleSkills();
  const std::vector<ItemSpec> items = SampleItems();
  const std::vector<MagicSpec> magic = SampleMagic();
  std::vector<BattleSpec> battles(3);
  for (std::size_t b = 0; b < battles.size(); ++b) {
    // View position, party size, then one enemy kind at a level.
    battles[b].words = {static_cast<std::uint16_t>(100 + b), 50, 4, static_cast<std::uint16_t>(b)};
    // This has to follow the assignment above, which zeroes the words it does not list. Battle 1
    // ends up with 101, 50, 4 and 1, then level 2 in word 7 and B001 in word 50.
    battles[b].words[7] = static_cast<std::uint16_t>(1 + b);
    battles[b].words[50] = static_cast<std::uint16_t>(0xB000 + b);
  }
  AddSampleTownBattles(battles);
  // All seven members are strings filled by position, so the compiler would not notice two of them
  // swapped.
  return {WritePlaceTable(places),  WriteCharacterTable(characters), WriteExpTable(thresholds),
          WriteSkillTable(skills),  WriteItemTable(items),           WriteMagicTable(magic),
          WriteBattleTable(battles)};
}

std::vector<SkillSpec> SampleSkills() {
  std::vector<SkillSpec> skills(4);
  for (int s = 0; s < 4; ++s) {
    // The first field counts from 1 while the names count from 0, so the record named Skill0 holds
    // 1 there.
    skills[s].fields[0] = static_cast<std::uint16_t>(s + 1);
    skills[s].name = "Skill" + std::to_string(s);
    skills[s].description = "Does thing " + std::to_string(s);
  }
  return skills;
}

TableSet SampleCampTables() {
  TableSet tables = SampleTables();
  const std::vector<MagicSpec> magic = SampleMagic();
  // The shorter table is written anew and not cut from the full one, because text offsets depend
  // on the number of records in front of the texts.
  tables.magic = WriteMagicTable(std::span(magic).first(kSampleCampMagicCount));
  return tables;
}

// The buffer is seven lengths, then the tables back to back with no separators. If the first two
// are 3 and 5 bytes long, they take bytes 14 to 16 and 17 to 21. A table longer than its 16-bit
// length can tell throws.
std::string JoinTables(const TableSet& tables) {
  const std::string* files[] = {&tables.places, &tables.characters, &tables.experience,
                                &tables.skills, &tables.items,      &tables.magic,
                                &tables.battles};
  static_assert(std::size(files) == kJoinedTables);
  std::string out(kJoinHeader, '\0');
  for (std::size_t i = 0; i < std::size(files); ++i) {
    if (files[i]->size() > 0xFFFF) throw std::length_error("table longer than 65535 bytes");
    PutU16(out, 2 * i, static_cast<std::uint16_t>(files[i]->size()));
  }
  for (const std::string* file : files) out += *file;
  return out;
}

// Reverses JoinTables, so its list must name the tables in the same order. It takes arbitrary
// input: with fewer than 14 bytes all tables come back empty, and bytes left after the seventh
// table are ignored.
TableSet SplitTables(std::string_view input) {
  TableSet tables;
  std::string* files[] = {&tables.places, &tables.characters, &tables.experience, &tables.skills,
                          &tables.items,  &tables.magic,      &tables.battles};
  static_assert(std::size(files) == kJoinedTables);
  if (input.size() < kJoinHeader) return tables;
  std::string_view rest = input.substr(kJoinHeader);
  for (std::size_t i = 0; i < std::size(files); ++i) {
    // Both bytes go through uint8_t first, since a signed char of 0x80 or more would otherwise
    // extend its sign into the length.
    const std::size_t length = static_cast<std::uint8_t>(input[2 * i]) |
                               static_cast<std::size_t>(static_cast<std::uint8_t>(input[2 * i + 1]))
                                   << 8;
    // A length beyond the end takes what is left: if the header says 100 and 40 bytes remain, this
    // table gets 40 and those after it are empty. It also keeps remove_prefix within the view.
    const std::size_t taken = std::min(length, rest.size());
    files[i]->assign(rest.substr(0, taken));
    rest.remove_prefix(taken);
  }
  return tables;
}

}  // namespace qrvtools
