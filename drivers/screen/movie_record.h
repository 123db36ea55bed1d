#pragma once

#include <cstdint>

#include "drivers/screen/screen_record.h"

namespace host {
class MoviePlayer;
}

// The playing movie: its decoder, the frame surface its pictures are converted into (the
// build's pixel format, zero until the first picture), the record's back surface it is copied
// to, and the frame size.
struct MovieRecord {
  host::MoviePlayer* decoder = nullptr;
  ScreenSurface* frame = nullptr;
  ScreenSurface* back = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
