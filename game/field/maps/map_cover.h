#pragma once

#include <cstdint>

class Bitmap;
struct DriverMapChip;

// The cover products a map can compute for the sprites drawn over it: cover masks (rows of five
// u16 words, a set bit hiding a sprite pixel) and cover images (80-pixel rows of screen-format
// colours with u8 weights). Only the layered chip map has them; the game's actor, shadow and
// overlay drawing reach them through Map::CoverSource.
class MapCoverSource {
 public:
  MapCoverSource(const MapCoverSource&) = delete;
  MapCoverSource& operator=(const MapCoverSource&) = delete;

  // 64 rows of five words for a pattern at map pixel row y, depth z.
  virtual void DrawCover(std::uint16_t* rows, std::int32_t cellX, std::int32_t y,
                         std::int32_t z) = 0;
  // 16 rows of five words for one cell row (shadow strips).
  virtual void DrawCoverStrip(std::uint16_t* rows, std::int32_t cellX, std::int32_t y,
                              std::int32_t z, std::int32_t step) = 0;
  // Words 0 and 1 of 16 rows for a single chip.
  virtual void DrawCoverSmall(std::uint16_t* rows, std::int32_t cellX, std::int32_t y,
                              std::int32_t z) = 0;
  virtual bool NeedsCover(std::int32_t cellX, std::int32_t y, std::int32_t z) = 0;
  virtual bool NeedsCoverSmall(std::int32_t cellX, std::int32_t y, std::int32_t z) = 0;
  // An 80 x 64 cover image (colours and weights, 80 elements a row).
  virtual void BuildCoverMask(std::uint16_t* colours, std::uint8_t* weights, std::int32_t x,
                              std::int32_t y, std::int32_t z) = 0;
  // An 80 x 16 cover image for one cell row.
  virtual void DrawChipRow(std::uint16_t* colours, std::uint8_t* weights, std::int32_t x,
                           std::int32_t y, std::int32_t z) = 0;

  // The layered map's services for the scene effects and the battle; a source without them
  // answers nothing.
  // 64 rows of five words from the opaque pixels of flagged cells.
  virtual void DrawCoverUpper(std::uint16_t*, std::int32_t, std::int32_t) {}
  // A picture laid over the whole map, or null.
  virtual void SetOverlay(Bitmap*) {}
  virtual DriverMapChip* DriverChips() { return nullptr; }
  virtual std::int32_t DriverChipCount() const { return 0; }
  // The background flag: the map copied colour-keyed so that what lies under it shows.
  virtual void SetTransparentCopy(bool) {}
  virtual bool TransparentCopy() const { return false; }

 protected:
  MapCoverSource() = default;
  ~MapCoverSource() = default;
};
