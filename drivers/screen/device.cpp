// The device entry points every build shares: the window handle, the display mode, and the
// conversions between the stored RGB555 pixels and the screen format.

#include "drivers/screen/build_config.h"
#include "drivers/screen/mode/core_mode.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/screen_record.h"

namespace screen {

template <class Layout>
WindowHandle GetHWnd(ScreenRecord* screen) {
  return screen->hWnd;
}

template <class Layout>
bool IsFullScreen() {
  return qrv_screen_core_mode != 0;
}

template <class Layout>
void ConvertPixel(ScreenRecord* screen, std::uint16_t* pixels, std::int32_t count) {
  // The shifts are read once, not for every pixel (a pixel's store could change them as far as
  // the compiler knows); the same below.
  const std::int32_t red = screen->redShift;
  const std::int32_t green = screen->greenShift;
  const std::int32_t blue = screen->blueShift;
  for (std::int32_t i = 0; i < count; ++i) {
    const unsigned p = pixels[i];
    pixels[i] = static_cast<std::uint16_t>(((p >> 10) & 31) << red | ((p >> 5) & 31) << green |
                                           (p & 31) << blue);
  }
}

template <class Layout>
void RestorePixel(ScreenRecord* screen, std::uint16_t* pixels, std::int32_t count) {
  const std::int32_t red = screen->redShift;
  const std::int32_t green = screen->greenShift;
  const std::int32_t blue = screen->blueShift;
  for (std::int32_t i = 0; i < count; ++i) {
    const unsigned p = pixels[i];
    pixels[i] = static_cast<std::uint16_t>(((p >> red) & 31) << 10 | ((p >> green) & 31) << 5 |
                                           ((p >> blue) & 31));
  }
}

QRV_SCREEN_INSTANTIATE(GetHWnd)
QRV_SCREEN_INSTANTIATE(IsFullScreen)
QRV_SCREEN_INSTANTIATE(ConvertPixel)
QRV_SCREEN_INSTANTIATE(RestorePixel)

}  // namespace screen
