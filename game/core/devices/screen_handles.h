#pragma once

#include "drivers/contracts/screen_records.h"

// The game's handles of the screen library; each null when absent.
struct ScreenHandleSet {
  ScreenRecord* screen = nullptr;
  // Made when the game thread starts.
  SurfaceHandle* front = nullptr;
  SurfaceHandle* back = nullptr;
  SurfaceHandle* textures[4] = {};
  // The 528x336 view surface and the window layer with its place on the screen.
  SurfaceHandle* view = nullptr;
  SurfaceHandle* layer = nullptr;
  RECT layerRect{};
  MovieRecord* movie = nullptr;
};

extern ScreenHandleSet ScreenHandles;
