// save_slots: the save and load page and the options page of the camp menu, the title's load
// dialog and the options under a framed window at the title, over fuzzed slot files and settings.
// The input is, little-endian:
//   a flags byte: bits 0-1 the camp menu's start page for the save part (none, save, load,
//     end), bit 2 a 16-bit desktop (the screen-mode row), bit 3 a screen that offers 3-D;
//   i32 SaveNumber, BGM, MessageWait, BGMVolume, SEVolume;
//   eight slot files, the rows of SaveNumber's page: u16 n, then n bytes (at most kMaxFile;
//     0xFFFF: no file);
//   four key scripts, one a part: the camp's save page, the camp's options page, the title's load
//     dialog, the title's options; each u16 frames (at most kScriptFrames), 3 bytes a frame (a
//     key choice, the pointer's x and y).
// The files go into a temporary save folder (the settings into a temporary key; no music library
// can be found). A game object over the sample archives runs the parts on the in-process RGB565
// routines, drawing into the layer (512x320 in the camp, the whole screen at the title) and the
// 640x480 back surface, each a canary target. The parts run in order on a thread, so that the
// game's end (the end list's "end the game", the screen-mode switch) ends that thread, as it
// ends the game thread, and the parts after it go on on a new one; the screen fades are the game's
// own, faked. A modal loop takes its frames from the script and, once it runs out, the cancel key.
// After each part no window may be open, the modal count is back, no temporary arena block is left
// and the pool's lists are whole. Each target is fenced to its surface: the address sanitizer
// reports a draw that reaches outside it where it happens.
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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
#include "game/core/base/program_folder.h"
#include "game/core/data/archive.h"
#include "game/core/data/archive_format.h"
#include "game/core/data/settings.h"
#include "game/core/devices/screen_handles.h"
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
#include "game/menus/framed_window.h"
#include "game/menus/options/options_menu.h"
#include "game/menus/save/load_dialog.h"
#include "game/menus/save/save_slot_window.h"
#include "game/menus/window_manager.h"
#include "game/menus/window_messages.h"
#include "host/paths.h"
#include "host/random.h"
#include "host/registry.h"
#include "host/thread.h"
#include "tests/support/fake_glyph_source.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/sample_data/sample_data.h"
#include "tools/window_resources/window_resources.h"

// The drawing targets are fenced by the address sanitizer.
#if defined(__has_feature)
#if !__has_feature(address_sanitizer)
#error "save_slots needs the address sanitizer"
#endif
#endif

namespace {

constexpr std::int32_t kCampLayerWidth = 512;
constexpr std::int32_t kCampLayerHeight = 320;
constexpr std::size_t kMaxFile = 8192;
constexpr std::uint32_t kNoFile = 0xFFFF;
constexpr int kScriptFrames = 128;
// Frames of every loop of one part together: the script's, the nested loops' and the closing.
constexpr int kFrameLimit = 400;
constexpr std::int32_t kCampSaveRow = 4;
constexpr std::int32_t kCampOptionsRow = 5;
constexpr std::int32_t kTitleFrameSize = 256;
// The thread's ends: the game's end, the screen-mode switch in a game and at the title.
constexpr int kEndedGame = 0;
constexpr int kSwitchedInGame = 2;
constexpr int kSwitchedAtTitle = 4;
constexpr std::int32_t kStartPages[] = {-1, 0, 1, 3};
constexpr std::size_t kPartStackBytes = 256 * 1024;

// The view surface the options' video row makes again, beside the layer.
constexpr std::uint32_t kViewWidth = 528;
constexpr std::uint32_t kViewHeight = 336;

CanaryTarget* back = nullptr;
CanaryTarget* layer = nullptr;
CanaryTarget* view = nullptr;
SurfaceHandle backHandle{0, nullptr, nullptr, 640, 480};
SurfaceHandle layerHandle{0, nullptr, nullptr, kCampLayerWidth, kCampLayerHeight};
SurfaceHandle viewHandle{0, nullptr, nullptr, kViewWidth, kViewHeight};

bool Offers3D(ScreenRecord*) { return true; }
// The in-process screen's own answer (no 3-D).
decltype(ScreenTable.GetEnable3D) screenEnable3D = nullptr;

// Whether each target was locked since its pixels were last put back. Its pixels are reached
// only through this lock, so one that was not has them all as they were and needs no copy.
bool backLocked = false;
bool layerLocked = false;
bool viewLocked = false;

LockInfo LockOf(SurfaceHandle* handle) {
  Require(handle == &layerHandle || handle == &backHandle || handle == &viewHandle);
  (handle == &layerHandle ? layerLocked : handle == &viewHandle ? viewLocked : backLocked) = true;
  LockInfo info = handle == &layerHandle  ? *layer->Info()
                  : handle == &viewHandle ? *view->Info()
                                          : *back->Info();
  info.handle = handle;
  info.width = static_cast<std::uint32_t>(handle->width);
  info.height = static_cast<std::uint32_t>(handle->height);
  return info;
}

menufuzz::ScriptedFrame frame{kFrameLimit};

// The game without the scene's resources and with the screen fades faked: the pages read only
// the state, the settings and the slot files.
class SlotsGame final : public menufuzz::MenuGame {
 public:
  void FadeScreen(FadeStepCallback, std::intptr_t, std::intptr_t) override {}
  void FadeInScreen() override {}
};

SlotsGame* game = nullptr;
WindowManager* manager = nullptr;
qrvtest::TempFolder* saves = nullptr;
SettingsRecord startSettings;

// The camp menu on a page's row (or the page a direct request asks for), the script's frames,
// then message 18 closes the camp windows.
void RunCamp(std::int32_t row, std::int32_t startPage) {
  std::int32_t result = -1;
  CampMenuEntryMask = -1;
  CampMenuStartPage = startPage;
  game->state->RootSelect = row;
  game->mode = kModeCampMenu;
  manager->SetBackground(manager->backgroundPicture);
  CampMenu* menu = NewWindow<CampMenu>(&result);
  Require(menu != nullptr);
  OpenWindow(menu, -1);
  menufuzz::RunThenClose(
      *manager, frame, [] { return manager->modalCount > 0; }, kCampCloseAll);
  Require(result >= 0 && result <= 4);
}

void RunTitleLoad() {
  GameState* loaded = AllocTempState();
  RunLoadDialog(*loaded);
  FreeTempState(loaded);
  manager->Reap();
  Require(manager->OpenWindowCount() == 0);
  Require(manager->modalCount == 0);
}

// A plain framed parent for the options at the title: 256 x 256 centred in the layer; a cancel
// from the menu (16, or 18 from the pointer) closes it and the menu.
class OptionsFrame final : public FramedWindow {
 public:
  OptionsFrame() : FramedWindow(-1) {}

  void Layout() override {
    const RECT& layer = WindowManager::Instance()->layerRect;
    const std::int32_t left = (layer.right - layer.left - kTitleFrameSize) / 2;
    const std::int32_t top = (layer.bottom - layer.top - kTitleFrameSize) / 2;
    client = RECT{left, top, left + kTitleFrameSize, top + kTitleFrameSize};
    outer = client;
    InflateFrame();
  }
  void Close() override {
    if (menu >= 0) WindowManager::Instance()->SendMessage(Slot(), menu, kMsgClose, 0);
    menu = -1;
  }
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override {
    if (message == kCampFocusBack || message == kCampCloseAll) {
      CloseWindow(this);
      return 0;
    }
    return FramedWindow::OnMessage(from, message, param);
  }

  std::int32_t menu = -1;
};

void RunTitleOptions() {
  OptionsFrame* frame = NewWindow<OptionsFrame>();
  Require(frame != nullptr);
  OpenWindow(frame);
  OptionsMenu* menu = NewOptionsMenu(frame->Slot());
  Require(menu != nullptr);
  OpenWindow(menu);
  frame->menu = menu->Slot();
  manager->SetNoFocus(frame->Slot());
  manager->SetFocus(menu->Slot());
  manager->modalCount = 1;
  manager->RunModal(frame->Slot(), true);
  manager->modalCount = 0;
  manager->Reap();
  Require(manager->OpenWindowCount() == 0);
}

// One part: where the game stands before it, its layer and key script, and its run.
struct PartPlan {
  // The game is at the title from this part on.
  bool toTitle = false;
  RECT layerRect{};
  std::string_view keys;
  std::function<void()> run;
};

// What the checks after a part compare with, and the screen handles to put back when the part
// ends its thread.
void* partMark = nullptr;
void* partTop = nullptr;
ScreenHandleSet partHandles{};

// A part's script, a fresh frame count, and the arena as it stands.
void BeginPart(const PartPlan& part) {
  if (part.toTitle) game->mode = kModeTitle;
  WindowManager::CreateLayer(part.layerRect);
  frame.script = menufuzz::KeyScript{part.keys, menufuzz::OutOfScript::kCancel};
  frame.frames = 0;
  Input.pressed = Input.released = Input.held = 0;
  Input.mouseMode = false;
  // The random numbers start as on a thread of the part's own.
  host::SeedRandom(1);
  partMark = ArenaAlloc(0);
  partTop = ArenaTop();
  partHandles = ScreenHandles;
}

// What the parts of an input may have changed on the layer: the union of their layer sizes.
RECT layerChanged{};

// The checks after a part.
void EndPart() {
  menufuzz::RequireWholePool(*manager);
  manager->LeaveBackground();
  Require(ArenaTop() == partTop);
  Require(ArenaBottom() >= partMark);
  ArenaRelease(partMark);
  const RECT layerRect{0, 0, static_cast<std::int32_t>(layerHandle.width),
                       static_cast<std::int32_t>(layerHandle.height)};
  // The layer is put back only after the last part: the parts' layers only grow, so what an
  // earlier part drew lies inside a later part's layer, which its fence leaves addressable.
  Require(layerChanged.right <= layerRect.right && layerChanged.bottom <= layerRect.bottom);
  layerChanged = RECT{0, 0, std::max(layerChanged.right, layerRect.right),
                      std::max(layerChanged.bottom, layerRect.bottom)};
}

// The known pixels put back for the next input. Only what the parts may change is put back,
// once: the fences keep the rest as it was. Three whole screens checked and copied after each of
// the four parts took a tenth of every input, and checking what lies outside the surfaces after
// every part took another tenth.
void EndInput() {
  if (std::exchange(backLocked, false)) back->RestoreInside(kWholeScreen);
  if (std::exchange(layerLocked, false)) layer->RestoreInside(layerChanged);
  if (std::exchange(viewLocked, false)) view->RestoreInside(RECT{0, 0, kViewWidth, kViewHeight});
  layerChanged = RECT{};
}

// The thread the parts run on, so that the game's end (ExitGameThread) ends only the part it
// ends, as it ends the game thread. It is kept from part to part and from input to input until
// a part ends it: under the use-after-return check every new thread pays for fresh fake stacks,
// which took a third of each input when every part had a thread of its own.
class PartThread {
 public:
  // Threads made from here on (host::Thread takes the default attributes) get a small stack:
  // after every throw, the use-after-return check scans the thread's whole fake stack, which is
  // sized after the real one, and the slot rows throw for every missing or malformed file. On
  // the default 8 MiB stack those scans took a twentieth of each input. The parts' deepest
  // calls use a small part of this.
  PartThread() {
    pthread_attr_t attributes;
    Require(pthread_getattr_default_np(&attributes) == 0);
    Require(pthread_attr_setstacksize(&attributes, kPartStackBytes) == 0);
    Require(pthread_setattr_default_np(&attributes) == 0);
    pthread_attr_destroy(&attributes);
  }

  // Runs parts[next], parts[next + 1], ... in order; -1 when all ran, else the exit code of the
  // thread that parts[next] ended.
  int Run(std::span<const PartPlan> parts, std::size_t& next) {
    if (!started_) {
      Require(thread_.Start([this] { return Loop(); }, "save_slots"));
      started_ = true;
    }
    std::unique_lock lock(mutex_);
    parts_ = parts;
    next_ = &next;
    work_ = true;
    done_ = false;
    wake_.notify_all();
    wake_.wait(lock, [this] { return done_; });
    if (!ended_) return -1;
    lock.unlock();
    const int code = thread_.Join();
    started_ = ended_ = false;
    return code;
  }

 private:
  // Tells the caller when the thread ends, which it does only through ExitGameThread.
  struct EndSignal {
    PartThread& thread;
    ~EndSignal() {
      const std::lock_guard lock(thread.mutex_);
      thread.ended_ = thread.done_ = true;
      thread.wake_.notify_all();
    }
  };

  int Loop() {
    const EndSignal signal{*this};
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return work_; });
        work_ = false;
      }
      for (std::size_t& next = *next_; next < parts_.size(); ++next) {
        BeginPart(parts_[next]);
        parts_[next].run();
        EndPart();
      }
      const std::lock_guard lock(mutex_);
      done_ = true;
      wake_.notify_all();
    }
  }

  host::Thread thread_;
  bool started_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::span<const PartPlan> parts_;
  std::size_t* next_ = nullptr;
  bool work_ = false;
  bool done_ = false;
  bool ended_ = false;
};

// Runs the parts in order. The game's end leaves its windows as they stood and frees the
// screen handles, as the program is over then: the windows are closed here, the handles put
// back, and the parts after it go on on a new thread.
void RunParts(std::span<const PartPlan> parts) {
  // Never destroyed: its thread waits for work until the process ends.
  static PartThread* const thread = new PartThread;
  std::size_t next = 0;
  while (next < parts.size()) {
    const int code = thread->Run(parts, next);
    if (code == -1) return;
    Require(code == kEndedGame || code == kSwitchedInGame || code == kSwitchedAtTitle);
    for (std::int32_t slot = 0; slot < kWindowSlots; ++slot) {
      if (manager->IsAllocated(slot)) manager->Close(slot);
    }
    manager->Reap();
    manager->modalCount = 0;
    ScreenHandles = partHandles;
    EndPart();
    ++next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  menufuzz::TempFoldersInMemory();
  static qrvtest::TempFolder data;
  static qrvtest::TempFolder registry;
  menufuzz::WriteMenuDataFolder(data.Path(), qrvtools::SampleTables());
  // The archives are read from memory: the pictures of every window the parts open are read
  // afresh, and each read opened and read the file.
  static std::vector<std::uint8_t> archiveBytes[kArchiveCount];
  static MemoryArchiveSource archiveFiles;
  for (std::uint32_t a = 0; a < kArchiveCount; ++a) {
    const std::string path = host::GamePathToNative(DataFolder + kArchiveFileNames[a]);
    std::ifstream file(path, std::ios::binary);
    archiveBytes[a].assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    Require(!archiveBytes[a].empty());
    archiveFiles.Put(path, archiveBytes[a]);
  }
  SetArchiveFileSource(&archiveFiles);
  // No plug-in libraries here: a music device switched to stays silent.
  ProgramFolder = data.Path();
  // Removed at the end, as the others: the folders now take memory.
  static qrvtest::TempFolder savesFolder;
  saves = &savesFolder;
  SaveFolder = saves->Path();
  host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, registry.Path());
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
  back->Fence(kWholeScreen);
  view->Fence(RECT{0, 0, kViewWidth, kViewHeight});
  ScreenHandles.back = &backHandle;
  ScreenTable.CreateScreen = [](ScreenRecord*, std::uint32_t width, std::uint32_t height,
                                bool) -> SurfaceHandle* {
    if (width == kViewWidth && height == kViewHeight) return &viewHandle;
    // Otherwise only the window layer is made off the screen: the field view's, or the title's
    // whole screen.
    Require((width == kCampLayerWidth && height == kCampLayerHeight) ||
            (width == CanaryTarget::kWidth && height == CanaryTarget::kHeight));
    layerHandle.width = width;
    layerHandle.height = height;
    layer->Fence(RECT{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)});
    return &layerHandle;
  };
  ScreenTable.FreeScreen = [](SurfaceHandle*) {};
  InstallCheckedSurfaces(&LockOf);
  screenEnable3D = ScreenTable.GetEnable3D;
  menufuzz::UsePointerFromInput();
  Input.Reset();
  startSettings = Settings;
  game = new SlotsGame;
  manager = game->windowManager;
  manager->SetFrameServices(&frame);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  menufuzz::Reader in{data, size};
  Settings = startSettings;
  const std::uint32_t flags = in.Byte();
  const std::int32_t startPage = kStartPages[flags & 3];
  Desktop16Bit = (flags & 4) != 0;
  ScreenTable.GetEnable3D = (flags & 8) != 0 ? &Offers3D : screenEnable3D;
  Settings.SaveNumber = in.I32();
  Settings.BGM = in.I32();
  Settings.MessageWait = in.I32();
  Settings.BGMVolume = in.I32();
  Settings.SEVolume = in.I32();
  const std::int32_t page = SlotPage(Settings.SaveNumber);
  for (std::int32_t i = 0; i < kSlotsPerPage; ++i) {
    const std::uint32_t n = in.U16();
    if (n == kNoFile) continue;
    const std::string_view bytes = in.Take(std::min<std::size_t>(n, kMaxFile));
    const std::optional<std::string> name = SaveFileName(page * kSlotsPerPage + i);
    Require(name.has_value());
    std::ofstream(*name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string_view keys[4];
  for (std::string_view& part : keys) {
    part = in.Take(std::min<std::size_t>(in.U16(), kScriptFrames) * 3);
  }

  game->state->Clear();
  const RECT campLayer{16, 16, 16 + kCampLayerWidth, 16 + kCampLayerHeight};
  const PartPlan parts[] = {
      {false, campLayer, keys[0], [startPage] { RunCamp(kCampSaveRow, startPage); }},
      {false, campLayer, keys[1], [] { RunCamp(kCampOptionsRow, -1); }},
      {true, kWholeScreen, keys[2], [] { RunTitleLoad(); }},
      {false, kWholeScreen, keys[3], [] { RunTitleOptions(); }},
  };
  RunParts(parts);
  EndInput();

  game->mode = kModeField;
  CampMenuEntryMask = -1;
  CampMenuStartPage = -1;
  ReturnToTitle = false;
  menufuzz::ClearFolder(saves->Path());
  return 0;
}
