/*
 * Tests the software mixer and the queued PCM source that can feed it, without an audio device.
 * Each fixture test owns a fresh core, publishes 16-bit samples through a lock and unlock pair,
 * starts playback, then pulls frames by calling Render itself, so positions and stops advance by
 * exact frame counts. Pull sources add to the same running sums and get a callback after the mix.
 * One test renders on a second thread to pin down how removal and that callback are ordered.
 */
#include "host/audio_core.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "host/audio_source.h"
#include "host/event.h"

namespace {

TEST(AudioCore, GainFromLevel) {
  struct Case {
    std::int32_t level, gain;
  };
  // Levels are hundredths of a decibel and gains 16.16 fixed point: -602 is about half, 32770 of
  // 65536. At -9999 the exact gain is about 0.66 and still gives 1, while -10000 and below is cut
  // to silence. Levels above 0 never amplify.
  const Case cases[] = {{0, 65536},   {-602, 32770},  {-1204, 16386}, {-1999, 6561},
                        {-5632, 100}, {-9632, 1},     {-9999, 1},     {-10000, 0},
                        {-20000, 0},  {INT32_MIN, 0}, {5, 65536}};
  for (const Case& c : cases) EXPECT_EQ(host::GainFromLevel(c.level), c.gain) << c.level;
}

class AudioCoreTest : public ::testing::Test {
 protected:
  host::SoftwareBuffer* Create(std::uint32_t bytes) {
    host::SoftwareBuffer* buffer = core_.CreateBuffer(bytes, host::kAudioRate);
    EXPECT_NE(buffer, nullptr);
    return buffer;
  }

  // With publish false the samples stay in the locked copy and the mix must not hear them until a
  // later Unlock.
  void Fill(host::SoftwareBuffer* buffer, std::int16_t value, bool publish = true) {
    void* data = nullptr;
    std::uint32_t bytes = 0;
    ASSERT_TRUE(core_.Lock(buffer, 0, 0, &data, &bytes));
    std::vector<std::int16_t> samples(bytes / 2, value);
    std::memcpy(data, samples.data(), bytes);
    if (publish) core_.Unlock(buffer, data, bytes);
  }

  std::vector<std::int16_t> Render(int frames) {
    // Two samples per frame, prefilled with a nonzero pattern so that output the core fails to
    // write can't pass for silence.
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2, 0x5555);
    core_.Render(out.data(), frames);
    return out;
  }

  host::AudioCore core_;
};

TEST_F(AudioCoreTest, OnlyUnlockedRegionsAreHeard) {
  host::SoftwareBuffer* buffer = Create(64);
  core_.Play(buffer, true);
  Fill(buffer, 11, false);
  EXPECT_EQ(Render(4), std::vector<std::int16_t>(8, 0));

  void* data = nullptr;
  std::uint32_t bytes = 0;
  ASSERT_TRUE(core_.Lock(buffer, 0, 0, &data, &bytes));
  // Regions that do not lie inside the buffer's copy are ignored.
  std::vector<std::uint8_t> elsewhere(64, 0x11);
  core_.Unlock(buffer, elsewhere.data(), 64);
  // Starts 8 bytes in and is 60 long, so it ends at 68, past the 64-byte buffer.
  core_.Unlock(buffer, static_cast<std::uint8_t*>(data) + 8, 60);
  core_.Unlock(buffer, nullptr, 4);
  EXPECT_EQ(Render(4), std::vector<std::int16_t>(8, 0));
  // Ends exactly at 64. The 11s written by the earlier Fill now become audible, and playback is
  // already past the 8 bytes left unpublished.
  core_.Unlock(buffer, static_cast<std::uint8_t*>(data) + 8, 56);
  EXPECT_EQ(Render(4), std::vector<std::int16_t>(8, 11));
}

TEST_F(AudioCoreTest, FreeingAPlayingBufferTakesItOutOfTheMix) {
  host::SoftwareBuffer* kept = Create(64);
  host::SoftwareBuffer* freed = Create(64);
  Fill(kept, 100);
  Fill(freed, 1000);
  core_.Play(kept, true);
  core_.Play(freed, true);
  EXPECT_EQ(Render(2), std::vector<std::int16_t>(4, 1100));
  core_.FreeBuffer(freed);
  EXPECT_EQ(core_.BufferCount(), 1u);
  EXPECT_EQ(Render(2), std::vector<std::int16_t>(4, 100));
}

TEST_F(AudioCoreTest, PlayOnAPlayingBufferOnlyChangesTheLoopFlag) {
  host::SoftwareBuffer* buffer = Create(16);
  Fill(buffer, 5);
  host::Event stopped;
  const host::NotifyPosition notify[] = {{host::kNotifyStop, &stopped}};
  core_.SetNotify(buffer, notify, 1);
  core_.Play(buffer, true);
  EXPECT_EQ(Render(3), std::vector<std::int16_t>(6, 5));
  // The 16-byte buffer holds four frames and three have played. Keeping the position leaves one
  // frame of 5s, then silence and the stop event; a restart would give three frames of 5s.
  core_.Play(buffer, false);
  EXPECT_TRUE(core_.IsPlaying(buffer));
  std::vector<std::int16_t> expected = {5, 5, 0, 0, 0, 0};
  EXPECT_EQ(Render(3), expected);
  EXPECT_FALSE(core_.IsPlaying(buffer));
  EXPECT_TRUE(stopped.Wait(0));
}

TEST_F(AudioCoreTest, NothingToRender) {
  Create(64);
  std::vector<std::int16_t> out(4, 7);
  core_.Render(out.data(), 0);
  core_.Render(out.data(), -3);
  core_.Render(nullptr, 2);
  EXPECT_EQ(out, std::vector<std::int16_t>(4, 7));
}

}  // namespace

// A pull source adding a constant, recording what the core lets it do.
class ConstantSource : public host::AudioSource {
 public:
  ConstantSource(host::AudioCore& core, std::int32_t value) : core_(core), value_(value) {}
  void MixInto(std::int32_t* sums, int frames) override {
    for (int i = 0; i < 2 * frames; ++i) sums[i] += value_;
    ++mixes;
  }
  // Calling into the core here proves its mutex was released.
  void AfterRender() override {
    sourcesSeen = core_.SourceCount();
    ++afterRenders;
    // Parks the rendering thread inside the callback until the test sets release, so release must
    // be set before that thread is joined.
    if (hold) {
      entered.Set();
      release.Wait(host::kInfinite);
    }
  }

  host::AudioCore& core_;
  std::int32_t value_;
  int mixes = 0;
  int afterRenders = 0;
  std::size_t sourcesSeen = 0;
  bool hold = false;
  host::Event entered;
  host::Event release;
};

TEST_F(AudioCoreTest, SourcesMixAfterTheBuffersInTheOrderAdded) {
  host::SoftwareBuffer* buffer = Create(64);
  Fill(buffer, 30000);
  core_.Play(buffer, true);
  ConstantSource first(core_, 2000);
  ConstantSource second(core_, 1000);
  core_.AddSource(&first);
  core_.AddSource(&second);
  core_.AddSource(&first);  // once only
  EXPECT_EQ(core_.SourceCount(), 2u);
  // The sum is clamped only at the end.
  EXPECT_EQ(Render(3), std::vector<std::int16_t>(6, 32767));
  EXPECT_EQ(first.mixes, 1);
  EXPECT_EQ(first.afterRenders, 1);
  EXPECT_EQ(first.sourcesSeen, 2u);
  core_.RemoveSource(&first);
  core_.Stop(buffer);
  EXPECT_EQ(Render(2), std::vector<std::int16_t>(4, 1000));
  EXPECT_EQ(first.mixes, 1);
  core_.RemoveSource(&second);
  core_.RemoveSource(nullptr);
  core_.AddSource(nullptr);
  EXPECT_EQ(core_.SourceCount(), 0u);
  EXPECT_EQ(Render(1), std::vector<std::int16_t>(2, 0));
  // Called for the first two renders only; the third came after the removal.
  EXPECT_EQ(second.afterRenders, 2);
}

TEST_F(AudioCoreTest, RemoveSourceWaitsForARunningAfterRender) {
  ConstantSource source(core_, 1);
  source.hold = true;
  core_.AddSource(&source);
  std::thread renderer([&] { Render(4); });
  ASSERT_TRUE(source.entered.Wait(5000));
  std::atomic<bool> removed{false};
  std::thread remover([&] {
    core_.RemoveSource(&source);
    removed.store(true);
  });
  // The core itself is free meanwhile: the source leaves its list at once.
  while (core_.SourceCount() != 0) std::this_thread::yield();
  // The source has left the list, so the remover is inside RemoveSource; the pause gives a
  // premature return time to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(removed.load());
  // Must come before the joins: the remover waits for the callback, and the callback waits for
  // this event.
  source.release.Set();
  remover.join();
  renderer.join();
  EXPECT_TRUE(removed.load());
  EXPECT_EQ(source.mixes, 1);
}

TEST(PcmQueueSource, DrainsInOrderAtItsLevelAndCountsOnlyRealFrames) {
  host::PcmQueueSource queue(4);
  const std::int16_t frames[] = {100, -100, 200, -200, 300, -300, 400, -400, 500, -500};
  EXPECT_EQ(queue.Push(frames, 5), 4u);  // the fifth does not fit
  EXPECT_EQ(queue.FreeFrames(), 0u);
  // Starting from 1 shows that the queue adds to the sums instead of overwriting them.
  std::vector<std::int32_t> sums(12, 1);
  queue.MixInto(sums.data(), 2);
  EXPECT_EQ(sums, std::vector<std::int32_t>(12, 1)) << "paused: nothing taken";
  EXPECT_EQ(queue.ConsumedFrames(), 0u);

  queue.SetRunning(true);
  queue.MixInto(sums.data(), 3);
  EXPECT_EQ(queue.ConsumedFrames(), 3u);
  // Wraps around the ring.
  EXPECT_EQ(queue.Push(frames + 8, 1), 1u);
  queue.SetLevel(-602);
  EXPECT_EQ(queue.Level(), -602);
  queue.MixInto(sums.data() + 6, 3);  // two real frames, then an underrun
  const std::int32_t gain = host::GainFromLevel(-602);
  // The shift rounds down, so signs differ: 400 * 32770 >> 16 is 200, giving 201, while -400
  // becomes -201, giving -200.
  const auto scaled = [gain](std::int32_t v) {
    return 1 + static_cast<std::int32_t>((std::int64_t{v} * gain) >> 16);
  };
  const std::vector<std::int32_t> expected = {
      101, -99, 201, -199, 301, -299, scaled(400), scaled(-400), scaled(500), scaled(-500), 1, 1};
  EXPECT_EQ(sums, expected);
  // Six frames were requested while running, but the underrun frame isn't counted.
  EXPECT_EQ(queue.ConsumedFrames(), 5u);
  EXPECT_EQ(queue.QueuedFrames(), 0u);
  queue.SetLevel(100);
  EXPECT_EQ(queue.Level(), 0);
  EXPECT_EQ(queue.Push(frames, 2), 2u);
  queue.Clear();
  EXPECT_EQ(queue.QueuedFrames(), 0u);
}
