// duel_script: the duel sub-scene over a figure's frame table from the input. A game object in
// field mode stands on a small field over archives held in memory (no battle runs: the scene
// needs only the game, its screen and the archives); each input's table is served as both
// figures' frame file and DuelScene::Run plays it with input that never presses a key, until
// the scripts end or 2,000 presents have gone by. The table's lists are stored data: whatever
// they hold, no read leaves a list or the table, pattern numbers outside 0..31 draw nothing,
// and a scene that returns has given the arena back.
//   byte 0        the party side's kind (its script number; 4 takes no part)
//   byte 1        the enemy side's kind
//   byte 2        bit 0 hits shown, bit 1 the party attacks
//   bytes 3..4    the amount (i16)
//   bytes 5..8    the defender's HP and maximum HP (u16 each)
//   bytes 9..10   P: how many bytes of the pictures follow (at most 12,288; the rest are empty)
//   then P bytes over the start of the 32 pictures, then the lists (8-byte instructions)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/battle_fuzz_setup.h"
#include "fuzz/quiet_stderr.h"
#include "fuzz/require.h"
#include "game/battle/duel/duel_scene.h"
#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/data/archive.h"
#include "game/core/state/character_stats.h"
#include "tools/battle_writers/battle_archive_set.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/battle_writers/duel_script_builder.h"

namespace {

constexpr std::int32_t kDuelFuzzMusic = 5;
constexpr std::size_t kDuelFuzzHeader = 11;
constexpr std::size_t kDuelFuzzPictureBytes = 12288;
constexpr std::size_t kDuelFuzzEntryBytes = 8;
constexpr int kDuelFuzzPresents = 2000;
// The figures' files: the last two entries of the last archive, which is written again for
// every input.
constexpr std::uint32_t kDuelFuzzArchive = 7;
FileId duelFuzzChips = 0;
FileId duelFuzzFrames = 0;

std::uint16_t DuelFuzzWord(std::span<const std::uint8_t> in, std::size_t at) {
  if (at + 2 > in.size()) return 0;
  return static_cast<std::uint16_t>(in[at] | in[at + 1] << 8);
}

std::uint8_t DuelFuzzByte(std::span<const std::uint8_t> in, std::size_t at) {
  return at < in.size() ? in[at] : 0;
}

// The frame table of the input: empty pictures under the input's picture bytes, then its lists;
// a table without a whole list instruction gets one end instruction, since the chip code refuses
// a table shorter than that (the archive target's concern, not this one's).
std::vector<std::uint8_t> DuelFuzzTable(std::span<const std::uint8_t> in) {
  std::vector<std::uint8_t> table(kDuelFuzzPictureBytes, 0xFF);
  const std::size_t pictures =
      std::min<std::size_t>({DuelFuzzWord(in, 9), kDuelFuzzPictureBytes,
                             in.size() > kDuelFuzzHeader ? in.size() - kDuelFuzzHeader : 0});
  std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(std::min(kDuelFuzzHeader, in.size())),
              pictures, table.begin());
  const std::size_t listsAt = std::min(in.size(), kDuelFuzzHeader + pictures);
  table.insert(table.end(), in.begin() + static_cast<std::ptrdiff_t>(listsAt), in.end());
  if (table.size() < kDuelFuzzPictureBytes + kDuelFuzzEntryBytes) {
    table.resize(kDuelFuzzPictureBytes + kDuelFuzzEntryBytes, 0xFF);
  }
  return table;
}

struct DuelSandbox : battlefuzz::FieldSandbox {
  DuelSandbox() {
    qrvtools::BattleArchiveSet set;
    set.SetBattles({qrvtools::EmptyBattle(8, 6, 1)});
    const std::map<FileId, qrvtools::ArchiveEntry> others =
        battlefuzz::FieldEntries(battlefuzz::kPlainFieldScene, battlefuzz::kPlainFieldMap);
    for (const auto& [id, entry] : set.Entries(others)) Place(id, entry);
    for (const auto& [id, entry] : qrvtools::DuelCommonEntries()) Place(id, entry);
    const auto next = static_cast<std::uint32_t>(archives[kDuelFuzzArchive].size());
    Require(next + 2 <= kFileIdIndexMask);
    duelFuzzChips = MakeFileId(kDuelFuzzArchive, next);
    duelFuzzFrames = MakeFileId(kDuelFuzzArchive, next + 1);
    Place(duelFuzzChips, qrvtools::ArchiveEntry::Packed(qrvtools::SampleDuelFigureChips()));
    Place(duelFuzzFrames, qrvtools::ArchiveEntry::Packed(qrvtools::SampleDuelFigureTable(1)));
    DataFolder = "/qrvfuzz-duel";
    SaveFolder = "/qrvfuzz-duel-saves";
    ServeArchives(archives);
    SetArchiveFileSource(&files);
    SetArchiveHooks({.feed = nullptr, .wait = [](std::uint32_t) { Require(false); }});
    StartOnField(1, kDuelFuzzMusic);
  }

  void Place(FileId id, const qrvtools::ArchiveEntry& entry) {
    std::vector<qrvtools::ArchiveEntry>& archive = archives[ArchiveOf(id)];
    if (archive.size() <= IndexOf(id)) archive.resize(IndexOf(id) + 1);
    archive[IndexOf(id)] = entry;
  }

  // Serves the input's table as the figures' frame file.
  void ServeTable(std::vector<std::uint8_t> table) {
    archives[kDuelFuzzArchive][IndexOf(duelFuzzFrames)] =
        qrvtools::ArchiveEntry::Packed(std::move(table));
    bytes[kDuelFuzzArchive] = qrvtools::BuildArchive(archives[kDuelFuzzArchive]);
    files.Put(battlefuzz::ArchivePath(kDuelFuzzArchive), bytes[kDuelFuzzArchive]);
    Require(LoadArchiveTables());
  }

  std::vector<qrvtools::ArchiveEntry> archives[kArchiveCount];
};

DuelSandbox* duelSandbox = nullptr;

CharacterStats DuelFuzzCombatant(std::uint16_t hp, std::uint16_t maxHp) {
  CharacterStats stats;
  stats.SetWord(CharacterStats::kDuelChipFileWord, static_cast<std::uint16_t>(duelFuzzChips));
  stats.SetWord(CharacterStats::kDuelFrameFileWord, static_cast<std::uint16_t>(duelFuzzFrames));
  stats.SetWord(CharacterStats::kHpWord, hp);
  stats.SetWord(CharacterStats::kMaxHpWord, maxHp);
  return stats;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  QuietStderr(argc, argv);
  static DuelSandbox instance;
  duelSandbox = &instance;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> in(data, size);
  duelSandbox->ServeTable(DuelFuzzTable(in));
  const std::uint8_t flags = DuelFuzzByte(in, 2);
  const bool partyAttacks = (flags & 2) != 0;
  const CharacterStats attacker = DuelFuzzCombatant(500, 500);
  const CharacterStats defender = DuelFuzzCombatant(DuelFuzzWord(in, 5), DuelFuzzWord(in, 7));
  host::SeedRandom(1);
  battlefuzz::presentsLeft = kDuelFuzzPresents;
  duelSandbox->clock.StartInput();
  void* const mark = ArenaAlloc(0);
  void* const top = ArenaTop();
  auto* scene = ArenaNew<DuelScene>();
  const auto amount = static_cast<std::int16_t>(DuelFuzzWord(in, 3));
  try {
    const std::int32_t shown = scene->Run(
        DuelFuzzByte(in, 0), DuelFuzzByte(in, 1), (flags & 1) != 0, amount, -1, partyAttacks,
        partyAttacks ? &attacker : &defender, partyAttacks ? &defender : &attacker);
    Require(shown == amount);
    Require(ArenaAlloc(0) == scene->arenaMark);
  } catch (const GameTimeOver&) {
  }
  if (!SharedLock.IsHeldByCurrentThread()) SharedLock.Lock();
  Require(ArenaTop() == top);
  ArenaRelease(mark);
  return 0;
}
