// The mixer end to end over the real DLL/Sonnel.so, in real time: SDL's disk audio driver
// writes what the device plays to a file, which must hold the sample at the mixer's volume.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "host/clock.h"
#include "host/library.h"
#include "host/program_path.h"
#include "tests/support/disk_audio.h"
#include "tests/support/driver_table.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/device_writers/sound_resource_writer.h"

namespace {

constexpr std::int32_t kRampFrames = 22050;
constexpr std::uintmax_t kTwoSeconds = 2 * 22050 * 4;
// A quarter of a second of the sound may be lost to a late mixing thread, no more.
constexpr std::int32_t kLostHeadAtMost = 22050 / 4;

TEST(SoundMixerDisk, ASoundIsHeardAtTheMixersVolume) {
  qrvtest::TempFolder folder;
  const std::string output = folder.Path() + "/out.raw";
  qrvtest::UseDiskAudio(output);

  std::vector<std::int32_t> ramp;
  for (std::int32_t s = 1; s <= kRampFrames; ++s) ramp.push_back(s);
  qrvtools::WriteDataFolder(
      folder.Path(),
      {{MakeFileId(7, 0), qrvtools::ArchiveEntry::Raw(qrvtools::BuildSoundResource(1, ramp))}});
  DataFolder = folder.Path();
  ASSERT_TRUE(LoadArchiveTables());
  ArenaInit();

  host::Library library;
  ASSERT_TRUE(library.Open(host::ProgramFolder() + "/../../../DLL/Sonnel.so")) << library.Error();
  ASSERT_TRUE(qrvtest::BindTable(library, kSoundApiNames, SoundTable));
  Devices = DeviceObjects{};
  Devices.sound = SoundTable.InitSound(nullptr);
  ASSERT_NE(Devices.sound, nullptr);
  Settings = SettingsRecord{};
  Settings.SEVolume = 0x8000;

  SoundMixer mixer;
  mixer.Init();
  const std::uintmax_t before = qrvtest::DiskAudioBytes(output);
  EXPECT_EQ(mixer.Play(static_cast<std::int32_t>(MakeFileId(7, 0)), false), 0);
  const std::uint32_t start = host::NowMs();
  while (qrvtest::DiskAudioBytes(output) < before + kTwoSeconds && host::NowMs() - start < 60'000) {
    host::SleepMs(20);
  }
  mixer.Shutdown();
  SoundTable.FreeSound(Devices.sound);
  Devices = DeviceObjects{};
  SoundTable = SoundApi{};

  const std::vector<std::int16_t> out = qrvtest::ReadDiskAudio(output);
  ASSERT_GE(out.size() * sizeof(std::int16_t), before + kTwoSeconds);
  const std::size_t frames = out.size() / 2;
  const std::size_t first = qrvtest::FirstSoundingFrame(out);
  ASSERT_LT(first + 1, frames);
  // Sample s gives s / 2, so sample 1 scales to 0 and looks like the silence before it. The
  // device does not wait for the mixer: on a starved machine it may take the chunk at the write
  // cursor before the voice is mixed into it, and the head of the sound is lost. What is heard
  // must still be the rest of the ramp, in order, at the mixer's volume.
  const std::int32_t heardFrom =
      2 * out[2 * first] + (out[2 * first] == out[2 * first + 2] ? 0 : 1);
  ASSERT_GE(heardFrom, 2);
  ASSERT_LE(heardFrom, kLostHeadAtMost) << "the sound started too late";
  const std::int32_t heard = kRampFrames - heardFrom + 1;
  ASSERT_GE(frames - first, static_cast<std::size_t>(heard));
  for (std::int32_t k = 0; k < heard; ++k) {
    const auto expected = static_cast<std::int16_t>((heardFrom + k) >> 1);
    ASSERT_EQ(out[2 * (first + k)], expected) << "frame " << k << " of what is heard";
    ASSERT_EQ(out[2 * (first + k) + 1], expected) << "frame " << k << " of what is heard";
  }
  for (std::size_t f = first + static_cast<std::size_t>(heard); f < frames; ++f) {
    ASSERT_EQ(out[2 * f], 0) << f;
    ASSERT_EQ(out[2 * f + 1], 0) << f;
  }
}

}  // namespace
