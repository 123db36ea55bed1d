/*
 * Warps sixteen source chips by the clock, assembles them with optional animation chips into one
 * 64 x 64 picture, and repeats that picture over the view before the map is drawn. Prepare builds
 * the warp source and the table of animation chip numbers from the map's cells, and sets the ready
 * flag last, so a failed allocation leaves the drawing off. DrawBeforeMap then reads only these
 * tables, the clock, the scroll and the speeds set by message.
 */
#include "game/effects/tiles/wave_layer_effect.h"

#include <algorithm>
#include <iterator>

#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/surface_blits.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_maths.h"
#include "game/effects/base/map_guards.h"
#include "game/field/maps/layered_chip_map.h"
#include "game/field/maps/map.h"
#include "game/field/maps/map_cover.h"

namespace {

// What a chip number the map does not hold shows.
constexpr MapChipPixels kBlackLayerChip{};

}  // namespace

// Negative frame counts become 0, which means no animation; the step length is raised to at least
// 1 only when there are frames to step through.
WaveLayerEffect::WaveLayerEffect(const SceneEffectParams& params)
    : waves_(LayerWaves(params)),
      block_(params.value[8]),
      frames_(std::max(params.value[10], 0)),
      // The animation step divides by it.
      framesPerStep_(params.value[10] > 0 ? std::max(params.value[11], 1) : params.value[11]) {}

WarpWaves WaveLayerEffect::LayerWaves(const SceneEffectParams& params) {
  const std::int32_t* p = params.value;
  return WarpWaves{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]};
}

void WaveLayerEffect::Prepare() {
  Game* game = Game::Instance();
  if (ready_ || game == nullptr || game->scene == nullptr) return;
  if (LayeredCover(*game) == nullptr) return;
  if (!warp_.Allocate()) return;
  const Map& map = *game->scene;
  warp_.Build(map, block_, 0);
  // Only as many rows are filled as can differ. With 40 frames, frame 35 is looked up as row 3 by
  // AnimationChip.
  const std::int32_t stored = std::min(frames_, kDistinctFrames);
  for (std::int32_t f = 0; f < stored; ++f) {
    for (std::int32_t k = 0; k < ChipWarp::kChips; ++k) {
      // Only the block modulo 32 matters to the column, so no sum can overflow.
      const std::int32_t column = ChipWarp::SourceColumn(FloorMod(block_, 32) + 1 + f, k % 4);
      animation_[f][k] = map.Cell(column, ChipWarp::SourceRow(k / 4)).lower;
    }
  }
  ready_.Set();
}

// The -1 tells DrawLayerChip to show the warped chip alone. With 3 frames and 4 frames per step,
// clock 5,120 gives 20 / 4 = 5, and 5 mod 3 is frame 2.
std::int32_t WaveLayerEffect::AnimationFrame(std::uint32_t clock) const {
  if (frames_ <= 0) return -1;
  const std::uint32_t step = (clock >> 8) / static_cast<std::uint32_t>(framesPerStep_);
  return static_cast<std::int32_t>(step % static_cast<std::uint32_t>(frames_));
}

// The mask gives 0..63 for negative sums too, so the start lies in -47..16 and the first tile
// always reaches the view's edge at 16. A scroll of 100 without speed gives 36 and a start of -20;
// a scroll of -1 gives 63 and -47. The sum is made in 64 bits so that it cannot overflow.
std::int32_t WaveLayerEffect::TileStart(std::int32_t scroll, std::int32_t speed,
                                        std::uint32_t clock) {
  const auto moved =
      static_cast<std::int32_t>(ClockProduct(static_cast<std::uint32_t>(speed), clock)) / 65536;
  const auto at = static_cast<std::int32_t>((std::int64_t{scroll} + moved) & 63);
  return 16 - at;
}

void WaveLayerEffect::DrawBeforeMap() {
  Game* game = Game::Instance();
  if (!ready_ || game == nullptr || game->scene == nullptr) return;
  MapCoverSource* map = LayeredCover(*game);
  if (map == nullptr) return;
  map->SetTransparentCopy(true);
  const std::uint32_t clock = game->state->Time;
  const ChipWarp::RowTable table = ChipWarp::BuildRowTable(waves_, clock);
  // The layer is built in the effects' own scratch surface: the window layer is the windows'.
  SurfaceHandle* const scratch = ScreenHandles.effectScratch;
  LockInfo layer{};
  // All sixteen chips are written under one lock, which is released before the surface becomes the
  // source of the blits below.
  if (scratch == nullptr || !ScreenTable.Lock(scratch, &layer)) return;
  const std::int32_t frame = AnimationFrame(clock);
  auto* warped = reinterpret_cast<MapChipPixels*>(warp_.Warped());
  for (std::int32_t k = 0; k < ChipWarp::kChips; ++k) {
    ChipWarp::WarpChip(&warped[k], warp_.Source(), k, table);
    DrawLayerChip(&layer, *map, k, &warped[k], frame);
  }
  ScreenTable.Unlock(&layer);
  const RECT tile{0, 0, ChipWarp::kSize, ChipWarp::kSize};
  const Map& scene = *game->scene;
  const std::int32_t top = TileStart(scene.scrollY, scrollSpeedY_, clock);
  const std::int32_t left = TileStart(scene.scrollX, scrollSpeedX_, clock);
  // The first and last tiles usually hang over the view; the clip rectangle cuts them.
  for (std::int32_t y = top; y < kView.bottom; y += ChipWarp::kSize) {
    for (std::int32_t x = left; x < kView.right; x += ChipWarp::kSize) {
      BltClipped(ScreenHandles.back, x, y, scratch, &tile, &kView);
    }
  }
}

// Draws cell k of the 4 x 4 picture, row by row. The animation chip's type decides how it is
// combined with the warped chip beneath it.
void WaveLayerEffect::DrawLayerChip(LockInfo* layer, MapCoverSource& map, std::int32_t k,
                                    const MapChipPixels* warped, std::int32_t frame) {
  const std::int32_t x = ChipWarp::kChipSize * (k % 4);
  const std::int32_t y = ChipWarp::kChipSize * (k / 4);
  if (frame < 0) {
    ScreenTable.DrawMapChip(layer, x, y, warped);
    return;
  }
  const std::int32_t number = AnimationChip(frame, k);
  DriverMapChip* chips = map.DriverChips();
  // The numbers come from map cells and may name no chip, so they are checked before they index
  // the array.
  if (chips == nullptr || number < 0 || number >= map.DriverChipCount()) {
    ScreenTable.DrawMapChip(layer, x, y, &kBlackLayerChip);
    return;
  }
  DriverMapChip& chip = chips[number];
  const std::uint8_t* code = chip.alpha;
  const auto level = static_cast<std::uint32_t>(std::min<std::int32_t>(code[0], 32));
  switch (chip.type) {
    case 5: {
      // The warped chip stands for every layer the chip's code names.
      std::uint16_t* layers[kLightBanks + 1];
      std::fill(std::begin(layers), std::end(layers),
                const_cast<std::uint16_t*>(&warped->pixels[0][0]));
      ScreenTable.DrawMapChipBack(layer, layers, 0, x, y, AsChipBlock(chip.pixels), code);
      break;
    }
    case 6:
      ScreenTable.DrawMapChipTex(layer, x, y, AsChipBlock(chip.pixels), warped, level);
      break;
    // A type 7 chip brings a single colour, its first pixel, mixed in at the level; at level 0 the
    // warped chip is drawn plain.
    case 7:
      if (level != 0) {
        ScreenTable.DrawMapChipFlt(layer, x, y, warped, chip.pixels[0], level);
      } else {
        ScreenTable.DrawMapChip(layer, x, y, warped);
      }
      break;
    // Other types cover the cell with their own pixels, and the warped chip does not show there.
    default:
      ScreenTable.DrawMapChip(layer, x, y, AsChipBlock(chip.pixels));
      break;
  }
}

// The speed multiplies the whole clock, not the time since the message, so a change shifts the
// tiling at once: at clock 655,360, going from speed 0 to 1 moves it by 10 pixels.
bool WaveLayerEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id == kScrollMessage) {
    scrollSpeedX_ = data.word[0];
    scrollSpeedY_ = data.word[1];
  }
  return true;
}
