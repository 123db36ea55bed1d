#pragma once

// The game object with the map change, the effect list, the transitions and the ambient sound
// as they are, and every later system's member written into the call log.

#include <cstdint>
#include <string>

#include "tests/game/core/world/world_fixture.h"

namespace worldtest {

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
  SceneTest() {
    game_.SetMode(kModeField);
    game_.windowManager = &windows_;
    game_.statusPanel = &panel_;
    game_.scriptEngine = &engine_;
    game_.sceneData = &sceneData_;
    game_.scene = &map_;
    Log().Clear();
  }

  WorldGlobals globals_;
  RecordingWindows windows_;
  RecordingPanel panel_;
  RecordingEngine engine_;
  RecordingSceneData sceneData_;
  RecordingMap map_;
  SceneGame game_;
};

}  // namespace worldtest
