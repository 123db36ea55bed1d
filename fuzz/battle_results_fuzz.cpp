// battle_results: the four victory results screens on fuzzed data. A game object in field mode
// stands on the battle fixture's field over archives held in memory (the sample entries, every
// entry a battle reads and an item table of spoils items); a battle of four members against an
// enemy of the fixture, with all four enemy kinds in its record, runs headless on a fake clock
// and retreats after its first turn frame. At that frame the input (the battle fuzz input's
// seven parts, read as below) replaces the four enemy kind records (names, drop tables), the
// party members' statuses (levels, experience, HP), the enemies' levels, experience and spoils,
// the units' absent and fallen flags, the currency held and the spoils items held; then the four
// screens run. Nothing crashes or reads or writes past a text's buffer, experience stays at
// most 65535, the currency at most 999999 (or where it stood, when above), no item is held more
// than 10 times, and the battle leaves through its restoring path. The battle's opening, which
// no byte of the input steers, runs once and is put back for every input; a battle the flags
// decide lingers one frame, not a second, before its own results.
//   part 0: u32 currency, 14 flag bytes (bit 0 absent, bit 1 fallen) for slots 0..13, then one
//           byte per spoils item: how many are held (at most 15)
//   parts 1..4: the enemy kind records 0..3 (430 bytes each, zero-padded)
//   part 5: four 40-byte statuses of party slots 0..3
//   part 6: per enemy slot 8..13 three u16: level, experience, spoils
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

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
#include "game/battle/units/battle_unit.h"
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
#include "host/clock.h"
#include "host/paths.h"
#include "host/random.h"
#include "tools/archive/archive_writer.h"
#include "tools/battle_writers/battle_archive_set.h"
#include "tools/battle_writers/battle_fuzz_input.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/results_writers.h"
#include "tools/data_tables/table_archive.h"
#include "tools/map_writers/map_text.h"
#include "tools/map_writers/map_writer.h"
#include "tools/sample_data/sample_data.h"
#include "tools/scene_writer/scene_source.h"

namespace {

constexpr std::int32_t kResultsMusic = 5;
// Leave the screen to the script, without a pause: no transitions to run for each input.
constexpr std::int32_t kResultsQuietFlags = 3;
constexpr std::uint32_t kCurrencyCap = 999999;
constexpr std::size_t kStatusBytes = 40;
constexpr std::size_t kFlagBytes = 14;

constexpr int kResultsPresentsPerInput = 4000;

std::uint16_t Word(const std::vector<std::uint8_t>& part, std::size_t at) {
  if (at + 2 > part.size()) return 0;
  return static_cast<std::uint16_t>(part[at] | part[at + 1] << 8);
}

std::uint8_t Byte(const std::vector<std::uint8_t>& part, std::size_t at) {
  return at < part.size() ? part[at] : 0;
}

// What the first turn frame puts in place, and what the screens left.
qrvtools::BattleFuzzParts resultsInput;
bool resultsRan = false;
std::int64_t currencyBefore = 0;

void ApplyAndShow(void*) {
  if (resultsRan || CurrentBattle == nullptr) return;
  resultsRan = true;
  Battle& battle = *CurrentBattle;
  GameState& state = *Game::Instance()->state;
  const std::vector<std::uint8_t>& control = resultsInput[0];
  currencyBefore = static_cast<std::int32_t>(Word(control, 0) | Word(control, 2) << 16);
  state.Turel = static_cast<std::int32_t>(currencyBefore);
  for (std::size_t slot = 0; slot < kFlagBytes; ++slot) {
    BattleUnit* unit = battle.units[slot];
    if (unit == nullptr) continue;
    const std::uint8_t flags = Byte(control, 4 + slot);
    unit->flags &= ~(kUnitAbsent | kUnitFallen);
    if ((flags & 1) != 0) unit->flags |= kUnitAbsent;
    if ((flags & 2) != 0) unit->flags |= kUnitFallen;
  }
  const std::vector<qrvtools::ItemSpec> items = qrvtools::SpoilsItems();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const int held = std::min<int>(Byte(control, 4 + kFlagBytes + i) & 15, Inventory::kMaxCount);
    state.Inventory.Add(items[i].key, 1, false);
    state.Inventory.Remove(items[i].key, state.Inventory.Count(items[i].key));
    if (held > 0) state.Inventory.Add(items[i].key, held, false);
  }
  for (int kind = 0; kind < 4; ++kind) {
    const std::vector<std::uint8_t>& record =
        resultsInput[qrvtools::kBattleFuzzFirstKindPart + kind];
    std::uint8_t* bytes = battle.enemyKinds[kind].Bytes();
    std::memset(bytes, 0, CharacterStats::kSize);
    if (!record.empty()) {
      std::memcpy(bytes, record.data(), std::min(record.size(), CharacterStats::kSize));
    }
  }
  const std::vector<std::uint8_t>& statuses = resultsInput[5];
  for (std::size_t slot = 0; slot < 4; ++slot) {
    if (battle.units[slot] == nullptr || statuses.size() < (slot + 1) * kStatusBytes) continue;
    CharacterStatus status;
    std::memcpy(&status, statuses.data() + slot * kStatusBytes, kStatusBytes);
    battle.units[slot]->stats.SetStatus(status);
  }
  const std::vector<std::uint8_t>& enemies = resultsInput[6];
  for (std::size_t e = 0; e < 6; ++e) {
    BattleUnit* unit = battle.units[8 + e];
    if (unit == nullptr || enemies.size() < (e + 1) * 6) continue;
    unit->stats.SetWord(CharacterStats::kLevelWord, Word(enemies, e * 6));
    unit->stats.SetWord(CharacterStats::kExpWord, Word(enemies, e * 6 + 2));
    unit->stats.SetWord(CharacterStats::kSpoilsWord, Word(enemies, e * 6 + 4));
  }
  battle.ShowResults();
  for (const qrvtools::ItemSpec& item : items) {
    Require(state.Inventory.Count(item.key) <= Inventory::kMaxCount);
  }
  Require(state.Turel <= std::max<std::int64_t>(currencyBefore, kCurrencyCap));
  // Nothing may be taken away either.
  Require(state.Turel >= currencyBefore || currencyBefore < 0);
}

struct ResultsSandbox : battlefuzz::FieldSandbox {
  ResultsSandbox() {
    qrvtools::BattleArchiveSet set;
    qrvtools::UseSpoilsItems(set);
    qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 4);
    for (int kind = 0; kind < 4; ++kind) {
      set.AddEnemyKind(qrvtools::kBattleFuzzKindFiles[kind], qrvtools::FixtureEnemy());
      qrvtools::SetEnemyKind(battle, kind,
                             static_cast<std::uint16_t>(qrvtools::kBattleFuzzKindFiles[kind]), 3);
    }
    qrvtools::SetPlacement(battle, 0, {30, 8, 2, 4, 0});
    qrvtools::SetPlacement(battle, 1, {30, 14, 2, 4, 1});
    set.SetBattles({battle});
    ServeBattleSet(set, "/qrvfuzz-results", "/qrvfuzz-results-saves");
    StartOnField(4, kResultsMusic);
    keepOpening = true;
    shortOutcome = true;
  }
};

ResultsSandbox* resultsSandbox = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  QuietStderr(argc, argv);
  static ResultsSandbox instance;
  resultsSandbox = &instance;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  resultsInput = qrvtools::SplitBattleFuzzInput(std::span(data, size));
  resultsRan = false;
  resultsSandbox->RunBattle(
      size == 0, kResultsMusic, kResultsQuietFlags, &ApplyAndShow, kResultsPresentsPerInput, [] {
        Require(resultsRan);
        // What the battle wrote back: no member holds more experience
        // than 65535 can say, and no item more than 10 times.
        for (const qrvtools::ItemSpec& item : qrvtools::SpoilsItems()) {
          Require(resultsSandbox->game->state->Inventory.Count(item.key) <= Inventory::kMaxCount);
        }
      });
  // The parts go with the input: kept for the next one, an input with more parts than the one
  // before looked like a leak to the fuzzer, which then ran it twice and searched the heap.
  resultsInput = {};
  return 0;
}
