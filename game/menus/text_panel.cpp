/*
 * Shows a text inside a parent window and measures text for layout. The text arrives as a pointer
 * in a message and is kept without copying; a new pointer marks the panel dirty, and Draw then
 * writes the text in full with a fresh writer. The two free functions compute boxes and hold no
 * state.
 */
#include "game/menus/text_panel.h"

#include <algorithm>

#include "game/core/text/text_writer.h"
#include "game/menus/window_manager.h"
#include "game/menus/window_messages.h"

void TextPanel::Layout() {
  client = rect_;
  outer = rect_;
}

void TextPanel::Draw(LockInfo* layer) {
  if (text_ == nullptr) return;
  TextWriter writer;
  writer.SetOrigin(client.left, client.top + 2);
  writer.size = style_;
  writer.lineHeight = style_ + 4;
  writer.Draw(layer, text_);
}

std::int32_t TextPanel::OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) {
  if (message != kMsgSetText) return Window::OnMessage(from, message, param);
  const auto* text = reinterpret_cast<const char*>(param);
  // Pointers are compared, not contents: new words in the same buffer cause no redraw.
  if (text != text_) {
    text_ = text;
    WindowManager::Instance()->MarkDirty(Slot());
  }
  return 0;
}

RECT MeasureText(const char* text, std::int32_t x, std::int32_t y) {
  std::int64_t columns = 0;
  std::int64_t widest = 0;
  std::int64_t lines = 1;
  const auto* p = reinterpret_cast<const std::uint8_t*>(text);
  while (p != nullptr && *p != 0) {
    const std::uint8_t b = *p;
    if (b == 1) {
      widest = std::max(widest, columns);
      columns = 0;
      ++lines;
      ++p;
    } else if (b == 2) {
      if (p[1] == 0) break;
      p += 2;
    } else if (b >= 0x80 && b <= 0x9F) {
      if (p[1] == 0) break;
      columns += 2;
      p += 2;
    } else {
      ++columns;
      ++p;
    }
  }
  // The last line has no code 1 after it, so it is counted here.
  widest = std::max(widest, columns);
  return RECT{x, y, static_cast<std::int32_t>(x + 8 * widest),
              static_cast<std::int32_t>(y + 20 * lines)};
}

RECT FitRectToRows(const RECT& rect, std::int32_t h) {
  const std::int32_t row = h + 4;
  const std::int32_t height = rect.bottom - rect.top;
  if (row <= 0 || height <= 0) return rect;
  // For h 16 and a height of 90 the spare is 10: the result starts 5 lower and is 80 high.
  const std::int32_t spare = height % row;
  return RECT{rect.left, rect.top + spare / 2, rect.right, rect.top + spare / 2 + height - spare};
}
