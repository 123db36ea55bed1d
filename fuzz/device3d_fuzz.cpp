// device3d: the input is one draw call for the CPU 3-D device with its view port, render states
// (texture handles live, stale or made up) and raw vertex bit patterns (NaN, infinities and huge
// values among them), indices past the vertices and counts of any sign (see
// qrvtools::ReadDevice3DFuzzInput). It is drawn into a canary-guarded 640x480 target; nothing
// outside the view port the device accepted may change.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "fuzz/canary_target.h"
#include "host/device3d/device3d.h"
#include "host/device3d/raster_path.h"
#include "host/device3d/soft_device3d.h"
#include "tools/fuzz_seeds/device3d_input.h"

namespace {

static_assert(sizeof(host::DeviceVertex) == sizeof(D3DTLVERTEX));

CanaryTarget* target = nullptr;
// Texels with both alpha ends and every colour, so blends and filters meet all their cases.
std::array<std::vector<std::uint16_t>, 4>* texels = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  target = new CanaryTarget;
  texels = new std::array<std::vector<std::uint16_t>, 4>;
  std::uint32_t state = 0x2641;
  for (auto& texture : *texels) {
    texture.resize(host::kTextureSize * host::kTextureSize);
    for (std::uint16_t& texel : texture) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      texel = static_cast<std::uint16_t>(state >> 16);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qrvtools::Device3DFuzzInput;
  const Device3DFuzzInput input = qrvtools::ReadDevice3DFuzzInput(std::span(data, size));

  host::SoftDevice3D device;
  std::uint32_t stale[4] = {};
  std::uint32_t live[4] = {};
  for (int k = 0; k < 4; ++k) {
    const host::TextureFormat format =
        k < 2 ? host::SoftDevice3D::Argb1555() : host::SoftDevice3D::Argb4444();
    host::TextureSlot* slot = device.CreateTexture(format, (*texels)[k].data());
    Require(slot != nullptr);
    stale[k] = device.TextureHandle(slot);
    live[k] = device.TextureHandle(slot);
  }
  const host::DeviceRect asked{input.viewport[0], input.viewport[1], input.viewport[2],
                               input.viewport[3]};
  const bool accepted = device.SetViewport(asked);
  const RECT allowed = accepted ? RECT{asked.left, asked.top, asked.right, asked.bottom}
                                : RECT{0, 0, host::kDeviceTargetWidth, host::kDeviceTargetHeight};
  host::UsePortableDeviceSpansForTests((input.options & Device3DFuzzInput::kPortableSpans) != 0);
  device.BeginScene();
  for (const qrvtools::Device3DFuzzState& s : input.states) {
    std::uint32_t value = s.value;
    if (s.kind == Device3DFuzzInput::kLiveHandle) value = live[s.value & 3];
    if (s.kind == Device3DFuzzInput::kStaleHandle) value = stale[s.value & 3];
    device.SetRenderState(s.state, value);
  }
  if (input.options & Device3DFuzzInput::kLoseTextures) device.LoseTextures();

  // Exact-size copies, so that a read past the arrays is seen by the address sanitizer.
  auto vertices = std::make_unique<host::DeviceVertex[]>(input.vertices.size());
  if (!input.vertices.empty()) {
    std::memcpy(vertices.get(), input.vertices.data(),
                input.vertices.size() * sizeof(host::DeviceVertex));
  }
  auto indices = std::make_unique<std::uint16_t[]>(input.indices.size());
  for (std::size_t k = 0; k < input.indices.size(); ++k) indices[k] = input.indices[k];

  const host::DeviceTarget where{target->Info()->bits, static_cast<int>(target->Info()->pitch),
                                 host::kDeviceTargetWidth, host::kDeviceTargetHeight,
                                 (input.options & Device3DFuzzInput::kRgb555)
                                     ? host::DeviceLayout::kRgb555
                                     : host::DeviceLayout::kRgb565};
  auto draw = [&](std::uint32_t type) {
    const auto primitive = static_cast<host::PrimitiveType>(type);
    if (input.options & Device3DFuzzInput::kIndexed) {
      device.DrawIndexedPrimitive(where, primitive, vertices.get(), input.vertexCount,
                                  indices.get(), input.indexCount);
    } else {
      device.DrawPrimitive(where, primitive, vertices.get(), input.vertexCount);
    }
  };
  draw(input.type);
  if (input.options & Device3DFuzzInput::kEveryType) {
    for (std::uint32_t type : {2u, 3u, 4u}) draw(type);
  }
  device.EndScene();

  target->RequireUnchangedOutside(allowed);
  target->RestoreInside(allowed);
  return 0;
}
