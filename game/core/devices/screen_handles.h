#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/core/base/constants.h"

// The whole 640x480 screen.
inline constexpr RECT kWholeScreen = {0, 0, kScreenWidth, kScreenHeight};

// The side of the four 3-D textures, and one texel of it in texture coordinates.
inline constexpr std::int32_t kTextureSize = 256;
inline constexpr float kTexel = 1.0f / kTextureSize;

// The side of the scene effects' scratch surface.
inline constexpr std::uint32_t kEffectScratchSide = 64;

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
  // A 64 x 64 surface the scene effects build small pictures in within one pass; the window
  // layer is not theirs to draw on, since windows redraw it only when dirty.
  SurfaceHandle* effectScratch = nullptr;
  MovieRecord* movie = nullptr;
};

extern ScreenHandleSet ScreenHandles;
