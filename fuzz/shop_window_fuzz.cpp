// shop_window: the shop an event script opens, over fuzzed goods, money and tables. The input
// is, little-endian:
//   the goods: u16 n, then n bytes of u16 item keys; when no 0xFFFF lies among them the shop
//     gets them with one after (the script command opens the shop only on a list it found the
//     end of inside its code), else the bytes up to and with the first 0xFFFF, nothing after;
//   i32 Dalm, i32 Turel;
//   the party: Who[4], Position[4], four 40-byte status records (record i belongs to the
//     character in slot i, or to character i when the slot names none);
//   the key script: u16 frames (at most kScriptFrames), 3 bytes a frame (a key choice, the
//     pointer's x and y);
//   the inventory: u16 n, then n counts for the item records from the first (each taken mod 11);
//   the seven tables (qrvtools::SplitTables) in the rest.
// A game object over the sample archives opens the shop through OpenShopWindow on the game's
// event queue, on the in-process RGB565 routines, drawing into a 512x320 layer and the 640x480
// back surface, each a canary target. The script's frames tick and draw the windows; the count
// window's modal loop takes its frames from the same script and, once it runs out, the decide
// and the cancel key in turn. After the script message 18 closes the shop. A data error ends the
// input, as it ends the game. Then no window may be open, the modal count and the cursor level
// are back, no temporary arena block is left, the pool's lists are whole, the canaries are
// untouched, and the queue holds at most 15 events, each a shop event code.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/canary_target.h"
#include "fuzz/checked_surfaces.h"
#include "fuzz/fake_glyphs.h"
#include "fuzz/menu_fuzz_input.h"
#include "fuzz/menu_fuzz_setup.h"
#include "fuzz/require.h"
#include "fuzz/rgb565_screen.h"
#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/data/archive.h"
#include "game/core/data/data_tables.h"
#include "game/core/input/input_state.h"
#include "game/core/state/game_state.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/core/world/game.h"
#include "game/field/commands/shop_event_queue.h"
#include "game/menus/frame_services.h"
#include "game/menus/shop/shop_window.h"
#include "game/menus/window_manager.h"
#include "tests/support/fake_glyph_source.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/shop_prices.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"
#include "tools/sample_data/sample_data.h"
#include "tools/window_resources/window_resources.h"

namespace {

constexpr std::int32_t kLayerWidth = 512;
constexpr std::int32_t kLayerHeight = 320;
constexpr int kScriptFrames = 256;
// Frames of every loop together: the script's, the count window's and the closing ones.
constexpr int kFrameLimit = 640;
constexpr std::int32_t kCloseAll = 18;
constexpr std::uint16_t kGoodsEnd = 0xFFFF;
constexpr int kQueueHolds = ShopEventQueue::kEntries - 1;
constexpr std::int32_t kLastShopEvent = 10;

CanaryTarget* back = nullptr;
CanaryTarget* layer = nullptr;
SurfaceHandle backHandle{0, nullptr, nullptr, 640, 480};
SurfaceHandle layerHandle{0, nullptr, nullptr, kLayerWidth, kLayerHeight};

LockInfo LockOf(SurfaceHandle* handle) {
  Require(handle == &layerHandle || handle == &backHandle);
  LockInfo info = handle == &layerHandle ? *layer->Info() : *back->Info();
  info.handle = handle;
  info.width = static_cast<std::uint32_t>(handle->width);
  info.height = static_cast<std::uint32_t>(handle->height);
  return info;
}

menufuzz::ScriptedFrame frame{kFrameLimit};

menufuzz::MenuGame* game = nullptr;
WindowManager* manager = nullptr;

// The goods as the script command hands them: whole keys up to and with the first end mark, or
// all of them and an end mark after; an exact-size copy, so a read past the mark is seen.
std::vector<std::uint8_t> GoodsOf(std::string_view bytes) {
  std::vector<std::uint8_t> goods;
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    goods.push_back(static_cast<std::uint8_t>(bytes[at]));
    goods.push_back(static_cast<std::uint8_t>(bytes[at + 1]));
    if ((goods[goods.size() - 2] | goods.back() << 8) == kGoodsEnd) return goods;
  }
  goods.push_back(0xFF);
  goods.push_back(0xFF);
  return goods;
}

// Opens the shop, runs the key script, then closes it with message 18.
void RunShop(const std::vector<std::uint8_t>& goods) {
  ShopEventQueue& queue = ShopEvents();
  queue.Reset();
  if (!OpenShopWindow(queue, goods.data())) {
    Require(manager->OpenWindowCount() == 0);
    return;
  }
  menufuzz::RunThenClose(
      *manager, frame, [] { return manager->OpenWindowCount() > 0; }, kCloseAll);
  int held = 0;
  while (!queue.IsEmpty()) {
    const std::int32_t event = queue.Pop();
    Require(event >= 0 && event <= kLastShopEvent);
    Require(++held <= kQueueHolds);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static qrvtest::TempFolder data;
  menufuzz::WriteMenuDataFolder(data.Path(), qrvtools::PricedSampleTables());
  ArenaInit();
  Require(LoadArchiveTables());
  BindRgb565Screen();
  backHandle.screen = ScreenHandles.screen;
  layerHandle.screen = ScreenHandles.screen;
  UseFakeGlyphs();
  back = new CanaryTarget;
  layer = new CanaryTarget;
  ScreenHandles.back = &backHandle;
  ScreenTable.CreateScreen = [](ScreenRecord*, std::uint32_t width, std::uint32_t height,
                                bool) -> SurfaceHandle* {
    // Only the window layer is made off the screen.
    Require(width == kLayerWidth && height == kLayerHeight);
    return &layerHandle;
  };
  ScreenTable.FreeScreen = [](SurfaceHandle*) {};
  InstallCheckedSurfaces(&LockOf);
  menufuzz::UsePointerFromInput();
  Input.Reset();
  game = new menufuzz::MenuGame;
  manager = game->windowManager;
  manager->SetFrameServices(&frame);
  WindowManager::CreateLayer(RECT{16, 16, 16 + kLayerWidth, 16 + kLayerHeight});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  menufuzz::Reader in{data, size};
  GameState& state = *game->state;
  std::uint8_t* const counts = state.Inventory.GetCountsBuffer();
  state.Clear();
  const std::vector<std::uint8_t> goods = GoodsOf(in.Take(in.U16()));
  state.Dalm = in.I32();
  state.Turel = in.I32();
  menufuzz::ReadParty(in, state.Party);
  const std::size_t scriptFrames = std::min<std::size_t>(in.U16(), kScriptFrames);
  frame.script = menufuzz::KeyScript{in.Take(scriptFrames * 3)};
  const std::uint32_t inventoryBytes = in.U16();
  const std::string_view inventory = in.Take(inventoryBytes);
  const menufuzz::TableFiles files(qrvtools::SplitTables(in.Take(size)));

  void* const mark = ArenaAlloc(0);
  void* const top = ArenaTop();
  const std::int32_t cursorLevel = state.CursorDispLevel;
  DataTables tables;
  DataTables::SetCurrent(&tables);
  if (files.Attach(tables)) {
    // The counts buffer fits the fuzzed item table.
    state.Inventory.AllocCounts();
    state.Inventory.Clear();
    for (std::size_t i = 0; i < inventory.size() && i < static_cast<std::size_t>(Inventory::Size());
         ++i) {
      const int n = static_cast<std::uint8_t>(inventory[i]) % (Inventory::kMaxCount + 1);
      if (n > 0) state.Inventory.AddAt(static_cast<int>(i), n, false);
    }
    Input.pressed = Input.released = Input.held = 0;
    Input.mouseMode = false;
    frame.frames = 0;

    try {
      RunShop(goods);
      Require(state.CursorDispLevel == cursorLevel);
    } catch (const DataError&) {
      // The game's own error path: the message, then the end of the game. Nothing of this
      // input stays open.
      for (std::int32_t slot = 0; slot < kWindowSlots; ++slot) {
        if (manager->IsAllocated(slot)) manager->Close(slot);
      }
      manager->Reap();
      manager->modalCount = 0;
      state.CursorDispLevel = cursorLevel;
    }
    menufuzz::RequireWholePool(*manager);
  }
  // Every temporary block is given back, and nothing was released below the mark.
  Require(ArenaTop() == top);
  Require(ArenaBottom() >= mark);
  DataTables::SetCurrent(&game->tables);
  ArenaRelease(mark);
  state.Inventory.SetCountsBuffer(counts);
  back->RequireUnchangedOutside(RECT{0, 0, 640, 480});
  layer->RequireUnchangedOutside(RECT{0, 0, kLayerWidth, kLayerHeight});
  back->RestoreInside(RECT{0, 0, 640, 480});
  layer->RestoreInside(RECT{0, 0, kLayerWidth, kLayerHeight});
  return 0;
}
