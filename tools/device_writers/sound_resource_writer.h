#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qrvtools {

// Header fields written instead of the true ones, for entries whose header disagrees with
// their data.
struct SoundHeaderOverride {
  std::optional<std::uint32_t> format = std::nullopt;
  std::optional<std::uint32_t> byteSize = std::nullopt;
};

// A raw sound-archive entry: the 12-byte header {u32 0, u32 format, u32 byte size of the data}
// and the PCM of `samples`: signed 16-bit values for formats 0 (stereo, left then right) and 1
// (mono), unsigned bytes 0..255 for formats 2 (stereo) and 3 (mono). Values are truncated to
// the sample width. Throws std::invalid_argument for a format above 3.
std::vector<std::uint8_t> BuildSoundResource(std::uint32_t format,
                                             std::span<const std::int32_t> samples,
                                             const SoundHeaderOverride& header = {});

}  // namespace qrvtools
