#pragma once

#include <cstdint>

#include "game/menus/window.h"

class Bitmap;

// A window with a frame of 16x16 chips around its outer rectangle and a darkened backdrop:
// opaque windows show a frozen copy of what lay behind them when they opened, translucent
// ones their content over the darkened live scene.
class FramedWindow : public Window {
 public:
  explicit FramedWindow(std::int32_t parentSlot) : Window(parentSlot) {}

  void Open() override;
  void Erase() override;
  void Draw(LockInfo* layer) override;
  void PostDraw1() override { DrawFrame(); }
  void PostDraw2() override { CopyTranslucent(); }

  // Frame style s: chips 8s..8s+7 of the manager's frame chips, around the outer rectangle on
  // the back surface.
  void DrawFrame();
  void CopyTranslucent();
  // The window's own backdrop: the scene and the other windows drawn without it, copied from
  // the back surface into a picture from the arena.
  void CaptureBackdrop();

  bool opaque = true;
  std::int32_t frameStyle = 0;
  Bitmap* backdrop = nullptr;
};
