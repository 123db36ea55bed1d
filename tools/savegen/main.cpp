// savegen <folder> [first seed] [count]: writes `count` random valid game states (seeds
// first..first+count-1, default 1 and 1) as the save files of slots 0, 1, ... in <folder>,
// each beside its save text as <file name>.txt. The states refer to the tables of
// qrvtools::SaveTables().
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "game/core/base/arena.h"
#include "game/core/base/exceptions.h"
#include "game/core/save/save_file.h"
#include "game/core/save/save_name.h"
#include "game/core/state/game_state.h"
#include "host/output_file.h"
#include "tools/savegen/save_states.h"

namespace {

std::optional<unsigned long> Number(const char* text) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0') return std::nullopt;
  return value;
}

// Through a temporary file and a rename, as a save is written: a full drive leaves no cut
// text behind.
bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  host::OutputFile file = host::OutputFile::CreateUnique(path);
  if (!file.IsOpen()) return false;
  const std::string temporary = file.Path();
  if (file.Write(bytes.data(), bytes.size()) && file.Close(true) &&
      host::ReplaceFile(temporary, path)) {
    return true;
  }
  host::RemoveFile(temporary);
  return false;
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
    if (!WriteWholeFile(name, qrvtools::SaveText(*state))) {
      std::cerr << "savegen: cannot write " << name << "\n";
      return 1;
    }
    std::cout << *SaveFileName(slot) << "  seed " << *first + i << ", " << state->ActorCount
              << " actors\n";
  }
  return 0;
}
