// The primitive entry points without a 3-D device, and the render states a list asks for.

#include "drivers/screen/shared/primitive_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "drivers/screen/screen_record.h"
#include "tests/drivers/screen/screen_test_support.h"

namespace {

using screen::RenderState;

template <class Layout>
class NoDevice : public screentest::OpenScreen<Layout> {};
TYPED_TEST_SUITE(NoDevice, screentest::Layouts, screentest::LayoutNames);

// BeginScene, EndScene and DrawPrimitives take their no-3-D branches: nothing is drawn, no
// scene opens, and DrawPrimitives answers 0.
TYPED_TEST(NoDevice, SceneEntriesDoNothing) {
  ScreenDriver& d = this->driver_;
  ScreenRecord* screen = this->screen_;
  // Stops the test if 3-D is on, since the checks below would then run against the other branches.
  ASSERT_FALSE(d.GetEnable3D(screen));
  const RECT view{0, 0, 640, 480};
  d.SetViewPort(screen, &view);
  this->FillBack(11);
  const std::vector<std::uint16_t> before = this->Pixels();
  // A large opaque white triangle inside the view port, so that drawing it by mistake would show
  // up in the pixel comparison.
  D3DTLVERTEX vertices[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                             {300, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                             {0, 300, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
  const PrimitiveList list{0, 1, 1, 0, 3, 0, 2, 1, vertices, nullptr};
  d.BeginScene(screen);
  EXPECT_FALSE(screen->inScene);
  EXPECT_EQ(d.DrawPrimitives(screen, &list), 0);
  EXPECT_FALSE(screen->inScene);
  d.EndScene(screen);
  EXPECT_FALSE(screen->inScene);
  EXPECT_EQ(this->Pixels(), before);
}

// Builds a list in which only the flags, blend pair and texture index vary. The fixed 2 and 3 come
// back as the values of states 9 and 22. The vertex pointer is null, so computing the states must
// not read vertices.
PrimitiveList Blending(std::uint32_t flags, std::int32_t src, std::int32_t dst,
                       std::intptr_t texture = -1) {
  return PrimitiveList{flags, 2, 3, texture, 3, 0, src, dst, nullptr, nullptr};
}

// Order matters as well as content, because the tests below pick states by position. Here flags of
// 2 give filter 2, texture 2 finds handle 303, and the pair 7, 8 passes through with blending on.
// Slot 0 holds a different handle, so a lookup that ignored the index would be noticed.
TEST(PrimitiveState, ListsTranslateIntoNineStatesInOrder) {
  ScreenRecord record;
  record.textureHandles[0] = 101;
  record.textureHandles[2] = 303;
  const auto states = screen::ComputePrimitiveState(record, Blending(2, 7, 8, 2));
  const std::vector<RenderState> expected = {{9, 2},  {22, 3}, {1, 303}, {27, 1}, {21, 4},
                                             {19, 7}, {20, 8}, {17, 2},  {18, 2}};
  EXPECT_EQ(std::vector<RenderState>(states.begin(), states.end()), expected);
}

// The rules overlap, so the first that fits decides. The pair 2, 2 stays as it is even with flag 0
// set, while 5, 2 with the same flag turns into 5, 6. Without the flag, 2, 1 switches blending off
// and 3, 4 is used unchanged.
TEST(PrimitiveState, BlendRowsFollowTheirOrder) {
  const ScreenRecord record;
  const struct {
    const char* name;
    PrimitiveList list;
    std::uint32_t enable, mapBlend, src, dst;
  } cases[] = {
      {"additive wins over flag 0", Blending(1, 2, 2), 1, 2, 2, 2},
      {"flag 0 replaces any pair", Blending(1, 5, 2), 1, 4, 5, 6},
      {"one, zero is opaque", Blending(0, 2, 1), 0, 2, 2, 1},
      {"other pairs pass through", Blending(0, 3, 4), 1, 4, 3, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = screen::ComputePrimitiveState(record, c.list);
    EXPECT_EQ(s[3], (RenderState{27, c.enable}));
    EXPECT_EQ(s[4], (RenderState{21, c.mapBlend}));
    EXPECT_EQ(s[5], (RenderState{19, c.src}));
    EXPECT_EQ(s[6], (RenderState{20, c.dst}));
  }
}

// Slots 0 to 3 hold handles 10 to 13, so index 2 gives 12; the indices -1, 4 and 7 give handle 0.
// The filter depends on flag value 2 alone: flags of 3 select filter 2 too, and so does index 4,
// which has no handle. Both filter states receive the same value.
TEST(PrimitiveState, TextureIndicesAndFilters) {
  ScreenRecord record;
  for (int i = 0; i < 4; ++i) record.textureHandles[i] = 10u + static_cast<std::uint32_t>(i);
  const struct {
    std::intptr_t texture;
    std::uint32_t flags;
    std::uint32_t handle, filter;
  } cases[] = {{-1, 0, 0, 1}, {0, 0, 10, 1}, {2, 2, 12, 2},
               {3, 3, 13, 2}, {7, 0, 0, 1},  {4, 2, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texture);
    const auto s = screen::ComputePrimitiveState(record, Blending(c.flags, 2, 1, c.texture));
    EXPECT_EQ(s[2], (RenderState{1, c.handle}));
    EXPECT_EQ(s[7], (RenderState{17, c.filter}));
    EXPECT_EQ(s[8], (RenderState{18, c.filter}));
  }
}

}  // namespace
