// wave_fixture_program <folder>: writes WAV files with BuildWaveFile and prints, for each, the
// name and what its "fmt " and "data" chunks should say: rate channels bytes-per-sample frames.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/media_writers/wave_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const struct {
    const char* name;
    std::uint32_t rate;
    std::uint16_t channels;
    std::uint32_t frames;
    bool oddChunk;
  } files[] = {
      {"stereo.wav", 22050, 2, 30000, false},
      {"mono.wav", 11025, 1, 777, false},
      {"with-list.wav", 44100, 2, 5000, true},
  };
  for (const auto& f : files) {
    qrvtools::WaveOptions options;
    options.rate = f.rate;
    options.channels = f.channels;
    for (std::uint32_t i = 0; i < f.frames * f.channels; ++i) {
      options.samples.push_back(static_cast<std::int16_t>(i * 7));
    }
    if (f.oddChunk) options.chunksBeforeData.push_back({"LIST", {'I', 'N', 'F', 'O', 'x'}});
    const std::vector<std::uint8_t> bytes = qrvtools::BuildWaveFile(options);
    const std::string path = std::string(argv[1]) + "/" + f.name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::printf("%s %u %u 2 %u\n", f.name, f.rate, f.channels, f.frames);
  }
  return 0;
}
