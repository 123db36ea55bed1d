// Lirra's fades, threads and life cycle: faded samples against a model of the fade law, the
// stream thread alone, the volume, and InitMusic's failures.
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "drivers/music/music_texts.h"
#include "host/audio_core.h"
#include "tests/drivers/music/lirra_fixture.h"

namespace {

using lirratest::Frame;
using lirratest::Indexed;
using lirratest::LirraTest;
using lirratest::LoopedIndices;

constexpr std::int64_t kUnity = 0x40000000;

// The fade law on its own: each frame scaled by the gain of the level it starts at, the level
// then moved by the step, clamped to 0..unity; at 0 a fade-out silences the rest.
struct FadeModel {
  std::int64_t level;
  std::int64_t step;

  Frame Next(Frame source) {
    if (step > 0 && level <= 0) return {0, 0};
    const std::int64_t gain = level >> 14;
    const Frame out{static_cast<std::int16_t>((source.left * gain) >> 16),
                    static_cast<std::int16_t>((source.right * gain) >> 16)};
    level = std::clamp<std::int64_t>(level - step, 0, kUnity);
    return out;
  }
};

std::vector<Frame> Model(FadeModel model, const std::vector<std::uint32_t>& indices) {
  std::vector<Frame> frames;
  for (const std::uint32_t i : indices) frames.push_back(model.Next(Indexed(i)));
  return frames;
}

class LirraFades : public LirraTest {
 protected:
  void SetUp() override {
    LirraTest::SetUp();
    WriteTrack(WaveFolder(), "QRS00", 200000);
    lirra::Play(music_, "QRS00", 0);
  }
  // The source frame the ring's write cursor stands at, after `rendered` frames of stream.
  std::int64_t ReadPosFrames() {
    const std::lock_guard guard(music_->lock);
    return music_->readPos / 4;
  }
  std::vector<std::uint8_t> scratch_ = std::vector<std::uint8_t>(0x8000, 0xEE);
};

TEST_F(LirraFades, AFadeOutToTheEndClosesTheFileAtOnce) {
  Stream(3 * lirra::kBlockFrames);
  lirra::FadeOut(music_, 100, true);
  EXPECT_FALSE(lirra::IsPlaying(music_));
  const std::vector<Frame> out = Stream(16 * lirra::kBlockFrames);
  const auto indices = LoopedIndices(3 * lirra::kBlockFrames, 0, 200000, out.size());
  EXPECT_EQ(out, Model({kUnity, kUnity / 2205}, indices));
}

TEST_F(LirraFades, ALongFadeOutGoesOnInLaterBlocksAndKeepsTheFile) {
  Stream(2 * lirra::kBlockFrames);
  lirra::FadeOut(music_, 5000, false);
  const std::size_t count = 40 * lirra::kBlockFrames;  // past the queue and the fade
  const std::vector<Frame> out = Stream(count);
  const auto indices = LoopedIndices(2 * lirra::kBlockFrames, 0, 200000, count);
  EXPECT_EQ(out, Model({kUnity, kUnity / 110250}, indices));
  // The level reaches 0 two steps after the fade's length (the step was rounded down).
  EXPECT_TRUE(Silent(std::vector<Frame>(out.begin() + 110253, out.end())));
  EXPECT_TRUE(lirra::IsPlaying(music_));

  // Then a fade-in renders the queue after the write cursor anew, rising from 0.
  Render(1000);  // the write cursor stands 1000 frames into a block
  const std::int64_t next = ReadPosFrames();
  lirra::FadeIn(music_, 500, scratch_.data());
  const std::vector<Frame> risen = Stream(20 * lirra::kBlockFrames);
  // The first 1000 frames of the first block made are dropped.
  const auto newIndices =
      LoopedIndices(static_cast<std::uint32_t>(next + 1000), 0, 200000, risen.size());
  const std::vector<Frame> expected = Model({0, -(kUnity / 11025)}, newIndices);
  EXPECT_EQ(risen, expected);
  // Unity from the 11,026th frame on: samples as they are.
  EXPECT_NE(risen[11024], Indexed(newIndices[11024]));
  EXPECT_EQ(risen[11025], Indexed(newIndices[11025]));
  EXPECT_EQ(risen.back(), Indexed(newIndices.back()));
}

TEST_F(LirraFades, PlayEndsAFade) {
  Stream(lirra::kBlockFrames);
  lirra::FadeOut(music_, 2000, false);
  lirra::Play(music_, "QRS00", 0);
  EXPECT_EQ(Indices(Stream(70000)), LoopedIndices(0, 0, 200000, 70000));
}

TEST_F(LirraFades, ZeroAndNegativeFadeTimesLastOneFrame) {
  Stream(lirra::kBlockFrames);
  lirra::FadeOut(music_, 0, true);
  EXPECT_FALSE(lirra::IsPlaying(music_));
  // Only the first frame at the write cursor keeps its level.
  const std::vector<Frame> out = Stream(20 * lirra::kBlockFrames);
  EXPECT_EQ(out[0], Indexed(lirra::kBlockFrames));
  EXPECT_TRUE(Silent(std::vector<Frame>(out.begin() + 1, out.end())));

  lirra::Play(music_, "QRS00", 0);
  Stream(lirra::kBlockFrames);
  lirra::FadeOut(music_, -5, false);
  const std::vector<Frame> negative = Stream(20 * lirra::kBlockFrames);
  EXPECT_EQ(negative[0], Indexed(lirra::kBlockFrames));
  EXPECT_TRUE(Silent(std::vector<Frame>(negative.begin() + 1, negative.end())));
  EXPECT_TRUE(lirra::IsPlaying(music_));

  const std::int64_t next = ReadPosFrames();
  lirra::FadeIn(music_, 0, scratch_.data());
  const std::vector<Frame> in = Stream(40 * lirra::kBlockFrames);
  EXPECT_EQ(in[0], (Frame{0, 0}));
  // A fade-in that reached unity leaves every later sample as it is, over many blocks.
  const auto indices = LoopedIndices(static_cast<std::uint32_t>(next), 0, 200000, in.size());
  EXPECT_EQ(std::vector<std::uint32_t>(indices.begin() + 1, indices.end()),
            Indices(std::vector<Frame>(in.begin() + 1, in.end())));
}

TEST_F(LirraFades, WithoutATrackOrAnObjectNothingHappens) {
  lirra::Stop(music_);
  lirra::UpdateStream(music_);
  lirra::FadeOut(music_, 1000, true);
  lirra::FadeIn(music_, 1000, scratch_.data());
  EXPECT_TRUE(
      std::all_of(scratch_.begin(), scratch_.end(), [](std::uint8_t b) { return b == 0xEE; }));
  EXPECT_FALSE(lirra::IsPlaying(music_));
  lirra::Play(nullptr, "QRS00", 0);
  lirra::Stop(nullptr);
  lirra::FadeOut(nullptr, 10, true);
  lirra::FadeIn(nullptr, 10, scratch_.data());
  lirra::UpdateStream(nullptr);
  lirra::Repeat(nullptr, nullptr, 1);
  lirra::SetVolume(nullptr, 100);
  EXPECT_FALSE(lirra::IsPlaying(nullptr));
  lirra::FreeMusic(nullptr);
  lirra::Play(music_, nullptr, 0);
  lirra::FadeIn(music_, 100, nullptr);
  EXPECT_TRUE(Silent(Render(20000)));
}

TEST_F(LirraFades, TheStreamThreadAloneKeepsTheRingFull) {
  const auto WaitForRefillByTheThread = [this] {
    std::uint32_t play = 0;
    host::AudioOutput::Core().GetCurrentPosition(music_->buffer->buffer, &play, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      {
        const std::lock_guard guard(music_->lock);
        if (static_cast<std::uint32_t>(music_->fillIndex) == play >> 14) return true;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  // Only the block notifications refill; each block waits for the thread (real time).
  std::vector<std::uint32_t> heard;
  for (int block = 0; block < 20; ++block) {
    const std::vector<Frame> out = Render(lirra::kBlockFrames);
    for (const Frame& f : out) heard.push_back(qrvtools::IndexOfFrame(f.left, f.right));
    ASSERT_TRUE(WaitForRefillByTheThread()) << "block " << block;
  }
  EXPECT_EQ(heard, LoopedIndices(0, 0, 200000, 20 * lirra::kBlockFrames));
}

TEST_F(LirraFades, VolumeIsTheRingsLevel) {
  lirra::SetVolume(music_, 32768);
  const std::vector<Frame> out = Stream(5000);
  const std::int32_t gain = host::GainFromLevel(-602);
  for (std::uint32_t i = 0; i < out.size(); i += 97) {
    const Frame source = Indexed(i);
    const Frame expected{static_cast<std::int16_t>((std::int64_t{source.left} * gain) >> 16),
                         static_cast<std::int16_t>((std::int64_t{source.right} * gain) >> 16)};
    ASSERT_EQ(out[i], expected) << i;
  }
}

int ThreadCount() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return count;
}

// A sound table whose CreateBuffer always fails.
SoundBuffer* NoBuffer(SoundDevice*, std::uint32_t, std::uint32_t) { return nullptr; }

TEST_F(LirraTest, InitMusicNamesTheStepThatFailedAndLeavesNothing) {
  const std::size_t buffers = host::AudioOutput::Core().BufferCount();
  const int threads = ThreadCount();
  char text[1024];
  std::strcpy(text, "x");
  EXPECT_EQ(lirra::InitMusic(nullptr, nullptr, &api_, "", text), nullptr);
  EXPECT_STREQ(text, "");
  std::strcpy(text, "x");
  EXPECT_EQ(lirra::InitMusic(nullptr, device_, nullptr, "", text), nullptr);
  EXPECT_STREQ(text, "");
  SoundApi noBuffer = api_;
  noBuffer.CreateBuffer = NoBuffer;
  EXPECT_EQ(lirra::InitMusic(nullptr, device_, &noBuffer, "", text), nullptr);
  EXPECT_STREQ(text, "");
  const struct {
    int step;
    const char* text;
  } steps[] = {
      {1, music_text::kNoObjectMemory}, {2, music_text::kNoEvents}, {3, music_text::kNoThread}};
  for (const auto& s : steps) {
    lirra::FailInitStepForTests(s.step);
    EXPECT_EQ(lirra::InitMusic(nullptr, device_, &api_, "", text), nullptr) << s.step;
    EXPECT_STREQ(text, s.text) << s.step;
  }
  lirra::FailInitStepForTests(0);
  EXPECT_EQ(host::AudioOutput::Core().BufferCount(), buffers);
  EXPECT_EQ(ThreadCount(), threads);
  // A null text buffer is not written.
  WaveMusic* music = lirra::InitMusic(nullptr, device_, &api_, "", nullptr);
  EXPECT_NE(music, nullptr);
  lirra::FreeMusic(music);
}

TEST_F(LirraTest, FreeMusicSleepsASecondEndsTheThreadAndFreesTheRing) {
  const std::size_t buffers = host::AudioOutput::Core().BufferCount();
  const int threads = ThreadCount();
  const std::uint32_t before = clock_.NowMs();
  lirra::FreeMusic(music_);
  music_ = nullptr;
  EXPECT_EQ(clock_.NowMs() - before, 1000u);
  EXPECT_EQ(host::AudioOutput::Core().BufferCount(), buffers - 1);
  EXPECT_EQ(ThreadCount(), threads - 1);
}

}  // namespace
