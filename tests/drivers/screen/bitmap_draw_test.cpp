// Pictures into a target: DrawBitmap with its address pairs, DarkenBitmap, AddCompose and
// SubCompose, against the model and hand-computed pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/screen/screen_core.h"
#include "tests/drivers/screen/layout_cases.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/canary_image.h"
#include "tests/support/pixel_model.h"
#include "tests/support/pixel_random.h"

namespace {

using pixel_model::CanaryImage;
using pixel_model::PixelRandom;

// The fixture holds nothing. The tests run once per layout case, which pairs the layout type the
// drawing templates take (TypeParam::Layout) with the value the model takes (TypeParam::kModel).
template <class Case>
class BitmapDraw : public ::testing::Test {};
TYPED_TEST_SUITE(BitmapDraw, LayoutCases, LayoutCaseNames);

// A source picture with an alpha plane of its own pitch; pixels premultiplied by their alpha.
struct Picture {
  CanaryImage image;
  // One byte per pixel, indexed as pitch * y + x like the picture itself; bytes beyond the
  // picture's width stay 0.
  std::vector<std::uint8_t> alpha;

  // A fixedAlpha of 0 or more is used for the whole plane; the default of -1 draws a random weight
  // for each pixel instead. The image is built first and takes its values from the same generator,
  // so the order of these steps is part of what a seed reproduces.
  Picture(pixel_model::Layout layout, PixelRandom& random, std::uint32_t pitch,
          std::uint32_t height, int fixedAlpha = -1)
      : image(pitch, height, layout, random), alpha(pitch * height) {
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < image.width(); ++x) {
        const int a = fixedAlpha >= 0 ? fixedAlpha : random.Weight();
        alpha[pitch * y + x] = static_cast<std::uint8_t>(a);
        // The pixel is made from the same alpha as its plane entry. The blend adds the source to a
        // target scaled by 32 - alpha, so an unrelated source could overflow a channel into its
        // neighbour.
        image.at(x, y) = random.Premultiplied(layout, a);
      }
    }
  }
  const std::uint8_t* Alpha() const { return alpha.data(); }
};

TYPED_TEST(BitmapDraw, AlphaPlanesMatchTheAddressPairingModel) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  // With an odd pitch a column's 4-byte alignment changes from one row to the next, so the pairing
  // differs between rows of one draw. With 640 it stays the same down the picture.
  for (const std::uint32_t pitch : {640u, 641u, 97u}) {
    for (const bool withAlpha : {true, false}) {
      // The offset of 5000 keeps the six seeds apart: 640 with alpha, 5640 as a copy.
      const std::uint32_t seed = pitch + (withAlpha ? 0 : 5000);
      SCOPED_TRACE("pitch " + std::to_string(pitch) + (withAlpha ? " alpha" : " copy") + " seed " +
                   std::to_string(seed));
      PixelRandom random(seed);
      const Picture picture(kLayout, random, 101, 30);
      CanaryImage actual(pitch, 40, kLayout, random);
      // Copied before any drawing, so both targets start from the same noise and a write outside
      // the rectangle shows as a difference.
      CanaryImage expected = actual;
      for (int n = 0; n < 12; ++n) {
        const int left = random.Between(0, 60);
        const int top = random.Between(0, 20);
        // At most 9 wide and 10 high, the rectangle ends by column 69 and row 30, inside the
        // source. The target position leaves the same room: y is at most 29, and 29 + 10 fits in
        // 40 rows.
        const RECT rect{left, top, left + random.Between(1, 9), top + random.Between(1, 10)};
        const int x = random.Between(0, static_cast<int>(actual.width()) - 10);
        const int y = random.Between(0, 29);
        const std::uint8_t* alpha = withAlpha ? picture.Alpha() : nullptr;
        screen::DrawBitmap<L>(actual.info(), x, y, picture.image.info(), alpha, &rect);
        pixel_model::DrawBitmap(kLayout, expected.info(), x, y, picture.image.info(), alpha, rect);
      }
      EXPECT_TRUE(pixel_model::SamePixels(actual, expected));
    }
  }
}

// Pairs follow the destination's 4-byte alignment: a pixel of alpha 0 is left alone as a single
// but becomes ScalePixel(D, 32) + S inside a blended pair.
TYPED_TEST(BitmapDraw, AZeroAlphaInsideABlendedPairScalesTheTarget) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  PixelRandom random(17);
  // The plane starts out all 0; the one blended pixel is put in below, in both the plane and the
  // picture.
  Picture picture(kLayout, random, 40, 1, 0);
  // Alphas 0, 0, 16, 0, 0: at an even x pixels (0, 1) and (2, 3) pair, at an odd x pixel 0 is
  // single and (1, 2), (3, 4) pair.
  picture.alpha[2] = 16;
  picture.image.at(2, 0) = random.Premultiplied(kLayout, 16);
  const RECT rect{0, 0, 5, 1};
  // At x 10 the pair (2, 3) is blended, while pixels 0, 1 and 4 keep their target. At x 11 the
  // pair (1, 2) is blended, while 0, 3 and 4 keep theirs.
  for (const int x : {10, 11}) {
    CanaryImage actual(64, 1, kLayout, random);
    // Every target pixel with its lowest green bit set: ScalePixel(D, 32) shows in RGB565.
    for (int i = 0; i < 5; ++i) actual.at(x + i, 0) |= 0x0020;
    CanaryImage expected = actual;
    screen::DrawBitmap<L>(actual.info(), x, 0, picture.image.info(), picture.Alpha(), &rect);
    // The bits that survive scaling by 32. In RGB565 the lowest green bit is lost, so a target of
    // 0x0020 becomes 0; that is how a scaled pixel is told from an untouched one.
    const std::uint16_t keep = KeepAfterFullScale(kLayout);
    // Alpha 16 leaves the target 32 - 16 = 16 parts of 32, to which the premultiplied source is
    // added.
    expected.at(x + 2, 0) = static_cast<std::uint16_t>(
        pixel_model::ScalePixel(kLayout, expected.at(x + 2, 0), 16) + picture.image.at(2, 0));
    // The partner of the blended pixel: 3 at an even x, 1 at an odd x.
    expected.at(x + (x % 2 == 0 ? 3 : 1), 0) &= keep;
    EXPECT_TRUE(pixel_model::SamePixels(actual, expected)) << "x " << x;
  }
}

TYPED_TEST(BitmapDraw, NullAndEmptyAlphaPlanes) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  PixelRandom random(23);
  const Picture clear(kLayout, random, 60, 20, 0);
  const Picture any(kLayout, random, 60, 20);
  // The rectangle is 24 - 3 = 21 wide and 17 - 2 = 15 high, the bounds of the loops below.
  const RECT rect{3, 2, 24, 17};
  // An even and an odd x, so both pairings of the same source columns are met.
  for (const int x : {6, 7}) {
    CanaryImage target(70, 20, kLayout, random);
    const CanaryImage before = target;
    screen::DrawBitmap<L>(target.info(), x, 1, clear.image.info(), clear.Alpha(), &rect);
    EXPECT_TRUE(pixel_model::SamePixels(target, before)) << "an all-0 plane, x " << x;

    // Taken after the first draw, so the copy is judged apart from the all-0 case.
    CanaryImage expected = target;
    screen::DrawBitmap<L>(target.info(), x, 1, any.image.info(), nullptr, &rect);
    for (int j = 0; j < 15; ++j) {
      // Source pixel (3 + i, 2 + j) lands at (x + i, 1 + j) with its bits unchanged. Without a
      // plane nothing is scaled, so the lowest green bit survives, unlike in a blended pair.
      for (int i = 0; i < 21; ++i) expected.at(x + i, 1 + j) = any.image.at(3 + i, 2 + j);
    }
    EXPECT_TRUE(pixel_model::SamePixels(target, expected)) << "no plane, x " << x;
  }
}

// One call of DarkenBitmap, AddCompose or SubCompose and the channels it must give.
struct ComposeCase {
  const char* name;
  // Plain function pointers, so the lambdas in the table cannot capture: each spells out its shift
  // or colour and takes the position from the constants below.
  void (*draw)(LockInfo* dst, const LockInfo* src, const RECT* rect);
  // The expected pixel from a source pixel, or -1 for "use the model".
  int (*expected)(pixel_model::Layout layout, std::uint16_t source);
  // Draws the whole rectangle into dst, for cases where expected gives -1. It is given the same
  // image contents and rectangle as draw.
  void (*model)(pixel_model::Layout layout, const LockInfo* dst, const LockInfo* src,
                const RECT& rect);
};

// The 19 by 18 rectangle of the test ends at column 24 and row 21 from here, inside its 64 by 24
// target.
constexpr int kComposeX = 5;
constexpr int kComposeY = 3;

// Works on separated channels, so a result cannot take bits from a neighbour: halving a channel of
// 31 gives 15, and the bit shifted out is dropped.
std::uint16_t EachChannel(pixel_model::Layout layout, std::uint16_t pixel, int (*f)(int)) {
  const pixel_model::Rgb c = pixel_model::Split(layout, pixel);
  return pixel_model::Join(layout, {f(c.red), f(c.green), f(c.blue)});
}

// The layout is a template argument because draw must name one instance of the screen functions;
// the expectations get the model's layout at run time.
template <class L>
std::vector<ComposeCase> ComposeCases() {
  using pixel_model::Layout;
  // These fill the unused half of a row. The test picks the half by asking expected for a pixel:
  // -1 cannot be a 16-bit pixel value, so it safely means "use the model".
  const auto noModel = [](Layout, const LockInfo*, const LockInfo*, const RECT&) {};
  const auto noExpected = [](Layout, std::uint16_t) { return -1; };
  return {
      {"DarkenBitmap shift 0 copies, RGB565 green bit 0 cleared",
       [](LockInfo* d, const LockInfo* s, const RECT* r) {
         screen::DarkenBitmap<L>(d, kComposeX, kComposeY, s, r, 0);
       },
       [](Layout l, std::uint16_t p) -> int { return p & KeepAfterFullScale(l); }, noModel},
      {"DarkenBitmap shift 1 halves every channel",
       [](LockInfo* d, const LockInfo* s, const RECT* r) {
         screen::DarkenBitmap<L>(d, kComposeX, kComposeY, s, r, 1);
       },
       [](Layout l, std::uint16_t p) -> int {
         return EachChannel(l, p, [](int c) { return c / 2; });
       },
       noModel},
      {"DarkenBitmap shift 3",
       [](LockInfo* d, const LockInfo* s, const RECT* r) {
         screen::DarkenBitmap<L>(d, kComposeX, kComposeY, s, r, 3);
       },
       noExpected,
       [](Layout l, const LockInfo* d, const LockInfo* s, const RECT& r) {
         pixel_model::DarkenBitmap(l, d, kComposeX, kComposeY, s, r, 3);
       }},
      {"DarkenBitmap shift 5 writes black",
       [](LockInfo* d, const LockInfo* s, const RECT* r) {
         // A channel is at most 31, and 31 >> 5 is 0, so nothing is left. Shift 31 gives the same
         // result.
         screen::DarkenBitmap<L>(d, kComposeX, kComposeY, s, r, 5);
       },
       [](Layout, std::uint16_t) -> int { return 0; }, noModel},
      {"DarkenBitmap shift 31 writes black",
       [](LockInfo* d, const LockInfo* s, const RECT* r) {
         screen::DarkenBitmap<L>(d, kComposeX, kComposeY, s, r, 31);
       },
       [](Layout, std::uint16_t) -> int { return 0; }, noModel},
      {"DarkenBitmap shift 32 is shift 0",
       [](LockInfo* d, const LockInfo* s, const RECT* r) {
         // The shift count counts modulo 32: 32 must copy like 0 and not go on to black as 31
         // does.
         screen::DarkenBitmap<L>(d, kComposeX, kComposeY, s, r, 32);
       },
       [](Layout l, std::uint16_t p) -> int { return p & KeepAfterFullScale(l); }, noModel},
      {"AddCompose colour 0 copies, RGB565 green bit 0 cleared",
       [](LockInfo* d, const LockInfo* s, const RECT* r) {
         // The colour sits in the low 16 bits. The upper half is set here and must have no effect,
         // so this is still an addition of 0.
         screen::AddCompose<L>(d, kComposeX, kComposeY, s, r, 0xFFFF0000);
       },
       [](Layout l, std::uint16_t p) -> int { return p & KeepAfterFullScale(l); }, noModel},
      {"AddCompose with every channel 31 writes white",
       [](LockInfo* d, const LockInfo* s, const RECT* r) {
         screen::AddCompose<L>(d, kComposeX, kComposeY, s, r, 0xFFFF);
       },
       [](Layout l, std::uint16_t) -> int {
         // White without the lowest green bit is 0xFFFF - 0x0020 = 0xFFDF in RGB565. The other
         // layout has 15 colour bits, which gives 0x7FFF.
         return l == pixel_model::Layout::kRgb565 ? 0xFFDF : 0x7FFF;
       },
       noModel},
      {"AddCompose saturates each channel at 31",
       [](LockInfo* d, const LockInfo* s, const RECT* r) {
         // The driver gets a colour with bits in its upper half and the model only the low 16, so
         // a match also shows that the upper bits are dropped.
         screen::AddCompose<L>(d, kComposeX, kComposeY, s, r, 0x12344A69);
       },
       noExpected,
       [](Layout l, const LockInfo* d, const LockInfo* s, const RECT& r) {
         pixel_model::AddCompose(l, d, kComposeX, kComposeY, s, r, 0x4A69);
       }},
      {"SubCompose saturates each channel at 0",
       [](LockInfo* d, const LockInfo* s, const RECT* r) {
         screen::SubCompose<L>(d, kComposeX, kComposeY, s, r, 0x4A69);
       },
       noExpected,
       [](Layout l, const LockInfo* d, const LockInfo* s, const RECT& r) {
         pixel_model::SubCompose(l, d, kComposeX, kComposeY, s, r, 0x4A69);
       }},
      {"SubCompose colour 0 copies, RGB565 green bit 0 cleared",
       [](LockInfo* d, const LockInfo* s, const RECT* r) {
         screen::SubCompose<L>(d, kComposeX, kComposeY, s, r, 0);
       },
       [](Layout l, std::uint16_t p) -> int { return p & KeepAfterFullScale(l); }, noModel},
  };
}

TYPED_TEST(BitmapDraw, DarkenAddAndSubtract) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  for (const ComposeCase& c : ComposeCases<typename TypeParam::Layout>()) {
    SCOPED_TRACE(c.name);
    PixelRandom random(41);
    const CanaryImage source(57, 24, kLayout, random);
    // An odd width at an odd x: single pixels at both ends.
    const RECT rect{2, 1, 21, 19};
    CanaryImage actual(64, 24, kLayout, random);
    CanaryImage expected = actual;
    c.draw(actual.info(), source.info(), &rect);
    // Any pixel would do for this question, since a row's expected function gives -1 either for
    // all pixels or for none.
    if (c.expected(kLayout, 0) < 0) {
      c.model(kLayout, expected.info(), source.info(), rect);
    } else {
      // 19 - 1 = 18 rows and 21 - 2 = 19 columns. The rest of expected keeps its noise, so a write
      // past an edge fails the comparison.
      for (int j = 0; j < 18; ++j) {
        for (int i = 0; i < 19; ++i) {
          expected.at(kComposeX + i, kComposeY + j) =
              static_cast<std::uint16_t>(c.expected(kLayout, source.at(2 + i, 1 + j)));
        }
      }
    }
    EXPECT_TRUE(pixel_model::SamePixels(actual, expected));
  }
}

// Any colour, including bits outside the channels, over rows long enough for whole vector
// steps and a remainder.
TYPED_TEST(BitmapDraw, AddAndSubtractOfRandomColoursMatchTheModel) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  PixelRandom random(44);
  const CanaryImage source(97, 20, kLayout, random);
  CanaryImage actual(101, 24, kLayout, random);
  CanaryImage expected = actual;
  for (int n = 0; n < 40; ++n) {
    const int left = random.Between(0, 40);
    const int top = random.Between(0, 10);
    // The rectangle ends by column 97 and row 20, the size of the source. With x up to 44 and y up
    // to 14 it also ends by column 101 and row 24 of the target.
    const RECT rect{left, top, left + random.Between(1, 57), top + random.Between(1, 10)};
    const int x = random.Between(0, 44);
    const int y = random.Between(0, 14);
    const auto colour = static_cast<std::uint16_t>(random.Between(0, 0xFFFF));
    if (n % 2 == 0) {
      // The fixed upper half must not change the result; the model is given the 16-bit colour
      // alone.
      screen::AddCompose<L>(actual.info(), x, y, source.info(), &rect, 0xABCD0000u | colour);
      pixel_model::AddCompose(kLayout, expected.info(), x, y, source.info(), rect, colour);
    } else {
      screen::SubCompose<L>(actual.info(), x, y, source.info(), &rect, colour);
      pixel_model::SubCompose(kLayout, expected.info(), x, y, source.info(), rect, colour);
    }
  }
  // Compared once, after 40 draws alternating between adding and subtracting, so stray writes of
  // either function are seen unless a later draw covers them.
  EXPECT_TRUE(pixel_model::SamePixels(actual, expected));
}

// Within one image each pixel is read before it is written and written before the next is
// read, also where the target overlaps the source a few pixels on, so that a pixel written is
// darkened again as a later one's source.
TYPED_TEST(BitmapDraw, DarkeningWithinOneImageGoesPixelByPixel) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  struct Case {
    int x, y;  // where the source rectangle's corner goes
  };
  const RECT rect{8, 4, 45, 12};
  // The shifts along the row are 0, 1, 5, 7, 8, 17 and -6 pixels, then one row down, then 3 right
  // and one row up. At {9, 4} a channel of 31 in column 8 gives 15 in column 9, which is read next
  // and gives 7 in column 10. Code that loads several pixels before storing would write 15 there
  // only if column 9 held 31.
  for (const Case c : {Case{8, 4}, Case{9, 4}, Case{13, 4}, Case{15, 4}, Case{16, 4}, Case{25, 4},
                       Case{2, 4}, Case{8, 5}, Case{11, 3}}) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    PixelRandom random(47);
    CanaryImage actual(64, 16, kLayout, random);
    CanaryImage expected = actual;
    // Source and target are the same image, and the model is run in the same way on its own copy,
    // so both meet their own earlier writes.
    screen::DarkenBitmap<L>(actual.info(), c.x, c.y, actual.info(), &rect, 1);
    pixel_model::DarkenBitmap(kLayout, expected.info(), c.x, c.y, expected.info(), rect, 1);
    EXPECT_TRUE(pixel_model::SamePixels(actual, expected));
  }
}

// Sizes are signed: an empty or inverted rectangle draws nothing.
TYPED_TEST(BitmapDraw, EmptyRectanglesDrawNothing) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  PixelRandom random(2);
  const Picture picture(kLayout, random, 40, 20);
  CanaryImage target(40, 20, kLayout, random);
  const CanaryImage before = target;
  // In order: no width, no height, a width of 5 - 9 = -4 and a height of -4. Taken as unsigned, -4
  // would become a huge count and the loops would run far outside the image.
  for (const RECT& rect :
       {RECT{5, 5, 5, 9}, RECT{5, 5, 9, 5}, RECT{9, 5, 5, 9}, RECT{5, 9, 9, 5}}) {
    screen::DrawBitmap<L>(target.info(), 2, 2, picture.image.info(), picture.Alpha(), &rect);
    screen::DrawBitmap<L>(target.info(), 2, 2, picture.image.info(), nullptr, &rect);
    screen::DarkenBitmap<L>(target.info(), 2, 2, picture.image.info(), &rect, 1);
    screen::AddCompose<L>(target.info(), 2, 2, picture.image.info(), &rect, 0x0841);
    screen::SubCompose<L>(target.info(), 2, 2, picture.image.info(), &rect, 0x0841);
  }
  // One comparison covers the twenty calls, five for each rectangle.
  EXPECT_TRUE(pixel_model::SamePixels(target, before));
}

}  // namespace
