/*
 * Turns the sample's text sources and two synthesised sounds into archive entries. Scene, map and
 * item script sources are read whole, handed to their builder, parser or assembler, and the
 * resulting bytes are stored under fixed file ids. A source that cannot be read, or a scene or
 * script that does not build, raises an exception. The sounds need no source, as they are computed
 * sample by sample.
 */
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
#include "tools/sample_data/sample_battle.h"
#include "tools/scene_writer/scene_source.h"
#include "tools/script_asm/script_asm.h"

namespace qrvtools {
namespace {

// The scene loader reads these beside every scene file; the battle runs its motions from the
// first two (the battle motion library), the third only returns.
constexpr FileId kReturnCompanionFile = 0x2169;

// Binary mode hands the bytes on unchanged, with no line-end conversion on Windows. An empty file
// yields an empty string, not an error.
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

// Item scripts run with their own first byte as the code base, so they are assembled at 0.
std::vector<std::uint8_t> ItemScript(const std::filesystem::path& path) {
  const AssembleResult result = Assemble(ReadText(path), path.string());
  if (!result.ok) throw std::runtime_error(result.ErrorText());
  return result.bytes;
}

// A soft rushing noise a second long, from the project's own generator.
std::vector<std::uint8_t> FountainSound() {
  std::vector<std::int32_t> samples;
  std::uint32_t seed = 1;
  for (int i = 0; i < 22050; ++i) {
    // The fixed seed and wrapping 32-bit arithmetic give the same noise on every run, so a rebuild
    // does not change the sound.
    seed = seed * 1103515245u + 12345u;
    // Fifteen bits, 0..32767, are centred to -16384..16383; the division by 6 then leaves about
    // -2730..2730.
    const auto noise = static_cast<std::int32_t>((seed >> 16) & 0x7FFF) - 16384;
    samples.push_back(noise / 6);
  }
  return BuildSoundResource(1, samples);
}

// A short falling chime for the chest: a quarter second of a fading tone.
std::vector<std::uint8_t> ChestSound() {
  std::vector<std::int32_t> samples;
  constexpr int kCount = 5512;
  for (int i = 0; i < kCount; ++i) {
    const double t = static_cast<double>(i) / 22050.0;
    // The frequency factor is multiplied by t, so the heard pitch is the derivative, 880 - 800t:
    // it falls from 880 Hz to about 680 Hz over the quarter second, twice as far as the factor
    // itself.
    const double tone = std::sin(2.0 * 3.14159265358979 * (880.0 - 400.0 * t) * t);
    const double fade = 1.0 - static_cast<double>(i) / kCount;
    samples.push_back(static_cast<std::int32_t>(tone * fade * 8000.0));
  }
  return BuildSoundResource(1, samples);
}

}  // namespace

// Each entry is stored as soon as it is built and replaces one already under that id. If a later
// source throws, the earlier entries stay in the map, so a caller that catches the error holds a
// partial set.
void AddSampleSceneEntries(std::map<FileId, ArchiveEntry>& entries,
                           const std::filesystem::path& sourceFolder) {
  entries[kTownScene] = ArchiveEntry::Packed(Scene(sourceFolder / "scenes" / "town.qs"));
  entries[kCaveScene] = ArchiveEntry::Packed(Scene(sourceFolder / "scenes" / "cave.qs"));
  entries[kPortScene] = ArchiveEntry::Packed(Scene(sourceFolder / "scenes" / "port.qs"));
  const std::filesystem::path cavePath = sourceFolder / "maps" / "cave.txt";
  const MapText cave = ParseMapText(ReadText(cavePath), cavePath.parent_path());
  entries[kCaveMapFile] = ArchiveEntry::Packed(BuildMapFile(cave.spec));
  const std::filesystem::path portPath = sourceFolder / "maps" / "port.txt";
  const MapText port = ParseMapText(ReadText(portPath), portPath.parent_path());
  entries[kPortMapFile] = ArchiveEntry::Packed(BuildMapFile(port.spec));
  entries[kPortCompositeFile] = ArchiveEntry::Packed(BuildCompositeFile(port.composites));
  const std::filesystem::path townPath = sourceFolder / "maps" / "town.txt";
  const MapText town = ParseMapText(ReadText(townPath), townPath.parent_path());
  entries[kTownMapFile] = ArchiveEntry::Packed(BuildMapFile(town.spec));
  entries[kTownChipFile] = ArchiveEntry::Packed(BuildMapChipFile(town.chips));
  entries[kTownCompositeFile] = ArchiveEntry::Packed(BuildCompositeFile(town.composites));
  AddSampleMotionEntries(entries, sourceFolder);
  entries[kReturnCompanionFile] = ArchiveEntry::Packed({0x00});
  entries[kFountainSound] = ArchiveEntry::Raw(FountainSound());
  entries[kChestSound] = ArchiveEntry::Raw(ChestSound());
  entries[kItemUseScript] =
      ArchiveEntry::Packed(ItemScript(sourceFolder / "scripts" / "item_use.qs"));
}

}  // namespace qrvtools
