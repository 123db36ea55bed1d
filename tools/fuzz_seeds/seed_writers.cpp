/*
 * Keeps a map from target names to seed writers and runs the one asked for. Registration fills the
 * map during static initialisation; RunSeedWriter later looks up a name and calls its writer,
 * which passes each seed to WriteSeed. A failed write comes back as an exception and ends as exit
 * code 1.
 */
#include "tools/fuzz_seeds/seed_writers.h"

#include <exception>
#include <fstream>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>

namespace qrvtools {
namespace {

// Built on first use: writers register from static initialisers of other files.
std::map<std::string, SeedWriter, std::less<>>& Registry() {
  static std::map<std::string, SeedWriter, std::less<>> registry;
  return registry;
}

}  // namespace

bool RegisterSeedWriter(std::string_view target, SeedWriter writer) {
  // A second writer for the same name is not stored: the first stays and the result is false.
  return Registry().emplace(std::string(target), writer).second;
}

void WriteSeed(const std::filesystem::path& folder, std::string_view name, std::string_view bytes) {
  const std::filesystem::path path = folder / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check below also sees errors that appear only then.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

int RunSeedWriter(std::string_view target, const std::filesystem::path& folder,
                  std::ostream& errors) {
  const auto found = Registry().find(target);
  if (found == Registry().end()) {
    errors << "fuzz-seeds: no seed writer for target '" << target << "'; known:";
    for (const auto& [name, writer] : Registry()) errors << ' ' << name;
    errors << '\n';
    return 2;
  }
  try {
    found->second(folder);
  } catch (const std::exception& e) {
    errors << "fuzz-seeds: " << target << ": " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace qrvtools
