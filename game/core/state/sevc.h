#pragma once

#include <cstdint>

// An ambient sound source: a segment on the map in map pixels, full volume within KeepRange
// of it, silent from ZeroRange on, MaxVolume at full (0..65536).
struct SEVC {
  std::int32_t Channel;
  std::int32_t X0;
  std::int32_t Y0;
  std::int32_t X1;
  std::int32_t Y1;
  std::int32_t KeepRange;
  std::int32_t ZeroRange;
  std::int32_t MaxVolume;
};
static_assert(sizeof(SEVC) == 32);
