/*
 * Draws a textured grid over the map and bends it by shifting each vertex along sine waves while
 * its texture coordinates stay regular. Prepare builds the index list and loads both pictures
 * once, and the two draw methods do nothing until it has succeeded. With the 3-D device on,
 * DrawLast refills the vertices from scroll and clock through BuildMesh and submits them; with it
 * off, DrawBeforeMap hands the still picture to the layered map as an overlay. Both outputs also
 * wait for the switch-on message.
 */
#include "game/effects/geometry/wave_texture.h"

#include <cstdio>

#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_maths.h"
#include "game/effects/base/map_guards.h"
#include "game/field/maps/map.h"
#include "game/field/maps/map_cover.h"

namespace {

// The vertices are already in screen coordinates and carry a reciprocal w of 1, so this depth
// neither scales nor shifts them.
constexpr float kWaveDepth = 1280.0f;
// BuildMesh picks alternate rows by testing bit 32 of the map position, which works only while a
// cell is 32 pixels.
constexpr std::int32_t kCell = 32;

// The picture tables have four rows; any other index leaves the effect without pictures.
bool KnownPicture(std::int32_t index) { return index >= 0 && index <= 3; }

}  // namespace

// The frequencies are scaled by 4096 to 16.16 angle steps per pixel: a parameter of 1 advances the
// angle by 32 * 4096 = 2 << 16, two steps of 256, from one cell to the next.
WaveTextureEffect::WaveTextureEffect(const SceneEffectParams& params)
    : uSpeed_(params.value[0]),
      vSpeed_(params.value[1]),
      xPhaseSpeed_(params.value[2]),
      yPhaseSpeed_(params.value[3]),
      xFrequency_(ShiftLeft(params.value[4], 12)),
      yFrequency_(ShiftLeft(params.value[5], 12)),
      xAmplitude_(params.value[6]),
      yAmplitude_(params.value[7]),
      pictureIndex_(params.value[8]) {}

void WaveTextureEffect::Prepare() {
  // A repeated call must not allocate again. An unknown picture index leaves the effect unready,
  // which keeps both draw methods idle.
  if (ready_ || !KnownPicture(pictureIndex_)) return;
  auto* vertices = static_cast<D3DTLVERTEX*>(ArenaAlloc(kWaveVertices * sizeof(D3DTLVERTEX)));
  auto* indices = static_cast<std::uint16_t*>(ArenaAlloc(kWaveIndices * sizeof(std::uint16_t)));
  // Textured (bit 0 clear), filtered (bit 1), flat, no culling, blended by the texels' alpha.
  primitives_ = PrimitiveList{
      2, 1, 1, kWaveTextureLayer, kWaveVertices, kWaveIndices, 5, 6, vertices, indices};
  std::uint16_t* out = indices;
  for (std::int32_t r = 0; r + 1 < kWaveRows; ++r) {
    for (std::int32_t c = 0; c + 1 < kWaveColumns; ++c) {
      const std::int32_t v = kWaveColumns * r + c;
      // Two triangles per cell share the diagonal from top left to bottom right; the first cell
      // gives 0, 1, 21 and 0, 21, 20. The highest vertex number is 279, so 16 bits suffice.
      const std::int32_t quad[6] = {
          v, v + 1, v + kWaveColumns + 1, v, v + kWaveColumns + 1, v + kWaveColumns};
      for (const std::int32_t i : quad) *out++ = static_cast<std::uint16_t>(i);
    }
  }
  // Gives the freshly allocated vertices defined contents before anything can read the list
  // through Primitives().
  BuildMesh(0, 0, 0);
  if (Game* game = Game::Instance(); game != nullptr) {
    game->LoadPicture(kWaveTextureLayer, kWaveTexturePicture + pictureIndex_);
  }
  stillPicture_.Load(kWaveStillPicture + pictureIndex_, true);
  overlayFits_ =
      stillPicture_.width == 256 && stillPicture_.height == 256 && stillPicture_.alpha != nullptr;
  // A still picture of the wrong form costs only the overlay; the effect still becomes ready and
  // the mesh can be drawn.
  if (!overlayFits_) {
    std::fprintf(stderr, "wave texture: still picture %#x is %d x %d%s, no overlay\n",
                 kWaveStillPicture + pictureIndex_, stillPicture_.width, stillPicture_.height,
                 stillPicture_.alpha != nullptr ? "" : " without alpha");
  }
  ready_.Set();
}

void WaveTextureEffect::DrawBeforeMap() {
  if (!ready_) return;
  Game* game = Game::Instance();
  if (game == nullptr) return;
  MapCoverSource* cover = LayeredCover(*game);
  if (cover == nullptr) return;
  // The overlay is set again on every call, null included, so it is withdrawn once the 3-D device
  // is turned on.
  const bool show = enabled_ && !Settings.EnableDirect3D && overlayFits_;
  cover->SetOverlay(show ? &stillPicture_ : nullptr);
}

void WaveTextureEffect::DrawLast() {
  if (!ready_ || !enabled_ || !Settings.EnableDirect3D) return;
  Game* game = Game::Instance();
  if (game == nullptr || game->scene == nullptr || game->state == nullptr) return;
  BuildMesh(game->scene->scrollX, game->scene->scrollY, game->state->Time);
  ScreenTable.DrawPrimitives(ScreenHandles.screen, &primitives_);
}

// Switching on is one-way, as no message clears the flag, and every id is answered with true.
bool WaveTextureEffect::Message(std::int32_t id, EffectMessageData& data) {
  (void)data;
  if (id == kWaveSwitchOnMessage) enabled_ = true;
  return true;
}

void WaveTextureEffect::BuildMesh(std::int32_t scrollX, std::int32_t scrollY, std::uint32_t time) {
  // The method is public and may be called before Prepare has allocated the vertices.
  if (primitives_.vertices == nullptr) return;
  // The mesh starts one cell left of and above the view's first whole cell, so a scroll of a
  // whole cell moves the texture coordinates, not the vertices: the texture stays on the map.
  const std::int32_t fx = -FloorMod(scrollX, kCell) - kCell;
  // The offset lies in -63..-32. A scroll of 40 gives -40 and a map origin of 0; a scroll of 64
  // gives -32 and an origin of 32, so the origin is a whole multiple of 32.
  const std::int32_t fy = -FloorMod(scrollY, kCell) - kCell;
  // Only bits 16..23 of the clock products are used, so they may wrap.
  const auto vo = static_cast<std::int32_t>(
      (ClockProduct(time, static_cast<std::uint32_t>(vSpeed_)) >> 16) & 255);
  // The offset is in texels, 0..255, and 256 texels make one whole texture unit. A speed of 65536
  // shifts the picture by one texel per clock unit.
  const auto uo = static_cast<std::int32_t>(
      (ClockProduct(time, static_cast<std::uint32_t>(uSpeed_)) >> 16) & 255);
  const auto left = static_cast<float>(ViewRect.left);
  const auto top = static_cast<float>(ViewRect.top);
  // The mesh's map origin; 64-bit so that no scroll or amplitude overflows.
  const std::int64_t originX = std::int64_t{scrollX} + fx;
  const std::int64_t originY = std::int64_t{scrollY} + fy;
  D3DTLVERTEX* vertex = primitives_.vertices;
  for (std::int32_t r = 0; r < kWaveRows; ++r) {
    const std::int32_t y = kCell * r;
    // The phase follows map x + y, so the waves stay fixed to the map while it scrolls. Cutting
    // the sum to 32 bits loses nothing, because the angle bits lie below the cut.
    const auto h = static_cast<std::uint32_t>(originX + originY + y);
    std::uint32_t xFrequency = static_cast<std::uint32_t>(xFrequency_);
    std::uint32_t yFrequency = static_cast<std::uint32_t>(yFrequency_);
    // Alternate cell rows of the map wave the other way.
    if (((originY + y) & 32) != 0) {
      // Negating as unsigned wraps instead of overflowing. The clock term added below keeps its
      // sign, so only the spatial part of the wave is mirrored.
      xFrequency = 0u - xFrequency;
      yFrequency = 0u - yFrequency;
    }
    // 16.16 angles: only bits 16..23 are used, so the sums wrap.
    std::uint32_t a = h * yFrequency + time * static_cast<std::uint32_t>(yPhaseSpeed_);
    std::uint32_t b = h * xFrequency + time * static_cast<std::uint32_t>(xPhaseSpeed_);
    for (std::int32_t c = 0; c < kWaveColumns; ++c) {
      const std::int32_t x = kCell * c;
      // The displacement goes into the position but not into the texture coordinates below, and
      // that difference is what bends the picture. The y wave runs 64 steps, a quarter of the
      // 256-step turn, ahead of its angle.
      const std::int32_t dx = MulFixed16(SineAt(static_cast<std::int32_t>(b >> 16)), xAmplitude_);
      const std::int32_t dy =
          MulFixed16(SineAt(static_cast<std::int32_t>(a >> 16) + 64), yAmplitude_);
      *vertex++ = D3DTLVERTEX{static_cast<float>(std::int64_t{x} + dx + fx) + left,
                              static_cast<float>(std::int64_t{y} + dy + fy) + top,
                              kWaveDepth,
                              1.0f,
                              0xFFFFFFFFu,
                              0,
                              static_cast<float>(originX + x - uo) / 256.0f,
                              static_cast<float>(originY + y - vo) / 256.0f};
      // Stepping by one cell's worth of angle equals recomputing from map x + y, and uses the
      // row's possibly negated frequency.
      a += kCell * yFrequency;
      b += kCell * xFrequency;
    }
  }
}
