#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/core/graphics/sync_rects.h"

// The map object of the current scene, as far as the game object drives it: animation, colour
// changes, caches, the frame draw and the camera. The map classes implement the operations;
// maps live in the arena and are never deleted.
class Map {
 public:
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;

  virtual void AnimateChips() = 0;
  // rgb: 0x00RRGGBB, components 0..31.
  virtual void Tint(std::uint32_t rgb) = 0;
  virtual void ScaleColours(std::int32_t red, std::int32_t green, std::int32_t blue) = 0;
  virtual void ResetCaches() = 0;
  virtual void PrepareFrame() = 0;
  virtual void Refresh() = 0;
  // Draws the actors whose Status masked with statusMask equals statusValue.
  virtual void DrawFrame(std::int32_t statusValue, std::int32_t statusMask) = 0;
  virtual void DrawFrameZoomed(std::int32_t statusValue, std::int32_t statusMask) = 0;
  // The scroll position that centres (x, y) in the view.
  virtual POINT CentreOn(std::int32_t x, std::int32_t y) = 0;
  virtual void UpdateScroll() = 0;

  void SetScroll(std::int32_t x, std::int32_t y) {
    scrollX = x;
    scrollY = y;
  }

  std::int32_t scrollX = 0;
  std::int32_t scrollY = 0;

 protected:
  Map() = default;
  ~Map() = default;
};

// The screen position of map point (x, y) at the scroll position.
inline POINT MapToScreen(std::int32_t x, std::int32_t y, std::int32_t scrollX,
                         std::int32_t scrollY) {
  return POINT{ViewRect.left + x - scrollX, ViewRect.top + y - scrollY};
}
