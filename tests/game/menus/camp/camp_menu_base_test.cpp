// The camp windows' base: the normal picture with disabled rows darkened into it, the shown row
// taken from the highlight picture over the manager's background, the modal count, the two
// cancels and the focus and close messages.
#include "game/menus/camp/camp_menu_base.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/input/input_state.h"
#include "game/menus/camp/camp_messages.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/menus/camp/camp_frame_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"

namespace campframetest {
namespace {

constexpr RECT kListRect{32, 112, 176, 304};
constexpr std::int32_t kBand = 32;

// Six 32-pixel rows over the camp menu's pictures; the test says which rows are enabled and
// which one is shown.
class BandList final : public CampMenuBase {
 public:
  BandList(std::uint32_t enabledRows, std::int32_t shown)
      : CampMenuBase(-1, 0), enabled(enabledRows), shownRow(shown) {}
  void Layout() override {
    client = kListRect;
    outer = kListRect;
  }
  std::int32_t RowCount() override { return rows; }
  bool RowRect(RECT* out, std::int32_t row) override {
    if (row < 0 || row >= rows) return false;
    const std::int32_t top = kListRect.top + kBand * row;
    *out = RECT{kListRect.left, top, kListRect.right, top + kBand};
    return true;
  }
  bool IsRowEnabled(std::int32_t row) override { return (enabled >> row & 1) != 0; }
  bool IsCursorRow(std::int32_t row) override { return row == shownRow; }

  std::uint32_t enabled;
  std::int32_t shownRow;
  std::int32_t rows = 6;
};

BandList* OpenBandList(std::uint32_t enabled, std::int32_t shown) {
  auto* list = NewWindow<BandList>(enabled, shown);
  if (list == nullptr) return nullptr;
  OpenWindow(list, -1);
  list->SetPictures(static_cast<std::int32_t>(kCampBase),
                    static_cast<std::int32_t>(kCampHighlight));
  return list;
}

// ---- Pictures -----------------------------------------------------------------------------

template <class Layout>
class CampBasePixels : public menutest::PixelMenuTest<Layout> {
 protected:
  CampBasePixels() {
    WindowManager::SetInstance(this->manager);
    backgroundPixel = menutest::SetFlatBackground(*this->manager, kBackgroundColour);
    LoadCampBase(normal, darkened);
    highlight.Load(static_cast<std::int32_t>(kCampHighlight), true);
  }

  // The layer pixel (x, y) as the back surface shows it.
  static std::uint16_t LayerPixel(std::int32_t x, std::int32_t y) {
    return menutest::PixelMenuTest<Layout>::BackPixel(x + 16, y + 16);
  }
  // Pixel (x, y) of a picture placed at the list's top-left.
  static std::uint16_t At(const Bitmap& picture, std::int32_t x, std::int32_t y) {
    return picture.pixels[(y - kListRect.top) * picture.width + (x - kListRect.left)];
  }
  // The highlight's pixel blended over the background, as the screen driver blends.
  std::uint16_t HighlightOverBackground(std::int32_t x, std::int32_t y) const {
    std::uint16_t target = backgroundPixel;
    LockInfo one{nullptr, 1, 1, 1, &target};
    LockInfo source;
    highlight.GetDesc(&source);
    const RECT pixel{x - kListRect.left, y - kListRect.top, x - kListRect.left + 1,
                     y - kListRect.top + 1};
    ScreenTable.DrawBitmap(&one, 0, 0, &source, highlight.alpha, &pixel);
    return target;
  }

  static constexpr std::uint16_t kBackgroundColour = 0x0C63;
  std::uint16_t backgroundPixel = 0;
  Bitmap normal{};
  Bitmap highlight{};
  Bitmap darkened{};
  CampArchives archives_;
};

TYPED_TEST_SUITE(CampBasePixels, graphicstest::Layouts, graphicstest::LayoutNames);

TYPED_TEST(CampBasePixels, DisabledRowsDarkenedAndTheShownRowHighlighted) {
  // Rows 2 and 5 disabled, row 3 shown.
  BandList* list = OpenBandList(0b011011, 3);
  ASSERT_NE(list, nullptr);
  this->manager->DrawWindows();
  for (const std::int32_t x : {32, 33, 100, 175}) {
    SCOPED_TRACE("x " + std::to_string(x));
    EXPECT_EQ(this->LayerPixel(x, 112), this->At(this->normal, x, 112));
    EXPECT_EQ(this->LayerPixel(x, 150), this->At(this->normal, x, 150));
    EXPECT_EQ(this->LayerPixel(x, 176), this->At(this->darkened, x, 176));
    EXPECT_EQ(this->LayerPixel(x, 207), this->At(this->darkened, x, 207));
    EXPECT_EQ(this->LayerPixel(x, 300), this->At(this->darkened, x, 300));
    EXPECT_EQ(this->LayerPixel(x, 256), this->At(this->normal, x, 256));
    // The shown row: the highlight over the background, never over the normal picture.
    EXPECT_EQ(this->LayerPixel(x, 208), this->HighlightOverBackground(x, 208));
    EXPECT_EQ(this->LayerPixel(x, 239), this->HighlightOverBackground(x, 239));
  }
  EXPECT_NE(this->At(this->darkened, 100, 176), this->At(this->normal, 100, 176));
  // An odd column is half transparent: the background shows through.
  EXPECT_NE(this->LayerPixel(33, 208), this->At(this->highlight, 33, 208));
  CloseWindow(list);
}

TYPED_TEST(CampBasePixels, AShownRowThatIsDisabledIsNotHighlighted) {
  BandList* list = OpenBandList(0b110111, 3);
  ASSERT_NE(list, nullptr);
  this->manager->DrawWindows();
  EXPECT_EQ(this->LayerPixel(100, 220), this->At(this->darkened, 100, 220));
  CloseWindow(list);
}

TYPED_TEST(CampBasePixels, RebuildingTheNormalPictureDarkensTheRowsDisabledNow) {
  BandList* list = OpenBandList(0b111011, -1);
  ASSERT_NE(list, nullptr);
  this->manager->DrawWindows();
  EXPECT_EQ(this->LayerPixel(100, 180), this->At(this->darkened, 100, 180));
  const Bitmap* picture = list->basePicture;
  const std::uint16_t* pixels = picture->pixels;
  void* const bottom = ArenaAlloc(0);

  list->enabled = 0b101111;
  list->RebuildBasePicture();
  this->manager->DrawWindows();
  EXPECT_EQ(this->LayerPixel(100, 180), this->At(this->normal, 100, 180));
  EXPECT_EQ(this->LayerPixel(100, 250), this->At(this->darkened, 100, 250));
  // Read again into the same block: the arena did not grow.
  EXPECT_EQ(list->basePicture, picture);
  EXPECT_EQ(list->basePicture->pixels, pixels);
  EXPECT_EQ(ArenaAlloc(0), bottom);
  CloseWindow(list);
}

// ---- Messages, cancels and the modal count -------------------------------------------------

class CampBaseMessages : public menutest::MenuTest {
 protected:
  CampBaseMessages() {
    WindowManager::SetInstance(manager);
    Input.pressed = Input.released = Input.held = 0;
  }
  ~CampBaseMessages() override { Input.pressed = Input.released = Input.held = 0; }
};

TEST_F(CampBaseMessages, EachOpenWindowKeepsTheModalLoopRunning) {
  const std::int32_t before = manager->modalCount;
  BandList* first = OpenBandList(0b111111, 0);
  BandList* second = OpenBandList(0b111111, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(manager->modalCount, before + 2);
  manager->SendMessage(-1, -1, kCampCloseAll, 0);
  EXPECT_EQ(manager->modalCount, before);
  manager->Reap();
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

TEST_F(CampBaseMessages, MessageSeventeenTakesTheFocus) {
  BandList* first = OpenBandList(0b111111, 0);
  const std::int32_t other = OpenLog("other");
  manager->SetFocus(other);
  EXPECT_EQ(manager->SendMessage(other, manager->SlotOf(first), kCampTakeFocus, 0), 0);
  EXPECT_EQ(manager->focus, manager->SlotOf(first));
  CloseWindow(first);
  CloseWindow(At(other));
}

// The cancel key gives the focus back (16 to every window, the list stays); the pointer's
// cancel closes every camp window (18).
TEST_F(CampBaseMessages, TheCancelKeySendsSixteenThePointerCancelEighteen) {
  const struct {
    const char* name;
    KeyMask released;
    std::int32_t message;
    bool closed;
  } cases[] = {
      {"cancel key", KeyMask{1} << 24, kCampFocusBack, false},
      {"pointer cancel", KeyMask{1} << 25, kCampCloseAll, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    const std::int32_t other = OpenLog("other");
    BandList* list = OpenBandList(0b111111, 0);
    const std::int32_t slot = manager->SlotOf(list);
    manager->SetFocus(slot);
    Input.released = c.released;
    list->FocusTick();
    Input.released = 0;
    EXPECT_EQ(Only({"other msg"}), (menutest::Calls{"other msg " + std::to_string(slot) + "," +
                                                    std::to_string(c.message) + ",0"}));
    EXPECT_EQ(manager->slots[slot].closing != 0, c.closed);
    if (!c.closed) CloseWindow(list);
    CloseWindow(At(other));
    manager->Reap();
  }
}

TEST_F(CampBaseMessages, NoCursorRectangleOnADisabledRowOrWithoutRows) {
  BandList* list = OpenBandList(0b111011, 0);
  RECT rect{};
  list->cursor = 1;
  ASSERT_TRUE(list->CursorRect(&rect));
  EXPECT_EQ(rect.top, 144);
  EXPECT_EQ(rect.bottom, 176);
  list->cursor = 2;
  EXPECT_FALSE(list->CursorRect(&rect));
  list->rows = 0;
  list->cursor = 0;
  EXPECT_FALSE(list->CursorRect(&rect));
  CloseWindow(list);
}

}  // namespace
}  // namespace campframetest
