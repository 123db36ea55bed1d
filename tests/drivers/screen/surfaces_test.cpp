/*
 * Checks the driver's surface calls, from creating and locking to blits, stretches, fills, fades
 * and restoring, against images worked out in plain loops, once per pixel layout. Tests make
 * patterned surfaces with Canvas, change them with Write and take their contents back with Read.
 * Write and Read lock the surface themselves, so a test must release its own lock before calling
 * them. Refused calls are checked by reading the surfaces again and finding them unchanged. The
 * screen's handle and surface counters show whether anything was left behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "drivers/screen/shared/surface_store.h"
#include "tests/drivers/screen/screen_test_support.h"

namespace {

using screentest::FillCanary;
using screentest::ReadPixels;

template <class Layout>
class ScreenSurfaces : public screentest::OpenScreen<Layout> {
 protected:
  // An owning surface filled with a canary pattern.
  SurfaceHandle* Canvas(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    SurfaceHandle* handle = this->driver_.CreateScreen(this->screen_, width, height, false);
    // A fatal ASSERT can only be used in a function returning void, so this helper, which returns
    // the handle, records the failure with EXPECT.
    EXPECT_NE(handle, nullptr);
    Write(handle, [&](std::uint16_t* pixels, std::size_t n) { FillCanary(pixels, n, seed); });
    return handle;
  }
  // Rewrites every pixel through a lock (pitch = width for created surfaces).
  void Write(SurfaceHandle* handle, const std::function<void(std::uint16_t*, std::size_t)>& fill) {
    LockInfo lock{};
    // On a refused lock the assertion returns before `fill` could write through the null bits.
    ASSERT_TRUE(this->driver_.Lock(handle, &lock));
    fill(lock.bits, static_cast<std::size_t>(lock.pitch) * lock.height);
    this->driver_.Unlock(&lock);
  }
  std::vector<std::uint16_t> Read(SurfaceHandle* handle) {
    LockInfo lock{};
    EXPECT_TRUE(this->driver_.Lock(handle, &lock));
    // The pixels are copied out before the unlock, so the result is a snapshot that later drawing
    // does not change. Tests rely on this for their before and after images.
    std::vector<std::uint16_t> pixels = ReadPixels(lock);
    this->driver_.Unlock(&lock);
    return pixels;
  }
};
TYPED_TEST_SUITE(ScreenSurfaces, screentest::Layouts, screentest::LayoutNames);

TYPED_TEST(ScreenSurfaces, HandlesAreNewAtEveryCallAndOnlyOwningOnesFreeTheirSurface) {
  ScreenDriver& d = this->driver_;
  SurfaceHandle* first = d.GetBack(this->screen_);
  SurfaceHandle* second = d.GetBack(this->screen_);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  // The two handles differ but name the same surface, and owned = 0 marks them as borrowers of it.
  EXPECT_EQ(first->surface, second->surface);
  EXPECT_EQ(first->owned, 0u);
  d.FreeScreen(first);
  LockInfo lock{};
  // The second handle must still lock after the first is freed, as freeing a borrowing handle
  // leaves the surface alone.
  EXPECT_TRUE(d.Lock(second, &lock));
  EXPECT_TRUE(d.Unlock(&lock));
  d.FreeScreen(second);
  // With both handles gone, a new one still finds a back buffer that can be locked.
  SurfaceHandle* again = d.GetBack(this->screen_);
  EXPECT_TRUE(d.Lock(again, &lock));
  EXPECT_TRUE(d.Unlock(&lock));
  d.FreeScreen(again);
  d.FreeScreen(nullptr);
  EXPECT_EQ(this->screen_->liveHandles, 0);
  // The two surfaces still counted belong to the open screen itself; the test created none.
  EXPECT_EQ(this->screen_->liveSurfaces, 2);
}

TYPED_TEST(ScreenSurfaces, LockReportsTheSurface) {
  ScreenDriver& d = this->driver_;
  struct Case {
    SurfaceHandle* handle;
    std::uint32_t width, height;
  };
  const Case cases[] = {{d.GetBack(this->screen_), 640, 480},
                        {d.GetFront(this->screen_), 640, 480},
                        {d.CreateScreen(this->screen_, 528, 336, true), 528, 336}};
  for (const Case& c : cases) {
    ASSERT_NE(c.handle, nullptr);
    LockInfo lock{};
    ASSERT_TRUE(d.Lock(c.handle, &lock));
    EXPECT_EQ(lock.handle, c.handle);
    EXPECT_EQ(lock.width, c.width);
    EXPECT_EQ(lock.height, c.height);
    // The pitch counts 16-bit pixels, not bytes: a row of 640 pixels reports 640, not 1280.
    EXPECT_EQ(lock.pitch, c.width);
    EXPECT_NE(lock.bits, nullptr);
    // A second lock of a locked surface is refused at once and leaves `out` alone.
    LockInfo second;
    // Both structures are filled with the same bytes, padding included, so memcmp can compare them
    // whole and notice a write to any field.
    std::memset(&second, 0xA5, sizeof(second));
    LockInfo untouched;
    std::memset(&untouched, 0xA5, sizeof(untouched));
    EXPECT_FALSE(d.Lock(c.handle, &second));
    EXPECT_EQ(std::memcmp(&second, &untouched, sizeof(second)), 0);
    EXPECT_TRUE(d.Unlock(&lock));
    // The first Unlock ended the lock, so using the same LockInfo again is refused.
    EXPECT_FALSE(d.Unlock(&lock));
    d.FreeScreen(c.handle);
  }
  EXPECT_EQ(d.CreateScreen(this->screen_, 0, 10, true), nullptr);
  EXPECT_EQ(d.CreateScreen(this->screen_, 10, 0, false), nullptr);
  // Makes the next surface allocation fail. The 16 x 16 request would otherwise be valid, and the
  // counters below show that the failed call leaves neither a surface nor a handle.
  screen::FailSurfaceAllocation(1);
  EXPECT_EQ(d.CreateScreen(this->screen_, 16, 16, false), nullptr);
  EXPECT_EQ(this->screen_->liveSurfaces, 2);
  EXPECT_EQ(this->screen_->liveHandles, 0);
}

TYPED_TEST(ScreenSurfaces, BlitsRefuseWhatDoesNotFit) {
  ScreenDriver& d = this->driver_;
  SurfaceHandle* src = this->Canvas(32, 16, 1);
  SurfaceHandle* dst = this->Canvas(24, 12, 2);
  const std::vector<std::uint16_t> srcBefore = this->Read(src);
  const std::vector<std::uint16_t> dstBefore = this->Read(dst);
  struct Case {
    const char* name;
    RECT rect;
    std::int32_t x, y;
    SurfaceHandle* locked;
  };
  // Each row breaks one rule and keeps the others. The target is 24 x 12: 8 columns from x = 17
  // end at 25, one too far, and 4 rows from y = 9 end at 13, again one too far. The source is 32
  // wide, so a right edge of 36 lies outside.
  const Case cases[] = {
      {"source partly outside", {28, 0, 36, 8}, 0, 0, nullptr},
      {"source above the top", {0, -1, 8, 4}, 0, 0, nullptr},
      {"empty", {4, 4, 4, 8}, 0, 0, nullptr},
      {"right < left", {8, 0, 4, 4}, 0, 0, nullptr},
      {"overhangs the right edge", {0, 0, 8, 4}, 17, 0, nullptr},
      {"overhangs the bottom", {0, 0, 8, 4}, 0, 9, nullptr},
      {"x negative", {0, 0, 8, 4}, -1, 0, nullptr},
      {"y negative", {0, 0, 8, 4}, 0, -1, nullptr},
      {"locked source", {0, 0, 8, 4}, 0, 0, src},
      {"locked destination", {0, 0, 8, 4}, 0, 0, dst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LockInfo lock{};
    if (c.locked != nullptr) {
      ASSERT_TRUE(d.Lock(c.locked, &lock));
    }
    EXPECT_FALSE(d.Blt(dst, c.x, c.y, src, &c.rect));
    EXPECT_FALSE(d.BltThru(dst, c.x, c.y, src, &c.rect, 0));
    // The lock has to go before the reads below, since Read could not lock the surface otherwise.
    if (c.locked != nullptr) d.Unlock(&lock);
    // A refusal must come before the first pixel is copied; a clipped or partial copy would show
    // up in these comparisons.
    EXPECT_EQ(this->Read(src), srcBefore);
    EXPECT_EQ(this->Read(dst), dstBefore);
  }
  d.FreeScreen(src);
  d.FreeScreen(dst);
}

TYPED_TEST(ScreenSurfaces, BltCopiesAndFitsExactlyAtTheCorner) {
  ScreenDriver& d = this->driver_;
  SurfaceHandle* src = this->Canvas(32, 16, 1);
  SurfaceHandle* dst = this->Canvas(24, 12, 2);
  const std::vector<std::uint16_t> from = this->Read(src);
  std::vector<std::uint16_t> expected = this->Read(dst);
  const RECT rect{5, 3, 13, 7};  // 8 x 4, to (16, 8): the bottom-right corner
  for (int y = 0; y < 4; ++y) {
    // The first pixel goes from index 3 * 32 + 5 = 101 to 8 * 24 + 16 = 208, and the last one
    // reaches 11 * 24 + 23 = 287, the final pixel of the target.
    for (int x = 0; x < 8; ++x) expected[(8 + y) * 24 + 16 + x] = from[(3 + y) * 32 + 5 + x];
  }
  EXPECT_TRUE(d.Blt(dst, 16, 8, src, &rect));
  EXPECT_EQ(this->Read(dst), expected);
  d.FreeScreen(src);
  d.FreeScreen(dst);
}

TYPED_TEST(ScreenSurfaces, OverlappingCopyWithinOneSurfaceReadsTheUnchangedSource) {
  ScreenDriver& d = this->driver_;
  struct Case {
    RECT rect;
    std::int32_t x, y;
  };
  // The moves go down and right, up and left, and down and left, so one fixed copy order cannot
  // serve them all. In the first, pixel (0, 0) lands on (3, 2), which is itself a source pixel for
  // (6, 4); a plain top-down copy would read it after it was overwritten.
  const Case cases[] = {{{0, 0, 20, 10}, 3, 2}, {{3, 2, 23, 12}, 0, 0}, {{2, 0, 22, 10}, 0, 1}};
  for (const bool keyed : {false, true}) {
    for (const Case& c : cases) {
      SurfaceHandle* canvas = this->Canvas(24, 12, 5);
      const std::vector<std::uint16_t> before = this->Read(canvas);
      std::vector<std::uint16_t> expected = before;
      // The key is the pixel at (0, 0). The first rectangle contains that position, so at least
      // one pixel there is skipped.
      const std::uint16_t key = before[0];
      for (int y = c.rect.top; y < c.rect.bottom; ++y) {
        for (int x = c.rect.left; x < c.rect.right; ++x) {
          // Reading from `before` and never from `expected` is what makes this the result for an
          // unchanged source.
          const std::uint16_t pixel = before[y * 24 + x];
          if (!keyed || pixel != key) {
            expected[(c.y + y - c.rect.top) * 24 + c.x + x - c.rect.left] = pixel;
          }
        }
      }
      if (keyed) {
        EXPECT_TRUE(d.BltThru(canvas, c.x, c.y, canvas, &c.rect, key));
      } else {
        EXPECT_TRUE(d.Blt(canvas, c.x, c.y, canvas, &c.rect));
      }
      EXPECT_EQ(this->Read(canvas), expected) << keyed << " " << c.x << "," << c.y;
      d.FreeScreen(canvas);
    }
  }
}

TYPED_TEST(ScreenSurfaces, BltThruKeepsTheDestinationUnderKeyPixels) {
  ScreenDriver& d = this->driver_;
  SurfaceHandle* src = this->Canvas(4, 1, 0);
  SurfaceHandle* dst = this->Canvas(4, 1, 0);
  this->Write(src, [](std::uint16_t* p, std::size_t) {
    const std::uint16_t row[] = {0x1234, 0xF81F, 0x0001, 0xF81F};
    std::memcpy(p, row, sizeof(row));
  });
  this->Write(dst, [](std::uint16_t* p, std::size_t n) { std::fill(p, p + n, 0x5555); });
  const RECT rect{0, 0, 4, 1};
  // Only the low 16 bits of the key count.
  EXPECT_TRUE(d.BltThru(dst, 0, 0, src, &rect, 0xABCDF81F));
  // The key's low half is 0xF81F, so columns 1 and 3 keep 0x5555. Compared as a 32-bit value, the
  // key would match no pixel and both would be overwritten.
  EXPECT_EQ(this->Read(dst), (std::vector<std::uint16_t>{0x1234, 0x5555, 0x0001, 0x5555}));
  d.FreeScreen(src);
  d.FreeScreen(dst);
}

TYPED_TEST(ScreenSurfaces, BltStretchScalesNearest) {
  ScreenDriver& d = this->driver_;
  SurfaceHandle* small = this->Canvas(4, 3, 8);
  SurfaceHandle* large = this->Canvas(8, 6, 9);
  const std::vector<std::uint16_t> smallPixels = this->Read(small);
  const RECT smallRect{0, 0, 4, 3};
  const RECT largeRect{0, 0, 8, 6};
  EXPECT_EQ(d.BltStretch(large, &largeRect, small, &smallRect), kScreenOk);
  const std::vector<std::uint16_t> doubled = this->Read(large);
  for (int y = 0; y < 6; ++y) {
    // Each source pixel becomes a 2 x 2 block: target (5, 3) takes source (2, 1), at index 3 / 2 *
    // 4 + 5 / 2 = 6. The division by 2 must come before the multiplication by the row width.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(doubled[y * 8 + x], smallPixels[y / 2 * 4 + x / 2]);
  }
  // A new pattern is needed before halving. The doubled image has four equal pixels in each block,
  // so a wrong choice among them would go unnoticed.
  this->Write(large, [](std::uint16_t* p, std::size_t n) { FillCanary(p, n, 11); });
  const std::vector<std::uint16_t> largePixels = this->Read(large);
  EXPECT_EQ(d.BltStretch(small, &smallRect, large, &largeRect), kScreenOk);
  const std::vector<std::uint16_t> halved = this->Read(small);
  for (int y = 0; y < 3; ++y) {
    // Halving takes the top-left pixel of each 2 x 2 block and does not average: target (3, 2)
    // reads source (6, 4).
    for (int x = 0; x < 4; ++x) EXPECT_EQ(halved[y * 4 + x], largePixels[y * 2 * 8 + x * 2]);
  }
  // Width 0 with height 2: one empty side is enough for a refusal, whether the rectangle is the
  // source or the target.
  const RECT zero{2, 2, 2, 4};
  EXPECT_EQ(d.BltStretch(large, &largeRect, small, &zero), kScreenFailed);
  EXPECT_EQ(d.BltStretch(large, &zero, small, &smallRect), kScreenFailed);
  EXPECT_EQ(this->Read(large), largePixels);
  d.FreeScreen(small);
  d.FreeScreen(large);
}

// Ratios that are no whole number each way, and rows of the same width: target pixel (x, y)
// takes source pixel (x * sw / dw, y * sh / dh) of the source rectangle, rounded down.
TYPED_TEST(ScreenSurfaces, BltStretchSamplesUnevenRatios) {
  ScreenDriver& d = this->driver_;
  struct Case {
    RECT from, to;
  };
  // The sizes go from 5 x 3 to 7 x 4, 13 x 7 to 5 x 3, 7 x 2 to 16 x 9, 5 x 3 to 5 x 7 and 16 x 8
  // to itself. The last two keep the row width, and the last is a plain copy.
  const Case cases[] = {{{1, 2, 6, 5}, {2, 1, 9, 5}},
                        {{0, 0, 13, 7}, {3, 3, 8, 6}},
                        {{2, 1, 9, 3}, {0, 0, 16, 9}},
                        {{1, 2, 6, 5}, {4, 1, 9, 8}},
                        {{0, 1, 16, 9}, {0, 0, 16, 8}}};
  for (const Case& c : cases) {
    SurfaceHandle* src = this->Canvas(16, 9, 4);
    SurfaceHandle* dst = this->Canvas(16, 9, 5);
    const std::vector<std::uint16_t> in = this->Read(src);
    std::vector<std::uint16_t> expected = this->Read(dst);
    const std::int32_t sw = c.from.right - c.from.left, sh = c.from.bottom - c.from.top;
    const std::int32_t dw = c.to.right - c.to.left, dh = c.to.bottom - c.to.top;
    for (std::int32_t y = 0; y < dh; ++y) {
      for (std::int32_t x = 0; x < dw; ++x) {
        // Multiplying before dividing keeps the fraction until the end. In the first case offset
        // (6, 3) gives 6 * 5 / 7 = 4 and 3 * 3 / 4 = 2, the last pixel of the 5 x 3 source; 5 / 7
        // worked out first would be 0.
        expected[(c.to.top + y) * 16 + c.to.left + x] =
            in[(c.from.top + y * sh / dh) * 16 + c.from.left + x * sw / dw];
      }
    }
    EXPECT_EQ(d.BltStretch(dst, &c.to, src, &c.from), kScreenOk);
    EXPECT_EQ(this->Read(dst), expected) << sw << "x" << sh << " to " << dw << "x" << dh;
    d.FreeScreen(src);
    d.FreeScreen(dst);
  }
}

TYPED_TEST(ScreenSurfaces, FillScreenFillsTheRectangleOrAll) {
  ScreenDriver& d = this->driver_;
  SurfaceHandle* canvas = this->Canvas(8, 4, 3);
  // A null rectangle means the whole surface, and only the low 16 bits of the colour are stored,
  // here 0xF00F.
  EXPECT_TRUE(d.FillScreen(canvas, 0x0001F00F, nullptr));
  EXPECT_EQ(this->Read(canvas), std::vector<std::uint16_t>(32, 0xF00F));
  // Right and bottom are exclusive, so this covers columns 2 to 4 and rows 1 to 2, six pixels.
  const RECT inner{2, 1, 5, 3};
  EXPECT_TRUE(d.FillScreen(canvas, 0, &inner));
  const std::vector<std::uint16_t> pixels = this->Read(canvas);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      EXPECT_EQ(pixels[y * 8 + x], inside ? 0 : 0xF00F) << x << "," << y;
    }
  }
  // The right edge 9 passes the width of 8. The fill is refused as a whole and not clipped to
  // columns 4 to 7.
  const RECT outside{4, 2, 9, 3};
  EXPECT_FALSE(d.FillScreen(canvas, 0x1111, &outside));
  EXPECT_EQ(this->Read(canvas), pixels);
  d.FreeScreen(canvas);
}

TYPED_TEST(ScreenSurfaces, FadeScreenScalesThePackedImage) {
  const bool is565 = std::is_same_v<TypeParam, screen::Rgb565>;
  ScreenDriver& d = this->driver_;
  // White, mid grey and green as converted pixels have them, and a green with every bit set.
  const std::uint16_t white = is565 ? 0xFFDF : 0x7FFF;
  const std::uint16_t grey = is565 ? 0x8410 : 0x4210;
  const std::uint16_t green = is565 ? 0x07C0 : 0x03E0;
  const std::uint16_t fullGreen = is565 ? 0x07E0 : 0x03E0;
  // Each 32-bit word carries two pixels, the left one in the low half.
  const std::uint32_t image[] = {std::uint32_t{white} | std::uint32_t{grey} << 16,
                                 std::uint32_t{green} | std::uint32_t{fullGreen} << 16};
  struct Case {
    std::uint32_t level;
    std::vector<std::uint16_t> row;
  };
  // Level 32 keeps the brightness, 16 halves it and 0 gives black. Green is scaled by its upper
  // five bits even in RGB565: white holds 31 there, 31 * 16 / 32 rounds down to 15, and the
  // six-bit field becomes 30, as in 0x7BCF. This is also why 0x07E0 comes out as 0x07C0 at level
  // 32.
  const Case cases[] = {
      {32, {white, grey, green, green}},
      {16, is565 ? std::vector<std::uint16_t>{0x7BCF, 0x4208, 0x03C0, 0x03C0}
                 : std::vector<std::uint16_t>{0x3DEF, 0x2108, 0x01E0, 0x01E0}},
      {0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SurfaceHandle* canvas = this->Canvas(4, 1, 4);
    EXPECT_TRUE(d.FadeScreen(canvas, image, c.level));
    EXPECT_EQ(this->Read(canvas), c.row) << c.level;
    d.FreeScreen(canvas);
  }
  // An odd width leaves the last column of every row.
  SurfaceHandle* odd = this->Canvas(5, 2, 6);
  const std::vector<std::uint16_t> before = this->Read(odd);
  // Five columns hold two whole words, so two rows take four words. Black stays black at full
  // level, which makes the written columns easy to tell from the untouched fifth.
  const std::uint32_t twoRows[] = {0, 0, 0, 0};
  EXPECT_TRUE(d.FadeScreen(odd, twoRows, 32));
  const std::vector<std::uint16_t> after = this->Read(odd);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(after[y * 5 + x], 0);
    EXPECT_EQ(after[y * 5 + 4], before[y * 5 + 4]);
  }
  d.FreeScreen(odd);
}

TYPED_TEST(ScreenSurfaces, NoDeviceContextIsLent) {
  ScreenDriver& d = this->driver_;
  SurfaceHandle* back = d.GetBack(this->screen_);
  // The non-null start value shows that GetGDI itself sets dc to null, though it returns false.
  GdiInfo gdi{nullptr, reinterpret_cast<void*>(1)};
  EXPECT_FALSE(d.GetGDI(back, &gdi));
  EXPECT_EQ(gdi.handle, back);
  EXPECT_EQ(gdi.dc, nullptr);
  EXPECT_FALSE(d.ReleaseGDI(&gdi));
  d.FreeScreen(back);
}

TYPED_TEST(ScreenSurfaces, LostSurfacesComeBackBlankAfterRestore) {
  ScreenDriver& d = this->driver_;
  SurfaceHandle* handles[] = {d.GetFront(this->screen_), d.GetBack(this->screen_),
                              this->Canvas(16, 8, 12)};
  // The answer is true while a surface is intact and turns false after the display change until
  // Restore has run, so read it as "still usable".
  for (SurfaceHandle* handle : handles) EXPECT_TRUE(d.IsSurfaceLost(handle));
  // The back buffer gets a pattern so that the zeros found after Restore are a real change.
  this->FillBack(3);
  screen::SimulateDisplayChange(this->screen_);
  for (SurfaceHandle* handle : handles) {
    // Each handle still reports the loss when its turn comes, so restoring one surface does not
    // restore the others.
    EXPECT_FALSE(d.IsSurfaceLost(handle));
    EXPECT_EQ(d.Restore(handle), kScreenOk);
    const std::vector<std::uint16_t> pixels = this->Read(handle);
    EXPECT_EQ(pixels, std::vector<std::uint16_t>(pixels.size(), 0));
    EXPECT_TRUE(d.IsSurfaceLost(handle));
    d.FreeScreen(handle);
  }
  EXPECT_EQ(d.Restore(nullptr), kScreenOk);
}

}  // namespace
