// The tile pixel operations: each node of a list applied in order to a 16 x 16 RGB555 tile.
#include <algorithm>
#include <cstring>

#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/chip_set.h"
#include "game/field/maps/sorted_tile_map.h"

namespace {

// The high channel is taken with bit 15 as one 6-bit value, so the marker bit blends too.
struct Channels {
  std::int32_t high;  // bits 10..15
  std::int32_t middle;
  std::int32_t low;
};

Channels Split(std::uint16_t p) { return Channels{p >> 10, (p >> 5) & 31, p & 31}; }

std::uint16_t Join(std::int32_t high, std::int32_t middle, std::int32_t low) {
  return static_cast<std::uint16_t>((high & 63) << 10 | (middle & 31) << 5 | (low & 31));
}

// d + ((s - d) * w >> 8) per channel, w 0..256.
std::uint16_t ConstantBlend(std::uint16_t s, std::uint16_t d, std::int32_t w) {
  const Channels a = Split(s);
  const Channels b = Split(d);
  return Join(b.high + ((a.high - b.high) * w >> 8), b.middle + ((a.middle - b.middle) * w >> 8),
              b.low + ((a.low - b.low) * w >> 8));
}

std::uint16_t Quarter(std::uint16_t p) { return static_cast<std::uint16_t>((p >> 2) & 0x1CE7); }

std::uint16_t FadeToward(std::uint16_t c, std::uint16_t p, std::int32_t level) {
  const std::int32_t keep = 256 - (level >= 255 ? 256 : std::clamp(level, 0, 255));
  const Channels a = Split(c);
  const Channels b = Split(p);
  return Join(a.high + ((b.high - a.high) * keep >> 8),
              a.middle + ((b.middle - a.middle) * keep >> 8),
              a.low + ((b.low - a.low) * keep >> 8));
}

std::uint16_t SaturatingAdd(std::uint16_t p, std::uint16_t c) {
  return static_cast<std::uint16_t>(std::min(31, ((p >> 10) & 31) + ((c >> 10) & 31)) << 10 |
                                    std::min(31, ((p >> 5) & 31) + ((c >> 5) & 31)) << 5 |
                                    std::min(31, (p & 31) + (c & 31)));
}

const SpriteChip* SetChip(const ChipSet* set, std::uint32_t chip) {
  if (set == nullptr || set->chips == nullptr ||
      chip >= static_cast<std::uint32_t>(set->chipCapacity)) {
    return nullptr;
  }
  return set->chips + chip;
}

// The pattern entry at `place`, 0xFFFF for none or a pattern outside the set.
std::uint16_t PatternEntry(const ChipSet* set, std::uint32_t pattern, std::uint32_t place) {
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
  for (std::int32_t ty = std::max(0, dy); ty < std::min(16, dy + 16); ++ty) {
    for (std::int32_t tx = std::max(0, dx); tx < std::min(16, dx + 16); ++tx) {
      put(ty * 16 + tx, tx - dx, ty - dy);
    }
  }
}

}  // namespace

std::uint16_t SortedTileMap::BlendPixel(std::uint16_t s, std::uint16_t d, std::uint32_t a) {
  if (a == 0) return d;
  if (a >= 255) return s;
  return ConstantBlend(s, d, static_cast<std::int32_t>(a));
}

bool SortedTileMap::ComposeTile(std::uint16_t* out, std::uint16_t first,
                                const TileListBuffer& buffer) const {
  bool isVolatile = false;
  const auto mapChip = [&](const TileNode& node, std::uint16_t chip) -> const MapChip* {
    const MapChip* chips = node.Source<MapChip>();
    if (chips == nullptr || (chips == table.chips && chip >= table.chipCount)) return nullptr;
    return chips + chip;
  };
  std::uint16_t n = first;
  for (int guard = 0; guard < kTileNodeCount && n != kNoNode; ++guard) {
    const TileNode& node = buffer.nodes[n];
    n = node.next;
    if (node.op >= 19 && node.op <= 27) isVolatile = true;
    switch (node.op) {
      case 0:
      case 16: {
        const MapChip* chip = mapChip(node, node.Word(0));
        if (chip == nullptr) break;
        for (int i = 0; i < 256; ++i) {
          const std::uint16_t s = node.op == 16 ? Quarter(chip->pixels[i]) : chip->pixels[i];
          out[i] = BlendPixel(s, out[i], chip->alpha[i]);
        }
        break;
      }
      case 2:
      case 17: {
        const MapChip* chip = mapChip(node, node.Word(0));
        const MapChip* extra = mapChip(node, node.Word(1));
        if (chip == nullptr) break;
        for (int i = 0; i < 256; ++i) {
          if (extra != nullptr && (chip->pixels[i] & 0x8000) != 0) {
            out[i] = node.op == 17 ? Quarter(extra->pixels[i]) : extra->pixels[i];
          }
          const std::uint16_t s = node.op == 17 ? Quarter(chip->pixels[i]) : chip->pixels[i];
          out[i] = BlendPixel(s, out[i], chip->alpha[i]);
        }
        break;
      }
      case 1: {
        const SortedTileMap* other = node.Source<SortedTileMap>();
        const std::uint16_t k = node.Word(0);
        if (other == nullptr || k >= other->table.chipCount) break;
        const MapChip& chip = other->table.chips[k];
        Overlap(node.Dx(), node.Dy(), [&](int i, int sx, int sy) {
          out[i] = BlendPixel(chip.pixels[sy * 16 + sx], out[i], chip.alpha[sy * 16 + sx]);
        });
        break;
      }
      case 3: {
        const std::uint16_t* pixels = node.Source<std::uint16_t>();
        const std::uint8_t level = node.Byte(4);
        if (pixels == nullptr || level == 0) break;
        for (int i = 0; i < 256; ++i) {
          out[i] = level == 255 ? pixels[i] : ConstantBlend(pixels[i], out[i], level);
        }
        break;
      }
      case 5: {
        const SpriteChip* chip = SetChip(node.Source<ChipSet>(), node.Word(0));
        if (chip == nullptr) break;
        Overlap(node.Dx(), node.Dy(), [&](int i, int sx, int sy) {
          out[i] = BlendPixel(chip->rows[sy].pixels[sx], out[i], chip->alpha[sy][sx]);
        });
        break;
      }
      case 12:
        for (int i = 0; i < 256; ++i) out[i] = FadeToward(node.Word(0), out[i], node.Word(1));
        break;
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
          if (record->colourWeight != 0) s = BlendPixel(record->colour, s, record->colourWeight);
          const std::uint32_t alpha = mask->alpha[sy][sx];
          out[i] = BlendPixel(s, out[i], level == 32 ? alpha : alpha * level / 32);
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
        for (int y = 0; y < 16; ++y) {
          for (int x = 0; x < 16; ++x) {
            if (node.op == 14) {
              out[y * 16 + x] =
                  FadeToward(node.Word(2), at(node.Word(0) + x, node.Word(1) + y), node.Word(3));
            } else {
              const std::int64_t px = (std::int64_t{node.Word(0)} + x * node.Byte(4) / 2) >> 7;
              const std::int64_t py = (std::int64_t{node.Word(1)} + y * node.Byte(5) / 2) >> 7;
              out[y * 16 + x] = FadeToward(0, at(px, py), node.Byte(6));
            }
          }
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
          const std::uint8_t b = spans[row];
          if (b == 0) continue;
          // Runs end at the row's last pixel.
          const int start = b == 16 ? 0 : b >> 4;
          const int end = b == 16 ? 16 : std::min(16, start + (b & 15));
          std::fill(out + row * 16 + start, out + row * 16 + end, node.Word(2));
        }
        break;
      }
      default:
        // Ops 4, 6..11 and 24..27 belong to images, triangles' gradients and textures, none
        // of which makes nodes yet; numbers above 27 are not operations.
        break;
    }
  }
  return isVolatile;
}
