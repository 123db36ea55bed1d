/*
 * Drives the real frame step from recorded input by putting a hook in place of the input table's
 * keyboard read. Play installs the hook and loops FrameStep; the hook numbers frames by watching
 * frameCounterA, feeds the recording up to that frame and passes the poll on to the read it
 * replaced. The hook gets no ScenePlay argument, so it finds the running one through a single
 * file-wide pointer, which limits playback to one at a time.
 */
#include "tests/game/menus/support/scene_play.h"

#include <gtest/gtest.h>

#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "game/core/program/run_pass.h"
#include "game/core/world/frame_step.h"
#include "game/menus/window_manager.h"
#include "tests/game/menus/support/menu_fixture.h"

namespace menutest {
namespace {

// The run whose keyboard read is installed.
ScenePlay* ScenePlaying = nullptr;

// Thrown by the keyboard read once the recording ran out long ago: a loop that never ends.
struct SceneRanAway {};

constexpr RECT kSceneWholeScreen{0, 0, 640, 480};

}  // namespace

SceneScreen::SceneScreen(bool rgb565) {
  if (rgb565) {
    OpenInProcessScreen565();
  } else {
    OpenInProcessScreen555();
  }
  ScreenRecord* screen = ScreenHandles.screen;
  ScreenHandles.front = ScreenTable.GetFront(screen);
  for (int n = 0; n < 4; ++n) ScreenHandles.textures[n] = ScreenTable.GetTexture(screen, n);
  ScreenTable.FillScreen(ScreenHandles.back, 0, &kSceneWholeScreen);
}

SceneScreen::~SceneScreen() {
  // The field's view and layer live on this screen: freed before it goes.
  FreeViewSurfaces();
  // Walks the addresses of the globals rather than copies, so each one is nulled once its surface
  // is freed.
  for (SurfaceHandle** handle :
       {&ScreenHandles.front, &ScreenHandles.textures[0], &ScreenHandles.textures[1],
        &ScreenHandles.textures[2], &ScreenHandles.textures[3]}) {
    if (*handle != nullptr) ScreenTable.FreeScreen(*handle);
    *handle = nullptr;
  }
  CloseInProcessScreen();
}

ScenePlay::ScenePlay(Game& game) : game_(game) { WindowManager::SetInstance(game.windowManager); }

ScenePlay::~ScenePlay() { WindowManager::SetInstance(nullptr); }

void ScenePlay::Play(const std::string& recording, std::uint64_t last) {
  ASSERT_EQ(ScenePlaying, nullptr) << "another recording is playing";
  // Built before readKeys_ is saved below, so the hook chains to the read that the table holds
  // once the recording is set up.
  RecordedInput input(recording);
  ASSERT_TRUE(input.Ok()) << input.Error();
  // Put back however the run ends; the recording's destructor then puts back the table it
  // found.
  struct Installed {
    ScenePlay& play;
    ~Installed() {
      InputTable.GetKeyboard = play.readKeys_;
      play.input_ = nullptr;
      ScenePlaying = nullptr;
    }
  };
  input_ = &input;
  readKeys_ = InputTable.GetKeyboard;
  InputTable.GetKeyboard = &ReadKeyboard;
  ScenePlaying = this;
  const Installed installed{*this};
  lastCounter_ = game_.frameCounterA;
  frame_ = 0;
  last_ = last;
  Input.Reset();
  Input.mouseMode = false;
  bool draw = true;
  // frame_ moves only inside the hook, so the loop ends after a poll has seen frame last + 1.
  try {
    while (frame_ <= last) FrameStep(draw);
  } catch (const SceneRanAway&) {
    ADD_FAILURE() << "the run ran away: frame " << frame_ << ", the recording ends at " << last;
  }
  EXPECT_TRUE(input.Finished()) << "events of the recording were left";
}

bool ScenePlay::ReadKeyboard(InputDevices* devices, std::uint8_t keys[kKeyboardStateSize]) {
  ScenePlay& play = *ScenePlaying;
  // Several polls can share one counter value; only a change of the value starts a new frame, and
  // it adds one however far the counter moved.
  if (play.game_.frameCounterA != play.lastCounter_) {
    play.lastCounter_ = play.game_.frameCounterA;
    ++play.frame_;
    if (play.onFrame) play.onFrame(play.frame_);
  }
  // Thrown from inside the poll because a loop nested in FrameStep would not return to Play's own
  // check. With last = 100, frame 700 still plays and 701 throws.
  if (play.frame_ > play.last_ + 600) throw SceneRanAway{};
  play.input_->BeginFrame(play.frame_);
  return play.readKeys_(devices, keys);
}

}  // namespace menutest
