// DLL/Sonnel.so on a real audio device (real time; SDL's dummy driver in CI), rendered by the
// device's own thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drivers/contracts/sound_driver.h"
#include "host/audio_output.h"
#include "host/event.h"
#include "host/library.h"
#include "tests/support/driver_table.h"

namespace {

const std::string kPath = std::string(QRV_DLL_DIR) + "/Sonnel.so";

// CTest runs everything on SDL's dummy driver; run by hand, the test keeps to it as well
// unless the caller chose a driver.
const bool kDummyDriver = setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

TEST(SonnelDevice, TheAudioThreadPlaysAndNotifies) {
  ASSERT_TRUE(kDummyDriver);
  host::Library library;
  ASSERT_TRUE(library.Open(kPath)) << library.Error();
  SoundApi sound;
  ASSERT_TRUE(qrvtest::BindTable(library, kSoundApiNames, sound));

  SoundDevice* device = sound.InitSound(nullptr);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(host::AudioOutput::IsDeviceOpen());
  SoundBuffer* buffer = sound.CreateBuffer(device, 8192, 22050);
  ASSERT_NE(buffer, nullptr);
  host::Event half;
  host::Event stopped;
  const SoundNotifyPosition notify[] = {{4096, &half}, {kSoundNotifyStop, &stopped}};
  sound.SetNotify(buffer, 2, notify);
  sound.Play(buffer, true);
  // A 8192-byte buffer passes the middle every 93 ms; allow for a slow machine.
  EXPECT_TRUE(half.Wait(10000));
  EXPECT_TRUE(half.Wait(10000));
  sound.Stop(buffer);
  EXPECT_TRUE(stopped.Wait(0));
  sound.FreeBuffer(buffer);
  sound.FreeSound(device);
  EXPECT_FALSE(host::AudioOutput::IsDeviceOpen());
}

TEST(SonnelDevice, TheOutputIsUseCounted) {
  host::Library library;
  ASSERT_TRUE(library.Open(kPath)) << library.Error();
  SoundApi sound;
  ASSERT_TRUE(qrvtest::BindTable(library, kSoundApiNames, sound));
  SoundDevice* first = sound.InitSound(nullptr);
  SoundDevice* second = sound.InitSound(nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  sound.FreeSound(first);
  EXPECT_TRUE(host::AudioOutput::IsDeviceOpen());
  sound.FreeSound(second);
  EXPECT_FALSE(host::AudioOutput::IsDeviceOpen());
}

}  // namespace
