#pragma once

#include <cstdint>
#include <functional>

#include "host/display.h"
#include "host/export.h"

namespace host {

// Every frame a window is handed (ShowFrame) is recorded: the observer, when one is set, sees
// it, and when QRV_FRAME_DUMP_DIR names a folder the frame is also written there as
// frame-NNNNNN.ppm (binary P6, channels widened by bit replication), NNNNNN its sequence
// number. Whole-game checks compare frames through this.
struct Frame {
  const std::uint16_t* pixels = nullptr;  // width x height, pitch = width
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::kRgb565;
  std::uint64_t sequence = 0;  // 1 for the first frame of the process
};

using FrameObserver = std::function<void(const Frame&)>;

// Installs an observer (an empty function removes it); returns the previous one. The observer
// runs on the thread that handed the frame over, one frame at a time; it must not install
// observers itself.
QRV_HOST_API FrameObserver SetFrameObserver(FrameObserver observer);
// Test hook: the next frame gets sequence number 1 again.
QRV_HOST_API void ResetFrameSequence();

// Widens a 16-bit pixel to 8-bit channels by bit replication.
QRV_HOST_API void ExpandPixel(std::uint16_t pixel, PixelFormat format, std::uint8_t& red,
                              std::uint8_t& green, std::uint8_t& blue);

namespace detail {
void RecordFrame(const std::uint16_t* pixels, int width, int height, PixelFormat format);
}

}  // namespace host
