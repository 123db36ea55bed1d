// The pulsing highlight frame: its list against the recording table, and its pixels through
// the in-process lines.

#include "game/core/graphics/highlight_rect.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/support/line_model.h"
#include "tests/support/pixel_model.h"

namespace graphicstest {
namespace {

using qrvtest::RecordedList;

// These tests check the pulsing frame that DrawHighlightRect draws round a rectangle. The
// recording tests run it against a recorder and read back the one vertex list it hands over,
// covering geometry, fixed vertex fields and clock-driven ring alphas. The pixel test then
// captures the list once, lets the line model draw it over a copy of the back surface, and
// compares that with what the real driver draws from the same call. Both halves set the clock
// through the game double, because the alphas depend on it.
class HighlightRectTest : public RecordingTest {
 protected:
  HighlightRectTest() { recorder_.AddBase("screen", &record_, 1); }

  // The one list DrawHighlightRect hands over.
  RecordedList Draw(const RECT& rect, std::uint32_t colour) {
    // Clearing first makes Lists()[0] belong to this call, so Draw can be called repeatedly in one
    // test.
    recorder_.Clear();
    DrawHighlightRect(&rect, colour);
    EXPECT_EQ(recorder_.Lists().size(), 1u);
    return recorder_.Lists().empty() ? RecordedList{} : recorder_.Lists()[0];
  }

  // The alpha byte of each ring.
  static std::array<std::uint32_t, 5> RingAlphas(const RecordedList& list) {
    // A ring is four lines of two vertices, so ring k starts at vertex 8 * k, and the list must
    // reach at least vertex 32. Only the first vertex of a ring is sampled.
    std::array<std::uint32_t, 5> alphas{};
    for (int k = 0; k < 5; ++k) alphas[k] = list.vertices[8 * k].color >> 24;
    return alphas;
  }

  char record_ = 0;
  GraphicsGameDouble game_;
};

TEST_F(HighlightRectTest, HandsFiveRingsOfFourLinesToDrawLines) {
  // The handle is used purely as an address, which the recorder reports as "screen" because the
  // constructor registered it.
  ScreenHandles.screen = reinterpret_cast<ScreenRecord*>(&record_);
  void* top = ArenaTop();
  const RecordedList list = Draw(RECT{100, 50, 140, 70}, 0x12345678);
  // Whatever the call takes at the top of the arena must be given back before it returns.
  EXPECT_EQ(ArenaTop(), top);
  ASSERT_EQ(recorder_.Calls().size(), 1u);
  const qrvtest::RecordedCall& call = recorder_.Calls()[0];
  EXPECT_EQ(call.name, "DrawLines");
  EXPECT_EQ(call.args[0], qrvtest::Ptr("screen"));
  EXPECT_EQ(call.args[2], qrvtest::Int(0));  // the software form
  const PrimitiveList& head = list.head;
  EXPECT_EQ(head.flags, 0u);
  EXPECT_EQ(head.shadeMode, 1);
  EXPECT_EQ(head.cullMode, 1);
  EXPECT_EQ(head.texture, -1);
  // Five rings of four lines with two vertices each make 40. With no index list, the vertices pair
  // up in order.
  EXPECT_EQ(head.vertexCount, 40);
  EXPECT_EQ(head.indices, nullptr);
  EXPECT_EQ(head.srcBlend, 5);
  EXPECT_EQ(head.destBlend, 6);
  ASSERT_EQ(list.vertices.size(), 40u);
  std::vector<std::array<int, 4>> segments;
  for (int i = 0; i < 40; i += 2) {
    const D3DTLVERTEX& a = list.vertices[i];
    const D3DTLVERTEX& b = list.vertices[i + 1];
    segments.push_back({static_cast<int>(a.sx), static_cast<int>(a.sy), static_cast<int>(b.sx),
                        static_cast<int>(b.sy)});
    for (const D3DTLVERTEX* v : {&a, &b}) {
      EXPECT_EQ(v->sz, 1280.0f);
      EXPECT_EQ(v->rhw, 1.0f);
      EXPECT_EQ(v->specular, 0u);
      EXPECT_EQ(v->tu, 0.0f);
      EXPECT_EQ(v->tv, 0.0f);
      // Only the low 24 bits of the caller's colour are compared, because the top byte carries the
      // ring's alpha.
      EXPECT_EQ(v->color & 0xFFFFFF, 0x345678u);
    }
  }
  std::vector<std::array<int, 4>> expected;
  for (int k = 0; k < 5; ++k) {
    // For the rect 100, 50, 140, 70, ring 0 is 98, 48, 141, 71 and ring 4 is 102, 52, 137, 67.
    // Ring 2 lies on the rect's own outermost pixels, 100, 50, 139, 69, since right and bottom are
    // exclusive.
    const int l = 98 + k, t = 48 + k, r = 141 - k, b = 71 - k;
    expected.push_back({l, t, r, t});
    // The right side alone runs one pixel further, to b + 1.
    expected.push_back({r, t, r, b + 1});
    expected.push_back({r, b, l, b});
    expected.push_back({l, b, l, t});
  }
  EXPECT_EQ(segments, expected);
}

TEST_F(HighlightRectTest, RingAlphasFollowTheClock) {
  using A = std::array<std::uint32_t, 5>;
  const struct {
    std::uint32_t c;
    A alphas;
  } cases[] = {
      {0, A{0, 32, 96, 32, 0}},        // d 255
      {15, A{60, 122, 246, 122, 60}},  // d 16
      {16, A{64, 128, 255, 128, 64}},  // d 0
      {255, A{1, 33, 98, 33, 1}},      // d 253
      {256 + 16, A{64, 128, 255, 128, 64}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.c);
    // The added 63 puts the counter on the last tick of its step: 64 * 15 + 63 = 1023 must still
    // count as step 15. The last case, step 272, must give the same alphas as step 16.
    game_.frameCounterA = 64 * c.c + 63;
    EXPECT_EQ(RingAlphas(Draw(RECT{10, 10, 20, 20}, 0xFFFFFF)), c.alphas);
  }
}

// Through the real lines, the frame is what the line model draws of the same 20 lines.
template <class Layout>
class HighlightPixels : public LayoutTest<Layout> {
 protected:
  GraphicsGameDouble game_;
};
TYPED_TEST_SUITE(HighlightPixels, Layouts, LayoutNames);

TYPED_TEST(HighlightPixels, MatchTheLineModel) {
  const RECT view{16, 16, 528, 336};
  ScreenTable.SetViewPort(ScreenHandles.screen, &view);
  // The clock stays fixed for both draws below, so they get the same alphas.
  this->game_.frameCounterA = 64 * 40;
  LockInfo lock{};
  ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.back, &lock));
  for (std::uint32_t y = 0; y < lock.height; ++y) {
    for (std::uint32_t x = 0; x < lock.width; ++x) {
      // A background that changes from pixel to pixel makes a wrong blend or a misplaced pixel
      // show up.
      lock.bits[y * lock.pitch + x] = static_cast<std::uint16_t>((x * 7 + y * 1031) & 0x7FFF);
    }
  }
  // The copy spans the whole pitch, so a write beyond the visible width is compared too.
  std::vector<std::uint16_t> expected(lock.bits, lock.bits + lock.pitch * lock.height);
  ScreenTable.Unlock(&lock);

  // The same list, recorded once.
  qrvtest::RecordingScreen recorder;
  const ScreenDriver real = ScreenTable;
  ScreenTable = recorder.Table();
  // The ring tops lie at y 13 to 17 and the view starts at 16, so the first three top lines fall
  // outside and their sides are cut.
  const RECT rect{20, 15, 120, 60};  // its outer rings cross the view's edges
  DrawHighlightRect(&rect, 0xC08040);
  // The real table goes back before the assertion, since a failed ASSERT returns at once and would
  // leave the recorder installed.
  ScreenTable = real;
  ASSERT_EQ(recorder.Lists().size(), 1u);
  PrimitiveList list = recorder.Lists()[0].head;
  std::vector<D3DTLVERTEX> vertices = recorder.Lists()[0].vertices;
  // The recorded head still holds the pointer from the call, so it is aimed at the copied
  // vertices.
  list.vertices = vertices.data();
  pixel_model::DrawLineList(TestFixture::kLayout,
                            LockInfo{nullptr, lock.width, lock.height, lock.pitch, expected.data()},
                            list, false, view);

  // The recorded call left the back surface alone, so this draw starts from the same background as
  // the model.
  DrawHighlightRect(&rect, 0xC08040);
  ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.back, &lock));
  const std::vector<std::uint16_t> actual(lock.bits, lock.bits + lock.pitch * lock.height);
  ScreenTable.Unlock(&lock);
  EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace graphicstest
