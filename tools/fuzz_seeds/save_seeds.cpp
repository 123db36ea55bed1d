// Seeds of the save_file target (whole save files) and the save_text target (plain save
// texts): an empty text, a full state, a small state with one block of each kind, and a cut
// one.
#include <string>

#include "game/core/base/arena.h"
#include "game/core/state/game_state.h"
#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/savegen/save_states.h"

namespace {

using StateFiller = void (*)(GameState&);

template <typename Write>
void WriteStates(Write write) {
  ArenaInit();
  const qrvtools::InstalledTables tables;
  GameState* state = AllocState();
  const struct {
    const char* name;
    StateFiller fill;
  } states[] = {{"full", qrvtools::FillFullState}, {"small", qrvtools::FillSmallState}};
  for (const auto& [name, fill] : states) {
    fill(*state);
    write(std::string(name), *state);
  }
}

void WriteSaveFileSeeds(const std::filesystem::path& folder) {
  qrvtools::WriteSeed(folder, "empty-text", std::string("QRVC 1 \"\"\n\n\x00\x00", 13));
  WriteStates([&](const std::string& name, const GameState& state) {
    const std::string file = qrvtools::SaveFileBytes(state);
    qrvtools::WriteSeed(folder, name, file);
    if (name == "full") qrvtools::WriteSeed(folder, "cut", file.substr(0, file.size() / 2));
  });
}

void WriteSaveTextSeeds(const std::filesystem::path& folder) {
  qrvtools::WriteSeed(folder, "empty-text", "");
  WriteStates([&](const std::string& name, const GameState& state) {
    const std::string text = qrvtools::SaveText(state);
    qrvtools::WriteSeed(folder, name, text);
    if (name == "small") qrvtools::WriteSeed(folder, "cut", text.substr(0, text.size() / 2));
  });
}

}  // namespace

QRV_SEED_WRITER("save_file", WriteSaveFileSeeds);
QRV_SEED_WRITER("save_text", WriteSaveTextSeeds);
