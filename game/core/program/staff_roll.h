#pragma once

#include <cstdint>

#include "game/core/graphics/bitmap.h"

class Game;

// The credits between the ending's scenes: one tall picture scrolled up through a 384-row
// window with soft top and bottom edges, then held on its last rows.
class StaffRoll {
 public:
  static constexpr std::int32_t kCreditsFile = 0x602C;
  static constexpr std::int32_t kWindowTop = 48;
  static constexpr std::int32_t kWindowRows = 384;
  static constexpr std::int32_t kEdgeRows = 8;
  static constexpr std::uint32_t kScrollMs = 330000;
  static constexpr std::uint32_t kHoldMs = 10000;

  // Loads the credits picture prepared for the screen.
  StaffRoll();

  // Scrolls the picture through in 330 s, holds 10 s, fades out and hides the field.
  void Run(Game& game);
  // One frame of the roll into the back buffer.
  void DrawFrame();

  std::int32_t x = 0;
  std::int32_t y = -kWindowRows;
  Bitmap picture{};

 private:
  void Frame(Game& game);
};
