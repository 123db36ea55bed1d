#pragma once

#include <cstdint>

#include "game/core/graphics/bitmap.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"
#include "game/effects/base/tile_animation_file.h"

class Game;
class SortedTileMap;

// Scene effect 15: a full-view animation of delta frames. On a sorted tile map the view's
// 32 x 20 tiles show the animation's chips through tile nodes; on the other maps a picture of
// its own is updated and copied over the view. Nothing happens until a script arms it with
// message 269 before the effects are prepared.
class TileAnimationEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kArmMessage = 269;
  static constexpr std::uint32_t kClockUnitsPerSecond = 15'360;

  // Parameter 0 picks the file (0..4), parameter 1 is frames a second (1..15,360); other
  // values leave the effect inert for good.
  explicit TileAnimationEffect(const SceneEffectParams& params);

  void Prepare() override;
  void DrawAfterMap() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  bool Inert() const { return inert_; }
  std::int32_t AnimationFile() const { return fileId_; }
  std::uint32_t Period() const { return period_; }
  bool Armed() const { return armed_; }
  bool TileMode() const { return tileMode_; }
  const TileAnimationCursor& Cursor() const { return cursor_; }
  const Bitmap& Picture() const { return picture_; }
  // The chip tile 0..639 shows in tile mode.
  const std::uint16_t* TileChip(int tile) const { return tiles_[tile]; }

 private:
  void SetUpTiles(std::uint32_t clock);
  void SetUpPicture(std::uint32_t clock);
  void DrawTiles(SortedTileMap& map);
  void DrawPicture();

  std::int32_t fileId_ = 0;
  std::uint32_t period_ = 0;
  bool inert_ = false;
  bool armed_ = false;
  bool loaded_ = false;
  bool tileMode_ = false;
  bool pictureMode_ = false;
  EffectReady ready_;
  TileAnimationFile file_;
  TileAnimationCursor cursor_;
  Bitmap picture_;
  const std::uint16_t* tiles_[TileAnimationFile::kTiles] = {};
  std::uint16_t blankChip_[256] = {};
};
