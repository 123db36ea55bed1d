// Every sound the battle and its effects name, and every sound the sample's battle motions
// play, is an entry of the playable sample's sound archive with a sound resource in it: a
// missing one is a data error in the middle of a fight.
#include "tools/sample_data/sample_sounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tools/sample_data/sample_data.h"

namespace samplesoundstest {
namespace {

const std::filesystem::path kSoundSamples = QRV_SAMPLE_SOURCE;

std::uint32_t ReadU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The ids `pattern` (its first group, hex) finds in the files under `folder`.
std::set<FileId> SoundIdsIn(const std::filesystem::path& folder, const std::regex& pattern) {
  std::set<FileId> ids;
  for (const auto& file : std::filesystem::recursive_directory_iterator(folder)) {
    if (!file.is_regular_file()) continue;
    std::ifstream in(file.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (std::sregex_iterator m(s.begin(), s.end(), pattern), end; m != end; ++m) {
      ids.insert(static_cast<FileId>(std::stoul((*m)[1].str(), nullptr, 16)));
    }
  }
  return ids;
}

TEST(SampleSoundsTest, EverySoundTheBattlePlaysIsASoundOfTheSample) {
  const std::filesystem::path root = kSoundSamples.parent_path();
  std::set<FileId> ids;
  const std::regex named(R"(Sound\w*\s*=\s*0x(7[0-9A-Fa-f]{3})\b)");
  for (const char* folder : {"game/battle", "game/effects"}) {
    ids.merge(SoundIdsIn(root / folder, named));
  }
  ids.merge(SoundIdsIn(kSoundSamples / "battle", std::regex(R"(sound\s+0x(7[0-9A-Fa-f]{3})\b)")));
  ASSERT_GT(ids.size(), 40u) << "the search finds the battle's sounds";

  const std::map<FileId, qrvtools::ArchiveEntry> entries =
      qrvtools::SampleGameEntries(kSoundSamples);
  for (const FileId id : ids) {
    SCOPED_TRACE(std::to_string(id));
    EXPECT_LE(id, qrvtools::kLastSampleSound);
    const auto entry = entries.find(id);
    ASSERT_NE(entry, entries.end());
    ASSERT_EQ(entry->second.kind, qrvtools::ArchiveEntry::Kind::kRaw);
    // The header: 0, a format of 0..3 and the size of the data after it.
    const std::vector<std::uint8_t>& bytes = entry->second.data;
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(ReadU32(bytes, 0), 0u);
    EXPECT_LE(ReadU32(bytes, 4), 3u);
    EXPECT_EQ(ReadU32(bytes, 8), bytes.size() - 12);
  }
}

// The tones are the playable game's own: the fixtures' sample entries stay as they were.
TEST(SampleSoundsTest, TheToneFillsOnlyTheGamesEntries) {
  const std::map<FileId, qrvtools::ArchiveEntry> fixture = qrvtools::SampleEntries();
  std::map<FileId, qrvtools::ArchiveEntry> filled = fixture;
  qrvtools::AddSampleSoundEntries(filled);
  for (const auto& [id, entry] : fixture) {
    EXPECT_EQ(filled.at(id).data, entry.data) << id << ": an entry already there is kept";
  }
  for (FileId id = qrvtools::kFirstSampleSound; id <= qrvtools::kLastSampleSound; ++id) {
    EXPECT_EQ(filled.count(id), 1u) << id;
  }
}

}  // namespace
}  // namespace samplesoundstest
