#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/data_tables/table_writers.h"

// Every archive entry a battle reads, for the battle fixture and the battle tests.
//
// How a battle test uses it:
//   qrvtools::BattleArchiveSet set;                       // the fixture's defaults
//   set.AddEnemyKind(qrvtools::kFixtureEnemyKindFile, qrvtools::FixtureEnemy());
//   qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
//   qrvtools::SetEnemyKind(battle, 0, qrvtools::kFixtureEnemyKindFile, 5);
//   qrvtools::SetPlacement(battle, 0, {20, 12, 2, 0, 0});
//   set.SetBattles({battle});                             // battle 0
//   set.WriteTo(folder, sceneEntries);                    // with the scene, map, marks ...
// The scene's own entries (scene file, map, mark and common chips) come from the caller;
// the set's entries win over them, and Set() wins over both. The postures of the motion
// library show marks 0..16 of the scene's mark sheet, so the caller's mark patterns must
// reach that far (the sample entries hold 120).
//
// What it holds: the HUD sheet (chips 8193, patterns 8194), the marker chips (8832, patterns
// 8194), the layer sheet (8970 with 8969), the gauge picture 8687, the HUD picture 8627, the
// texture pages 8653 and 8654 (256 x 256), the spirit record 8688, the seven tables (the
// sample tables with one battle without enemies and every character's sprites on the fixture
// unit sheet), the unit sheet for the party and the spirit, the enemy kinds added with their
// sheets, and the companion scripts 0x1025, 0x1026 (the motion library) and 0x2169. When
// written, every BATTLE.dat index up to the highest one used that has no entry gets a 1 x 1
// picture, and every SE.dat entry 0..0x18C without one a silent sound.
namespace qrvtools {

// A plain enemy (kind 1, AI type 1, level 1, one default action 0) on the fixture enemy sheet.
EnemyKindSpec FixtureEnemy();
// A spirit of grade 0 on the unit sheet.
SpiritSpec FixtureSpirit();

// Points words 35 and 36 (the sprite sheet) of every record of a character table at the
// given files.
void SetCharacterSheets(std::string& characters, std::uint16_t chipFile, std::uint16_t patternFile);

class BattleArchiveSet {
 public:
  BattleArchiveSet();

  // The seven tables, written when the set is. A test that replaces `tables.characters`
  // calls SetCharacterSheets on it to keep the party's sprites.
  TableSet tables;
  SpiritSpec spirit = FixtureSpirit();

  // The battle table: battle n is battles[n].
  void SetBattles(const std::vector<BattleSpec>& battles);
  void SetMagic(const std::vector<MagicSpec>& magic);

  // The record at `record`, and a unit sheet of the kind's sheet size at its chip and
  // pattern files unless those already have an entry.
  void AddEnemyKind(FileId record, const EnemyKindSpec& kind);

  // Adds or replaces any entry; it wins over the set's own. An empty entry stays empty
  // (no filler), so that a test can make a read fail.
  void Set(FileId id, ArchiveEntry entry);

  // The set's entries with the fillers, over `others`.
  std::map<FileId, ArchiveEntry> Entries(const std::map<FileId, ArchiveEntry>& others = {}) const;
  // Writes the eight archives of Entries(others) into `folder`.
  void WriteTo(const std::filesystem::path& folder,
               const std::map<FileId, ArchiveEntry>& others = {}) const;

 private:
  std::map<FileId, ArchiveEntry> own_;
  std::map<FileId, ArchiveEntry> overrides_;
};

}  // namespace qrvtools
