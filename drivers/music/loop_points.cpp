/*
 * Decodes a loop-point file and rejects points that could not serve as a loop, so callers can use
 * a returned pair without checking it again.
 */
#include "drivers/music/loop_points.h"

namespace lirra {

std::optional<LoopPoints> ReadLoopPoints(const ReadSource& source, std::uint64_t dataFrames) {
  std::uint8_t bytes[8];
  if (source.Size() < 8 || source.ReadAt(0, bytes, 8) != 8) return std::nullopt;
  const auto le32 = [&bytes](int at) {
    return bytes[at] | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
  };
  const LoopPoints points{le32(0), le32(4)};
  // With 1000 data frames, 200 and 1000 pass, while 200 and 1001 do not.
  if (points.start >= points.end || points.end > dataFrames) return std::nullopt;
  return points;
}

}  // namespace lirra
