#pragma once

#include "host/export.h"

namespace host {

// Where a full-screen window shows the game's 4:3 picture: the largest 4:3 rectangle centred
// in the client area, the rest black.
struct FrameRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const FrameRect&) const = default;
};
QRV_HOST_API FrameRect FrameRectFor(int clientWidth, int clientHeight);

}  // namespace host
