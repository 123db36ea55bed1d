#pragma once

#include <cstdint>

#include "game/menus/framed_window.h"

// The caption with the current place's name near the top of the view: translucent, in the
// manager's default frame style, closing by itself after three seconds of game time, when
// another window takes the focus, or on message 88.
class PlaceNameWindow final : public FramedWindow {
 public:
  // `name` is cut at its NUL or after 16 bytes.
  explicit PlaceNameWindow(const char* name);

  void Open() override;
  void Layout() override;
  void Draw(LockInfo* layer) override;
  void FocusTick() override;
  void OnFocus(bool gained) override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;

  std::uint32_t openedAt = 0;
  char name[17] = {};
};

// Opens the caption of the game state's TownNo; nothing for a number outside the place table
// or when no window slot is free.
void OpenPlaceNameCaption();
