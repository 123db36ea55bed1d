#pragma once

#include <array>
#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "drivers/screen/screen_record.h"

// The render states a primitive list asks of the 3-D device, in the order they are set. They
// are worked out without a device; handing them to one comes with the 3-D device.

namespace screen {

struct RenderState {
  std::uint32_t state;
  std::uint32_t value;
  bool operator==(const RenderState&) const = default;
};

inline constexpr std::uint32_t kRenderTextureHandle = 1;
inline constexpr std::uint32_t kRenderShadeMode = 9;
inline constexpr std::uint32_t kRenderTextureMag = 17;
inline constexpr std::uint32_t kRenderTextureMin = 18;
inline constexpr std::uint32_t kRenderSourceBlend = 19;
inline constexpr std::uint32_t kRenderDestBlend = 20;
inline constexpr std::uint32_t kRenderTextureMapBlend = 21;
inline constexpr std::uint32_t kRenderCullMode = 22;
inline constexpr std::uint32_t kRenderAlphaBlendEnable = 27;

using PrimitiveState = std::array<RenderState, 9>;

// Shade mode, cull mode, texture handle, the blend row (enable, texture-map blend, source,
// destination), then the two filters. A texture index outside 0..3 binds no texture.
PrimitiveState ComputePrimitiveState(const ScreenRecord& screen, const PrimitiveList& list);

}  // namespace screen
