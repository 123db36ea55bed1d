// sorted_map: the input is the variable part of a map set (its cells as a tiled patch, chips,
// composites and effect entries) and operation bytes; qrvtools::ExpandMapFuzzInput makes the
// whole map, chip and composite files of it. The files are attached and expanded into a sorted tile
// map whose frames compose into a canary-guarded target through the in-process RGB565 routines; the
// operation bytes drive animation, map effects, height queries, cell copies, scrolls and lines with
// a frame after each. Every outcome is a frame or a DataError.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz/canary_target.h"
#include "fuzz/fuzz_operands.h"
#include "fuzz/require.h"
#include "fuzz/reused_bytes.h"
#include "fuzz/rgb565_screen.h"
#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/data/resource_read.h"
#include "game/core/graphics/sync_rects.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tools/map_writers/map_fuzz_input.h"

namespace {

CanaryTarget* target = nullptr;
void* arenaStart = nullptr;
// The files of the current input; their storage is kept from input to input.
qrvtools::MapFuzzFiles* files = nullptr;

void Frame(SortedTileMap& map) {
  map.BuildBaseLayer();
  map.ComposeAndBlit(target->Info());
  map.DrawWrappedLayer();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ArenaInit();
  BindRgb565Screen();
  ViewRect = RECT{16, 16, 528, 336};
  target = new CanaryTarget;
  files = new qrvtools::MapFuzzFiles;
  arenaStart = ArenaAlloc(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ArenaRelease(arenaStart);
  qrvtools::ExpandMapFuzzInput(std::span(data, size), *files);
  std::vector<std::uint8_t>& chips = files->chips;
  std::vector<std::uint8_t>& composites = files->composites;
  const std::vector<std::uint8_t>& mapFile = files->map;
  const PoisonedTail chipsEnd(chips);
  const PoisonedTail compositesEnd(composites);
  const PoisonedTail mapEnd(mapFile);
  auto* map = ArenaNew<SortedTileMap>(0, 0);
  map->Init();
  AttachMapChips(map->table, chips.data(), chips.size());
  AttachComposites(map->table, composites.data(), composites.size());
  try {
    ExpandMapFile(*map, mapFile.data(), mapFile.size(), map->table, kMemoryResource);
  } catch (const DataError&) {
    Require(mapFile.size() < kMapFileSize);
    return 0;
  }
  map->SetScrollBounds(0, 0, 2048, 1600);
  Frame(*map);
  Operands ops(files->operations);
  // Sixteen operations at most: every one redraws much of the view, and a short input runs in a
  // few milliseconds.
  for (int step = 0; step < 16 && !ops.Done(); ++step) {
    switch (ops.Byte() % 9) {
      case 0:
        map->AddAnimatedChip(ops.Int(), ops.Int(), ops.Int(), ops.Int(), ops.Int());
        break;
      case 1:
        map->CreateMapEffects();
        break;
      case 2:
        map->AnimateChips();
        break;
      case 3:
        (void)map->ProbeHeight(ops.Int(), ops.Int(), ops.Int());
        (void)map->GetPassMask(ops.Int(), ops.Int(), ops.Int());
        (void)map->GetTopHeight(ops.Int(), ops.Int());
        break;
      case 4:
        map->CopyCells(ops.Int(), ops.Int(), ops.Int(), ops.Int(), ops.Int(), ops.Int(), ops.Int());
        break;
      case 5:
        map->CopyCellStrip(ops.Int(), ops.Int(), ops.Int(), ops.Int(), ops.Int(), ops.Int(),
                           ops.Int());
        break;
      case 6:
        map->SetScroll(ops.Int(), ops.Int());
        break;
      case 7:
        map->SetScrollBounds(ops.Int(), ops.Int(), ops.Int(), ops.Int());
        break;
      default: {
        // A line put over the base layer, composed with it.
        static const std::uint16_t table[256] = {0x0421, 0x7FFF};
        map->BuildBaseLayer();
        const TileVertex a{
            ops.Int(), ops.Int(), ops.Int(), 0, static_cast<std::uint16_t>(ops.Int()), 0};
        const TileVertex b{
            ops.Int(), ops.Int(), ops.Int(), 0, static_cast<std::uint16_t>(ops.Int()), 0};
        map->DrawLine(a, b, 22, table);
        map->ComposeAndBlit(target->Info());
        break;
      }
    }
    Frame(*map);
  }
  target->RequireUnchangedOutside(RECT{0, 0, 528, 336});
  return 0;
}
