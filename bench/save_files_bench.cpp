// Saving and loading a full game state (128 actors with every thread and work value set, 16
// sources, every item kind, the whole script stack in use, a 15-byte map name): the whole save
// and load to and from memory and a real file, the LZSS coder and decoder alone over the same
// save text, and zlib's compress2 (level 6) and uncompress over that text as the comparator.
// Bytes per second count save-text bytes; the counters give the text size and the packed size,
// and for the coder its time as a multiple of zlib's.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/exceptions.h"
#include "game/core/save/byte_stream.h"
#include "game/core/save/lzss.h"
#include "game/core/save/save_file.h"
#include "game/core/save/save_name.h"
#include "game/core/state/game_state.h"
#include "tools/savegen/save_states.h"

namespace {

class FullSave {
 public:
  static FullSave& Get() {
    static FullSave save;
    return save;
  }

  GameState& State() { return *state_; }
  GameState& Target() { return *target_; }
  const std::string& Text() const { return text_; }
  const std::string& File() const { return file_; }
  // The bit stream alone, after the header line.
  const std::string& Body() const { return body_; }

 private:
  FullSave() {
    ArenaInit();
    tables_ = new qrvtools::InstalledTables();
    state_ = AllocState();
    target_ = AllocState();
    qrvtools::FillFullState(*state_);
    text_ = qrvtools::SaveText(*state_);
    file_ = qrvtools::SaveFileBytes(*state_);
    body_ = file_.substr(file_.find("\n\n") + 2);
    std::random_device random;
    folder_ =
        std::filesystem::temp_directory_path() / ("qrv-save-bench-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    SaveFolder = folder_.string();
  }
  ~FullSave() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  qrvtools::InstalledTables* tables_;
  GameState* state_;
  GameState* target_;
  std::string text_;
  std::string file_;
  std::string body_;
  std::filesystem::path folder_;
};

void SetCounters(benchmark::State& state, std::size_t packedSize) {
  const std::size_t textSize = FullSave::Get().Text().size();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * textSize));
  state.counters["text_size"] = static_cast<double>(textSize);
  state.counters["packed_size"] = static_cast<double>(packedSize);
}

void BM_SaveToMemory(benchmark::State& state) {
  FullSave& save = FullSave::Get();
  std::size_t size = 0;
  for (auto _ : state) {
    MemorySink sink;
    WriteSaveStream(sink, save.State());
    size = sink.Bytes().size();
    benchmark::DoNotOptimize(sink.Bytes().data());
  }
  SetCounters(state, size);
}
BENCHMARK(BM_SaveToMemory)->Unit(benchmark::kMillisecond);

void BM_LoadFromMemory(benchmark::State& state) {
  FullSave& save = FullSave::Get();
  for (auto _ : state) {
    MemorySource source(save.File());
    save.Target().Clear();
    ReadSaveStream(source, save.Target());
    benchmark::ClobberMemory();
  }
  SetCounters(state, save.File().size());
}
BENCHMARK(BM_LoadFromMemory)->Unit(benchmark::kMillisecond);

void BM_SaveToFile(benchmark::State& state) {
  FullSave& save = FullSave::Get();
  for (auto _ : state) WriteSaveFile(1, save.State());
  SetCounters(state, save.File().size());
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond);

void BM_LoadFromFile(benchmark::State& state) {
  FullSave& save = FullSave::Get();
  WriteSaveFile(2, save.State());
  for (auto _ : state) {
    LoadSaveFile(save.Target(), 2);
    benchmark::ClobberMemory();
  }
  SetCounters(state, save.File().size());
}
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond);

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Each turn also packs the text with zlib's compress2 at level 6, outside the timing, so that
// the counter x_zlib6 (the coder's CPU time over zlib's) compares the two under the same load.
void BM_LzssWrite(benchmark::State& state) {
  const std::string& text = FullSave::Get().Text();
  std::vector<Bytef> zlibPacked(compressBound(text.size()));
  std::size_t size = 0;
  double lzssSeconds = 0;
  double zlibSeconds = 0;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    MemorySink sink;
    LzssWriter writer;
    writer.Open(sink);
    for (const char c : text) writer.Put(static_cast<std::uint8_t>(c));
    writer.Close();
    size = sink.Bytes().size();
    benchmark::DoNotOptimize(sink.Bytes().data());
    lzssSeconds += ThreadCpuSeconds() - start;

    state.PauseTiming();
    const double zlibStart = ThreadCpuSeconds();
    uLongf zlibSize = zlibPacked.size();
    compress2(zlibPacked.data(), &zlibSize, reinterpret_cast<const Bytef*>(text.data()),
              text.size(), 6);
    benchmark::DoNotOptimize(zlibPacked.data());
    zlibSeconds += ThreadCpuSeconds() - zlibStart;
    state.ResumeTiming();
  }
  SetCounters(state, size);
  if (zlibSeconds > 0) state.counters["x_zlib6"] = lzssSeconds / zlibSeconds;
}
BENCHMARK(BM_LzssWrite)->Unit(benchmark::kMillisecond);

void BM_LzssRead(benchmark::State& state) {
  const std::string& body = FullSave::Get().Body();
  std::uint32_t sum = 0;
  for (auto _ : state) {
    MemorySource source(body);
    LzssReader reader;
    reader.Open(source);
    for (int c = reader.ReadByte(); c >= 0; c = reader.ReadByte())
      sum += static_cast<std::uint32_t>(c);
    benchmark::DoNotOptimize(sum);
  }
  SetCounters(state, body.size());
}
BENCHMARK(BM_LzssRead)->Unit(benchmark::kMillisecond);

std::vector<Bytef> ZlibPacked(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::vector<Bytef> packed(size);
  compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 6);
  packed.resize(size);
  return packed;
}

void BM_ZlibCompress(benchmark::State& state) {
  const std::string& text = FullSave::Get().Text();
  std::vector<Bytef> packed(compressBound(text.size()));
  uLongf size = 0;
  for (auto _ : state) {
    size = packed.size();
    if (compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(),
                  6) != Z_OK) {
      state.SkipWithError("compress2 failed");
      break;
    }
    benchmark::DoNotOptimize(packed.data());
  }
  SetCounters(state, size);
}
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompress(benchmark::State& state) {
  const std::string& text = FullSave::Get().Text();
  const std::vector<Bytef> packed = ZlibPacked(text);
  std::vector<Bytef> output(text.size());
  for (auto _ : state) {
    uLongf size = output.size();
    if (uncompress(output.data(), &size, packed.data(), packed.size()) != Z_OK) {
      state.SkipWithError("uncompress failed");
      break;
    }
    benchmark::DoNotOptimize(output.data());
  }
  SetCounters(state, packed.size());
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
