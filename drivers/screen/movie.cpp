// Movie playback is not built yet: no movie can be made, and the calls on one fail.

#include "drivers/screen/build_config.h"
#include "drivers/screen/screen_core.h"

namespace screen {

template <class Layout>
MovieRecord* CreateMovie(ScreenRecord*, const char*, bool) {
  return nullptr;
}

template <class Layout>
void ReleaseMovie(MovieRecord*) {}

template <class Layout>
bool StartMovie(MovieRecord*) {
  return false;
}

template <class Layout>
bool StopMovie(MovieRecord*) {
  return false;
}

template <class Layout>
bool RenderMovie(MovieRecord*) {
  return false;
}

template <class Layout>
ScreenResult SetVolumeMovie(MovieRecord*, std::uint32_t) {
  return kScreenFailed;
}

QRV_SCREEN_INSTANTIATE(CreateMovie)
QRV_SCREEN_INSTANTIATE(ReleaseMovie)
QRV_SCREEN_INSTANTIATE(StartMovie)
QRV_SCREEN_INSTANTIATE(StopMovie)
QRV_SCREEN_INSTANTIATE(RenderMovie)
QRV_SCREEN_INSTANTIATE(SetVolumeMovie)

}  // namespace screen
