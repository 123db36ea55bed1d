#pragma once

// Shared set-up of the game object's tests: the fake screen, music and input tables writing
// into one log, the sample archives written on the spot (tables, system chips, the two
// pictures, the cursor images), a fake clock, and recording doubles of every neighbour the
// game object calls, which write into the same log so that one list shows the order.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/core/audio/music.h"
#include "game/core/base/arena.h"
#include "game/core/base/quit_requested.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/input/input_state.h"
#include "game/core/program/game_thread.h"
#include "game/core/program/run_pass.h"
#include "game/core/save/save_name.h"
#include "game/core/state/pass_state.h"
#include "game/core/world/game.h"
#include "game/effects/base/scene_effect.h"
#include "game/field/maps/map.h"
#include "game/field/maps/world_map_view.h"
#include "game/field/script/scene_data.h"
#include "game/field/script/script_engine.h"
#include "game/menus/camp_menu_request.h"
#include "game/menus/status_panel.h"
#include "game/menus/window_manager.h"
#include "host/clock.h"
#include "host/messages.h"
#include "tests/game/core/fake_tables.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/sample_data/sample_data.h"

namespace worldtest {

using qrvtest::FakeScreen;
using qrvtest::Log;
using Calls = std::vector<std::string>;

// The game thread holds the shared lock between its yield points; a test that runs game-thread
// code holds it the same way.
struct HeldLock {
  HeldLock() { SharedLock.Lock(); }
  ~HeldLock() {
    if (SharedLock.IsHeldByCurrentThread()) SharedLock.Unlock();
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
};

inline std::string Num(std::int64_t n) { return std::to_string(n); }

// The calls of the log that start with one of the prefixes, in order.
inline Calls Only(const Calls& calls, const std::vector<std::string>& prefixes) {
  Calls kept;
  for (const std::string& call : calls) {
    for (const std::string& prefix : prefixes) {
      if (call.starts_with(prefix)) {
        kept.push_back(call);
        break;
      }
    }
  }
  return kept;
}

inline Calls Logged(const std::vector<std::string>& prefixes) {
  return Only(Log().Calls(), prefixes);
}

// The music library's call for a track started looped.
inline std::string PlayLooped(int track) {
  return std::string("Play object ") + MusicTrackTable[track] + " 0";
}

// ---- Recording neighbours ---------------------------------------------------------------------

class RecordingMap final : public Map {
 public:
  void Init() override { Log().Add("map Init"); }
  void PrepareLights() override { Log().Add("map PrepareLights"); }
  void PremultiplyAlpha() override { Log().Add("map PremultiplyAlpha"); }
  void ConvertPixels() override { Log().Add("map ConvertPixels"); }
  void AnimateChips() override { Log().Add("map AnimateChips"); }
  void Tint(std::uint32_t rgb) override { Log().Add("map Tint " + Num(rgb)); }
  void ScaleColours(std::int32_t r, std::int32_t g, std::int32_t b) override {
    Log().Add("map ScaleColours " + Num(r) + "," + Num(g) + "," + Num(b));
  }
  void ResetCaches() override { Log().Add("map ResetCaches"); }
  void PrepareFrame() override { Log().Add("map PrepareFrame"); }
  void Refresh() override { Log().Add("map Refresh"); }
  void DrawFrame(std::int32_t value, std::int32_t mask) override {
    Log().Add("map DrawFrame " + Num(value) + "," + Num(mask));
  }
  void DrawFrameZoomed(std::int32_t value, std::int32_t mask) override {
    Log().Add("map DrawFrameZoomed " + Num(value) + "," + Num(mask));
  }
  POINT CentreOn(std::int32_t x, std::int32_t y) override {
    Log().Add("map CentreOn " + Num(x) + "," + Num(y));
    return centre;
  }
  void UpdateScroll() override { Log().Add("map UpdateScroll"); }
  const MapCell& CellAt(std::int32_t, std::int32_t) const override { return cell; }
  std::int32_t ProbeHeight(std::int32_t, std::int32_t, std::int32_t) const override { return 0; }
  std::int32_t GetPassMask(std::int32_t, std::int32_t, std::int32_t) const override { return 0; }

  // What CentreOn answers.
  POINT centre{0, 0};
  MapCell cell{};
};

class RecordingWindows final : public WindowManager {
 public:
  RecordingWindows() : WindowManager(Unloaded{}) {}
  void Tick() override { Log().Add("Tick"); }
  void DrawWindows() override { Log().Add("DrawWindows"); }
  void RunModal(std::int32_t slot, bool freezeWorld) override {
    Log().Add("RunModal " + Num(slot) + " " + (freezeWorld ? "frozen" : "running"));
  }
  void SetBackground(const Bitmap& picture) override {
    Log().Add("SetBackground " + Num(picture.width) + "x" + Num(picture.height));
  }
};

class RecordingPanel final : public StatusPanel {
 public:
  RecordingPanel() : StatusPanel(Unloaded{}) {}
  void Update() override { Log().Add("panel Update"); }
  void Redraw() override { Log().Add("panel Redraw"); }
  void Reset() override { Log().Add("panel Reset"); }
};

class RecordingEngine final : public ScriptEngine {
 public:
  void RunEventScript() override { Log().Add("RunEventScript"); }
  void RunActorThread(std::int32_t index, std::int32_t slot) override {
    Log().Add("RunActorThread " + Num(index) + "," + Num(slot));
    if (onActorThread) onActorThread(index, slot);
  }

  std::function<void(std::int32_t, std::int32_t)> onActorThread;
};

class RecordingSceneData final : public SceneData {
 public:
  void Reload() override { Log().Add("scene Reload"); }
};

class RecordingWorldMap final : public WorldMapView {
 public:
  void Draw() override { Log().Add("world Draw"); }
  void Scroll() override { Log().Add("world Scroll"); }
  void DrawMarks() override { Log().Add("world DrawMarks"); }
};

// The game object with its later systems' members written down.
class TestGame : public Game {
 public:
  void ResetScene() override { Log().Add("ResetScene"); }
  bool ChangeMap() override {
    Log().Add("ChangeMap");
    if (onChangeMap) onChangeMap();
    return false;
  }
  void SaveAmbientSe(bool keep) override {
    Log().Add(std::string("SaveAmbientSe ") + (keep ? "1" : "0"));
  }
  void RestoreAmbientSe() override { Log().Add("RestoreAmbientSe"); }
  void UpdateAmbientSe(bool apply) override {
    Log().Add(std::string("UpdateAmbientSe ") + (apply ? "1" : "0"));
  }
  void FadeScreen(FadeStepCallback callback, std::intptr_t a, std::intptr_t b) override {
    Log().Add(std::string("FadeScreen ") + (callback == nullptr ? "null" : "callback") + " " +
              Num(a) + " " + Num(b));
  }
  void FadeInScreen() override { Log().Add("FadeInScreen"); }
  void TransitionCross(std::int32_t kind, std::int32_t a, std::int32_t b, std::int32_t c) override {
    Log().Add("TransitionCross " + Num(kind) + "," + Num(a) + "," + Num(b) + "," + Num(c));
  }
  void TransitionIn(int kind, int a, int b, int c, int d) override {
    Log().Add("TransitionIn " + Num(kind) + "," + Num(a) + "," + Num(b) + "," + Num(c) + "," +
              Num(d));
  }
  bool SendEffectMessage(std::int32_t id, EffectMessageData& data) override {
    Log().Add("SendEffectMessage " + Num(id) + " " + Num(data.word[0]) + "," + Num(data.word[1]) +
              "," + Num(data.word[2]) + "," + Num(data.word[3]));
    return false;
  }
  void UpdateActors() override { Log().Add("UpdateActors"); }
  void BuildDrawList() override { Log().Add("BuildDrawList"); }
  std::int32_t OpenTitleMenu(std::uint8_t* result) override {
    Log().Add("OpenTitleMenu mode " + Num(mode) + " result " + Num(*result));
    *result = titleResult;
    if (onOpenTitleMenu) onOpenTitleMenu();
    return titleSlot;
  }
  void RunSystemMenu() override {
    Log().Add("RunSystemMenu page " + Num(CampMenuStartPage) + " mask " + Num(CampMenuEntryMask) +
              " root " + Num(state->RootSelect));
    if (onSystemMenu) onSystemMenu();
  }
  void LoadPicture(std::int32_t layer, std::int32_t fileId) override {
    Log().Add("LoadPicture " + Num(layer) + "," + Num(fileId));
  }
  void RedrawPictureGrey() override { Log().Add("RedrawPictureGrey"); }

  std::uint8_t titleResult = 0;
  std::int32_t titleSlot = 3;
  std::function<void()> onSystemMenu;
  // Runs as the title's list opens (a continued game is loaded from it).
  std::function<void()> onOpenTitleMenu;
  // Runs at the end of every frame.
  std::function<void()> onChangeMap;
};

// ---- The fixture ------------------------------------------------------------------------------

// The sample entries the game object reads: made once per process (megabytes), copied only by
// the tests that change them.
inline const std::map<FileId, qrvtools::ArchiveEntry>& GameEntries() {
  static const std::map<FileId, qrvtools::ArchiveEntry> entries = [] {
    std::map<FileId, qrvtools::ArchiveEntry> made = qrvtools::SampleEntries();
    qrvtools::AddTableEntries(made, qrvtools::SampleTables());
    return made;
  }();
  return entries;
}

// Writes the data folder of GameEntries(). Most fixtures write this folder, and a test runs in
// a process of its own: from the build's sample entries file, a folder written before is copied
// and the megabytes of entries are not read at all.
// With `overrides`, their entries are in the places of those with their ids.
inline void WriteGameEntriesFolder(const std::filesystem::path& folder,
                                   const std::map<FileId, qrvtools::ArchiveEntry>& overrides = {}) {
  static const std::map<FileId, qrvtools::ArchiveEntry> tables = [] {
    std::map<FileId, qrvtools::ArchiveEntry> made;
    qrvtools::AddTableEntries(made, qrvtools::SampleTables());
    return made;
  }();
  const char* file = std::getenv("QRV_SAMPLE_ENTRIES");
  const std::map<FileId, qrvtools::ArchiveEntry>* layers[] = {&tables, &overrides};
  if (file != nullptr && *file != '\0' &&
      qrvtools::WriteDataFolderFromEntriesFile(folder, file, layers)) {
    return;
  }
  qrvtools::WriteDataFolder(folder, GameEntries(), overrides);
}

// The process-wide state the game object touches, fresh for each test and put back after it.
class WorldGlobals {
 public:
  // The data folder holds GameEntries().
  WorldGlobals() : WorldGlobals(nullptr, nullptr) {}
  explicit WorldGlobals(const std::map<FileId, qrvtools::ArchiveEntry>& entries)
      : WorldGlobals(&entries, nullptr) {}
  // The data folder holds `entries` with those of `overrides` in their places.
  WorldGlobals(const std::map<FileId, qrvtools::ArchiveEntry>& entries,
               const std::map<FileId, qrvtools::ArchiveEntry>& overrides)
      : WorldGlobals(&entries, &overrides) {}
  // GameEntries() with those of `overrides` in their places.
  static WorldGlobals OverGameEntries(const std::map<FileId, qrvtools::ArchiveEntry>& overrides) {
    return WorldGlobals(nullptr, &overrides);
  }

 private:
  static inline const std::map<FileId, qrvtools::ArchiveEntry> kNoOverrides;

  // GameEntries() when `entries` is null, with `overrides` over either.
  WorldGlobals(const std::map<FileId, qrvtools::ArchiveEntry>* entries,
               const std::map<FileId, qrvtools::ArchiveEntry>* overrides)
      : clockScope_(&clock_) {
    FakeScreen::Reset();
    ScreenTable = FakeScreen::Table();
    MusicTable = qrvtest::FakeMusic::Table();
    InputTable = qrvtest::FakeInput::Table();
    ScreenHandles = ScreenHandleSet{};
    ScreenHandles.screen = FakeScreen::record;
    ScreenHandles.front = &FakeScreen::front;
    ScreenHandles.back = &FakeScreen::back;
    ScreenHandles.textures[0] = &FakeScreen::textures[0];
    ScreenHandles.textures[1] = &FakeScreen::textures[1];
    // The device pointer sits where a test puts it.
    devicePointer = POINT{0, 0};
    ScreenTable.GetCurPos = [](ScreenRecord*, POINT* out) {
      *out = devicePointer;
      return out;
    };
    ScreenTable.SetCurPos = [](ScreenRecord*, const POINT* point) {
      devicePointer = *point;
      return true;
    };
    Devices = DeviceObjects{};
    Devices.music = &qrvtest::FakeMusic::object;
    Devices.input = reinterpret_cast<InputDevices*>(&inputObject_);
    Settings = SettingsRecord{};
    ApplyConfiguredFrame();
    ViewRect = RECT{16, 16, 528, 336};
    SyncRectList = SyncRectSet{};
    RepaintRequested = false;
    ReturnToTitle = false;
    QuitRequested = false;
    ResumeFailed = false;
    CampMenuEntryMask = -1;
    CampMenuStartPage = -1;
    SaveFolder = saves_.Path();
    DataFolder = data_.Path();
    SetArchiveHooks({});
    const auto& over = overrides == nullptr ? kNoOverrides : *overrides;
    if (entries == nullptr) {
      WriteGameEntriesFolder(data_.Path(), over);
    } else {
      qrvtools::WriteDataFolder(data_.Path(), *entries, over);
    }
    ArenaInit();
    EXPECT_TRUE(LoadArchiveTables());
    Input.Reset();
    Input.mouseMode = true;
    Log().Clear();
  }

 public:
  ~WorldGlobals() {
    // The mode's view and layer surfaces, which the game object leaves to the thread's end.
    FreeViewSurfaces();
    MusicManager.Stop();
    ScreenTable = {};
    MusicTable = {};
    InputTable = {};
    Devices = DeviceObjects{};
    ScreenHandles = ScreenHandleSet{};
    Settings = SettingsRecord{};
    ViewRect = RECT{16, 16, 528, 336};
    SyncRectList = SyncRectSet{};
    ReturnToTitle = false;
    QuitRequested = false;
    ResumeFailed = false;
    SetArchiveHooks({});
    // The data folder goes with the fixture; the next test must not find its tables loaded.
    UnloadArchiveTables();
    host::Message message;
    while (host::PeekMessage(message, true)) {
    }
  }
  WorldGlobals(const WorldGlobals&) = delete;
  WorldGlobals& operator=(const WorldGlobals&) = delete;

  static inline POINT devicePointer{0, 0};

  host::FakeClock& Clock() { return clock_; }
  const std::string& SavePath() const { return saves_.Path(); }

 private:
  host::FakeClock clock_{5000};
  host::ScopedClock clockScope_;
  int inputObject_ = 0;
  qrvtest::TempFolder data_;
  qrvtest::TempFolder saves_;
};

// A test game in field mode with every neighbour replaced by its recorder.
class FieldTest : public ::testing::Test {
 protected:
  FieldTest() {
    game_.SetMode(kModeField);
    UseRecorders();
    Log().Clear();
  }

  void UseRecorders() {
    game_.windowManager = &windows_;
    if (game_.statusPanel != nullptr) game_.statusPanel = &panel_;
    if (game_.scriptEngine != nullptr) game_.scriptEngine = &engine_;
    if (game_.sceneData != nullptr) game_.sceneData = &sceneData_;
    if (game_.mode == kModeField) game_.scene = &map_;
  }

  WorldGlobals globals_;
  RecordingWindows windows_;
  RecordingPanel panel_;
  RecordingEngine engine_;
  RecordingSceneData sceneData_;
  RecordingMap map_;
  RecordingWorldMap worldMap_;
  TestGame game_;
};

}  // namespace worldtest
