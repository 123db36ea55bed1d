#include "host/audio_core.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/event.h"

namespace {

TEST(AudioCore, GainFromLevel) {
  struct Case {
    std::int32_t level, gain;
  };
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

  void Fill(host::SoftwareBuffer* buffer, std::int16_t value, bool publish = true) {
    void* data = nullptr;
    std::uint32_t bytes = 0;
    ASSERT_TRUE(core_.Lock(buffer, 0, 0, &data, &bytes));
    std::vector<std::int16_t> samples(bytes / 2, value);
    std::memcpy(data, samples.data(), bytes);
    if (publish) core_.Unlock(buffer, data, bytes);
  }

  std::vector<std::int16_t> Render(int frames) {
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
  core_.Unlock(buffer, static_cast<std::uint8_t*>(data) + 8, 60);
  core_.Unlock(buffer, nullptr, 4);
  EXPECT_EQ(Render(4), std::vector<std::int16_t>(8, 0));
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
