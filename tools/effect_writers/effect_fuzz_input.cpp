/*
 * Packs and unpacks the byte strings that choose an effect file kind and carry its body. A tile
 * animation nests a second layout inside that body, so its builder wraps its result with the
 * general one, while its splitter expects the body the general splitter returned. The splitters
 * accept input of any length and return views into it, so the bytes must outlive the result.
 */
#include "tools/effect_writers/effect_fuzz_input.h"

#include <algorithm>
#include <cstddef>

namespace qrvtools {

namespace {

constexpr std::size_t kTileAnimationFields = 2 + 4 * kTileAnimationClockSteps;

// Reads little-endian and stops at the end of the input, leaving the absent high bytes 0: in a
// 3-byte body the first advance gets its low byte only.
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
  // Sized once: GCC 12 at -O3 warns of a bounds fault that is not there when a one-byte vector
  // grows by insert.
  std::vector<std::uint8_t> out(body.size() + 1);
  out[0] = static_cast<std::uint8_t>(kind);
  std::copy(body.begin(), body.end(), out.begin() + 1);
  return out;
}

EffectFuzzInput SplitEffectFuzzInput(std::span<const std::uint8_t> data) {
  if (data.empty()) return {};
  // The modulo maps every byte to a declared kind, so 7 selects kind 2.
  return {static_cast<EffectFileKind>(data[0] % kEffectFileKinds), data.subspan(1)};
}

std::vector<std::uint8_t> BuildTileAnimationFuzzInput(
    std::uint16_t rate, const std::array<std::uint32_t, kTileAnimationClockSteps>& advances,
    std::span<const std::uint8_t> file) {
  std::vector<std::uint8_t> body(kTileAnimationFields + file.size());
  body[0] = static_cast<std::uint8_t>(rate);
  body[1] = static_cast<std::uint8_t>(rate >> 8);
  std::size_t at = 2;
  for (std::uint32_t advance : advances) {
    for (int shift = 0; shift < 32; shift += 8) {
      body[at++] = static_cast<std::uint8_t>(advance >> shift);
    }
  }
  std::copy(file.begin(), file.end(), body.begin() + static_cast<std::ptrdiff_t>(at));
  return BuildEffectFuzzInput(EffectFileKind::kTileAnimation, body);
}

TileAnimationFuzzInput SplitTileAnimationFuzzInput(std::span<const std::uint8_t> body) {
  TileAnimationFuzzInput input;
  input.rate = static_cast<std::uint16_t>(Field(body, 0, 2));
  for (std::size_t i = 0; i < kTileAnimationClockSteps; ++i) {
    input.advances[i] = Field(body, 2 + 4 * i, 4);
  }
  // The fixed fields take 18 bytes. A body no longer than that leaves the file empty, and the
  // check also keeps subspan from an offset past the end, which would be undefined.
  if (body.size() > kTileAnimationFields) input.file = body.subspan(kTileAnimationFields);
  return input;
}

}  // namespace qrvtools
