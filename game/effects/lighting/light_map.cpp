/*
 * Keeps a grid of darkness values over the view and puts it on screen by one of two routes, chosen
 * by the Direct3D setting. DrawAfterMap aligns the grid to tile corners and adds shaded nodes to
 * the sorted tile map's lists; DrawLast aligns it to the view and draws one triangle mesh whose
 * vertex alpha is the darkness. Both call Update first, which overwrites the grid with the
 * leader's light, adds those of the other actors, then broadcasts a request that other effects
 * answer through AddLight. Prepare must have run before, as it supplies the storage.
 */
#include "game/effects/lighting/light_map.h"

#include <cstdlib>
#include <limits>

#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/actor.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/effects/base/map_guards.h"
#include "game/field/maps/sorted_tile_map.h"

namespace {

// Actors with either bit are not shown and cast no light.
constexpr std::int32_t kUnlitStatus = 0x02 | 0x80;

// Turns darkness into brightness: 0 gives 255, 100 gives 155, 300 gives 0. The limits must come
// before the cast, or -1 would become 256 and wrap to black.
std::uint8_t CornerLevel(std::int32_t value) {
  if (value < 0) return 255;
  if (value > 255) return 0;
  return static_cast<std::uint8_t>(255 - value);
}

// Negative darkness is fully lit; above 255 is held so that it never reaches the colour bits.
std::uint32_t Alpha(std::int32_t value) {
  if (value < 0) return 0;
  if (value > 255) return 255;
  return static_cast<std::uint32_t>(value);
}

// Clearing the low four bits rounds downwards for negative values too: 37 gives 32 and -5 gives
// -16, so the grid stays on tile corners left of or above the map's origin.
std::int32_t FloorTo16(std::int32_t v) { return v & ~15; }

// The intensity factors are given negated; the lowest int has no negation and stands for the
// highest.
std::int32_t NegatedFactor(std::int32_t v) {
  return v == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                       : -v;
}

}  // namespace

// The colour takes the low byte of each of the first three values and leaves its top byte 0, which
// BuildMesh needs for the alpha. With the intensity factors negated, a given 256 becomes -256, so
// a positive spot intensity yields a negative term that takes darkness away.
LightMap::LightMap(const SceneEffectParams& params)
    : colour_(((params.value[0] & 0xFFu) << 16) | ((params.value[1] & 0xFFu) << 8) |
              (params.value[2] & 0xFFu)),
      ambient_(params.value[3]),
      leaderIntensityFactor_(NegatedFactor(params.value[4])),
      leaderRadiusFactor_(params.value[5]),
      actorIntensityFactor_(NegatedFactor(params.value[6])),
      actorRadiusFactor_(params.value[7]) {}

void LightMap::Prepare() {
  // The blocks hold 748 points and 6 x 33 x 21 = 4158 indices. Vertices and indices stay unwritten
  // here; BuildMesh must fill them before the list is drawn.
  auto* vertices = static_cast<D3DTLVERTEX*>(ArenaAlloc(kLightPoints * sizeof(D3DTLVERTEX)));
  auto* indices = static_cast<std::uint16_t*>(ArenaAlloc(kLightMapIndices * sizeof(std::uint16_t)));
  auto* values = static_cast<std::int32_t*>(ArenaAlloc(kLightPoints * sizeof(std::int32_t)));
  auto* halfWidths =
      static_cast<std::int32_t*>(ArenaAlloc(kHalfWidthEntries * sizeof(std::int32_t)));
  FillHalfWidthTable(halfWidths);
  primitives_ = PrimitiveList{0, 2, 1, -1, kLightPoints, kLightMapIndices, 5, 6, vertices, indices};
  grid_ = LightGrid(values, halfWidths);
  grid_.Fill(ambient_);
  // Set last, because Update, AddLight and BuildMesh take readiness to mean that the grid and mesh
  // have storage.
  ready_.Set();
}

void LightMap::Update(std::int32_t originX, std::int32_t originY) {
  if (!Ready()) return;
  Game* game = Game::Instance();
  if (game == nullptr) {
    grid_.Fill(ambient_);
    return;
  }
  // This must come first: it writes the whole grid, so it would wipe out lights added before it.
  // That also clears the previous frame's lights.
  BaseLight(*game, originX, originY);
  ActorLights(*game, originX, originY);
  AskForLights(*game, originX, originY);
}

// Other effects reach this while AskForLights is sending. A light added at another time lasts only
// until the next Update rewrites the grid.
void LightMap::AddLight(std::int32_t x, std::int32_t y, std::int32_t strength,
                        std::int32_t radius) {
  if (!Ready()) return;
  grid_.AddLight(x, y, strength, radius);
}

void LightMap::BaseLight(Game& game, std::int32_t originX, std::int32_t originY) {
  const Actor* leader = actor_math::LoopCount(game.actorCount) > 0 && game.actors != nullptr
                            ? game.actors[0]
                            : nullptr;
  if (leader == nullptr) {
    grid_.Fill(ambient_);
    return;
  }
  // The factors are 8.8, so a radius of 100 with factor 384 gives 150. The 64-bit product cannot
  // overflow before the shift.
  const std::int64_t radius = (std::int64_t{leader->SpotRadius} * leaderRadiusFactor_) >> 8;
  const std::int64_t centre = (std::int64_t{leader->SpotIntensity} * leaderIntensityFactor_) >> 8;
  if ((leader->Status & kUnlitStatus) != 0 || radius == 0 || centre == 0) {
    grid_.Fill(ambient_);
    return;
  }
  // The centre value is the darkness at the middle itself, not an amount taken from the ambient;
  // below 0 it is fully lit.
  grid_.WriteBaseLight(std::int64_t{leader->DispPosX} - originX + 16,
                       std::int64_t{leader->DispPosY} - originY, radius, centre, ambient_);
}

void LightMap::ActorLights(Game& game, std::int32_t originX, std::int32_t originY) {
  const std::int32_t count = actor_math::LoopCount(game.actorCount);
  // Slot 0 is the leader, whose light BaseLight has already written.
  for (std::int32_t i = 1; i < count; ++i) {
    const Actor* actor = game.actors[i];
    if (actor == nullptr || (actor->Status & kUnlitStatus) != 0) continue;
    // The OR is negative if either value is negative and 0 only if both are. One zero still passes
    // here and is stopped below by the test on r or s.
    if ((actor->SpotRadius | actor->SpotIntensity) <= 0) continue;
    if (actor->X == 0 && actor->Y == 0 && actor->Z == 0) continue;
    const std::int64_t r = (std::int64_t{actor->SpotRadius} * actorRadiusFactor_) >> 8;
    if (r <= 0) continue;
    const std::int64_t dx = std::int64_t{actor->DispPosX} - originX;
    const std::int64_t dy = std::int64_t{actor->DispPosY} - originY;
    // Only lights that can reach the view: the half axes about its middle (264, 168).
    const std::int64_t reachX = 3 * r / 2 + kLightViewWidth / 2;
    const std::int64_t reachY = r + kLightViewHeight / 2;
    // With r = 100 the reaches are 414 and 268: a light at dx = 700 lies 436 from the middle and
    // is skipped.
    if (std::llabs(dx - kLightViewWidth / 2) >= reachX) continue;
    if (std::llabs(dy - kLightViewHeight / 2) >= reachY) continue;
    const std::int64_t s = (std::int64_t{actor->SpotIntensity} * actorIntensityFactor_) >> 8;
    // Only terms that brighten are added; a positive one would darken the view.
    if (s < 0) grid_.AddLight(dx, dy, s, r);
  }
}

void LightMap::AskForLights(Game& game, std::int32_t originX, std::int32_t originY) {
  // Request, payload and data live on this stack frame, so a receiver may use them only while the
  // message is being sent.
  LightMapRequest request{this, originX, originY};
  EffectPayload payload(request);
  EffectMessageData data{};
  data.word[1] = originX;
  data.word[2] = originY;
  data.payload = &payload;
  game.SendEffectMessage(kLightMapMessage, data);
}

void LightMap::DrawAfterMap() {
  if (!Ready() || Settings.EnableDirect3D) return;
  Game* game = Game::Instance();
  if (game == nullptr || game->pictureView != nullptr) return;
  SortedTileMap* tiles = SortedTiles(*game);
  if (tiles == nullptr) return;
  // Grid points on tile corners.
  Update(FloorTo16(tiles->scrollX), FloorTo16(tiles->scrollY));
  PutNodes(*tiles);
}

void LightMap::PutNodes(SortedTileMap& tiles) {
  const POINT origin = tiles.ScrollCellOrigin();
  // Each tile reads the points to its right and below, so the grid needs at least one more row and
  // column than there are tiles.
  for (std::int32_t i = 0; i < kTileRows; ++i) {
    for (std::int32_t j = 0; j < kTileColumns; ++j) {
      const std::uint8_t topLeft = CornerLevel(grid_.At(j, i));
      const std::uint8_t topRight = CornerLevel(grid_.At(j + 1, i));
      const std::uint8_t bottomLeft = CornerLevel(grid_.At(j, i + 1));
      const std::uint8_t bottomRight = CornerLevel(grid_.At(j + 1, i + 1));
      // A fully lit tile is left as the map drew it.
      if ((topLeft & topRight & bottomLeft & bottomRight) == 255) continue;
      const std::uint16_t n = tiles.AddNode(
          TileNode::Levels(kLightNodeDepth, topLeft, topRight, bottomLeft, bottomRight));
      // With no node to be had, the remaining tiles go without one for this frame.
      if (n == kNoNode) return;
      // The list heads form a ring that starts at the scroll cell, hence the remainders. The
      // origin must not be negative, since a negative remainder would index before the table.
      TileListHead& head =
          tiles.lists->heads[(origin.y + i) % kTileRows][(origin.x + j) % kTileColumns];
      tiles.InsertNode(head, n, n, false);
    }
  }
}

void LightMap::DrawLast() {
  if (!Ready() || !Settings.EnableDirect3D) return;
  Game* game = Game::Instance();
  if (game == nullptr || game->pictureView != nullptr || game->scene == nullptr) return;
  // The scroll is not rounded here, because the mesh is fixed to the view and not to tiles.
  Update(game->scene->scrollX, game->scene->scrollY);
  BuildMesh();
  ScreenTable.DrawPrimitives(ScreenHandles.screen, &primitives_);
}

void LightMap::BuildMesh() {
  if (!Ready()) return;
  const std::int32_t* values = grid_.Values();
  for (std::int32_t row = 0; row < kLightRows; ++row) {
    for (std::int32_t col = 0; col < kLightColumns; ++col) {
      const std::int32_t t = row * kLightColumns + col;
      primitives_.vertices[t] = D3DTLVERTEX{static_cast<float>(ViewRect.left + 16 * col),
                                            static_cast<float>(ViewRect.top + 16 * row),
                                            kLightMeshDepth,
                                            1.0f,
                                            (Alpha(values[t]) << 24) | colour_,
                                            0,
                                            0.0f,
                                            0.0f};
    }
  }
  // Each quad is cut along the diagonal whose ends differ less, so the shading follows the
  // light; ties go top-left to bottom-right.
  std::uint16_t* out = primitives_.indices;
  for (std::int32_t row = 0; row + 1 < kLightRows; ++row) {
    for (std::int32_t col = 0; col + 1 < kLightColumns; ++col) {
      const std::int32_t t = row * kLightColumns + col;
      // For darkness 0, 100 in the upper row and 100, 200 in the lower, falling is -200 and rising
      // 0, so the cut runs from top right to bottom left.
      const std::int64_t falling = std::int64_t{values[t]} - values[t + kLightColumns + 1];
      const std::int64_t rising = std::int64_t{values[t + 1]} - values[t + kLightColumns];
      const auto v = [t](std::int32_t offset) { return static_cast<std::uint16_t>(t + offset); };
      if (std::llabs(falling) > std::llabs(rising)) {
        // The offsets 34 and 35 are the point below and the one right of it; they must change
        // together with kLightColumns.
        const std::uint16_t quad[6] = {v(0), v(1), v(34), v(1), v(35), v(34)};
        for (std::uint16_t i : quad) *out++ = i;
      } else {
        const std::uint16_t quad[6] = {v(0), v(1), v(35), v(0), v(35), v(34)};
        for (std::uint16_t i : quad) *out++ = i;
      }
    }
  }
}
