/*
 * Collects the archive entries of a battle and writes them out as a data folder. The constructor
 * puts default sheets, pictures and scripts in one map, enemy kinds join them there, and a second
 * map keeps the entries a test sets itself. Entries() merges the layers, later ones winning: the
 * caller's, the tables, the spirit, the set's own, the test's; fillers then close the gaps. Tables
 * and spirit become bytes only at that point, so changes to these public members count until the
 * set is written.
 */
#include "tools/battle_writers/battle_archive_set.h"

#include <stdexcept>

#include "tools/battle_writers/battle_hud_pictures.h"
#include "tools/battle_writers/fx_texture_pages.h"
#include "tools/battle_writers/marker_sheet.h"
#include "tools/battle_writers/motion_library.h"
#include "tools/data_tables/table_archive.h"

namespace qrvtools {
namespace {

constexpr std::size_t kCharacterRecordBytes = 868;

ArchiveEntry PackedBytes(std::vector<std::uint8_t> bytes) {
  return ArchiveEntry::Packed(std::move(bytes));
}

// Low byte first. The index is unchecked, so the caller must keep at + 1 inside the string.
void PutU16(std::string& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8);
}

}  // namespace

EnemyKindSpec FixtureEnemy() {
  EnemyKindSpec enemy;
  enemy.level = 1;
  enemy.maxHp = enemy.hp = 200;
  enemy.exp = 100;
  enemy.spoils = 50;
  enemy.stats = {100, 100, 100, 100, 100, 100, 100, 100, 100};
  enemy.unitKind = 1;
  enemy.aiType = 1;
  enemy.actions = {{0, 100, 0}};
  enemy.name = "ENEMY";
  return enemy;
}

SpiritSpec FixtureSpirit() {
  SpiritSpec spirit;
  spirit.maxHp = spirit.hp = 100;
  spirit.stats = {100, 100, 100, 100, 100, 100, 100, 100, 100};
  spirit.actions = {{0, 100, 0}};
  spirit.name = "SPIRIT";
  return spirit;
}

void SetCharacterSheets(std::string& characters, std::uint16_t chipFile,
                        std::uint16_t patternFile) {
  // A character record holds the stats words from 29 on at the same byte offsets.
  for (std::size_t at = 0; at + kCharacterRecordBytes <= characters.size();
       at += kCharacterRecordBytes) {
    // Words 35 and 36 lie at bytes 70 and 72 of a record, so record 1 gets its chip file at 868 +
    // 70 = 938. The loop's bound leaves a partial record at the end untouched.
    PutU16(characters, at + 2 * kStatsChipFileWord, chipFile);
    PutU16(characters, at + 2 * kStatsPatternFileWord, patternFile);
  }
}

BattleArchiveSet::BattleArchiveSet() : tables(SampleTables()) {
  SetCharacterSheets(tables.characters, static_cast<std::uint16_t>(kFixtureUnitChipFile),
                     static_cast<std::uint16_t>(kFixtureUnitPatternFile));
  SetBattles({EmptyBattle(0, 0, 1)});

  own_[kBattleHudChipFile] = PackedBytes(HudSheetChips(kFixtureHudChips));
  own_[kBattleSheetPatternFile] =
      PackedBytes(SingleChipPatterns(kSharedSheetPatterns, kSharedSheetChips));
  own_[kBattleMarkerChipFile] = PackedBytes(MarkerSheetChips());
  own_[kBattleLayerChipFile] = PackedBytes(SolidChips(kSharedSheetChips));
  own_[kBattleLayerPatternFile] =
      PackedBytes(SingleChipPatterns(kSharedSheetPatterns, kSharedSheetChips));
  own_[kBattleGaugePictureFile] = PackedBytes(HudGaugePicture());
  own_[kBattleHudPictureFile] = PackedBytes(HudRowPicture());
  for (int page = 0; page < 2; ++page) {
    own_[kBattleTexturePageFiles[page]] = PackedBytes(EffectTexturePagePicture(page));
  }
  own_[kFixtureUnitChipFile] = PackedBytes(UnitSheetChips());
  own_[kFixtureUnitPatternFile] = PackedBytes(UnitSheetPatterns(1, 2));

  const MotionLibrary& library = FixtureMotionLibrary();
  own_[kMotionCompanionFiles[0]] = PackedBytes(library.postures);
  own_[kMotionCompanionFiles[1]] = PackedBytes(library.motions);
  // Loaded behind the others and never run: Return commands only.
  own_[kMotionCompanionFiles[2]] = PackedBytes(std::vector<std::uint8_t>(8, 0));
}

// Replaces the whole table: battles from an earlier call are gone unless passed again.
void BattleArchiveSet::SetBattles(const std::vector<BattleSpec>& battles) {
  tables.battles = WriteBattleTable(battles);
}

void BattleArchiveSet::SetMagic(const std::vector<MagicSpec>& magic) {
  tables.magic = WriteMagicTable(magic);
}

void BattleArchiveSet::AddEnemyKind(FileId record, const EnemyKindSpec& kind) {
  own_[record] = PackedBytes(WriteEnemyKindRecord(kind));
  const FileId chips = kind.chipFile;
  const FileId patterns = kind.patternFile;
  // Only the set's own map is asked, so kinds that share a file share the first one's sheet: after
  // a kind of 1 x 2 chips, one of 2 x 2 at the same pattern file still gets 1 x 2. 0xFFFF means no
  // file.
  if (chips != 0xFFFF && !own_.contains(chips)) own_[chips] = PackedBytes(UnitSheetChips());
  if (patterns != 0xFFFF && !own_.contains(patterns)) {
    own_[patterns] = PackedBytes(UnitSheetPatterns(kind.sheetWidth, kind.sheetHeight));
  }
}

void BattleArchiveSet::Set(FileId id, ArchiveEntry entry) { overrides_[id] = std::move(entry); }

std::map<FileId, ArchiveEntry> BattleArchiveSet::Entries(
    const std::map<FileId, ArchiveEntry>& others) const {
  std::map<FileId, ArchiveEntry> entries = others;
  AddTableEntries(entries, tables);
  entries[kSpiritRecordFile] = PackedBytes(WriteSpiritRecord(spirit));
  for (const auto& [id, entry] : own_) entries[id] = entry;
  for (const auto& [id, entry] : overrides_) entries[id] = entry;

  // Empty entries of the caller's only hold an archive's place; the set fills them too.
  const auto fillable = [&](const std::map<FileId, ArchiveEntry>::iterator it) {
    return it->second.kind == ArchiveEntry::Kind::kEmpty && !overrides_.contains(it->first);
  };
  // try_emplace keeps an entry that is already there; it gives way to the filler only when it is
  // empty and not set by the test.
  const auto fill = [&](FileId id, const ArchiveEntry& filler) {
    const auto [it, added] = entries.try_emplace(id, filler);
    if (!added && fillable(it)) it->second = filler;
  };

  // The highest index is found before filling, and empty entries count towards it: with entries at
  // 3 and 7, indexes 0..2 and 4..6 are filled. The flag tells a lone entry at index 0 from no
  // entry.
  std::uint32_t lastBattleIndex = 0;
  bool anyBattleEntry = false;
  for (const auto& [id, entry] : entries) {
    if (ArchiveOf(id) != kBattleArchive) continue;
    anyBattleEntry = true;
    lastBattleIndex = std::max(lastBattleIndex, IndexOf(id));
  }
  if (anyBattleEntry) {
    const ArchiveEntry filler = PackedBytes(FillerPicture());
    for (std::uint32_t index = 0; index <= lastBattleIndex; ++index) {
      fill(MakeFileId(kBattleArchive, index), filler);
    }
  }
  // The range here is fixed and inclusive, whatever entries exist; those beyond it are left as
  // they are.
  const ArchiveEntry silent = ArchiveEntry::Raw(SilentSound());
  for (std::uint32_t index = 0; index <= kLastBattleSound; ++index) {
    fill(MakeFileId(kSoundArchive, index), silent);
  }
  return entries;
}

void BattleArchiveSet::WriteTo(const std::filesystem::path& folder,
                               const std::map<FileId, ArchiveEntry>& others) const {
  WriteDataFolder(folder, Entries(others));
}

}  // namespace qrvtools
