#pragma once

#include <cstdint>
#include <optional>

#include "drivers/music/read_source.h"

namespace lirra {

// Frames of a track's loop: it plays to `end` and goes back to `start`.
struct LoopPoints {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// The first 8 bytes of a loop-point file as two u32 little-endian frames. Nothing for a file
// shorter than that, or for points that would not move forward inside the data: start must lie
// below end and end at or below `dataFrames`.
std::optional<LoopPoints> ReadLoopPoints(const ReadSource& source, std::uint64_t dataFrames);

}  // namespace lirra
