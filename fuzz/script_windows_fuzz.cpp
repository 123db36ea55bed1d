// script_windows: windows built from script-like data. The input is a list of operations:
//   0 choice window: u16 x, y, columns, lines, i8 cancel row, u8 rows (up to 40), then that many
//     texts from the text pool;
//   1 notice: one text, its modal loop fed by the frame input;
//   2 question: i8 start row, i8 cancel value, u32 mask, u8 items (0 = yes/no, up to 40), a
//     prompt and the items from the text pool, its modal loop fed by the frame input;
//   3 frames: u8 count (up to 16) of Tick and DrawWindows;
//   other: ignored.
// Frame input is 3 bytes a frame (a key choice, the pointer's x and y) taken from the input;
// once it runs out, the frames alternate the decide and the cancel key so every loop ends. The
// windows draw into a 512x320 layer and the 640x480 back surface of the in-process RGB565
// routines, each a canary target whose border must stay untouched.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/canary_target.h"
#include "fuzz/checked_surfaces.h"
#include "fuzz/fake_glyphs.h"
#include "fuzz/require.h"
#include "fuzz/rgb565_screen.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/input/input_state.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/menus/frame_services.h"
#include "game/menus/notice_window.h"
#include "game/menus/script_choice_window.h"
#include "game/menus/select_window.h"
#include "game/menus/window_manager.h"
#include "tests/support/fake_glyph_source.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/window_resources/window_resources.h"

namespace {

constexpr std::int32_t kLayerWidth = 512;
constexpr std::int32_t kLayerHeight = 320;
constexpr int kLoopFrames = 4000;
constexpr int kMaxItems = 40;
constexpr KeyMask Bit(int n) { return KeyMask{1} << n; }
constexpr KeyMask kDecide = Bit(19);
constexpr KeyMask kCancel = Bit(24);

CanaryTarget* back = nullptr;
CanaryTarget* layer = nullptr;
SurfaceHandle backHandle{0, nullptr, nullptr, 640, 480};
SurfaceHandle layerHandle{0, nullptr, nullptr, kLayerWidth, kLayerHeight};

LockInfo LockOf(SurfaceHandle* handle) {
  if (handle == &layerHandle) {
    LockInfo info = *layer->Info();
    info.handle = handle;
    info.width = kLayerWidth;
    info.height = kLayerHeight;
    return info;
  }
  LockInfo info = *back->Info();
  info.handle = handle;
  return info;
}

// The input of the frames, 3 bytes a frame.
struct FrameInput {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
  int exhausted = 0;

  void Next() {
    Input.pressed = Input.released = Input.held = 0;
    if (at + 3 > size) {
      // Out of input: decide and cancel in turn, so every window closes.
      if (++exhausted % 2 == 0) {
        Input.released = kCancel;
      } else {
        Input.pressed = kDecide;
      }
      return;
    }
    const std::uint8_t key = data[at];
    static constexpr KeyMask kPressed[] = {0,       Bit(4),  Bit(5),  Bit(6),  Bit(7),
                                           Bit(19), Bit(20), Bit(12), Bit(13), Bit(18)};
    static constexpr KeyMask kReleased[] = {Bit(24), Bit(25)};
    const std::uint8_t choice = key & 15;
    if (choice < std::size(kPressed)) {
      Input.pressed = kPressed[choice];
    } else if (choice - std::size(kPressed) < std::size(kReleased)) {
      Input.released = kReleased[choice - std::size(kPressed)];
    }
    if ((key & 0x10) != 0) Input.held = Bit(32);
    Input.mouseMode = (key & 0x20) != 0;
    Input.pointer = POINT{data[at + 1] * 3 - 60, data[at + 2] * 2 - 30};
    at += 3;
  }
};

FrameInput frameInput;

class FuzzFrame final : public FrameServices {
 public:
  void BeginFrame() override {
    Require(++frames <= kLoopFrames);
    frameInput.Next();
  }
  void RunWorldScripts() override {}
  void AdvanceWorld() override {}
  void IdleScene() override {}
  void DrawScene() override {}
  bool Present() override { return true; }
  void Yield() override {}

  int frames = 0;
};

class FuzzManager final : public WindowManager {
 public:
  FuzzManager() : WindowManager(Unloaded{}) {
    SetInstance(this);
    backgroundPicture.Create(640, 480, false);
    backgroundPicture.Fill(0x1234);
  }
};

FuzzFrame* frameServices = nullptr;
FuzzManager* manager = nullptr;

// Reads the input front to back; out of bytes, every read is 0.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  std::uint32_t Byte() { return at < size ? data[at++] : 0; }
  std::uint32_t U16() { return Byte() | Byte() << 8; }
  std::uint32_t U32() { return U16() | U16() << 16; }
  bool Done() const { return at >= size; }
};

// Texts of the operations: NUL-separated strings from the tail of the input, each followed by
// three more zeros.
struct TextPool {
  std::vector<std::string> texts;
  std::size_t next = 0;

  const char* Take() {
    if (texts.empty()) return "";
    return texts[next++ % texts.size()].c_str();
  }
};

void Frames(int n) {
  for (int i = 0; i < n; ++i) {
    frameInput.Next();
    manager->Tick();
    manager->DrawWindows();
  }
}

// The arena as it stands after the set-up; each input gives back what it took.
void* arenaStart = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The system sounds the windows play, in a data folder of their own.
  static qrvtest::TempFolder data;
  std::map<FileId, qrvtools::ArchiveEntry> entries;
  for (FileId id = qrvtools::kFirstSystemSound; id <= qrvtools::kLastSystemSound; ++id) {
    entries[id] = qrvtools::ArchiveEntry::Raw(qrvtools::SilentSystemSound());
  }
  qrvtools::WriteDataFolder(data.Path(), entries);
  DataFolder = data.Path();
  ArenaInit();
  Require(LoadArchiveTables());
  BindRgb565Screen();
  backHandle.screen = ScreenHandles.screen;
  layerHandle.screen = ScreenHandles.screen;
  UseFakeGlyphs();
  back = new CanaryTarget;
  layer = new CanaryTarget;
  ScreenHandles.back = &backHandle;
  ScreenTable.CreateScreen = [](ScreenRecord*, std::uint32_t, std::uint32_t,
                                bool) -> SurfaceHandle* { return &layerHandle; };
  ScreenTable.FreeScreen = [](SurfaceHandle*) {};
  InstallCheckedSurfaces(&LockOf);
  ScreenTable.SetCurPos = [](ScreenRecord*, const POINT*) { return true; };
  ScreenTable.GetCurPos = [](ScreenRecord*, POINT* out) {
    *out = Input.pointer;
    return out;
  };
  frameServices = new FuzzFrame;
  manager = new FuzzManager;
  manager->SetFrameServices(frameServices);
  WindowManager::CreateLayer(RECT{16, 16, 16 + kLayerWidth, 16 + kLayerHeight});
  arenaStart = ArenaAlloc(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The operations, the frame input and the texts are three parts split at the first two
  // 0xFF 0xFF pairs.
  std::size_t cut[2] = {size, size};
  for (std::size_t i = 0, k = 0; i + 1 < size && k < 2; ++i) {
    if (data[i] == 0xFF && data[i + 1] == 0xFF) {
      cut[k++] = i;
      ++i;
    }
  }
  Reader ops{data, cut[0]};
  const std::size_t inputStart = cut[0] < size ? cut[0] + 2 : size;
  const std::size_t textStart = cut[1] < size ? cut[1] + 2 : size;
  frameInput = FrameInput{data + inputStart, (cut[1] < size ? cut[1] : size) - inputStart};
  TextPool pool;
  {
    std::string current;
    for (std::size_t i = textStart; i < size; ++i) {
      if (data[i] == 0) {
        // Texts end in zeros that an operand of a trailing code may read, as script data does.
        pool.texts.push_back(current + std::string(3, '\0'));
        current.clear();
      } else {
        current.push_back(static_cast<char>(data[i]));
      }
    }
    pool.texts.push_back(current + std::string(3, '\0'));
  }

  for (int op = 0; op < 16 && !ops.Done(); ++op) {
    frameServices->frames = 0;
    switch (ops.Byte()) {
      case 0: {
        ChoicePlacement where;
        where.x = static_cast<std::int32_t>(ops.U16());
        where.y = static_cast<std::int32_t>(ops.U16());
        where.columns = static_cast<std::int32_t>(ops.U16());
        where.lines = static_cast<std::int32_t>(ops.U16());
        const auto cancel = static_cast<std::int8_t>(ops.Byte());
        const int rows = static_cast<int>(ops.Byte() % (kMaxItems + 1));
        ScriptChoiceWindow* window = NewWindow<ScriptChoiceWindow>(cancel, where);
        if (window == nullptr) break;
        for (int r = 0; r < rows; ++r) window->AddItem(pool.Take());
        OpenWindow(window, -1);
        break;
      }
      case 1:
        ShowNotice(pool.Take(), (ops.Byte() & 1) != 0, 0, 0);
        break;
      case 2: {
        AskParams params;
        params.result = static_cast<std::int8_t>(ops.Byte());
        params.cancelValue = static_cast<std::int8_t>(ops.Byte());
        params.enabledMask = ops.U32();
        const int count = static_cast<int>(ops.Byte() % (kMaxItems + 1));
        params.prompt = pool.Take();
        std::vector<const char*> items;
        for (int i = 0; i < count; ++i) items.push_back(pool.Take());
        items.push_back(nullptr);
        params.items = count > 0 ? items.data() : nullptr;
        AskChoice(params);
        break;
      }
      case 3:
        Frames(static_cast<int>(ops.Byte() % 17));
        break;
      default:
        break;
    }
  }
  // Whatever is left open closes; a choice window without rows may wait for its frames.
  Frames(4);
  for (std::int32_t i = 0; i < kWindowSlots; ++i) {
    if (manager->IsAllocated(i)) manager->Close(i);
  }
  manager->Tick();
  Require(manager->OpenWindowCount() == 0);
  Require(manager->modalCount == 0);
  ChoiceSeriesCounter = -1;
  back->RequireUnchangedOutside(RECT{0, 0, 640, 480});
  layer->RequireUnchangedOutside(RECT{0, 0, kLayerWidth, kLayerHeight});
  back->RestoreInside(RECT{0, 0, 640, 480});
  layer->RestoreInside(RECT{0, 0, kLayerWidth, kLayerHeight});
  // What the input's windows took from the arena (a notice's backdrop stays there until the
  // game releases the scene's memory), so that a long run does not exhaust it.
  ArenaRelease(arenaStart);
  return 0;
}
