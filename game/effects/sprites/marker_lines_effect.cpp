/*
 * Draws a fountain at one map marker, either as short lines or as a textured surface, with its
 * motion worked out from the game clock alone. Prepare gives the sparks random directions and
 * phases and then sets the ready flag; until that is set DrawLast does nothing. DrawLast picks the
 * marker, turns it into a screen point and hands that point and the clock to one of the two
 * drawing paths. Both paths take their shape from Radius and Height, so a change to either curve
 * alters both looks.
 */
#include "game/effects/sprites/marker_lines_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_maths.h"
#include "game/field/maps/map.h"
#include "host/random.h"

namespace {

// The steps a spark's line trails behind it.
constexpr std::int32_t kTrail = 16;

// The view's centre relative to its top-left corner, map pixels.
constexpr std::int64_t kCentreX = 256;
constexpr std::int64_t kCentreY = 160;

// A step lasts 64 clock units, so a flight takes 16384. At clock 6400 with phase 200 the sum is
// 300, which the mask turns into step 44.
std::int32_t FlightStep(std::uint32_t clock, std::int32_t phase) {
  return static_cast<std::int32_t>(((clock >> 6) + static_cast<std::uint32_t>(phase)) & 255);
}

}  // namespace

MarkerLinesEffect::MarkerLinesEffect(const SceneEffectParams& params) : group_(params.value[0]) {}

void MarkerLinesEffect::Prepare() {
  // A repeated call must not draw new random numbers, or the sparks would jump.
  if (ready_) return;
  if (Game* game = Game::Instance(); game != nullptr) game->LoadPicture(kPictureLayer, kPicture);
  // Two numbers a spark, in this order: its direction, then its phase.
  for (int i = 0; i < kSparks; ++i) {
    FountainSpark& spark = sparks_[i];
    spark.angle = static_cast<float>(host::NextRandom() * 2 * kPi / 32767);
    // Phases spread over the whole flight keep the fountain steady instead of pulsing.
    spark.phase = host::NextRandom() % 256;
    directionX_[i] = std::cos(spark.angle);
    directionY_[i] = std::sin(spark.angle);
  }
  ready_.Set();
}

std::int32_t MarkerLinesEffect::NearestMarker(std::int32_t group, std::int32_t scrollX,
                                              std::int32_t scrollY) {
  std::int32_t nearest = 0;
  std::int64_t best = -1;
  for (std::int32_t i = 0; i < kMarkerCount; ++i) {
    const FountainMarker& marker = kMarkers[i];
    if (marker.group != group) continue;
    const std::int64_t distance =
        std::llabs(marker.x - (scrollX + kCentreX)) + std::llabs(marker.y - (scrollY + kCentreY));
    // The strict comparison keeps the first marker on ties. For group 0 at scroll (1200, 300) the
    // centre is (1456, 460): entry 0 is 764 away and entry 1 is 324, so entry 1 wins.
    if (best < 0 || distance < best) {
      best = distance;
      nearest = i;
    }
  }
  return nearest;
}

// Blends from a slope of 20 to one of 50, so sparks spread faster as they age: 17.5 pixels at s =
// 0.5, 50 at s = 1.
float MarkerLinesEffect::Radius(float s) { return s * ((1 - s) * 20 + 50 * s); }

// Peaks at about 21.6 pixels near s = 0.43, is back at 0 near s = 0.86 and ends 16 pixels below
// the marker.
float MarkerLinesEffect::Height(float s) { return s * ((1 - s) * 100 - 16 * s); }

// Both branches give 0x80 at step 192, so the fade starts without a jump; step 224 gives 64 and
// step 255 gives 2.
std::uint32_t MarkerLinesEffect::SparkAlpha(std::int32_t g) {
  return g <= 192 ? 0x80u : static_cast<std::uint32_t>(0x80 * (256 - g) / 64);
}

// Writes two vertices a spark, so `out` must have room for kLineVertices.
void MarkerLinesEffect::BuildSparkLines(D3DTLVERTEX* out, float ox, float oy,
                                        std::uint32_t clock) const {
  for (int i = 0; i < kSparks; ++i) {
    const std::int32_t g = FlightStep(clock, sparks_[i].phase);
    const std::uint32_t colour = SparkAlpha(g) << 24 | kWhite;
    const float ends[2] = {static_cast<float>(std::max(g - kTrail, 0)) / 256,
                           static_cast<float>(g) / 256};
    for (const float s : ends) {
      const float r = Radius(s);
      *out++ = D3DTLVERTEX{
          ox + directionX_[i] * r, oy + directionY_[i] * r - Height(s), 0, 1, colour, 0, 0, 0};
    }
  }
}

bool MarkerLinesEffect::BuildEnvelope(PrimitiveBatch& batch, std::uint32_t clock) {
  // Checked before anything is added, so a full batch is never left with half a surface.
  if (batch.vertexCapacity - batch.usedVertices < kEnvelopeVertices ||
      batch.triangleCapacity - batch.usedTriangles < kEnvelopeTriangles) {
    return false;
  }
  // Triangle indices count from the start of the batch, so they are shifted past the vertices
  // already in it.
  const std::int32_t first = batch.usedVertices;
  // One texel row a 64 clock units, upward.
  const float scroll =
      static_cast<float>(255 - static_cast<std::int32_t>((clock >> 6) & 255)) / 256;
  for (int i = 0; i < kRings; ++i) {
    const float c = static_cast<float>(i) / 8;
    // Ring 0 has radius 0: its 16 vertices share one point and differ only in their texture
    // coordinates.
    const float r = Radius(c);
    const float h = Height(c);
    // The rim is fully transparent, so the surface fades out at its edge.
    const std::uint32_t colour = i == kRings - 1 ? kWhite : 0xFF000000u | kWhite;
    for (int j = 0; j < kRingVertices; ++j) {
      const float angle = static_cast<float>(j * kPi / 8);
      batch.AddTexVertex(Vector3{r * std::cos(angle), r * std::sin(angle), h}, colour,
                         static_cast<float>(j) / kRingVertices, c + scroll);
    }
  }
  for (int i = 0; i + 1 < kRings; ++i) {
    for (int j = 0; j < kRingVertices; ++j) {
      const std::int32_t v00 = first + kRingVertices * i + j;
      // The modulo closes the ring: after vertex 15 comes vertex 0.
      const std::int32_t v01 = first + kRingVertices * i + (j + 1) % kRingVertices;
      batch.AddTriangle(v00, v01, v01 + kRingVertices);
      batch.AddTriangle(v00, v01 + kRingVertices, v00 + kRingVertices);
    }
  }
  return true;
}

void MarkerLinesEffect::DrawLast() {
  if (!ready_) return;
  const Game* game = Game::Instance();
  if (game == nullptr || game->scene == nullptr || game->state == nullptr) return;
  const Map& map = *game->scene;
  // Chosen again on each draw, so a group with two markers can switch between them as the view
  // scrolls.
  const FountainMarker& marker = kMarkers[NearestMarker(group_, map.scrollX, map.scrollY)];
  // The marker's screen point, wide so that no scroll overflows it.
  const auto ox = static_cast<float>(std::int64_t{ViewRect.left} + marker.x - map.scrollX);
  const auto oy = static_cast<float>(std::int64_t{ViewRect.top} + marker.y - map.scrollY);
  if (Settings.EnableDirect3D) {
    DrawEnvelope(ox, oy, game->state->Time);
  } else {
    DrawSparks(ox, oy, game->state->Time);
  }
}

void MarkerLinesEffect::DrawSparks(float ox, float oy, std::uint32_t clock) const {
  if (ScreenTable.DrawLines == nullptr) return;
  TempBlock block(sizeof(D3DTLVERTEX) * kLineVertices);
  auto* vertices = static_cast<D3DTLVERTEX*>(block.Get());
  BuildSparkLines(vertices, ox, oy, clock);
  // Untextured flat lines, each at the level its alpha gives, drawn into the back buffer.
  const PrimitiveList list{0, 1, 1, -1, kLineVertices, 0, 2, 1, vertices, nullptr};
  ScreenTable.DrawLines(ScreenHandles.screen, &list, false);
}

void MarkerLinesEffect::DrawEnvelope(float ox, float oy, std::uint32_t clock) const {
  // One block holds both arrays, the vertices first and the triangles right behind them; it has to
  // stay alive until Flush is done.
  TempBlock block(sizeof(BatchVertex) * kEnvelopeVertices +
                  sizeof(BatchTriangle) * kEnvelopeTriangles);
  auto* bytes = static_cast<std::uint8_t*>(block.Get());
  PrimitiveBatch batch;
  batch.Reset();
  batch.SetVertexBuffer(reinterpret_cast<BatchVertex*>(bytes), kEnvelopeVertices, 0);
  batch.SetTriangleBuffer(
      reinterpret_cast<BatchTriangle*>(bytes + sizeof(BatchVertex) * kEnvelopeVertices),
      kEnvelopeTriangles, 0);
  // Blended by alpha, Gouraud, no culling, from the picture layer.
  batch.list.flags = 1;
  batch.list.shadeMode = 2;
  batch.list.cullMode = 1;
  batch.list.srcBlend = 5;
  batch.list.destBlend = 6;
  batch.texture3D = kPictureLayer;
  batch.textureSoft = nullptr;
  // BuildEnvelope places its vertices around the origin; this offset moves them to the marker.
  batch.offsetX = ox;
  batch.offsetY = oy;
  if (BuildEnvelope(batch, clock)) batch.Flush();
}
