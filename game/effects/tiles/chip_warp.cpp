#include "game/effects/tiles/chip_warp.h"

#include <algorithm>

#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/effects/base/effect_maths.h"
#include "game/field/maps/map.h"

namespace {

// What a chip number the map does not hold shows.
constexpr MapChipPixels kBlackChip{};

// The 16.16 sine of angle k (any integer, 256 to a turn), as the u32 the wave sums wrap in.
std::uint32_t Sine(std::uint32_t k) { return static_cast<std::uint32_t>(SineAt(k & 255)); }

std::uint32_t U(std::int32_t v) { return static_cast<std::uint32_t>(v); }

}  // namespace

ChipWarp::RowTable ChipWarp::BuildRowTable(const WarpWaves& waves, std::uint32_t clock,
                                           std::int32_t ox, std::int32_t oy) {
  // Every sum wraps in 32 bits; only bits 16..21 survive the shift and the mask, and those are
  // the same whether the shift is read as signed or not.
  const std::uint32_t s1 = (ClockProduct(U(waves.columnPhaseSpeed), clock) - U(oy) + 32768) >> 16;
  const std::uint32_t s2 = (ClockProduct(U(waves.rowPhaseSpeed), clock) - U(oy) + 32768) >> 16;
  const std::uint32_t columnDrift = ClockProduct(U(waves.columnDrift), clock) - U(ox) + 32768;
  const std::uint32_t rowDrift = ClockProduct(U(waves.rowDrift), clock) - U(oy) + 32768;
  RowTable table{};
  for (std::uint32_t i = 0; i < kSize; ++i) {
    const std::uint32_t column =
        U(waves.columnAmplitude) * Sine(4 * U(waves.columnFrequency) * (i + s1)) + columnDrift;
    const std::uint32_t row =
        U(waves.rowAmplitude) * Sine(4 * U(waves.rowFrequency) * (i + s2)) + rowDrift;
    table[i].columnOffset = static_cast<std::int32_t>((column >> 16) & 63);
    table[i].sourceRow = static_cast<std::int32_t>((i + (row >> 16)) & 63);
  }
  return table;
}

std::int32_t ChipWarp::SourceColumn(std::int32_t block, std::int32_t c) {
  return static_cast<std::int32_t>(((4 * std::int64_t{block} + c) % kMapColumns + kMapColumns) %
                                   kMapColumns);
}

std::int32_t ChipWarp::SourceRow(std::int32_t r) { return FloorMod(kSourceRow + r, kMapRows); }

void ChipWarp::BuildSource(std::uint16_t* source, const Map& map, std::int32_t block,
                           std::int32_t fadeLevel) {
  LockInfo target{nullptr, kSize, kSize, kSize, source};
  const std::int32_t level = std::clamp(fadeLevel, 0, 32);
  const auto plain = ScreenTable.DrawMapChip;
  const auto faded = ScreenTable.DrawMapChipFlt;
  for (std::int32_t r = 0; r < 4; ++r) {
    for (std::int32_t c = 0; c < 4; ++c) {
      const MapCell& cell = map.Cell(SourceColumn(block, c), SourceRow(r));
      const std::uint16_t* pixels = map.ChipPixels(cell.lower);
      const MapChipPixels* chip =
          pixels != nullptr ? reinterpret_cast<const MapChipPixels*>(pixels) : &kBlackChip;
      if (level != 0 && faded != nullptr) {
        faded(&target, kChipSize * c, kChipSize * r, chip, 0, static_cast<std::uint32_t>(level));
      } else if (plain != nullptr) {
        plain(&target, kChipSize * c, kChipSize * r, chip);
      }
    }
  }
}

void ChipWarp::WarpChip(MapChipPixels* out, const std::uint16_t* source, std::int32_t k,
                        const RowTable& table) {
  const auto raster = ScreenTable.DrawMapChipRaster;
  if (raster == nullptr) return;
  raster(out, source, static_cast<std::uint32_t>(kChipSize * (k % 4)),
         static_cast<std::uint32_t>(kChipSize * (k / 4)), table.data());
}

void ChipWarp::WarpAll(std::uint16_t* warped, const std::uint16_t* source, const RowTable& table) {
  auto* chips = reinterpret_cast<MapChipPixels*>(warped);
  for (std::int32_t k = 0; k < kChips; ++k) WarpChip(&chips[k], source, k, table);
}

bool ChipWarp::Allocate() {
  if (warped_ != nullptr) return true;
  if (ArenaFreeBytes() < 2 * kPictureBytes + 16) return false;
  source_ = static_cast<std::uint16_t*>(ArenaAlloc(kPictureBytes));
  warped_ = static_cast<std::uint16_t*>(ArenaAlloc(kPictureBytes));
  std::fill_n(source_, kPixels, std::uint16_t{0});
  std::fill_n(warped_, kPixels, std::uint16_t{0});
  return true;
}

void ChipWarp::Warp(const WarpWaves& waves, std::uint32_t clock, std::int32_t ox, std::int32_t oy) {
  if (warped_ == nullptr) return;
  WarpAll(warped_, source_, BuildRowTable(waves, clock, ox, oy));
}
