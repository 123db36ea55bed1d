#pragma once

#include <cstdint>
#include <string>

#include "game/core/data/data_tables.h"
#include "game/core/state/game_state.h"
#include "tools/data_tables/table_writers.h"

// Game states for savegen, the fuzz seeds, tests and the benchmark, made with the game's own
// state operations and written with its own save writer.
namespace qrvtools {

// The tables the states refer to: the sample tables with 80 items (72 ordinary ones over all
// categories, 8 outside the 64-kind limit) and places with ASCII and GBK names of up to 15
// bytes.
TableSet SaveTables();

// Attaches a table set (kept alive here) in the arena and makes it the current tables until
// destroyed. The arena must be set up.
class InstalledTables {
 public:
  explicit InstalledTables(TableSet files = SaveTables());
  ~InstalledTables();
  InstalledTables(const InstalledTables&) = delete;
  InstalledTables& operator=(const InstalledTables&) = delete;

 private:
  TableSet files_;
  DataTables tables_;
};

// Each clears `state` and fills it so that it saves and loads; they need the current tables
// to be SaveTables().
// Random flags and work values, 0..128 actors with random threads on a valid shared script
// stack, 0..16 ambient sources, 0..70 item kinds, members and empty slots, a map name of 0..15
// GBK bytes. Fields a save does not keep (LearnedChr, LearnedMagic, ShadowZ, actors and
// sources past the counts, Command bytes of characters in no slot) are random too.
void FillRandomState(GameState& state, std::uint32_t seed);
// Everything in use: 128 actors with every thread and work value set, 16 sources, every item
// of the table (72 ordinary kinds, past the 64-kind limit, and 8 others), the whole script
// stack on thread chains, a 15-byte map name.
void FillFullState(GameState& state);
// One block of each kind: one source, one actor, two items, one member.
void FillSmallState(GameState& state);

// The plain save text and the whole save file of a state.
std::string SaveText(const GameState& state);
std::string SaveFileBytes(const GameState& state);

}  // namespace qrvtools
