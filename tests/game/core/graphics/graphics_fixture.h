#pragma once

// Shared set-up of the tests of chip sets, bitmaps and captures: the screen table bound to the
// recording table or to the in-process routines of one layout (with an open screen under the
// dummy video driver), and data archives written on the spot.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "game/core/base/arena.h"
#include "game/core/base/file_id.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/graphics_hooks.h"
#include "game/core/graphics/sync_rects.h"
#include "tests/support/pixel_model.h"
#include "tests/support/recording_screen.h"
#include "tests/support/temp_folder.h"

namespace graphicstest {

using Bytes = std::vector<std::uint8_t>;

inline constexpr RECT kStartViewRect = {16, 16, 528, 336};

// The game's screen table, handles and view rectangle as a test finds and leaves them.
class ScreenGlobals {
 public:
  ScreenGlobals() {
    ArenaInit();
    ViewRect = kStartViewRect;
    ScreenHandles = ScreenHandleSet{};
  }
  ~ScreenGlobals() {
    ScreenTable = ScreenDriver{};
    ScreenHandles = ScreenHandleSet{};
    ViewRect = kStartViewRect;
  }
  ScreenGlobals(const ScreenGlobals&) = delete;
  ScreenGlobals& operator=(const ScreenGlobals&) = delete;
};

// The screen table records every call.
class RecordingTest : public ::testing::Test {
 protected:
  RecordingTest() { ScreenTable = recorder_.Table(); }

  ScreenGlobals globals_;
  qrvtest::RecordingScreen recorder_;
};

template <class Layout>
constexpr pixel_model::Layout ModelLayout() {
  return std::is_same_v<Layout, screen::Rgb565> ? pixel_model::Layout::kRgb565
                                                : pixel_model::Layout::kRgb555;
}

struct LayoutNames {
  template <class Layout>
  static std::string GetName(int) {
    return std::is_same_v<Layout, screen::Rgb565> ? "Rgb565" : "Rgb555";
  }
};
using Layouts = ::testing::Types<screen::Rgb565, screen::Rgb555>;

// Empties the window messages the screen's window queued.
void DiscardMessages();
// A display change on an in-process screen: every surface lost, the 3-D device's texture
// handles stale.
void SimulateDisplayChange(ScreenRecord* screen);
// The handle an in-process screen holds for texture n.
std::uint32_t TextureHandleOf(const ScreenRecord* screen, int n);

// The screen table bound to the in-process routines of one layout, with an open screen whose
// back surface is the game's back handle.
template <class Layout>
class LayoutTest : public ::testing::Test {
 protected:
  static constexpr pixel_model::Layout kLayout = ModelLayout<Layout>();

  void SetUp() override {
    screen::BindInProcess<Layout>(ScreenTable);
    ScreenHandles.screen = ScreenTable.InitScreen(0, 0, &IgnoreMessage, true, false);
    ASSERT_NE(ScreenHandles.screen, nullptr);
    ScreenHandles.back = ScreenTable.GetBack(ScreenHandles.screen);
    DiscardMessages();
  }
  void TearDown() override {
    if (ScreenHandles.screen == nullptr) return;
    ScreenTable.FreeScreen(ScreenHandles.back);
    ScreenTable.ExitScreen(ScreenHandles.screen);
    DiscardMessages();
  }

  static std::intptr_t IgnoreMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
  }

  ScreenGlobals globals_;
};

// The game object as this room's drawing sees it, installed for the double's lifetime: a
// clock, an actor count, a scene placing map positions at the view's top left minus `scroll`
// (none with `scene` false), and actor drawing handed to `drawActor`.
class GraphicsGameDouble : public GraphicsHooks {
 public:
  GraphicsGameDouble() : previous_(SetGraphicsHooks(this)) {}
  ~GraphicsGameDouble() override { SetGraphicsHooks(previous_); }
  GraphicsGameDouble(const GraphicsGameDouble&) = delete;
  GraphicsGameDouble& operator=(const GraphicsGameDouble&) = delete;

  std::uint32_t FrameCounterA() const override { return frameCounterA; }
  std::int32_t ActorCount() const override { return actorCount; }
  bool MapToScreen(std::int32_t x, std::int32_t y, POINT* out) const override {
    if (!scene) return false;
    *out = POINT{ViewRect.left + x - scroll.x, ViewRect.top + y - scroll.y};
    return true;
  }
  void DrawActor(LockInfo* target, Actor* actor) override {
    if (drawActor) drawActor(target, actor);
  }

  std::uint32_t frameCounterA = 0;
  std::int32_t actorCount = 0;
  bool scene = true;
  POINT scroll{};
  std::function<void(LockInfo*, Actor*)> drawActor;

 private:
  GraphicsHooks* previous_;
};

// The eight data archives in a folder of the test's own, the data folder pointing at them. A
// retry of an archive read fails the test instead of waiting.
class TestArchives {
 public:
  TestArchives();
  ~TestArchives();
  TestArchives(const TestArchives&) = delete;
  TestArchives& operator=(const TestArchives&) = delete;

  // Writes the entries (packed) and loads the tables.
  void Write(const std::map<FileId, Bytes>& entries);

 private:
  qrvtest::TempFolder temp_;
};

}  // namespace graphicstest
