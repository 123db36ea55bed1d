// Sprites, actors and shadows cut into 16 x 16 pieces and inserted into the tile lists.
#include <algorithm>

#include "game/core/base/arena.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "game/field/maps/sorted_tile_map.h"

// Splices an already linked run of nodes into one tile's list. An empty run, marked by kNoNode in
// first, is dropped here, so callers can pass AddNode's result straight on when no node was left.
// Callers in this group pass false for toSecond, while the line and span code passes true.
void SortedTileMap::PutChain(TileListHead& head, std::uint16_t first, std::uint16_t last,
                             bool toSecond) {
  if (first == kNoNode) return;
  InsertNode(head, first, last, toSecond);
}

// Draws a pattern of 4 x 4 chips, 64 x 64 pixels, whose left edge is at x - 16 and whose top is at
// y - 48, so the bottom chip row begins at y. Cells are stored column by column from the bottom
// up: place = column * 4 + rows above the bottom. A plain pattern uses op 5 with the chip set as
// its source; fading, tinting or fog switches to op 19 with a parameter record from scratch
// memory.
void SortedTileMap::PutChip(std::int32_t x, std::int32_t y, std::int32_t depth, std::int32_t fade,
                            std::int32_t colourWeight, std::uint16_t colour, const ChipSet* set,
                            std::int32_t pattern, std::int32_t chipLine, const ChipSet* maskSet,
                            std::int32_t maskPattern, std::int32_t maskChipLine) {
  if (set == nullptr || set->patterns == nullptr || pattern < 0 ||
      pattern >= set->patternCapacity) {
    return;
  }
  fade = std::clamp(fade, 0, 32);
  colourWeight = std::clamp(colourWeight, 0, 32);
  const std::int32_t sx = FloorDiv16(scrollX);
  const std::int32_t sy = FloorDiv16(scrollY);
  // Tile column of the pattern's left edge, counted from the first tile column of the window; br
  // is the same for the row that holds y. 64 bits keep extreme positions from overflowing in the
  // subtractions.
  const std::int64_t lc = std::int64_t{x >> 4} - 1 - sx;
  const std::int64_t br = std::int64_t{y >> 4} - sy;
  if (lc > 32 || lc + 4 < 0 || br - 3 > 20 || br + 1 < 0) return;
  // The limit matches the ramp below: at depth - fogLine = 16 the split h reaches 64, which would
  // leave no row fogged, so from there on no ramp is built.
  const bool fog = fogLine > 0 && std::int64_t{depth} - 16 < fogLine;
  std::uint8_t op = 5;
  const void* source = set;
  if (fog || fade > 0 || colourWeight > 0) {
    // The fog ramp's 64 words lie directly behind the record, so one request covers both. If
    // scratch memory runs out, the pattern is skipped before a node is made.
    auto* record = static_cast<SpriteParams*>(
        TakeScratch(sizeof(SpriteParams) + (fog ? 64 * sizeof(std::uint32_t) : 0)));
    if (record == nullptr) return;
    const auto level = static_cast<std::uint8_t>(32 - fade);
    *record = SpriteParams{level,
                           static_cast<std::uint8_t>(colourWeight * 255 / 32),
                           colourWeight > 0 ? colour : std::uint16_t{0},
                           set,
                           static_cast<std::uint16_t>(pattern),
                           static_cast<std::uint16_t>(chipLine),
                           maskSet,
                           static_cast<std::uint16_t>(maskPattern),
                           static_cast<std::uint16_t>(maskChipLine),
                           nullptr};
    if (fog) {
      auto* ramp = reinterpret_cast<std::uint32_t*>(record + 1);
      // Rows below h keep the plain level and the rest take the fogged one. With depth equal to
      // fogLine, h is 48, so rows 0 to 47 stay plain and rows 48 to 63 are fogged.
      const std::int64_t h = std::clamp<std::int64_t>(std::int64_t{depth} - fogLine + 48, 0, 64);
      const std::uint32_t fogged =
          static_cast<std::uint32_t>(std::clamp(fogLevel, 0, 32)) * level / 32;
      for (std::int64_t row = 0; row < 64; ++row) {
        // The level is at most 32, so the multiplication copies it into all four bytes without a
        // carry: 32 becomes 0x20202020.
        ramp[row] = (row < h ? level : fogged) * 0x01010101u;
      }
      record->ramp = ramp;
    }
    op = 19;
    source = record;
  }
  const ChipPattern& cells = set->patterns[pattern];
  // The node's chip: resolved for op 5, the place in the pattern for op 19.
  const auto chipOf = [&](std::int32_t place) {
    return op == 5 ? static_cast<std::uint16_t>(cells.cells[place] + chipLine)
                   : static_cast<std::uint16_t>(place);
  };
  // Looks up a list by its place in the window. The heads form a ring indexed by absolute tile
  // modulo the ring size, so the range check must come first; otherwise a tile outside the window
  // would wrap onto a visible one.
  const auto headAt = [&](std::int64_t col, std::int64_t row) -> TileListHead* {
    if (col < 0 || col >= kTileColumns || row < 0 || row >= kTileRows) return nullptr;
    return &lists->heads[Mod(sy + row, kTileRows)][Mod(sx + col, kTileColumns)];
  };
  // On the tile grid each chip fills exactly one tile, so a single node with offset 0, 0 per
  // filled cell is enough.
  if ((x & 15) == 0 && (y & 15) == 0) {
    for (std::int32_t c = 0; c < 4; ++c) {
      for (std::int32_t k = 0; k < 4; ++k) {
        const std::int32_t place = c * 4 + k;
        if (cells.cells[place] == kEmptyCell) continue;
        TileListHead* head = headAt(lc + c, br - k);
        if (head == nullptr) continue;
        // A chip k rows above the bottom gets 16 * k more depth, which makes up for its tile lying
        // that many pixels higher. Running out of nodes needs no check, as PutChain ignores
        // kNoNode.
        const std::uint16_t n = AddNode(TileNode::Sprite(
            op, TileDepthKey(std::int64_t{depth} + 16 * k), chipOf(place), 0, 0, source));
        PutChain(*head, n, n, false);
      }
    }
    return;
  }
  // Unaligned: every tile under the pattern gets one chain of the chips overlapping it.
  const std::int64_t left = std::int64_t{x} - 16;
  const std::int64_t top = std::int64_t{y} - 48;
  // The row holding the pattern's last pixel line, since top + 63 equals y + 15.
  const std::int64_t bottomRow = (std::int64_t{y} + 15) >> 4;
  // Shifts the depth to the top of the bottom tile row. With y = 37, that row is 3 and starts at
  // pixel 48, 11 below y, so base is depth - 11; row 2 then gets depth + 5. For y on the grid the
  // correction is 0, in line with the aligned case.
  const std::int64_t base = std::int64_t{depth} - Mod(16 - Mod(y, 16), 16);
  for (std::int64_t ty = top >> 4; ty <= bottomRow; ++ty) {
    for (std::int64_t tx = left >> 4; tx <= (left + 63) >> 4; ++tx) {
      TileListHead* head = headAt(tx - sx, ty - sy);
      if (head == nullptr) continue;
      const std::uint16_t d = TileDepthKey(base + 16 * (bottomRow - ty));
      std::uint16_t first = kNoNode;
      std::uint16_t last = kNoNode;
      for (std::int32_t c = 0; c < 4; ++c) {
        for (std::int32_t r = 0; r < 4; ++r) {  // r: row from the top
          const std::int32_t place = c * 4 + (3 - r);
          if (cells.cells[place] == kEmptyCell) continue;
          const std::int64_t dx = left + 16 * c - 16 * tx;
          const std::int64_t dy = top + 16 * r - 16 * ty;
          // Offsets from -15 to 15 leave at least one pixel of the chip in this tile, so up to
          // four chips can share a tile.
          if (dx <= -16 || dx >= 16 || dy <= -16 || dy >= 16) continue;
          const std::uint16_t n = AddNode(TileNode::Sprite(
              op, d, chipOf(place), static_cast<int>(dx), static_cast<int>(dy), source));
          // Nodes linked so far still go into the list below; the break ends just this column.
          if (n == kNoNode) break;
          if (first == kNoNode) {
            first = n;
          } else {
            lists->nodes[last].next = n;
          }
          last = n;
        }
      }
      PutChain(*head, first, last, false);
    }
  }
}

// Draws one 16 x 16 chip with its top left corner at x, y. Unlike PutChip, it gives all tiles it
// touches the same depth. The chip number travels in the node even for op 19, where the record
// carries 0xFFFF as its pattern.
void SortedTileMap::PutSprite(std::int32_t x, std::int32_t y, std::int32_t depth, std::int32_t fade,
                              std::int32_t colourWeight, std::uint16_t colour, const ChipSet* set,
                              std::int32_t chip) {
  if (set == nullptr) return;
  fade = std::clamp(fade, 0, 32);
  colourWeight = std::clamp(colourWeight, 0, 32);
  std::uint8_t op = 5;
  const void* source = set;
  if (fade > 0 || colourWeight > 0) {
    auto* record = static_cast<SpriteParams*>(TakeScratch(sizeof(SpriteParams)));
    if (record == nullptr) return;
    *record = SpriteParams{static_cast<std::uint8_t>(32 - fade),
                           static_cast<std::uint8_t>(colourWeight * 255 / 32),
                           colourWeight > 0 ? colour : std::uint16_t{0},
                           set,
                           0xFFFF,
                           0,
                           nullptr,
                           0,
                           0,
                           nullptr};
    op = 19;
    source = record;
  }
  const std::int32_t sx = FloorDiv16(scrollX);
  const std::int32_t sy = FloorDiv16(scrollY);
  const std::int64_t cx = (x >> 4) - std::int64_t{sx};
  const std::int64_t cy = (y >> 4) - std::int64_t{sy};
  const std::int32_t ox = Mod(x, 16);
  const std::int32_t oy = Mod(y, 16);
  // A chip off the grid spills into the next column, the next row or both. With x = 21, ox is 5:
  // the first tile draws it at offset 5 and the next one at 5 - 16 = -11.
  for (std::int32_t j = 0; j < (oy != 0 ? 2 : 1); ++j) {
    for (std::int32_t i = 0; i < (ox != 0 ? 2 : 1); ++i) {
      const std::int64_t col = cx + i;
      const std::int64_t row = cy + j;
      if (col < 0 || col >= kTileColumns || row < 0 || row >= kTileRows) continue;
      TileListHead& head = lists->heads[Mod(sy + row, kTileRows)][Mod(sx + col, kTileColumns)];
      const std::uint16_t n =
          AddNode(TileNode::Sprite(op, TileDepthKey(depth), static_cast<std::uint16_t>(chip),
                                   ox - 16 * i, oy - 16 * j, source));
      PutChain(head, n, n, false);
    }
  }
}

// Issues up to three patterns for an actor: a texture masked by the actor's own pattern, the actor
// itself, and an emotion mark.
void SortedTileMap::PutActor(const Actor& actor) {
  std::int64_t x = actor.DispPosX;
  std::int64_t y = actor.DispPosY;
  // With this bit set the position is relative to the view. Adding the scroll here cancels the
  // scroll taken off when tiles are chosen, so the actor stays put on screen while the map moves.
  if ((actor.Status & 0x40) != 0) {
    x += std::int64_t{actorOffsetX} + scrollX;
    y += std::int64_t{actorOffsetY} + scrollY;
  }
  const auto px = static_cast<std::int32_t>(x);
  const auto py = static_cast<std::int32_t>(y);
  const std::int32_t depth = (actor.Status & 0x2000) != 0 ? 4096 : actor.DispPosZ;
  if (actor.textureChips != nullptr) {
    PutChip(px, py, depth, actor.TextureBlend, 0, 0, actor.textureChips, actor.TexturePtnNo,
            actor.TextureChipLine * 16, actor.actorChips, actor.DispPtnNo, actor.ChipLine * 16);
  }
  // Color packs the tint weight in its upper 16 bits and the colour in its lower 16. The unsigned
  // cast before the shift stops a set top bit from turning the weight negative; PutChip caps it at
  // 32.
  PutChip(px, py, depth, actor.Blend,
          static_cast<std::int32_t>(static_cast<std::uint32_t>(actor.Color) >> 16),
          static_cast<std::uint16_t>(actor.Color), actor.actorChips, actor.DispPtnNo,
          actor.ChipLine * 16, nullptr, 0, 0);
  // Depth 4097 is one above the fixed 4096 used for bit 0x2000. A negative Emotion means no mark.
  if (actor.Emotion >= 0) {
    PutChip(px + actor.EmotionX, py + actor.EmotionY, 4097, actor.EmotionBlend, 0, 0,
            actor.markChips, actor.Emotion, 0, nullptr, 0, 0);
  }
}

// Draws the shadow from the bottom chips of a pattern in the game's shared actor chips, not the
// actor's own set. Three neighbouring tile columns each take their own height from ShadowZ, so the
// shadow can break across steps in the ground.
void SortedTileMap::PutActorShadow(const Actor& actor, std::int32_t chipBase) {
  const Game* game = Game::Instance();
  const ChipSet* set = game != nullptr ? game->actorChips : nullptr;
  if (set == nullptr || set->patterns == nullptr || actor.ShadowPtn < 0 ||
      actor.ShadowPtn >= set->patternCapacity) {
    return;
  }
  const ChipPattern& pattern = set->patterns[actor.ShadowPtn];
  std::uint8_t op = 5;
  const void* source = set;
  if (actor.Blend != 0) {
    auto* record = static_cast<SpriteParams*>(TakeScratch(sizeof(SpriteParams)));
    if (record == nullptr) return;
    *record = SpriteParams{static_cast<std::uint8_t>(32 - std::clamp(actor.Blend, 0, 32)),
                           0,
                           0,
                           set,
                           0xFFFF,
                           0,
                           nullptr,
                           0,
                           0,
                           nullptr};
    op = 19;
    source = record;
  }
  const std::int32_t sx = FloorDiv16(scrollX);
  const std::int32_t sy = FloorDiv16(scrollY);
  // Bottom chips of pattern columns 0..3.
  const auto bottomChip = [&](std::int32_t column) { return pattern.cells[column * 4]; };
  for (std::int32_t c = 0; c < 3; ++c) {
    const std::int32_t g = actor.ShadowZ[c];
    if (g <= 1) continue;
    const std::int64_t x = std::int64_t{actor.DispPosX} + 16 * c;
    const std::int64_t y = std::int64_t{actor.DispPosY} + actor.DispPosZ;
    // Each unit of ShadowZ lifts this column's piece by one tile, 16 pixels. The shift is a whole
    // number of tiles, so y and top have the same remainder modulo 16, and either tells whether a
    // second row is needed.
    const std::int64_t top = y - 16 * std::int64_t{g};
    const std::int32_t ox = Mod(x, 16);
    const std::int32_t oy = Mod(top, 16);
    for (std::int32_t r = 0; r < (Mod(y, 16) != 0 ? 2 : 1); ++r) {
      const std::int64_t cellX = x >> 4;
      const std::int64_t cellY = (top >> 4) + r;
      const std::int64_t col = cellX - sx;
      const std::int64_t row = cellY - sy;
      if (col < 0 || col >= kTileColumns || row < 0 || row >= kTileRows) continue;
      // Map cells with this flag take no shadow. The cell is looked up modulo the map size, the
      // list modulo the smaller tile ring.
      if ((Cell(Mod(cellX, kMapColumns), Mod(cellY, kMapRows)).cellFlags & 0x10) != 0) continue;
      TileListHead& head = lists->heads[Mod(cellY, kTileRows)][Mod(cellX, kTileColumns)];
      const std::uint16_t d = TileDepthKey(16 * std::int64_t{g} - 15 * r);
      std::uint16_t first = kNoNode;
      std::uint16_t last = kNoNode;
      const auto add = [&](std::uint16_t entry, std::int32_t dx) {
        if (entry == kEmptyCell) return;
        const std::uint16_t n = AddNode(TileNode::Sprite(
            op, d, static_cast<std::uint16_t>(entry + chipBase), dx, oy - 16 * r, source));
        if (n == kNoNode) return;
        if (first == kNoNode) {
          first = n;
        } else {
          lists->nodes[last].next = n;
        }
        last = n;
      };
      // Pattern column c + 1 begins at this column's x. If x is off the grid, the left part of the
      // tile belongs to column c, 16 pixels earlier; with ox = 5 the two offsets are 5 and -11.
      add(bottomChip(c + 1), ox);
      if (ox != 0) add(bottomChip(c), ox - 16);
      PutChain(head, first, last, false);
    }
  }
}
