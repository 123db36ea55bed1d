// The layered chip map: loading, driver chips, classification, layer codes and colours.
#include "game/field/maps/layered_chip_map.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/byte_fields.h"
#include "game/core/data/archive.h"
#include "game/core/data/resource_read.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/world/game.h"

namespace {

constexpr std::size_t kChipFileRoom = kMapChipRecords * sizeof(MapChip);
constexpr std::uint32_t kTranslucentKinds = 0xF6;  // flag bits 1, 2, 4, 5, 6, 7

int Red(std::uint16_t p) { return (p >> 10) & 31; }
int Green(std::uint16_t p) { return (p >> 5) & 31; }
int Blue(std::uint16_t p) { return p & 31; }

// The level a layer gives the pixels of block row r.
std::uint8_t LayerLevel(std::uint32_t flags, int layer, int r) {
  int level = 16 * layer + ((flags & 0x200) != 0 ? 244 : 0);
  if ((flags & 0x1) != 0) level += 15 - r;
  // The plane holds bytes: high layers wrap.
  return static_cast<std::uint8_t>(level);
}

}  // namespace

LayeredChipMap::LayeredChipMap() {
  // Targets A and B and the highlight temporary; the default light texture is a block of its
  // own so that light layer 0 never shows the last tile drawn.
  scratch = static_cast<std::uint16_t*>(ArenaAlloc(8192));
  std::memset(scratch, 0, 8192);
  defaultLight = static_cast<std::uint16_t*>(ArenaAlloc(8192));
  std::memset(defaultLight, 0, 8192);
  for (std::uint16_t*& light : lights) light = defaultLight;
}

// ---- Loading ------------------------------------------------------------------------------------

void LayeredChipMap::LoadFiles(const std::uint8_t* sceneHeader, const std::uint8_t*) {
  const auto mapId = static_cast<FileId>(LoadU16(sceneHeader + 2));
  const auto chipId = static_cast<FileId>(LoadU16(sceneHeader + 4));
  const auto compositeId = static_cast<FileId>(LoadU16(sceneHeader + 6));
  std::uint32_t compositeSize = 0;
  auto* composites = static_cast<std::uint8_t*>(LoadPackedFile(compositeId, &compositeSize));
  MapChipTable table;
  AttachComposites(table, composites, compositeSize);
  // The chip file is read through the free space, whatever its length, and its first 1,024
  // records kept in a temporary block while the driver chips are built above the composites.
  const TempBlock chips(kChipFileRoom);
  std::uint32_t size = 0;
  void* room = ArenaAlloc(0);
  ReadPackedFile(room, ArenaFreeBytes(), chipId, &size);
  const std::size_t chipBytes = std::min<std::size_t>(size, kChipFileRoom);
  std::memcpy(chips.Get(), room, chipBytes);
  BuildDriverChips(std::span(static_cast<const std::uint8_t*>(chips.Get()), chipBytes), table);
  room = ArenaAlloc(0);
  ReadPackedFile(room, ArenaFreeBytes(), mapId, &size);
  ExpandCells(std::span(static_cast<const std::uint8_t*>(room), size), table, mapId);
}

void LayeredChipMap::AttachFiles(std::span<const std::uint8_t> chipFile,
                                 std::span<const std::uint8_t> compositeFile,
                                 std::span<const std::uint8_t> mapFile) {
  std::vector<CompositeChip> composites(compositeFile.size() / sizeof(CompositeChip));
  if (!composites.empty()) {
    std::memcpy(composites.data(), compositeFile.data(), composites.size() * sizeof(CompositeChip));
  }
  MapChipTable table;
  AttachComposites(table, reinterpret_cast<std::uint8_t*>(composites.data()),
                   composites.size() * sizeof(CompositeChip));
  BuildDriverChips(chipFile.first(std::min(chipFile.size(), kChipFileRoom)), table);
  ExpandCells(mapFile, table, kMemoryResource);
}

void LayeredChipMap::ExpandCells(std::span<const std::uint8_t> mapFile, const MapChipTable& table,
                                 FileId id) {
  // The base rule gives heights, blocking, places and the effect table; chips follow this map's
  // own rule.
  ExpandMapFile(*this, mapFile.data(), mapFile.size(), table, id);
  const auto count = static_cast<std::uint32_t>(driverChipCount);
  for (std::int32_t i = 0; i < kMapCellCount; ++i) {
    const MapFileCell in = ReadMapFileCell(mapFile.data() + kMapFileCellsOffset +
                                           static_cast<std::size_t>(i) * kMapFileCellSize);
    MapCell& out = cells[i];
    std::uint32_t lower = in.lower % count;
    std::uint16_t levelMask = 1;
    if ((in.flags & 0x02) != 0) {
      lower += kMapChipRecords;
      // A composite beyond the table stands as plain chip 0.
      if (lower >= count) {
        lower = 0;
      } else {
        levelMask = table.composites[lower - kMapChipRecords].levelMask;
      }
    }
    out.lower = static_cast<std::uint16_t>(lower);
    out.levelMask =
        static_cast<std::uint16_t>(levelMask | ((in.flags & 0x01) != 0 ? kBlockedCellBit : 0));
    std::uint32_t upper = in.upper;
    if (upper != kNoUpperChip && (in.flags & 0x04) != 0) upper += kMapChipRecords;
    out.upper = upper < count ? static_cast<std::uint16_t>(upper) : kNoUpperChip;
    out.upperLevel = out.upper != kNoUpperChip ? in.upperLevel : 0;
    std::uint32_t extra = in.extra;
    if ((in.flags & 0x08) != 0) extra += kMapChipRecords;
    out.extra = extra < count ? static_cast<std::uint16_t>(extra) : 0;
    const std::uint32_t type = driverChips[lower].type;
    out.cellFlags =
        static_cast<std::uint8_t>((in.flags & 0xF0) | (type > 3 ? 1 : 0) | (type != 0 ? 2 : 0));
    out.animSlot = 0xFF;
  }
  transparentCopy = 0;
  overlay = nullptr;
  overlayInfo = LockInfo{};
  encodedKinds = 0;
  converted_ = false;
}

// ---- Driver chips -------------------------------------------------------------------------------

void LayeredChipMap::BuildDriverChips(std::span<const std::uint8_t> chipFile,
                                      const MapChipTable& table) {
  compositeCount_ = table.compositeCount;
  driverChipCount = kMapChipRecords + table.compositeCount;
  const auto count = static_cast<std::size_t>(driverChipCount);
  driverChips = static_cast<DriverMapChip*>(ArenaAlloc(count * sizeof(DriverMapChip)));
  std::memset(driverChips, 0, count * sizeof(DriverMapChip));
  alphaPlanes = static_cast<std::uint8_t*>(ArenaAlloc(count * 256));
  std::memset(alphaPlanes, 0, count * 256);
  // Map chips: records the file lacks stay zero (flags 0, black, transparent).
  const std::size_t records =
      std::min<std::size_t>(chipFile.size() / sizeof(MapChip), kMapChipRecords);
  for (std::size_t i = 0; i < records; ++i) {
    MapChip in;
    std::memcpy(&in, chipFile.data() + i * sizeof(MapChip), sizeof(MapChip));
    DriverMapChip& out = driverChips[i];
    out.flags = in.flags;
    out.coverChip = (in.flags & 0x80) != 0 ? static_cast<std::uint16_t>(i) : kNoCoverChip;
    std::memcpy(out.pixels, in.pixels, sizeof(out.pixels));
    // The level is the same across a block row.
    for (int r = 0; r < 16; ++r) std::memset(out.levels + 16 * r, LayerLevel(in.flags, 0, r), 16);
    for (int p = 0; p < 256; ++p) out.alpha[p] = static_cast<std::uint8_t>(in.alpha[p] * 32 / 255);
  }
  for (std::size_t i = records; i < kMapChipRecords; ++i) driverChips[i].coverChip = kNoCoverChip;
  // Composites: the layers from the bottom merged into one chip.
  for (std::int32_t n = 0; n < table.compositeCount; ++n) {
    DriverMapChip& out = driverChips[kMapChipRecords + n];
    out.coverChip = kNoCoverChip;
    const CompositeChip& composite = table.composites[n];
    for (int k = 0; k < 14; ++k) {
      const std::uint16_t c = composite.chips[k];
      if (c == 0 || c == 0xFFFF || c >= driverChipCount) continue;
      const DriverMapChip& layer = driverChips[c];
      const std::uint32_t flags = layer.flags;
      out.flags |= flags;
      if ((flags & 0x80) != 0) {
        out.coverChip = c;
        out.coverLayer = static_cast<std::uint16_t>(k);
      }
      for (int p = 0; p < 256; ++p) {
        const std::uint16_t pixel = layer.pixels[p];
        const int a = layer.alpha[p];
        const std::uint8_t level = LayerLevel(flags, k, p / 16);
        if ((pixel & 0x8000) != 0 && (flags & 0x20) != 0) {
          // A hole: the layer cuts through what lies under it.
          out.pixels[p] = pixel & 0x7FFF;
          out.alpha[p] = 0;
          out.levels[p] = level;
          continue;
        }
        if (a == 32) {
          out.pixels[p] = pixel;
          out.alpha[p] = 32;
          out.levels[p] = level;
          continue;
        }
        if (out.alpha[p] == 0) {
          out.pixels[p] = pixel;
          out.alpha[p] = static_cast<std::uint8_t>(a);
        } else if (a > 0) {
          const std::uint16_t old = out.pixels[p];
          const auto mix = [&](int o, int q) { return o * (32 - a) / 32 + q * a / 32; };
          std::uint16_t mixed = Pack555(mix(Red(old), Red(pixel)), mix(Green(old), Green(pixel)),
                                        mix(Blue(old), Blue(pixel)));
          // 0 is the ring copy's colour key when the background flag is set.
          if (mixed == 0) mixed = 1;
          out.pixels[p] = mixed;
          out.alpha[p] = static_cast<std::uint8_t>(32 - (32 - out.alpha[p]) * (32 - a) / 32);
        }
        if ((flags & 0x08) != 0 || ((flags & 0x100) != 0 && a > 0)) out.levels[p] = level;
      }
    }
  }
  // The records the file lacks are all zero and stay so below (flags 0: type 0, nothing to
  // classify): a short chip file leaves most of the table to skip.
  const auto filled = [records](std::size_t i) { return i < records || i >= kMapChipRecords; };
  for (std::size_t i = 0; i < count; ++i) {
    if (!filled(i)) continue;
    for (std::uint16_t& p : driverChips[i].pixels) p &= 0x7FFF;
  }
  ClassifyChips(0x06, 2, 4, 1);
  ClassifyChips(0x60, 5, 5, 6);
  for (std::size_t i = 0; i < count; ++i) {
    if (!filled(i)) continue;
    DriverMapChip& chip = driverChips[i];
    const std::uint32_t f = chip.flags;
    const bool back = (f & 0x2) != 0;
    if ((f & 0x20) != 0) {
      chip.type = back ? 8 : 1;
    } else if ((f & 0x40) != 0) {
      chip.type = back ? 8 : 2;
    } else if (back) {
      chip.type = 5;
    } else if ((f & 0x4) != 0) {
      chip.type = 7;
    } else if ((f & 0x10) != 0) {
      chip.type = 6;
    } else {
      chip.type = 0;
    }
    std::memcpy(alphaPlanes + i * 256, chip.alpha, 256);
  }
}

void LayeredChipMap::ClassifyChips(std::uint32_t mask, int plain, int uniform, int varied) {
  for (std::int32_t i = 0; i < driverChipCount; ++i) {
    DriverMapChip& chip = driverChips[i];
    if ((chip.flags & mask) == 0) continue;
    chip.flags &= ~mask;
    const auto* alpha = chip.alpha;
    if (std::all_of(alpha, alpha + 256, [](std::uint8_t a) { return a == 32; })) continue;
    const bool alphaVaries =
        std::any_of(alpha, alpha + 256, [&](std::uint8_t a) { return a != alpha[0]; });
    const bool pixelsVary = std::any_of(std::begin(chip.pixels), std::end(chip.pixels),
                                        [&](std::uint16_t p) { return p != chip.pixels[0]; });
    const int bit = alphaVaries ? varied : pixelsVary ? uniform : plain;
    chip.flags |= 1u << bit;
  }
}

// ---- Layer codes --------------------------------------------------------------------------------

void LayeredChipMap::BuildCodeStreams(std::uint32_t banks, std::uint32_t kinds) {
  banks |= 1;
  const auto lit = [banks](int v) { return v < 32 && ((banks >> v) & 1) != 0; };
  for (std::int32_t i = 0; i < driverChipCount; ++i) {
    DriverMapChip& chip = driverChips[i];
    if ((chip.flags & kinds) == 0 || (chip.flags & encodedKinds) != 0) continue;
    const std::uint8_t* plane = alphaPlanes + static_cast<std::size_t>(i) * 256;
    std::uint8_t* code = chip.alpha;
    for (int row = 0; row < 16; ++row) {
      std::uint8_t codes[8];
      std::uint8_t rights[8];
      for (int k = 0; k < 8; ++k) {
        const int at = row * 16 + 2 * k;
        const int a = plane[at];
        const int b = plane[at + 1];
        const std::uint16_t pa = chip.pixels[at];
        const std::uint16_t pb = chip.pixels[at + 1];
        rights[k] = static_cast<std::uint8_t>(b & 0x3F);
        if (a == b && (pa == pb || a == 0 || a == 32)) {
          codes[k] = static_cast<std::uint8_t>(a == 32 ? 0xE0 : lit(a) ? 0xC0 + a : 0xE0 + a);
        } else if (a == b) {
          codes[k] = static_cast<std::uint8_t>(lit(a) ? 0x80 + a : 0xA0 + a);
        } else if ((a == 32 || lit(a)) && (b == 32 || lit(b))) {
          codes[k] = static_cast<std::uint8_t>(0x40 + a);
        } else {
          codes[k] = static_cast<std::uint8_t>(a & 0x3F);
        }
      }
      std::uint8_t* out = code + row * 16;
      for (int k = 0; k < 8;) {
        const std::uint8_t c = codes[k];
        const int most = c < 0x80 ? 4 : 8;
        int n = 1;
        while (k + n < 8 && n < most && codes[k + n] == c) ++n;
        if (c < 0x80) {
          for (int j = 0; j < n; ++j) {
            out[2 * (k + j)] = c;
            out[2 * (k + j) + 1] = rights[k + j];
          }
          out[2 * k + 1] = static_cast<std::uint8_t>(((n - 1) << 6) | rights[k]);
        } else {
          std::uint8_t runCode = c;
          // One chip pair stands for the whole run: only while every pair is that pair.
          if ((c > 0xC0 && c < 0xE0) || c > 0xE0) {
            const int first = row * 16 + 2 * k;
            for (int j = 1; j < n; ++j) {
              const int at = first + 2 * j;
              if (chip.pixels[at] != chip.pixels[first] ||
                  chip.pixels[at + 1] != chip.pixels[first + 1]) {
                runCode = static_cast<std::uint8_t>(c - 0x40);
                break;
              }
            }
          }
          for (int j = 0; j < n; ++j) {
            out[2 * (k + j)] = runCode;
            out[2 * (k + j) + 1] = 0;
          }
          out[2 * k + 1] = static_cast<std::uint8_t>(n - 1);
        }
        k += n;
      }
    }
  }
  encodedKinds |= kinds;
}

// ---- Slots --------------------------------------------------------------------------------------

void LayeredChipMap::PrepareLights() {
  BuildCodeStreams(lightBankMask | 1, 0x02);
  BuildCodeStreams(1, 0xE0);
}

void LayeredChipMap::PremultiplyAlpha() {
  for (std::int32_t i = 0; i < driverChipCount; ++i) {
    DriverMapChip& chip = driverChips[i];
    if ((chip.flags & kTranslucentKinds) == 0) continue;
    const std::uint8_t* plane = alphaPlanes + static_cast<std::size_t>(i) * 256;
    for (int p = 0; p < 256; ++p) {
      const int a = plane[p];
      const std::uint16_t v = chip.pixels[p];
      chip.pixels[p] = Pack555(Red(v) * a / 32, Green(v) * a / 32, Blue(v) * a / 32);
    }
  }
  Game* game = Game::Instance();
  if (game == nullptr) return;
  if (game->commonChips != nullptr)
    game->commonChips->PremultiplyAlpha(0, game->commonChips->chipCount);
  if (game->actorChips != nullptr) {
    game->actorChips->PremultiplyAlpha(0, std::min(2048, game->actorChips->chipCapacity));
  }
  if (game->markChips != nullptr) game->markChips->PremultiplyAlpha(0, game->markChips->chipCount);
}

void LayeredChipMap::ConvertPixels() {
  if (!converted_ && ScreenTable.ConvertPixel != nullptr) {
    for (std::int32_t i = 0; i < driverChipCount; ++i) {
      ScreenTable.ConvertPixel(ScreenHandles.screen, driverChips[i].pixels, 256);
    }
    converted_ = true;
  }
  highlightScreen = highlightColour;
  if (ScreenTable.ConvertPixel != nullptr) {
    ScreenTable.ConvertPixel(ScreenHandles.screen, &highlightScreen, 1);
  }
  Game* game = Game::Instance();
  if (game == nullptr) return;
  if (game->commonChips != nullptr)
    game->commonChips->ConvertPixels(0, game->commonChips->chipCount);
  if (game->actorChips != nullptr) {
    game->actorChips->ConvertPixels(0, std::min(2048, game->actorChips->chipCapacity));
  }
  if (game->markChips != nullptr) game->markChips->ConvertPixels(0, game->markChips->chipCount);
}

template <typename Rule>
void LayeredChipMap::ChangePixels(Rule rule) {
  // The rules cut RGB555 fields: converted pixels go back to RGB555 and again after.
  const bool convert =
      converted_ && ScreenTable.ConvertPixel != nullptr && ScreenTable.RestorePixel != nullptr;
  for (std::int32_t i = 0; i < driverChipCount; ++i) {
    std::uint16_t* pixels = driverChips[i].pixels;
    if (convert) ScreenTable.RestorePixel(ScreenHandles.screen, pixels, 256);
    for (int p = 0; p < 256; ++p) pixels[p] = rule(static_cast<std::uint16_t>(pixels[p] & 0x7FFF));
    if (convert) ScreenTable.ConvertPixel(ScreenHandles.screen, pixels, 256);
  }
}

void LayeredChipMap::Tint(std::uint32_t rgb) {
  const int low = rgb & 31;
  const int middle = (rgb >> 8) & 31;
  const int high = (rgb >> 16) & 31;
  // A pixel's tint depends only on its brightest field: one table of 32 serves every chip.
  std::uint16_t tinted[32] = {};
  for (int m = 0; m < 32; ++m) tinted[m] = Pack555(high * m / 31, middle * m / 31, low * m / 31);
  ChangePixels([&](std::uint16_t p) { return tinted[std::max({Red(p), Green(p), Blue(p)})]; });
}

void LayeredChipMap::ScaleColours(std::int32_t red, std::int32_t green, std::int32_t blue) {
  const auto scale = [](std::int64_t factor, int c) {
    return static_cast<int>(std::clamp<std::int64_t>(factor * c / 32, 0, 31));
  };
  // Each field scales on its own: three tables of 32 serve every chip.
  int reds[32] = {};
  int greens[32] = {};
  int blues[32] = {};
  for (int c = 0; c < 32; ++c) {
    reds[c] = scale(red, c);
    greens[c] = scale(green, c);
    blues[c] = scale(blue, c);
  }
  ChangePixels(
      [&](std::uint16_t p) { return Pack555(reds[Red(p)], greens[Green(p)], blues[Blue(p)]); });
}

void LayeredChipMap::ResetLayers() {
  lightBankMask = 0;
  for (std::uint16_t*& light : lights) light = defaultLight;
}

void LayeredChipMap::SetFillTone(std::int32_t, std::int32_t level) {
  // Scaled from the base colour each time, so that repeated calls do not compound.
  const auto scale = [level](int c) { return std::clamp(c * level / 32, 0, 31); };
  highlightScreen = Pack555(scale(Red(highlightColour)), scale(Green(highlightColour)),
                            scale(Blue(highlightColour)));
  if (ScreenTable.ConvertPixel != nullptr) {
    ScreenTable.ConvertPixel(ScreenHandles.screen, &highlightScreen, 1);
  }
  highlightLevel = level;
}

void LayeredChipMap::SetLayerSource(std::int32_t bank, const void* texture) {
  // Bank numbers come from effect parameters in the map file.
  if (bank < 0 || bank >= kLightBanks || texture == nullptr) return;
  lights[bank] = static_cast<std::uint16_t*>(const_cast<void*>(texture));
  lightBankMask |= 1u << bank;
}

void LayeredChipMap::SetLayerParams(std::int32_t level, std::int32_t height) {
  lightHeight = height;
  std::memset(lightLevels, static_cast<std::uint8_t>(level), sizeof(lightLevels));
}

const std::uint16_t* LayeredChipMap::ChipPixels(std::int32_t i) const {
  return i >= 0 && i < driverChipCount ? driverChips[i].pixels : nullptr;
}

const std::uint8_t* LayeredChipMap::ChipAlpha(std::int32_t i) const {
  return i >= 0 && i < driverChipCount ? driverChips[i].alpha : nullptr;
}

std::int32_t LayeredChipMap::ShownChip(const RingCell& cell) const {
  if (cell.animSlot != 0xFF && cell.animSlot < animCount) {
    const std::int32_t current = anims[cell.animSlot].current;
    // An animation stepping past the driver chips shows the cell's own chip.
    if (current >= 0 && current < driverChipCount) return current;
  }
  return cell.lower < driverChipCount ? cell.lower : 0;
}

std::int32_t LayeredChipMap::ShownChip(const MapCell& cell) const {
  RingCell ring{};
  ring.lower = cell.lower;
  ring.animSlot = cell.animSlot;
  return ShownChip(ring);
}
