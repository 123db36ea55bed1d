// The audio thread renders while other threads lock, write and unlock, play, stop and change
// the volume: the buffers' locking must keep them apart. Run it under ThreadSanitizer with the
// command in README.md; in the other builds it runs as an ordinary test.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/audio_output.h"
#include "host/clock.h"
#include "host/event.h"
#include "host/thread.h"

namespace {

// CTest runs everything on SDL's dummy driver; run by hand, the test keeps to it as well
// unless the caller chose a driver.
const bool kDummyDriver = setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

TEST(AudioStress, LockingWhileTheDeviceRenders) {
  ASSERT_TRUE(kDummyDriver);
  ASSERT_TRUE(host::AudioOutput::Open());
  host::AudioCore& core = host::AudioOutput::Core();
  constexpr std::uint32_t kBytes = 16384;
  host::SoftwareBuffer* buffers[2] = {core.CreateBuffer(kBytes, host::kAudioRate),
                                      core.CreateBuffer(kBytes, host::kAudioRate)};
  ASSERT_NE(buffers[0], nullptr);
  ASSERT_NE(buffers[1], nullptr);
  host::Event passed;
  const host::NotifyPosition notify[] = {{0, &passed}};
  core.SetNotify(buffers[0], notify, 1);
  for (host::SoftwareBuffer* buffer : buffers) core.Play(buffer, true);

  // The writers go on until the device has rendered three passes of the first buffer.
  std::atomic<bool> done{false};
  host::Thread threads[2];
  for (int t = 0; t < 2; ++t) {
    host::SoftwareBuffer* buffer = buffers[t];
    ASSERT_TRUE(threads[t].Start(
        [&core, &done, buffer, t] {
          for (std::uint32_t round = 0; !done.load(); ++round) {
            const std::uint32_t offset = (round * 1024) % kBytes;
            void* data = nullptr;
            std::uint32_t bytes = 0;
            if (!core.Lock(buffer, offset, 1024, &data, &bytes)) return 1;
            std::memset(data, static_cast<int>(round & 0x7F), bytes);
            core.Unlock(buffer, data, bytes);
            std::uint32_t play = 0;
            std::uint32_t write = 0;
            core.GetCurrentPosition(buffer, &play, &write);
            core.SetLevel(buffer, -static_cast<std::int32_t>(round % 100) * 10);
            if (t == 1 && round % 50 == 0) {
              core.Stop(buffer);
              core.Play(buffer, true);
            }
            host::YieldThread();
          }
          return 0;
        },
        "stress"));
  }
  int passes = 0;
  while (passes < 3 && passed.Wait(10000)) ++passes;
  done.store(true);
  EXPECT_EQ(threads[0].Join(), 0);
  EXPECT_EQ(threads[1].Join(), 0);
  EXPECT_EQ(passes, 3);
  for (host::SoftwareBuffer* buffer : buffers) core.FreeBuffer(buffer);
  host::AudioOutput::Close();
  EXPECT_FALSE(host::AudioOutput::IsDeviceOpen());
}

}  // namespace
