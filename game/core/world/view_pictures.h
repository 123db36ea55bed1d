#pragma once

#include <cstdint>

#include "game/core/base/arena.h"
#include "game/core/graphics/bitmap.h"

class Game;

// A 512x320 picture of the view in a temporary arena block, freed when it goes.
class ViewPicture {
 public:
  ViewPicture();
  ViewPicture(const ViewPicture&) = delete;
  ViewPicture& operator=(const ViewPicture&) = delete;

  Bitmap bitmap;

 private:
  TempBlock block_;
};

// Grey level n (0..31) in the screen's pixel format.
std::uint16_t GreyLevel(std::int32_t n);
// The view rectangle of the back buffer into the picture.
void CopyView(Bitmap& picture);
// The picture at the view's origin of the back buffer.
void DrawView(const Bitmap& picture);

// How a transition draws the view it brings in.
enum class NewViewKind {
  // TransitionIn and the ripple: camera, then actors; message 3.
  kIn,
  // TransitionCross: actors, then camera, only without a picture view; message 3.
  kCross,
  // TransitionSlide: actors, then camera; caches only without a picture view; no message.
  kFlash,
};
// Draws the new view into the back buffer and copies it into the picture.
void DrawNewView(Game& game, NewViewKind kind, Bitmap& picture);
