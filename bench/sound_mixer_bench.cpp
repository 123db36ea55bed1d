// The sound-effect mixer's work for one 1,024-frame block of the ring, as a refill does it:
// the block cleared, then every voice mixed in (looping one-second samples, two of each
// format, voice volume 0xC000 under master volume 0xE000). Printed as output samples per
// second and as a multiple of real time (22,050 stereo frames per second).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "game/core/audio/sound_mixer.h"
#include "game/core/audio/sound_resource.h"

namespace {

constexpr double kRealTimeFrames = 22050;

// The mixer with `voices` voices playing from a pool of its own, no driver buffer.
class BenchMixer : public SoundMixer {
 public:
  explicit BenchMixer(int voices) : storage_(std::size_t{kSlots} * kSlotBytes) {
    pool_ = storage_.data();
    masterVolume_ = 0xE000;
    for (int v = 0; v < voices; ++v) {
      const std::int32_t format = v % kVoices / 2;
      const std::int32_t frames = static_cast<std::int32_t>(kSampleRate);
      const auto bytes = static_cast<std::uint32_t>(frames * SoundBytesPerFrame(format));
      std::uint8_t* data = storage_.data() + std::size_t{kSlotBytes} * v;
      for (std::uint32_t i = 0; i < bytes; ++i) {
        data[i] = static_cast<std::uint8_t>(128 + 100 * std::sin(i * 0.05));
      }
      slots_[v] = SampleSlot{0x7000 + v, format, 0, bytes, frames};
      voices_[v] = Voice{v, 0x7000 + v, 0xC000, 0, true};
    }
  }

  void MixBlock() {
    std::fill(block_.begin(), block_.end(), std::int16_t{0});
    for (Voice& voice : voices_) {
      if (voice.slot >= 0) MixVoice(block_.data(), voice, kBlockFrames);
    }
    benchmark::DoNotOptimize(block_.data());
    benchmark::ClobberMemory();
  }

 private:
  std::vector<std::uint8_t> storage_;
  std::vector<std::int16_t> block_ = std::vector<std::int16_t>(2 * kBlockFrames);
};

void MixBlocks(benchmark::State& state, int voices) {
  BenchMixer mixer(voices);
  for (auto _ : state) mixer.MixBlock();
  const auto blocks = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * 2 * SoundMixer::kBlockFrames);
  state.counters["x_realtime"] = benchmark::Counter(
      blocks * SoundMixer::kBlockFrames / kRealTimeFrames, benchmark::Counter::kIsRate);
}

void BM_MixBlock(benchmark::State& state) { MixBlocks(state, SoundMixer::kVoices); }
BENCHMARK(BM_MixBlock);

void BM_MixBlockOneVoice(benchmark::State& state) { MixBlocks(state, 1); }
BENCHMARK(BM_MixBlockOneVoice);

}  // namespace

int main(int argc, char** argv) {
  std::printf("real time needs 22050 stereo frames (44100 samples) per second\n");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
