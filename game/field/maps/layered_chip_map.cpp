// The layered chip map: loading, slots and colours (the driver chips and layer codes are in
// layered_driver_chips.cpp).
#include "game/field/maps/layered_chip_map.h"

#include <algorithm>
#include <cstring>
#include <memory>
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
  if (driverChipCount <= 0) return;
  // A pixel's new value depends on its old value alone: the rule runs once for each of the
  // 65,536 values, not for each of the quarter million pixels of the driver chips. The rules cut
  // RGB555 fields: converted values go back to RGB555 and again after.
  const bool convert =
      converted_ && ScreenTable.ConvertPixel != nullptr && ScreenTable.RestorePixel != nullptr;
  constexpr std::int32_t kValues = 0x10000;
  const auto block = std::make_unique_for_overwrite<std::uint16_t[]>(kValues);
  std::uint16_t* const changed = block.get();
  for (std::int32_t v = 0; v < kValues; ++v) changed[v] = static_cast<std::uint16_t>(v);
  if (convert) ScreenTable.RestorePixel(ScreenHandles.screen, changed, kValues);
  for (std::int32_t v = 0; v < kValues; ++v) {
    changed[v] = rule(static_cast<std::uint16_t>(changed[v] & 0x7FFF));
  }
  if (convert) ScreenTable.ConvertPixel(ScreenHandles.screen, changed, kValues);
  for (std::int32_t i = 0; i < driverChipCount; ++i) {
    std::uint16_t* const pixels = driverChips[i].pixels;
    for (int p = 0; p < 256; ++p) pixels[p] = changed[pixels[p]];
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
  ChangePixels(ChannelScale(red, green, blue));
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
