#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

class Bitmap;
class ChipSet;
class Window;

// The world map screen's view: the 768 x 768 world picture kept in the view surface as a ring of
// 528 x 336 pixels, a cursor moved by keys and mouse, the party's marker and a caption naming the
// nearest town. Mode 2 of the game draws it with Scroll then DrawMarks, a full redraw with Draw.
class WorldMapView {
 public:
  WorldMapView() = default;
  virtual ~WorldMapView() = default;
  WorldMapView(const WorldMapView&) = delete;
  WorldMapView& operator=(const WorldMapView&) = delete;

  // Loads the picture and the marker chips; the cursor at the party's world position.
  void Init();
  // Once a frame: cursor movement by the frame's input, scroll and pointer.
  void Update();
  void ScrollView(std::int32_t x, std::int32_t y, const RECT& bounds);
  virtual void Draw();
  virtual void Scroll();
  virtual void DrawMarks();
  // The record row nearest to the cursor within 10 pixels (Manhattan), else -1.
  std::int32_t NearestTown() const;
  void ShowNearestTown();
  void ShowTownCaption(std::int32_t index);
  void Close() { ShowTownCaption(-1); }

  Bitmap* picture = nullptr;
  ChipSet* marks = nullptr;
  std::int32_t viewX = 0;
  std::int32_t viewY = 0;
  std::int32_t drawnX = 0;
  std::int32_t drawnY = 0;
  std::int32_t cursorX = 0;
  std::int32_t cursorY = 0;
  std::int32_t captionWindow = -1;
  std::int32_t captionTown = -1;

 private:
  // Picture rectangle (x0, y0)-(x1, y1) drawn at its ring places.
  void DrawPictureRect(LockInfo* view, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                       std::int32_t y1);

  Window* caption_ = nullptr;
  // The town's name cut at 16 bytes, kept while its caption shows it.
  char captionName_[17] = {};
};

inline constexpr std::int32_t kWorldPictureFile = 0x1006;
inline constexpr std::int32_t kWorldMarkerFile = 0x1008;
inline constexpr std::int32_t kWorldPictureSize = 768;
