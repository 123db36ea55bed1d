// savegen <folder> [first seed] [count]: writes `count` random valid game states (seeds
// first..first+count-1, default 1 and 1) as the save files of slots 0, 1, ... in <folder>,
// each beside its save text as <file name>.txt. The states refer to the tables of
// qrvtools::SaveTables().
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "game/core/base/arena.h"
#include "game/core/base/exceptions.h"
#include "game/core/save/save_file.h"
#include "game/core/save/save_name.h"
#include "game/core/state/game_state.h"
#include "tools/savegen/save_states.h"

namespace {

std::optional<unsigned long> Number(const char* text) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0') return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<unsigned long> first = argc > 2 ? Number(argv[2]) : 1;
  const std::optional<unsigned long> count = argc > 3 ? Number(argv[3]) : 1;
  if (argc < 2 || argc > 4 || !first || !count) {
    std::cerr << "usage: savegen <folder> [first seed] [count]\n";
    return 2;
  }
  ArenaInit();
  const qrvtools::InstalledTables tables;
  SaveFolder = argv[1];
  GameState* state = AllocState();
  for (unsigned long i = 0; i < *count; ++i) {
    const int slot = static_cast<int>(i);
    qrvtools::FillRandomState(*state, static_cast<std::uint32_t>(*first + i));
    try {
      WriteSaveFile(slot, *state);
    } catch (const FileException& e) {
      std::cerr << "savegen: slot " << slot << ": FileException " << e.code << "\n";
      return 1;
    }
    const std::string name = *SaveFileName(slot) + ".txt";
    std::ofstream text(name, std::ios::binary);
    text << qrvtools::SaveText(*state);
    if (!text.flush()) {
      std::cerr << "savegen: cannot write " << name << "\n";
      return 1;
    }
    std::cout << *SaveFileName(slot) << "  seed " << *first + i << ", " << state->ActorCount
              << " actors\n";
  }
  return 0;
}
