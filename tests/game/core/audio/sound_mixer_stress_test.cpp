// The mixer under load from two sides: a thread plays the sound device (moving the play cursor
// and notifying every millisecond), so the mixing thread refills all the time, while the test
// loads 200 sounds that keep evicting each other and plays, stops and changes them. Meant to
// run under ThreadSanitizer as well (README, developer notes).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "tests/game/core/fake_sound.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/device_writers/sound_resource_writer.h"

namespace {

using qrvtest::FakeSoundBuffer;

constexpr std::uint32_t kSounds = 200;

std::int32_t SoundId(std::uint32_t index) {
  return static_cast<std::int32_t>(MakeFileId(7, index));
}

// Sizes of one, two and four slots, so that runs of every length replace each other; sounds a
// little longer than the queued audio end in the mixing thread's refills.
std::vector<std::int32_t> SamplesOf(std::uint32_t index) {
  const std::size_t count = index % 10 == 0  ? 100'000
                            : index % 5 == 0 ? 50'000
                            : index % 3 == 0 ? 18'000
                                             : 600;
  return std::vector<std::int32_t>(count, static_cast<std::int32_t>(index * 97 % 20000) - 10000);
}

TEST(SoundMixerStress, TheGameAndTheMixingThreadShareTheMixerSafely) {
  qrvtest::TempFolder data;
  std::map<FileId, qrvtools::ArchiveEntry> entries;
  for (std::uint32_t i = 1; i <= kSounds; ++i) {
    entries[MakeFileId(7, i)] =
        qrvtools::ArchiveEntry::Raw(qrvtools::BuildSoundResource(i % 4 == 0 ? 0 : 1, SamplesOf(i)));
  }
  qrvtools::WriteDataFolder(data.Path(), entries);
  DataFolder = data.Path();
  ASSERT_TRUE(LoadArchiveTables());
  ArenaInit();

  FakeSoundBuffer::Reset();
  SoundTable = FakeSoundBuffer::Table();
  Devices = DeviceObjects{};
  Devices.sound = &FakeSoundBuffer::device;
  Settings = SettingsRecord{};
  SoundMixer mixer;
  mixer.Init();

  std::atomic<bool> done{false};
  std::thread device([&] {
    std::uint32_t position = 0;
    while (!done.load()) {
      position = (position + 1024) % SoundMixer::kBufferBytes;
      FakeSoundBuffer::play = position;
      FakeSoundBuffer::write = (position + 2048) % SoundMixer::kBufferBytes;
      FakeSoundBuffer::Signal(false);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  int played = 0;
  for (int round = 0; round < 10; ++round) {
    for (std::uint32_t i = 1; i <= kSounds; ++i) {
      const std::int32_t id = SoundId(i);
      const bool loop = i % 7 == 0;
      if (i % 3 == 0) {
        played += mixer.PlayOnChannel(id, static_cast<std::int32_t>(i % 4), loop) ? 1 : 0;
      } else {
        played += mixer.Play(id, loop) >= 0 ? 1 : 0;
      }
      if (i % 11 == 0) mixer.StopVoice(static_cast<std::int32_t>(i % 4));
      if (i % 13 == 0) mixer.StopChannel(static_cast<std::int32_t>(i % 4));
      if (i % 5 == 0) mixer.SetChannelVolume(static_cast<std::int32_t>(i % 4), 0x8000, i % 2 == 0);
      if (i % 17 == 0) mixer.SetMasterVolume(static_cast<std::int32_t>(i * 331 % 0x10000));
      if (i % 19 == 0) mixer.Remix();
      mixer.Pump();
      // Now and then the device gets ahead, so voices also end inside refills.
      if (i % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  done = true;
  device.join();
  mixer.Shutdown();
  SoundTable = SoundApi{};
  Devices = DeviceObjects{};
  // Runs that looping voices hold may refuse some sounds; most play.
  EXPECT_GT(played, static_cast<int>(kSounds));
}

}  // namespace
