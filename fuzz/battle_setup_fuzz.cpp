// battle_setup: a battle set up and fought from fuzzed records. A game object in field mode
// stands on the battle fixture's field (a 48 x 32 open field at walking level 2 inside a wall, the
// leader in it) over archives held in memory: the sample entries and every entry a battle reads,
// written once, the two members fighting on their own (the tactics AI attacking with their first
// action). The input (see tools/battle_writers/battle_fuzz_input.h) gives battle 0 of the battle
// table, the four enemy kind records, the spirit record and the magic table, whose records name
// the effect handlers, sheet slots and sheet files the actions run with; the target serves the
// records from the battle archive and attaches the two tables, then runs the battle entry
// headless on a fake clock, without the opening's fixed pauses, for at most 300 turn frames, so
// that every battle leaves through its restoring path. A battle that returns has cleared
// CurrentBattle, put the field's actor table, draw list and count back and given back every
// temporary block; the arena's bottom is the caller's to release. A data error (a record naming a
// file that is not there) ends the input, as it ends the game; a read the archive would retry (a
// file id past an archive's end, which the game waits for as if a disc were slow) rejects the
// input, since the game would wait for ever; the field's tables are put back for the next one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "drivers/contracts/input_driver.h"
#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "drivers/screen/screen_record.h"
#include "fuzz/alternate_return.h"
#include "fuzz/battle_fuzz_setup.h"
#include "fuzz/input_clock.h"
#include "fuzz/quiet_stderr.h"
#include "fuzz/require.h"
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/archive.h"
#include "game/core/data/archive_format.h"
#include "game/core/data/data_tables.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "game/core/save/save_name.h"
#include "game/core/state/game_state.h"
#include "game/core/state/pass_state.h"
#include "game/core/world/game.h"
#include "game/field/script/scene_data.h"
#include "host/clock.h"
#include "host/paths.h"
#include "host/random.h"
#include "tools/archive/archive_writer.h"
#include "tools/archive/packer.h"
#include "tools/battle_writers/battle_archive_set.h"
#include "tools/battle_writers/battle_fuzz_input.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/data_tables/table_archive.h"
#include "tools/map_writers/map_text.h"
#include "tools/map_writers/map_writer.h"
#include "tools/sample_data/sample_data.h"
#include "tools/scene_writer/scene_source.h"

namespace {

constexpr std::uint32_t kBattleArchive = 2;
constexpr FileId kSpiritFile = 8688;
// Turn frames a battle may run before it retreats: enough for units to close in, strike, fall
// and for the battle to be decided. Battles that run longer repeat the same turns: twice as
// many frames reached no more edges in a minute and ran half as many inputs.
constexpr std::int32_t kTurnFrames = 300;
// The field music; the battle's is the same, so no music fades.
constexpr std::int32_t kFieldMusic = 5;
// Leave the screen to the script, without a pause: no transitions to run for each input.
constexpr std::int32_t kQuietFlags = 3;

constexpr char kSceneSource[] = R"(
.scene 0, 0x3040, 0x3041, 0x3042, 0, 0
.string "Field"
.entry 20, 16, 2, 2, 0, 50, 0, 34, chips, patterns, init, init, 0
.actor 12, 10, 2, 0, 0, 0, 0, 0
init: Return
chips: .chips 0, 0x0034
patterns: .patterns 0, 0x0046
)";

// Map height 1 is walking level 2; everything outside the field is a wall.
constexpr char kMapSource[] =
    "chip opaque 0\n"
    "chip opaque 0x0A84\n"
    "chip wall 0x4A52\n"
    "composite 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "rect 0 0 128 100 2#1^4\n"
    "rect 1 1 48 32 1^1\n"
    "rect 30 20 4 2 1^2\n";

constexpr int kPresentsPerInput = 8000;

// Thrown by the archive's wait hook: the read would be retried until the data arrives.
struct RetriedRead {};

// The characters' bytes the battle reads for the AI: the AI type (word 40 of the stats at the
// same offset), the skill of command row 0 and the AI weight of action list entry 0.
constexpr std::size_t kCharacterBytes = 868;
constexpr std::size_t kAiTypeByte = 2 * 40;
constexpr std::size_t kSkillsByte = 860;
constexpr std::size_t kFirstActionWeightByte = 120 + 2;

// Every character fights on its own: the tactics AI (type 1) with the attacking tactic (2) in
// command row 0, drawing its first action with weight 100.
void FightOnTheirOwn(std::string& characters) {
  for (std::size_t at = 0; at + kCharacterBytes <= characters.size(); at += kCharacterBytes) {
    characters[at + kAiTypeByte] = 1;
    characters[at + kAiTypeByte + 1] = 0;
    characters[at + kSkillsByte] = 2;
    characters[at + kFirstActionWeightByte] = 100;
    characters[at + kFirstActionWeightByte + 1] = 0;
  }
}
// A record as a packed chain of literal runs, so that no input is packed (the packer's tables
// cost more than the battle) and the archive writer's cache of chains does not grow.
std::vector<std::uint8_t> LiteralChain(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> chain;
  std::size_t at = 0;
  do {
    constexpr std::size_t kLongestRun = 8191;
    const std::size_t n = std::min(bytes.size() - at, kLongestRun);
    const std::size_t body = (n <= 31 ? 1 : 2) + n + 1;
    const std::size_t blockSize = body + 1;
    chain.push_back(static_cast<std::uint8_t>(blockSize));
    chain.push_back(static_cast<std::uint8_t>(blockSize >> 8));
    if (n <= 31) {
      chain.push_back(static_cast<std::uint8_t>(n));
    } else {
      chain.push_back(static_cast<std::uint8_t>(0x20 | n >> 8));
      chain.push_back(static_cast<std::uint8_t>(n));
    }
    chain.insert(chain.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    chain.push_back(at < bytes.size() ? 1 : 0);
  } while (at < bytes.size());
  return chain;
}

struct Sandbox : battlefuzz::FieldSandbox {
  Sandbox() {
    qrvtools::BattleArchiveSet set;
    FightOnTheirOwn(set.tables.characters);
    for (int k = 0; k < 4; ++k) {
      qrvtools::EnemyKindSpec kind = qrvtools::FixtureEnemy();
      kind.chipFile = static_cast<std::uint16_t>(qrvtools::kBattleFuzzKindFiles[k] + 1);
      kind.patternFile = static_cast<std::uint16_t>(qrvtools::kBattleFuzzKindFiles[k] + 2);
      kind.sheetWidth = k + 1;
      set.AddEnemyKind(qrvtools::kBattleFuzzKindFiles[k], kind);
    }
    const std::map<FileId, qrvtools::ArchiveEntry> others =
        battlefuzz::FieldEntries(kSceneSource, kMapSource);
    // Every entry packed once, kept as the chain it became.
    for (const auto& [id, entry] : set.Entries(others)) {
      std::vector<qrvtools::ArchiveEntry>& archive = archives[ArchiveOf(id)];
      if (archive.size() <= IndexOf(id)) archive.resize(IndexOf(id) + 1);
      archive[IndexOf(id)] =
          entry.kind == qrvtools::ArchiveEntry::Kind::kPacked
              ? qrvtools::ArchiveEntry::Raw(qrvtools::Pack(entry.data, entry.options))
              : entry;
    }
    DataFolder = "/qrvfuzz-battle";
    SaveFolder = "/qrvfuzz-battle-saves";
    ServeArchives(archives);
    // The archive each input's is written like.
    std::vector<std::uint8_t> battleArchive;
    BuildRawArchive(archives[kBattleArchive], battleArchive);
    Require(battleArchive == bytes[kBattleArchive]);
    SetArchiveFileSource(&files);
    SetArchiveHooks({.feed = nullptr, .wait = [](std::uint32_t) { throw RetriedRead{}; }});

    StartOnField(2, kFieldMusic);
    fieldTables = game->tables;
    inputBottom = ArenaAlloc(0);
  }

  // qrvtools::BuildArchive's archive of entries that are all raw chains, into `out`.
  static void BuildRawArchive(const std::vector<qrvtools::ArchiveEntry>& entries,
                              std::vector<std::uint8_t>& out) {
    const std::size_t table = kArchiveHeaderSize + 4 * (entries.size() + 1);
    std::size_t size = table;
    for (const qrvtools::ArchiveEntry& entry : entries) {
      Require(entry.kind != qrvtools::ArchiveEntry::Kind::kPacked);
      if (entry.kind == qrvtools::ArchiveEntry::Kind::kRaw) size += entry.data.size();
    }
    out.assign(size, 0);
    const auto put = [&out](std::size_t at, std::size_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(kArchiveCountOffset, entries.size(), 2);
    std::size_t at = table;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      put(kArchiveHeaderSize + 4 * i, at, 4);
      if (entries[i].kind != qrvtools::ArchiveEntry::Kind::kRaw) continue;
      std::copy(entries[i].data.begin(), entries[i].data.end(), out.begin() + at);
      at += entries[i].data.size();
    }
    put(kArchiveHeaderSize + 4 * entries.size(), at, 4);
  }

  // Serves the input's records from the battle archive and attaches its two tables. The
  // archive is written over the last input's, in its storage: a fresh copy of its entries and
  // an archive grown entry by entry for every input cost a twentieth of each, much of it in
  // new pages.
  void Serve(const qrvtools::BattleFuzzParts& parts) {
    std::vector<qrvtools::ArchiveEntry>& battle = archives[kBattleArchive];
    const auto put = [&battle](FileId id, const std::vector<std::uint8_t>& record) {
      if (battle.size() <= IndexOf(id)) battle.resize(IndexOf(id) + 1);
      battle[IndexOf(id)] = qrvtools::ArchiveEntry::Raw(LiteralChain(record));
    };
    for (int k = 0; k < 4; ++k) {
      put(qrvtools::kBattleFuzzKindFiles[k], parts[qrvtools::kBattleFuzzFirstKindPart + k]);
    }
    put(kSpiritFile, parts[qrvtools::kBattleFuzzSpiritPart]);
    BuildRawArchive(battle, bytes[kBattleArchive]);
    files.Put(battlefuzz::ArchivePath(kBattleArchive), bytes[kBattleArchive]);
    Require(LoadArchiveTables());
    record = parts[qrvtools::kBattleFuzzRecordPart];
    magic = parts[qrvtools::kBattleFuzzMagicPart];
  }

  // False when a table is refused, as the game refuses it at its start. The two tables are
  // decoded into the arena above the input's mark: the field's come back with PutTablesBack.
  bool AttachTables() {
    try {
      game->tables.AttachBattles(record.data(), record.size());
      game->tables.AttachMagic(magic.data(), magic.size());
      return true;
    } catch (const DataError&) {
      return false;
    }
  }

  // The field's tables again, and the arena as the input found it.
  void PutTablesBack(void* mark) {
    game->tables = fieldTables;
    ArenaRelease(mark);
    Require(ArenaAlloc(0) == inputBottom);
  }

  std::vector<qrvtools::ArchiveEntry> archives[kArchiveCount];
  std::vector<std::uint8_t> record;
  std::vector<std::uint8_t> magic;
  // The tables the game loaded, and the arena's bottom every input starts at.
  DataTables fieldTables;
  void* inputBottom = nullptr;
};

Sandbox* sandboxInstance = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  QuietStderr(argc, argv);
  // Built here, outside every input's time limit: on a busy machine the seconds of packing the
  // archives counted against the first input, which then timed out.
  static Sandbox instance;
  sandboxInstance = &instance;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Sandbox& sandbox = *sandboxInstance;
  Game& game = *sandbox.game;
  sandbox.Serve(qrvtools::SplitBattleFuzzInput(std::span(data, size)));
  void* const mark = ArenaAlloc(0);
  Require(mark == sandbox.inputBottom);
  if (!sandbox.AttachTables()) {
    sandbox.PutTablesBack(mark);
    return 0;
  }
  game.state->CopyFrom(*sandbox.pristine);
  host::SeedRandom(1);
  BattleTesting = BattleTestHooks{};
  BattleTesting.maxTurnFrames = kTurnFrames;
  // The opening's fixed pauses only draw the standing field for eighty frames, over a quarter of
  // an input's time; the entrances, the walk into formation and the turns still run.
  BattleTesting.shortOpening = true;
  // The field's dim around each action shows only its first, middle and last levels: the target
  // works on the actions, not on the dimming.
  BattleTesting.shortFades = true;
  ReturnToTitle = false;
  battlefuzz::presentsLeft = kPresentsPerInput;
  sandbox.clock.StartInput();
  const std::int32_t params[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  void* const top = ArenaTop();
  bool returned = false;
  bool retried = false;
  try {
    BattleSystem.run(0, kFieldMusic, kFieldMusic, kFieldMusic, kQuietFlags, params);
    returned = true;
  } catch (const DataError&) {
    // The game's own error path: the message, then the end of the game.
  } catch (const GameTimeOver&) {
    // Thrown from a sleep under the shared lock or from a yield outside it.
  } catch (const RetriedRead&) {
    retried = true;
  }
  if (!SharedLock.IsHeldByCurrentThread()) SharedLock.Lock();
  if (returned) {
    Require(CurrentBattle == nullptr);
    Require(game.actors == sandbox.fieldActors);
    Require(game.drawList == sandbox.fieldDrawList);
    Require(game.actorCount == sandbox.fieldActorCount);
    Require(ArenaTop() == top);
  } else {
    sandbox.PutFieldBack();
  }
  sandbox.PutTablesBack(mark);
  // A record naming a file past an archive would hang the game on its retries: not an input
  // worth keeping.
  return retried ? -1 : 0;
}
