#pragma once

#include <cstdint>
#include <map>

#include "drivers/contracts/screen_records.h"
#include "tests/support/pixel_model.h"

// Reference model of the 3-D device, one pixel at a time. It shares no code with the device:
// for every pixel of the view port and every triangle in list order it runs the plain edge test
// and evaluates each attribute plane directly at the pixel, without spans, stepping or SIMD.
//
// Readings the model takes where the rules leave a choice (the device must agree):
// - Corners snap to 1/16 pixel as floor (v * 16 + 0.5) in double precision.
// - A colour plane with corner bytes c0, c1, c2 has per-pixel gradients
//   gx = floor (((c1 - c0) (Y2 - Y0) - (c2 - c0) (Y1 - Y0)) * 16 * 65536 / area) and gy likewise
//   (area: twice the signed area in 1/256 pixel units); its value at pixel (x, y) is
//   (c0 << 16) + floor ((gx (16 x - X0) + gy (16 y - Y0)) / 16), and the byte is that >> 16,
//   held to 0..255.
// - u and v enter the same planes as texel positions with 8 fraction bits,
//   floor ((u - floor (u0)) * 65536 + 0.5); the plane value >> 16 is the texel position.
// - Line colours and texture positions step from the start end by
//   ((end - start) << 16) / length (truncating) per pixel along the long axis.
// - The filter is the magnification state (17); any value but 2 is nearest. A texture blend
//   other than 4 is modulate. The blend factors are checked only while blending is on.
// - Primitive types other than 2, 3 and 4 draw nothing and fail.

namespace device3d_model {

inline constexpr std::uint32_t kStateTextureHandle = 1;
inline constexpr std::uint32_t kStateShadeMode = 9;
inline constexpr std::uint32_t kStateTextureMag = 17;
inline constexpr std::uint32_t kStateTextureMin = 18;
inline constexpr std::uint32_t kStateSourceBlend = 19;
inline constexpr std::uint32_t kStateDestBlend = 20;
inline constexpr std::uint32_t kStateTextureMapBlend = 21;
inline constexpr std::uint32_t kStateCullMode = 22;
inline constexpr std::uint32_t kStateDithering = 26;
inline constexpr std::uint32_t kStateAlphaBlendEnable = 27;

inline constexpr int kLineList = 2;
inline constexpr int kLineStrip = 3;
inline constexpr int kTriangleList = 4;

// 256 x 256 texels, A1R5G5B5 or A4R4G4B4.
struct Texture {
  const std::uint16_t* texels = nullptr;
  bool argb4444 = false;
};

struct Target {
  std::uint16_t* pixels = nullptr;
  int pitch = 0;  // in pixels
  int width = 0;
  int height = 0;
  pixel_model::Layout layout = pixel_model::Layout::kRgb565;
  RECT viewport{};  // right and bottom exclusive
};

class Device3DModel {
 public:
  Device3DModel();

  // Makes `handle` name `texture`; handle 0 always means no texture.
  void BindHandle(std::uint32_t handle, Texture texture) { textures_[handle] = texture; }
  void ForgetHandle(std::uint32_t handle) { textures_.erase(handle); }
  void SetRenderState(std::uint32_t state, std::uint32_t value) { states_[state] = value; }
  std::uint32_t RenderState(std::uint32_t state) const;

  // 0 when drawn; non-zero (nothing drawn) for an unknown texture handle, a blend factor outside
  // 1..10, an unknown primitive type or a missing array. Negative counts draw nothing.
  int DrawPrimitive(const Target& target, int type, const D3DTLVERTEX* vertices, int count);
  int DrawIndexedPrimitive(const Target& target, int type, const D3DTLVERTEX* vertices,
                           int vertexCount, const std::uint16_t* indices, int indexCount);

 private:
  int Draw(const Target& target, int type, const D3DTLVERTEX* vertices, int vertexCount,
           const std::uint16_t* indices, int indexCount, bool indexed);

  std::map<std::uint32_t, std::uint32_t> states_;
  std::map<std::uint32_t, Texture> textures_;
};

}  // namespace device3d_model
