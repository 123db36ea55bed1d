// battle_actions: one action of any magic record, played by the battle's effect engine to its
// end. A game object in field mode stands on a small field over archives held in memory; a
// battle of four members against four enemies of the fixture runs headless on a fake clock, and
// at its first turn frame the input replaces the words of one magic record, the stats of up to
// four units, both random generators' seeds, and lets a unit act with that record on a target.
// The record's words are stored data every handler reads (its handler row, power, duration,
// interval, chained magic, area, sheet words, a duel's files): whatever they hold, nothing
// crashes or reads outside a table, and an action whose root has not gone on by itself ends within
// 4,000 frames. The battle's opening, which no byte of the input steers, runs once and is put
// back for every input.
//   bytes 0..41   words 0..20 of the record (its name and description stay the fixture's)
//   byte 42       the acting slot (mod 14), byte 43 the target slot (mod 14)
//   bytes 44..47  the game generator's seed, 48..49 the effect generator's seed
//   bytes 50..51  a frame budget (at most 4,000; below it the input only runs that long)
//   then up to four units: slot (mod 14), flags (bit 0 fallen), HP, MP, then nine u16 stats
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "fuzz/battle_fuzz_setup.h"
#include "fuzz/quiet_stderr.h"
#include "fuzz/require.h"
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_handler_table.h"
#include "game/battle/rules/effect_random.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "host/random.h"
#include "tools/battle_writers/battle_archive_set.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/boss_specials_set.h"
#include "tools/battle_writers/duel_script_builder.h"

namespace {

constexpr std::int32_t kActionsMusic = 5;
constexpr std::int32_t kActionsQuietFlags = 3;
// The record the input writes; the fixture's records before it stay as they are.
constexpr int kFuzzedMagic = 7;
constexpr std::size_t kRecordBytes = 46;
constexpr std::size_t kRecordWordBytes = 42;
constexpr std::size_t kHeaderBytes = 52;
constexpr std::size_t kUnitBytes = 24;
constexpr int kFrameBound = 4000;
// Presents the battle itself needs before the first turn frame and after the action.
constexpr int kBattleFrames = 400;

std::uint16_t ActionWord(std::span<const std::uint8_t> in, std::size_t at) {
  if (at + 2 > in.size()) return 0;
  return static_cast<std::uint16_t>(in[at] | in[at + 1] << 8);
}

std::uint8_t ActionByte(std::span<const std::uint8_t> in, std::size_t at) {
  return at < in.size() ? in[at] : 0;
}

// The input of the current run, the magic file it patches and what the turn frame saw.
std::span<const std::uint8_t> actionInput;
std::string actionMagicFile;
bool actionRan = false;
bool actionEnded = false;
int actionBudget = 0;

void ActOnce(void*) {
  if (actionRan || CurrentBattle == nullptr) return;
  actionRan = true;
  Battle& battle = *CurrentBattle;
  const std::span<const std::uint8_t> in = actionInput;

  // The record's words, written into a copy of the magic file the battle's tables read for
  // this input.
  std::string magic = actionMagicFile;
  const std::size_t at = kFuzzedMagic * kRecordBytes;
  for (std::size_t b = 0; b < kRecordWordBytes; ++b) {
    magic[at + b] = static_cast<char>(ActionByte(in, b));
  }
  // The sheet words name no sheet: a missing archive entry is the archive target's concern,
  // not this one's.
  for (const std::size_t word : {19u, 20u}) {
    magic[at + word * 2] = static_cast<char>(0xFF);
    magic[at + word * 2 + 1] = static_cast<char>(0xFF);
  }
  DataTables tables = *DataTables::Current();
  tables.AttachMagic(reinterpret_cast<const std::uint8_t*>(magic.data()), magic.size());
  // The game's tables again however the action ends (a run out of time unwinds through here).
  struct TablesBack {
    DataTables* previous = DataTables::Current();
    ~TablesBack() { DataTables::SetCurrent(previous); }
  } tablesBack;
  DataTables::SetCurrent(&tables);

  const std::int32_t actor = ActionByte(in, 42) % kBattleSlots;
  const std::int32_t target = ActionByte(in, 43) % kBattleSlots;
  host::SeedRandom(static_cast<std::uint32_t>(ActionWord(in, 44) | ActionWord(in, 46) << 16));
  EffectRandomSeed = ActionWord(in, 48);
  actionBudget = std::clamp<int>(ActionWord(in, 50), 1, kFrameBound);
  for (std::size_t u = 0; u < 4; ++u) {
    const std::size_t base = kHeaderBytes + u * kUnitBytes;
    if (base + kUnitBytes > in.size()) break;
    BattleUnit* unit = battle.units[ActionByte(in, base) % kBattleSlots];
    if (unit == nullptr) continue;
    unit->flags &= ~kUnitFallen;
    if ((ActionByte(in, base + 1) & 1) != 0) unit->flags |= kUnitFallen;
    unit->stats.SetWord(CharacterStats::kHpWord, ActionWord(in, base + 2));
    unit->stats.SetWord(CharacterStats::kMpWord, ActionWord(in, base + 4));
    for (int s = 0; s < 9; ++s) {
      unit->stats.SetWord(CharacterStats::kAttackWord + s,
                          ActionWord(in, base + 6 + static_cast<std::size_t>(s) * 2));
    }
  }

  if (battle.units[actor] != nullptr && battle.units[target] != nullptr) {
    const Actor& aim = battle.units[target]->actor.actor;
    battle.SetCommand(actor, kCommandCraft1, kFuzzedMagic, -1, target, kModeApproach, aim.X, aim.Y,
                      aim.Z);
    battlefuzz::presentsLeft = actionBudget;
    battle.ExecuteAction(actor, kFuzzedMagic, kCommandCraft1, false, true);
    actionEnded = true;
    battlefuzz::presentsLeft = kBattleFrames;
  }
}

struct ActionsSandbox : battlefuzz::FieldSandbox {
  ActionsSandbox() {
    qrvtools::BattleArchiveSet set;
    qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 4);
    set.AddEnemyKind(qrvtools::kFixtureEnemyKindFile, qrvtools::FixtureEnemy());
    qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(qrvtools::kFixtureEnemyKindFile),
                           3);
    const qrvtools::Placement placements[] = {
        {24, 10, 2, 4, 0}, {24, 13, 2, 4, 0}, {27, 9, 2, 4, 0}, {27, 14, 2, 4, 0}};
    for (int p = 0; p < 4; ++p) qrvtools::SetPlacement(battle, p, placements[p]);
    set.SetBattles({battle});
    // The duel's common pictures and one figure for the records that name it.
    for (const auto& [id, entry] : qrvtools::DuelCommonEntries()) set.Set(id, entry);
    set.Set(qrvtools::kDuelFigureChipFile,
            qrvtools::ArchiveEntry::Packed(qrvtools::SampleDuelFigureChips()));
    set.Set(qrvtools::kDuelFigureFrameFile,
            qrvtools::ArchiveEntry::Packed(qrvtools::SampleDuelFigureTable(3)));
    actionMagicFile = set.tables.magic;
    Require(actionMagicFile.size() >= (kFuzzedMagic + 1) * kRecordBytes);
    ServeBattleSet(set, "/qrvfuzz-actions", "/qrvfuzz-actions-saves");
    StartOnField(4, kActionsMusic);
    keepOpening = true;
  }
};

ActionsSandbox* actionsSandbox = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  QuietStderr(argc, argv);
  static ActionsSandbox instance;
  actionsSandbox = &instance;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  actionInput = std::span(data, size);
  actionRan = false;
  actionEnded = false;
  actionBudget = 0;
  const battlefuzz::FieldSandbox::BattleEnd end =
      actionsSandbox->RunBattle(size == 0, kActionsMusic, kActionsQuietFlags, &ActOnce,
                                kBattleFrames, [] { Require(actionRan); });
  // An action given the whole bound ends within it (a root that never ends goes on by itself
  // and leaves the action).
  if (end.timeOver && actionRan && !actionEnded) Require(actionBudget < kFrameBound);
  return 0;
}
