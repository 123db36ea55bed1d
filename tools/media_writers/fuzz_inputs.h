#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The input of the wave_track fuzz target, shared by the target and its seed writer so that
// both read the bytes the same way.

namespace qrvtools {

// Fade times a fuzz input chooses from, 0 ms included.
inline constexpr std::array<std::int32_t, 16> kWaveFuzzFadeMs = {
    0, 1, 5, 46, 100, 186, 250, 500, 1000, 2000, 2972, 5000, 10000, 65535, 97392, -5};

// wave_track: byte 0 the options, bytes 1..8 the loop-point file, the rest the WAV file.
struct WaveTrackFuzzInput {
  static constexpr std::uint8_t kHasLoopPoints = 1;
  static constexpr std::uint8_t kPlayOnce = 2;
  static constexpr std::uint8_t kFadeOut = 4;
  static constexpr std::uint8_t kFadeIn = 8;
  std::uint8_t options = 0;  // the flags above; bits 4..7 index kWaveFuzzFadeMs
  std::span<const std::uint8_t> loopPoints;
  std::span<const std::uint8_t> wave;

  std::int32_t FadeMs() const { return kWaveFuzzFadeMs[options >> 4]; }
};
std::vector<std::uint8_t> BuildWaveTrackFuzzInput(std::uint8_t options,
                                                  std::span<const std::uint8_t> loopPoints,
                                                  std::span<const std::uint8_t> wave);
// Inputs shorter than the 9-byte head give nothing.
bool SplitWaveTrackFuzzInput(std::span<const std::uint8_t> data, WaveTrackFuzzInput* out);

}  // namespace qrvtools
