#pragma once

// The commands that reach the game's services run on a test game: the window harness's manager
// and fake frame, a status panel, a recording fake map as the scene, recording ambient channels
// and the game's own state with four bound actors. Scripts come from the assembler.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/sine_table.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/channel_mixer.h"
#include "game/field/commands/script_ops.h"
#include "game/field/script/script_engine.h"
#include "game/menus/status_panel.h"
#include "tests/game/field/commands/assembled_code.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/support/fake_map.h"
#include "tools/script_asm/script_asm.h"

namespace cmdtest {

using Calls = std::vector<std::string>;

// The four channels as the commands drive them, each call as "Name a,b".
class RecordingChannels final : public ChannelMixer {
 public:
  RecordingChannels() { SetChannelMixerForTests(this); }
  ~RecordingChannels() { SetChannelMixerForTests(nullptr); }
  RecordingChannels(const RecordingChannels&) = delete;
  RecordingChannels& operator=(const RecordingChannels&) = delete;

  void SetChannelVolume(std::int32_t channel, std::int32_t volume) override {
    calls.push_back("SetChannelVolume " + std::to_string(channel) + "," + std::to_string(volume));
    volumes[channel & 3] = volume;
  }
  void Remix() override { calls.push_back("Remix"); }
  void StopChannel(std::int32_t channel) override {
    calls.push_back("StopChannel " + std::to_string(channel));
  }
  void PlayOnChannel(std::int32_t sound, std::int32_t channel, bool loop) override {
    calls.push_back("PlayOnChannel " + std::to_string(sound) + "," + std::to_string(channel) + "," +
                    (loop ? "1" : "0"));
  }
  std::int32_t GetChannelVolume(std::int32_t channel) override { return volumes[channel & 3]; }

  Calls calls;
  std::int32_t volumes[4] = {0x10000, 0x10000, 0x10000, 0x10000};
};

class ServiceCommandTest : public cmdsupport::ScriptedTest<menutest::MenuTest> {
 protected:
  static constexpr std::int32_t kOrigin = 16;

  // `bindScreen` as the window harness takes it: a screen opened before the manager loads.
  explicit ServiceCommandTest(void (*bindScreen)() = nullptr) : ScriptedTest(bindScreen) {
    WindowManager::SetInstance(manager);
    manager->modalCount = 0;
    startModalCount = 0;
    BuildSineTable();
    RegisterFlowOps(table_);
    RegisterActorOps(table_);
    RegisterPartyOps(table_);
    RegisterSoundOps(table_);
    RegisterWindowOps(table_);
    RegisterMapOps(table_);
    game_.scene = &map_;
    panel_ = ArenaNew<StatusPanel>();
    game_.statusPanel = panel_;
    GameState& state = State();
    state.Clear();
    state.ScenarioFileNo = -1;
    state.ActorCount = 4;
    game_.actors = actors_;
    game_.actorCount = 4;
    for (int i = 0; i < 4; ++i) {
      game_.actors[i] = &state.Actor[i];
      for (ScriptThread& t : state.Actor[i].Script) ScriptThread::Init(&t, 0, 0, i);
    }
    code_.assign(1, 0xEE);
  }
  ~ServiceCommandTest() override {
    game_.scene = nullptr;
    game_.statusPanel = nullptr;
    game_.actors = nullptr;
    Input.pressed = Input.released = Input.held = 0;
  }

  GameState& State() { return *game_.state; }

  // Assembles `source` at `origin` into the code, keeping earlier loads, and starts the test
  // thread there.
  void Load(std::string_view source, std::int32_t origin = kOrigin) {
    LoadAt(source, origin, true, 0xEE);
  }

  worldtest::TestGame game_;
  qrvtest::FakeMap map_;
  StatusPanel* panel_ = nullptr;
  Actor* actors_[kMaxSceneActors] = {};
  RecordingChannels channels_;
};

}  // namespace cmdtest
