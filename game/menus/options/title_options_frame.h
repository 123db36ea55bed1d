#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/menus/framed_window.h"

// The title's options dialog: a 256 x 256 frame centred in the window layer around the options
// menu, which fills the frame's client rectangle. The frame itself never takes the focus; the
// pointer stays inside it while it is open and glides back to where it was when it closes.
class TitleOptionsFrame : public FramedWindow {
 public:
  static constexpr std::int32_t kSide = 256;

  TitleOptionsFrame() : FramedWindow(-1) {}

  void Layout() override;
  void Open() override;
  void Close() override;
  // 16 (the menu's cancel key) closes the frame through 18; 18 closes it with the cancel sound.
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;

  std::int32_t menuSlot = -1;
  POINT savedPointer{};
};
