#include "tools/sample_data/sample_scenes.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/device_writers/sound_resource_writer.h"
#include "tools/map_writers/map_text.h"
#include "tools/map_writers/map_writer.h"
#include "tools/scene_writer/scene_source.h"

namespace qrvtools {
namespace {

// The scene loader reads these beside every scene file.
constexpr FileId kCompanionFiles[] = {0x1025, 0x1026, 0x2169};

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> Scene(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  std::string errors;
  if (!BuildSceneFile(ReadText(path), path.string(), bytes, errors)) {
    throw std::runtime_error(errors);
  }
  return bytes;
}

// A soft rushing noise a second long, from the project's own generator.
std::vector<std::uint8_t> FountainSound() {
  std::vector<std::int32_t> samples;
  std::uint32_t seed = 1;
  for (int i = 0; i < 22050; ++i) {
    seed = seed * 1103515245u + 12345u;
    const auto noise = static_cast<std::int32_t>((seed >> 16) & 0x7FFF) - 16384;
    samples.push_back(noise / 6);
  }
  return BuildSoundResource(1, samples);
}

}  // namespace

void AddSampleSceneEntries(std::map<FileId, ArchiveEntry>& entries,
                           const std::filesystem::path& sourceFolder) {
  entries[kTownScene] = ArchiveEntry::Packed(Scene(sourceFolder / "scenes" / "town.qs"));
  entries[kCaveScene] = ArchiveEntry::Packed(Scene(sourceFolder / "scenes" / "cave.qs"));
  const std::filesystem::path cavePath = sourceFolder / "maps" / "cave.txt";
  const MapText cave = ParseMapText(ReadText(cavePath), cavePath.parent_path());
  entries[kCaveMapFile] = ArchiveEntry::Packed(BuildMapFile(cave.spec));
  // A companion that only returns.
  for (const FileId id : kCompanionFiles) entries[id] = ArchiveEntry::Packed({0x00});
  entries[kFountainSound] = ArchiveEntry::Raw(FountainSound());
}

}  // namespace qrvtools
