#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/core/graphics/bitmap.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"

inline constexpr std::int32_t kWaveColumns = 20;
inline constexpr std::int32_t kWaveRows = 14;
inline constexpr std::int32_t kWaveVertices = kWaveColumns * kWaveRows;
inline constexpr std::int32_t kWaveIndices = 6 * (kWaveColumns - 1) * (kWaveRows - 1);
// The picture layer the mesh is textured from.
inline constexpr std::int32_t kWaveTextureLayer = 2;
inline constexpr std::int32_t kWaveTexturePicture = 0x6005;
inline constexpr std::int32_t kWaveStillPicture = 0x6009;
inline constexpr std::int32_t kWaveSwitchOnMessage = 257;

// Scene effect 8: a texture scrolling with the map whose grid is bent by sine waves, drawn last
// as a 20 x 14 mesh on the 3-D device; without the device the layered chip map shows a still
// picture as its overlay instead. Off until message 257.
class WaveTextureEffect final : public SceneEffect {
 public:
  explicit WaveTextureEffect(const SceneEffectParams& params);

  void Prepare() override;
  void DrawBeforeMap() override;
  void DrawLast() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // Fills the mesh's vertices for the view at map position (scrollX, scrollY) and clock `time`.
  void BuildMesh(std::int32_t scrollX, std::int32_t scrollY, std::uint32_t time);

  bool Ready() const { return ready_.IsReady(); }
  bool Enabled() const { return enabled_; }
  const PrimitiveList& Primitives() const { return primitives_; }
  Bitmap& StillPicture() { return stillPicture_; }

 private:
  std::int32_t uSpeed_;
  std::int32_t vSpeed_;
  std::int32_t xPhaseSpeed_;
  std::int32_t yPhaseSpeed_;
  std::int32_t xFrequency_;
  std::int32_t yFrequency_;
  std::int32_t xAmplitude_;
  std::int32_t yAmplitude_;
  std::int32_t pictureIndex_;
  bool enabled_ = false;
  // Whether the still picture has the form the layered map takes as its overlay.
  bool overlayFits_ = false;
  EffectReady ready_;
  PrimitiveList primitives_{};
  Bitmap stillPicture_;
};
