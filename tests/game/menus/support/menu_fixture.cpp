/*
 * Runs window tests on a manager built in the arena above a mark, and turns what happens into text
 * logs that a test can compare. The constructor takes the mark, builds the manager, hooks in the
 * fake frame and the sound observer; the destructor checks the slot lists, unhooks and releases
 * the arena to the mark. For pixel tests an in-process screen is bound before the manager exists,
 * windows are drawn through ScreenTable and the back surface is compared with golden images while
 * locked. ScreenHandles, Input and Font are shared state, so helpers that change them put back or
 * clear what they set.
 */
#include "tests/game/menus/support/menu_fixture.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include "drivers/screen/in_process_binder.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/program/run_pass.h"
#include "game/core/text/font_setup.h"
#include "game/core/text/text_draw.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/support/golden_image.h"

namespace menutest {

void FakeFrame::BeginFrame() {
  calls.push_back("BeginFrame");
  ++frames;
  // Frame 5000 still runs and frame 5001 throws. The recorded failure alone would return to the
  // modal loop and let it go on, so the exception is what ends it.
  if (frames > kFrameLimit) {
    ADD_FAILURE() << "a modal loop ran past " << kFrameLimit << " frames";
    throw RunawayLoop{};
  }
  if (onFrame) onFrame(frames);
}

bool FakeFrame::Present() {
  calls.push_back("Present");
  if (presentAnswers.empty()) return true;
  // Answers are used up from the front: {true, false} gives true, then false, then true for later
  // frames.
  const bool answer = presentAnswers.front();
  presentAnswers.erase(presentAnswers.begin());
  return answer;
}

void LogWindow::Open() {
  Add("Open");
  // The log entry comes first, so whatever the base call logs through the overrides follows
  // "Open".
  Window::Open();
}

void LogWindow::Close() { Add("Close"); }

void LogWindow::Draw(LockInfo*) { Add("Draw"); }

void LogWindow::Tick() {
  Add("Tick");
  // Both the pointer and the function behind it may be empty; calling an empty std::function would
  // throw.
  if (onTick != nullptr && *onTick) (*onTick)();
}

void LogWindow::FocusTick() {
  Add("FocusTick");
  if (onFocusTick != nullptr && *onFocusTick) (*onFocusTick)();
}

std::int32_t LogWindow::OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) {
  Add("msg " + std::to_string(from) + "," + std::to_string(message) + "," + std::to_string(param));
  // Message 0 keeps the base window's handling; other messages are logged and get the preset
  // `answer`.
  if (message == 0) return Window::OnMessage(from, message, param);
  return answer;
}

MenuTest::MenuTest() : MenuTest(nullptr) {}

MenuTest::MenuTest(void (*bindScreen)()) {
  if (bindScreen != nullptr) bindScreen();
  // A zero-size allocation marks the arena's top. The manager and later arena allocations lie
  // above it and go together in the destructor, without a delete.
  mark = ArenaAlloc(0);
  manager = ArenaNew<WindowManager>();
  manager->SetFrameServices(&frame);
  // Read after the manager is built, so the destructor's comparison shows what the test itself
  // left changed, such as an unfinished modal loop.
  startModalCount = manager->modalCount;
  startSnapshotFlag = SnapshotFlag;
  // `sounds` is static, which lets the captureless observer reach it, but it also outlives a test
  // and must be emptied here.
  sounds.clear();
  Mixer.SetPlayObserver([](std::int32_t id, bool loop) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%X%s", static_cast<unsigned>(id), loop ? " loop" : "");
    sounds.push_back(text);
  });
}

MenuTest::~MenuTest() {
  // The checks read the manager, so they come before the release; the instance pointer is cleared
  // first too, or it would point into released memory.
  CheckInvariants();
  EXPECT_EQ(manager->modalCount, startModalCount);
  EXPECT_EQ(SnapshotFlag, startSnapshotFlag);
  Mixer.SetPlayObserver(nullptr);
  WindowManager::SetInstance(nullptr);
  ArenaRelease(mark);
}

std::int32_t MenuTest::OpenLog(const char* name, std::int32_t parent, RECT rect) {
  LogWindow* window = NewWindow<LogWindow>(parent, name, &log, rect);
  EXPECT_NE(window, nullptr);
  // EXPECT_NE does not leave the function, so a null window needs its own exit; -1 stands for no
  // slot.
  if (window == nullptr) return -1;
  OpenWindow(window, -1);
  return manager->SlotOf(window);
}

Calls MenuTest::Only(const std::vector<std::string>& prefixes) const {
  Calls kept;
  for (const std::string& call : log) {
    for (const std::string& prefix : prefixes) {
      if (call.starts_with(prefix)) {
        kept.push_back(call);
        // A call that matches two prefixes is kept once. Prefix "A" also keeps the calls of a
        // window named "AB"; "A " does not.
        break;
      }
    }
  }
  return kept;
}

void MenuTest::CheckInvariants() const {
  std::set<std::int32_t> free;
  for (std::int32_t i = manager->freeHead; i >= 0 && free.size() <= 64;
       i = manager->slots[i].next) {
    EXPECT_FALSE(manager->slots[i].allocated) << "slot " << i << " free and allocated";
    free.insert(i);
  }
  std::set<std::int32_t> open;
  for (std::int32_t i = manager->openHead; i >= 0 && open.size() <= 64;
       i = manager->slots[i].next) {
    EXPECT_TRUE(manager->slots[i].allocated) << "slot " << i;
    EXPECT_EQ(free.count(i), 0u) << "slot " << i << " both free and open";
    open.insert(i);
  }
  // With the two sets disjoint, this sum proves that no slot has dropped out of both lists.
  EXPECT_EQ(free.size() + open.size(), static_cast<std::size_t>(kWindowSlots));
  // `previous` trails the walk by one slot. For the order 3, 1 the back links must be -1 and 3,
  // and zBack must be 1; an empty order needs zBack -1.
  std::int32_t previous = -1;
  for (std::int32_t i = manager->zFront; i >= 0; i = manager->slots[i].zNext) {
    EXPECT_EQ(open.count(i), 1u) << "slot " << i << " in the z-order but not open";
    EXPECT_EQ(manager->slots[i].zPrev, previous);
    previous = i;
  }
  EXPECT_EQ(manager->zBack, previous);
  const std::int32_t focus = manager->focus;
  if (focus >= 0) {
    EXPECT_TRUE(manager->IsAllocated(focus));
    // Tested again because a failed EXPECT_TRUE carries on, and an unallocated slot's noFocus
    // means nothing.
    if (manager->IsAllocated(focus)) {
      EXPECT_EQ(manager->slots[focus].noFocus, 0);
    }
  }
}

namespace {

std::intptr_t IgnoreMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
  return 0;
}

template <class Layout>
void OpenInProcessScreen() {
  // The world's cursor calls stay: the pointer is the input state's, not the host's.
  const auto getCurPos = ScreenTable.GetCurPos;
  const auto setCurPos = ScreenTable.SetCurPos;
  screen::BindInProcess<Layout>(ScreenTable);
  ScreenTable.GetCurPos = getCurPos;
  ScreenTable.SetCurPos = setCurPos;
  ScreenHandles.screen = ScreenTable.InitScreen(0, 0, &IgnoreMessage, true, false);
  // A failure returns from this function alone and leaves the screen handle null, which
  // CloseInProcessScreen takes as nothing to close.
  ASSERT_NE(ScreenHandles.screen, nullptr);
  ScreenHandles.back = ScreenTable.GetBack(ScreenHandles.screen);
  ScreenHandles.front = nullptr;
  ScreenHandles.layer = nullptr;
  graphicstest::DiscardMessages();
}

}  // namespace

void OpenInProcessScreen565() { OpenInProcessScreen<screen::Rgb565>(); }
void OpenInProcessScreen555() { OpenInProcessScreen<screen::Rgb555>(); }

void CloseInProcessScreen() {
  // The handles are nulled below, so a second call ends here.
  if (ScreenHandles.screen == nullptr) return;
  // The view surfaces (layer, view, the effects' scratch) belong to this screen: freed before it.
  FreeViewSurfaces();
  ScreenTable.FreeScreen(ScreenHandles.back);
  ScreenTable.ExitScreen(ScreenHandles.screen);
  ScreenHandles.screen = nullptr;
  ScreenHandles.back = nullptr;
  graphicstest::DiscardMessages();
}

std::uint16_t BackSurfacePixel(int x, int y) {
  LockInfo lock{};
  if (!ScreenTable.Lock(ScreenHandles.back, &lock)) return 0;
  // The pitch counts 16-bit pixels, not bytes: with pitch 640, (3, 2) is element 1283. A result of
  // 0 can also mean that the lock failed.
  const std::uint16_t pixel = lock.bits[static_cast<std::size_t>(y) * lock.pitch + x];
  ScreenTable.Unlock(&lock);
  return pixel;
}

::testing::AssertionResult BackSurfaceMatches(const std::string& file, const RECT& area,
                                              bool rgb565) {
  LockInfo lock{};
  if (!ScreenTable.Lock(ScreenHandles.back, &lock)) {
    return ::testing::AssertionFailure() << "the back surface does not lock";
  }
  // Built on a pointer into the locked surface, so the unlock waits for the comparison. Right and
  // bottom are exclusive: {16, 16, 528, 336} is 512 by 320 pixels.
  const qrvtest::Image16 image{
      lock.bits + static_cast<std::size_t>(area.top) * lock.pitch + area.left,
      area.right - area.left, area.bottom - area.top, static_cast<int>(lock.pitch), rgb565};
  ::testing::AssertionResult result =
      qrvtest::MatchesGolden(image, std::filesystem::path(QRV_GOLDEN_DIR) / "menus" / file);
  ScreenTable.Unlock(&lock);
  return result;
}

// Writes without clipping, so the rectangle must lie inside the layer. The text comes last, as the
// fill would cover it.
void FlatWindow::Draw(LockInfo* layer) {
  for (std::int32_t y = rect_.top; y < rect_.bottom; ++y) {
    for (std::int32_t x = rect_.left; x < rect_.right; ++x) {
      layer->bits[static_cast<std::size_t>(y) * layer->pitch + static_cast<std::size_t>(x)] =
          colour_;
    }
  }
  if (text_ != nullptr) DrawText(layer, rect_.left + 8, rect_.top + 6, 0, text_);
}

void TapKey(WindowManager& manager, KeyMask key, bool onRelease) {
  Input.pressed = onRelease ? 0 : key;
  Input.released = onRelease ? key : 0;
  // The first tick sees the key, the second sees none, so two taps in a row count as separate
  // presses.
  manager.Tick();
  Input.pressed = 0;
  Input.released = 0;
  manager.Tick();
}

::testing::AssertionResult WindowsMatch(WindowManager& manager, const std::string& name,
                                        const RECT& area, bool rgb565) {
  manager.DrawWindows();
  return BackSurfaceMatches(name + (rgb565 ? "_565" : "_555") + ".ppm", area, rgb565);
}

std::uint16_t SetFlatBackground(WindowManager& manager, std::uint16_t colour) {
  Bitmap background;
  background.Create(640, 480, false);
  background.Fill(colour);
  manager.SetBackground(background);
  return background.pixels[0];
}

std::uint16_t ScreenColour(std::uint16_t rgb555) {
  // Converts the by-value parameter in place, as a run of one pixel; a screen must be open.
  ScreenTable.ConvertPixel(ScreenHandles.screen, &rgb555, 1);
  return rgb555;
}

TestGlyphs::TestGlyphs() {
  rasterizer_.SetGlyphSource(&source_);
  rasterizer_.Create();
  previousRasterizer_ = Font.rasterizer;
  previousFontSize_ = Font.fontSize;
  Font.rasterizer = &rasterizer_;
}

TestGlyphs::TestGlyphs(std::uint16_t ink) : TestGlyphs([ink](std::size_t) { return ink; }) {}

TestGlyphs::TestGlyphs(const std::function<std::uint16_t(std::size_t chip)>& inkOf) : TestGlyphs() {
  // Chips 64 + c colour glyphs of colour c; 80 covers every colour the windows use.
  colours_.resize(80);
  for (std::size_t i = 0; i < colours_.size(); ++i) {
    const std::uint16_t ink = inkOf(i);
    for (auto& row : colours_[i].rows) {
      for (std::uint16_t& pixel : row.pixels) pixel = ink;
    }
  }
  previousColours_ = SetGlyphColourChips(colours_);
  setColours_ = true;
}

TestGlyphs::~TestGlyphs() {
  // Without an ink nothing was saved, and restoring would install an empty span.
  if (setColours_) SetGlyphColourChips(previousColours_);
  // Put back before SetFontSize, which then runs with the earlier rasterizer and not the member
  // about to be destroyed.
  Font.rasterizer = previousRasterizer_;
  SetFontSize(previousFontSize_);
}

}  // namespace menutest
