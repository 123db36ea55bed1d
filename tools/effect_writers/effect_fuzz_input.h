#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The input of the effect_files fuzz target, shared by the target and the seed writer: a kind
// byte (taken modulo the number of kinds), then the kind's body.

namespace qrvtools {

enum class EffectFileKind : std::uint8_t {
  kTileAnimation = 0,
  kSkyBeamGrid = 1,   // 0x6040
  kSkyGlowChips = 2,  // 0x603F
  kMetaballGlow = 3,  // 0x6046
  kWeatherMask = 4,   // 0x6038 with the palette picture 0x6039
};
inline constexpr int kEffectFileKinds = 5;

struct EffectFuzzInput {
  EffectFileKind kind = EffectFileKind::kTileAnimation;
  std::span<const std::uint8_t> body;
};

std::vector<std::uint8_t> BuildEffectFuzzInput(EffectFileKind kind,
                                               std::span<const std::uint8_t> body);
EffectFuzzInput SplitEffectFuzzInput(std::span<const std::uint8_t> data);

// A tile-animation body: u16 rate (the frames-a-second parameter is 1 + rate mod 15,360), four
// u32 clock advances, then the file. Fields the body lacks read as 0.
inline constexpr std::size_t kTileAnimationClockSteps = 4;
struct TileAnimationFuzzInput {
  std::uint16_t rate = 0;
  std::array<std::uint32_t, kTileAnimationClockSteps> advances{};
  std::span<const std::uint8_t> file;
};

std::vector<std::uint8_t> BuildTileAnimationFuzzInput(
    std::uint16_t rate, const std::array<std::uint32_t, kTileAnimationClockSteps>& advances,
    std::span<const std::uint8_t> file);
TileAnimationFuzzInput SplitTileAnimationFuzzInput(std::span<const std::uint8_t> body);

}  // namespace qrvtools
