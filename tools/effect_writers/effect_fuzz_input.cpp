#include "tools/effect_writers/effect_fuzz_input.h"

namespace qrvtools {

namespace {

constexpr std::size_t kTileAnimationFields = 2 + 4 * kTileAnimationClockSteps;

std::uint32_t Field(std::span<const std::uint8_t> bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = 0; i < width && at + i < bytes.size(); ++i) {
    value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
  }
  return value;
}

}  // namespace

std::vector<std::uint8_t> BuildEffectFuzzInput(EffectFileKind kind,
                                               std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(kind)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

EffectFuzzInput SplitEffectFuzzInput(std::span<const std::uint8_t> data) {
  if (data.empty()) return {};
  return {static_cast<EffectFileKind>(data[0] % kEffectFileKinds), data.subspan(1)};
}

std::vector<std::uint8_t> BuildTileAnimationFuzzInput(
    std::uint16_t rate, const std::array<std::uint32_t, kTileAnimationClockSteps>& advances,
    std::span<const std::uint8_t> file) {
  std::vector<std::uint8_t> body{static_cast<std::uint8_t>(rate),
                                 static_cast<std::uint8_t>(rate >> 8)};
  for (std::uint32_t advance : advances) {
    for (int shift = 0; shift < 32; shift += 8) {
      body.push_back(static_cast<std::uint8_t>(advance >> shift));
    }
  }
  body.insert(body.end(), file.begin(), file.end());
  return BuildEffectFuzzInput(EffectFileKind::kTileAnimation, body);
}

TileAnimationFuzzInput SplitTileAnimationFuzzInput(std::span<const std::uint8_t> body) {
  TileAnimationFuzzInput input;
  input.rate = static_cast<std::uint16_t>(Field(body, 0, 2));
  for (std::size_t i = 0; i < kTileAnimationClockSteps; ++i) {
    input.advances[i] = Field(body, 2 + 4 * i, 4);
  }
  if (body.size() > kTileAnimationFields) input.file = body.subspan(kTileAnimationFields);
  return input;
}

}  // namespace qrvtools
