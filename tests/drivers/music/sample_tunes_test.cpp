// The sample's tunes as the music plug-ins meet them: every track the sample writes is a WAV
// whose data the WAV library finds, with a loop-point file it accepts, and a MIDI song the
// host's own walk of standard MIDI files accepts, about as long as the WAV. The adventure's
// tracks 2..5 are tunes of their own, not copies of another.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "drivers/music/loop_points.h"
#include "drivers/music/read_source.h"
#include "drivers/music/riff_reader.h"
#include "host/midi/smf_parser.h"
#include "tests/support/temp_folder.h"
#include "tools/sample_data/sample_media.h"

namespace sampletunestest {
namespace {

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SampleTunesTest, EveryTrackIsWrittenWithLoopPointsAndParses) {
  qrvtest::TempFolder folder;
  const std::filesystem::path program(folder.Path());
  qrvtools::WriteSampleMedia(program / "Lib", program);
  std::set<std::vector<std::uint8_t>> waves;
  std::set<std::uint64_t> newLengths;
  for (int track = 0; track < qrvtools::kSampleTrackCount; ++track) {
    char name[8];
    std::snprintf(name, sizeof name, "QRS%02d", track);
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> wave =
        ReadBytes(program / "Wave" / (name + std::string(".WAV")));
    const lirra::MemorySource waveSource(wave);
    const std::optional<lirra::WaveData> data = lirra::FindWaveData(waveSource);
    ASSERT_TRUE(data.has_value());
    const std::uint64_t frames = data->size / lirra::kFrameBytes;
    EXPECT_GT(frames, 22050u) << "longer than a second";

    const std::vector<std::uint8_t> pos =
        ReadBytes(program / "Wave" / (name + std::string(".POS")));
    const std::optional<lirra::LoopPoints> loop =
        lirra::ReadLoopPoints(lirra::MemorySource(pos), frames);
    ASSERT_TRUE(loop.has_value());
    EXPECT_EQ(loop->end, frames) << "the loop runs to the end";
    EXPECT_LT(loop->start, loop->end);
    EXPECT_EQ(loop->start, qrvtools::SampleTrackLoop(track).start);

    const std::vector<std::uint8_t> midi =
        ReadBytes(program / "MIDI" / (name + std::string(".mid")));
    const std::optional<host::SmfInfo> song = host::ParseStandardMidiFile(midi);
    ASSERT_TRUE(song.has_value());
    // The song lasts as long as the WAV, within a hundredth.
    const std::uint64_t waveMicroseconds = frames * 1000000 / 22050;
    EXPECT_NEAR(static_cast<double>(song->lengthMicroseconds),
                static_cast<double>(waveMicroseconds), waveMicroseconds / 100.0);
    EXPECT_TRUE(waves.insert(wave).second) << "the same as an earlier track";
    if (track >= 2) newLengths.insert(frames);
  }
  EXPECT_EQ(newLengths.size(), 4u) << "tracks 2..5 each have a tempo of their own";
}

}  // namespace
}  // namespace sampletunestest
