// The 3-D path: its set-up and release, the view port, the textures and the scene bracket.
// Without a 3-D device (enable3D false) every routine takes its no-3-D branch; the game then
// draws its primitives in software.

#include "drivers/screen/direct3d.h"

#include "drivers/screen/build_config.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/shared/surface_store.h"

namespace screen {

template <class Layout>
void Setup3D(ScreenRecord* screen) {
  screen->enable3D = false;
}

template <class Layout>
void Release3D(ScreenRecord* screen) {
  for (ScreenSurface*& texture : screen->textures) {
    FreeSurface(texture);
    texture = nullptr;
  }
}

template <class Layout>
bool GetEnable3D(ScreenRecord* screen) {
  return screen->enable3D;
}

template <class Layout>
bool SetViewPort(ScreenRecord* screen, const RECT* rect) {
  // The software paths clip to the view rectangle, so it is kept also without 3-D.
  screen->viewRect = *rect;
  return false;
}

template <class Layout>
void RestoreTexture(ScreenRecord*) {}

template <class Layout>
void BeginScene(ScreenRecord*) {}

template <class Layout>
void EndScene(ScreenRecord*) {}

template <class Layout>
ScreenResult DrawPrimitives(ScreenRecord*, const PrimitiveList*) {
  return kScreenOk;
}

template void Setup3D<BuildLayout>(ScreenRecord*);
template void Release3D<BuildLayout>(ScreenRecord*);
QRV_SCREEN_INSTANTIATE(GetEnable3D)
QRV_SCREEN_INSTANTIATE(SetViewPort)
QRV_SCREEN_INSTANTIATE(RestoreTexture)
QRV_SCREEN_INSTANTIATE(BeginScene)
QRV_SCREEN_INSTANTIATE(EndScene)
QRV_SCREEN_INSTANTIATE(DrawPrimitives)

}  // namespace screen
