// The 3-D path: its set-up and release, the view port, the textures and the scene bracket.
// Without a 3-D device (enable3D false) every routine takes its no-3-D branch; the game then
// draws its primitives in software.

#include "drivers/screen/direct3d.h"

#include <cstddef>
#include <cstdio>

#include "drivers/screen/build_config.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/shared/device_states.h"
#include "drivers/screen/shared/surface_store.h"

namespace screen {
namespace {

constexpr std::uint32_t kTextureSide = host::kTextureSize;
// Lists hand their vertex arrays to the device as they are.
static_assert(sizeof(D3DTLVERTEX) == sizeof(host::DeviceVertex));
static_assert(offsetof(D3DTLVERTEX, color) == offsetof(host::DeviceVertex, color));
static_assert(offsetof(D3DTLVERTEX, tu) == offsetof(host::DeviceVertex, tu));
// A draw the device could not make: the back surface is locked.
constexpr ScreenResult kSurfaceBusy = -4;

// Textures first and first + 1 of `format`, each a plain 256 x 256 surface of the record.
bool CreateTexturePair(ScreenRecord* screen, const host::TextureFormat& format, int first) {
  for (int i = first; i < first + 2; ++i) {
    ScreenSurface* const surface = AllocateSurface(screen, kTextureSide, kTextureSide);
    if (surface == nullptr) return false;
    screen->textures[i] = surface;
    screen->textureSlots[i] = screen->device->CreateTexture(format, surface->pixels);
    if (screen->textureSlots[i] == nullptr) return false;
  }
  return true;
}

template <class Layout>
bool MakeDevice(ScreenRecord* screen) {
  screen->device = host::CreateDevice3D();
  if (!screen->device) return false;
  const RECT whole{0, 0, host::kDeviceTargetWidth, host::kDeviceTargetHeight};
  if (!SetViewPort<Layout>(screen, &whole)) return false;
  host::TextureFormat format;
  if (!FindTextureFormat(screen, &format, 0x7C00, 0x03E0, 0x001F, 0x8000) ||
      !CreateTexturePair(screen, format, 0)) {
    return false;
  }
  return FindTextureFormat(screen, &format, 0x0F00, 0x00F0, 0x000F, 0xF000) &&
         CreateTexturePair(screen, format, 2);
}

host::DeviceVertex Transparent(float x, float y) {
  return host::DeviceVertex{x, y, 1280.0F, 1.0F, 0, 0, 0.0F, 0.0F};
}

}  // namespace

template <class Layout>
bool DeviceTargetOf(ScreenRecord* screen, host::DeviceTarget* out,
                    [[maybe_unused]] const char* call) {
  ScreenSurface* const back = screen->back;
  if (back == nullptr || back->locked) {
#ifndef NDEBUG
    std::fprintf(stderr, "screen: %s while the back surface is locked draws nothing\n", call);
#endif
    return false;
  }
  // The device writes into the back surface as a lock would.
  ++back->changes;
  *out = host::DeviceTarget{back->pixels, static_cast<int>(back->pitch),
                            static_cast<int>(back->width), static_cast<int>(back->height),
                            Layout::kHostFormat == host::PixelFormat::kRgb565
                                ? host::DeviceLayout::kRgb565
                                : host::DeviceLayout::kRgb555};
  return true;
}

template <class Layout>
void Setup3D(ScreenRecord* screen) {
  if (!screen->enable3D) return;
  if (!MakeDevice<Layout>(screen)) {
    screen->enable3D = false;
    return;
  }
  RestoreTexture<Layout>(screen);
}

template <class Layout>
void Release3D(ScreenRecord* screen) {
  for (int i = 0; i < 4; ++i) {
    FreeSurface(screen->textures[i]);
    screen->textures[i] = nullptr;
    screen->textureSlots[i] = nullptr;
  }
  screen->device.reset();
}

template <class Layout>
bool GetEnable3D(ScreenRecord* screen) {
  return screen->enable3D;
}

template <class Layout>
bool SetViewPort(ScreenRecord* screen, const RECT* rect) {
  // The software paths clip to the view rectangle, so it is kept also without 3-D.
  screen->viewRect = *rect;
  if (!screen->enable3D || !screen->device) return false;
  return screen->device->SetViewport(
      host::DeviceRect{rect->left, rect->top, rect->right, rect->bottom});
}

template <class Layout>
void RestoreTexture(ScreenRecord* screen) {
  if (!screen->device) return;
  for (int i = 0; i < 4; ++i) {
    // A texture the device refused has no handle to ask for.
    if (screen->textures[i] == nullptr || screen->textureSlots[i] == nullptr) continue;
    screen->textureHandles[i] = screen->device->TextureHandle(screen->textureSlots[i]);
  }
}

template <class Layout>
void BeginScene(ScreenRecord* screen) {
  if (!screen->enable3D || screen->inScene) return;
  screen->device->BeginScene();
  screen->device->SetRenderState(host::kStateDither, 0);
  screen->inScene = true;
}

template <class Layout>
void EndScene(ScreenRecord* screen) {
  if (!screen->enable3D) return;
  host::Device3D& device = *screen->device;
  if (screen->inScene) {
    device.EndScene();
    screen->inScene = false;
    return;
  }
  // A frame without a 3-D draw still gets one whole scene: an invisible triangle (alpha 0).
  device.BeginScene();
  device.SetRenderState(host::kStateDither, 0);
  device.SetRenderState(host::kStateShadeMode, 1);
  device.SetRenderState(host::kStateCullMode, 1);
  device.SetRenderState(host::kStateTextureHandle, 0);
  device.SetRenderState(host::kStateAlphaBlendEnable, 1);
  device.SetRenderState(host::kStateTextureMapBlend, 4);
  device.SetRenderState(host::kStateSourceBlend, 5);
  device.SetRenderState(host::kStateDestBlend, 6);
  const host::DeviceVertex triangle[3] = {Transparent(270, 190), Transparent(370, 190),
                                          Transparent(270, 290)};
  host::DeviceTarget target;
  if (DeviceTargetOf<Layout>(screen, &target, "EndScene")) {
    device.DrawPrimitive(target, host::PrimitiveType::kTriangleList, triangle, 3);
  }
  device.EndScene();
}

template <class Layout>
ScreenResult DrawPrimitives(ScreenRecord* screen, const PrimitiveList* list) {
  if (!screen->enable3D) return kScreenOk;
  host::DeviceTarget target;
  if (!DeviceTargetOf<Layout>(screen, &target, "DrawPrimitives")) return kSurfaceBusy;
  BeginScene<Layout>(screen);
  SetPrimitiveState(screen, list);
  const auto* vertices = reinterpret_cast<const host::DeviceVertex*>(list->vertices);
  if (list->indices == nullptr) {
    return screen->device->DrawPrimitive(target, host::PrimitiveType::kTriangleList, vertices,
                                         list->vertexCount);
  }
  return screen->device->DrawIndexedPrimitive(target, host::PrimitiveType::kTriangleList, vertices,
                                              list->vertexCount, list->indices, list->indexCount);
}

template void Setup3D<BuildLayout>(ScreenRecord*);
template void Release3D<BuildLayout>(ScreenRecord*);
template bool DeviceTargetOf<BuildLayout>(ScreenRecord*, host::DeviceTarget*, const char*);
QRV_SCREEN_INSTANTIATE(GetEnable3D)
QRV_SCREEN_INSTANTIATE(SetViewPort)
QRV_SCREEN_INSTANTIATE(RestoreTexture)
QRV_SCREEN_INSTANTIATE(BeginScene)
QRV_SCREEN_INSTANTIATE(EndScene)
QRV_SCREEN_INSTANTIATE(DrawPrimitives)

}  // namespace screen
