#include "game/core/graphics/highlight_rect.h"

HighlightRectCalls HighlightRectLog;

// Stand-in until the line primitives exist: nothing is drawn, the call is only recorded.
void DrawHighlightRect(const RECT* rect, std::uint32_t colour) {
  ++HighlightRectLog.count;
  if (rect != nullptr) HighlightRectLog.lastRect = *rect;
  HighlightRectLog.lastColour = colour;
}
