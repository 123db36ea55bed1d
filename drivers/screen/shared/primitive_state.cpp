/*
 * Turns a primitive list into nine state and value pairs, reading the record only for its texture
 * handles. The blend pair and flag bit 0 together select one blend row, while flag bit 1 selects
 * the filter on its own. The result is returned by value and nothing is sent to a device here.
 */
#include "drivers/screen/shared/primitive_state.h"

namespace screen {
namespace {

constexpr std::int32_t kBlendZero = 1;
constexpr std::int32_t kBlendOne = 2;
constexpr std::int32_t kBlendSourceAlpha = 5;
constexpr std::int32_t kBlendInverseSourceAlpha = 6;
constexpr std::uint32_t kModulate = 2;
constexpr std::uint32_t kModulateAlpha = 4;
constexpr std::uint32_t kFilterNearest = 1;
constexpr std::uint32_t kFilterLinear = 2;

struct BlendRow {
  std::uint32_t enable;
  std::uint32_t textureMapBlend;
  std::uint32_t source;
  std::uint32_t dest;
};

// The additive pair wins over flag bit 0, and flag bit 0 over any other pair.
BlendRow ChooseBlend(const PrimitiveList& list) {
  // With flags 3 and both factors 2, this row still wins over bit 0, and bit 1 still selects
  // linear filtering.
  if (list.srcBlend == kBlendOne && list.destBlend == kBlendOne) {
    return {1, kModulate, kBlendOne, kBlendOne};
  }
  if ((list.flags & 1) != 0) {
    return {1, kModulateAlpha, kBlendSourceAlpha, kBlendInverseSourceAlpha};
  }
  // Source times one plus target times zero is just the source, so blending is switched off.
  if (list.srcBlend == kBlendOne && list.destBlend == kBlendZero) {
    return {0, kModulate, kBlendOne, kBlendZero};
  }
  // Other pairs pass through unchecked, with blending on.
  return {1, kModulateAlpha, static_cast<std::uint32_t>(list.srcBlend),
          static_cast<std::uint32_t>(list.destBlend)};
}

}  // namespace

PrimitiveState ComputePrimitiveState(const ScreenRecord& screen, const PrimitiveList& list) {
  // The range test guards the array read; index -1 or 4 yields handle 0.
  const std::uint32_t handle =
      list.texture >= 0 && list.texture <= 3 ? screen.textureHandles[list.texture] : 0;
  const BlendRow blend = ChooseBlend(list);
  const std::uint32_t filter = (list.flags & 2) != 0 ? kFilterLinear : kFilterNearest;
  return {{{kRenderShadeMode, static_cast<std::uint32_t>(list.shadeMode)},
           {kRenderCullMode, static_cast<std::uint32_t>(list.cullMode)},
           {kRenderTextureHandle, handle},
           {kRenderAlphaBlendEnable, blend.enable},
           {kRenderTextureMapBlend, blend.textureMapBlend},
           {kRenderSourceBlend, blend.source},
           {kRenderDestBlend, blend.dest},
           {kRenderTextureMag, filter},
           {kRenderTextureMin, filter}}};
}

}  // namespace screen
