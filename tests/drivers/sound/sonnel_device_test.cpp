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

namespace {

const std::string kPath = std::string(QRV_DLL_DIR) + "/Sonnel.so";

// CTest runs everything on SDL's dummy driver; run by hand, the test keeps to it as well
// unless the caller chose a driver.
const bool kDummyDriver = setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

template <class Fn>
Fn Bind(const host::Library& library, const char* name) {
  return reinterpret_cast<Fn>(library.Symbol(name));
}

TEST(SonnelDevice, TheAudioThreadPlaysAndNotifies) {
  ASSERT_TRUE(kDummyDriver);
  host::Library library;
  ASSERT_TRUE(library.Open(kPath)) << library.Error();
  auto initSound = Bind<sound_fn::InitSound>(library, "InitSound");
  auto freeSound = Bind<sound_fn::FreeSound>(library, "FreeSound");
  auto createBuffer = Bind<sound_fn::CreateBuffer>(library, "CreateBuffer");
  auto freeBuffer = Bind<sound_fn::FreeBuffer>(library, "FreeBuffer");
  auto setNotify = Bind<sound_fn::SetNotify>(library, "SetNotify");
  auto play = Bind<sound_fn::Play>(library, "Play");
  auto stop = Bind<sound_fn::Stop>(library, "Stop");

  SoundDevice* device = initSound(nullptr);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(host::AudioOutput::IsDeviceOpen());
  SoundBuffer* buffer = createBuffer(device, 8192, 22050);
  ASSERT_NE(buffer, nullptr);
  host::Event half;
  host::Event stopped;
  const SoundNotifyPosition notify[] = {{4096, &half}, {kSoundNotifyStop, &stopped}};
  setNotify(buffer, 2, notify);
  play(buffer, true);
  // A 8192-byte buffer passes the middle every 93 ms; allow for a slow machine.
  EXPECT_TRUE(half.Wait(10000));
  EXPECT_TRUE(half.Wait(10000));
  stop(buffer);
  EXPECT_TRUE(stopped.Wait(0));
  freeBuffer(buffer);
  freeSound(device);
  EXPECT_FALSE(host::AudioOutput::IsDeviceOpen());
}

TEST(SonnelDevice, TheOutputIsUseCounted) {
  host::Library library;
  ASSERT_TRUE(library.Open(kPath)) << library.Error();
  auto initSound = Bind<sound_fn::InitSound>(library, "InitSound");
  auto freeSound = Bind<sound_fn::FreeSound>(library, "FreeSound");
  SoundDevice* first = initSound(nullptr);
  SoundDevice* second = initSound(nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  freeSound(first);
  EXPECT_TRUE(host::AudioOutput::IsDeviceOpen());
  freeSound(second);
  EXPECT_FALSE(host::AudioOutput::IsDeviceOpen());
}

}  // namespace
