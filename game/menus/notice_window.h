#pragma once

#include <cstdint>

#include "game/menus/framed_window.h"

// A modal framed box showing one text until the player dismisses it.
class NoticeWindow final : public FramedWindow {
 public:
  // x or y negative: centred in the layer; else the text's box at (x, y) in layer pixels.
  NoticeWindow(const char* text, bool closable, std::int32_t x, std::int32_t y)
      : FramedWindow(-1), closable_(closable), text_(text), x_(x), y_(y) {}

  // A nonzero sound replaces the close sound.
  void SetCloseSound(std::int32_t sound);
  void Open() override;
  void Close() override;
  void Layout() override;
  void FocusTick() override;
  // The text shown; tests read which notice is up.
  const char* text() const { return text_; }

 private:
  bool closable_;
  const char* text_;
  std::int32_t panel_ = -1;
  std::int32_t x_;
  std::int32_t y_;
  std::int32_t closeSound_ = 0x7000;
};

// Shows the text centred in a notice and returns when the player dismissed it. openSound 0
// plays the decide sound; closeSound 0 keeps it. The world stands still meanwhile.
void ShowNotice(const char* text, bool snapshot, std::int32_t openSound, std::int32_t closeSound);
