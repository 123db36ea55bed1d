// camp_menu: the camp menu over fuzzed state. The input is, little-endian:
//   the cursor block of the state, i32 each: RootSelect, MagicMember, MagicPage[14],
//     MagicTop[28], MagicFocus[28], ItemTop, ItemFocus, EquipMember, EquipPart, EquipTop[17],
//     EquipFocus[17], BattleSelect, BattleMember, BattleTop[14], PartNo, TownNo; then the six
//     Collapse bytes;
//   the camp row mask (i32), as a scene's script may leave it;
//   the party: Who[4], Position[4], four 40-byte status records (record i belongs to the
//     character in slot i, or to character i when the slot names none);
//   the key script: u16 frames (at most kScriptFrames), 3 bytes a frame (a key choice, the
//     pointer's x and y);
//   the inventory: u16 n, then n counts for the item records from the first (each taken mod 11);
//   the seven tables (qrvtools::SplitTables) in the rest.
// A game object over the sample archives opens the camp menu on the in-process RGB565 routines,
// drawing into a 512x320 layer and the 640x480 back surface (and a 528x336 view when the options
// page makes the view again), each a canary target. The script's frames tick and draw the
// windows; a modal loop a window runs meanwhile takes its frames from the same script and, once
// it runs out, the decide and the cancel key in turn. After the script
// message 18 closes the camp windows. A data error (a table's list naming a record the table
// lacks) ends the input, as it ends the game. Then no window may be open, the modal count is 0, no
// temporary arena block is left, the pool's lists are whole and the canaries untouched.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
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
#include "game/core/data/settings.h"
#include "game/core/input/input_state.h"
#include "game/core/save/save_name.h"
#include "game/core/state/game_hooks.h"
#include "game/core/state/game_state.h"
#include "game/core/state/pass_state.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/core/world/game.h"
#include "game/menus/camp/camp_menu.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/camp_menu_request.h"
#include "game/menus/frame_services.h"
#include "game/menus/window_manager.h"
#include "tests/support/fake_glyph_source.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"
#include "tools/sample_data/sample_data.h"
#include "tools/window_resources/window_resources.h"

namespace {

constexpr std::int32_t kLayerWidth = 512;
constexpr std::int32_t kLayerHeight = 320;
constexpr std::int32_t kViewWidth = 528;
constexpr std::int32_t kViewHeight = 336;
constexpr int kScriptFrames = 256;
// Frames of every loop together: the script's, the nested loops' and the closing ones.
constexpr int kFrameLimit = 640;

CanaryTarget* back = nullptr;
CanaryTarget* layer = nullptr;
// The options page's video row makes the field's view surface again.
CanaryTarget* view = nullptr;
SurfaceHandle backHandle{0, nullptr, nullptr, 640, 480};
SurfaceHandle layerHandle{0, nullptr, nullptr, kLayerWidth, kLayerHeight};
SurfaceHandle viewHandle{0, nullptr, nullptr, kViewWidth, kViewHeight};

LockInfo LockOf(SurfaceHandle* handle) {
  Require(handle == &layerHandle || handle == &backHandle || handle == &viewHandle);
  LockInfo info = handle == &layerHandle  ? *layer->Info()
                  : handle == &viewHandle ? *view->Info()
                                          : *back->Info();
  info.handle = handle;
  info.width = static_cast<std::uint32_t>(handle->width);
  info.height = static_cast<std::uint32_t>(handle->height);
  return info;
}

menufuzz::ScriptedFrame frame{kFrameLimit};

menufuzz::MenuGame* game = nullptr;
WindowManager* manager = nullptr;
qrvtest::TempFolder* saves = nullptr;
// The settings as the game starts; each input starts from them.
SettingsRecord startSettings;

void ReadCursorBlock(menufuzz::Reader& in, GameState& state) {
  state.RootSelect = in.I32();
  state.MagicMember = in.I32();
  for (std::int32_t& v : state.MagicPage) v = in.I32();
  for (std::int32_t& v : state.MagicTop) v = in.I32();
  for (std::int32_t& v : state.MagicFocus) v = in.I32();
  state.ItemTop = in.I32();
  state.ItemFocus = in.I32();
  state.EquipMember = in.I32();
  state.EquipPart = in.I32();
  for (std::int32_t& v : state.EquipTop) v = in.I32();
  for (std::int32_t& v : state.EquipFocus) v = in.I32();
  state.BattleSelect = in.I32();
  state.BattleMember = in.I32();
  for (std::int32_t& v : state.BattleTop) v = in.I32();
  state.PartNo = in.I32();
  state.TownNo = in.I32();
  for (std::uint8_t* collapse :
       {&state.CollapseDrug, &state.CollapseBook, &state.CollapseItem, &state.CollapseWeapon,
        &state.CollapseProtector, &state.CollapseAccessory}) {
    *collapse = static_cast<std::uint8_t>(in.Byte());
  }
}

// Opens the camp menu, runs the key script, then closes the camp windows with message 18.
// The menu's result outlives a run a data error ends.
std::int32_t result = -1;

void RunCampMenu() {
  result = -1;
  CampMenu* menu = NewWindow<CampMenu>(&result);
  Require(menu != nullptr);
  OpenWindow(menu, -1);
  menufuzz::RunThenClose(
      *manager, frame, [] { return manager->modalCount > 0; }, kCampCloseAll);
  Require(result >= 0 && result <= 4);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static qrvtest::TempFolder data;
  menufuzz::WriteMenuDataFolder(data.Path(), qrvtools::SampleTables());
  // Static, as the data folder: the target never ends its game, but its folders go at exit.
  static qrvtest::TempFolder savesFolder;
  saves = &savesFolder;
  SaveFolder = saves->Path();
  ArenaInit();
  Require(LoadArchiveTables());
  BindRgb565Screen();
  backHandle.screen = ScreenHandles.screen;
  layerHandle.screen = ScreenHandles.screen;
  viewHandle.screen = ScreenHandles.screen;
  UseFakeGlyphs();
  back = new CanaryTarget;
  layer = new CanaryTarget;
  view = new CanaryTarget;
  ScreenHandles.back = &backHandle;
  ScreenTable.CreateScreen = [](ScreenRecord*, std::uint32_t width, std::uint32_t height,
                                bool) -> SurfaceHandle* {
    // Only the window layer and the view are made off the screen.
    if (width == kViewWidth && height == kViewHeight) return &viewHandle;
    Require(width == kLayerWidth && height == kLayerHeight);
    return &layerHandle;
  };
  ScreenTable.FreeScreen = [](SurfaceHandle*) {};
  InstallCheckedSurfaces(&LockOf);
  menufuzz::UsePointerFromInput();
  Input.Reset();
  startSettings = Settings;
  game = new menufuzz::MenuGame;
  manager = game->windowManager;
  manager->SetFrameServices(&frame);
  WindowManager::CreateLayer(RECT{16, 16, 16 + kLayerWidth, 16 + kLayerHeight});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  menufuzz::Reader in{data, size};
  Settings = startSettings;
  GameState& state = *game->state;
  std::uint8_t* const counts = state.Inventory.GetCountsBuffer();
  state.Clear();
  ReadCursorBlock(in, state);
  const std::int32_t rowMask = in.I32();
  menufuzz::ReadParty(in, state.Party);
  const std::size_t scriptFrames = std::min<std::size_t>(in.U16(), kScriptFrames);
  frame.script = menufuzz::KeyScript{in.Take(scriptFrames * 3)};
  const std::uint32_t inventoryBytes = in.U16();
  const std::string_view inventory = in.Take(inventoryBytes);
  const menufuzz::TableFiles files(qrvtools::SplitTables(in.Take(size)));

  void* const mark = ArenaAlloc(0);
  void* const top = ArenaTop();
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
    CampMenuEntryMask = rowMask;
    CampMenuStartPage = -1;
    ReturnToTitle = false;
    Input.pressed = Input.released = Input.held = 0;
    Input.mouseMode = false;
    game->mode = kModeCampMenu;
    manager->SetBackground(manager->backgroundPicture);
    frame.frames = 0;

    try {
      RunCampMenu();
    } catch (const DataError&) {
      // The game's own error path (a list naming a record its table lacks): the message, then
      // the end of the game. Nothing of this input stays open.
      for (std::int32_t slot = 0; slot < kWindowSlots; ++slot) {
        if (manager->IsAllocated(slot)) manager->Close(slot);
      }
      manager->Reap();
      manager->modalCount = 0;
    }
    menufuzz::RequireWholePool(*manager);
    manager->LeaveBackground();
  }
  // Every temporary block is given back, and nothing was released below the mark.
  Require(ArenaTop() == top);
  Require(ArenaBottom() >= mark);
  DataTables::SetCurrent(&game->tables);
  ArenaRelease(mark);
  state.Inventory.SetCountsBuffer(counts);
  game->mode = kModeField;
  CampMenuEntryMask = -1;
  CampMenuStartPage = -1;
  ReturnToTitle = false;
  menufuzz::ClearFolder(saves->Path());
  back->RequireUnchangedOutside(RECT{0, 0, 640, 480});
  layer->RequireUnchangedOutside(RECT{0, 0, kLayerWidth, kLayerHeight});
  view->RequireUnchangedOutside(RECT{0, 0, kViewWidth, kViewHeight});
  back->RestoreInside(RECT{0, 0, 640, 480});
  layer->RestoreInside(RECT{0, 0, kLayerWidth, kLayerHeight});
  return 0;
}
