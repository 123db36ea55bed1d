#include "host/volume_law.h"

#include <cmath>

namespace host {

std::int32_t LevelFromVolume(std::int32_t volume) {
  constexpr std::int32_t kSilent = -10000;
  constexpr std::int32_t kUnity = 65536;
  // A volume of 0 or less would take the logarithm of 0 or of a negative number.
  if (volume <= 0) return kSilent;
  if (volume >= kUnity) return 0;
  const double level = 2000.0 * std::log10(static_cast<double>(volume) / kUnity);
  const auto truncated = static_cast<std::int32_t>(level);
  return truncated < kSilent ? kSilent : truncated;
}

}  // namespace host
