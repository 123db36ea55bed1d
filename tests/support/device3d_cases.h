#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "drivers/contracts/screen_records.h"
#include "tests/support/device3d_model.h"
#include "tests/support/pixel_model.h"

// Draw calls for the 3-D device and its model, as data, so one test can run the same call
// through both and compare the targets: seeded random lists over the state combinations the
// games use, and small fixtures for coverage, clipping, culling, bad input, shading, texture
// wrap and the blends.

namespace device3d_model {

struct DeviceCase {
  std::string name;
  int type = kTriangleList;
  std::vector<D3DTLVERTEX> vertices;
  int vertexCount = 0;
  bool indexed = false;
  std::vector<std::uint16_t> indices;
  int indexCount = 0;
  int texture = -1;  // texture slot 0..3 bound through its handle; -1 none
  // Every state the call depends on but the texture handle, in the order they are set.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> states;
  RECT viewport{0, 0, 640, 480};
};

// A list's state in the device's terms.
struct ListStates {
  std::uint32_t shade = 2;
  std::uint32_t cull = 1;
  std::uint32_t blend = 0;
  std::uint32_t textureBlend = 2;
  std::uint32_t src = 2;
  std::uint32_t dest = 1;
  std::uint32_t filter = 1;
};
std::vector<std::pair<std::uint32_t, std::uint32_t>> StatesOf(const ListStates& s);

// Slots 0 and 1 hold A1R5G5B5 texels, 2 and 3 A4R4G4B4, as the screen libraries make them.
struct TextureSet {
  std::array<std::vector<std::uint16_t>, 4> texels;
  static bool IsArgb4444(int slot) { return slot >= 2; }
};
TextureSet MakeTextures(std::uint32_t seed);

// A 640 x 480 target of noise at `pitch` pixels a row (the words past 640 are never drawn).
struct TargetImage {
  std::vector<std::uint16_t> pixels;
  int pitch = 640;
  pixel_model::Layout layout = pixel_model::Layout::kRgb565;
  Target For(const RECT& viewport);
};
TargetImage NoiseTarget(pixel_model::Layout layout, int pitch, std::uint32_t seed);

// Lists over every combination of shade, cull, texture, filter, flag bit 0 and blend pair.
std::vector<DeviceCase> RandomCases(std::uint32_t seed);
// Rows of fixtures, each named.
std::vector<DeviceCase> SharedEdgeCases();
std::vector<DeviceCase> ViewportCornerCases();
std::vector<DeviceCase> CullCases();
std::vector<DeviceCase> BadInputCases();
DeviceCase GouraudSpanCase();
std::vector<DeviceCase> WrapCases();
std::vector<DeviceCase> TextureBlendCases();
DeviceCase TransparentCase();
std::vector<DeviceCase> AllFixtureCases();

// Draws the case with the model (texture slot n bound to handle n + 1); the call's result.
int DrawWithModel(const DeviceCase& c, const TextureSet& textures, TargetImage& image);

// Whether every pixel outside the view port (and every word past the width) is as before.
bool OutsideUnchanged(const TargetImage& before, const TargetImage& after, const RECT& viewport);

}  // namespace device3d_model
