#pragma once

#include <array>
#include <cstdint>

#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"

class Game;
class SortedTileMap;

// Scene effect 30: the map's animated base texture (the picture a distorted-tile effect handed
// to the map) laid over the tiles inside an elliptical disc centred on the view, with soft edges.
// Scripts make the disc grow, hold and shrink by setting its stage; the first three actors are
// put again above it so that they stay visible.
class TimedShadeEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kStepMessage = 280;
  static constexpr std::int32_t kQueryMessage = 281;
  static constexpr std::int32_t kSetMessage = 282;
  // Stage 1 grows the disc over this many counter-B units, stage 10 shrinks it over the other.
  static constexpr std::uint32_t kGrowTime = 122'880;
  static constexpr std::uint32_t kShrinkTime = 51'200;
  static constexpr double kFullRadius = 11.0;  // tiles
  static constexpr std::uint16_t kDiscDepth = 512;
  // Corner levels of the window's tiles: one more row and column than the 21 x 33 tiles, so
  // the last tiles' right and bottom corners are computed as the others.
  static constexpr int kGridRows = 22;
  static constexpr int kGridColumns = 34;
  using CornerGrid = std::array<std::array<std::uint8_t, kGridColumns>, kGridRows>;

  // Reads no parameters.
  explicit TimedShadeEffect(const SceneEffectParams& params);

  void Start() override;
  void Prepare() override;
  void DrawAfterActors() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // The disc's radius in tiles for a stage `t` counter-B units after it began; negative for a
  // stage that draws nothing.
  static double Radius(std::int32_t stage, std::uint32_t t);
  // Corner levels 0..128 of a disc of radius r (tiles), 1.5 times wider than high.
  static CornerGrid Corners(double r);

  bool Ready() const { return ready_.IsReady(); }
  std::int32_t Stage() const { return stage_; }
  std::uint32_t StageStart() const { return stageStart_; }

 private:
  void SetStage(std::int32_t stage);
  void PutLeadingActors(Game& game, SortedTileMap& tiles);
  void PutDisc(SortedTileMap& tiles, double r);

  std::int32_t stage_ = 0;
  std::uint32_t stageStart_ = 0;
  EffectReady ready_;
};
