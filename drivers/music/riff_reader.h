#pragma once

#include <cstdint>
#include <optional>

#include "drivers/music/read_source.h"

namespace lirra {

// Bytes of one frame of the tracks played: 16-bit stereo.
inline constexpr std::int64_t kFrameBytes = 4;

// Where a track's PCM lies: bytes from the start of the source, whole 4-byte frames only.
struct WaveData {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// Walks "RIFF" of form "WAVE" and its child chunks (code, u32 size, data padded to an even
// length) up to "data". Its size is cut to the bytes the source holds and down to whole frames.
// The format chunk is not read: a track is 22050 Hz 16-bit stereo PCM by convention.
std::optional<WaveData> FindWaveData(const ReadSource& source);

}  // namespace lirra
