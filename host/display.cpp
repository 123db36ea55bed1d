/*
 * Turns the virtual display's pixel format, chosen by an environment variable, into channel masks,
 * bit depths and full-screen modes. DisplayFormat alone reads the variable; DesktopBitsPerPixel
 * and VirtualDisplayModes go through it, so a changed value shows in their next call.
 */
#include "host/display.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

ChannelMasks FormatMasks(PixelFormat format) {
  switch (format) {
    case PixelFormat::kRgb565:
      // Green has six bits here (5 to 10) and five in RGB555 (5 to 9), which moves red down by
      // one.
      return {0xF800, 0x07E0, 0x001F};
    case PixelFormat::kRgb555:
      return {0x7C00, 0x03E0, 0x001F};
    case PixelFormat::kXrgb8888:
      break;
  }
  return {0x00FF0000, 0x0000FF00, 0x000000FF};
}

int FormatBitsPerPixel(PixelFormat format) { return format == PixelFormat::kXrgb8888 ? 32 : 16; }

PixelFormat DisplayFormat() {
  static std::atomic<bool> warned{false};
  const char* value = std::getenv("QRV_DISPLAY_FORMAT");
  // An empty value counts as unset and gives no warning; the comparison is case-sensitive.
  if (value == nullptr || *value == '\0' || std::strcmp(value, "RGB565") == 0) {
    return PixelFormat::kRgb565;
  }
  if (std::strcmp(value, "RGB555") == 0) return PixelFormat::kRgb555;
  if (std::strcmp(value, "XRGB8888") == 0) return PixelFormat::kXrgb8888;
  if (!warned.exchange(true)) {
    std::fprintf(stderr, "QRV_DISPLAY_FORMAT=%s is not RGB565, RGB555 or XRGB8888; using RGB565\n",
                 value);
  }
  return PixelFormat::kRgb565;
}

int DesktopBitsPerPixel() { return FormatBitsPerPixel(DisplayFormat()); }

std::vector<DisplayMode> VirtualDisplayModes() {
  const PixelFormat format = DisplayFormat();
  std::vector<DisplayMode> modes{{640, 480, format}};
  if (format == PixelFormat::kXrgb8888) modes.push_back({640, 480, PixelFormat::kRgb565});
  return modes;
}

}  // namespace host
