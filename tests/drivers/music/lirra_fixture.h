#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "drivers/music/wave_music.h"
#include "drivers/sound/sound_device.h"
#include "host/audio_output.h"
#include "host/clock.h"
#include "host/program_path.h"
#include "tests/support/temp_folder.h"
#include "tools/media_writers/wave_writer.h"

namespace lirratest {

// The sound table bound to the sound library's routines in-process.
inline SoundApi SonnelApi() {
  SoundApi api;
  api.InitSound = sonnel::InitSound;
  api.FreeSound = sonnel::FreeSound;
  api.CreateBuffer = sonnel::CreateBuffer;
  api.FreeBuffer = sonnel::FreeBuffer;
  api.Lock = sonnel::Lock;
  api.Unlock = sonnel::Unlock;
  api.Play = sonnel::Play;
  api.Stop = sonnel::Stop;
  api.GetCurrentPosition = sonnel::GetCurrentPosition;
  api.SetCurrentPosition = sonnel::SetCurrentPosition;
  api.SetNotify = sonnel::SetNotify;
  api.SetVolume = sonnel::SetVolume;
  return api;
}

struct Frame {
  std::int16_t left;
  std::int16_t right;
  bool operator==(const Frame&) const = default;
};

inline Frame Indexed(std::uint32_t i) {
  return {static_cast<std::int16_t>(i & 0xFFFF), static_cast<std::int16_t>(i >> 16)};
}

// The source frames of a looping track as the ring plays them: from `start`, on to `end`,
// then back to `loopStart`.
inline std::vector<std::uint32_t> LoopedIndices(std::uint32_t start, std::uint32_t loopStart,
                                                std::uint32_t end, std::size_t count) {
  std::vector<std::uint32_t> indices;
  std::uint32_t i = start;
  while (indices.size() < count) {
    indices.push_back(i);
    if (++i == end) i = loopStart;
  }
  return indices;
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A Lirra object over the sound library in manual mode, in a temporary program folder that is
// the working folder, on a fake clock.
class LirraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::AudioOutput::SetManualMode(true);
    previousFolder_ = std::filesystem::current_path();
    ASSERT_TRUE(host::ChangeWorkingFolder(folder_.Path()));
    device_ = sonnel::InitSound(nullptr);
    ASSERT_NE(device_, nullptr);
    buffersBefore_ = host::AudioOutput::Core().BufferCount();
    music_ = lirra::InitMusic(nullptr, device_, &api_, disc_.c_str(), errText_);
    ASSERT_NE(music_, nullptr);
  }

  void TearDown() override {
    lirra::FreeMusic(music_);
    EXPECT_EQ(host::AudioOutput::Core().BufferCount(), buffersBefore_);
    sonnel::FreeSound(device_);
    host::ChangeWorkingFolder(previousFolder_.string());
  }

  // Writes "<folder>/<name>.WAV" of `frames` indexed frames (and the loop points when given).
  void WriteTrack(const std::string& folder, const std::string& name, std::uint32_t frames) {
    qrvtools::WaveOptions options;
    options.samples = qrvtools::IndexedPcm(frames);
    WriteFile(folder + "/" + name + ".WAV", qrvtools::BuildWaveFile(options));
  }
  void WriteLoopPoints(const std::string& folder, const std::string& name, std::uint32_t start,
                       std::uint32_t end, std::size_t extra = 0) {
    WriteFile(folder + "/" + name + ".POS", qrvtools::BuildLoopPointFile(start, end, extra));
  }
  std::string WaveFolder() const { return folder_.Path() + "/Wave"; }

  static std::vector<Frame> Render(int frames) {
    std::vector<Frame> out(static_cast<std::size_t>(frames), Frame{0x5555, 0x5555});
    host::AudioOutput::Core().Render(&out[0].left, frames);
    return out;
  }

  // Waits (real time, with a limit) until every block but the one being played is filled: by
  // UpdateStream while a track is open, else by the stream thread.
  void WaitForRefill() {
    lirra::UpdateStream(music_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      std::uint32_t play = 0;
      host::AudioOutput::Core().GetCurrentPosition(music_->buffer->buffer, &play, nullptr);
      {
        const std::lock_guard guard(music_->lock);
        if (static_cast<std::uint32_t>(music_->fillIndex) == play >> 14) return;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the ring was not refilled";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Renders `frames` a block at a time, the ring refilled before each block.
  std::vector<Frame> Stream(std::size_t frames) {
    std::vector<Frame> out;
    while (out.size() < frames) {
      WaitForRefill();
      const int step =
          static_cast<int>(std::min<std::size_t>(lirra::kBlockFrames, frames - out.size()));
      const std::vector<Frame> block = Render(step);
      out.insert(out.end(), block.begin(), block.end());
    }
    return out;
  }

  static std::vector<std::uint32_t> Indices(const std::vector<Frame>& frames) {
    std::vector<std::uint32_t> indices;
    for (const Frame& f : frames) indices.push_back(qrvtools::IndexOfFrame(f.left, f.right));
    return indices;
  }

  static bool Silent(const std::vector<Frame>& frames) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (frames[i].left != 0 || frames[i].right != 0) {
        ADD_FAILURE() << "sound at " << i << ": " << frames[i].left << ", " << frames[i].right;
        return false;
      }
    }
    return true;
  }

  qrvtest::TempFolder folder_;
  std::filesystem::path previousFolder_;
  host::FakeClock clock_{5000};
  host::ScopedClock useClock_{&clock_};
  SoundApi api_ = SonnelApi();
  SoundDevice* device_ = nullptr;
  std::size_t buffersBefore_ = 0;
  std::string disc_;
  char errText_[1024] = {};
  WaveMusic* music_ = nullptr;
};

}  // namespace lirratest
