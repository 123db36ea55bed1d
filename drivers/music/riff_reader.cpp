/*
 * Finds the PCM of a WAV track by stepping from chunk header to chunk header, giving up on a short
 * read or a wrong signature.
 */
#include "drivers/music/riff_reader.h"

#include <algorithm>
#include <cstring>

namespace lirra {
namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

std::optional<WaveData> FindWaveData(const ReadSource& source) {
  const std::uint64_t size = source.Size();
  std::uint8_t head[12];
  if (source.ReadAt(0, head, 12) != 12) return std::nullopt;
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  std::uint64_t at = 12;
  while (at <= size && size - at >= 8) {
    std::uint8_t chunk[8];
    if (source.ReadAt(at, chunk, 8) != 8) return std::nullopt;
    const std::uint64_t length = Le32(chunk + 4);
    at += 8;
    if (std::memcmp(chunk, "data", 4) == 0) {
      const std::uint64_t present = std::min(length, size - at);
      // 1003 bytes present give 1000, so a frame is never split.
      return WaveData{at, present - present % kFrameBytes};
    }
    // An odd length has a pad byte: 5 moves on by 6. The 64-bit sum cannot wrap.
    at += length + (length & 1);
  }
  return std::nullopt;
}

}  // namespace lirra
