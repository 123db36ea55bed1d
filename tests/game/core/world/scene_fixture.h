/*
 * Stands in for the neighbours of a Game with subclasses that each write a call and its arguments
 * as one line of text into the shared log, so that a test can compare order and values as plain
 * strings. SceneTest owns these recorders and points the game at them. The drawing routines are
 * replaced differently, by filling entries of ScreenTable with lambdas that write to the same log.
 * Because everything shares one log, a test can check the order of calls across different
 * neighbours, and it clears the log whenever it wants to look at one action alone.
 */
#pragma once

// The game object with the map change, the effect list, the transitions and the ambient sound
// as they are, and every later system's member written into the call log.

#include <cstdint>
#include <functional>
#include <string>

#include "game/core/program/run_pass.h"
#include "game/core/state/pass_state.h"
#include "game/core/world/channel_mixer.h"
#include "tests/game/core/world/world_fixture.h"

namespace worldtest {

// The scene loader, the script engine and the window manager with the members the map change
// calls, written into the log.
class SceneRecordingData final : public SceneData {
 public:
  void Reload() override { Log().Add("scene Reload"); }
  // The hook runs after the line is written, so whatever it causes appears in the log behind the
  // load itself. It is tested first because calling an empty std::function throws.
  void Load(std::int32_t fileId, std::int32_t entry) override {
    Log().Add("scene Load " + Num(fileId) + "," + Num(entry));
    if (onLoad) onLoad(fileId, entry);
  }
  void RunInitScript() override { Log().Add("scene RunInitScript"); }
  void RunEntryScript() override {
    Log().Add("scene RunEntryScript");
    if (onEntryScript) onEntryScript();
  }
  void RunAbortScript() override { Log().Add("scene RunAbortScript"); }
  const std::uint8_t* SceneFile() override { return file; }

  std::function<void(std::int32_t, std::int32_t)> onLoad;
  std::function<void()> onEntryScript;
  const std::uint8_t* file = nullptr;
};

class SceneRecordingEngine final : public ScriptEngine {
 public:
  void RunEventScript() override { Log().Add("RunEventScript"); }
  void RunActorThread(std::int32_t index, std::int32_t slot) override {
    Log().Add("RunActorThread " + Num(index) + "," + Num(slot));
  }
  void Reset() override { Log().Add("engine Reset"); }
  // Only null or not null is logged, since a real address would differ from run to run and could
  // not be compared.
  void SetCodeBase(const std::uint8_t* sceneFile) override {
    Log().Add(std::string("engine SetCodeBase ") + (sceneFile == nullptr ? "null" : "file"));
  }
  // Answers from the field without logging, so a query leaves no trace in the expected calls.
  bool HasEventScript() override { return eventScript; }

  bool eventScript = false;
};

class SceneRecordingWindows final : public WindowManager {
 public:
  SceneRecordingWindows() : WindowManager(Unloaded{}) {}
  void Tick() override { Log().Add("Tick"); }
  void DrawWindows() override { Log().Add("DrawWindows"); }
  // The bool is left out of the line, so tests cannot tell calls apart by it.
  void RunModal(std::int32_t slot, bool) override { Log().Add("RunModal " + Num(slot)); }
  void SetBackground(const Bitmap&) override { Log().Add("SetBackground"); }
  std::int32_t SendMessage(std::int32_t from, std::int32_t to, std::int32_t message,
                           std::intptr_t param) override {
    Log().Add("SendMessage " + Num(from) + "," + Num(to) + "," + Num(message) + "," + Num(param));
    return 0;
  }
};

// The ambient channels written into the log while it lives.
class RecordingChannels final : public ChannelMixer {
 public:
  // Registers itself for its lifetime, and the destructor sets the mixer back to null. Copying is
  // deleted because the end of a copy would unregister the original too. Two at once would clash
  // in the same way.
  RecordingChannels() { SetChannelMixerForTests(this); }
  ~RecordingChannels() { SetChannelMixerForTests(nullptr); }
  RecordingChannels(const RecordingChannels&) = delete;
  RecordingChannels& operator=(const RecordingChannels&) = delete;

  void SetChannelVolume(std::int32_t channel, std::int32_t volume) override {
    Log().Add("SetChannelVolume " + Num(channel) + "," + Num(volume));
  }
  void Remix() override { Log().Add("Remix"); }
  void StopChannel(std::int32_t channel) override { Log().Add("StopChannel " + Num(channel)); }
  void PlayOnChannel(std::int32_t sound, std::int32_t channel, bool loop) override {
    Log().Add("PlayOnChannel " + Num(sound) + "," + Num(channel) + "," + (loop ? "1" : "0"));
  }
};

// The members overridden here only log; members not overridden, such as FadeScreen and
// RunTransition, run the real Game code under test.
class SceneGame : public Game {
 public:
  void UpdateActors() override { Log().Add("UpdateActors"); }
  void BuildDrawList() override { Log().Add("BuildDrawList"); }
  void RunSystemMenu() override { Log().Add("RunSystemMenu"); }
  void LoadPicture(std::int32_t layer, std::int32_t fileId) override {
    Log().Add("LoadPicture " + Num(layer) + "," + Num(fileId));
  }
  void RedrawPictureGrey() override { Log().Add("RedrawPictureGrey"); }
  void OpenPlaceNameCaption() override { Log().Add("OpenPlaceNameCaption"); }
  void StaffRoll() override { Log().Add("StaffRoll"); }
};

// A field-mode SceneGame with the neighbours replaced by their recorders.
class SceneTest : public ::testing::Test {
 protected:
  // The log is cleared last, so lines written during set-up do not reach the test's expectations.
  SceneTest() {
    RecordTransitionRoutines();
    game_.SetMode(kModeField);
    game_.state->SystemFlag = 0;
    game_.windowManager = &windows_;
    game_.statusPanel = &panel_;
    game_.scriptEngine = &engine_;
    game_.sceneData = &sceneData_;
    game_.scene = &map_;
    Log().Clear();
  }
  // The field's view surfaces are the fake screen's, made on the heap.
  ~SceneTest() override { FreeViewSurfaces(); }

  // The routines the transitions draw with, written into the log.
  static void RecordTransitionRoutines() {
    ScreenTable.Blur = [](LockInfo* image, const RECT* rect) {
      Log().Add("Blur " + FakeScreen::Name(image->handle) + " " + qrvtest::Rect(rect));
    };
    // The two source images are not logged. The weights are read during the call, so the line
    // keeps their values even if the caller reuses the array. The first two belong to the top edge
    // and the last two to the bottom edge, left before right.
    ScreenTable.BltAlpha2 = [](LockInfo* dst, const LockInfo*, const LockInfo*, std::int32_t x,
                               std::int32_t y, const RECT* rect, const std::int32_t* levels) {
      Log().Add("BltAlpha2 " + FakeScreen::Name(dst->handle) + " " + Num(x) + "," + Num(y) + " " +
                qrvtest::Rect(rect) + " " + Num(levels[0]) + "," + Num(levels[1]) + "," +
                Num(levels[2]) + "," + Num(levels[3]));
    };
    ScreenTable.AddCompose = [](LockInfo* dst, std::int32_t x, std::int32_t y, const LockInfo*,
                                const RECT*, std::uint32_t colour) {
      Log().Add("AddCompose " + FakeScreen::Name(dst->handle) + " " + Num(x) + "," + Num(y) + " " +
                Num(colour));
    };
    ScreenTable.SubCompose = [](LockInfo* dst, std::int32_t x, std::int32_t y, const LockInfo*,
                                const RECT*, std::uint16_t colour) {
      Log().Add("SubCompose " + FakeScreen::Name(dst->handle) + " " + Num(x) + "," + Num(y) + " " +
                Num(colour));
    };
    // The eight corner numbers are four x,y pairs. An unwarped first cell would read "DrawUVChip
    // 16,16 0,0,16,0,0,16,16,16 0", with the level last.
    ScreenTable.DrawUVChip = [](LockInfo*, std::int32_t x, std::int32_t y, const std::uint16_t*,
                                const std::int32_t* corners, std::uint32_t level) {
      std::string call = "DrawUVChip " + Num(x) + "," + Num(y);
      for (int k = 0; k < 8; ++k) call += (k == 0 ? " " : ",") + Num(corners[k]);
      Log().Add(call + " " + Num(level));
    };
  }

  // Members are destroyed in reverse order, so game_ has to stay last: it then goes before the
  // recorders its pointers refer to.
  HeldLock lock_;
  WorldGlobals globals_;
  SceneRecordingWindows windows_;
  RecordingPanel panel_;
  SceneRecordingEngine engine_;
  SceneRecordingData sceneData_;
  RecordingMap map_;
  SceneGame game_;
};

}  // namespace worldtest
