#pragma once

// Set-up shared by the battle fuzz targets that run a whole battle: a game object in field mode
// standing on a small field, over archives held in memory, with a headless screen whose presents
// are counted, so that an input that never ends a battle still ends.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "drivers/screen/screen_record.h"
#include "fuzz/alternate_return.h"
#include "fuzz/input_clock.h"
#include "fuzz/require.h"
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/fx_texture_page.h"
#include "game/battle/rules/effect_random.h"
#include "game/battle/shapes/ring_shapes.h"
#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/archive.h"
#include "game/core/data/archive_format.h"
#include "game/core/data/data_tables.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/input/input_state.h"
#include "game/core/program/game_thread.h"
#include "game/core/save/save_name.h"
#include "game/core/state/game_state.h"
#include "game/core/state/pass_state.h"
#include "game/core/world/game.h"
#include "game/menus/status_panel.h"
#include "host/clock.h"
#include "host/paths.h"
#include "host/random.h"
#include "tools/archive/archive_writer.h"
#include "tools/battle_writers/battle_archive_set.h"
#include "tools/data_tables/table_archive.h"
#include "tools/map_writers/map_text.h"
#include "tools/map_writers/map_writer.h"
#include "tools/sample_data/sample_data.h"
#include "tools/scene_writer/scene_source.h"

namespace battlefuzz {

// The field's scene and the map files its scene names.
inline constexpr FileId kFieldScene = 0x4003;
inline constexpr FileId kFieldMapFile = MakeFileId(3, 0x40);
inline constexpr FileId kFieldMapChips = MakeFileId(3, 0x41);
inline constexpr FileId kFieldComposites = MakeFileId(3, 0x42);

// A field of one walkable room with nobody on it, for targets that only need the party to stand
// somewhere: its scene and its map.
inline constexpr char kPlainFieldScene[] = R"(
.scene 0, 0x3040, 0x3041, 0x3042, 0, 0
.string "Field"
.entry 20, 16, 2, 2, 0, 50, 0, 34, chips, patterns, init, init, 0
init: Return
chips: .chips 0, 0x0034
patterns: .patterns 0, 0x0046
)";
inline constexpr char kPlainFieldMap[] =
    "chip opaque 0\n"
    "chip opaque 0x0A84\n"
    "chip wall 0x4A52\n"
    "composite 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "rect 0 0 128 100 2#1^4\n"
    "rect 1 1 48 32 1^1\n";

// The sample entries and tables, with the field written from these sources.
inline std::map<FileId, qrvtools::ArchiveEntry> FieldEntries(const char* sceneSource,
                                                             const char* mapSource) {
  std::map<FileId, qrvtools::ArchiveEntry> others = qrvtools::SampleEntries();
  qrvtools::AddTableEntries(others, qrvtools::SampleTables());
  const qrvtools::MapText map = qrvtools::ParseMapText(mapSource, ".");
  others[kFieldMapFile] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildMapFile(map.spec));
  others[kFieldMapChips] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildMapChipFile(map.chips));
  others[kFieldComposites] =
      qrvtools::ArchiveEntry::Packed(qrvtools::BuildCompositeFile(map.composites));
  std::vector<std::uint8_t> scene;
  std::string errors;
  Require(qrvtools::BuildSceneFile(sceneSource, "field.qs", scene, errors));
  others[kFieldScene] = qrvtools::ArchiveEntry::Packed(scene);
  return others;
}

// Where archive `archive` of the data folder is served.
inline std::string ArchivePath(std::uint32_t archive) {
  return host::GamePathToNative(DataFolder + kArchiveFileNames[archive]);
}

// Presents the headless screen still makes for this input; past them the input's time is over.
inline int presentsLeft = 0;
inline decltype(ScreenTable.Flip) screenFlip = nullptr;

// The screen's present without handing the frame to a window nobody sees.
inline std::uint32_t HeadlessFlip(ScreenRecord* screen, std::uint32_t* lastTime,
                                  std::uint32_t frameTime, std::uint32_t rateDiv, bool useFlip) {
  if (presentsLeft-- == 0) throw GameTimeOver{};
  const WindowHandle window = std::exchange(screen->hWnd, nullptr);
  const std::uint32_t result = screenFlip(screen, lastTime, frameTime, rateDiv, useFlip);
  screen->hWnd = window;
  return result;
}

inline std::intptr_t IgnoreMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
  return 0;
}

// A game on the field in memory, its field as it stood before any battle, and what a battle
// that ends in an error must put back. Members first: the fake clock runs from the start.
struct FieldSandbox {
  // Writes every archive (an empty one holds one empty entry) and serves them from memory.
  void ServeArchives(std::vector<qrvtools::ArchiveEntry> (&archives)[kArchiveCount]) {
    for (std::uint32_t a = 0; a < kArchiveCount; ++a) {
      if (archives[a].empty()) archives[a].resize(1);
      bytes[a] = qrvtools::BuildArchive(archives[a]);
      files.Put(ArchivePath(a), bytes[a]);
    }
  }

  // Serves the battle set's entries over the plain field from memory, under the data and save
  // folders given; a read that would wait for data fails the input.
  void ServeBattleSet(const qrvtools::BattleArchiveSet& set, const char* dataFolder,
                      const char* saveFolder) {
    const std::map<FileId, qrvtools::ArchiveEntry> others =
        FieldEntries(kPlainFieldScene, kPlainFieldMap);
    std::vector<qrvtools::ArchiveEntry> archives[kArchiveCount];
    for (const auto& [id, entry] : set.Entries(others)) {
      std::vector<qrvtools::ArchiveEntry>& archive = archives[ArchiveOf(id)];
      if (archive.size() <= IndexOf(id)) archive.resize(IndexOf(id) + 1);
      archive[IndexOf(id)] = entry;
    }
    DataFolder = dataFolder;
    SaveFolder = saveFolder;
    ServeArchives(archives);
    SetArchiveFileSource(&files);
    SetArchiveHooks({.feed = nullptr, .wait = [](std::uint32_t) { Require(false); }});
  }

  // Binds the headless screen, starts the game with members 0..members-1 on the field scene
  // playing `music`, keeps the field as it stands and installs the battle.
  void StartOnField(int members, std::int32_t music) {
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
    InputTable = AlternateReturn();
    BuildSineTable();
    ArenaInit();
    arenaStart = static_cast<unsigned char*>(ArenaAlloc(0));
    arenaEnd = static_cast<unsigned char*>(ArenaTop());
    Require(LoadArchiveTables());
    Input.Reset();
    // This thread is the game thread: it holds the shared lock between its yields.
    SharedLock.Lock();
    game = new Game();
    game->SetMode(kModeField);
    GameState& state = *game->state;
    state.Party.Reset();
    for (int slot = 0; slot < members; ++slot) {
      state.Party.Who[slot] = static_cast<std::uint8_t>(slot);
    }
    game->EnterScene(static_cast<std::int32_t>(kFieldScene), 0);
    state.BGMNo = music;
    fieldActors = game->actors;
    fieldDrawList = game->drawList;
    fieldActorCount = game->actorCount;
    pristine = AllocState();
    pristine->CopyFrom(state);
    InstallBattleSystem();
  }

  // How one battle of an input ended.
  struct BattleEnd {
    bool returned = false;
    bool timeOver = false;
  };

  // One input's battle from the field as it stood at the start, with `onTurnFrame` called at
  // its first turn frame and at most `presents` presents. The opening runs without its fixed
  // pauses and the field dims around an action in three frames: the targets that run a battle
  // this way work on what comes after the opening and on the action, not on the dimming. A battle
  // that returns must leave the field's actors and the arena as it found them (`whenReturned`
  // checks what the target adds); one that ends in an error or out of time has the field put back.
  template <typename Check>
  BattleEnd RunBattle(bool emptyInput, std::int32_t music, std::int32_t quietFlags,
                      void (*onTurnFrame)(void*), int presents, Check&& whenReturned) {
    game->state->CopyFrom(*pristine);
    host::SeedRandom(1);
    BattleTesting = BattleTestHooks{};
    BattleTesting.maxTurnFrames = 1;
    BattleTesting.shortOpening = true;
    BattleTesting.shortFades = true;
    BattleTesting.shortOutcome = shortOutcome;
    BattleTesting.onTurnFrame = onTurnFrame;
    ReturnToTitle = false;
    presentsLeft = presents;
    clock.StartInput();
    const std::int32_t params[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    void* const mark = ArenaAlloc(0);
    void* const top = ArenaTop();
    inputTop = static_cast<unsigned char*>(top);
    BattleEnd end;
    try {
      if (keepOpening) {
        // libFuzzer runs an empty input first and counts none of its edges: the opening is
        // kept from the first input with bytes, whose edges count, and an empty input opens
        // afresh.
        const auto [battle, formed] = OpenBattle(music, params, !emptyInput);
        battle->Fight(formed, music, music, music, quietFlags);
      } else {
        BattleSystem.run(0, music, music, music, quietFlags, params);
      }
      end.returned = true;
    } catch (const DataError&) {
    } catch (const GameTimeOver&) {
      end.timeOver = true;
    }
    if (!SharedLock.IsHeldByCurrentThread()) SharedLock.Lock();
    if (end.returned) {
      whenReturned();
      Require(CurrentBattle == nullptr);
      Require(game->actors == fieldActors);
      Require(game->actorCount == fieldActorCount);
      Require(ArenaTop() == top);
      // The still picture of a spotlight lives in the battle's memory, released below.
      Require(game->pictureView == nullptr);
    } else {
      PutFieldBack();
    }
    BattleTesting = BattleTestHooks{};
    ArenaRelease(mark);
    return end;
  }

  // The battle as its opening leaves it at the first turn, for a target whose input steers
  // nothing before that: the entrances, the walk into formation and the grid's search were
  // nearly all of such an input, the same for every one. The first input opens the battle and
  // keeps what the opening changed; the others put it back and fight from there. What it
  // changed: the arena (the field, the battle and every object the game keeps in it), the game
  // object, the screen's surfaces, the clock, the presents left and the globals the battle
  // keeps state in. The game's generator, the battle's frame pacing and the keyboard's polls
  // start over at that point, so that the first input and the others play alike.
  struct OpeningImage {
    bool kept = false;
    Battle* battle = nullptr;
    bool formed = false;
    unsigned char* bottom = nullptr;
    std::vector<unsigned char> low;
    std::vector<unsigned char> high;
    std::vector<unsigned char> gameBytes;
    std::uint32_t now = 0;
    std::uint32_t elapsed = 0;
    int presentsLeft = 0;
    std::uint32_t effectSeed = 0;
    std::uint32_t frameClock = 0;
    FxHeap effectHeap;
    alignas(FxTexturePage) unsigned char texturePage[sizeof(FxTexturePage)] = {};
    std::int32_t ringsBuilt = 0;
    SyncRectSet syncRects;
    alignas(InputState) unsigned char input[sizeof(InputState)] = {};
    std::vector<std::vector<std::uint16_t>> surfaces;
  };

  // The battle opened, or put back as kept, and whether the party formed.
  std::pair<Battle*, bool> OpenBattle(std::int32_t music, const std::int32_t (&params)[10],
                                      bool keep) {
    std::pair<Battle*, bool> opened{opening.battle, opening.formed};
    if (keep && opening.kept) {
      PutOpeningBack();
    } else {
      openingStart = clock.NowMs();
      opened.first = ArenaNew<Battle>();
      opened.second = opened.first->Open(0, music, params);
      if (keep) {
        opening.battle = opened.first;
        opening.formed = opened.second;
        KeepOpening();
      }
    }
    host::SeedRandom(kOpenedSeed);
    Battle::ResetFramePacing();
    alternateReturnPolls = 0;
    return opened;
  }

  // Every surface of the screen the game draws on or reads back.
  template <typename Visit>
  static void ForEachSurface(Visit&& visit) {
    SurfaceHandle* const handles[] = {
        ScreenHandles.front,       ScreenHandles.back,        ScreenHandles.textures[0],
        ScreenHandles.textures[1], ScreenHandles.textures[2], ScreenHandles.textures[3],
        ScreenHandles.view,        ScreenHandles.layer,       ScreenHandles.effectScratch};
    for (SurfaceHandle* handle : handles) {
      if (handle == nullptr) continue;
      LockInfo info{};
      Require(ScreenTable.Lock(handle, &info));
      visit(info);
      ScreenTable.Unlock(&info);
    }
  }

  void KeepOpening() {
    Require(CurrentBattle == opening.battle);
    auto* const bottom = static_cast<unsigned char*>(ArenaAlloc(0));
    auto* const top = static_cast<unsigned char*>(ArenaTop());
    opening.bottom = bottom;
    opening.low.assign(arenaStart, bottom);
    opening.high.assign(top, arenaEnd);
    Require(top == inputTop);
    const auto* const gameStart = reinterpret_cast<const unsigned char*>(game);
    opening.gameBytes.assign(gameStart, gameStart + sizeof(Game));
    opening.now = clock.NowMs();
    opening.elapsed = opening.now - openingStart;
    opening.presentsLeft = presentsLeft;
    opening.effectSeed = EffectRandomSeed;
    opening.frameClock = FrameClock;
    opening.effectHeap = EffectHeap;
    std::memcpy(opening.texturePage, static_cast<const void*>(&EffectTexturePage),
                sizeof(FxTexturePage));
    opening.ringsBuilt = SpinRingShape::builtCount;
    opening.syncRects = SyncRectList;
    std::memcpy(&opening.input, static_cast<const void*>(&Input), sizeof(InputState));
    opening.surfaces.clear();
    ForEachSurface([this](const LockInfo& info) {
      std::vector<std::uint16_t>& pixels = opening.surfaces.emplace_back();
      for (std::uint32_t y = 0; y < info.height; ++y) {
        pixels.insert(pixels.end(), info.bits + y * info.pitch,
                      info.bits + y * info.pitch + info.width);
      }
    });
    opening.kept = true;
  }

  void PutOpeningBack() {
    Require(ArenaTop() == inputTop);
    Require(static_cast<unsigned char*>(ArenaAlloc(0)) <= opening.bottom);
    ArenaRelease(opening.bottom);
    std::memcpy(arenaStart, opening.low.data(), opening.low.size());
    if (!opening.high.empty()) std::memcpy(inputTop, opening.high.data(), opening.high.size());
    std::memcpy(static_cast<void*>(game), opening.gameBytes.data(), sizeof(Game));
    // The input's time limit runs from where the first input started it.
    clock.Set(opening.now - opening.elapsed);
    clock.StartInput();
    clock.Set(opening.now);
    presentsLeft = opening.presentsLeft;
    EffectRandomSeed = opening.effectSeed;
    FrameClock = opening.frameClock;
    EffectHeap = opening.effectHeap;
    std::memcpy(static_cast<void*>(&EffectTexturePage), opening.texturePage, sizeof(FxTexturePage));
    SpinRingShape::builtCount = opening.ringsBuilt;
    SyncRectList = opening.syncRects;
    std::memcpy(static_cast<void*>(&Input), &opening.input, sizeof(InputState));
    CurrentBattle = opening.battle;
    std::size_t surface = 0;
    ForEachSurface([this, &surface](const LockInfo& info) {
      const std::uint16_t* const pixels = opening.surfaces[surface++].data();
      // Row by row, a copy of each of its thousands of rows cost as much as the arena's.
      if (info.pitch == info.width) {
        std::memcpy(info.bits, pixels, std::size_t{info.width} * info.height * sizeof *pixels);
        return;
      }
      for (std::uint32_t y = 0; y < info.height; ++y) {
        std::memcpy(info.bits + y * info.pitch, pixels + y * info.width,
                    std::size_t{info.width} * sizeof *pixels);
      }
    });
    Require(surface == opening.surfaces.size());
  }

  // The field as it stood before the input, after a battle that ended in an error.
  void PutFieldBack() {
    CurrentBattle = nullptr;
    if (game->actors != fieldActors) game->SwapActorTable(fieldActors);
    if (game->drawList != fieldDrawList) game->SwapDrawList(fieldDrawList);
    game->actorCount = fieldActorCount;
    // A battle cut off by its time leaves a spotlight's still picture open and a flash on.
    game->ClosePictureView();
    game->screenFlash = 0;
    // ... and the status panel drawing the battle's cards from the battle's sheet, which the
    // battle's arena held.
    if (game->statusPanel != nullptr) {
      game->statusPanel->extraChips = nullptr;
      game->statusPanel->cpGauge = nullptr;
    }
  }

  // Set by a target whose input steers nothing before the battle's first turn.
  bool keepOpening = false;
  // Set by a target that works on what follows a decided battle, not on its last second.
  bool shortOutcome = false;
  OpeningImage opening;
  static constexpr std::uint32_t kOpenedSeed = 1;
  std::uint32_t openingStart = 0;
  unsigned char* arenaStart = nullptr;
  unsigned char* arenaEnd = nullptr;
  unsigned char* inputTop = nullptr;
  InputClock clock{60000};
  host::ScopedClock clockScope{&clock};
  std::vector<std::uint8_t> bytes[kArchiveCount];
  MemoryArchiveSource files;
  Game* game = nullptr;
  GameState* pristine = nullptr;
  Actor** fieldActors = nullptr;
  Actor** fieldDrawList = nullptr;
  std::int32_t fieldActorCount = 0;
};

}  // namespace battlefuzz
