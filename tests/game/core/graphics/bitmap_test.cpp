// Bitmaps: attaching image resources and their header checks, creation, the entry each drawing
// operation calls (recording table), and the pixels of the in-process routines of both layouts.

#include "game/core/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/canary_image.h"
#include "tests/support/pixel_model.h"
#include "tests/support/pixel_random.h"
#include "tests/support/stderr_capture.h"
#include "tools/resource_writers/image_writer.h"

namespace graphicstest {
namespace {

using qrvtest::CallArg;
using qrvtest::Int;
using qrvtest::Null;
using qrvtest::Ptr;
using qrvtest::RecordedCall;
using qrvtest::Rect;

// An image resource whose pixels and alphas count up.
qrvtools::ImageResource Counting(std::int32_t width, std::int32_t height, bool withAlpha) {
  qrvtools::ImageResource image;
  image.width = width;
  image.height = height;
  for (std::int32_t i = 0; i < width * height; ++i) {
    // 0x0421 has the lowest bit of each 5-bit channel set, so the product is a grey with all three
    // channels equal to i % 32. Pixel 33 becomes 0x0421 again, and the largest value is 31 x
    // 0x0421 = 0x7FFF.
    image.pixels.push_back(static_cast<std::uint16_t>(0x0421 * (i % 32)));
    // Alphas run from 0 to 32, both ends included, where 32 is fully opaque. Their period of 33
    // differs from the 32 of the pixels, so the two planes drift apart in larger images.
    if (withAlpha) image.alpha.push_back(static_cast<std::uint8_t>(i % 33));
  }
  return image;
}

// Makes an entry of exactly total bytes: a larger total pads the header with 0x11, and a smaller
// one cuts it off, as in the 7-byte case.
Bytes Header(std::int32_t width, std::int32_t height, std::size_t total) {
  Bytes bytes = qrvtools::BuildImageHeader(width, height);
  bytes.resize(total, 0x11);
  return bytes;
}

// --- Attaching and creating ----------------------------------------------------------------

TEST(BitmapAttachTest, TheEntrySizeDecidesTheAlphaPlaneAndBadHeadersAreRefused) {
  ScreenGlobals globals;
  // A 4x3 image has 12 pixels, so 8 + 2 x 12 = 32 bytes is the least accepted, and only from 8 + 3
  // x 12 = 44 is there an alpha plane; 43 still counts as none. With both sides negative the
  // product is a plausible 12, so the sides must be checked one by one. 0x8000 x 0x8001 pixels fit
  // in 32 signed bits, but twice that, 2^31 + 2^16 bytes, does not.
  const struct {
    const char* name;
    Bytes entry;
    bool accepted;
    bool alpha;
  } cases[] = {
      {"2wh + 8", Header(4, 3, 32), true, false},
      {"3wh + 7", Header(4, 3, 43), true, false},
      {"3wh + 8", Header(4, 3, 44), true, true},
      {"more", Header(4, 3, 100), true, true},
      {"2wh + 7", Header(4, 3, 31), false, false},
      {"no header", Header(4, 3, 7), false, false},
      {"width 0", Header(0, 3, 64), false, false},
      {"width -1", Header(-1, 3, 64), false, false},
      {"height 0", Header(4, 0, 64), false, false},
      {"negative both", Header(-4, -3, 64), false, false},
      {"w x h = 2^31", Header(0x10000, 0x8000, 64), false, false},
      {"2wh wraps 32 bits", Header(0x8000, 0x8001, 64), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Attach makes the bitmap point into the bytes it is given, as the pixel check below shows, so
    // each case works on its own writable copy that outlives the checks.
    Bytes block = c.entry;
    Bitmap bitmap;
    if (!c.accepted) {
      qrvtest::StderrCapture quiet;
      EXPECT_THROW(bitmap.Attach(block.data(), block.size(), false), DataError);
      continue;
    }
    bitmap.Attach(block.data(), block.size(), false);
    EXPECT_EQ(bitmap.width, 4);
    EXPECT_EQ(bitmap.height, 3);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(bitmap.pixels), block.data() + 8);
    // The alpha plane follows the 8 header bytes and 12 pixels of 2 bytes each.
    EXPECT_EQ(bitmap.alpha, c.alpha ? block.data() + 8 + 24 : nullptr);
    // The block is the whole entry, surplus bytes included: 100 in the "more" case, not the 44
    // that the image fills.
    EXPECT_EQ(bitmap.blockSize, block.size());
    Size size;
    bitmap.Get(&size);
    EXPECT_EQ(size.width, 4);
    EXPECT_EQ(size.height, 3);
  }
}

TEST(BitmapCreateTest, WithoutBuffersTakesAnImageBlockFromTheArena) {
  ScreenGlobals globals;
  for (const bool withAlpha : {true, false}) {
    SCOPED_TRACE(withAlpha);
    // Allocating 0 bytes gives the arena's current top without moving it, so the next block is
    // expected to start exactly here.
    auto* const mark = static_cast<std::uint8_t*>(ArenaAlloc(0));
    Bitmap bitmap;
    bitmap.Create(5, 3, withAlpha);
    const std::size_t size = withAlpha ? 3 * 15 + 8 : 2 * 15 + 8;
    EXPECT_EQ(bitmap.blockSize, size);
    // Even a created image leaves room for the 8-byte header, so its block is laid out like a
    // loaded resource.
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(bitmap.pixels), mark + 8);
    EXPECT_EQ(bitmap.alpha, withAlpha ? mark + 8 + 30 : nullptr);
    // The arena moves on in steps of 8 bytes: 53 bytes with alpha take 56, and 38 without alpha
    // take 40.
    EXPECT_EQ(ArenaAlloc(0), mark + (size + 7) / 8 * 8);
    EXPECT_EQ(bitmap.drawMode, kDrawNormal);
  }
}

TEST(BitmapCreateTest, WithBuffersWrapsThemAndCannotBeReloaded) {
  ScreenGlobals globals;
  std::vector<std::uint16_t> pixels(6);
  std::vector<std::uint8_t> alpha(6);
  void* const mark = ArenaAlloc(0);
  Bitmap bitmap;
  bitmap.Create(3, 2, true, pixels.data(), alpha.data());
  // An unmoved arena top shows that nothing was allocated for an image over the caller's buffers.
  EXPECT_EQ(ArenaAlloc(0), mark);
  EXPECT_EQ(bitmap.pixels, pixels.data());
  EXPECT_EQ(bitmap.alpha, alpha.data());
  // No block stands behind the caller's buffers, hence size 0, and the Reload at the end must
  // throw.
  EXPECT_EQ(bitmap.blockSize, 0u);
  LockInfo desc;
  bitmap.GetDesc(&desc);
  EXPECT_EQ(desc.handle, nullptr);
  EXPECT_EQ(desc.width, 3u);
  EXPECT_EQ(desc.height, 2u);
  // The pitch counts pixels, not bytes: a row of three 16-bit pixels has pitch 3.
  EXPECT_EQ(desc.pitch, 3u);
  EXPECT_EQ(desc.bits, pixels.data());
  qrvtest::StderrCapture quiet;
  EXPECT_THROW(bitmap.Reload(MakeFileId(5, 0), false), DataError);
}

// --- The entries each operation calls -------------------------------------------------------

class BitmapCallTest : public RecordingTest {
 protected:
  // Members are initialised in the order of their declaration, so block_ is complete before the
  // body attaches bitmap_ to it.
  BitmapCallTest() : block_(qrvtools::BuildImage(Counting(10, 8, true))) {
    bitmap_.Attach(block_.data(), block_.size(), false);
    // The recorder turns a pointer into one of these registered ranges into its name, which lets
    // the expectations spell out arguments without real addresses. The alpha range is 80 bytes,
    // one for each of the 10 x 8 pixels.
    recorder_.AddBase("surface", &surface_, sizeof surface_);
    recorder_.AddBase("source", &source_, sizeof source_);
    recorder_.AddBase("alpha", bitmap_.alpha, 80);
  }

  // The bitmap's own description is a record on the caller's stack.
  static CallArg Desc() { return Ptr("?"); }

  // Holds the bytes that bitmap_ points into, so it must not be resized or replaced while bitmap_
  // is in use.
  Bytes block_;
  Bitmap bitmap_;
  LockInfo surface_{};
  LockInfo source_{};
};

TEST_F(BitmapCallTest, DrawCallsTheEntryOfItsDrawMode) {
  // A value that is easy to spot: the add and subtract entries must receive it as their last
  // argument, while the normal draw has no place for it.
  bitmap_.composeParam = 0x1234;
  const struct {
    std::int32_t mode;
    std::vector<RecordedCall> calls;
  } cases[] = {
      {kDrawNormal,
       {{"DrawBitmap",
         {Ptr("surface"), Int(7), Int(-2), Desc(), Ptr("alpha"), Rect(0, 0, 10, 8)}}}},
      {kDrawAdd,
       {{"AddCompose", {Ptr("surface"), Int(7), Int(-2), Desc(), Rect(0, 0, 10, 8), Int(0x1234)}}}},
      {kDrawSubtract,
       {{"SubCompose", {Ptr("surface"), Int(7), Int(-2), Desc(), Rect(0, 0, 10, 8), Int(0x1234)}}}},
      {3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // The recorder collects across calls, so it is emptied for each mode; otherwise the calls of
    // earlier cases would be compared too. Mode 3 stands for an unknown mode and must call
    // nothing.
    recorder_.Clear();
    bitmap_.drawMode = c.mode;
    bitmap_.Draw(&surface_, 7, -2);
    EXPECT_EQ(recorder_.Calls(), c.calls);
  }
}

TEST_F(BitmapCallTest, DrawRectDrawsOnlyThePartInsideTheClip) {
  // The bitmap is 10x8.
  const struct {
    // At (20, 30) the bitmap covers x 20 to 29 and y 30 to 37. A clip starting at x = 23 cuts
    // three columns, so the source starts at 3; a clip ending at 29 leaves out column 29, so the
    // source ends at 9. Right and bottom edges are exclusive, which is why a clip starting at x =
    // 30 misses. The far-away case puts the position near the ends of the 32-bit range, where the
    // clipping must still find nothing visible.
    const char* name;
    std::int32_t x;
    std::int32_t y;
    RECT clip;
    bool visible;
    RECT source;
  } cases[] = {
      {"inside", 20, 30, {0, 0, 640, 480}, true, {0, 0, 10, 8}},
      {"left", 20, 30, {23, 0, 640, 480}, true, {3, 0, 10, 8}},
      {"top", 20, 30, {0, 35, 640, 480}, true, {0, 5, 10, 8}},
      {"right", 20, 30, {0, 0, 29, 480}, true, {0, 0, 9, 8}},
      {"bottom", 20, 30, {0, 0, 640, 31}, true, {0, 0, 10, 1}},
      {"all sides", 20, 30, {21, 31, 29, 37}, true, {1, 1, 9, 7}},
      {"missed on the left", 20, 30, {30, 0, 640, 480}, false, {}},
      {"missed above", 20, 30, {0, 0, 640, 30}, false, {}},
      {"empty clip", 20, 30, {25, 33, 25, 34}, false, {}},
      {"far away", -2'000'000'000, 2'000'000'000, {0, 0, 640, 480}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RECT out;
    EXPECT_EQ(bitmap_.ClipRect(&out, c.x, c.y, &c.clip), c.visible);
    recorder_.Clear();
    bitmap_.DrawRect(&surface_, c.x, c.y, &c.clip);
    bitmap_.DrawDarkened(&surface_, c.x, c.y, &c.clip, 2);
    // When nothing is visible, neither operation may reach the table, and the content of out is
    // not checked.
    if (!c.visible) {
      EXPECT_TRUE(recorder_.Calls().empty());
      continue;
    }
    const RECT& s = c.source;
    const CallArg source = Rect(s.left, s.top, s.right, s.bottom);
    EXPECT_EQ(out.left, s.left);
    EXPECT_EQ(out.top, s.top);
    EXPECT_EQ(out.right, s.right);
    EXPECT_EQ(out.bottom, s.bottom);
    // The destination moves by as much as was cut off: for "all sides", source (1, 1, 9, 7) is
    // drawn at (21, 31). Darkening uses the same clipping but gets the level 2 and no alpha plane.
    EXPECT_EQ(
        recorder_.Calls(),
        std::vector<RecordedCall>(
            {{"DrawBitmap",
              {Ptr("surface"), Int(c.x + s.left), Int(c.y + s.top), Desc(), Ptr("alpha"), source}},
             {"DarkenBitmap",
              {Ptr("surface"), Int(c.x + s.left), Int(c.y + s.top), Desc(), source, Int(2)}}}));
  }
}

TEST_F(BitmapCallTest, DrawPartAndCopyFromPassTheirRectanglesUnclipped) {
  // The right edge 12 lies beyond the 10 columns of the bitmap and must still arrive unchanged:
  // keeping the rectangle inside the image is up to the caller of DrawPart.
  const RECT part{2, 3, 12, 5};
  bitmap_.DrawPart(&surface_, -4, 700, &part);
  const RECT area{600, 470, 640, 480};
  // Here the bitmap is the destination, so its own description comes first, and the null alpha
  // makes it a plain copy of the source.
  bitmap_.CopyFrom(1, 2, &source_, &area);
  // A rectangle of width 0 makes no call at all, so the expected list below ends after the first
  // two operations.
  const RECT empty{5, 5, 5, 9};
  bitmap_.DrawPart(&surface_, 0, 0, &empty);
  bitmap_.CopyFrom(0, 0, &source_, &empty);
  EXPECT_EQ(recorder_.Calls(),
            std::vector<RecordedCall>(
                {{"DrawBitmap",
                  {Ptr("surface"), Int(-4), Int(700), Desc(), Ptr("alpha"), Rect(2, 3, 12, 5)}},
                 {"DrawBitmap",
                  {Desc(), Int(1), Int(2), Ptr("source"), Null(), Rect(600, 470, 640, 480)}}}));
}

TEST_F(BitmapCallTest, FillConvertsTheColourOnceAndMakesTheImageOpaque) {
  bitmap_.Fill(0x7C1F);
  ASSERT_EQ(recorder_.Calls().size(), 1u);
  EXPECT_EQ(recorder_.Calls()[0].name, "ConvertPixel");
  // The third argument is the number of pixels: one converted colour is then copied to all 80
  // pixels, instead of converting each of them.
  EXPECT_EQ(recorder_.Calls()[0].args[2], Int(1));
  for (int i = 0; i < 80; ++i) {
    EXPECT_EQ(bitmap_.pixels[i], 0x7C1F);  // the recording ConvertPixel leaves it
    EXPECT_EQ(bitmap_.alpha[i], 32);
  }
  // Clear differs from Fill(0) in the alpha plane: it leaves alpha 0, fully transparent, where
  // Fill leaves 32.
  bitmap_.Clear();
  for (int i = 0; i < 80; ++i) {
    EXPECT_EQ(bitmap_.pixels[i], 0);
    EXPECT_EQ(bitmap_.alpha[i], 0);
  }
}

// --- Pixels ---------------------------------------------------------------------------------

template <class Layout>
class BitmapPixelTest : public LayoutTest<Layout> {
 protected:
  // The tests write this->L because the fixture is a template that depends on the layout, and a
  // plain L would not be looked up in it.
  static constexpr pixel_model::Layout L = ModelLayout<Layout>();
};
TYPED_TEST_SUITE(BitmapPixelTest, Layouts, LayoutNames);

TYPED_TEST(BitmapPixelTest, PreparationPremultipliesConvertsAndRestores) {
  const qrvtools::ImageResource image = Counting(6, 5, true);
  Bytes block = qrvtools::BuildImage(image);
  Bitmap bitmap;
  bitmap.Attach(block.data(), block.size(), true);
  for (int i = 0; i < 30; ++i) {
    const int a = image.alpha[i];
    const int p = image.pixels[i];
    // Each 5-bit channel is multiplied by alpha / 32 and rounded down. Pixel 29 has channels and
    // alpha of 29, and 29 x 29 = 841, shifted right by 5, gives 26.
    const int premultiplied =
        (((p >> 10) & 31) * a >> 5) << 10 | (((p >> 5) & 31) * a >> 5) << 5 | ((p & 31) * a >> 5);
    EXPECT_EQ(bitmap.pixels[i],
              pixel_model::FromRgb555(this->L, static_cast<std::uint16_t>(premultiplied)))
        << i;
    // Goes back to the 5-5-5 format but not to the original colours: the premultiplied values
    // remain. ToScreenFormat then restores the state the next round expects, so the loop also
    // shows that repeated round trips lose nothing.
    bitmap.RestorePixels();
    EXPECT_EQ(bitmap.pixels[i], premultiplied) << i;
    bitmap.ToScreenFormat();
  }
  Bytes plain = qrvtools::BuildImage(Counting(6, 5, false));
  Bitmap opaque;
  opaque.Attach(plain.data(), plain.size(), true);
  for (int i = 0; i < 30; ++i) {
    // Without an alpha plane there is nothing to multiply by, so the stored colours are only
    // converted.
    EXPECT_EQ(opaque.pixels[i], pixel_model::FromRgb555(this->L, image.pixels[i])) << i;
  }
}

TYPED_TEST(BitmapPixelTest, FillWritesTheConvertedColour) {
  Bitmap bitmap;
  bitmap.Create(4, 4, true);
  bitmap.Fill(0x7C1F);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(bitmap.pixels[i], pixel_model::FromRgb555(this->L, 0x7C1F));
    EXPECT_EQ(bitmap.alpha[i], 32);
  }
}

TYPED_TEST(BitmapPixelTest, MergeAlphaCombinesCoverages) {
  // Row 0 of a 4x2 bitmap: alphas 20, 16, 16, 5; row 1: 32 everywhere.
  Bitmap bitmap;
  bitmap.Create(4, 2, true);
  pixel_model::PixelRandom random(3);
  const std::uint8_t alphas[8] = {20, 16, 16, 5, 32, 32, 32, 32};
  for (int i = 0; i < 8; ++i) {
    bitmap.alpha[i] = alphas[i];
    // The pixels have to be premultiplied with the same alpha that is stored beside them, as the
    // drawing routines expect.
    bitmap.pixels[i] = random.Premultiplied(this->L, alphas[i]);
  }
  pixel_model::CanaryImage target(64 + 32, 16, this->L, random);
  // Copied before anything is drawn, so both images start from the same pixels and may differ only
  // by the drawing.
  pixel_model::CanaryImage expected = target;
  // Coverage bytes with the target's pitch; the bitmap goes to (10, 3) clipped to its first
  // three columns.
  std::vector<std::uint8_t> coverage(target.pitch() * 16, 0x07);
  // Two rows of four bytes under the bitmap. The fourth column lands at x = 13, outside the clip,
  // so its 32 and 8 must survive.
  const std::uint8_t before[8] = {0, 16, 0x50, 32, 32, 1, 0, 8};
  for (int i = 0; i < 8; ++i) coverage[(3 + i / 4) * target.pitch() + 10 + i % 4] = before[i];
  const std::vector<std::uint8_t> untouched = coverage;
  const RECT clip{0, 0, 13, 16};
  bitmap.DrawMergeAlpha(target.info(), coverage.data(), 10, 3, &clip);

  // The results agree with a + c - a x c / 32: alpha 20 over 0 gives 20, and 16 over 16 gives 16 +
  // 16 - 8 = 24. The byte 0x50 also gives 24, so its 0x40 bit must not count and only the 16 below
  // it does. Alpha 32 gives 32 whatever was there.
  const std::uint8_t merged[8] = {20, 24, 24, 32, 32, 32, 32, 8};
  for (std::size_t k = 0; k < coverage.size(); ++k) {
    const int y = static_cast<int>(k / target.pitch());
    const int x = static_cast<int>(k % target.pitch());
    if (y >= 3 && y < 5 && x >= 10 && x < 13) {
      EXPECT_EQ(coverage[k], merged[(y - 3) * 4 + x - 10]) << x << ", " << y;
    } else {
      EXPECT_EQ(coverage[k], untouched[k]) << x << ", " << y;
    }
  }
  LockInfo desc;
  bitmap.GetDesc(&desc);
  // The colours must match an ordinary clipped draw: three columns and two rows of the bitmap at
  // (10, 3).
  pixel_model::DrawBitmap(this->L, expected.info(), 10, 3, &desc, bitmap.alpha, RECT{0, 0, 3, 2});
  EXPECT_TRUE(pixel_model::SamePixels(target, expected));
}

TYPED_TEST(BitmapPixelTest, CaptureBehindComposesTheOverlayOnTheBackground) {
  pixel_model::PixelRandom random(9);
  pixel_model::CanaryImage source(64 + 32, 40, this->L, random);
  Bitmap overlay;
  overlay.Create(12, 9, true);
  for (int i = 0; i < 12 * 9; ++i) {
    overlay.alpha[i] = static_cast<std::uint8_t>(random.Weight());
    overlay.pixels[i] = random.Premultiplied(this->L, overlay.alpha[i]);
  }
  // w and h are the size expected to be captured, the smallest that capture, overlay and source
  // allow. At (5, 6) the 10x10 capture limits the width and the 9-row overlay the height. At (58,
  // 35) only 64 - 58 = 6 columns and 40 - 35 = 5 rows are left. Positions from x = 64 on, or with
  // a negative x, capture nothing.
  const struct {
    int x;
    int y;
    int w;
    int h;
  } cases[] = {{5, 6, 10, 9}, {58, 35, 6, 5}, {64, 10, 0, 0}, {70, 10, 0, 0}, {-1, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    Bitmap capture;
    capture.Create(10, 10, false);
    // A known pattern in the capture shows which pixels were not written; expected starts as a
    // copy of it, so the cases of size 0 demand an unchanged image.
    std::fill_n(capture.pixels, 100, 0x5555);
    std::vector<std::uint16_t> expected(capture.pixels, capture.pixels + 100);
    capture.CaptureBehind(overlay, source.info(), c.x, c.y);
    const LockInfo expectedInfo{nullptr, 10, 10, 10, expected.data()};
    if (c.w > 0) {
      // Order matters: the background is copied first, without alpha, and the overlay is then
      // blended onto that copy.
      pixel_model::DrawBitmap(this->L, &expectedInfo, 0, 0, source.info(), nullptr,
                              RECT{c.x, c.y, c.x + c.w, c.y + c.h});
      LockInfo overlayDesc;
      overlay.GetDesc(&overlayDesc);
      pixel_model::DrawBitmap(this->L, &expectedInfo, 0, 0, &overlayDesc, overlay.alpha,
                              RECT{0, 0, c.w, c.h});
    }
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), capture.pixels));
  }
}

// --- Reading resources ----------------------------------------------------------------------

constexpr FileId kImage = MakeFileId(6, 0);
// What an entry holds is decided by each test: 8x6 like kImage in the first one below, but a
// smaller 5x4 image in the second.
constexpr FileId kSameSize = MakeFileId(6, 1);
constexpr FileId kLarger = MakeFileId(6, 2);
constexpr FileId kBroken = MakeFileId(6, 3);

template <class Layout>
class BitmapLoadTest : public BitmapPixelTest<Layout> {
 protected:
  TestArchives archives_;
};
TYPED_TEST_SUITE(BitmapLoadTest, Layouts, LayoutNames);

TYPED_TEST(BitmapLoadTest, LoadReadsAndReloadStaysInsideTheBlock) {
  const qrvtools::ImageResource first = Counting(8, 6, true);
  qrvtools::ImageResource second = Counting(8, 6, true);
  // Flips all 15 colour bits, so no pixel equals its counterpart in the first image and a Reload
  // that wrote nothing would be noticed.
  for (std::uint16_t& pixel : second.pixels) pixel ^= 0x7FFF;
  // 8 + 3 x 48 = 152 bytes; the larger image needs 8 + 2 x 9 x 9 = 170.
  this->archives_.Write({{kImage, qrvtools::BuildImage(first)},
                         {kSameSize, qrvtools::BuildImage(second)},
                         {kLarger, qrvtools::BuildImage(Counting(9, 9, false))},
                         {kBroken, Header(-8, 6, 200)}});
  auto* const mark = static_cast<std::uint8_t*>(ArenaAlloc(0));
  Bitmap bitmap;
  // With false the pixels stay as stored, neither premultiplied nor converted, so they can be
  // compared directly with the resource.
  bitmap.Load(static_cast<std::int32_t>(kImage), false);
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(bitmap.pixels), mark + 8);
  EXPECT_EQ(bitmap.blockSize, 152u);
  // 152 is already a multiple of 8, so the arena top needs no rounding here.
  EXPECT_EQ(ArenaAlloc(0), mark + 152);
  EXPECT_TRUE(std::equal(first.pixels.begin(), first.pixels.end(), bitmap.pixels));
  EXPECT_TRUE(std::equal(first.alpha.begin(), first.alpha.end(), bitmap.alpha));

  bitmap.Reload(static_cast<std::int32_t>(kSameSize), false);
  EXPECT_TRUE(std::equal(second.pixels.begin(), second.pixels.end(), bitmap.pixels));
  // Covers header, pixels and alpha, so the check after the refused Reload shows that the 170-byte
  // image was turned away before any byte of the block changed.
  const Bytes kept(mark, mark + 152);
  qrvtest::StderrCapture quiet;
  EXPECT_THROW(bitmap.Reload(static_cast<std::int32_t>(kLarger), false), DataError);
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), mark));
  EXPECT_EQ(bitmap.width, 8);

  // A refused load gives its block back.
  void* const end = ArenaAlloc(0);
  Bitmap broken;
  EXPECT_THROW(broken.Load(static_cast<std::int32_t>(kBroken), false), DataError);
  EXPECT_EQ(ArenaAlloc(0), end);
}

TYPED_TEST(BitmapLoadTest, ASmallerImageReloadedIntoALargerBlockUsesItsOwnSize) {
  this->archives_.Write({{kImage, qrvtools::BuildImage(Counting(8, 6, true))},
                         {kSameSize, qrvtools::BuildImage(Counting(5, 4, false))}});
  Bitmap bitmap;
  bitmap.Load(static_cast<std::int32_t>(kImage), true);
  bitmap.Reload(static_cast<std::int32_t>(kSameSize), true);
  EXPECT_EQ(bitmap.width, 5);
  EXPECT_EQ(bitmap.height, 4);
  EXPECT_EQ(bitmap.alpha, nullptr);
  // The block keeps its full 152 bytes although the 5x4 image needs only 8 + 2 x 20 = 48. The size
  // describes the room available, not the image now in it.
  EXPECT_EQ(bitmap.blockSize, 8u + 3 * 48);
  const qrvtools::ImageResource small = Counting(5, 4, false);
  for (int i = 0; i < 20; ++i) {
    // The alpha plane of the first image must play no part any more: the new pixels are converted
    // but not multiplied by the old alphas.
    EXPECT_EQ(bitmap.pixels[i], pixel_model::FromRgb555(this->L, small.pixels[i]));
  }
}

}  // namespace
}  // namespace graphicstest
