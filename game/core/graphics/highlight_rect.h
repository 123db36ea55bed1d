#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

// The pulsing highlight of a clicked list row, drawn on the back surface in screen
// coordinates (colour 0x00RRGGBB). Until lines can be drawn it draws nothing; the calls are
// counted so that callers can be checked.
void DrawHighlightRect(const RECT* rect, std::uint32_t colour);

struct HighlightRectCalls {
  std::int32_t count = 0;
  RECT lastRect{};
  std::uint32_t lastColour = 0;
};
extern HighlightRectCalls HighlightRectLog;
