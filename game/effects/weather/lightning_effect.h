#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/kept_chips.h"
#include "game/effects/base/scene_effect.h"

class ChipSet;

// Scene effect 5, drawn in the last pass. Mode 0: jagged bolts striking a map point from 320
// pixels above, reshaped every four frames and fading in one after another. Mode 1: a sprite at
// the point that fades in, then a ring of vertical light beams growing out of it. Scripts move
// it through numbered stages with message 256; message 1 recolours it.
//
// Parameters: p0 mode, p1 the address of message 256, p2 and p3 the map cell of the point,
// p4 the number of bolts or beams.
class LightningEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kBoltMode = 0;
  static constexpr std::int32_t kPillarMode = 1;
  static constexpr std::int32_t kStageMessage = 256;
  static constexpr std::int32_t kPillarChips = 0x6002;
  static constexpr std::int32_t kBoltVertices = 48;
  static constexpr std::int32_t kBeamVertices = 6;
  // Line colours 0xAARRGGBB: outer, centre, outer.
  static constexpr std::uint32_t kBoltColours[3] = {0x00B1FF00u, 0x00FFFFE6u, 0x00B1FF00u};
  static constexpr std::uint32_t kPillarColours[3] = {0xFF82C840u, 0xFFFFFFE6u, 0xFF82C840u};

  explicit LightningEffect(const SceneEffectParams& params);

  void Start() override;
  void Prepare() override;
  void DrawLast() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // The bolts about screen point (x, y) with fade a, into the vertex array.
  void BuildBolts(std::int32_t x, std::int32_t y, std::int32_t a);

  // A line colour recoloured by a tint word 0x00RRGGBB (components 0..31): each channel is the
  // tint's share of the colour's brightest channel; the alpha stays.
  static std::uint32_t TintColour(std::uint32_t colour, std::uint32_t tint);

  bool Ready() const { return ready_.IsReady(); }
  std::int32_t Mode() const { return mode_; }
  std::int32_t Id() const { return id_; }
  std::int32_t PointX() const { return x_; }
  std::int32_t PointY() const { return y_; }
  std::int32_t Count() const { return count_; }
  std::int32_t Stage() const { return stage_; }
  std::uint32_t StageStart() const { return stageStart_; }
  std::uint32_t Colour(int j) const { return colours_[j]; }
  const PrimitiveList& List() const { return list_; }
  // -1 when the chip set is borrowed or there is none.
  std::int32_t ChipFile() const { return chipFile_; }
  ChipSet* Chips() const { return chips_; }

 private:
  void RebuildChips();
  void DrawPillar(std::int32_t x, std::int32_t y, std::uint32_t elapsed, bool use3D);
  void DrawSprite(std::int32_t x, std::int32_t y, std::uint32_t elapsed, std::uint32_t level);

  std::int32_t mode_;
  std::int32_t id_;
  std::int32_t x_;
  std::int32_t y_;
  std::int32_t count_;
  std::int32_t stage_ = 0;
  // The colours drawn (tinted) and the ones the mode starts with, which every tint starts from.
  std::uint32_t colours_[3] = {};
  std::uint32_t baseColours_[3] = {};
  PrimitiveList list_{0, 1, 1, -1, 0, 0, 2, 1, nullptr, nullptr};
  std::uint32_t stageStart_ = 0;
  std::int32_t chipFile_ = -1;
  ChipSet* chips_ = nullptr;
  // The chips as loaded: every tint rebuilds the drawn chips from them.
  KeptChips kept_;
  bool tinted_ = false;
  std::uint32_t tint_ = 0;
  bool prepared_ = false;
  EffectReady ready_;
};
