#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "tests/support/pixel_model.h"

// Reference model of the screen library's lines, one pixel at a time, sharing no code with it.

namespace pixel_model {

// One line of colour (screen format) at alpha 0..32 through clip (right and bottom exclusive).
void DrawLine(Layout layout, const LockInfo& target, int x1, int y1, int x2, int y2,
              std::uint16_t colour, int alpha, const RECT& clip);

// The list's lines as the software forms draw them: vertex 2k to 2k + 1, or with `strip` k to
// k + 1, each in its first vertex's colour and alpha.
void DrawLineList(Layout layout, const LockInfo& target, const PrimitiveList& list, bool strip,
                  const RECT& clip);

}  // namespace pixel_model
