// Seeds of the battle_script_ops fuzz target: the operands of the battle opcode (the command
// without its opcode byte) for each operation on a unit, writes of listed and read-only values
// with their expressions, a marker, an effect actor, a field actor, the script's own actor and
// random numbers of a divisor of 0 and below.
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/script_asm/script_asm.h"

namespace {

void WriteBattleOpSeed(const std::filesystem::path& folder, std::string_view name,
                       const std::string& command) {
  const qrvtools::AssembleResult out = qrvtools::Assemble("BattleOp " + command, "seed.qs");
  if (!out.ok || out.bytes.empty()) std::abort();
  const std::string bytes(out.bytes.begin() + 1, out.bytes.end());
  qrvtools::WriteSeed(folder, name, bytes);
}

void WriteBattleScriptOpsSeeds(const std::filesystem::path& folder) {
  const struct {
    const char* name;
    const char* command;
  } seeds[] = {
      {"colour-unit", "battle(2), 1, 16, 255, 128, 8, 0, 0, 0, 0"},
      {"colour-marker", "battle(17), 1, 0, 8, 8, 8, 0, 0, 0, 0"},
      {"random", "battle(0), 2, 100, 0, 0, 0, 0, 0, 0, 0"},
      {"random-zero", "battle(0), 2, 0, 0, 0, 0, 0, 0, 0, 0"},
      {"random-negative", "battle(0), 2, -5, 0, 0, 0, 0, 0, 0, 0"},
      {"read-hp", "battle(9), 3, 3, 0, 0, 0, 0, 0, 0, 0"},
      {"read-base-speed", "battle(9), 3, 49, 0, 0, 0, 0, 0, 0, 0"},
      {"write-hp", "battle(1), 4, 3, 0, 0, 0, 0, 0, 0, 0, [3 4 + 2 *]"},
      {"write-flags", "battle(1), 4, 0, 0, 0, 0, 0, 0, 0, 0, [100 +]"},
      {"write-weight", "battle(12), 4, 25, 0, 0, 0, 0, 0, 0, 0, [7]"},
      {"write-read-only", "battle(1), 4, 1, 0, 0, 0, 0, 0, 0, 0, [5]"},
      {"write-marker", "battle(20), 4, 3, 0, 0, 0, 0, 0, 0, 0, [5]"},
      {"write-effect-actor", "battle(74), 4, 3, 0, 0, 0, 0, 0, 0, 0, [5]"},
      {"write-field-actor", "0, 4, 3, 0, 0, 0, 0, 0, 0, 0, [5]"},
      {"section", "battle(8), 5, 0, 0, 0, 0, 0, 0, 0, 0"},
      {"background", "battle(3), 6, 33, 0, 0, 0, 0, 0, 0, 0"},
      {"bounds", "battle(4), 7, 15, 30, 2, 8, 6, 0, 0, 0"},
      {"self", "self, 3, 1, 0, 0, 0, 0, 0, 0, 0"},
      {"last-marker", "battle(73), 1, 0, 8, 8, 8, 0, 0, 0, 0"},
      {"unknown-operation", "battle(0), 9, 1, 1, 1, 1, 1, 1, 1, 1"},
  };
  for (const auto& seed : seeds) WriteBattleOpSeed(folder, seed.name, seed.command);
}

}  // namespace

QRV_SEED_WRITER("battle_script_ops", WriteBattleScriptOpsSeeds);
