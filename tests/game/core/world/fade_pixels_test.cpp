// The whole-screen fades on the in-process routines of both layouts against the pixel models:
// every presented step is the screen as it was, minus that step's grey.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "game/core/world/view_pictures.h"
#include "tests/game/core/world/scene_fixture.h"
#include "tests/support/bitmap_model.h"

namespace worldtest {
namespace {

using Screen = std::vector<std::uint16_t>;

constexpr RECT kWholeScreen = {0, 0, 640, 480};
// The steps compared with the model: both ends, their neighbours and the middle (the model is
// slow in the sanitizer build).
constexpr std::int32_t kCheckedSteps[] = {0, 1, 15, 16, 30, 31};

// The back buffer at every present, in order.
std::vector<Screen> presented;
std::uint32_t (*fakeFlip)(ScreenRecord*, std::uint32_t*, std::uint32_t, std::uint32_t,
                          bool) = nullptr;

std::uint32_t CapturingFlip(ScreenRecord* record, std::uint32_t* lastTime, std::uint32_t frameTime,
                            std::uint32_t rateDiv, bool useFlip) {
  presented.emplace_back(std::begin(FakeScreen::backPixels), std::end(FakeScreen::backPixels));
  return fakeFlip(record, lastTime, frameTime, rateDiv, useFlip);
}

struct LayoutCase {
  const char* name;
  void (*bind)(ScreenDriver&);
  pixel_model::Layout model;
  // The bits a pixel of the layout uses: the drawing routines keep five bits of green in both
  // layouts, so the game's own content has the 565 layout's lowest green bit clear.
  std::uint16_t mask;
};

const LayoutCase kLayouts[] = {
    {"Rgb565", &screen::BindInProcess<screen::Rgb565>, pixel_model::Layout::kRgb565, 0xFFDF},
    {"Rgb555", &screen::BindInProcess<screen::Rgb555>, pixel_model::Layout::kRgb555, 0x7FFF},
};

class FadePixelTest : public SceneTest {
 protected:
  FadePixelTest() {
    globals_.Clock().SetYieldStep(0);
    fakeFlip = ScreenTable.Flip;
    ScreenTable.Flip = &CapturingFlip;
  }

  // Copies and composes with the layout's real routines, fills the back buffer with noise and
  // records the back buffer at each present; answers the starting screen.
  Screen Prepare(const LayoutCase& layout) {
    ScreenDriver real{};
    layout.bind(real);
    ScreenTable.DrawBitmap = real.DrawBitmap;
    ScreenTable.SubCompose = real.SubCompose;
    presented.clear();
    std::mt19937 engine(7);
    for (std::uint16_t& pixel : FakeScreen::backPixels) {
      pixel = static_cast<std::uint16_t>(engine() & layout.mask);
    }
    return Screen(std::begin(FakeScreen::backPixels), std::end(FakeScreen::backPixels));
  }

  // The model's screen: the starting one minus grey n.
  static Screen MinusGrey(const LayoutCase& layout, const Screen& start, std::int32_t n) {
    Screen source = start;
    Screen result = start;
    const LockInfo sourceLock{nullptr, 640, 480, 640, source.data()};
    const LockInfo resultLock{nullptr, 640, 480, 640, result.data()};
    pixel_model::SubCompose(layout.model, &resultLock, 0, 0, &sourceLock, kWholeScreen,
                            GreyLevel(n));
    return result;
  }
};

TEST_F(FadePixelTest, FadeScreenPresentsTheCopyMinusGreyOfEachStep) {
  for (const LayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    const Screen start = Prepare(layout);
    game_.FadeScreen(nullptr, 0, 0);
    ASSERT_EQ(presented.size(), 32u);
    for (const std::int32_t i : kCheckedSteps) {
      EXPECT_TRUE(presented[i] == MinusGrey(layout, start, i)) << "step " << i;
    }
    // The darkest step is not the start.
    EXPECT_NE(presented[31], start);
  }
}

TEST_F(FadePixelTest, FadeInScreenComesUpToTheContentUnchanged) {
  for (const LayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    const Screen start = Prepare(layout);
    game_.FadeInScreen();
    ASSERT_EQ(presented.size(), 32u);
    for (const std::int32_t k : kCheckedSteps) {
      EXPECT_TRUE(presented[k] == MinusGrey(layout, start, 31 - k)) << "step " << k;
    }
    EXPECT_TRUE(presented[31] == start);
  }
}

}  // namespace
}  // namespace worldtest
