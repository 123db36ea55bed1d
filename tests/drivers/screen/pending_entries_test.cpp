// The entry points of families not built yet: each answers with its failure value and draws
// nothing. Rows leave this table as their families are built.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "drivers/screen/screen_record.h"
#include "tests/drivers/screen/screen_test_support.h"

namespace {

template <class Layout>
class ScreenPendingEntries : public screentest::OpenScreen<Layout> {};
TYPED_TEST_SUITE(ScreenPendingEntries, screentest::Layouts, screentest::LayoutNames);

// The back buffer stays locked while the rows run, so DrawMetaballs gets a real destination and
// could leave marks if it drew. The pixel comparison waits until the lock is released.
TYPED_TEST(ScreenPendingEntries, ReturnTheirFailureValueAndDrawNothing) {
  ScreenDriver& d = this->driver_;
  ScreenRecord* screen = this->screen_;
  this->FillBack(7);
  const std::vector<std::uint16_t> before = this->Pixels();

  SurfaceHandle* back = d.GetBack(screen);
  LockInfo dst{};
  ASSERT_TRUE(d.Lock(back, &dst));
  // Arguments an implemented family would draw with.
  const RECT rect{0, 0, 64, 64};
  MetaballBall ball{10, 10, 32, 100, 0, 0, 0};
  MetaballBall* balls[1] = {&ball};
  MetaballBall* active[1] = {};
  const std::uint16_t palette[32] = {0xFFFF};
  std::uint8_t paletteMask[32];
  // A mask of ones and a non-zero first palette entry keep the arguments from being blank, which
  // could hide drawing.
  std::memset(paletteMask, 1, sizeof(paletteMask));
  const std::uint16_t spans[512] = {};
  const std::int16_t profile[256] = {};
  const MetaballParams metaballs{&dst,        &rect, balls,   1, active, palette,
                                 paletteMask, spans, profile, 0, 0};

  struct Row {
    const char* name;
    // Wide enough for a pointer, so the handle from CreateMovie, the flags and the status codes
    // fit one table; a null handle compares as 0.
    std::intptr_t expected;
    std::function<std::intptr_t()> call;
  };
  // Results are compared as integers; entries without one give 0.
  auto none = [](auto&& fn) {
    // fn is copied into the returned closure, since the parameter is gone by the time the row is
    // called. The row lambdas themselves hold references to the locals above and must not outlive
    // this test.
    return [fn]() -> std::intptr_t {
      fn();
      return 0;
    };
  };
  const Row rowTable[] = {
      {"CreateMovie", 0,
       [&] { return reinterpret_cast<std::intptr_t>(d.CreateMovie(screen, "movie.avi", false)); }},
      {"ReleaseMovie", 0, none([&] { d.ReleaseMovie(nullptr); })},
      {"StartMovie", 0, [&] { return std::intptr_t{d.StartMovie(nullptr)}; }},
      {"StopMovie", 0, [&] { return std::intptr_t{d.StopMovie(nullptr)}; }},
      {"RenderMovie", 0, [&] { return std::intptr_t{d.RenderMovie(nullptr)}; }},
      {"SetVolumeMovie", kScreenFailed,
       [&] { return std::intptr_t{d.SetVolumeMovie(nullptr, 0)}; }},
      {"DrawMetaballs", 0, none([&] { d.DrawMetaballs(metaballs); })},
  };
  // EXPECT rather than ASSERT: a wrong row is reported by name, the others still run, and the
  // unlock and release below are reached.
  for (const Row& row : rowTable) EXPECT_EQ(row.call(), row.expected) << row.name;
  d.Unlock(&dst);
  d.FreeScreen(back);

  EXPECT_EQ(this->Pixels(), before);
}

}  // namespace
