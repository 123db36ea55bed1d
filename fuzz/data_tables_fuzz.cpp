// data_tables: the input holds the seven table files (see qrvtools::SplitTables). Each is
// attached with its load-time checks; a table either loads or is refused with DataError. Every
// lookup of a table that loaded, and when all load every lookup the party and the inventory
// make, must stay inside the tables.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/require.h"
#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/level_rules.h"
#include "game/core/state/character_stats.h"
#include "game/core/state/characters.h"
#include "game/core/state/party.h"
#include "tools/data_tables/table_writers.h"

namespace {

// An exact-size copy, so that a read past a table's end is seen by the address sanitizer.
std::vector<std::uint8_t> Exact(const std::string& file) {
  return std::vector<std::uint8_t>(file.begin(), file.end());
}

// Only DataError counts as a refusal. Another exception type leaves through the fuzz entry and
// ends the run as a failure, so a loader that fails in an unexpected way is not mistaken for one
// that refused its file.
template <typename Attach>
bool TryAttach(Attach attach) {
  try {
    attach();
    return true;
  } catch (const DataError&) {
    return false;
  }
}

// Walks the table by index and looks each record up again by its key. The comparison is on keys,
// not on indices, because with two records of the same key the lookup may land on the other one.
void CheckItems(const DataTables& tables) {
  int largest = 0;
  for (int i = 0; i < tables.ItemCount(); ++i) {
    const int key = tables.GetItemRecordAt(i)->key;
    largest = std::max(largest, key);
    const int found = tables.FindItemIndex(key);
    Require(found >= 0 && tables.GetItemRecordAt(found)->key == key);
    ItemCopy item;
    Require(tables.GetItem(item, key) && item.key == key);
    Require(tables.GetItemAt(item, i));
    Require(std::strlen(item.name) + std::strlen(item.description) < 0x20000);
  }
  // Keys the table may lack: with a largest key of 41, 42 is tried. A value such as 0xFFFF can
  // still be a real key, so either outcome passes, provided that a found record carries the key
  // and GetItem agrees with FindItemIndex.
  for (const int key : {-1, largest + 1, 0xFFFF, 0x10000, 0x7FFFFFFF}) {
    const int found = tables.FindItemIndex(key);
    Require(found == -1 || tables.GetItemRecordAt(found)->key == key);
    ItemCopy item;
    Require(tables.GetItem(item, key) == (found >= 0));
  }
}

void CheckPlaces(const DataTables& tables) {
  // Runs one step past both ends: with 3 places, -1 and 3 must give null and 0 to 2 a record. The
  // caption is read for all five, so it must be a terminated string even where there is no place.
  for (int p = -1; p <= tables.PlaceCount(); ++p) {
    Require((tables.GetPlace(p) != nullptr) == (p >= 0 && p < tables.PlaceCount()));
    Require(std::strlen(tables.GetPlaceCaption(p)) < 0x10000);
  }
}

void CheckMagic(const DataTables& tables) {
  const int count = tables.MagicCount();
  for (int n = -1; n <= count; ++n) {
    MagicCopy magic;
    // A nonzero start value, so that the zero check below fails if GetMagic leaves the copy
    // untouched for a number out of range.
    magic.words[0] = 1;
    tables.GetMagic(magic, n);
    Require(std::strlen(magic.name) + std::strlen(magic.description) < 0x20000);
    if (n < 0 || n >= count) {
      Require(std::all_of(std::begin(magic.words), std::end(magic.words),
                          [](std::uint16_t w) { return w == 0; }));
      Require(*magic.name == '\0' && *magic.description == '\0');
    }
  }
}

void CheckBattles(const DataTables& tables) {
  const int count = tables.BattleCount();
  for (int n = -1; n <= count; ++n) {
    try {
      const BattleRecord* record = tables.GetBattleRecord(n);
      Require(n >= 0 && n < count && record != nullptr);
      // The volatile store keeps the compiler from dropping the read, which makes a record that
      // runs past the end of its table visible.
      volatile std::uint16_t last = record->words[50];
      (void)last;
    } catch (const DataError&) {
      Require(n < 0 || n >= count);
    }
  }
}

void CheckCharacters(const DataTables& tables) {
  Party party{};
  for (int c = 0; c < kCharacterCount; ++c) {
    const CharacterRecord& record = *tables.GetCharacter(c);
    Require(GetCharacterName(c).size() <= sizeof record.name);
    const int count = CountCharacterSkills(c);
    // All eight slots are asked for whatever the count, since slots from count on must report
    // false. The try sits inside the loop so that one bad entry does not hide the slots after it.
    for (int i = 0; i < 8; ++i) {
      GetCharacterSkill(c, i);
      SkillCopy skill;
      try {
        Require(GetCharacterSkillInfo(skill, c, i) == (i < count));
        if (i < count) Require(std::strlen(skill.name) + std::strlen(skill.description) < 0x20000);
      } catch (const DataError&) {
        // The list names a skill the skill table lacks.
      }
    }
    party.CharacterStatus[c] = record.status;
    // The results are dropped: what is tested is that levels just outside the range neither read
    // astray nor fail in the arithmetic.
    for (int level = -1; level <= kMaxLevel + 1; ++level) {
      GetLevelExp(level);
      StatCurve(record.statLow[0], record.statHigh[0], 0.005, level);
      StatCurve(record.status.MaxHP, record.hpHigh, 0.01, level);
    }
    CharacterStats stats;
    party.GetMemberStats(stats, c);
    Party::ApplyEquipment(stats);
    Require(stats.Name().size() <= CharacterStats::kSize - CharacterStats::kNameOffset);
    party.LearnMagic(c);
    Party::SetLevel(party.CharacterStatus[c], c, record.status.Level);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qrvtools::TableSet files =
      qrvtools::SplitTables(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<std::uint8_t> places = Exact(files.places);
  const std::vector<std::uint8_t> characters = Exact(files.characters);
  const std::vector<std::uint8_t> experience = Exact(files.experience);
  const std::vector<std::uint8_t> skills = Exact(files.skills);
  const std::vector<std::uint8_t> items = Exact(files.items);
  const std::vector<std::uint8_t> magic = Exact(files.magic);
  const std::vector<std::uint8_t> battles = Exact(files.battles);

  ArenaInit();
  DataTables tables;
  DataTables::SetCurrent(&tables);
  bool all = true;
  if (TryAttach([&] { tables.AttachPlaces(places.data(), places.size()); })) {
    CheckPlaces(tables);
  } else {
    all = false;
  }
  if (TryAttach([&] { tables.AttachBattles(battles.data(), battles.size()); })) {
    CheckBattles(tables);
  } else {
    all = false;
  }
  // &= does not short-circuit, so this table is attached even after an earlier one was refused; &&
  // with all on its left would skip it.
  all &= TryAttach([&] { tables.AttachCharacters(characters.data(), characters.size()); });
  all &= TryAttach([&] { tables.AttachExperience(experience.data(), experience.size()); });
  all &= TryAttach([&] { tables.AttachSkills(skills.data(), skills.size()); });
  if (TryAttach([&] { tables.AttachMagic(magic.data(), magic.size()); })) {
    CheckMagic(tables);
  } else {
    all = false;
  }
  all &= TryAttach([&] { tables.AttachItems(items.data(), items.size()); });
  if (all) {
    CheckItems(tables);
    CheckCharacters(tables);
  }
  // The tables are local to this call, so the current pointer must not outlive them.
  DataTables::SetCurrent(nullptr);
  return 0;
}
