// DLL/Lirra.so over DLL/Sonnel.so end to end: SDL's disk audio driver writes what the device
// plays to a file, which must hold the track's indexed frames in order (real time).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drivers/contracts/music_driver.h"
#include "host/clock.h"
#include "host/library.h"
#include "host/program_path.h"
#include "tests/support/disk_audio.h"
#include "tests/support/driver_table.h"
#include "tests/support/temp_folder.h"
#include "tools/media_writers/wave_writer.h"

namespace {

constexpr std::uint32_t kTrackFrames = 30000;
// Two passes of the track at 4 bytes a frame (two 16-bit channels): 2 * 30000 * 4 = 240,000 bytes.
// The second pass proves the jump back to the start.
constexpr std::uintmax_t kWantedBytes = 2 * kTrackFrames * 4;

TEST(LirraDisk, TheDevicePlaysTheTrackInOrder) {
  qrvtest::TempFolder folder;
  const std::string output = folder.Path() + "/out.raw";
  qrvtest::UseDiskAudio(output);
  std::filesystem::create_directory(folder.Path() + "/Wave");
  qrvtools::WaveOptions wave;
  wave.samples = qrvtools::IndexedPcm(kTrackFrames);
  // Frame 0 would be silence: the track starts at frame 1 so the first sound marks its start.
  wave.samples[0] = 1;
  const std::vector<std::uint8_t> bytes = qrvtools::BuildWaveFile(wave);
  std::ofstream(folder.Path() + "/Wave/QRS00.WAV", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const std::filesystem::path previous = std::filesystem::current_path();
  ASSERT_TRUE(host::ChangeWorkingFolder(folder.Path()));

  // Lirra plays through Sonnel's functions, handed over in the sound table, so both libraries have
  // to stay open until the music and the device are freed.
  host::Library sonnel;
  host::Library lirra;
  ASSERT_TRUE(sonnel.Open(std::string(QRV_DLL_DIR) + "/Sonnel.so")) << sonnel.Error();
  ASSERT_TRUE(lirra.Open(std::string(QRV_DLL_DIR) + "/Lirra.so")) << lirra.Error();
  SoundApi sound;
  MusicDriver music;
  ASSERT_TRUE(qrvtest::BindTable(sonnel, kSoundApiNames, sound));
  ASSERT_TRUE(qrvtest::BindTable(lirra, kMusicDriverNames, music));
  SoundDevice* device = sound.InitSound(nullptr);
  ASSERT_NE(device, nullptr);
  char text[kMusicErrorTextSize];
  MusicObject* object = music.InitMusic(nullptr, device, &sound, "", text);
  ASSERT_NE(object, nullptr);
  music.Play(object, "QRS00", 0);

  const std::uint32_t start = host::NowMs();
  // The extra 8192 bytes, 2048 frames, leave room for silence written before the track starts.
  // After 60 seconds the wait gives up, and the size check below then fails instead of the loop
  // running for ever.
  while (qrvtest::DiskAudioBytes(output) < kWantedBytes + 8192 && host::NowMs() - start < 60000) {
    music.UpdateStream(object);
    host::SleepMs(20);
  }
  // Taken down in reverse order of creation: the music object uses the device, so the device goes
  // last.
  music.Stop(object);
  music.FreeMusic(object);
  sound.FreeSound(device);
  host::ChangeWorkingFolder(previous.string());

  const std::vector<std::int16_t> out = qrvtest::ReadDiskAudio(output);
  const std::size_t first = qrvtest::FirstSoundingFrame(out);
  // The output holds two samples a frame, hence the division. This check also keeps the loop below
  // from reading past the end of the vector.
  ASSERT_GE(out.size() / 2, first + 2 * kTrackFrames);
  for (std::size_t k = 0; k < 2 * kTrackFrames; ++k) {
    const std::size_t f = first + k;
    const auto i = static_cast<std::uint32_t>(k % kTrackFrames);
    // Frame 0 was given the sample 1, so it reads back as index 1, just like the real frame 1.
    // Around the wrap, k = 30000, 30001 and 30002 therefore expect 1, 1 and 2.
    const std::uint32_t expected = i == 0 ? 1 : i;
    ASSERT_EQ(qrvtools::IndexOfFrame(out[2 * f], out[2 * f + 1]), expected) << "frame " << k;
  }
}

}  // namespace
