#pragma once

// The harness of the window tests: a manager in a fresh arena over the world tests' fake
// screen and sample archives (with the window resources), a fake frame that records the order
// of its calls and runs a per-frame callback, recording windows, and an invariant check run
// after every test; for the drawing tests, the test glyphs, flat grounds and the comparison
// with the golden images.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "drivers/contracts/screen_records.h"
#include "drivers/screen/pixel_layout.h"
#include "game/core/input/key_mask.h"
#include "game/core/text/font_rasterizer.h"
#include "game/menus/frame_services.h"
#include "game/menus/window.h"
#include "game/menus/window_manager.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/support/fake_glyph_source.h"

namespace menutest {

using Calls = std::vector<std::string>;

// Single logical key bits the menu tests press: the arrows, decide, a click, the cancel key
// (acted on when released) and the pointer's cancel.
inline constexpr KeyMask kKeyUp = KeyMask{1} << 4;
inline constexpr KeyMask kKeyDown = KeyMask{1} << 5;
inline constexpr KeyMask kKeyLeft = KeyMask{1} << 6;
inline constexpr KeyMask kKeyRight = KeyMask{1} << 7;
inline constexpr KeyMask kKeyDecide = KeyMask{1} << 19;
inline constexpr KeyMask kKeyClick = KeyMask{1} << 20;
inline constexpr KeyMask kKeyCancel = KeyMask{1} << 24;
inline constexpr KeyMask kKeyPointerCancel = KeyMask{1} << 25;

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

// One flat colour over `rect` of the layer, with a line of text at (8, 6) in colour 0 when given:
// a known ground under the window drawn, as a page's picture or panel would be.
class FlatWindow final : public Window {
 public:
  FlatWindow(RECT rect, std::uint16_t colour, const char* text = nullptr)
      : Window(-1), rect_(rect), colour_(colour), text_(text) {}
  void Layout() override {
    client = rect_;
    outer = rect_;
  }
  void Draw(LockInfo* layer) override;

 private:
  RECT rect_;
  std::uint16_t colour_;
  const char* text_;
};

class MenuTest : public ::testing::Test {
 protected:
  MenuTest();
  // `bindScreen` runs after the world's tables are set and before the manager loads its chips
  // and colours, so a pixel test's screen converts them.
  explicit MenuTest(void (*bindScreen)());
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

// The manager over the in-process screen of one layout (a headless screen whose back surface is
// the game's), with the layer of the field view made by CreateLayer; the images of the
// drawing tests are taken from the back surface.
::testing::AssertionResult BackSurfaceMatches(const std::string& file, const RECT& area,
                                              bool rgb565);
std::uint16_t BackSurfacePixel(int x, int y);
void OpenInProcessScreen565();
void OpenInProcessScreen555();
void CloseInProcessScreen();

// One frame of the manager with `key` pressed (or released), then one without keys.
void TapKey(WindowManager& manager, KeyMask key, bool onRelease = false);

// Draws the manager's windows, then compares the back surface part `area` with
// tests/golden/menus/<name>_565.ppm or <name>_555.ppm.
::testing::AssertionResult WindowsMatch(WindowManager& manager, const std::string& name,
                                        const RECT& area, bool rgb565);
// Sets the manager's background picture to one colour over the whole screen; returns the pixel
// the picture holds.
std::uint16_t SetFlatBackground(WindowManager& manager, std::uint16_t colour);
// An RGB555 colour as the open screen stores it.
std::uint16_t ScreenColour(std::uint16_t rgb555);

// Text through the tests' fake glyph source while the object lives, so pixel tests need no
// installed font. With an ink, all glyph colour chips are set to it (or chip i to inkOf(i)); the
// rasterizer, colour chips and font size found are put back at the end.
class TestGlyphs {
 public:
  // The rasterizer only: the glyph colour chips stay as they are.
  TestGlyphs();
  explicit TestGlyphs(std::uint16_t ink);
  explicit TestGlyphs(const std::function<std::uint16_t(std::size_t chip)>& inkOf);
  ~TestGlyphs();
  TestGlyphs(const TestGlyphs&) = delete;
  TestGlyphs& operator=(const TestGlyphs&) = delete;

 private:
  qrvtest::FakeGlyphSource source_;
  FontRasterizer rasterizer_;
  FontRasterizer* previousRasterizer_ = nullptr;
  std::int32_t previousFontSize_ = 0;
  bool setColours_ = false;
  std::vector<SpriteChip> colours_;
  std::span<const SpriteChip> previousColours_;
};

// A test fixture `Base` (a MenuTest constructed from its screen binder) over the in-process
// screen of `Layout`, with the layer of the field view.
template <class Base, class Layout>
class PixelsOver : public Base {
 protected:
  static constexpr bool kRgb565 = std::is_same_v<Layout, screen::Rgb565>;

  PixelsOver() : Base(kRgb565 ? &OpenInProcessScreen565 : &OpenInProcessScreen555) {
    WindowManager::CreateLayer(RECT{16, 16, 528, 336});
  }
  ~PixelsOver() override { CloseInProcessScreen(); }

  // Draws the windows, composites the layer onto the back surface and compares the back surface
  // part `area` with tests/golden/menus/<name>_<layout>.ppm.
  ::testing::AssertionResult BackMatches(const std::string& name, const RECT& area) {
    return WindowsMatch(*this->manager, name, area, kRgb565);
  }
  // The back surface's pixel at (x, y).
  static std::uint16_t BackPixel(int x, int y) { return BackSurfacePixel(x, y); }
};

template <class Layout>
using PixelMenuTest = PixelsOver<MenuTest, Layout>;

}  // namespace menutest
