#pragma once

#include <filesystem>
#include <iosfwd>
#include <string_view>

namespace qrvtools {

// Writes the seed corpus of one fuzz target into an existing folder; throws on failure.
using SeedWriter = void (*)(const std::filesystem::path& folder);

// Registers the writer for a fuzz target name; use QRV_SEED_WRITER in a *_seeds.cpp file.
bool RegisterSeedWriter(std::string_view target, SeedWriter writer);

// Writes one seed file named `name` in `folder`.
void WriteSeed(const std::filesystem::path& folder, std::string_view name, std::string_view bytes);

// Runs the writer registered for `target`; returns the program's exit code and reports
// problems on `errors`.
int RunSeedWriter(std::string_view target, const std::filesystem::path& folder,
                  std::ostream& errors);

}  // namespace qrvtools

#define QRV_SEED_WRITER(target, writer)                     \
  [[maybe_unused]] static const bool kRegistered_##writer = \
      ::qrvtools::RegisterSeedWriter(target, writer)
