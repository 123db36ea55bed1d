#pragma once

#include <cstddef>
#include <cstdint>

#include "host/display.h"
#include "host/export.h"

namespace host {

// Widens `count` 16-bit pixels of `format` (kRgb565 or kRgb555) to 0x00RRGGBB, each channel
// by bit replication as ExpandPixel does. On x86-64 eight pixels a step in SSE2, else one at a
// time; neither pointer needs any alignment.
QRV_HOST_API void WidenPixels(const std::uint16_t* from, std::uint32_t* to, std::size_t count,
                              PixelFormat format);

}  // namespace host
