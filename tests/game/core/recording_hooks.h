/*
 * Stands in for the game object so that a test can compare what the code under test asked of it,
 * and in what order, with a plain list of strings. Each void call is turned into text and goes
 * through Record into calls; the two queries answer from public fields and leave no entry.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/core/state/game_hooks.h"

namespace qrvtest {

// A game object stand-in with a settable mode and scene kind that writes down every call it gets.
class RecordingHooks : public GameHooks {
 public:
  int CurrentMode() const override { return mode; }
  int SceneKind() const override { return sceneKind; }
  void SaveAmbientSe(bool keep) override { Record("SaveAmbientSe(" + Flag(keep) + ")"); }
  void ResetScene() override { Record("ResetScene"); }
  void SyncActorCount() override { Record("SyncActorCount"); }
  void BuildDrawList() override { Record("BuildDrawList"); }
  void ResetMapCaches() override { Record("ResetMapCaches"); }
  void TransitionIn(int kind, int a, int b, int c, int d) override {
    // Arguments are joined without blanks, so an expected entry reads TransitionIn(8,1,20,-1,1).
    Record("TransitionIn(" + std::to_string(kind) + "," + std::to_string(a) + "," +
           std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d) + ")");
  }
  void ResetStatusPanel() override { Record("ResetStatusPanel"); }
  void PlayMusic(std::int32_t track, bool loop) override {
    Record("PlayMusic(" + std::to_string(track) + "," + Flag(loop) + ")");
  }

  int mode = kModeField;
  int sceneKind = 0;
  std::vector<std::string> calls;
  // Runs after each call is written down.
  std::function<void(const std::string&)> onCall;

 private:
  static std::string Flag(bool value) { return value ? "1" : "0"; }
  void Record(const std::string& call) {
    // The entry is added first, so onCall already finds it at the end of calls.
    calls.push_back(call);
    if (onCall) onCall(call);
  }
};

}  // namespace qrvtest
