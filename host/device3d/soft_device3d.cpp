/*
 * Draws on the CPU: it owns the texture slots, keeps the view port and render states between
 * calls, and splits vertex runs into triangles and lines for the raster code. Both public draw
 * calls go through Draw, which checks the input, finds the texture by the handle held in the
 * render states, and clips to view port and target. To draw textured, call CreateTexture, then
 * TextureHandle, then pass that handle to SetRenderState. An observer, when present, also hears of
 * refused view ports and draws.
 */
#include "host/device3d/soft_device3d.h"

#include <algorithm>

#include "host/device3d/device3d_observer.h"
#include "host/device3d/device3d_raster.h"

namespace host {

using device3d_detail::CurrentObserver;

namespace {

bool ValidType(PrimitiveType type) {
  return type == PrimitiveType::kTriangleList || type == PrimitiveType::kLineList ||
         type == PrimitiveType::kLineStrip;
}

bool ValidFactor(std::uint32_t factor) { return factor >= 1 && factor <= 10; }

}  // namespace

SoftDevice3D::SoftDevice3D() = default;
SoftDevice3D::~SoftDevice3D() = default;

TextureFormat SoftDevice3D::Argb1555() {
  return {true, kFormatRgb | kFormatAlphaPixels, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
}

TextureFormat SoftDevice3D::Argb4444() {
  return {true, kFormatRgb | kFormatAlphaPixels, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
}

std::vector<TextureFormat> SoftDevice3D::TextureFormats() const { return {Argb1555(), Argb4444()}; }

// Accepts just the two formats that TextureFormats lists, compared as a whole. The slot keeps the
// caller's texel pointer without copying the texels, so later changes to them show in later draws.
// The slot stays owned by the device.
TextureSlot* SoftDevice3D::CreateTexture(const TextureFormat& format, std::uint16_t* texels) {
  if (texels == nullptr || (format != Argb1555() && format != Argb4444())) {
    return nullptr;
  }
  auto slot = std::make_unique<TextureSlot>();
  slot->format = format;
  slot->texels = texels;
  slots_.push_back(std::move(slot));
  return slots_.back().get();
}

// Each call gives the slot a new handle, so the one it had before stops matching and the caller
// must set the new one as render state. A slot this device does not own gives 0.
std::uint32_t SoftDevice3D::TextureHandle(TextureSlot* slot) {
  auto found = std::find_if(slots_.begin(), slots_.end(),
                            [slot](const auto& owned) { return owned.get() == slot; });
  if (found == slots_.end()) {
    return 0;
  }
  // Handles are never reused, so a stale one can never name another texture.
  slot->handle = nextHandle_++;
  // 0 stands for no texture, so the counter steps over it when it wraps.
  if (nextHandle_ == 0) {
    nextHandle_ = 1;
  }
  return slot->handle;
}

// The slots and their texels stay; just the handles go. A draw whose state still holds an old
// handle then finds no slot and returns kDeviceTextureLost, until TextureHandle is called again
// and its result is set.
void SoftDevice3D::LoseTextures() {
  for (auto& slot : slots_) {
    slot->handle = 0;
  }
}

// Refuses an empty or reversed rectangle and one that leaves the device's target area, keeping the
// previous view port. Right and bottom are exclusive, so they may equal the target's width and
// height.
bool SoftDevice3D::SetViewport(const DeviceRect& rect) {
  const bool accepted = rect.left >= 0 && rect.top >= 0 && rect.left < rect.right &&
                        rect.top < rect.bottom && rect.right <= kDeviceTargetWidth &&
                        rect.bottom <= kDeviceTargetHeight;
  if (accepted) {
    viewport_ = rect;
  }
  if (auto* observer = CurrentObserver()) {
    observer->OnViewport(rect, accepted);
  }
  return accepted;
}

void SoftDevice3D::BeginScene() {
  if (auto* observer = CurrentObserver()) {
    observer->OnBeginScene();
  }
}

void SoftDevice3D::EndScene() {
  if (auto* observer = CurrentObserver()) {
    observer->OnEndScene();
  }
}

void SoftDevice3D::SetRenderState(std::uint32_t state, std::uint32_t value) {
  switch (state) {
    case kStateTextureHandle:
      states_.textureHandle = value;
      break;
    case kStateShadeMode:
      states_.shadeMode = value;
      break;
    case kStateTextureMag:
      states_.textureMag = value;
      break;
    case kStateTextureMin:
      states_.textureMin = value;
      break;
    case kStateSourceBlend:
      states_.sourceBlend = value;
      break;
    case kStateDestBlend:
      states_.destBlend = value;
      break;
    case kStateTextureMapBlend:
      states_.textureMapBlend = value;
      break;
    case kStateCullMode:
      states_.cullMode = value;
      break;
    case kStateDither:
      states_.dither = value;
      break;
    case kStateAlphaBlendEnable:
      states_.alphaBlendEnable = value;
      break;
    default:
      break;
  }
  // The observer also hears of states the switch ignores.
  if (auto* observer = CurrentObserver()) {
    observer->OnRenderState(state, value);
  }
}

DeviceResult SoftDevice3D::DrawPrimitive(const DeviceTarget& target, PrimitiveType type,
                                         const DeviceVertex* vertices, std::int32_t count) {
  const DeviceResult result = Draw(target, type, vertices, count, nullptr, 0, false);
  if (auto* observer = CurrentObserver()) {
    observer->OnDraw(type, count, -1, result);
  }
  return result;
}

DeviceResult SoftDevice3D::DrawIndexedPrimitive(const DeviceTarget& target, PrimitiveType type,
                                                const DeviceVertex* vertices,
                                                std::int32_t vertexCount,
                                                const std::uint16_t* indices,
                                                std::int32_t indexCount) {
  // A negative index count, or a positive one without indices, stays at this result and never
  // reaches Draw. A count of 0 may come with null indices, as Draw then reads none.
  DeviceResult result = kDeviceBadParams;
  if (indexCount == 0 || (indexCount > 0 && indices != nullptr)) {
    result = Draw(target, type, vertices, vertexCount, indices, indexCount, true);
  }
  if (auto* observer = CurrentObserver()) {
    observer->OnDraw(type, vertexCount, indexCount, result);
  }
  return result;
}

DeviceResult SoftDevice3D::Draw(const DeviceTarget& target, PrimitiveType type,
                                const DeviceVertex* vertices, std::int32_t vertexCount,
                                const std::uint16_t* indices, std::int32_t indexCount,
                                bool indexed) {
  // The pitch is compared with the width, so a row may be longer than its visible pixels but not
  // shorter.
  if (!ValidType(type) || vertexCount < 0 || (vertices == nullptr && vertexCount > 0) ||
      target.pixels == nullptr || target.width <= 0 || target.height <= 0 ||
      target.pitch < target.width) {
    return kDeviceBadParams;
  }
  // The blend factors matter only with blending on, so bad ones are accepted by SetRenderState and
  // reported here.
  if (states_.alphaBlendEnable != 0 &&
      (!ValidFactor(states_.sourceBlend) || !ValidFactor(states_.destBlend))) {
    return kDeviceBadBlendFactor;
  }
  device3d_detail::RasterSetup setup;
  // Handle 0 draws untextured. It must not be searched for, since slots without a handle also hold
  // 0.
  if (states_.textureHandle != 0) {
    auto found = std::find_if(slots_.begin(), slots_.end(), [this](const auto& slot) {
      return slot->handle == states_.textureHandle;
    });
    if (found == slots_.end()) {
      return kDeviceTextureLost;
    }
    setup.texture.texels = (*found)->texels;
    setup.texture.argb4444 = (*found)->format == Argb4444();
  }
  setup.target = target;
  setup.states = states_;
  // A target may be smaller than the view port: one from 10 to 50 on a target 32 wide is clipped
  // to 10 to 32. If nothing is left, the draw succeeds without touching a pixel.
  setup.clip = {std::max(viewport_.left, 0), std::max(viewport_.top, 0),
                std::min(viewport_.right, target.width), std::min(viewport_.bottom, target.height)};
  if (setup.clip.left >= setup.clip.right || setup.clip.top >= setup.clip.bottom) {
    return kDeviceOk;
  }

  const std::int32_t count = indexed ? indexCount : vertexCount;
  const auto vertex = [&](std::int32_t i) -> const DeviceVertex* {
    if (!indexed) {
      return &vertices[i];
    }
    // An index at or beyond vertexCount gives null, and the loops below leave out the whole
    // primitive that names it.
    return indices[i] < vertexCount ? &vertices[indices[i]] : nullptr;
  };
  // With 7 vertices the loop runs for i = 0 and 3; at i = 6 the test 8 < 7 fails.
  if (type == PrimitiveType::kTriangleList) {
    // A trailing incomplete triangle is ignored; one naming a missing vertex is skipped.
    for (std::int32_t i = 0; i + 2 < count; i += 3) {
      const DeviceVertex* a = vertex(i);
      const DeviceVertex* b = vertex(i + 1);
      const DeviceVertex* c = vertex(i + 2);
      if (a != nullptr && b != nullptr && c != nullptr) {
        device3d_detail::DrawTriangle(setup, *a, *b, *c);
      }
    }
  } else {
    const std::int32_t step = type == PrimitiveType::kLineList ? 2 : 1;
    for (std::int32_t i = 0; i + 1 < count; i += step) {
      const DeviceVertex* a = vertex(i);
      const DeviceVertex* b = vertex(i + 1);
      if (a != nullptr && b != nullptr) {
        device3d_detail::DrawLine(setup, *a, *b);
      }
    }
  }
  return kDeviceOk;
}

}  // namespace host
