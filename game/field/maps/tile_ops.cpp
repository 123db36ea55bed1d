// The tile pixel operations: each node of a list applied in order to a 16 x 16 RGB555 tile.
#include <algorithm>
#include <cstring>

#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/saturating_add.h"
#include "game/field/maps/sorted_tile_map.h"

namespace {

// The three channels of a pixel spread 21 bits apart in one 64-bit word (low at 0, middle at
// 21, high with the marker bit at 42), so that one multiply scales all three without carries.
constexpr std::uint64_t Spread(std::uint16_t p) {
  // The wide gaps leave room for the product: a channel of 31 times 256 is 7936, 13 bits, well
  // inside the 21 bits up to the next one. The marker bit travels as the top bit of the high
  // channel, which is therefore 6 bits wide.
  return (p & 0x001Fu) | std::uint64_t{p & 0x03E0u} << 16 | std::uint64_t{p & 0xFC00u} << 32;
}
// Takes a word already shifted right by 8. The masks also drop the fractional bits of the middle
// and high channels, which that shift leaves just below each of them, so every channel is
// truncated and not rounded.
constexpr std::uint16_t Gather(std::uint64_t r) {
  return static_cast<std::uint16_t>((r & 0x1F) | ((r >> 16) & 0x03E0) | ((r >> 32) & 0xFC00));
}

// d + ((s - d) * w >> 8) per channel, w 0..256: the same as (d * (256 - w) + s * w) >> 8, whose
// terms are never negative. Called for nearly every pixel a tile op blends, so always inlined.
[[gnu::always_inline]] inline std::uint16_t ConstantBlend(std::uint16_t s, std::uint16_t d,
                                                          std::int32_t w) {
  const auto a = static_cast<std::uint64_t>(w);
  // The two weights add up to 256, so the sum stays within a channel's own range: s 31, d 0, w 128
  // give 3968 >> 8 = 15. A w outside 0..256 would break this. When both pixels have the same
  // marker bit, the result keeps it.
  return Gather((Spread(s) * a + Spread(d) * (256 - a)) >> 8);
}

// s over d by weight a (0 keeps d, 255 and above give s).
[[gnu::always_inline]] inline std::uint16_t BlendOne(std::uint16_t s, std::uint16_t d,
                                                     std::uint32_t a) {
  // Both ends are taken out before the blend because weights here run to 255 while ConstantBlend
  // divides by 256: a channel of 31 over 0 at weight 255 would come out as 30, so an opaque pixel
  // would darken slightly.
  if (a == 0) return d;
  if (a >= 255) return s;
  return ConstantBlend(s, d, static_cast<std::int32_t>(a));
}

// Four pixels in 16-bit lanes, each channel (the high one with the marker bit) times keep / 256
// truncated, as Gather (Spread (p) * keep >> 8) gives: a channel times 256 stays below 2^14,
// so no lane carries into the next.
std::uint64_t ScaleFour(std::uint64_t four, std::uint64_t keep) {
  constexpr std::uint64_t k5 = 0x001F001F001F001Full;
  constexpr std::uint64_t k6 = 0x003F003F003F003Full;
  // Each lane's product is shifted down together with the others, so fraction bits of the lane
  // above land in the upper part of this one; the mask after the shift removes them. With keep 128
  // a channel of 31 becomes 3968 >> 8 = 15.
  const std::uint64_t low = ((four & k5) * keep >> 8) & k5;
  const std::uint64_t middle = (((four >> 5) & k5) * keep >> 8) & k5;
  const std::uint64_t high = (((four >> 10) & k6) * keep >> 8) & k6;
  return low | middle << 5 | high << 10;
}

// Divides each channel by 4 with one shift. The mask removes the two bits that each channel drops
// into its lower neighbour, and the marker bit as well: 0x7FFF becomes 0x1CE7, which is 7 in all
// three channels.
std::uint16_t Quarter(std::uint16_t p) { return static_cast<std::uint16_t>((p >> 2) & 0x1CE7); }

std::int32_t Keep(std::int32_t level) {
  // Turns a fade level into the share of the picture that remains: level 0 or below gives 256, 128
  // gives 128, 254 gives 2. Levels from 255 up give 0, so that a full fade reaches the target
  // colour exactly instead of stopping 1/256 short.
  return 256 - (level >= 255 ? 256 : std::clamp(level, 0, 255));
}

// `keep` from Keep(level): the node's operands are read once a tile, not once a pixel.
std::uint16_t FadeToward(std::uint16_t c, std::uint16_t p, std::int32_t keep) {
  // The picture pixel goes in as the source and the target colour as the background, since the
  // weight is the part kept: keep 256 returns p unchanged, keep 0 returns c.
  return ConstantBlend(p, c, keep);
}

// Returns nullptr for a set without chips or a number at or past its capacity, and the callers
// then skip the node. The number is 32 bits wide so that a pattern entry plus a chip line is not
// cut to 16 bits before the range check.
const SpriteChip* SetChip(const ChipSet* set, std::uint32_t chip) {
  if (set == nullptr || set->chips == nullptr ||
      chip >= static_cast<std::uint32_t>(set->chipCapacity)) {
    return nullptr;
  }
  return set->chips + chip;
}

// The pattern entry at `place`, 0xFFFF for none or a pattern outside the set.
std::uint16_t PatternEntry(const ChipSet* set, std::uint32_t pattern, std::uint32_t place) {
  // A place past the pattern's 16 cells counts as empty too, so the cell access below stays within
  // the pattern.
  if (set == nullptr || set->patterns == nullptr || place >= 16 ||
      pattern >= static_cast<std::uint32_t>(set->patternCapacity)) {
    return kEmptyCell;
  }
  return set->patterns[pattern].cells[place];
}

// A 16 x 16 source placed at (dx, dy) relative to the tile: calls put(tileIndex, sx, sy) for
// the overlapping pixels.
template <typename Put>
void Overlap(std::int32_t dx, std::int32_t dy, Put put) {
  // The loop bounds do the clipping, so put needs no checks of its own. With dx 5 and dy -3 the
  // tile columns 5..15 take source columns 0..10, and the tile rows 0..12 take source rows 3..15.
  // An offset of 16 or more either way leaves nothing to draw.
  for (std::int32_t ty = std::max(0, dy); ty < std::min(16, dy + 16); ++ty) {
    for (std::int32_t tx = std::max(0, dx); tx < std::min(16, dx + 16); ++tx) {
      put(ty * 16 + tx, tx - dx, ty - dy);
    }
  }
}

}  // namespace

// Makes the file-local blend available as a member, so that code outside this file can mix a pixel
// with the same weights and truncation as the tile operations.
std::uint16_t SortedTileMap::BlendPixel(std::uint16_t s, std::uint16_t d, std::uint32_t a) {
  return BlendOne(s, d, a);
}

// Draws the list that starts at `first` over the 256 pixels already in `out`; nothing is cleared
// here, so the caller must have filled the tile unless a node covers it fully. Later nodes lie
// over earlier ones. The result is true if the list holds an operation from 19 to 27.
bool SortedTileMap::ComposeTile(std::uint16_t* out, std::uint16_t first,
                                const TileListBuffer& buffer) const {
  bool isVolatile = false;
  // Table entries hold the colour in their low half and the weight above it.
  const auto blendEntry = [](std::uint32_t entry, std::uint16_t d) {
    // An entry 0x00407FFF lays white over the pixel at weight 64; an entry with an upper half of 0
    // leaves the pixel as it is, which makes it a transparent table colour.
    return BlendOne(static_cast<std::uint16_t>(entry), d,
                    std::min<std::uint32_t>(255, entry >> 16));
  };
  // The chip count is known just for this map's own table, so the range check applies when the
  // node points there. A node that carries another chip array must hold numbers that lie inside
  // it.
  const auto mapChip = [&](const TileNode& node, std::uint16_t chip) -> const MapChip* {
    const MapChip* chips = node.Source<MapChip>();
    if (chips == nullptr || (chips == table.chips && chip >= table.chipCount)) return nullptr;
    return chips + chip;
  };
  std::uint16_t n = first;
  // The guard ends a list whose links form a loop. It allows as many steps as the buffer has
  // nodes, so a proper list is not cut short. Links other than kNoNode must be below
  // kTileNodeCount, as they index the buffer directly.
  for (int guard = 0; guard < kTileNodeCount && n != kNoNode; ++guard) {
    const TileNode& node = buffer.nodes[n];
    // The link is followed before the node is drawn, so a `break` anywhere in the switch simply
    // abandons this node and goes on with the next.
    n = node.next;
    // Set before the operands are looked at, so a node that ends up drawing nothing still makes
    // the tile volatile.
    if (node.op >= 19 && node.op <= 27) isVolatile = true;
    switch (node.op) {
      case 0:
      case 16: {
        const MapChip* chip = mapChip(node, node.Word(0));
        if (chip == nullptr) break;
        // Four pixels at a time: a group wholly clear is skipped, a wholly opaque one copied.
        for (int i = 0; i < 256; i += 4) {
          std::uint32_t group;
          std::memcpy(&group, chip->alpha + i, sizeof group);
          if (group == 0) continue;
          // The straight copy matches what BlendOne gives at 255. Operation 16 must not take it,
          // because its pixels have to pass through Quarter first.
          if (group == 0xFFFFFFFFu && node.op == 0) {
            std::memcpy(out + i, chip->pixels + i, 4 * sizeof(std::uint16_t));
            continue;
          }
          for (int k = i; k < i + 4; ++k) {
            const std::uint16_t s = node.op == 16 ? Quarter(chip->pixels[k]) : chip->pixels[k];
            out[k] = BlendOne(s, out[k], chip->alpha[k]);
          }
        }
        break;
      }
      case 2:
      case 17: {
        const MapChip* chip = mapChip(node, node.Word(0));
        const MapChip* extra = mapChip(node, node.Word(1));
        if (chip == nullptr) break;
        for (int i = 0; i < 256; ++i) {
          // The marker bit in the chip's pixel calls for the extra chip beneath it. The extra
          // pixel is put down opaque, without its own alpha, and the chip is then blended over it:
          // at alpha 0 the extra pixel shows alone, at 255 it is hidden.
          if (extra != nullptr && (chip->pixels[i] & 0x8000) != 0) {
            out[i] = node.op == 17 ? Quarter(extra->pixels[i]) : extra->pixels[i];
          }
          const std::uint16_t s = node.op == 17 ? Quarter(chip->pixels[i]) : chip->pixels[i];
          out[i] = BlendOne(s, out[i], chip->alpha[i]);
        }
        break;
      }
      case 1: {
        const SortedTileMap* other = node.Source<SortedTileMap>();
        const std::uint16_t k = node.Word(0);
        // The chip number belongs to the other map's table and is checked against that table's
        // count, not this map's.
        if (other == nullptr || k >= other->table.chipCount) break;
        const MapChip& chip = other->table.chips[k];
        Overlap(node.Dx(), node.Dy(), [&](int i, int sx, int sy) {
          out[i] = BlendOne(chip.pixels[sy * 16 + sx], out[i], chip.alpha[sy * 16 + sx]);
        });
        break;
      }
      case 3: {
        const std::uint16_t* pixels = node.Source<std::uint16_t>();
        const std::uint8_t level = node.Byte(4);
        if (pixels == nullptr || level == 0) break;
        for (int i = 0; i < 256; ++i) {
          // One level serves the whole tile. Level 255 copies the pixels, since ConstantBlend
          // would leave 1/256 of the background in them.
          out[i] = level == 255 ? pixels[i] : ConstantBlend(pixels[i], out[i], level);
        }
        break;
      }
      case 5: {
        const SpriteChip* chip = SetChip(node.Source<ChipSet>(), node.Word(0));
        if (chip == nullptr) break;
        Overlap(node.Dx(), node.Dy(), [&](int i, int sx, int sy) {
          out[i] = BlendOne(chip->rows[sy].pixels[sx], out[i], chip->alpha[sy][sx]);
        });
        break;
      }
      case 12: {
        const std::uint16_t colour = node.Word(0);
        const std::int32_t keep = Keep(node.Word(1));
        for (int i = 0; i < 256; ++i) out[i] = FadeToward(colour, out[i], keep);
        break;
      }
      // Operations 13 and 18 use the colour alone; of the three built from a colour and a level,
      // 12 is the one that reads the level. 18 also wipes out whatever earlier nodes drew.
      case 13:
        for (int i = 0; i < 256; ++i) out[i] = SaturatingAdd(out[i], node.Word(0));
        break;
      case 18:
        std::fill(out, out + 256, node.Word(0));
        break;
      case 19: {
        const SpriteParams* record = node.Source<SpriteParams>();
        if (record == nullptr) break;
        const SpriteChip* chip = nullptr;
        const SpriteChip* mask = nullptr;
        std::int32_t rampRow = 0;
        // Word 0 has two meanings: with a pattern it is the place 0..15 within it, without one it
        // is the chip number itself. The mask chip supplies the alpha and the other chip the
        // colours; they are the same chip unless the record names a mask set.
        if (record->pattern != 0xFFFF) {
          const std::uint16_t place = node.Word(0);
          const std::uint16_t entry = PatternEntry(record->set, record->pattern, place);
          if (entry == kEmptyCell) break;
          chip = SetChip(record->set, std::uint32_t{entry} + record->chipLine);
          mask = chip;
          if (record->maskSet != nullptr) {
            const std::uint16_t maskEntry =
                PatternEntry(record->maskSet, record->maskPattern, place);
            if (maskEntry == kEmptyCell) break;
            mask = SetChip(record->maskSet, std::uint32_t{maskEntry} + record->maskChipLine);
          }
          // The ramp holds 16 levels for each value of the place's low two bits, in reverse order,
          // so a pattern sprite's ramp needs 64 entries. Place 6 has low bits 2 and starts at 16;
          // source row 5 then reads entry 21.
          rampRow = 16 * (3 - (place & 3));
        } else {
          chip = SetChip(record->set, node.Word(0));
          mask = chip;
        }
        if (chip == nullptr || mask == nullptr) break;
        Overlap(node.Dx(), node.Dy(), [&](int i, int sx, int sy) {
          const std::uint32_t level =
              record->ramp != nullptr ? (record->ramp[rampRow + sy] & 0xFF) : record->level;
          std::uint16_t s = chip->rows[sy].pixels[sx];
          // The tint is applied to the source pixel before the mask's alpha, so it changes the
          // sprite's colour but not its outline. The level then scales the alpha in 32nds: alpha
          // 200 at level 8 blends with weight 50.
          if (record->colourWeight != 0) s = BlendOne(record->colour, s, record->colourWeight);
          const std::uint32_t alpha = mask->alpha[sy][sx];
          out[i] = BlendOne(s, out[i], level == 32 ? alpha : alpha * level / 32);
        });
        break;
      }
      case 14:
      case 15: {
        // Sampled coordinates stay inside the picture, whatever rectangle the game asks for.
        const Bitmap* picture = node.Source<Bitmap>();
        if (picture == nullptr || picture->pixels == nullptr || picture->width <= 0 ||
            picture->height <= 0) {
          break;
        }
        const auto at = [picture](std::int64_t x, std::int64_t y) {
          x = std::clamp<std::int64_t>(x, 0, picture->width - 1);
          y = std::clamp<std::int64_t>(y, 0, picture->height - 1);
          return picture->pixels[y * picture->width + x];
        };
        if (node.op == 14) {
          const std::int64_t left = node.Word(0);
          const std::int64_t top = node.Word(1);
          const std::uint16_t colour = node.Word(2);
          const std::int32_t keep = Keep(node.Word(3));
          for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
              out[y * 16 + x] = FadeToward(colour, at(left + x, top + y), keep);
            }
          }
          break;
        }
        // The sampled columns and rows once a tile; toward black each channel only scales.
        // Steps are below one pixel, so a row's samples lie within 16 neighbouring source
        // pixels: those are scaled four at a time and picked, and a row sampled again is copied.
        std::int64_t columns[16];
        // Word 0 counts 128ths of a pixel and byte 4 is the step in 256ths. Start 1280 with step
        // 192 begins at source column 10; x 1 still gives 10, and x 15 gives (1280 + 1440) >> 7 =
        // 21.
        for (int x = 0; x < 16; ++x) {
          columns[x] = std::clamp<std::int64_t>(
              (std::int64_t{node.Word(0)} + x * node.Byte(4) / 2) >> 7, 0, picture->width - 1);
        }
        const std::int64_t first = columns[0];
        // Columns never descend, so the first and last bound the range. Even with a start fraction
        // of 127 and step 255, the last offset is (127 + 1912) >> 7 = 15, so the span fits the 16
        // entries of `scaled`.
        const auto span = static_cast<std::size_t>(columns[15] - first + 1);
        std::uint8_t pick[16];
        for (int x = 0; x < 16; ++x) pick[x] = static_cast<std::uint8_t>(columns[x] - first);
        const auto keep = static_cast<std::uint64_t>(Keep(node.Byte(6)));
        // -1 is no valid row, so the first line is always sampled and the copy from the line above
        // cannot happen at y 0.
        std::int64_t lastRow = -1;
        for (int y = 0; y < 16; ++y) {
          const std::int64_t py = std::clamp<std::int64_t>(
              (std::int64_t{node.Word(1)} + y * node.Byte(5) / 2) >> 7, 0, picture->height - 1);
          std::uint16_t* line = out + y * 16;
          if (py == lastRow) {
            std::memcpy(line, line - 16, 16 * sizeof *line);
            continue;
          }
          lastRow = py;
          // Zeroed because the scaling runs over all 16 entries while the copy fills just `span`
          // of them; copying more could read past the end of the picture's last row.
          std::uint16_t scaled[16] = {};
          std::memcpy(scaled, picture->pixels + py * picture->width + first, span * sizeof *line);
          for (int k = 0; k < 16; k += 4) {
            std::uint64_t four;
            std::memcpy(&four, scaled + k, sizeof four);
            four = ScaleFour(four, keep);
            std::memcpy(scaled + k, &four, sizeof four);
          }
          for (int x = 0; x < 16; ++x) line[x] = scaled[pick[x]];
        }
        break;
      }
      case 20:
      case 21: {
        const std::uint16_t* pixels = node.Source<std::uint16_t>();
        if (pixels == nullptr) break;
        for (int i = 0; i < 256; ++i) out[i] = node.op == 21 ? Quarter(pixels[i]) : pixels[i];
        break;
      }
      case 22: {
        const LineRecord* line = node.Source<LineRecord>();
        if (line == nullptr || line->table == nullptr) break;
        // Bit 7 of the count selects the axis that advances every step, the low 5 bits give the
        // number of steps, and `first` packs the start as row and column nibbles. The table index
        // is 8.8 fixed point, so its high byte picks the colour.
        const bool yMajor = (line->count & 0x80) != 0;
        int column = line->first & 15;
        int row = line->first >> 4;
        std::int32_t error = line->error;
        std::uint16_t index = line->index;
        for (int k = 0; k < (line->count & 31); ++k) {
          if (column >= 0 && column < 16 && row >= 0 && row < 16) {
            out[row * 16 + column] = SaturatingAdd(out[row * 16 + column], line->table[index >> 8]);
          }
          index = static_cast<std::uint16_t>(index + (yMajor ? line->stepY : line->stepX));
          error += line->errorStep;
          // The error is a 15-bit fraction whose overflow moves the line sideways. 0x7000 plus
          // 0x2000 gives 0x9000: step 1, remainder 0x1000. 0x1000 minus 0x2000 is negative: step
          // -1, and the mask leaves 0x7000.
          const int step = error > 0x7FFF ? 1 : (error < 0 ? -1 : 0);
          error &= 0x7FFF;
          if (yMajor) {
            ++row;
            column += step;
          } else {
            ++column;
            row += step;
          }
        }
        break;
      }
      case 23: {
        const std::uint8_t* spans = node.Source<std::uint8_t>();
        if (spans == nullptr) break;
        for (int row = 0; row < 16; ++row) {
          // The high nibble is the start and the low nibble the length: 0x3A fills columns 3..12.
          // The value 16 would read as start 1 with length 0, an empty run, and stands for the
          // full row instead.
          const std::uint8_t b = spans[row];
          if (b == 0) continue;
          // Runs end at the row's last pixel.
          const int start = b == 16 ? 0 : b >> 4;
          const int end = b == 16 ? 16 : std::min(16, start + (b & 15));
          std::fill(out + row * 16 + start, out + row * 16 + end, node.Word(2));
        }
        break;
      }
      case 4: {
        const std::uint16_t* pixels = node.Source<std::uint16_t>();
        if (pixels == nullptr) break;
        // Edges in 16.16, the running weight across a row in 8.24.
        const std::int64_t top[2] = {std::int64_t{node.Byte(4)} << 16,
                                     std::int64_t{node.Byte(5)} << 16};
        const std::int64_t down[2] = {((std::int64_t{node.Byte(6)} << 16) - top[0]) / 16,
                                      ((std::int64_t{node.Byte(7)} << 16) - top[1]) / 16};
        // The slopes divide by 16, not 15, so the lower and right corner weights would be reached
        // one pixel past the tile, where a neighbour begins. With top-left 0 and bottom-left 160,
        // row 15 starts at weight 150.
        for (int y = 0; y < 16; ++y) {
          const std::int64_t left = top[0] + y * down[0];
          const std::int64_t right = top[1] + y * down[1];
          std::int64_t weight = left << 8;
          const std::int64_t step = ((right - left) << 8) / 16;
          for (int x = 0; x < 16; ++x, weight += step) {
            const int i = y * 16 + x;
            out[i] = BlendOne(pixels[i], out[i], static_cast<std::uint32_t>(weight >> 24) & 0xFF);
          }
        }
        break;
      }
      case 6: {
        // Levels with 7 fractional bits; 255 is full light.
        std::int32_t level[4];
        // Full light becomes 256 so that the multiply and shift by 8 return the pixel unchanged.
        for (int k = 0; k < 4; ++k) level[k] = node.Byte(k) == 255 ? 256 : node.Byte(k);
        for (int y = 0; y < 16; ++y) {
          const std::int32_t left = (level[0] << 7) + y * ((level[2] - level[0]) << 3);
          const std::int32_t right = (level[1] << 7) + y * ((level[3] - level[1]) << 3);
          const std::int32_t step = (right - left) >> 4;
          for (int x = 0; x < 16; ++x) {
            // The step is rounded down, so a row fading to dark can dip below zero: left 8 and
            // right 0 give step -1, and x 9 gives -1. Unclamped, that would turn into a huge
            // unsigned factor.
            const std::int32_t w = std::max(0, (left + x * step) >> 7);
            out[y * 16 + x] = Gather(Spread(out[y * 16 + x]) * static_cast<std::uint32_t>(w) >> 8);
          }
        }
        break;
      }
      case 7:
      case 8: {
        // Pixels outside the bitmap, columns as well as rows, are skipped.
        const Bitmap* image = node.Source<Bitmap>();
        if (image == nullptr || image->pixels == nullptr) break;
        // The words are read back as signed, so an image may start left of or above the tile's
        // source window: with x0 -4 the first four columns are left untouched.
        const std::int32_t x0 = static_cast<std::int16_t>(node.Word(0));
        const std::int32_t y0 = static_cast<std::int16_t>(node.Word(1));
        for (int y = 0; y < 16; ++y) {
          const std::int32_t sy = y0 + y;
          if (sy < 0 || sy >= image->height) continue;
          for (int x = 0; x < 16; ++x) {
            const std::int32_t sx = x0 + x;
            if (sx < 0 || sx >= image->width) continue;
            const std::size_t at = static_cast<std::size_t>(sy) * image->width + sx;
            // The alpha is stretched to BlendOne's range: 16 becomes 127 and 32 becomes 255, fully
            // opaque. Operation 8 and bitmaps without alpha copy the pixel.
            const int i = y * 16 + x;
            // A bitmap's alpha runs 0..32.
            out[i] = node.op == 8 || image->alpha == nullptr
                         ? image->pixels[at]
                         : BlendOne(image->pixels[at], out[i],
                                    std::min<std::uint32_t>(255, image->alpha[at] * 255u / 32));
          }
        }
        break;
      }
      case 9: {
        const IndexedImage* image = node.Source<IndexedImage>();
        if (image == nullptr || image->pixels == nullptr || image->table == nullptr) break;
        const std::int32_t x0 = static_cast<std::int16_t>(node.Word(0));
        const std::int32_t y0 = static_cast<std::int16_t>(node.Word(1));
        for (int y = 0; y < 16; ++y) {
          const std::int32_t sy = y0 + y;
          if (sy < 0 || sy >= image->height) continue;
          for (int x = 0; x < 16; ++x) {
            const std::int32_t sx = x0 + x;
            if (sx < 0 || sx >= image->width) continue;
            const std::uint32_t entry =
                image->table[image->pixels[static_cast<std::size_t>(sy) * image->width + sx]];
            out[y * 16 + x] = blendEntry(entry, out[y * 16 + x]);
          }
        }
        break;
      }
      case 10:
      case 11: {
        // The windows wrap over the whole image, so a start near the last row or column stays
        // inside it.
        const IndexedImage* image = node.Source<IndexedImage>();
        if (image == nullptr || image->pixels == nullptr || image->table == nullptr ||
            image->width <= 0 || image->height <= 0) {
          break;
        }
        const std::int64_t size = std::int64_t{image->width} * image->height;
        // One division a row; along the row the index steps and wraps to the image's start.
        const auto rowStart = [&](int x0, int y0, int y) {
          // The wrap is on the linear index, not per row: in an image 64 wide, a window at (60, 2)
          // starts at 188 and its fifth pixel is 192, the first of row 3.
          return (std::int64_t{y0 + y} * image->width + x0) % size;
        };
        const auto step = [size](std::int64_t i) { return i + 1 < size ? i + 1 : 0; };
        for (int y = 0; y < 16; ++y) {
          std::int64_t a = rowStart(node.Byte(0), node.Byte(1), y);
          std::int64_t b = rowStart(node.Byte(2), node.Byte(3), y);
          for (int x = 0; x < 16; ++x, a = step(a), b = step(b)) {
            const std::uint32_t first = image->pixels[a];
            const std::uint32_t second = image->pixels[b];
            // For pixel values below 256, operation 10 indexes a table of 65536 entries, 0x12 and
            // 0x34 giving 0x3412, while 11 adds the two and needs entries up to 510.
            const std::uint32_t entry =
                image->table[node.op == 10 ? (second << 8 | first) : first + second];
            out[y * 16 + x] = blendEntry(entry, out[y * 16 + x]);
          }
        }
        break;
      }
      case 24:
      case 25: {
        const std::uint8_t* spans = node.Source<std::uint8_t>();
        const GradientRecord* gradient = node.Second<GradientRecord>();
        if (spans == nullptr || gradient == nullptr || gradient->table == nullptr) break;
        std::uint16_t rowValue = gradient->value;
        for (int row = 0; row < 16;
             ++row, rowValue = static_cast<std::uint16_t>(rowValue + gradient->stepY)) {
          const std::uint8_t* entry = spans + (node.op == 25 ? 4 * row : row);
          const std::uint8_t b = entry[0];
          // Operation 25 has four bytes a row, the last two a little-endian step of its own; 24
          // has one byte a row and a shared step. The row value advances in the loop header, so
          // empty rows count too.
          const std::uint16_t step = node.op == 25
                                         ? static_cast<std::uint16_t>(entry[2] | entry[3] << 8)
                                         : gradient->stepX;
          if (b == 0) continue;
          const int start = b == 16 ? 0 : b >> 4;
          const int end = b == 16 ? 16 : std::min(16, start + (b & 15));
          for (int x = start; x < end; ++x) {
            // Counted from the tile's left edge and not from the start of the run, so the colours
            // line up whatever the run's shape. Row value 0x1000 with step 0x0180 gives 0x1600 at
            // x 4, table entry 0x16.
            const auto value = static_cast<std::uint16_t>(rowValue + x * step);
            const std::uint32_t colour = gradient->table[value >> 8];
            out[row * 16 + x] = blendEntry(colour, out[row * 16 + x]);
          }
        }
        break;
      }
      case 26:
      case 27: {
        const TileTexture* texture = node.Source<TileTexture>();
        const TextureCorners* corners = node.Second<TextureCorners>();
        if (texture == nullptr || corners == nullptr ||
            (node.op == 27 && corners->plane == nullptr)) {
          break;
        }
        // Coordinates in 16.16 down the left and right edges, then across each row.
        const auto edge = [](std::int16_t top, std::int16_t bottom, int y) {
          return (std::int64_t{top} << 16) + y * (((std::int64_t{bottom} - top) << 16) / 16);
        };
        for (int y = 0; y < 16; ++y) {
          const std::int64_t ul = edge(corners->u[0], corners->u[2], y);
          const std::int64_t ur = edge(corners->u[1], corners->u[3], y);
          const std::int64_t vl = edge(corners->v[0], corners->v[2], y);
          const std::int64_t vr = edge(corners->v[1], corners->v[3], y);
          for (int x = 0; x < 16; ++x) {
            const std::int64_t u = ul + x * ((ur - ul) / 16);
            const std::int64_t v = vl + x * ((vr - vl) / 16);
            // The texture repeats every 256 pixels both ways; Mod keeps negative coordinates
            // inside it, so u -1 reads column 255.
            const std::size_t at = static_cast<std::size_t>(Mod(v >> 16, 256)) * 256 +
                                   static_cast<std::size_t>(Mod(u >> 16, 256));
            // Operation 26 has one level for the tile, 27 a level for each of its 256 pixels.
            // Levels count in 32nds: weight 200 at level 16 gives 100.
            const std::int64_t by =
                node.op == 26 ? std::int64_t{corners->level} : corners->plane[y * 16 + x];
            // A level above 32 would carry a channel into the next one.
            const auto w = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(texture->weights[at] * by >> 5, 0, 256));
            out[y * 16 + x] = ConstantBlend(texture->pixels[at], out[y * 16 + x], w);
          }
        }
        break;
      }
      default:
        // Numbers above 27 are not operations.
        break;
    }
  }
  return isVolatile;
}
