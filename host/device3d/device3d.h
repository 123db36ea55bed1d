#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/export.h"

// The 3-D device: a CPU rasteriser of transformed triangle and line lists into a 16-bit target,
// with four kinds of fixed-function state (shade, cull, texture, blend). The screen libraries
// reach it only through this interface, so tests can put a device of their own in its place.

namespace host {

// A transformed and lit vertex, laid out like the driver contract's vertex record (host/ cannot
// include the contracts), so a contract vertex array is passed as it is.
struct DeviceVertex {
  float sx;
  float sy;
  float sz;
  float rhw;
  std::uint32_t color;  // alpha, red, green, blue from the top byte down
  std::uint32_t specular;
  float tu;
  float tv;
};
static_assert(sizeof(DeviceVertex) == 32);
static_assert(offsetof(DeviceVertex, color) == 16);
static_assert(offsetof(DeviceVertex, tu) == 24);

enum class DeviceLayout { kRgb565, kRgb555 };

// Where a draw call writes: the caller's current back surface.
struct DeviceTarget {
  std::uint16_t* pixels = nullptr;
  int pitch = 0;  // in pixels
  int width = 0;
  int height = 0;
  DeviceLayout layout = DeviceLayout::kRgb565;
};

struct DeviceRect {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

// The view port must lie inside a target of this size.
inline constexpr int kDeviceTargetWidth = 640;
inline constexpr int kDeviceTargetHeight = 480;

// Every texture is 256 x 256 texels of 16 bits; a row is 256 texels.
inline constexpr int kTextureSize = 256;

inline constexpr std::uint32_t kFormatAlphaPixels = 0x1;
inline constexpr std::uint32_t kFormatRgb = 0x40;

// One texture format the device offers.
struct TextureFormat {
  bool hasPixelFormat = true;  // a listed format without a pixel description is passed over
  std::uint32_t flags = 0;
  std::uint32_t bitCount = 0;
  std::uint32_t redMask = 0;
  std::uint32_t greenMask = 0;
  std::uint32_t blueMask = 0;
  std::uint32_t alphaMask = 0;
  bool operator==(const TextureFormat&) const = default;
};

// A texture the device knows: a format and the caller's texel memory.
struct TextureSlot;

enum class PrimitiveType : std::uint32_t { kLineList = 2, kLineStrip = 3, kTriangleList = 4 };

// Render states the device reads, with the numbering the screen driver's lists use.
inline constexpr std::uint32_t kStateTextureHandle = 1;
inline constexpr std::uint32_t kStateShadeMode = 9;
inline constexpr std::uint32_t kStateTextureMag = 17;
inline constexpr std::uint32_t kStateTextureMin = 18;
inline constexpr std::uint32_t kStateSourceBlend = 19;
inline constexpr std::uint32_t kStateDestBlend = 20;
inline constexpr std::uint32_t kStateTextureMapBlend = 21;
inline constexpr std::uint32_t kStateCullMode = 22;
inline constexpr std::uint32_t kStateDither = 26;
inline constexpr std::uint32_t kStateAlphaBlendEnable = 27;

// Draw results: 0 is success, anything else an error the caller hands on unchanged.
using DeviceResult = std::int32_t;
inline constexpr DeviceResult kDeviceOk = 0;
inline constexpr DeviceResult kDeviceBadParams = -1;       // unknown type, null arrays, no target
inline constexpr DeviceResult kDeviceTextureLost = -2;     // the bound handle is stale or unknown
inline constexpr DeviceResult kDeviceBadBlendFactor = -3;  // a blend factor outside 1..10

class QRV_HOST_API Device3D {
 public:
  virtual ~Device3D() = default;

  // The texture formats offered, in the order they are reported.
  virtual std::vector<TextureFormat> TextureFormats() const = 0;
  // A texture of `format` over `texels` (256 x 256, owned by the caller, who keeps it alive
  // while the device may draw with it). Null when refused. The slot lives as long as the device.
  virtual TextureSlot* CreateTexture(const TextureFormat& format, std::uint16_t* texels) = 0;
  // A new non-zero handle for the slot; the slot's previous handle becomes stale. 0 when refused.
  virtual std::uint32_t TextureHandle(TextureSlot* slot) = 0;
  // A surface loss: every handle given out becomes stale until TextureHandle renews it.
  virtual void LoseTextures() = 0;
  // The clip rectangle of every draw; refused when empty or not inside 640 x 480.
  virtual bool SetViewport(const DeviceRect& rect) = 0;
  virtual void BeginScene() = 0;
  virtual void EndScene() = 0;
  virtual void SetRenderState(std::uint32_t state, std::uint32_t value) = 0;
  // Triangle lists take vertices three by three; line lists two by two; strips join them.
  virtual DeviceResult DrawPrimitive(const DeviceTarget& target, PrimitiveType type,
                                     const DeviceVertex* vertices, std::int32_t count) = 0;
  // As DrawPrimitive, the vertices named by `indices`; an entry >= vertexCount drops its primitive.
  virtual DeviceResult DrawIndexedPrimitive(const DeviceTarget& target, PrimitiveType type,
                                            const DeviceVertex* vertices, std::int32_t vertexCount,
                                            const std::uint16_t* indices,
                                            std::int32_t indexCount) = 0;
};

using Device3DFactory = std::function<std::unique_ptr<Device3D>()>;

// The device the screen libraries use: the CPU device, or what a test's factory makes (null
// from the factory means there is no device).
QRV_HOST_API std::unique_ptr<Device3D> CreateDevice3D();
// Installs a factory for CreateDevice3D (an empty one puts the CPU device back); returns the
// previous one.
QRV_HOST_API Device3DFactory SetDevice3DFactoryForTests(Device3DFactory factory);

}  // namespace host
