// The windows drawn for real by the in-process routines of both layouts, composited onto the
// back surface over a patterned scene, against the images under tests/golden/menus/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/core/text/text_draw.h"
#include "game/menus/framed_window.h"
#include "game/menus/list_window.h"
#include "game/menus/notice_window.h"
#include "game/menus/place_name_window.h"
#include "game/menus/script_choice_window.h"
#include "game/menus/select_window.h"
#include "game/menus/status_panel.h"
#include "game/menus/window_messages.h"
#include "host/input_records.h"
#include "tests/game/core/fake_tables.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/support/fake_glyph_source.h"

namespace menutest {
namespace {

constexpr KeyMask kDecide = KeyMask{1} << 19;

class BoxWindow final : public FramedWindow {
 public:
  BoxWindow(RECT rect, bool isOpaque) : FramedWindow(-1), rect_(rect) { opaque = isOpaque; }
  void Layout() override {
    client = rect_;
    outer = rect_;
    InflateFrame();
  }

 private:
  RECT rect_;
};

// A framed window holding a paged list of twelve rows of text.
class RowsBox final : public FramedWindow {
 public:
  explicit RowsBox(RECT rect) : FramedWindow(-1), rect_(rect) {}
  void Layout() override {
    client = rect_;
    outer = rect_;
    InflateFrame();
  }
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override {
    if (message == kMsgRowCount) return 12;
    if (message == kMsgDrawRow) {
      const auto* p = reinterpret_cast<const DrawRowParam*>(param);
      char text[8];
      std::snprintf(text, sizeof text, "ROW%02d", static_cast<int>(p->row));
      DrawText(p->surface, p->x, p->y, 0, text);
      return 0;
    }
    return FramedWindow::OnMessage(from, message, param);
  }

 private:
  RECT rect_;
};

template <class Layout>
class WindowPixels : public PixelMenuTest<Layout> {
 protected:
  WindowPixels() {
    WindowManager::SetInstance(this->manager);
    this->manager->modalCount = 0;
    this->startModalCount = 0;
    Input.mouseMode = false;
    Input.pointer = POINT{600, 460};
    Input.clip = RECT{0, 0, 640, 480};
    PaintScene();
  }
  ~WindowPixels() override { Input.pressed = Input.released = 0; }

  // A scene of coloured bands on the back surface, so that darkening and see-through show.
  static void PaintScene() {
    LockInfo lock{};
    ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.back, &lock));
    for (std::uint32_t y = 0; y < lock.height; ++y) {
      for (std::uint32_t x = 0; x < lock.width; ++x) {
        const std::uint16_t red = static_cast<std::uint16_t>((x / 40) % 2 ? 24 : 8);
        const std::uint16_t blue = static_cast<std::uint16_t>((y / 30) % 2 ? 20 : 6);
        const std::uint16_t green = static_cast<std::uint16_t>(x * 31 / lock.width);
        lock.bits[y * lock.pitch + x] = static_cast<std::uint16_t>(
            kRgb565Of() ? red << 11 | green << 6 | blue : red << 10 | green << 5 | blue);
      }
    }
    ScreenTable.Unlock(&lock);
  }
  static constexpr bool kRgb565Of() { return PixelMenuTest<Layout>::kRgb565; }

  // The back surface's pixels.
  static std::vector<std::uint16_t> Back() {
    std::vector<std::uint16_t> pixels(640 * 480);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) pixels[y * 640 + x] = PixelMenuTest<Layout>::BackPixel(x, y);
    }
    return pixels;
  }
  // Compares the back surface with `scene`: no pixel outside the `allowed` rectangles changed
  // (and, when `drawn` is set, some inside did).
  static ::testing::AssertionResult ChangedOnlyIn(const std::vector<std::uint16_t>& scene,
                                                  const std::vector<RECT>& allowed, bool drawn) {
    const std::vector<std::uint16_t> now = Back();
    int inside = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (now[y * 640 + x] == scene[y * 640 + x]) continue;
        const bool ok = std::any_of(allowed.begin(), allowed.end(), [x, y](const RECT& r) {
          return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        });
        if (!ok) return ::testing::AssertionFailure() << "changed at " << x << "," << y;
        ++inside;
      }
    }
    if (drawn && inside == 0) return ::testing::AssertionFailure() << "nothing drawn";
    return ::testing::AssertionSuccess();
  }
  // The layer, and the frame room around each open window's outer rectangle on the screen.
  std::vector<RECT> LayerAndFrames() const {
    std::vector<RECT> allowed{this->manager->layerRect};
    for (std::int32_t i = this->manager->zFront; i >= 0; i = this->manager->slots[i].zNext) {
      const RECT r = this->manager->RectToScreen(this->manager->WindowAt(i)->outer);
      allowed.push_back(RECT{r.left - 16, r.top - 16, r.right + 16, r.bottom + 16});
    }
    return allowed;
  }
  // One colour over the whole back surface.
  static void PaintFlat(std::uint16_t colour) {
    LockInfo lock{};
    ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.back, &lock));
    for (std::uint32_t y = 0; y < lock.height; ++y) {
      std::fill_n(lock.bits + y * lock.pitch, lock.width, colour);
    }
    ScreenTable.Unlock(&lock);
  }

  // Runs the per-frame callback with the keys of the frame (pressed, by frame number from 1).
  void Keys(std::vector<KeyMask> pressed, std::function<void(int)> each) {
    this->frame.onFrame = [pressed, each](int n) {
      const auto at = static_cast<std::size_t>(n - 1);
      Input.pressed = at < pressed.size() ? pressed[at] : 0;
      Input.released = 0;
      if (each) each(n);
    };
  }

  worldtest::TestGame game_;
  // Text in a light grey of each layout's own, one colour pattern for every code (after the
  // game, which sets its own colour chips).
  TestGlyphs glyphs_{PixelMenuTest<Layout>::kRgb565 ? std::uint16_t{0xC618}
                                                    : std::uint16_t{0x6318}};
};

TYPED_TEST_SUITE(WindowPixels, graphicstest::Layouts, graphicstest::LayoutNames);

TYPED_TEST(WindowPixels, OpaqueAndTranslucentFramedWindows) {
  auto* solid = NewWindow<BoxWindow>(RECT{40, 40, 200, 120}, true);
  OpenWindow(solid, -1);
  auto* glass = NewWindow<BoxWindow>(RECT{240, 60, 440, 200}, false);
  OpenWindow(glass, -1);
  EXPECT_TRUE(this->BackMatches("framed_windows", RECT{16, 16, 496, 256}));
  CloseWindow(glass);
  CloseWindow(solid);
}

TYPED_TEST(WindowPixels, TheYesNoDialog) {
  bool matched = false;
  std::vector<std::uint16_t> bevel;
  this->Keys({0, 0, kDecide}, [&](int n) {
    if (n != 2) return;
    matched = this->BackMatches("ask_choice", RECT{176, 208, 368, 320});
    // The list (292, 228)-(316, 268) in the layer, grown by 3 and by 4, at (16, 16) on the
    // screen: the two top rows and the two right columns dark, the left and bottom ones light.
    for (const POINT p : {POINT{320, 240}, POINT{320, 241}, POINT{335, 264}, POINT{334, 264},
                          POINT{304, 264}, POINT{305, 264}, POINT{320, 287}, POINT{320, 286}}) {
      bevel.push_back(this->BackPixel(p.x, p.y));
    }
  });
  AskParams params;
  params.prompt =
      "ABCDEFGHIJ\x01"
      "ABCD\x01"
      "ABCDEF";
  EXPECT_EQ(AskChoice(params), 0);
  EXPECT_TRUE(matched);
  const std::uint16_t dark = this->manager->darkColour;
  const std::uint16_t light = this->manager->lightColour;
  EXPECT_EQ(bevel,
            (std::vector<std::uint16_t>{dark, dark, dark, dark, light, light, light, light}));
}

TYPED_TEST(WindowPixels, ANotice) {
  bool matched = false;
  this->Keys({0, kDecide}, [&](int n) {
    if (n == 1) matched = this->BackMatches("notice", RECT{152, 120, 392, 232});
  });
  ShowNotice("ABCDEFGHIJKLMNOPQRST\x01XYZ", false, 0, -1);
  EXPECT_TRUE(matched);
}

TYPED_TEST(WindowPixels, AScriptChoiceWindow) {
  auto* window = NewWindow<ScriptChoiceWindow>(-1, ChoicePlacement{2, 14, 12, 3});
  window->AddItem("FIRST");
  window->AddItem("SECOND");
  window->AddItem("THIRD");
  OpenWindow(window, -1);
  EXPECT_TRUE(this->BackMatches("script_choice", RECT{16, 208, 184, 320}));
  CloseWindow(window);
}

TYPED_TEST(WindowPixels, ThePlaceNameCaption) {
  auto* caption = NewWindow<PlaceNameWindow>("ABCDEFGHIJKL");
  OpenWindow(caption);
  EXPECT_TRUE(this->BackMatches("caption", RECT{184, 64, 360, 128}));
  CloseWindow(caption);
}

TYPED_TEST(WindowPixels, AListWithItsScrollBar) {
  const RECT area{64, 64, 224, 164};
  auto* box = NewWindow<RowsBox>(area);
  OpenWindow(box, -1);
  auto* list = NewWindow<ListWindow>(box->Slot(), 2, area, true, false, 20);
  OpenWindow(list, -1);
  this->manager->SetFocus(list->Slot());
  this->manager->Tick();
  EXPECT_TRUE(this->BackMatches("list", RECT{40, 40, 264, 200}));
  CloseWindow(list);
  CloseWindow(box);
}

// The pointer on the focused list's cursor row holds the click highlight there: five rings of
// white lines whose translucency pulses with frame counter A.
TYPED_TEST(WindowPixels, TheClickHighlightPulsesOnTheRowUnderThePointer) {
  // The lines clip to the view, as in the field.
  const RECT view{16, 16, 528, 336};
  ScreenTable.SetViewPort(ScreenHandles.screen, &view);
  const RECT area{64, 64, 224, 164};
  auto* box = NewWindow<RowsBox>(area);
  OpenWindow(box, -1);
  auto* list = NewWindow<ListWindow>(box->Slot(), 2, area, true, false, 20);
  OpenWindow(list, -1);
  this->manager->SetFocus(list->Slot());
  this->manager->Tick();
  Input.mouseMode = true;
  Input.pointer = POINT{16 + 100, 16 + 64 + 30};
  // One phase of the pulse at a time: its most opaque (16 steps of 64 in) and its faintest.
  std::vector<std::vector<std::uint16_t>> phases;
  for (const std::uint32_t counter : {16u * 64, 0u}) {
    this->game_.frameCounterA = counter;
    this->manager->Tick();
    ASSERT_TRUE(this->manager->clickHighlight);
    if (counter != 0) {
      EXPECT_TRUE(this->BackMatches("list_pulse", RECT{40, 40, 264, 200}));
    } else {
      this->manager->DrawWindows();
    }
    phases.push_back(this->Back());
  }
  EXPECT_EQ(list->cursor, 1);
  // The rings of the two phases differ; nothing else does.
  const RECT rings = this->manager->RectToScreen(this->manager->clickRect);
  int changed = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (phases[0][y * 640 + x] == phases[1][y * 640 + x]) continue;
      ++changed;
      EXPECT_TRUE(x >= rings.left - 2 && x <= rings.right + 1 && y >= rings.top - 2 &&
                  y <= rings.bottom + 2)
          << x << "," << y;
    }
  }
  EXPECT_GT(changed, 0);
  Input.mouseMode = false;
  CloseWindow(list);
  CloseWindow(box);
}

TYPED_TEST(WindowPixels, TheStatusPanelInStatusAndInMessageMode) {
  this->game_.backgroundPicture = 0x1000;
  this->game_.state->Time = 0;
  Party& party = this->game_.state->Party;
  for (int i = 0; i < 4; ++i) {
    party.Who[i] = static_cast<std::uint8_t>(i);
    CharacterStatus& s = party.CharacterStatus[i];
    s.Level = static_cast<std::int16_t>(5 + i);
    s.MaxHP = 100;
    s.HP = static_cast<std::int16_t>(100 - 30 * i);
    s.MaxMP = 50;
    s.MP = static_cast<std::int16_t>(10 * i);
  }
  auto* panel = ArenaNew<StatusPanel>();
  panel->Redraw();
  panel->Update();
  EXPECT_TRUE(this->BackMatches("panel_status", RECT{0, 352, 640, 480}));
  ASSERT_TRUE(panel->BeginMessage());
  panel->SetSpeaker("MIRA");
  panel->SetMessage("HELLO THERE\x01SECOND LINE");
  for (int i = 0; i < 200 && !panel->IsMessageDone(); ++i) {
    this->game_.state->Time += 256;
    panel->Update();
  }
  // The waiting mark at a pinned phase: the fourth of its eight chips.
  this->game_.frameCounterA = 3 * 768;
  panel->DrawMoreMark();
  EXPECT_TRUE(this->BackMatches("panel_message", RECT{0, 352, 640, 480}));
  panel->EndMessage();
}

// F3: with the layer over the whole screen, a choice window at cell (0, 0) has its frame
// chips before the screen's first pixel. They are clipped: what shows equals the same window
// drawn further in, and one reaching past the right and bottom edges draws its inside part.
TYPED_TEST(WindowPixels, FrameChipsPastTheScreenEdgesAreClipped) {
  WindowManager::CreateLayer(RECT{0, 0, 640, 480});
  const std::uint16_t ground = this->kRgb565 ? 0x4A69 : 0x2529;
  auto drawAt = [&](ChoicePlacement where) {
    this->PaintFlat(ground);
    auto* window = NewWindow<ScriptChoiceWindow>(-1, where);
    window->AddItem("YES");
    window->AddItem("NO");
    OpenWindow(window, -1);
    this->manager->DrawWindows();
    const RECT outer = window->outer;
    std::vector<std::uint16_t> pixels = this->Back();
    CloseWindow(window);
    this->manager->DrawWindows();
    return std::pair{outer, pixels};
  };
  const auto [edge, edgePixels] = drawAt(ChoicePlacement{0, 0, 6, 2});
  const auto [inner, innerPixels] = drawAt(ChoicePlacement{2, 2, 6, 2});
  ASSERT_LT(edge.left, 0);
  ASSERT_LT(edge.top, 0);
  const int dx = inner.left - edge.left;
  const int dy = inner.top - edge.top;
  int compared = 0;
  for (int y = 0; y < edge.bottom; ++y) {
    for (int x = 0; x < edge.right; ++x) {
      ASSERT_EQ(edgePixels[y * 640 + x], innerPixels[(y + dy) * 640 + x + dx]) << x << "," << y;
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
  const auto [far, farPixels] = drawAt(ChoicePlacement{38, 28, 8, 3});
  ASSERT_GT(far.right, 640);
  ASSERT_GT(far.bottom, 480);
  EXPECT_NE(farPixels[(far.top + 2) * 640 + far.left + 2], ground);
  EXPECT_NE(farPixels[479 * 640 + 639], ground) << "the frame reaches the corner";
}

// F4: windows larger than the layer or placed past it draw their inside part; outside the
// layer only their frames show (clipped to the screen), not their insides.
TYPED_TEST(WindowPixels, WindowsPastTheLayerChangeNothingOutsideIt) {
  const std::vector<std::uint16_t> scene = this->Back();
  std::string seventy(70, 'A');
  std::string twoHundred(200, 'B');
  for (const std::string* text : {&seventy, &twoHundred}) {
    SCOPED_TRACE(text->size());
    ::testing::AssertionResult inside = ::testing::AssertionFailure();
    this->frame.frames = 0;
    this->Keys({0, kDecide}, [&](int n) {
      if (n != 1) return;
      this->manager->DrawWindows();
      inside = this->ChangedOnlyIn(scene, this->LayerAndFrames(), true);
    });
    ShowNotice(text->c_str(), false, 0, -1);
    EXPECT_TRUE(inside);
    this->PaintScene();
  }
  {
    auto* window = NewWindow<ScriptChoiceWindow>(-1, ChoicePlacement{40, 30, 6, 2});
    window->AddItem("YES");
    window->AddItem("NO");
    OpenWindow(window, -1);
    this->manager->DrawWindows();
    EXPECT_TRUE(this->ChangedOnlyIn(scene, this->LayerAndFrames(), false));
    CloseWindow(window);
    this->manager->DrawWindows();
    this->PaintScene();
  }
  {
    std::vector<const char*> items(20, "ITEM");
    items.push_back(nullptr);
    AskParams params;
    params.prompt = "ONE\x01TWO\x01THREE\x01FOUR\x01FIVE";
    params.items = items.data();
    params.cancelValue = 3;
    params.enabledMask = 0xFFFFF;
    ::testing::AssertionResult inside = ::testing::AssertionFailure();
    this->frame.frames = 0;
    this->Keys({0, kDecide}, [&](int n) {
      if (n != 1) return;
      this->manager->DrawWindows();
      inside = this->ChangedOnlyIn(scene, this->LayerAndFrames(), true);
    });
    EXPECT_EQ(AskChoice(params), 0);
    EXPECT_TRUE(inside);
  }
}

// The keyboard of the fake input table, frame by frame, and the device pointer's moves.
std::uint8_t heldKeys[kKeyboardStateSize] = {};
std::vector<POINT> pointerMoves;

TYPED_TEST(WindowPixels, AYesNoQuestionAnsweredWithTheKeyboard) {
  std::fill_n(heldKeys, kKeyboardStateSize, std::uint8_t{0});
  pointerMoves.clear();
  InputTable.GetKeyboard = [](InputDevices*, std::uint8_t keys[kKeyboardStateSize]) {
    std::copy_n(heldKeys, kKeyboardStateSize, keys);
    return true;
  };
  // The front surface of a headless screen is never lost.
  ScreenTable.IsSurfaceLost = [](SurfaceHandle*) { return true; };
  ScreenTable.SetCurPos = [](ScreenRecord*, const POINT* point) {
    pointerMoves.push_back(*point);
    return true;
  };
  Input.Reset();
  Input.pointer = Input.last = POINT{600, 460};
  Input.mouseMode = false;
  Input.clip = RECT{0, 0, 640, 480};
  bool matched = false;
  RECT row{};
  this->frame.onFrame = [&](int n) {
    heldKeys[kDikDown] = n == 2 ? kKeyHeld : 0;
    heldKeys[kDikReturn] = n == 5 ? kKeyHeld : 0;
    Input.Poll();
    if (n == 1) {
      auto* list = static_cast<ListWindow*>(this->manager->WindowAt(this->manager->focus));
      list->CursorRect(&row);
      row = this->manager->RectToScreen(row);
    }
    if (n == 4) matched = this->BackMatches("ask_keyboard", RECT{176, 208, 368, 320});
  };
  AskParams params;
  params.prompt = "ANSWER?";
  params.cancelValue = 1;
  params.enabledMask = 3;
  EXPECT_EQ(AskChoice(params), 1);
  EXPECT_EQ(this->frame.frames, 5);
  EXPECT_TRUE(matched);
  EXPECT_EQ(this->sounds, (Calls{"0x7000", "0x7004", "0x7001"}));
  // Put 8 pixels in from row 0's top right on opening; glided back after.
  ASSERT_FALSE(pointerMoves.empty());
  EXPECT_EQ(pointerMoves.front().x, row.right - 8);
  EXPECT_EQ(pointerMoves.front().y, row.top + 8);
  EXPECT_EQ(Input.glideTo.x, 600);
  EXPECT_EQ(Input.glideTo.y, 460);
  EXPECT_EQ(Input.clip.right, 640);
  InputTable.GetKeyboard = qrvtest::FakeInput::Table().GetKeyboard;
}

}  // namespace
}  // namespace menutest
