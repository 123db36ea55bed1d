// The layered chip map's drawing: driver chips and tiles, the view ring, changing tiles and the
// frame.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "game/battle/control/battle.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/surface_blits.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/core/world/running_game.h"
#include "game/field/maps/layered_chip_map.h"
#include "game/field/maps/tile_list.h"
#include "game/field/maps/zoomed_frame.h"

namespace {

// Works on a copy of the colour and returns it unchanged when the driver has no conversion
// routine.
std::uint16_t Converted(std::uint16_t colour) {
  if (ScreenTable.ConvertPixel != nullptr)
    ScreenTable.ConvertPixel(ScreenHandles.screen, &colour, 1);
  return colour;
}

// A screen table without the map-chip family (a test double) draws no tiles.
bool HasChipRoutines() {
  const ScreenDriver& t = ScreenTable;
  return t.DrawMapChip != nullptr && t.DrawMapChipBack != nullptr &&
         t.DrawMapChipBack2 != nullptr && t.DrawMapChipFlt != nullptr &&
         t.DrawMapChipFlt2 != nullptr && t.DrawMapChipTex != nullptr &&
         t.DrawMapChipTex2 != nullptr && t.DrawMapChipCover != nullptr;
}

// The routines are tested first, so a false result from that test leaves nothing locked. On true
// the caller must unlock the surface, and may call the tile routines without testing them again.
bool LockForTiles(SurfaceHandle* surface, LockInfo* out) {
  return HasChipRoutines() && LockSurface(surface, out);
}

}  // namespace

// Each target is 256 pixels. DrawTile overwrites targets 0 and 1, so callers that compose a tile
// for a later tint must use target 2 as its destination.
LockInfo LayeredChipMap::Scratch(int n) const {
  return LockInfo{nullptr, 16, 16, 16, scratch + 256 * n};
}

// ---- One chip, one tile -------------------------------------------------------------------------

void LayeredChipMap::DrawDriverChip(LockInfo* dst, std::int32_t x, std::int32_t y,
                                    const RingCell& cell, bool useBack2) {
  DriverMapChip& chip = driverChips[ShownChip(cell)];
  const MapChipPixels* p = AsChipBlock(chip.pixels);
  const std::uint8_t* code = chip.alpha;
  const int v = code[0];
  // Light textures are 64 x 64: sixteen blocks.
  const std::uint32_t t = std::min<std::uint32_t>(cell.textureOffset, 15 * 256);
  // An `extra` index outside the chip table falls back to chip 0, so the pointer is valid for
  // types that use it.
  std::uint16_t* extra = driverChips[cell.extra < driverChipCount ? cell.extra : 0].pixels;
  const auto back = useBack2 ? ScreenTable.DrawMapChipBack2 : ScreenTable.DrawMapChipBack;
  // A first code byte of 32 or more names no bank: the unlit form.
  const bool lightSet = v < kLightBanks && ((lightBankMask >> v) & 1) != 0;
  const auto level = static_cast<std::uint32_t>(std::min(v, 32));
  // The table has one entry more than there are banks. Prefilling it with the default light means
  // that no entry is left unset, whichever ones a type replaces below.
  std::uint16_t* layers[kLightBanks + 1];
  std::fill(std::begin(layers), std::end(layers), defaultLight);
  switch (chip.type) {
    // The code's first byte serves as a blend level here, cut to 0..31, with the chip `extra` as
    // the second picture.
    case 1:
      ScreenTable.DrawMapChipTex(dst, x, y, p, AsChipBlock(extra),
                                 static_cast<std::uint32_t>(v & 31));
      break;
    case 2:
      layers[0] = extra;
      back(dst, layers, 0, x, y, p, code);
      break;
    // All banks go in unshifted and the offset t is passed to the routine, unlike type 8, which
    // shifts the pointers itself. The last table entry keeps the default light.
    case 5:
      std::copy(std::begin(lights), std::end(lights), layers);
      back(dst, layers, t, x, y, p, code);
      break;
    // A bank named by the code and enabled in lightBankMask supplies its own texture. Otherwise
    // layer 0 is used at the code's level. As t is at most 3,840, the 256 pixels from t on end
    // within the 4,096 of a texture.
    case 6:
      if (lightSet) {
        ScreenTable.DrawMapChipTex2(dst, x, y, p, AsChipBlock(lights[v] + t));
      } else {
        ScreenTable.DrawMapChipTex(dst, x, y, p, AsChipBlock(lights[0] + t), level);
      }
      break;
    // The chip has a single colour, read from its first pixel, so the light texture is drawn as
    // the picture and tinted with that colour. A first code byte of 0 draws the light alone.
    case 7:
      if (v == 0) {
        ScreenTable.DrawMapChip(dst, x, y, AsChipBlock(lights[0] + t));
      } else if (lightSet) {
        ScreenTable.DrawMapChipFlt2(dst, x, y, AsChipBlock(lights[v] + t), chip.pixels[0]);
      } else {
        ScreenTable.DrawMapChipFlt(dst, x, y, AsChipBlock(lights[0] + t), chip.pixels[0], level);
      }
      break;
    case 8:
      // The chip `extra` stands for light layer 0; the other banks are offset in the table,
      // so the call's own offset is 0.
      layers[0] = extra;
      for (int n = 1; n < kLightBanks; ++n) layers[n] = lights[n] + t;
      back(dst, layers, 0, x, y, p, code);
      break;
    default:
      ScreenTable.DrawMapChip(dst, x, y, p);
      break;
  }
}

void LayeredChipMap::DrawTile(LockInfo* dst, std::int32_t x, std::int32_t y, const RingCell& cell,
                              bool useBack2) {
  // An upper index at or past the chip count means that the cell has no upper chip.
  const bool hasUpper = cell.upper < driverChipCount;
  if (overlay == nullptr) {
    if (!hasUpper) {
      DrawDriverChip(dst, x, y, cell, useBack2);
      return;
    }
    // The lower chip is drawn into scratch first, because the upper chip's layer code blends with
    // layer 0 and needs the finished lower picture there. `useBack2` matters only for a lower chip
    // drawn straight to the target.
    LockInfo a = Scratch(0);
    DrawDriverChip(&a, 0, 0, cell, false);
    std::uint16_t* layers[kLightBanks + 1];
    std::fill(std::begin(layers), std::end(layers), defaultLight);
    layers[0] = a.bits;
    const DriverMapChip& upper = driverChips[cell.upper];
    ScreenTable.DrawMapChipBack(dst, layers, 0, x, y, AsChipBlock(upper.pixels), upper.alpha);
    return;
  }
  // Under an overlay the tile is composed first, then covered by the overlay's part.
  LockInfo a = Scratch(0);
  // Two targets are needed here: the lower chip goes into the second, and the upper chip is
  // blended over it into the first.
  if (hasUpper) {
    LockInfo b = Scratch(1);
    DrawDriverChip(&b, 0, 0, cell, false);
    std::uint16_t* layers[kLightBanks + 1];
    std::fill(std::begin(layers), std::end(layers), defaultLight);
    layers[0] = b.bits;
    const DriverMapChip& upper = driverChips[cell.upper];
    ScreenTable.DrawMapChipBack(&a, layers, 0, 0, 0, AsChipBlock(upper.pixels), upper.alpha);
  } else {
    DrawDriverChip(&a, 0, 0, cell, false);
  }
  // The overlay spans 16 x 16 cells and is tied to map positions. Cell (18, 33) takes the part
  // starting at pixel (32, 16), so neighbouring tiles join and the picture repeats every 16 cells.
  ScreenTable.DrawMapChipCover(dst, x, y, AsChipBlock(a.bits), &overlayInfo, overlay->alpha,
                               static_cast<std::uint32_t>(cell.x % 16) * 16,
                               static_cast<std::uint32_t>(cell.y % 16) * 16);
}

// Draws a cell tinted towards `colour` by `level`. The tint routine takes a single 16 x 16
// picture, so anything made of several layers has to be composed first.
void LayeredChipMap::PutHighlighted(LockInfo* view, std::int32_t x, std::int32_t y,
                                    const RingCell& cell, std::uint32_t colour,
                                    std::uint32_t level) {
  // Composed cells go through the temporary; a plain cell is its lower chip's pixels.
  if ((cell.cellFlags & 3) != 0 || cell.upper < driverChipCount || overlay != nullptr) {
    LockInfo temp = Scratch(2);
    DrawTile(&temp, 0, 0, cell, false);
    ScreenTable.DrawMapChipFlt(view, x, y, AsChipBlock(temp.bits), colour, level);
  } else {
    ScreenTable.DrawMapChipFlt(view, x, y, AsChipBlock(driverChips[ShownChip(cell)].pixels), colour,
                               level);
  }
}

// ---- The ring -----------------------------------------------------------------------------------

RingCell& LayeredChipMap::RingSlot(std::int32_t cx, std::int32_t cy) {
  // Cells 33 columns or 21 rows apart share a slot: column 40 lands in slot 7, and column -1 in
  // slot 32.
  return ringCells[Mod(cy, kRingRows)][Mod(cx, kRingColumns)];
}

// The map cell wraps by the map's size, while the slot and its place in the view wrap by the
// ring's size. The slot is filled before drawing because DrawTile reads it, and later passes over
// changing tiles read the ring instead of the map.
void LayeredChipMap::PutRingTile(LockInfo* view, std::int32_t cx, std::int32_t cy) {
  const MapCell& cell = Cell(Mod(cx, kMapColumns), Mod(cy, kMapRows));
  RingCell& slot = RingSlot(cx, cy);
  slot = RingCell{cell.lower,         cell.upper,      cell.extra,    cell.x,         cell.y,
                  cell.textureOffset, cell.upperLevel, cell.animSlot, cell.cellFlags, 0};
  const std::int32_t x = Mod(cx, kRingColumns) * 16;
  const std::int32_t y = Mod(cy, kRingRows) * 16;
  // With a map-wide highlight the finished tile is tinted as a whole, so it is composed in scratch
  // instead of being drawn into the view.
  if (highlightLevel != 0) {
    LockInfo temp = Scratch(2);
    DrawTile(&temp, 0, 0, slot, false);
    ScreenTable.DrawMapChipFlt(view, x, y, AsChipBlock(temp.bits), highlightScreen,
                               static_cast<std::uint32_t>(highlightLevel));
  } else {
    DrawTile(view, x, y, slot, false);
  }
}

void LayeredChipMap::RedrawRing() {
  LockInfo view{};
  if (driverChips != nullptr && LockForTiles(viewSurface, &view)) {
    const std::int32_t left = FloorDiv16(scrollX);
    const std::int32_t top = FloorDiv16(scrollY);
    for (std::int32_t r = 0; r < kRingRows; ++r) {
      for (std::int32_t c = 0; c < kRingColumns; ++c) PutRingTile(&view, left + c, top + r);
    }
    ScreenTable.Unlock(&view);
  }
  // Recording the scroll position makes the next PrepareFrame count its movement from here.
  drawnX = scrollX;
  drawnY = scrollY;
}

// With redrawAll zero no tile is drawn, and only the drawn position is brought up to the scroll
// position.
void LayeredChipMap::ResetCaches() {
  if (redrawAll != 0) RedrawRing();
  drawnX = scrollX;
  drawnY = scrollY;
}

// Draws only the cells that scrolled into view. Movement is counted in cell edges crossed, not
// pixels: going from scrollX 30 to 34 gives dc = 1, while 34 to 46 gives 0 and draws nothing.
void LayeredChipMap::PrepareFrame() {
  const std::int32_t dc = FloorDiv16(scrollX) - FloorDiv16(drawnX);
  const std::int32_t dr = FloorDiv16(scrollY) - FloorDiv16(drawnY);
  // A jump this large leaves almost none of the ring usable, so it is redrawn whole. It also keeps
  // the strips below narrower than the ring.
  if (std::abs(dc) >= 32 || std::abs(dr) >= 20) {
    RedrawRing();
    return;
  }
  LockInfo view{};
  if ((dc != 0 || dr != 0) && driverChips != nullptr && LockForTiles(viewSurface, &view)) {
    const std::int32_t left = FloorDiv16(scrollX);
    const std::int32_t top = FloorDiv16(scrollY);
    // Moving right by 2 exposes columns 31 and 32 of the new view; moving left by 2 exposes
    // columns 0 and 1. Their slots are those of the cells that left on the other side.
    const std::int32_t firstColumn = dc > 0 ? kRingColumns - dc : 0;
    for (std::int32_t c = firstColumn; c < firstColumn + std::abs(dc); ++c) {
      for (std::int32_t r = 0; r < kRingRows; ++r) PutRingTile(&view, left + c, top + r);
    }
    // Rows are drawn across the full width, so after a diagonal move the corner shared with the
    // new columns is drawn twice with the same cells.
    const std::int32_t firstRow = dr > 0 ? kRingRows - dr : 0;
    for (std::int32_t r = firstRow; r < firstRow + std::abs(dr); ++r) {
      for (std::int32_t c = 0; c < kRingColumns; ++c) PutRingTile(&view, left + c, top + r);
    }
    ScreenTable.Unlock(&view);
  }
  drawnX = scrollX;
  drawnY = scrollY;
}

// The order matters: the ring is redrawn first, and the highlights are then tinted over it.
void LayeredChipMap::Refresh() {
  ResetCaches();
  Redraw();
}

// Tints the cells with flag 0x08 at a fixed level. The loop runs over ring slots, whose indexes
// give the view position directly, so the scroll position plays no part.
void LayeredChipMap::Redraw() {
  LockInfo view{};
  if (driverChips == nullptr || !LockForTiles(viewSurface, &view)) return;
  const std::uint16_t colour = Converted(highlightColour);
  for (std::int32_t r = 0; r < kRingRows; ++r) {
    for (std::int32_t c = 0; c < kRingColumns; ++c) {
      const RingCell& cell = ringCells[r][c];
      if ((cell.cellFlags & 0x08) != 0) PutHighlighted(&view, c * 16, r * 16, cell, colour, 24);
    }
  }
  ScreenTable.Unlock(&view);
}

// Redraws in place the ring cells that differ from frame to frame. Flag 0x01 marks tiles to redraw
// each time, and 0x04 marks those whose highlight pulses.
void LayeredChipMap::DrawChangingTiles(LockInfo* view) {
  if (driverChips == nullptr) return;
  // A map-wide highlight replaces the pulsing ones: only cells with flag 0x01 are redrawn, with
  // the same tint PutRingTile gave them.
  if (highlightLevel != 0) {
    for (std::int32_t r = 0; r < kRingRows; ++r) {
      for (std::int32_t c = 0; c < kRingColumns; ++c) {
        const RingCell& cell = ringCells[r][c];
        if ((cell.cellFlags & 0x01) == 0) continue;
        LockInfo temp = Scratch(2);
        DrawTile(&temp, 0, 0, cell, false);
        ScreenTable.DrawMapChipFlt(view, c * 16, r * 16, AsChipBlock(temp.bits), highlightScreen,
                                   static_cast<std::uint32_t>(highlightLevel));
      }
    }
    return;
  }
  // Folds a 16-step counter into a rise and fall. Step 12 becomes k = 4 and w = 12, so w moves
  // between 8 and 16 and back.
  std::int32_t k = (GameClock() >> 10) & 15;
  if (k > 8) k = 16 - k;
  const std::int32_t w = k + 8;
  const std::uint16_t h = highlightColour;
  // Each five-bit channel is scaled by w / 32 before conversion to the screen format, since the
  // shifts fit only the unconverted layout. A channel of 31 becomes 7 at w = 8 and 15 at w = 16.
  const std::uint16_t pulse = Converted(static_cast<std::uint16_t>(
      (((h >> 10) & 31) * w / 32) << 10 | (((h >> 5) & 31) * w / 32) << 5 | ((h & 31) * w / 32)));
  for (std::int32_t r = 0; r < kRingRows; ++r) {
    for (std::int32_t c = 0; c < kRingColumns; ++c) {
      const RingCell& cell = ringCells[r][c];
      if ((cell.cellFlags & 0x04) != 0) {
        PutHighlighted(view, c * 16, r * 16, cell, pulse, static_cast<std::uint32_t>(w));
      } else if ((cell.cellFlags & 0x01) != 0) {
        // Redrawing such a tile wipes out the tint that Redraw gave it, so the highlight must be
        // applied again each time.
        if ((cell.cellFlags & 0x08) != 0) {
          LockInfo temp = Scratch(2);
          DrawTile(&temp, 0, 0, cell, false);
          ScreenTable.DrawMapChipFlt(view, c * 16, r * 16, AsChipBlock(temp.bits), pulse, 24);
        } else {
          DrawTile(view, c * 16, r * 16, cell, false);
        }
      }
    }
  }
}

// ---- The frame ----------------------------------------------------------------------------------

namespace {

// Draws the actors in two locked passes. The back surface is unlocked around DrawEffectActors, and
// when that call returns true the second pass leaves out the matching actors. `full` adds the
// overlays and the actor mark.
void DrawActorPasses(LayeredChipMap& map, Game& game, std::int32_t statusValue,
                     std::int32_t statusMask, bool full) {
  LockInfo back{};
  if (LockSurface(map.backSurface, &back)) {
    if (full) game.DrawOverlays1(&back);
    game.DrawActorsFiltered(&back, statusValue, statusMask, 1);
    ScreenTable.Unlock(&back);
  }
  const bool drawn = game.DrawEffectActors(statusValue, statusMask);
  if (!LockSurface(map.backSurface, &back)) return;
  if (!drawn) game.DrawActorsMatching(&back, statusValue, statusMask);
  if (full) {
    if (game.hotActor >= 0) {
      game.DrawActorMark(&back, game.hotActor);
      // Resetting the index makes the mark last one frame unless it is set again.
      game.hotActor = -1;
    }
    game.DrawOverlays2(&back);
  }
  ScreenTable.Unlock(&back);
}

}  // namespace

// Brings the view up to date, copies it to the back surface, then draws the actors over it. The
// effect flags are read after DrawEffectsBeforeMap; bit 0 skips both the tile update and the copy.
void LayeredChipMap::DrawFrame(std::int32_t statusValue, std::int32_t statusMask) {
  Game* game = Game::Instance();
  if (game != nullptr) game->DrawEffectsBeforeMap();
  if (game == nullptr || (game->mapEffectFlags & 1) == 0) {
    LockInfo view{};
    if (LockForTiles(viewSurface, &view)) {
      DrawChangingTiles(&view);
      ScreenTable.Unlock(&view);
    }
    if (backSurface != nullptr && viewSurface != nullptr) {
      // The scroll position within the ring is where its contents wrap. At scrollX 600 the ring's
      // left edge goes 72 pixels left of the view, and a second copy 528 further right fills the
      // rest. With the same split vertically, four clipped copies cover the view.
      const std::int32_t bx = ViewRect.left - Mod(scrollX, kRingColumns * 16);
      const std::int32_t by = ViewRect.top - Mod(scrollY, kRingRows * 16);
      const RECT source{0, 0, kRingColumns * 16, kRingRows * 16};
      const POINT places[4] = {{bx + 528, by + 336}, {bx, by + 336}, {bx + 528, by}, {bx, by}};
      for (const POINT& p : places) {
        if (transparentCopy != 0) {
          BltThruClipped(backSurface, p.x, p.y, viewSurface, &source, &ViewRect, 0);
        } else {
          BltClipped(backSurface, p.x, p.y, viewSurface, &source, &ViewRect);
        }
      }
    }
  }
  // Without a running game the map and the battle overlays are the whole frame.
  if (game == nullptr) {
    DrawBattleOverlays();
    return;
  }
  game->DrawEffectsAfterMap();
  game->SortDrawList();
  DrawBattleOverlays();
  DrawActorPasses(*this, *game, statusValue, statusMask, true);
  game->DrawEffectsLast();
}

// Passes false for `full`, so the overlays and the actor mark are left out and hotActor keeps its
// value.
void LayeredChipMap::DrawFrameZoomed(std::int32_t statusValue, std::int32_t statusMask) {
  DrawZoomedFrame(
      [&](Game& game) { DrawActorPasses(*this, game, statusValue, statusMask, false); });
}

void LayeredChipMap::SetOverlay(Bitmap* bitmap) {
  // The tiles read the overlay up to (255, 255) and its alpha plane.
  if (bitmap != nullptr &&
      (bitmap->width != 256 || bitmap->height != 256 || bitmap->alpha == nullptr)) {
    // A refused bitmap becomes null, so it also removes an overlay set earlier.
    std::fprintf(stderr, "overlay of %d x %d without a 256 x 256 alpha picture ignored\n",
                 bitmap->width, bitmap->height);
    bitmap = nullptr;
  }
  // The comparison must come before the assignment. Ring tiles contain the overlay, so a change
  // calls for a redraw, and that must follow the new pointer and description because DrawTile
  // reads both. The pointer is kept, so the bitmap has to outlive its use here.
  const bool changed = bitmap != overlay;
  overlay = bitmap;
  overlayInfo = LockInfo{};
  if (bitmap != nullptr) bitmap->GetDesc(&overlayInfo);
  if (changed) ResetCaches();
}
