// One frame of window work at 640x480 RGB565 through the in-process routines, on memory
// surfaces (the back surface and a 512x320 field layer): DrawWindows with four framed windows
// none of them dirty (the composite only); the same with one list drawn again every frame;
// redraw-all of a stack of seven framed windows; the status panel typing one character of a
// message and a full redraw of it; the camp menu with its magic page shown, every window drawn
// again and composited; a cursor move on the camp menu's item list of 60 rows; the shop in buy
// mode with its goods list of 16 rows drawn again. Printed beside a memcpy of one 640x480 16-bit
// frame and the 16,667 us frame of 60 Hz. Reading the eight rows of a save page (each header,
// then the file's time) is printed beside reading the same eight files' first 64 bytes with
// plain open and read.
//
// The rows before the camp menu's run no game object: the windows draw their frames and text,
// the panel its message area, text (through a fake glyph source) and buttons from pictures made
// here; its cards need the party of a game and are not drawn, so its redraw is timed in message
// mode. The camp menu's rows make a game object over the sample archives (with an item table of
// 60 listed items), whose window manager they use while they run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_table.h"
#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "drivers/screen/screen_record.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/input/input_state.h"
#include "game/core/save/save_file.h"
#include "game/core/save/save_name.h"
#include "game/core/state/game_state.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/game.h"
#include "game/field/commands/shop_event_queue.h"
#include "game/menus/camp/camp_menu.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/frame_services.h"
#include "game/menus/framed_window.h"
#include "game/menus/list_window.h"
#include "game/menus/save/save_slot_window.h"
#include "game/menus/shop/goods_list.h"
#include "game/menus/shop/shop_window.h"
#include "game/menus/status_panel.h"
#include "game/menus/window_manager.h"
#include "tests/support/fake_glyph_source.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"
#include "tools/sample_data/sample_data.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kLayerWidth = 512;
constexpr int kLayerHeight = 320;
constexpr double kFrameMicroseconds = 1e6 / 60;

std::vector<std::uint16_t> backPixels(kWidth* kHeight, 0x4208);
std::vector<std::uint16_t> layerPixels(kLayerWidth* kLayerHeight);
ScreenRecord record;
SurfaceHandle backHandle{0, &record, nullptr, kWidth, kHeight};
SurfaceHandle layerHandle{0, &record, nullptr, kLayerWidth, kLayerHeight};

LockInfo LockOf(SurfaceHandle* handle) {
  if (handle == &layerHandle) {
    return LockInfo{handle, kLayerWidth, kLayerHeight, kLayerWidth, layerPixels.data()};
  }
  return LockInfo{handle, kWidth, kHeight, kWidth, backPixels.data()};
}

// Row copies, as a software screen's blit is.
bool Copy(SurfaceHandle* dst, std::int32_t x, std::int32_t y, SurfaceHandle* src, const RECT* rect,
          bool keyed) {
  const LockInfo from = LockOf(src);
  const LockInfo to = LockOf(dst);
  const std::int32_t w = rect->right - rect->left;
  for (std::int32_t r = rect->top; r < rect->bottom; ++r) {
    const std::uint16_t* s = from.bits + static_cast<std::size_t>(r) * from.pitch + rect->left;
    std::uint16_t* d = to.bits + static_cast<std::size_t>(y + r - rect->top) * to.pitch + x;
    if (!keyed) {
      std::memcpy(d, s, static_cast<std::size_t>(w) * 2);
      continue;
    }
    for (std::int32_t c = 0; c < w; ++c) {
      if (s[c] != 0) d[c] = s[c];
    }
  }
  return true;
}

class NoFrame final : public FrameServices {
 public:
  void BeginFrame() override {}
  void RunWorldScripts() override {}
  void AdvanceWorld() override {}
  void IdleScene() override {}
  void DrawScene() override {}
  bool Present() override { return true; }
  void Yield() override {}
};

class BenchManager final : public WindowManager {
 public:
  BenchManager() : WindowManager(Unloaded{}) {
    SetInstance(this);
    backgroundPicture.Create(kWidth, kHeight, false);
    backgroundPicture.Fill(0x2945);
    static std::vector<SpriteChip> chips(32);
    for (std::size_t k = 0; k < chips.size(); ++k) {
      for (auto& row : chips[k].rows) {
        for (auto& pixel : row.pixels) pixel = static_cast<std::uint16_t>(0x8410 + 97 * k);
      }
    }
    frameChips.Attach(chips.data(), nullptr, static_cast<std::int32_t>(chips.size()), 0);
    frameChips.clipLeft = 0;
    frameChips.clipTop = 0;
    frameChips.clipRight = kWidth;
    frameChips.clipBottom = kHeight;
    lightColour = 0xFFFF;
    darkColour = 0x0841;
  }
};

class BenchPanel final : public StatusPanel {
 public:
  BenchPanel() : StatusPanel(Unloaded{}) {
    for (Bitmap* picture :
         {&cardPicture, &messagePicture, &gaugePicture, &moneyPicture, &buttonPicture}) {
      picture->Create(512, 160, false);
      picture->Fill(0x3186);
    }
    Reset();
  }
};

// A framed window at a rectangle; translucent when asked.
class Box final : public FramedWindow {
 public:
  Box(RECT rect, bool translucentBox) : FramedWindow(-1), rect_(rect) { opaque = !translucentBox; }
  void Layout() override {
    client = rect_;
    outer = rect_;
    InflateFrame();
  }

 private:
  RECT rect_;
};

// The parent of a list: 12 rows of text.
class Rows final : public FramedWindow {
 public:
  explicit Rows(RECT rect) : FramedWindow(-1), rect_(rect) {}
  void Layout() override {
    client = rect_;
    outer = rect_;
    InflateFrame();
  }
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override {
    if (message == kMsgRowCount) return 12;
    if (message == kMsgDrawRow) {
      const auto* p = reinterpret_cast<const DrawRowParam*>(param);
      std::memset(p->surface->bits + static_cast<std::size_t>(p->y) * p->surface->pitch + p->x,
                  0x7F, 64 * 2);
      return 0;
    }
    return FramedWindow::OnMessage(from, message, param);
  }

 private:
  RECT rect_;
};

struct Setup {
  Setup() {
    screen::BindInProcess<screen::Rgb565>(ScreenTable);
    record.redShift = 11;
    record.greenShift = 6;
    record.blueShift = 0;
    ScreenHandles.screen = &record;
    ScreenHandles.back = &backHandle;
    static qrvtest::FakeGlyphSource source;
    static FontRasterizer rasterizer;
    rasterizer.SetGlyphSource(&source);
    rasterizer.Create();
    Font.rasterizer = &rasterizer;
    static std::vector<SpriteChip> glyphChips(80);
    for (std::size_t k = 0; k < glyphChips.size(); ++k) {
      for (auto& row : glyphChips[k].rows) {
        for (auto& pixel : row.pixels) pixel = static_cast<std::uint16_t>(0x8410 + 33 * k);
      }
    }
    SetGlyphColourChips(glyphChips);
    ScreenTable.CreateScreen = [](ScreenRecord*, std::uint32_t, std::uint32_t,
                                  bool) -> SurfaceHandle* { return &layerHandle; };
    ScreenTable.FreeScreen = [](SurfaceHandle*) {};
    ScreenTable.Lock = [](SurfaceHandle* handle, LockInfo* out) {
      *out = LockOf(handle);
      return true;
    };
    ScreenTable.Unlock = [](LockInfo*) { return true; };
    ScreenTable.Blt = [](SurfaceHandle* dst, std::int32_t x, std::int32_t y, SurfaceHandle* src,
                         const RECT* rect) { return Copy(dst, x, y, src, rect, false); };
    ScreenTable.BltThru = [](SurfaceHandle* dst, std::int32_t x, std::int32_t y, SurfaceHandle* src,
                             const RECT* rect,
                             std::uint32_t) { return Copy(dst, x, y, src, rect, true); };
    ScreenTable.FillScreen = [](SurfaceHandle*, std::uint32_t, const RECT*) { return true; };
    ScreenTable.SetCurPos = [](ScreenRecord*, const POINT*) { return true; };
    ArenaInit();
    manager = ArenaNew<BenchManager>();
    manager->SetFrameServices(&frame);
    WindowManager::CreateLayer(RECT{16, 16, 16 + kLayerWidth, 16 + kLayerHeight});
    panel = ArenaNew<BenchPanel>();
  }

  // Opens n framed windows spread over the layer; every second one translucent.
  void OpenBoxes(int n) {
    for (int i = 0; i < n; ++i) {
      const std::int32_t x = 20 + 60 * i;
      const std::int32_t y = 20 + 30 * i;
      OpenWindow(NewWindow<Box>(RECT{x, y, x + 160, y + 120}, i % 2 == 1), -1);
    }
    manager->DrawWindows();
  }
  void CloseAll() {
    for (std::int32_t i = 0; i < kWindowSlots; ++i) {
      if (manager->IsAllocated(i)) manager->Close(i);
    }
    manager->Tick();
    manager->DrawWindows();
  }

  NoFrame frame;
  BenchManager* manager = nullptr;
  BenchPanel* panel = nullptr;
};

Setup& Bench() {
  static Setup setup;
  return setup;
}

void BM_CompositeFourWindows(benchmark::State& state) {
  Setup& s = Bench();
  s.OpenBoxes(4);
  for (auto _ : state) {
    s.manager->DrawWindows();
    benchmark::DoNotOptimize(backPixels.data());
  }
  s.CloseAll();
}
BENCHMARK(BM_CompositeFourWindows)->Unit(benchmark::kMicrosecond);

void BM_FourWindowsOneListRedrawn(benchmark::State& state) {
  Setup& s = Bench();
  s.OpenBoxes(3);
  auto* rows = NewWindow<Rows>(RECT{300, 40, 480, 280});
  OpenWindow(rows, -1);
  auto* list = NewWindow<ListWindow>(rows->Slot(), 0, RECT{300, 40, 480, 280}, false, false, 20);
  OpenWindow(list, -1);
  s.manager->DrawWindows();
  for (auto _ : state) {
    s.manager->MarkDirty(list->Slot());
    s.manager->DrawWindows();
    benchmark::DoNotOptimize(backPixels.data());
  }
  s.CloseAll();
}
BENCHMARK(BM_FourWindowsOneListRedrawn)->Unit(benchmark::kMicrosecond);

void BM_RedrawAllSevenWindows(benchmark::State& state) {
  Setup& s = Bench();
  s.OpenBoxes(7);
  for (auto _ : state) {
    s.manager->fullRedraw = true;
    s.manager->DrawWindows();
    benchmark::DoNotOptimize(backPixels.data());
  }
  s.CloseAll();
}
BENCHMARK(BM_RedrawAllSevenWindows)->Unit(benchmark::kMicrosecond);

// A long message typed one character an update (delay 1, no game clock: every frame steps).
void BM_PanelTypeOneCharacter(benchmark::State& state) {
  Setup& s = Bench();
  // Four lines of 60 characters: the panel's message area.
  static const std::string text = [] {
    std::string lines;
    for (int i = 0; i < 4; ++i) lines += std::string(60, 'A') + (i < 3 ? "\x01" : "");
    return lines;
  }();
  Settings.MessageWait = 1;
  s.panel->EndMessage();
  s.panel->BeginMessage();
  s.panel->SetMessage(text.c_str());
  for (auto _ : state) {
    if (s.panel->IsMessageDone()) {
      state.PauseTiming();
      s.panel->SetMessage(text.c_str());
      state.ResumeTiming();
    }
    s.panel->Update();
  }
  state.counters["typed"] = s.panel->typedSteps;
}
BENCHMARK(BM_PanelTypeOneCharacter)->Unit(benchmark::kMicrosecond);

// Message mode: the message area cleared and 80 typed characters and the speaker typed again.
void BM_PanelRedraw(benchmark::State& state) {
  Setup& s = Bench();
  static const std::string text(80, 'B');
  Settings.MessageWait = 0;
  s.panel->EndMessage();
  s.panel->BeginMessage();
  s.panel->SetSpeaker("NAME");
  s.panel->SetMessage(text.c_str());
  s.panel->Update();
  for (auto _ : state) {
    s.panel->Redraw();
    benchmark::DoNotOptimize(backPixels.data());
  }
}
BENCHMARK(BM_PanelRedraw)->Unit(benchmark::kMicrosecond);

// ---- The camp menu ----------------------------------------------------------------------------

constexpr int kListedItems = 60;
constexpr KeyMask kUpKey = KeyMask{1} << 4;
constexpr KeyMask kDownKey = KeyMask{1} << 5;
constexpr KeyMask kDecideKey = KeyMask{1} << 19;

// The sample tables with 60 healing items of category 0, the item page's first group.
qrvtools::TableSet CampTables() {
  qrvtools::TableSet tables = qrvtools::SampleTables();
  std::vector<qrvtools::ItemSpec> items;
  for (int i = 0; i < kListedItems; ++i) {
    items.push_back({.key = static_cast<std::uint16_t>(1 + i),
                     .effect = 1,
                     .category = 0,
                     .field8 = static_cast<std::uint16_t>(10 + 7 * i),  // the shop row's prices
                     .name = "Herb" + std::to_string(i),
                     .description = "Heals " + std::to_string(i)});
  }
  tables.items = qrvtools::WriteItemTable(items);
  return tables;
}

class CampGame final : public Game {
 public:
  void LoadChips(std::int32_t, std::int32_t) override {}
  void LoadIndex(std::int32_t, std::int32_t) override {}
  void UpdateAmbientSe(bool) override {}
};

// A game object with three members, every item held, on the bench's screen and arena.
struct CampSetup {
  CampSetup() {
    Bench();
    std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
    qrvtools::AddTableEntries(entries, CampTables());
    qrvtools::WriteDataFolder(data.Path(), entries);
    DataFolder = data.Path();
    SaveFolder = saves.Path();
    LoadArchiveTables();
    game = new CampGame;
    manager = game->windowManager;
    manager->SetFrameServices(&frame);
    WindowManager::CreateLayer(RECT{16, 16, 16 + kLayerWidth, 16 + kLayerHeight});
    GameState& s = *game->state;
    const std::uint8_t members[] = {0, 2, 1, Party::kEmptySlot};
    for (int slot = 0; slot < Party::kSlots; ++slot) {
      s.Party.Who[slot] = members[slot];
      s.Party.Position[slot] = static_cast<std::uint8_t>(1 + 2 * slot);
      if (members[slot] >= kCharacterCount) continue;
      CharacterStatus& status = s.Party.CharacterStatus[members[slot]];
      status = qrvtools::EmptyStatus();
      status.Level = 20;
      status.MaxHP = 300;
      status.HP = 120;
      status.MaxMP = 90;
      status.MP = 90;
      status.MagicUseFlag = 0xF;
    }
    s.Inventory.Clear();
    for (int i = 0; i < kListedItems; ++i) s.Inventory.AddAt(i, 1 + i % 9, false);
    // WindowManager::Instance() is the bench manager again until a camp row runs.
    WindowManager::SetInstance(Bench().manager);
  }

  // Opens the menu on `row` (the manager the camp's meanwhile) and lets its first frame pass.
  CampMenu* Open(std::int32_t row) {
    WindowManager::SetInstance(manager);
    Input.pressed = Input.released = Input.held = 0;
    Input.mouseMode = false;
    Input.pointer = POINT{600, 20};
    game->state->RootSelect = row;
    game->state->ItemTop = 25;
    game->state->ItemFocus = 30;
    // The groups open: the herbs' header and its 60 rows.
    for (std::uint8_t* expanded :
         {&game->state->CollapseDrug, &game->state->CollapseBook, &game->state->CollapseItem,
          &game->state->CollapseWeapon, &game->state->CollapseProtector,
          &game->state->CollapseAccessory}) {
      *expanded = 1;
    }
    manager->SetBackground(manager->backgroundPicture);
    CampMenu* menu = NewWindow<CampMenu>(&result);
    OpenWindow(menu, -1);
    Frame(0);
    return menu;
  }
  void Frame(KeyMask pressed) {
    Input.pressed = pressed;
    manager->Tick();
    manager->DrawWindows();
    Input.pressed = 0;
  }
  void Close() {
    manager->SendMessage(-1, -1, kCampCloseAll, 0);
    Frame(0);
    manager->LeaveBackground();
    WindowManager::SetInstance(Bench().manager);
  }

  qrvtest::TempFolder data;
  qrvtest::TempFolder saves;
  NoFrame frame;
  CampGame* game = nullptr;
  WindowManager* manager = nullptr;
  std::int32_t result = 0;
};

CampSetup& Camp() {
  static CampSetup setup;
  return setup;
}

void BM_CampMenuMagicPage(benchmark::State& state) {
  CampSetup& c = Camp();
  c.Open(0);
  for (auto _ : state) {
    c.manager->fullRedraw = true;
    c.manager->DrawWindows();
    benchmark::DoNotOptimize(backPixels.data());
  }
  c.Close();
}
BENCHMARK(BM_CampMenuMagicPage)->Unit(benchmark::kMicrosecond);

// The item page's list has the focus; each frame moves its cursor a row down or up.
void BM_CampItemListCursorMove(benchmark::State& state) {
  CampSetup& c = Camp();
  CampMenu* menu = c.Open(CampMenu::kItemRow);
  c.manager->SetFocus(c.manager->SlotOf(menu));
  menu->cursor = CampMenu::kItemRow;
  menu->Decide(true);
  c.Frame(0);
  // Deciding on the page's use row gives its list the focus.
  c.Frame(kDecideKey);
  c.Frame(0);
  bool down = true;
  for (auto _ : state) {
    c.Frame(down ? kDownKey : kUpKey);
    down = !down;
    benchmark::DoNotOptimize(backPixels.data());
  }
  // The list's cursor row at the end: 30 or 31 when every move landed.
  state.counters["cursor"] = c.game->state->ItemFocus;
  c.Close();
}
BENCHMARK(BM_CampItemListCursorMove)->Unit(benchmark::kMicrosecond);

// ---- The shop ---------------------------------------------------------------------------------

constexpr int kShopGoods = 16;

// The shop over the camp's game in buy mode, 16 of the herbs for sale and money for all of them;
// each frame the goods list is drawn again and the windows composited.
void BM_ShopGoodsListRedrawn(benchmark::State& state) {
  CampSetup& c = Camp();
  WindowManager::SetInstance(c.manager);
  Input.pressed = Input.released = Input.held = 0;
  Input.mouseMode = false;
  Input.pointer = POINT{600, 20};
  c.game->state->Dalm = 999'999;
  static std::uint8_t goods[2 * kShopGoods + 2];
  for (int k = 0; k <= kShopGoods; ++k) {
    const int key = k < kShopGoods ? 1 + k : 0xFFFF;
    goods[2 * k] = static_cast<std::uint8_t>(key & 0xFF);
    goods[2 * k + 1] = static_cast<std::uint8_t>(key >> 8);
  }
  ShopEventQueue queue;
  queue.Reset();
  OpenShopWindow(queue, goods);
  auto* shop = static_cast<ShopWindow*>(c.manager->WindowAt(c.manager->focus));
  c.Frame(0);
  // Buy mode by key: the goods list takes the focus.
  c.Frame(kDecideKey);
  c.Frame(0);
  const std::int32_t list = shop->modeWindows[0];
  for (auto _ : state) {
    c.manager->MarkDirty(list);
    c.manager->DrawWindows();
    benchmark::DoNotOptimize(backPixels.data());
  }
  // The list's rows and whether it has the focus, as the run saw them.
  state.counters["rows"] = static_cast<GoodsList*>(c.manager->WindowAt(list))->RowCount();
  state.counters["focused"] = c.manager->focus == list ? 1 : 0;
  c.manager->SendMessage(-1, -1, kCampCloseAll, 0);
  c.Frame(0);
  c.manager->Reap();
  WindowManager::SetInstance(Bench().manager);
}
BENCHMARK(BM_ShopGoodsListRedrawn)->Unit(benchmark::kMicrosecond);

void BM_FrameCopy(benchmark::State& state) {
  std::vector<std::uint16_t> from(kWidth * kHeight, 0x1234);
  std::vector<std::uint16_t> to(kWidth * kHeight);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size() * 2);
    benchmark::DoNotOptimize(to.data());
  }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

void BM_FramePeriod60Hz(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(kFrameMicroseconds / 1e6);
}
BENCHMARK(BM_FramePeriod60Hz)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

// Page 2 of the save list, every slot saved from the camp game.
std::int32_t SlotPageSaved() {
  constexpr std::int32_t kPage = 2;
  static const bool saved = [] {
    for (std::int32_t i = 0; i < kSlotsPerPage; ++i) {
      WriteSaveFile(kPage * kSlotsPerPage + i, *Camp().game->state);
    }
    return true;
  }();
  benchmark::DoNotOptimize(saved);
  return kPage;
}

void BM_SaveSlotPageRows(benchmark::State& state) {
  const std::int32_t page = SlotPageSaved();
  SaveSlotRow rows[kSlotsPerPage];
  for (auto _ : state) {
    for (std::int32_t i = 0; i < kSlotsPerPage; ++i) {
      ReadSlotRow(rows[i], page * kSlotsPerPage + i);
    }
    benchmark::DoNotOptimize(rows);
  }
  for (const SaveSlotRow& row : rows) {
    if (!row.exists || row.error) state.SkipWithError("a slot of the page did not read");
  }
}
BENCHMARK(BM_SaveSlotPageRows)->Unit(benchmark::kMicrosecond);

void BM_EightFileHeadsRead(benchmark::State& state) {
  const std::int32_t page = SlotPageSaved();
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < kSlotsPerPage; ++i) {
    names.push_back(*SaveFileName(page * kSlotsPerPage + i));
  }
  char head[64];
  for (auto _ : state) {
    for (const std::string& name : names) {
      const int fd = open(name.c_str(), O_RDONLY);
      if (fd < 0 || read(fd, head, sizeof head) != static_cast<ssize_t>(sizeof head)) {
        state.SkipWithError("a file did not read");
      }
      if (fd >= 0) close(fd);
      benchmark::DoNotOptimize(head);
    }
  }
}
BENCHMARK(BM_EightFileHeadsRead)->Unit(benchmark::kMicrosecond);

constexpr char kFramePeriod[] = "BM_FramePeriod60Hz/iterations:1/manual_time";

const std::vector<qrvbench::Comparison> kComparisons = {
    {"BM_CampMenuMagicPage", "camp menu, magic page: every window drawn and composited",
     "BM_FrameCopy"},
    {"BM_CampMenuMagicPage", "camp menu, magic page: every window drawn and composited",
     kFramePeriod},
    {"BM_CampItemListCursorMove", "camp item list of 60 rows: one cursor move", "BM_FrameCopy"},
    {"BM_CampItemListCursorMove", "camp item list of 60 rows: one cursor move", kFramePeriod},
    {"BM_ShopGoodsListRedrawn", "shop, buy mode: goods list of 16 rows redrawn", "BM_FrameCopy"},
    {"BM_ShopGoodsListRedrawn", "shop, buy mode: goods list of 16 rows redrawn", kFramePeriod},
    {"BM_SaveSlotPageRows", "save page: eight rows read (headers and file times)",
     "BM_EightFileHeadsRead"},
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qrvbench::RatioReporter reporter("ours / theirs, time per frame", kComparisons);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
