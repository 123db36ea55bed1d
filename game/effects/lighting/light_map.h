#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"
#include "game/effects/lighting/light_grid.h"

class Game;
class SortedTileMap;

inline constexpr std::int32_t kLightMapIndices = 6 * (kLightColumns - 1) * (kLightRows - 1);
// Depth of the light nodes: in front of everything the map and the actors put in a tile.
inline constexpr std::uint16_t kLightNodeDepth = 4225;
inline constexpr float kLightMeshDepth = 1280.0f;

// Scene effect 6: a coloured darkness over the view with lights cut into it about the leader,
// the actors that carry a spot light, and whatever the lit effects add on message 8. The grid is
// rebuilt every frame; with the 3-D device it is drawn last as a Gouraud mesh, without it every
// visible tile gets a light node.
class LightMap final : public SceneEffect {
 public:
  explicit LightMap(const SceneEffectParams& params);

  void Prepare() override;
  void DrawAfterMap() override;
  void DrawLast() override;

  // Builds the grid for a view whose top-left map pixel is (originX, originY), then asks the
  // other effects for their lights.
  void Update(std::int32_t originX, std::int32_t originY);
  // One more light: (x, y) in grid pixels, strength in darkness units (negative brightens),
  // radius the vertical half axis.
  void AddLight(std::int32_t x, std::int32_t y, std::int32_t strength, std::int32_t radius);

  // Fills the device list's vertices and indices from the grid as it stands.
  void BuildMesh();

  bool Ready() const { return ready_.IsReady(); }
  const LightGrid& Grid() const { return grid_; }
  const PrimitiveList& Primitives() const { return primitives_; }
  std::uint32_t Colour() const { return colour_; }

 private:
  void BaseLight(Game& game, std::int32_t originX, std::int32_t originY);
  void ActorLights(Game& game, std::int32_t originX, std::int32_t originY);
  void AskForLights(Game& game, std::int32_t originX, std::int32_t originY);
  void PutNodes(SortedTileMap& tiles);

  std::uint32_t colour_;  // 0x00RRGGBB
  std::int32_t ambient_;
  std::int32_t leaderIntensityFactor_;  // 8.8
  std::int32_t leaderRadiusFactor_;
  std::int32_t actorIntensityFactor_;
  std::int32_t actorRadiusFactor_;
  LightGrid grid_;
  EffectReady ready_;
  PrimitiveList primitives_{};
};

// Answers a light-map message (8) for an effect whose `forEachLight(originX, originY, add)`
// hands each of its lights near the view to `add`: they go into the light map the message
// carries. A script's message 8 carries no light map and adds nothing.
template <class ForEachLight>
void AddRequestedLights(const EffectMessageData& data, ForEachLight&& forEachLight) {
  const LightMapRequest* request = PayloadAs<LightMapRequest>(data);
  if (request == nullptr || request->lightMap == nullptr) return;
  forEachLight(
      request->originX, request->originY,
      [request](std::int32_t x, std::int32_t y, std::int32_t strength, std::int32_t radius) {
        request->lightMap->AddLight(x, y, strength, radius);
      });
}
