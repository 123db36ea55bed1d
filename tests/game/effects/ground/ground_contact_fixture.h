#pragma once

// The ground contact effect on the effect bench: a layered map with a pond (water chips over
// the light layer, flagged for the upper-layer cover), the effect's ring and print chips written
// by the effect writers, actors without sprites of their own (so that only the effect draws at
// them), and a count of the ring's pixels in the view.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "game/effects/ground/ground_contact_effect.h"
#include "tests/support/effect_bench.h"
#include "tools/effect_writers/ground_chips.h"
#include "tools/map_writers/map_writer.h"

namespace groundtest {

// The pond: cells (4, 4) .. (13, 11); the rest is grass at height 1.
constexpr int kPondLeft = 4;
constexpr int kPondTop = 4;
constexpr int kPondColumns = 10;
constexpr int kPondRows = 8;
constexpr std::uint8_t kUpperCoverCell = 0x10;
constexpr RECT kViewArea{16, 16, 16 + 512, 16 + 320};

inline qrvtools::MapFileSpec PondMap(bool waterEverywhere = false) {
  qrvtools::MapFileSpec spec;
  // height, upper level, flags, lower, upper, extra
  const qrvtools::MapFileCellFields grass{1, 0, 0, 1, 0xFFFF, 0xFFFF};
  const qrvtools::MapFileCellFields water{1, 0, kUpperCoverCell, 3, 0xFFFF, 0xFFFF};
  spec.FillRect(0, 0, qrvtools::kMapWriterColumns, qrvtools::kMapWriterRows,
                waterEverywhere ? water : grass);
  spec.FillRect(kPondLeft, kPondTop, kPondColumns, kPondRows, water);
  return spec;
}

inline qrvtest::EffectBenchOptions Options(std::int32_t kind = 0, bool rgb565 = true,
                                           bool waterEverywhere = false) {
  qrvtest::EffectBenchOptions options;
  options.sceneKind = kind;
  options.rgb565 = rgb565;
  if (kind == 0) options.mapSpec = PondMap(waterEverywhere);
  options.effectEntries[qrvtools::kGroundChipIndex] = qrvtools::BuildGroundChips();
  options.effectEntries[qrvtools::kGroundPatternIndex] = qrvtools::BuildGroundPatterns();
  return options;
}

inline std::unique_ptr<qrvtest::EffectBench> MakeBench(std::int32_t kind = 0, bool rgb565 = true,
                                                       bool waterEverywhere = false) {
  return std::make_unique<qrvtest::EffectBench>(Options(kind, rgb565, waterEverywhere));
}

inline SceneEffectParams Params(std::initializer_list<std::int32_t> values) {
  SceneEffectParams params{};
  int i = 0;
  for (const std::int32_t v : values) params.value[i++] = v;
  return params;
}

// Added through the factory, then started and prepared as a scene load does.
inline GroundContactEffect* AddGround(qrvtest::EffectBench& bench,
                                      const SceneEffectParams& params) {
  auto* effect = static_cast<GroundContactEffect*>(bench.AddEffect(13, params));
  if (effect != nullptr) bench.StartAndPrepare();
  return effect;
}

// An actor drawn at (x, y, z) in pixels with no sprite or shadow of its own.
inline Actor& PlaceActor(qrvtest::EffectBench& bench, std::int32_t x, std::int32_t y,
                         std::int32_t z, std::int32_t status = 0) {
  const std::int32_t index =
      bench.AddActor(static_cast<std::uint16_t>(x / 16), static_cast<std::uint16_t>(y / 16),
                     static_cast<std::uint16_t>(z / 16));
  Actor& actor = *bench.game().actors[index];
  actor.actorChips = nullptr;
  actor.Status = status;
  actor.DispPosX = x;
  actor.DispPosY = y;
  actor.DispPosZ = z;
  return actor;
}

// The screen colours of the ring chips' opaque pixels.
inline std::set<std::uint16_t> RingColours() {
  std::set<std::uint16_t> colours;
  for (int k = 0; k < qrvtools::kGroundRingChips; ++k) {
    std::uint16_t c = qrvtools::GroundRingColour(k);
    ScreenTable.ConvertPixel(ScreenHandles.screen, &c, 1);
    colours.insert(c);
  }
  return colours;
}

// Pixels of `area` in the back buffer that show an opaque ring colour.
inline int RingPixels(qrvtest::EffectBench& bench, const RECT& area = kViewArea) {
  const std::set<std::uint16_t> colours = RingColours();
  int count = 0;
  for (const std::uint16_t p : bench.BackPixels(area)) count += colours.count(p) != 0 ? 1 : 0;
  return count;
}

// Where the ring of an actor at (x, y, z) is anchored on the screen for water line `level`,
// with the view at the map's origin scrolled by (scrollX, scrollY).
inline POINT RingAnchor(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t level,
                        std::int32_t scrollX = 0, std::int32_t scrollY = 0) {
  return POINT{16 + x - scrollX, 16 + y + 2 * (z - level) + 62 - scrollY};
}

}  // namespace groundtest
