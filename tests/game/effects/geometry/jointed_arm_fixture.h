#pragma once

// The jointed arms on the effect bench: their picture, chips and patterns written by the
// resource writers, and the battle's two messages as game code sends them.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/core/world/game.h"
#include "game/effects/base/effect_message.h"
#include "game/effects/geometry/jointed_arm.h"
#include "tests/support/effect_bench.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/image_writer.h"

namespace armtest {

using Bytes = std::vector<std::uint8_t>;
using Joints = std::array<float, 24>;

inline constexpr std::uint32_t kPictureIndex = 0x1E;
inline constexpr std::uint32_t kChipIndex = 0x42;
inline constexpr std::uint32_t kPatternIndex = 0x43;
inline constexpr std::int32_t kArmType = 18;

// RGB555 of the picture's 16 x 16 block (bx, by): never 0, so every texel is shown.
inline std::uint16_t BlockColour(std::int32_t bx, std::int32_t by) {
  return static_cast<std::uint16_t>((bx + 8) << 10 | (by + 8) << 5 | 21);
}

inline Bytes Picture() {
  qrvtools::ImageResource image;
  image.width = 256;
  image.height = 256;
  image.pixels.resize(256 * 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) image.pixels[y * 256 + x] = BlockColour(x / 16, y / 16);
  }
  return qrvtools::BuildImage(image);
}

// Chip k is filled with colour k + 1.
inline Bytes Chips(int count) {
  std::vector<qrvtools::ChipFields> chips(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    for (auto& row : chips[k].pixels) row.fill(static_cast<std::uint16_t>(k + 1));
    for (auto& row : chips[k].alphas) row.fill(255);
  }
  return qrvtools::BuildChips(chips);
}

// Pattern k shows chip k in its top-left cell only.
inline Bytes Patterns(int count) {
  std::vector<qrvtools::PatternCells> patterns(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    patterns[k].fill(qrvtools::kNoChip);
    patterns[k][0] = static_cast<std::uint16_t>(k);
  }
  return qrvtools::BuildPatterns(patterns);
}

struct ArmBenchOptions {
  std::int32_t sceneKind = 1;
  bool enable3D = false;
  bool rgb565 = true;
  std::int32_t scrollX = 512;
  std::int32_t scrollY = 0;
  int chips = 8;
  int patterns = 16;
};

inline std::unique_ptr<qrvtest::EffectBench> MakeBench(const ArmBenchOptions& o = {}) {
  qrvtest::EffectBenchOptions options;
  options.sceneKind = o.sceneKind;
  options.enable3D = o.enable3D;
  options.rgb565 = o.rgb565;
  options.scrollX = o.scrollX;
  options.scrollY = o.scrollY;
  options.effectEntries[kPictureIndex] = Picture();
  options.effectEntries[kChipIndex] = Chips(o.chips);
  options.effectEntries[kPatternIndex] = Patterns(o.patterns);
  return std::make_unique<qrvtest::EffectBench>(options);
}

inline JointedArmEffect* AddArms(qrvtest::EffectBench& bench) {
  return dynamic_cast<JointedArmEffect*>(bench.AddEffect(kArmType));
}

// Message 9 as the battle sends it: map pixels, open in 1/256.
inline bool SendTargets(Game& game, ArmTargets targets) {
  EffectPayload payload(targets);
  EffectMessageData data{};
  data.payload = &payload;
  return game.SendEffectMessage(kArmTargetsMessage, data);
}

inline ArmTargets Targets(std::int32_t aX, std::int32_t aY, std::int32_t bX, std::int32_t bY) {
  ArmTargets t;
  t.aX = aX;
  t.aY = aY;
  t.bX = bX;
  t.bY = bY;
  t.showA = 1;
  t.showB = 1;
  return t;
}

// Message 10; the answer and whether the broadcast passed on.
inline Joints ReadJoints(Game& game, bool* passed = nullptr) {
  ArmJoints joints;
  for (float& j : joints.joints) j = -12345.0f;
  EffectPayload payload(joints);
  EffectMessageData data{};
  data.payload = &payload;
  const bool result = game.SendEffectMessage(kArmJointsMessage, data);
  if (passed != nullptr) *passed = result;
  Joints out{};
  std::memcpy(out.data(), joints.joints, sizeof joints.joints);
  return out;
}

}  // namespace armtest
