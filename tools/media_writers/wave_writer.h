#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrvtools {

// A chunk written before "data": its four-character code and bytes (padded to an even length).
struct RiffChunk {
  std::string id;
  std::vector<std::uint8_t> bytes;
};

struct WaveOptions {
  // Interleaved 16-bit samples of the "data" chunk.
  std::vector<std::int16_t> samples;
  // What the "fmt " chunk says (PCM).
  std::uint32_t rate = 22050;
  std::uint16_t channels = 2;
  std::uint16_t bitsPerSample = 16;
  std::vector<RiffChunk> chunksBeforeData;
  // Overrides for broken files: the RIFF form, no "data" chunk, a "data" size larger than the
  // bytes written.
  std::string form = "WAVE";
  bool omitData = false;
  std::optional<std::uint32_t> dataSize;
};

// A RIFF WAVE file: "fmt " (PCM), the chunks asked for, then "data".
std::vector<std::uint8_t> BuildWaveFile(const WaveOptions& options);

// Stereo frames that name themselves: frame i holds left = i & 0xFFFF and right = i >> 16 as
// raw 16-bit values, so a test reads which source frame sounds at each output position.
std::vector<std::int16_t> IndexedPcm(std::uint32_t frames);
// The source frame an indexed frame names.
std::uint32_t IndexOfFrame(std::int16_t left, std::int16_t right);

// A loop-point file: two u32 little-endian frame numbers, then `extraBytes` more bytes.
std::vector<std::uint8_t> BuildLoopPointFile(std::uint32_t start, std::uint32_t end,
                                             std::size_t extraBytes = 0);

}  // namespace qrvtools
