#pragma once

// The world map's view while its screen runs, as far as the game object draws it.
class WorldMapView {
 public:
  WorldMapView(const WorldMapView&) = delete;
  WorldMapView& operator=(const WorldMapView&) = delete;

  virtual void Draw() = 0;
  virtual void Scroll() = 0;
  virtual void DrawMarks() = 0;

 protected:
  WorldMapView() = default;
  ~WorldMapView() = default;
};
