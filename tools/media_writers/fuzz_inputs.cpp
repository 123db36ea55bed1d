/*
 * Packs one options byte, an eight-byte loop-point field and a WAV file into a single buffer, and
 * splits such a buffer back into views that point into the caller's bytes.
 */
#include "tools/media_writers/fuzz_inputs.h"

#include <algorithm>

namespace qrvtools {

std::vector<std::uint8_t> BuildWaveTrackFuzzInput(std::uint8_t options,
                                                  std::span<const std::uint8_t> loopPoints,
                                                  std::span<const std::uint8_t> wave) {
  std::vector<std::uint8_t> input(9 + wave.size(), 0);
  input[0] = options;
  // Fewer than eight loop-point bytes leave zeros behind them; bytes past the eighth are dropped.
  std::copy_n(loopPoints.begin(), std::min<std::size_t>(loopPoints.size(), 8), input.begin() + 1);
  std::copy(wave.begin(), wave.end(), input.begin() + 9);
  return input;
}

bool SplitWaveTrackFuzzInput(std::span<const std::uint8_t> data, WaveTrackFuzzInput* out) {
  if (data.size() < 9) return false;
  out->options = data[0];
  out->loopPoints = data.subspan(1, 8);
  out->wave = data.subspan(9);
  return true;
}

}  // namespace qrvtools
