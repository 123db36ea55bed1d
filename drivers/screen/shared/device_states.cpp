// The 3-D device's texture format search and a list's render states, shared by both layouts.

#include "drivers/screen/shared/device_states.h"

#include "drivers/screen/shared/primitive_state.h"

namespace screen {
namespace {

struct FormatSearch {
  bool found = false;
  host::TextureFormat format;
  std::uint32_t red;
  std::uint32_t green;
  std::uint32_t blue;
  std::uint32_t alpha;
};

// Called for each format the device reports; the walk always goes on, so the last match wins.
void EnumTextureFormatCallback(const host::TextureFormat& format, FormatSearch* search) {
  if (!format.hasPixelFormat) return;
  if ((format.flags & host::kFormatRgb) == 0 || (format.flags & host::kFormatAlphaPixels) == 0) {
    return;
  }
  if (format.bitCount != 16 || format.redMask != search->red || format.greenMask != search->green ||
      format.blueMask != search->blue || format.alphaMask != search->alpha) {
    return;
  }
  search->found = true;
  search->format = format;
}

}  // namespace

bool FindTextureFormat(const ScreenRecord* screen, host::TextureFormat* out, std::uint32_t red,
                       std::uint32_t green, std::uint32_t blue, std::uint32_t alpha) {
  FormatSearch search{false, {}, red, green, blue, alpha};
  for (const host::TextureFormat& format : screen->device->TextureFormats()) {
    EnumTextureFormatCallback(format, &search);
  }
  *out = search.format;
  return search.found;
}

void SetPrimitiveState(ScreenRecord* screen, const PrimitiveList* list) {
  for (const RenderState& state : ComputePrimitiveState(*screen, *list)) {
    screen->device->SetRenderState(state.state, state.value);
  }
}

}  // namespace screen
