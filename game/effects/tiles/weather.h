#pragma once

#include <cstdint>

#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/mask_image.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"
#include "game/field/maps/sorted_tile_map.h"

// Scene effect 23: a weather layer over a sorted tile map. Thirty-two falling streaks are drawn
// each frame into a 64 x 64 texture that wraps at its edges and serves the map as its sixteen
// water-base chips; every visible tile gets a node that lays the palette-coloured mask picture
// over it at two scrolling offsets. Other maps get nothing.
class WeatherEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kResetMessage = 3;
  static constexpr std::int32_t kFadeMessage = 11;
  static constexpr std::int32_t kMaskFile = 0x6038;
  static constexpr std::int32_t kPaletteFile = 0x6039;
  static constexpr int kDrops = 32;
  static constexpr int kTrailPoints = 9;
  static constexpr int kTextureSize = 64;
  static constexpr int kChips = 16;
  static constexpr int kPaletteEntries = 512;
  static constexpr int kColours = 32;
  static constexpr std::uint16_t kNodeDepth = 1;

  struct TrailPoint {
    std::int32_t x;
    std::int32_t y;
    std::int32_t intensity;
  };
  struct Drop {
    std::int32_t x0;
    std::int32_t y0;
    std::int32_t depth;  // 8.8 parallax, 64..200
    std::int32_t intensityHigh;
    std::int32_t intensityLow;
    std::int32_t period;             // clock units
    TrailPoint trail[kTrailPoints];  // newest first
  };

  // Reads no parameters.
  explicit WeatherEffect(const SceneEffectParams& params);

  void Prepare() override;
  void DrawBeforeMap() override;
  void DrawAfterActors() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // Every word of the colour table and every texture pixel toward `colour` (RGB555) by
  // `level`: 255 or more gives the colour, 0 or less changes nothing.
  void FadeBuffers(std::uint16_t colour, std::int32_t level);
  // Chip n * 4 + i is the texture's 16 x 16 block at column 16 i, row 16 n.
  void CopyTextureToChips();
  // A line from (x0, y0) to (x1, y1), the shorter way across the wrap, into a 64 x 64 texture:
  // its first point drawn, its last not. Each pixel is brightened by the colour of `table`
  // (two words an entry) at the intensity stepped from z0 toward z1.
  static void DrawWrappedLine(std::uint16_t* texture, std::int32_t x0, std::int32_t y0,
                              std::int32_t z0, std::int32_t x1, std::int32_t y1, std::int32_t z1,
                              const std::uint16_t* table);

  // The palette at frame counter `frameB`: one row of the picture, swept down and back up
  // every 131,072 clock units, with weights from the alpha plane's first row. Entries the
  // picture lacks are clear.
  static void SweepPalette(const Bitmap& source, std::uint32_t frameB,
                           std::uint32_t palette[kPaletteEntries]);

  bool Ready() const { return ready_.IsReady(); }
  const Drop& DropAt(int i) const { return drops_[i]; }
  const std::uint16_t* Texture() const { return texturePixels_; }
  std::uint16_t* MutableTexture() { return texturePixels_; }
  const std::uint16_t* Chips() const { return chips_; }
  // Two words an entry: the colour, then the spare word.
  const std::uint16_t* ColourTable() const { return colourTable_; }
  // Colour in the low half, weight 0..255 above it, as the tile compositor reads tables.
  const std::uint32_t* Palette() const { return palette_; }
  const IndexedImage& MaskTable() const { return maskTable_; }

 private:
  void ResetStreaks(std::int32_t scrollX, std::int32_t scrollY, std::uint32_t frameB);
  void MoveStreaks(std::int32_t scrollX, std::int32_t scrollY, std::uint32_t frameB);
  void DrawStreak(const Drop& drop, std::int32_t scrollX, std::int32_t scrollY);
  void InsertNodes(SortedTileMap& map, std::uint32_t frameB);

  std::int32_t lastScrollX_ = 0;
  std::int32_t lastScrollY_ = 0;
  MaskImage mask_;
  Bitmap paletteSource_;
  IndexedImage maskTable_{};
  std::uint32_t palette_[kPaletteEntries] = {};
  std::uint16_t texturePixels_[kTextureSize * kTextureSize] = {};
  Bitmap texture_;
  std::uint16_t chips_[kChips * 256] = {};
  std::uint16_t colourTable_[2 * kColours] = {};
  Drop drops_[kDrops] = {};
  std::uint32_t lastFrame_ = 0;
  EffectReady ready_;
};
