#pragma once

#include <cstdint>

#include "game/menus/window.h"

// An unframed child that draws a control-coded text with the text writer; its parent paints
// the background.
class TextPanel final : public Window {
 public:
  // style: the glyph size; lines are style + 4 pixels apart.
  TextPanel(std::int32_t parentSlot, const RECT& rect, std::int32_t style)
      : Window(parentSlot), style_(style), rect_(rect) {}

  void Layout() override;
  void Draw(LockInfo* layer) override;
  // 73 sets the text (a pointer the sender keeps alive, or null).
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;

  const char* Text() const { return text_; }

 private:
  std::int32_t style_;
  RECT rect_;
  const char* text_ = nullptr;
};

// The box a text needs at (x, y): 8 pixels a column of its longest line, 20 a line. Code 1
// ends a line; code 2 and its operand take no room; a byte 0x80..0x9F and the next are two
// columns; any other byte is one. Such a byte right before the terminator ends the text.
RECT MeasureText(const char* text, std::int32_t x, std::int32_t y);

// The rectangle cut to whole rows of h + 4 pixels, the spare height split half above.
RECT FitRectToRows(const RECT& rect, std::int32_t h);
