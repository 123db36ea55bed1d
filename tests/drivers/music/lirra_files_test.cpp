// Lirra's positions and files: which frames the ring plays for loop points, start frames and
// broken files, and where tracks are found.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/drivers/music/lirra_fixture.h"

namespace {

using lirratest::Frame;
using lirratest::LirraTest;
using lirratest::LoopedIndices;
using lirratest::WriteFile;

TEST_F(LirraTest, LoopPointsLoopTheirStretchForEver) {
  WriteTrack(WaveFolder(), "QRS00", 60000);
  WriteLoopPoints(WaveFolder(), "QRS00", 1000, 50000);
  lirra::Play(music_, "QRS00", 0);
  EXPECT_TRUE(lirra::IsPlaying(music_));
  // The first pass plays 50000 frames from the start of the file, then three loops of frames 1000
  // to 49,999 add 49,000 each: 197,000 in all.
  const std::size_t count = 50000 + 3 * 49000;
  EXPECT_EQ(Indices(Stream(count)), LoopedIndices(0, 1000, 50000, count));
}

TEST_F(LirraTest, AOnceTrackEndsAtTheLoopEndThenTheRingPlaysSilence) {
  WriteTrack(WaveFolder(), "QRS00", 60000);
  WriteLoopPoints(WaveFolder(), "QRS00", 1000, 50000);
  lirra::Play(music_, "QRS00", -1);
  const std::vector<Frame> played = Stream(50000);
  // The file goes on to frame 59,999, but a once track stops at the loop end too; the loop start
  // of 1000 plays no part.
  EXPECT_EQ(Indices(played), LoopedIndices(0, 0, 50000, 50000));
  EXPECT_FALSE(lirra::IsPlaying(music_)) << "the end was read";
  EXPECT_TRUE(Silent(Stream(20 * lirra::kBlockFrames)));
  // IsPlaying of the driver tells whether a track is open, while this asks about the ring's
  // buffer, which goes on without one.
  EXPECT_TRUE(host::AudioOutput::Core().IsPlaying(music_->buffer->buffer))
      << "the ring keeps running";
}

TEST_F(LirraTest, WithoutLoopPointsTheWholeChunkLoops) {
  WriteTrack(WaveFolder(), "QRS00", 30000);
  lirra::Play(music_, "QRS00", 0);
  EXPECT_EQ(Indices(Stream(100000)), LoopedIndices(0, 0, 30000, 100000));
}

TEST_F(LirraTest, StartFramesBeyondTheLoopEndStartFromTheBeginning) {
  WriteTrack(WaveFolder(), "QRS00", 60000);
  WriteLoopPoints(WaveFolder(), "QRS00", 1000, 50000);
  // The loop end is exclusive: 50000 already counts as beyond it, while 49,999 plays a single
  // frame and then jumps to 1000. Streaming 60000 frames takes each case across the loop end at
  // least once.
  const struct {
    std::int32_t startFrame;
    std::uint32_t first;
  } cases[] = {{60000, 0}, {50000, 0}, {2000, 2000}, {49999, 49999}};
  for (const auto& c : cases) {
    lirra::Play(music_, "QRS00", c.startFrame);
    EXPECT_EQ(Indices(Stream(60000)), LoopedIndices(c.first, 1000, 50000, 60000)) << c.startFrame;
  }
}

TEST_F(LirraTest, TheWaveFolderComesBeforeTheDisc) {
  qrvtest::TempFolder disc;
  const std::string discWave = disc.Path() + "/QRV_WIN/Wave";
  // The two files named QRS01 differ in length, so the point where the indices wrap, 9000 or
  // 20000, tells which one was opened. QRS02 exists on the disc alone and shows the fallback.
  WriteTrack(WaveFolder(), "QRS01", 9000);
  WriteTrack(discWave, "QRS01", 20000);
  WriteTrack(discWave, "QRS02", 7000);
  // The disc's path is an argument of InitMusic, so the fixture's object has to be replaced to
  // change it. TearDown of the fixture then deals with the new one through music_.
  lirra::FreeMusic(music_);
  music_ = lirra::InitMusic(nullptr, device_, &api_, disc.Path().c_str(), errText_);
  ASSERT_NE(music_, nullptr);
  lirra::Play(music_, "QRS01", 0);
  EXPECT_EQ(Indices(Stream(20000)), LoopedIndices(0, 0, 9000, 20000));
  lirra::Play(music_, "QRS02", 0);
  EXPECT_EQ(Indices(Stream(20000)), LoopedIndices(0, 0, 7000, 20000));
  // With no disc the disc folder is never tried.
  lirra::FreeMusic(music_);
  music_ = lirra::InitMusic(nullptr, device_, &api_, "", errText_);
  ASSERT_NE(music_, nullptr);
  lirra::Play(music_, "QRS02", 0);
  EXPECT_FALSE(lirra::IsPlaying(music_));
}

TEST_F(LirraTest, NamesAreFoundWhateverTheirCase) {
  qrvtools::WaveOptions options;
  options.samples = qrvtools::IndexedPcm(20000);
  WriteFile(folder_.Path() + "/wave/qrs00.wav", qrvtools::BuildWaveFile(options));
  WriteFile(folder_.Path() + "/wave/Qrs00.Pos", qrvtools::BuildLoopPointFile(100, 5000));
  lirra::Play(music_, "QRS00", 0);
  EXPECT_EQ(Indices(Stream(20000)), LoopedIndices(0, 100, 5000, 20000));
}

TEST_F(LirraTest, TracksThatCannotPlayLeaveTheRingSilent) {
  qrvtools::WaveOptions avi;
  avi.samples = qrvtools::IndexedPcm(5000);
  avi.form = "AVI ";
  qrvtools::WaveOptions noData = avi;
  // The form goes back to WAVE so that the missing data chunk is the one reason this file is
  // refused.
  noData.form = "WAVE";
  noData.omitData = true;
  qrvtools::WaveOptions empty;
  WriteFile(WaveFolder() + "/FORM.WAV", qrvtools::BuildWaveFile(avi));
  WriteFile(WaveFolder() + "/NODATA.WAV", qrvtools::BuildWaveFile(noData));
  WriteFile(WaveFolder() + "/EMPTY.WAV", qrvtools::BuildWaveFile(empty));
  // Twelve bytes, as many as a RIFF header has, but with the RIFF mark at offset 4 instead of 0.
  WriteFile(WaveFolder() + "/TEXT.WAV",
            std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'R', 'I', 'F', 'F', 1, 2, 3, 4});
  WriteTrack(WaveFolder(), "GOOD", 5000);
  std::strcpy(errText_, "unchanged");
  for (const char* name : {"MISSING", "FORM", "NODATA", "EMPTY", "TEXT"}) {
    // A good track fills the ring first, so the silence that follows proves that a failed Play
    // also clears what was queued before it.
    lirra::Play(music_, "GOOD", 0);
    lirra::Play(music_, name, 0);
    EXPECT_FALSE(lirra::IsPlaying(music_)) << name;
    EXPECT_TRUE(Silent(Stream(20000))) << name;
  }
  EXPECT_STREQ(errText_, "unchanged") << "a track that cannot play reports nothing";
}

TEST_F(LirraTest, DataIsFoundAfterAnOddChunkAndItsPadByte) {
  qrvtools::WaveOptions options;
  options.samples = qrvtools::IndexedPcm(8000);
  // The chunk's body is 7 bytes, and RIFF pads it to 8 without counting the pad in the size. A
  // reader that skipped just 7 would look for the data chunk one byte too early.
  options.chunksBeforeData.push_back({"LIST", {'I', 'N', 'F', 'O', 'a', 'b', 'c'}});
  WriteFile(WaveFolder() + "/QRS00.WAV", qrvtools::BuildWaveFile(options));
  lirra::Play(music_, "QRS00", 0);
  EXPECT_EQ(Indices(Stream(20000)), LoopedIndices(0, 0, 8000, 20000));
}

TEST_F(LirraTest, ShortLoopPointFilesAreIgnoredLongOnesGiveTheirFirstEightBytes) {
  WriteTrack(WaveFolder(), "QRS00", 20000);
  // Five bytes hold a whole start but a single byte of the end, so neither value is used and the
  // whole chunk loops.
  WriteFile(WaveFolder() + "/QRS00.POS", {0x10, 0, 0, 0, 0x20});
  lirra::Play(music_, "QRS00", 0);
  EXPECT_EQ(Indices(Stream(30000)), LoopedIndices(0, 0, 20000, 30000));
  // The file is replaced between two calls on the same music object, so each Play has to read the
  // loop points again.
  WriteLoopPoints(WaveFolder(), "QRS00", 300, 9000, 4);
  lirra::Play(music_, "QRS00", 0);
  EXPECT_EQ(Indices(Stream(30000)), LoopedIndices(0, 300, 9000, 30000));
}

TEST_F(LirraTest, LoopPointsThatMakeNoProgressOrLieOutsideAreIgnored) {
  constexpr std::uint32_t kFrames = 20000;
  WriteTrack(WaveFolder(), "QRS00", kFrames);
  // The end may equal the track's length but not exceed it, as the second-last pair of limits and
  // the final row show. In the row with 0x40000000, multiplying by 4 bytes a frame in 32 bits
  // would wrap to 0 and 4, which would pass for a valid loop, so the range has to be checked
  // without that wrap.
  const struct {
    std::uint32_t start, end;
    std::uint32_t loopStart, loopEnd;  // what plays
  } cases[] = {
      {1000, 1000, 0, kFrames},
      {5000, 1000, 0, kFrames},
      {0, 0, 0, kFrames},
      {0, kFrames + 1, 0, kFrames},
      {0x40000000, 0x40000001, 0, kFrames},
      {1000, kFrames, 1000, kFrames},
  };
  for (const auto& c : cases) {
    WriteLoopPoints(WaveFolder(), "QRS00", c.start, c.end);
    lirra::Play(music_, "QRS00", 0);
    EXPECT_EQ(Indices(Stream(50000)), LoopedIndices(0, c.loopStart, c.loopEnd, 50000))
        << c.start << ".." << c.end;
  }
}

TEST_F(LirraTest, DataShorterThanItsChunkPlaysWhatIsThere) {
  qrvtools::WaveOptions options;
  options.samples = qrvtools::IndexedPcm(30000);
  // The header promises 100,000 frames, 400,000 bytes, while the file holds 30,000.
  options.dataSize = 100000 * 4;
  WriteFile(WaveFolder() + "/QRS00.WAV", qrvtools::BuildWaveFile(options));
  lirra::Play(music_, "QRS00", -1);
  const std::vector<Frame> once = Stream(30000);
  EXPECT_EQ(Indices(once), LoopedIndices(0, 0, 30000, 30000));
  EXPECT_FALSE(lirra::IsPlaying(music_));
  // 30000 frames played and 70000 of silence add up to the promised length, so nothing turns up
  // where the header says there is more data.
  EXPECT_TRUE(Silent(Stream(70000)));
  lirra::Play(music_, "QRS00", 0);
  EXPECT_EQ(Indices(Stream(90000)), LoopedIndices(0, 0, 30000, 90000));
}

TEST_F(LirraTest, AReadThatComesUpShortEndsTheTrackThere) {
  // The file shrinks after it was opened: the read at its new end gives nothing.
  WriteTrack(WaveFolder(), "QRS00", 100000);
  lirra::Play(music_, "QRS00", 0);
  // 44 bytes of headers come before the samples, so the cut falls exactly after frame 79,999. It
  // must follow Play, which has by then taken the longer size from the file.
  std::filesystem::resize_file(WaveFolder() + "/QRS00.WAV", 44 + 80000 * 4);
  const std::vector<std::uint32_t> indices = Indices(Stream(200000));
  // The ring held the first 16 blocks already; then the stream goes on to frame 79,999,
  // pads that block with silence and starts again at the loop start.
  const std::uint32_t blocks = 80000 / lirra::kBlockFrames;  // whole blocks before the end
  for (std::uint32_t i = 0; i < 80000; ++i) ASSERT_EQ(indices[i], i) << i;
  // The pad runs to the end of the block in which the data stops. With blocks of 4,096 frames, 19
  // are whole, the 20th ends at 81,920, and frames 80,000 to 81,919 are silent.
  const std::uint32_t padEnd = (blocks + 1) * lirra::kBlockFrames;
  for (std::uint32_t i = 80000; i < padEnd; ++i) ASSERT_EQ(indices[i], 0u) << i;
  for (std::uint32_t i = padEnd; i < padEnd + 1000; ++i) ASSERT_EQ(indices[i], i - padEnd) << i;
  EXPECT_TRUE(lirra::IsPlaying(music_));
  // Once nothing at all can be read at the loop start, the file is closed.
  std::filesystem::resize_file(WaveFolder() + "/QRS00.WAV", 40);
  Stream(40 * lirra::kBlockFrames);
  EXPECT_FALSE(lirra::IsPlaying(music_));
}

TEST_F(LirraTest, DataOfAnOddSizeLoopsWholeFrames) {
  qrvtools::WaveOptions options;
  options.samples = qrvtools::IndexedPcm(2500);
  // One sample too many leaves 2 bytes after 2500 whole frames. If they were played, each loop
  // would shift the left and right channels against each other.
  options.samples.push_back(0x7777);  // 10,002 bytes
  WriteFile(WaveFolder() + "/QRS00.WAV", qrvtools::BuildWaveFile(options));
  lirra::Play(music_, "QRS00", 0);
  EXPECT_EQ(Indices(Stream(20000)), LoopedIndices(0, 0, 2500, 20000));
}

}  // namespace
