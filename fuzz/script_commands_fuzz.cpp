// script_commands: the game's commands on a sandbox field. A game object in field mode over a
// data folder written once (the sample tables, four actors, a trigger and a battle zone of a
// scene from the scene writer, a two-member party) runs on a headless in-process RGB565 screen
// and a still map from the test factory. The input is the scene's code area, placed at
// kCodeStart of the scene file: its first twelve bytes are six u16 offsets into it, of the init
// script (run at once), the event thread and Script[0] of actors 0..3. The scene is loaded and
// the threads set, so that the init script's commands replace them as the game's would, then
// eight frames poll the input, tick the windows and run the event thread and every actor thread.
// After each frame every stack node lies on exactly one chain and the actor records beyond the
// scene's four are unchanged. A data error (a battle outside the table) ends the input, as it
// ends the game. The keyboard presses and releases Return on alternate polls, so notices,
// choices and the load prompt end; the pointer is the input state's, not the window's; the clock is
// a fake one, so the commands that wait in real time do not, and past ten seconds of game time,
// 48 presented frames or four automatic saves the input ends. The frames are presented without
// the window: the screen's pacing and page copy run. The last input byte decides the battle seam:
// bit 0 clear leaves it empty (battles refused), set installs a runner answering bits 1..2 as the
// outcome. Shop commands open the game's own shop windows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "drivers/contracts/input_driver.h"
#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "drivers/screen/screen_record.h"
#include "fuzz/alternate_return.h"
#include "fuzz/input_clock.h"
#include "fuzz/menu_fuzz_setup.h"
#include "fuzz/require.h"
#include "game/battle/control/battle.h"
#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/data/archive.h"
#include "game/core/data/archive_format.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "game/core/save/save_name.h"
#include "game/core/state/game_hooks.h"
#include "game/core/state/game_state.h"
#include "game/core/state/pass_state.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/maps/scene_maps.h"
#include "game/field/script/scene_data.h"
#include "game/field/script/script_engine.h"
#include "game/field/script/script_op_table.h"
#include "game/menus/window_manager.h"
#include "host/clock.h"
#include "tests/support/quiet_map.h"
#include "tests/support/script_stack_chains.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/archive/packer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"
#include "tools/sample_data/sample_data.h"
#include "tools/scene_writer/scene_source.h"
#include "tools/script_asm/script_ops.h"
#include "tools/window_resources/window_resources.h"

namespace {

constexpr FileId kScene = 0x4003;
// Where the input starts in the scene file; the seeds are assembled for it.
constexpr std::size_t kCodeStart = 0x400;
constexpr std::size_t kChoiceBytes = 12;
constexpr int kFrames = 8;
constexpr int kSceneActors = 4;
// Commands a thread may run between yields before it counts as caught in a loop. The game's
// million, over forty thread runs an input, made a looping input of path searches (each one
// charged as the steps it tried) take most of a minute under the sanitizers.
constexpr std::uint32_t kCommandBudget = 16384;

// The leader and three actors; the chip and pattern lists are empty.
constexpr char kSceneSource[] = R"(
.scene 0, 0, 0, 0, 0, 0
.string "Field"
.entry 4, 4, 0, 0, 0, 0, 0, 0, none, none, 0, 0, 0
.actor 6, 4, 0, 0, 0, 0, 0, 0
.actor 8, 5, 0, 2, 0, 0, 0, 0
.actor 10, 6, 1, 4, 0, 0, 0, 0
.trigger 4, 5, -1, 0x10, 1, 1, back
.zone 1, 0x13, 0xFFFF, 0
none: .u8 0xFF
back: Return
)";

// A map of one flat cell that holds nothing outside the arena.
Map* MakeStillMap(std::int32_t, POINT) { return ArenaNew<qrvtest::FlatMap>(); }

// The game with the chip loads and the ambient sound of a scene left out.
class SandboxGame final : public Game {
 public:
  void LoadChips(std::int32_t, std::int32_t) override {}
  void LoadIndex(std::int32_t, std::int32_t) override {}
  void UpdateAmbientSe(bool) override {}
};

// Automatic saves one input may write. Each writes and compresses the whole save file, tens of
// milliseconds under the sanitizers, and a script of a hundred of them ran past the fuzzer's
// timeout; the first few reach every path of the command. Past them the next one ends the input,
// as a present past the frames does.
constexpr int kAutoSavesPerInput = 4;
const int autoSaveOpcode = qrvtools::FindScriptOp("AutoSave");
int autoSavesLeft = kAutoSavesPerInput;

std::uint8_t CountedAutoSave(ScriptEngine& engine, ScriptThread& thread) {
  if (autoSavesLeft-- == 0) throw GameTimeOver{};
  return GameScriptOps().Find(autoSaveOpcode)(engine, thread);
}

// The game's commands with the automatic save counted.
const ScriptOpTable& SandboxOps() {
  static const ScriptOpTable ops = [] {
    ScriptOpTable table = GameScriptOps();
    table.Set(autoSaveOpcode, &CountedAutoSave);
    return table;
  }();
  return ops;
}

class SandboxEngine final : public ScriptEngine {
 public:
  SandboxEngine() : ScriptEngine(SandboxOps()) {}
};

std::intptr_t IgnoreMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
  return 0;
}

decltype(ScreenTable.Flip) screenFlip = nullptr;

// Frames one input may present: one slide transition (33 steps and the last frame) or two
// cross-fades, with room to spare. Past them the next present ends the input, as past its game
// time. Every step of a transition blurs and blends the whole view, which under the address
// sanitizer took most of an input when ten seconds of game time held a dozen transitions.
constexpr int kPresentsPerInput = 48;
int presentsLeft = kPresentsPerInput;

// The screen's own present (its frame pacing on the clock, the back page copied to the front)
// without handing the frame to the window: widening and uploading every frame of a transition
// to a window nobody sees took a fifth of each input, and the renderer's own buffers made
// every input look like a leak to the fuzzer, which then ran it twice.
std::uint32_t HeadlessFlip(ScreenRecord* screen, std::uint32_t* lastTime, std::uint32_t frameTime,
                           std::uint32_t rateDiv, bool useFlip) {
  if (presentsLeft-- == 0) throw GameTimeOver{};
  const WindowHandle window = std::exchange(screen->hWnd, nullptr);
  const std::uint32_t result = screenFlip(screen, lastTime, frameTime, rateDiv, useFlip);
  screen->hWnd = window;
  // What the present does with the pages once the window has taken a new frame.
  const ScreenSurface* back = screen->back;
  if (!back->locked && !screen->primary->locked) {
    std::copy_n(back->pixels, static_cast<std::size_t>(back->pitch) * back->height,
                screen->primary->pixels);
    screen->frontIsLastFrame = true;
    screen->frontChangesShown = screen->primary->changes;
  }
  return result;
}

// A headless in-process RGB565 screen with its front and back surfaces, as the game thread
// takes them: the input poll and the modal frames use both.
void OpenSandboxScreen() {
  screen::BindInProcess<screen::Rgb565>(ScreenTable);
  screenFlip = ScreenTable.Flip;
  ScreenTable.Flip = &HeadlessFlip;
  ScreenHandles.screen = ScreenTable.InitScreen(0, 0, &IgnoreMessage, true, false);
  Require(ScreenHandles.screen != nullptr);
  ScreenHandles.front = ScreenTable.GetFront(ScreenHandles.screen);
  ScreenHandles.back = ScreenTable.GetBack(ScreenHandles.screen);
  for (int n = 0; n < 4; ++n) {
    ScreenHandles.textures[n] = ScreenTable.GetTexture(ScreenHandles.screen, n);
  }
}

std::int32_t battleOutcome = 0;
std::int32_t AnswerBattle(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                          const std::int32_t (&)[10]) {
  return battleOutcome;
}

struct Sandbox {
  Sandbox() {
    std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
    qrvtools::AddTableEntries(entries, qrvtools::SampleTables());
    for (FileId id = qrvtools::kLastSystemSound + 1; id <= 0x701B; ++id) {
      entries[id] = qrvtools::ArchiveEntry::Raw(qrvtools::SilentSystemSound());
    }
    for (FileId id : {FileId{0x1025}, FileId{0x1026}, FileId{0x2169}}) {
      entries[id] = qrvtools::ArchiveEntry::Packed(std::vector<std::uint8_t>(8, 0x10));
    }
    std::string errors;
    Require(qrvtools::BuildSceneFile(kSceneSource, "sandbox.qs", prefix, errors));
    Require(prefix.size() <= kCodeStart);
    prefix.resize(kCodeStart, 0);
    entries[kScene] = qrvtools::ArchiveEntry::Packed(prefix);
    prefixChain = qrvtools::Pack(prefix, qrvtools::PackOptions{});
    Require(!prefixChain.empty() && prefixChain.back() == 0);
    qrvtools::WriteDataFolder(folder.Path(), entries);
    DataFolder = folder.Path();
    SaveFolder = folder.Path();
    OpenSandboxScreen();
    // The pointer stays the input state's: warping the window's pointer queued events in the
    // window system, which outlived the input.
    menufuzz::UsePointerFromInput();
    InputTable = AlternateReturn();
    SetSceneMapFactoryForTests(&MakeStillMap);
    ArenaInit();
    Require(LoadArchiveTables());
    Input.Reset();
    // This thread is the game thread: it holds the shared lock between its yields.
    SharedLock.Lock();
    game = new SandboxGame();
    game->SetMode(kModeField);
    game->scriptEngine = &engine;
    engine.SetCommandBudgetForTests(kCommandBudget);
  }

  // Rewrites the scene archive with `code` behind the prefix. The prefix's chain is packed once;
  // the code follows it as literal runs in token blocks of their own, so an input costs no
  // packing (the packer's match tables, most of a megabyte, were made and cleared for every
  // input) and no entry in the archive writer's pack cache, which keeps every chain it made:
  // each input left one more behind and looked like a leak to the fuzzer, which then ran it
  // twice.
  void WriteScene(const std::uint8_t* code, std::size_t size) {
    std::vector<std::uint8_t> chain = prefixChain;
    // The prefix's last block now continues.
    chain.back() = 1;
    constexpr std::size_t kLongestRun = 8191;
    do {
      const std::size_t n = std::min(size, kLongestRun);
      // Body: the run's token (one byte up to 31, else two), the bytes, the continuation.
      const std::size_t body = (n <= 31 ? 1 : 2) + n + 1;
      const std::size_t blockSize = body + 1;
      chain.push_back(static_cast<std::uint8_t>(blockSize));
      chain.push_back(static_cast<std::uint8_t>(blockSize >> 8));
      if (n <= 31) {
        chain.push_back(static_cast<std::uint8_t>(n));
      } else {
        chain.push_back(static_cast<std::uint8_t>(0x20 | n >> 8));
        chain.push_back(static_cast<std::uint8_t>(n));
      }
      chain.insert(chain.end(), code, code + n);
      code += n;
      size -= n;
      chain.push_back(size != 0 ? 1 : 0);
    } while (size != 0);
    std::vector<qrvtools::ArchiveEntry> archive(4);
    archive[3] = qrvtools::ArchiveEntry::Raw(std::move(chain));
    const char* name = kArchiveFileNames[ArchiveOf(kScene)] + 1;
    qrvtools::WriteArchiveFile(std::filesystem::path(folder.Path()) / name, archive);
    Require(LoadArchiveTables());
  }

  InputClock clock{10000};
  host::ScopedClock clockScope{&clock};
  qrvtest::TempFolder folder;
  std::vector<std::uint8_t> prefix;
  std::vector<std::uint8_t> prefixChain;
  SandboxEngine engine;
  SandboxGame* game = nullptr;
};

Sandbox* sandboxInstance = nullptr;

// The actor records beyond the scene's, as bytes; compared in place after every frame.
std::span<const std::uint8_t> ActorsBeyond(const GameState& state) {
  const auto* from = reinterpret_cast<const std::uint8_t*>(&state.Actor[kSceneActors]);
  const auto* to = reinterpret_cast<const std::uint8_t*>(&state.Actor[kMaxActors]);
  return {from, to};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The sandbox's data and save folder: the scene archive is written for every input and the
  // save commands sync what they write.
  menufuzz::TempFoldersInMemory();
  // Built here, outside every input's time limit: drawing the sample entries and writing the data
  // folder (without a sample entries file, on a busy machine) took the first input past it.
  static Sandbox instance;
  sandboxInstance = &instance;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kChoiceBytes) return 0;
  Sandbox& sandbox = *sandboxInstance;
  Game& game = *sandbox.game;
  ScriptEngine& engine = sandbox.engine;
  GameState& state = *game.state;
  sandbox.WriteScene(data, size);
  const std::uint8_t battleChoice = data[size - 1];
  BattleSystem = BattleEntries{};
  if ((battleChoice & 1) != 0) {
    battleOutcome = (battleChoice >> 1) & 3;
    BattleSystem.run = &AnswerBattle;
  }
  WindowManager& windows = *game.windowManager;
  ReturnToTitle = false;
  sandbox.clock.StartInput();
  presentsLeft = kPresentsPerInput;
  autoSavesLeft = kAutoSavesPerInput;
  game.menuRequest = false;
  game.pendingLoadSlot = -1;
  game.pendingMap = -1;
  state.Clear();
  state.Party.Who[0] = 0;
  state.Party.Who[1] = 1;
  engine.ResetStack();
  try {
    game.ResetScene();
    game.sceneData->Load(static_cast<std::int32_t>(kScene), 0);
    engine.SetCodeBase(game.sceneData->SceneFile());
    // The input reached the scene as it is: its chain was put together here.
    Require(std::memcmp(game.sceneData->SceneFile() + kCodeStart, data, size) == 0);
    Require(state.ActorCount == kSceneActors);
    std::int32_t offsets[6];
    for (int i = 0; i < 6; ++i) {
      const std::size_t at = static_cast<std::size_t>(data[2 * i] | data[2 * i + 1] << 8) % size;
      offsets[i] = static_cast<std::int32_t>(kCodeStart + at);
    }
    const std::span<const std::uint8_t> now = ActorsBeyond(state);
    static std::vector<std::uint8_t> beyond;
    beyond.assign(now.begin(), now.end());
    ScriptThread::Init(&state.EventScript, offsets[1], 0, 0);
    for (int i = 0; i < kSceneActors; ++i) {
      ScriptThread::Init(&state.Actor[i].Script[0], offsets[2 + i], 0, i);
    }
    engine.Run(offsets[0], 1);
    Require(ScriptStackChainsWhole(state));
    for (int frame = 0; frame < kFrames; ++frame) {
      state.Time += 256;
      Input.Poll();
      windows.Tick();
      engine.RunEventScript();
      for (int i = 0; i < kSceneActors; ++i) {
        for (int slot = 0; slot < 4; ++slot) engine.RunActorThread(i, slot);
      }
      Require(ScriptStackChainsWhole(state));
      const std::span<const std::uint8_t> after = ActorsBeyond(state);
      // One memcmp: a compared loop would trace every byte.
      Require(after.size() == beyond.size() &&
              std::memcmp(after.data(), beyond.data(), beyond.size()) == 0);
    }
  } catch (const DataError&) {
    // The game's own error path: the message, then the end of the game.
  } catch (const GameTimeOver&) {
    // Thrown from a sleep under the shared lock or from a yield outside it.
    if (!SharedLock.IsHeldByCurrentThread()) SharedLock.Lock();
  }
  // Nothing of this input stays open for the next; a data error may have left a modal loop.
  // Closed within the input's own run, its windows' memory comes back in it: left for the next
  // input to free, an input that opened more windows than the one before looked like a leak to
  // the fuzzer, which then ran it twice.
  for (std::int32_t slot = 0; slot < kWindowSlots; ++slot) {
    if (windows.IsAllocated(slot)) windows.Close(slot);
  }
  windows.Reap();
  windows.modalCount = 0;
  return 0;
}
