// The clipped blits and the frame rectangle, against the recording table.

#include "game/core/graphics/surface_blits.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/core/graphics/graphics_fixture.h"

namespace graphicstest {
namespace {

using qrvtest::Int;
using qrvtest::Ptr;
using qrvtest::RecordedCall;
using qrvtest::Rect;

class SurfaceBlitTest : public RecordingTest {
 protected:
  SurfaceBlitTest() {
    recorder_.AddBase("dst", &dst_, sizeof dst_);
    recorder_.AddBase("src", &src_, sizeof src_);
    recorder_.AddBase("surface", &surface_, sizeof surface_);
  }
  SurfaceHandle dst_{};
  SurfaceHandle src_{};
  LockInfo surface_{};
};

TEST_F(SurfaceBlitTest, BltClippedCutsTheSourceToTheBound) {
  const RECT bound{100, 50, 300, 200};
  const RECT source{10, 20, 60, 50};  // 50 x 30
  const struct {
    const char* name;
    std::int32_t x;
    std::int32_t y;
    bool drawn;
    std::int32_t toX;
    std::int32_t toY;
    RECT cut;
  } cases[] = {
      {"inside", 120, 60, true, 120, 60, {10, 20, 60, 50}},
      {"5 left of the bound", 95, 60, true, 100, 60, {15, 20, 60, 50}},
      {"above", 120, 40, true, 120, 50, {10, 30, 60, 50}},
      {"past the right", 280, 60, true, 280, 60, {10, 20, 30, 50}},
      {"past the bottom", 120, 190, true, 120, 190, {10, 20, 60, 30}},
      {"past every side", 95, 45, true, 100, 50, {15, 25, 60, 50}},
      {"left of it", 40, 60, false, 0, 0, {}},
      {"right of it", 300, 60, false, 0, 0, {}},
      {"below it", 120, 200, false, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.Clear();
    BltClipped(&dst_, c.x, c.y, &src_, &source, &bound);
    BltThruClipped(&dst_, c.x, c.y, &src_, &source, &bound, 0xF81F);
    if (!c.drawn) {
      EXPECT_TRUE(recorder_.Calls().empty());
      continue;
    }
    const auto cut = Rect(c.cut.left, c.cut.top, c.cut.right, c.cut.bottom);
    EXPECT_EQ(
        recorder_.Calls(),
        std::vector<RecordedCall>(
            {{"Blt", {Ptr("dst"), Int(c.toX), Int(c.toY), Ptr("src"), cut}},
             {"BltThru", {Ptr("dst"), Int(c.toX), Int(c.toY), Ptr("src"), cut, Int(0xF81F)}}}));
  }
}

TEST_F(SurfaceBlitTest, DrawFrameRectDrawsFourOpaqueLinesThroughTheClip) {
  const RECT rect{10, 20, 110, 70};
  const RECT clip{0, 0, 100, 60};
  DrawFrameRect(&surface_, &rect, 0x1111, 0x2222, &clip);
  const auto line = [&](int x1, int y1, int x2, int y2, int colour) {
    return RecordedCall{"DrawLine",
                        {Ptr("surface"), Int(x1), Int(y1), Int(x2), Int(y2), Int(colour), Int(32),
                         Rect(0, 0, 100, 60)}};
  };
  EXPECT_EQ(
      recorder_.Calls(),
      std::vector<RecordedCall>({line(10, 20, 10, 70, 0x2222), line(10, 20, 110, 20, 0x1111),
                                 line(109, 20, 109, 70, 0x1111), line(10, 69, 110, 69, 0x2222)}));
}

}  // namespace
}  // namespace graphicstest
