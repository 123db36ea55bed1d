/*
 * Declares a device that draws on the CPU and holds its view port and render states as plain
 * members. What one call sets stays in force for later draws until it is set again, while the
 * target is passed anew with each draw.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/device3d/device3d.h"
#include "host/export.h"

namespace host {

struct TextureSlot {
  TextureFormat format;
  // Not owned: the caller must keep the texels alive for as long as the slot may be drawn.
  std::uint16_t* texels = nullptr;
  std::uint32_t handle = 0;  // 0: none given out, or stale after a loss
};

// The render states one draw reads.
struct DeviceStates {
  // 0 makes draws untextured; another value must match a slot's current handle.
  std::uint32_t textureHandle = 0;
  std::uint32_t shadeMode = 2;
  std::uint32_t textureMag = 1;
  std::uint32_t textureMin = 1;
  std::uint32_t sourceBlend = 2;
  std::uint32_t destBlend = 1;
  std::uint32_t textureMapBlend = 4;
  std::uint32_t cullMode = 3;
  std::uint32_t dither = 0;
  std::uint32_t alphaBlendEnable = 0;
};

// The CPU device. Tests derive from it to refuse a step (a format, a texture, the view port).
class QRV_HOST_API SoftDevice3D : public Device3D {
 public:
  SoftDevice3D();
  ~SoftDevice3D() override;

  std::vector<TextureFormat> TextureFormats() const override;
  TextureSlot* CreateTexture(const TextureFormat& format, std::uint16_t* texels) override;
  std::uint32_t TextureHandle(TextureSlot* slot) override;
  void LoseTextures() override;
  bool SetViewport(const DeviceRect& rect) override;
  void BeginScene() override;
  void EndScene() override;
  void SetRenderState(std::uint32_t state, std::uint32_t value) override;
  DeviceResult DrawPrimitive(const DeviceTarget& target, PrimitiveType type,
                             const DeviceVertex* vertices, std::int32_t count) override;
  DeviceResult DrawIndexedPrimitive(const DeviceTarget& target, PrimitiveType type,
                                    const DeviceVertex* vertices, std::int32_t vertexCount,
                                    const std::uint16_t* indices, std::int32_t indexCount) override;

  const DeviceStates& States() const { return states_; }
  const DeviceRect& Viewport() const { return viewport_; }

  // The two A1R5G5B5 and A4R4G4B4 formats the device offers.
  static TextureFormat Argb1555();
  static TextureFormat Argb4444();

 private:
  // The shared body of both draw calls; indices and indexCount are read only when indexed is true.
  DeviceResult Draw(const DeviceTarget& target, PrimitiveType type, const DeviceVertex* vertices,
                    std::int32_t vertexCount, const std::uint16_t* indices, std::int32_t indexCount,
                    bool indexed);

  // Held by pointer so that the slot addresses handed out by CreateTexture stay valid when the
  // vector grows. Slots are not removed before the device goes.
  std::vector<std::unique_ptr<TextureSlot>> slots_;
  std::uint32_t nextHandle_ = 1;
  DeviceRect viewport_{0, 0, kDeviceTargetWidth, kDeviceTargetHeight};
  DeviceStates states_;
};

}  // namespace host
