#pragma once

#include <cstdint>
#include <vector>

#include "host/export.h"

namespace host {

// Pixel formats of the virtual display and of 16-bit frames.
enum class PixelFormat { kRgb565, kRgb555, kXrgb8888 };

struct ChannelMasks {
  std::uint32_t red;
  std::uint32_t green;
  std::uint32_t blue;
};

QRV_HOST_API ChannelMasks FormatMasks(PixelFormat format);
QRV_HOST_API int FormatBitsPerPixel(PixelFormat format);

// The display format the game sees. A real desktop is 24 or 32 bits, but the window shows
// 16-bit frames through a texture of the game's own format, so the host reports a virtual
// display: QRV_DISPLAY_FORMAT = RGB565 (default), RGB555 or XRGB8888. Read at each call; any
// other value counts as the default, with one warning on stderr.
QRV_HOST_API PixelFormat DisplayFormat();
// Bits per pixel of DisplayFormat(): 16, 16 or 32.
QRV_HOST_API int DesktopBitsPerPixel();

// The full-screen modes the virtual display offers, read from QRV_DISPLAY_FORMAT at each call:
// 640x480 in the display's own format, and a 32-bit display also offers 640x480 RGB565 (a
// 16-bit full-screen mode, as 32-bit desktops did).
struct DisplayMode {
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::kRgb565;
};
QRV_HOST_API std::vector<DisplayMode> VirtualDisplayModes();

}  // namespace host
