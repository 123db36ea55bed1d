#pragma once

// The harness of the window tests: a manager in a fresh arena over the world tests' fake
// screen and sample archives (with the window resources), a fake frame that records the order
// of its calls and runs a per-frame callback, recording windows, and an invariant check run
// after every test.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/menus/frame_services.h"
#include "game/menus/window.h"
#include "game/menus/window_manager.h"
#include "tests/game/core/world/world_fixture.h"

namespace menutest {

using Calls = std::vector<std::string>;

// Thrown by the fake frame when a modal loop runs past its bound.
struct RunawayLoop {};

class FakeFrame final : public FrameServices {
 public:
  static constexpr int kFrameLimit = 5000;

  void BeginFrame() override;
  void RunWorldScripts() override { calls.push_back("RunWorldScripts"); }
  void AdvanceWorld() override { calls.push_back("AdvanceWorld"); }
  void IdleScene() override { calls.push_back("IdleScene"); }
  void DrawScene() override { calls.push_back("DrawScene"); }
  bool Present() override;
  void Yield() override { calls.push_back("Yield"); }

  Calls calls;
  int frames = 0;
  // Runs in BeginFrame with the frame's number (from 1).
  std::function<void(int)> onFrame;
  // What Present answers, frame by frame (true once they run out).
  std::vector<bool> presentAnswers;
};

// A window that writes its calls into a shared log as "<name> <call>".
class LogWindow : public Window {
 public:
  LogWindow(std::int32_t parentSlot, const char* windowName, Calls* callLog,
            RECT rect = RECT{0, 0, 32, 32})
      : Window(parentSlot), name(windowName), log(callLog), rect_(rect) {}

  void Open() override;
  void Close() override;
  void Erase() override { Add("Erase"); }
  void Draw(LockInfo* layer) override;
  void Layout() override {
    client = rect_;
    outer = rect_;
  }
  void Tick() override;
  void FocusTick() override;
  void OnFocus(bool gained) override { Add(gained ? "OnFocus 1" : "OnFocus 0"); }
  void OnShow(bool visible) override { Add(visible ? "OnShow 1" : "OnShow 0"); }
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;

  void Add(const std::string& call) const { log->push_back(std::string(name) + " " + call); }

  const char* name;
  Calls* log;
  // Called from Tick, FocusTick and OnMessage when set (a test's action inside the window).
  std::function<void()>* onTick = nullptr;
  std::function<void()>* onFocusTick = nullptr;
  std::int32_t answer = 0;

 private:
  RECT rect_;
};

class MenuTest : public ::testing::Test {
 protected:
  MenuTest();
  ~MenuTest() override;

  // Allocates, constructs and opens a LogWindow; returns its slot.
  std::int32_t OpenLog(const char* name, std::int32_t parent = -1, RECT rect = RECT{0, 0, 32, 32});
  LogWindow* At(std::int32_t slot) const {
    return static_cast<LogWindow*>(manager->WindowAt(slot));
  }
  // The calls of the log that start with one of the prefixes, in order.
  Calls Only(const std::vector<std::string>& prefixes) const;
  // Checks the pool's invariants; the test's end runs it too.
  void CheckInvariants() const;

  worldtest::WorldGlobals globals;
  void* mark = nullptr;
  WindowManager* manager = nullptr;
  FakeFrame frame;
  Calls log;
  // Sounds played, as "0x7000" (a looped one with " loop").
  static inline Calls sounds;
  std::int32_t startModalCount = 0;
  bool startSnapshotFlag = false;
};

}  // namespace menutest
