// layered_map: the input is the variable part of a map set (its cells as a tiled patch, chips,
// composites and effect entries) and operation bytes; qrvtools::ExpandMapFuzzInput makes the
// whole map, chip and composite files of it. The files are loaded into a layered chip map, prepared
// and converted through the in-process RGB565 routines; the operation bytes then drive light banks,
// scrolls, changing tiles, highlights, redraws, overlays, colour changes and every cover product
// at arbitrary places and depths. The view surface is a canary-guarded target. Every outcome is
// a frame or a DataError.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/canary_target.h"
#include "fuzz/fuzz_operands.h"
#include "fuzz/require.h"
#include "fuzz/reused_bytes.h"
#include "fuzz/rgb565_screen.h"
#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/sync_rects.h"
#include "game/field/maps/layered_chip_map.h"
#include "tools/map_writers/map_fuzz_input.h"

namespace {

constexpr int kOperations = 8;

CanaryTarget* target = nullptr;
void* arenaStart = nullptr;
// The files of the current input; their storage is kept from input to input.
qrvtools::MapFuzzFiles* files = nullptr;
// Overlays of the right and of a wrong size; the map only reads them.
Bitmap* overlay = nullptr;
Bitmap* wrong = nullptr;
SurfaceHandle* const kView = reinterpret_cast<SurfaceHandle*>(&target);

// The view surface: the canary target, whatever handle is asked for.
bool LockView(SurfaceHandle*, LockInfo* out) {
  *out = *target->Info();
  return true;
}
bool UnlockView(LockInfo*) { return true; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ArenaInit();
  BindRgb565Screen();
  ScreenTable.Lock = LockView;
  ScreenTable.Unlock = UnlockView;
  ViewRect = RECT{16, 16, 528, 336};
  target = new CanaryTarget;
  static std::vector<std::uint16_t> overlayPixels(256 * 256, 0x1234);
  static std::vector<std::uint8_t> overlayAlpha(256 * 256, 16);
  overlay = new Bitmap;
  overlay->Create(256, 256, true, overlayPixels.data(), overlayAlpha.data());
  wrong = new Bitmap;
  wrong->Create(128, 128, true, overlayPixels.data(), overlayAlpha.data());
  files = new qrvtools::MapFuzzFiles;
  arenaStart = ArenaAlloc(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ArenaRelease(arenaStart);
  qrvtools::ExpandMapFuzzInput(std::span(data, size), *files);
  const std::vector<std::uint8_t>& chips = files->chips;
  const std::vector<std::uint8_t>& composites = files->composites;
  const std::vector<std::uint8_t>& mapFile = files->map;
  const PoisonedTail chipsEnd(chips);
  const PoisonedTail compositesEnd(composites);
  const PoisonedTail mapEnd(mapFile);
  auto* map = ArenaNew<LayeredChipMap>();
  map->Init();
  try {
    map->AttachFiles(chips, composites, mapFile);
  } catch (const DataError&) {
    Require(mapFile.size() < kMapFileSize);
    return 0;
  }
  map->viewSurface = kView;
  map->SetScrollBounds(0, 0, 2048, 1600);
  Operands ops(files->operations);
  std::vector<std::uint16_t> texture(4096, 0x0421);
  map->SetLayerSource(ops.Byte() % 40, texture.data());
  map->SetLayerSource(ops.Int(), texture.data());
  map->SetLayerParams(ops.Byte(), ops.Int());
  map->PremultiplyAlpha();
  map->ConvertPixels();
  map->PrepareLights();
  map->redrawAll = 1;
  map->ResetCaches();
  std::vector<std::uint16_t> mask(64 * 5);
  std::vector<std::uint16_t> colours(80 * 64);
  std::vector<std::uint8_t> weights(80 * 64);
  // Eight operations at most: most redraw much of the view or change every chip, and an input
  // of eight already sets up any overlay, tone, scroll and cell for the ones after it.
  for (int step = 0; step < kOperations && !ops.Done(); ++step) {
    switch (ops.Byte() % 10) {
      case 0:
        map->SetScroll(ops.Int() % 4096, ops.Int() % 4096);
        map->PrepareFrame();
        break;
      case 1:
        map->ringCells[ops.Byte() % kRingRows][ops.Byte() % kRingColumns].cellFlags = ops.Byte();
        map->DrawChangingTiles(target->Info());
        break;
      case 2:
        map->SetFillTone(0, ops.Byte() % 40);
        map->Redraw();
        break;
      case 3:
        map->SetOverlay(ops.Byte() % 2 == 0 ? overlay : wrong);
        break;
      case 4:
        map->SetOverlay(nullptr);
        map->Tint(static_cast<std::uint32_t>(ops.Int()));
        break;
      case 5:
        map->ScaleColours(ops.Int(), ops.Int(), ops.Int());
        break;
      case 6:
        map->DrawCover(mask.data(), ops.Int(), ops.Int(), ops.Int());
        map->DrawCoverUpper(mask.data(), ops.Int(), ops.Int());
        break;
      case 7:
        map->DrawCoverStrip(mask.data(), ops.Int(), ops.Int(), ops.Int(), ops.Int() % 64);
        map->DrawCoverSmall(mask.data(), ops.Int(), ops.Int(), ops.Int());
        (void)map->NeedsCover(ops.Int(), ops.Int(), ops.Int());
        (void)map->NeedsCoverSmall(ops.Int(), ops.Int(), ops.Int());
        break;
      case 8:
        map->SetLayerParams(ops.Byte(), ops.Int());
        map->BuildCoverMask(colours.data(), weights.data(), ops.Int(), ops.Int(), ops.Int());
        break;
      default:
        map->DrawChipRow(colours.data(), weights.data(), ops.Int(), ops.Int(), ops.Int());
        break;
    }
  }
  target->RequireUnchangedOutside(RECT{0, 0, 528, 336});
  return 0;
}
