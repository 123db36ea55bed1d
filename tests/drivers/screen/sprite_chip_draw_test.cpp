// The sixteen DrawChip members against the reference model, on random valid chips, and the
// family's edge cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drivers/screen/screen_core.h"
#include "drivers/screen/shared/blend_path.h"
#include "tests/drivers/screen/layout_cases.h"
#include "tests/support/canary_image.h"
#include "tests/support/pixel_model.h"
#include "tests/support/pixel_random.h"
#include "tests/support/sprite_chip_model.h"

namespace {

using pixel_model::CanaryImage;
using pixel_model::PixelRandom;

// Every argument any member takes; each member passes on only its own.
struct ChipCall {
  LockInfo* dst;
  std::int32_t x;
  std::int32_t y;
  const SpriteChip* chip;
  // Five 16-bit words a row. With w0 and w1 as a row's first two words, the 16 hiding bits are
  // ((w0 << 16 | w1) >> (16 - coverShift)) & 0xFFFF, and the top bit belongs to the leftmost
  // pixel.
  const std::uint16_t* cover;
  std::int32_t coverShift;
  std::uint32_t alpha;
  // The colour is in the low 16 bits and its weight, 0 to 32, starts at bit 16: 0x000C7BEF is
  // colour 0x7BEF with weight 12.
  std::uint32_t fill;
  // Both overlay pointers address the element under the chip's first pixel and advance 80 elements
  // a row, whatever the target's pitch is.
  const std::uint16_t* overlayColour;
  const std::uint8_t* overlayWeight;
  const SpriteChip* maskChip;
};

// One drawing routine with the options it takes. The four flags must agree with the arguments its
// lambda passes on, since ModelOptions turns them into the model's switches; a wrong flag would
// compare the routine with a different drawing.
struct Member {
  const char* name;
  bool a;
  bool f;
  bool c;
  bool m;
  void (*draw)(const ChipCall&);
};

// The entries count in binary: a is worth 1, f 2, c 4 and m 8, so entry 5 is DrawChipAC. The index
// also goes into the seed of EveryMemberMatchesTheModel, so moving an entry changes its random
// scenes.
template <class L>
std::array<Member, 16> Members() {
  using namespace screen;
  // The outer braces open the std::array and the inner ones the built-in array it holds; both are
  // needed for a list of braced entries.
  return {{
      {"DrawChip", false, false, false, false,
       [](const ChipCall& k) { DrawChip<L>(k.dst, k.x, k.y, k.chip, k.cover, k.coverShift); }},
      {"DrawChipA", true, false, false, false,
       [](const ChipCall& k) {
         DrawChipA<L>(k.dst, k.x, k.y, k.chip, k.cover, k.coverShift, k.alpha);
       }},
      {"DrawChipF", false, true, false, false,
       [](const ChipCall& k) {
         DrawChipF<L>(k.dst, k.x, k.y, k.chip, k.cover, k.coverShift, k.fill);
       }},
      {"DrawChipAF", true, true, false, false,
       [](const ChipCall& k) {
         // Alpha comes before fill in every member that takes both. They have the same type, so
         // swapping them would still compile and show up only as wrong pixels.
         DrawChipAF<L>(k.dst, k.x, k.y, k.chip, k.cover, k.coverShift, k.alpha, k.fill);
       }},
      {"DrawChipC", false, false, true, false,
       [](const ChipCall& k) {
         DrawChipC<L>(k.dst, k.x, k.y, k.chip, k.cover, k.coverShift, k.overlayColour,
                      k.overlayWeight);
       }},
      {"DrawChipAC", true, false, true, false,
       [](const ChipCall& k) {
         DrawChipAC<L>(k.dst, k.x, k.y, k.chip, k.cover, k.coverShift, k.alpha, k.overlayColour,
                       k.overlayWeight);
       }},
      {"DrawChipFC", false, true, true, false,
       [](const ChipCall& k) {
         DrawChipFC<L>(k.dst, k.x, k.y, k.chip, k.cover, k.coverShift, k.fill, k.overlayColour,
                       k.overlayWeight);
       }},
      {"DrawChipAFC", true, true, true, false,
       [](const ChipCall& k) {
         DrawChipAFC<L>(k.dst, k.x, k.y, k.chip, k.cover, k.coverShift, k.alpha, k.fill,
                        k.overlayColour, k.overlayWeight);
       }},
      {"DrawChipM", false, false, false, true,
       [](const ChipCall& k) {
         DrawChipM<L>(k.dst, k.x, k.y, k.chip, k.cover, k.coverShift, k.maskChip);
       }},
      {"DrawChipAM", true, false, false, true,
       [](const ChipCall& k) {
         DrawChipAM<L>(k.dst, k.x, k.y, k.chip, k.cover, k.coverShift, k.alpha, k.maskChip);
       }},
      {"DrawChipFM", false, true, false, true,
       [](const ChipCall& k) {
         DrawChipFM<L>(k.dst, k.x, k.y, k.chip, k.cover, k.coverShift, k.fill, k.maskChip);
       }},
      {"DrawChipAFM", true, true, false, true,
       [](const ChipCall& k) {
         DrawChipAFM<L>(k.dst, k.x, k.y, k.chip, k.cover, k.coverShift, k.alpha, k.fill,
                        k.maskChip);
       }},
      {"DrawChipCM", false, false, true, true,
       [](const ChipCall& k) {
         DrawChipCM<L>(k.dst, k.x, k.y, k.chip, k.cover, k.coverShift, k.overlayColour,
                       k.overlayWeight, k.maskChip);
       }},
      {"DrawChipACM", true, false, true, true,
       [](const ChipCall& k) {
         DrawChipACM<L>(k.dst, k.x, k.y, k.chip, k.cover, k.coverShift, k.alpha, k.overlayColour,
                        k.overlayWeight, k.maskChip);
       }},
      {"DrawChipFCM", false, true, true, true,
       [](const ChipCall& k) {
         DrawChipFCM<L>(k.dst, k.x, k.y, k.chip, k.cover, k.coverShift, k.fill, k.overlayColour,
                        k.overlayWeight, k.maskChip);
       }},
      {"DrawChipAFCM", true, true, true, true,
       [](const ChipCall& k) {
         DrawChipAFCM<L>(k.dst, k.x, k.y, k.chip, k.cover, k.coverShift, k.alpha, k.fill,
                         k.overlayColour, k.overlayWeight, k.maskChip);
       }},
  }};
}

// Copies every value whether or not the member uses it; only the four switches decide what the
// model applies, so unused arguments cannot affect the expected image.
pixel_model::ChipOptions ModelOptions(const Member& member, const ChipCall& call) {
  pixel_model::ChipOptions options;
  options.useAlpha = member.a;
  options.useFill = member.f;
  options.useOverlay = member.c;
  options.useMask = member.m;
  options.alpha = call.alpha;
  options.fill = call.fill;
  options.overlayColour = call.overlayColour;
  options.overlayWeight = call.overlayWeight;
  options.maskChip = call.maskChip;
  return options;
}

// An overlay plane of 80 elements a row: weights and colours premultiplied by them.
struct OverlayPlanes {
  // Sixteen rows of 80 elements. A chip that starts at column 64 still fits: its last element is
  // 15 * 80 + 64 + 15 = 1279, the end of the plane.
  std::vector<std::uint16_t> colour = std::vector<std::uint16_t>(80 * 16);
  std::vector<std::uint8_t> weight = std::vector<std::uint8_t>(80 * 16);

  OverlayPlanes(pixel_model::Layout layout, PixelRandom& random) {
    for (std::size_t k = 0; k < weight.size(); ++k) {
      weight[k] = static_cast<std::uint8_t>(random.Weight());
      colour[k] = random.Premultiplied(layout, weight[k]);
    }
  }
};

// Case supplies Layout, the template argument of the drawing routines, and kModel, the value the
// reference model takes; both must describe the same pixel format.
template <class Case>
class SpriteChipDraw : public ::testing::Test {};
TYPED_TEST_SUITE(SpriteChipDraw, LayoutCases, LayoutCaseNames);

// Builds with an SSE2 loop for the constant-alpha members run every model check through it
// and through the portable loop.
class BlendPath {
 public:
  // The setting lives in the screen code and outlasts this object, so the destructor has to undo
  // it, also when a test leaves the scope early.
  explicit BlendPath(bool portable) { screen::UsePortableChipBlendForTests(portable); }
  // Goes back to the build's own loop, not to the setting found at construction, so an inner
  // BlendPath would end the choice of an outer one.
  ~BlendPath() { screen::UsePortableChipBlendForTests(false); }
  BlendPath(const BlendPath&) = delete;
  BlendPath& operator=(const BlendPath&) = delete;
};

// Draws the same eight chips with the tested member into one image and with the model into a copy,
// then compares the images. That makes 2 loops * 16 members * 3 pitches * 4 rounds = 384
// comparisons per layout case. The chips accumulate, so an early error can stay visible or be
// covered by a later chip.
TYPED_TEST(SpriteChipDraw, EveryMemberMatchesTheModel) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  const auto members = Members<typename TypeParam::Layout>();
  for (const bool portable : {false, true}) {
    SCOPED_TRACE(portable ? "portable loop" : "build's loop");
    const BlendPath path(portable);
    for (std::size_t m = 0; m < members.size(); ++m) {
      const Member& member = members[m];
      // With 640 pixels a row each row has the same offset within 16 bytes, while 641 and 97 move
      // it by one pixel (2 bytes) a row, so rows with differing alignment are drawn.
      for (const std::uint32_t pitch : {640u, 641u, 97u}) {
        for (std::uint32_t round = 0; round < 4; ++round) {
          // No two combinations share a seed: members lie 1000 apart, and pitch plus round offset
          // stays between 97 and 641 + 21 = 662. Member 5, pitch 97, round 2 gives 5000 + 97 + 14
          // = 5111. The loop choice is left out, so both loops draw the same scenes.
          const std::uint32_t seed = 1000 * static_cast<std::uint32_t>(m) + pitch + 7 * round;
          SCOPED_TRACE(std::string(member.name) + " pitch " + std::to_string(pitch) + " seed " +
                       std::to_string(seed));
          PixelRandom random(seed);
          constexpr std::uint32_t kHeight = 40;
          CanaryImage actual(pitch, kHeight, kLayout, random);
          // Copied before anything is drawn, so both images start from the same random background
          // and only the drawing can make them differ.
          CanaryImage expected = actual;
          // Several chips on one image, at even and odd x; later ones may overlap earlier ones.
          for (int n = 0; n < 8; ++n) {
            const SpriteChip chip = random.Chip(kLayout);
            const SpriteChip mask = random.Chip(kLayout);
            const std::vector<std::uint16_t> cover = random.CoverMask(16);
            const OverlayPlanes overlay(kLayout, random);
            // At most 64, so that the chip's 16 columns end within the 80 elements of an overlay
            // row.
            const int overlayColumn = random.Between(0, 64);
            const std::uint32_t fill =
                random.Pixel(kLayout) | static_cast<std::uint32_t>(random.Weight()) << 16;
            // The factor 2 keeps the random part even and n % 2 makes every second chip odd. The
            // 17 leaves room for 16 pixels and that odd step: at a width of 97, x is at most 2 *
            // 40 + 1 = 81, and the chip ends in column 96, the last one.
            const std::int32_t x =
                2 * random.Between(0, (static_cast<int>(actual.width()) - 17) / 2) + n % 2;
            // Braced initialisers are evaluated left to right, so y, cover shift and alpha come
            // from the generator in a fixed order.
            const ChipCall call{actual.info(),
                                x,
                                random.Between(0, kHeight - 16),
                                &chip,
                                cover.data(),
                                random.Between(0, 16),
                                static_cast<std::uint32_t>(random.Weight()),
                                fill,
                                overlay.colour.data() + overlayColumn,
                                overlay.weight.data() + overlayColumn,
                                &mask};
            member.draw(call);
            // The position and cover shift are read back from the call, because asking the
            // generator again would give the model different values.
            pixel_model::DrawChip(kLayout, expected.info(), call.x, call.y, chip, cover.data(),
                                  call.coverShift, ModelOptions(member, call));
          }
          EXPECT_TRUE(pixel_model::SamePixels(actual, expected));
        }
      }
    }
  }
}

// The two loops of the constant-alpha members on rows they both take (whole rows, every
// translucency, 16 often) and on what only the portable loop takes: translucency above 32 and
// damaged per-pixel alphas above 32, where the results are the portable loop's either way.
TYPED_TEST(SpriteChipDraw, BothBlendLoopsGiveTheSamePixels) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  PixelRandom random(2028);
  // Zero row masks hide nothing, so DrawChipAM with this chip shows the same pixels as DrawChipA
  // would.
  const SpriteChip noMask{};
  const std::vector<std::uint16_t> noCover(16 * 5, 0);
  for (int round = 0; round < 200; ++round) {
    SpriteChip chip = random.Chip(kLayout);
    // Clears the random row masks; together with the empty cover this leaves all 16 pixels of each
    // row shown, the whole rows both loops take.
    for (SpriteChipRow& row : chip.rows) row.mask = 0;
    // Rounds 3, 7, 11 and so on put one alpha from 33 to 33 + 222 = 255 into each row. These
    // rounds are odd, so the damaged chips go through DrawChipAM.
    if (round % 4 == 3) {
      for (auto& alphas : chip.alpha) alphas[random.Between(0, 15)] = 33 + random.Between(0, 222);
    }
    // Every fifth round at 16, which the SSE2 loop draws by halving.
    const auto alpha = static_cast<std::uint32_t>(round % 5 == 4   ? random.Between(33, 70000)
                                                  : round % 5 == 2 ? 16
                                                                   : random.Between(0, 32));
    // A separate generator for the background, seeded by the round alone, so it does not depend on
    // how many values the chip took from the main one.
    PixelRandom canaries(static_cast<std::uint32_t>(round));
    CanaryImage viaSse2(97, 20, kLayout, canaries);
    CanaryImage viaPortable = viaSse2;
    // The chip stays inside the 97 by 20 image: the last column reached is 80 + 15 = 95 and the
    // last row is 4 + 15 = 19.
    const std::int32_t x = random.Between(0, 80);
    const std::int32_t y = random.Between(0, 4);
    for (const bool portable : {false, true}) {
      const BlendPath path(portable);
      CanaryImage& image = portable ? viaPortable : viaSse2;
      // Alternates the two members. Damage repeats every 4 rounds and the alpha choice every 5, so
      // all their pairings occur within 20 rounds: round 7 has damage with alpha 16, round 19
      // damage with an alpha above 32.
      if (round % 2 == 0) {
        screen::DrawChipA<L>(image.info(), x, y, &chip, noCover.data(), 0, alpha);
      } else {
        screen::DrawChipAM<L>(image.info(), x, y, &chip, noCover.data(), 0, alpha, &noMask);
      }
    }
    SCOPED_TRACE(testing::Message() << "round " << round << ", alpha " << alpha);
    EXPECT_TRUE(pixel_model::SamePixels(viaSse2, viaPortable));
  }
}

// Only shown pixels are read or written: a chip whose leftmost three columns lie before the
// target's allocation, hidden by its cover, stays inside it (AddressSanitizer checks).
TYPED_TEST(SpriteChipDraw, HiddenColumnsOutsideTheTargetAreNeverTouched) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  PixelRandom random(77);
  SpriteChip chip = random.Chip(kLayout);
  const SpriteChip mask{};
  // Leaves the cover as the only thing that hides pixels, so columns 3 to 15 of every row must be
  // drawn.
  for (SpriteChipRow& row : chip.rows) row.mask = 0;
  // Rows of 13 pixels: the chip's columns 3..15 fill the allocation exactly.
  constexpr std::uint32_t kPitch = 13;
  std::vector<std::uint16_t> cover(16 * 5, 0);
  // 0xE000 has its top three bits set, which at cover shift 0 hides columns 0, 1 and 2.
  for (int r = 0; r < 16; ++r) cover[5 * r] = 0xE000;
  const OverlayPlanes overlay(kLayout, random);
  for (const Member& member : Members<typename TypeParam::Layout>()) {
    SCOPED_TRACE(member.name);
    // Allocated at exactly 13 * 16 = 208 pixels, so a touch of row 0's hidden columns falls before
    // the block. In later rows those columns would land on the last three pixels of the row above,
    // where a stray write shows in the comparison instead.
    const auto pixels = std::make_unique<std::uint16_t[]>(kPitch * 16);
    // Three spare pixels in front give the model real memory for the hidden columns of row 0. Its
    // target starts at element 3, so a chip at x = -3 begins at element 0.
    std::vector<std::uint16_t> expected(kPitch * 16 + 3);
    for (std::uint32_t k = 0; k < kPitch * 16; ++k) {
      pixels[k] = random.Pixel(kLayout);
      expected[k + 3] = pixels[k];
    }
    LockInfo target{nullptr, kPitch, 16, kPitch, pixels.get()};
    const ChipCall call{&target,
                        -3,
                        0,
                        &chip,
                        cover.data(),
                        0,
                        12,
                        0x000C7BEF,
                        overlay.colour.data(),
                        overlay.weight.data(),
                        &mask};
    member.draw(call);
    const LockInfo model{nullptr, kPitch, 16, kPitch, expected.data() + 3};
    pixel_model::DrawChip(kLayout, &model, -3, 0, chip, cover.data(), 0,
                          ModelOptions(member, call));
    // Leaves out the three spare pixels in front, which have no counterpart in the tested
    // allocation.
    EXPECT_TRUE(std::equal(pixels.get(), pixels.get() + kPitch * 16, expected.begin() + 3));
  }
}

// One edge case: draws into `scene.image` and writes what it must look like into `expected`.
template <class Case>
struct ChipScene {
  using L = typename Case::Layout;
  static constexpr pixel_model::Layout kLayout = Case::kModel;
  // Odd, so the chip starts off an even column. It covers columns 9 to 24 and all 16 rows, with
  // untouched background on both sides that must stay as it was.
  static constexpr int kX = 9;

  // Must stay declared before image and chip: members are initialised in declaration order, and
  // the initialisers of both draw from this generator.
  PixelRandom random{4321};
  CanaryImage image{64, 16, kLayout, random};
  SpriteChip chip = OpaqueChip();
  std::vector<std::uint16_t> cover = std::vector<std::uint16_t>(16 * 5, 0);
  std::vector<std::uint16_t> overlayColour = std::vector<std::uint16_t>(80 * 16, 0);
  std::vector<std::uint8_t> overlayWeight = std::vector<std::uint8_t>(80 * 16, 0);

  // Runs while the scene is still being constructed, so it may use only members declared before
  // chip. Flag 0 is what makes a row opaque; the clear masks show all its pixels.
  SpriteChip OpaqueChip() {
    SpriteChip opaque = random.Chip(kLayout);
    for (auto& row : opaque.rows) {
      row.mask = 0;
      row.flag = 0;
    }
    return opaque;
  }
  // Every row translucent with the given alpha; pixels premultiplied by it.
  void MakeTranslucent(int alpha) {
    for (int r = 0; r < 16; ++r) {
      chip.rows[r].flag = 0x8000;
      for (int i = 0; i < 16; ++i) {
        chip.alpha[r][i] = static_cast<std::uint8_t>(alpha);
        chip.rows[r].pixels[i] = random.Premultiplied(kLayout, alpha);
      }
    }
  }
  // Rows 0..7 opaque, rows 8..15 translucent with random alphas.
  void MakeMixed() {
    // Rows 0 to 7 are not touched, so they are opaque only while the chip is still as OpaqueChip
    // left it.
    for (int r = 8; r < 16; ++r) {
      // Any nonzero flag marks a translucent row, not just 0x8000: row 9 gets 0x0909 and row 15
      // gets 0x0F0F.
      chip.rows[r].flag = static_cast<std::uint16_t>(r == 8 ? 0x8000 : 0x0101 * r);
      for (int i = 0; i < 16; ++i) {
        const int alpha = random.Weight();
        chip.alpha[r][i] = static_cast<std::uint8_t>(alpha);
        chip.rows[r].pixels[i] = random.Premultiplied(kLayout, alpha);
      }
    }
  }
  LockInfo* target() { return image.info(); }
};

template <class Case>
struct ChipEdgeCase {
  const char* name;
  // Receives expected as a copy of the undrawn image, so a case writes only the pixels that should
  // change; everything else must keep the background.
  void (*run)(ChipScene<Case>& scene, CanaryImage& expected);
};

// The chip with every pixel replaced by pixelOf(r, i).
template <class PixelOf>
SpriteChip WithPixels(SpriteChip chip, PixelOf pixelOf) {
  // The chip is a copy, so its masks, flags and alphas carry over while pixelOf can go on reading
  // the caller's unchanged chip.
  for (int r = 0; r < 16; ++r) {
    for (int i = 0; i < 16; ++i) chip.rows[r].pixels[i] = pixelOf(r, i);
  }
  return chip;
}

// Cases state their expectation in one of two ways: they compute the pixels directly, or they draw
// an equivalent chip into want with a member that takes fewer options. The second way proves only
// that the two members agree, so it leans on the model test for the simpler one.
template <class Case>
std::vector<ChipEdgeCase<Case>> ChipEdgeCases() {
  using L = typename Case::Layout;
  using Scene = ChipScene<Case>;
  // Being constexpr lets the lambdas below use these constants without a capture; a lambda with
  // captures could not convert to the function pointer in ChipEdgeCase.
  constexpr pixel_model::Layout kLayout = Case::kModel;
  constexpr int kX = Scene::kX;
  return {
      {"a row with no shown pixel is left and the next row drawn",
       [](Scene& s, CanaryImage& want) {
         // Hides the row through the chip's own mask, while row 9 is hidden through the cover, so
         // both sources are tried. Drawing has to continue after each of them.
         s.chip.rows[3].mask = 0xFFFF;
         s.cover[5 * 9] = 0xFFFF;  // row 9 hidden by its cover
         screen::DrawChip<L>(s.target(), kX, 0, &s.chip, s.cover.data(), 0);
         for (int r = 0; r < 16; ++r) {
           if (r == 3 || r == 9) continue;
           for (int i = 0; i < 16; ++i) want.at(kX + i, r) = s.chip.rows[r].pixels[i];
         }
       }},
      {"cover shift 0 takes the hiding bits from the row's first word",
       [](Scene& s, CanaryImage& want) {
         for (int r = 0; r < 16; ++r) {
           // At shift 0 the bits are (0xFF0000FF >> 16) & 0xFFFF = 0xFF00, so pixels 0 to 7 are
           // hidden and the second word has no effect.
           s.cover[5 * r] = 0xFF00;
           s.cover[5 * r + 1] = 0x00FF;
         }
         screen::DrawChip<L>(s.target(), kX, 0, &s.chip, s.cover.data(), 0);
         for (int r = 0; r < 16; ++r) {
           for (int i = 8; i < 16; ++i) want.at(kX + i, r) = s.chip.rows[r].pixels[i];
         }
       }},
      {"cover shift 4 takes four bits from the second word",
       [](Scene& s, CanaryImage& want) {
         for (int r = 0; r < 16; ++r) {
           s.cover[5 * r] = 0xFF00;
           s.cover[5 * r + 1] = 0x00FF;
         }
         // (0xFF0000FF >> 12) & 0xFFFF = 0xF000: pixels 0..3 hidden.
         screen::DrawChip<L>(s.target(), kX, 0, &s.chip, s.cover.data(), 4);
         for (int r = 0; r < 16; ++r) {
           for (int i = 4; i < 16; ++i) want.at(kX + i, r) = s.chip.rows[r].pixels[i];
         }
       }},
      {"cover shift 16 takes them from the second word",
       [](Scene& s, CanaryImage& want) {
         for (int r = 0; r < 16; ++r) {
           s.cover[5 * r] = 0xFF00;
           s.cover[5 * r + 1] = 0x00FF;
         }
         // Nothing is shifted out here: 0xFF0000FF & 0xFFFF = 0x00FF, which hides pixels 8 to 15
         // and shows the left half.
         screen::DrawChip<L>(s.target(), kX, 0, &s.chip, s.cover.data(), 16);
         for (int r = 0; r < 16; ++r) {
           for (int i = 0; i < 8; ++i) want.at(kX + i, r) = s.chip.rows[r].pixels[i];
         }
       }},
      {"translucent row with alpha 32 draws as an opaque row",
       [](Scene& s, CanaryImage& want) {
         // At full alpha nothing of the background remains, so the stored pixels must arrive
         // unchanged although the rows are flagged translucent.
         s.MakeTranslucent(32);
         screen::DrawChip<L>(s.target(), kX, 0, &s.chip, s.cover.data(), 0);
         for (int r = 0; r < 16; ++r) {
           for (int i = 0; i < 16; ++i) want.at(kX + i, r) = s.chip.rows[r].pixels[i];
         }
       }},
      {"translucent row with alpha 0 leaves ScalePixel(D, 32) + S",
       [](Scene& s, CanaryImage& want) {
         s.MakeTranslucent(0);
         screen::DrawChip<L>(s.target(), kX, 0, &s.chip, s.cover.data(), 0);
         for (int r = 0; r < 16; ++r) {
           // Scaling by 32 is not an identity: it can clear low channel bits. The background is
           // therefore expected masked, not untouched, even though the chip adds nothing.
           for (int i = 0; i < 16; ++i) want.at(kX + i, r) &= KeepAfterFullScale(kLayout);
         }
       }},
      {"DrawChipA with t = 32 writes ScalePixel(D, 32)",
       [](Scene& s, CanaryImage& want) {
         // Mixed rows show that at t = 32 the opaque and the translucent ones end alike, with only
         // the scaled background left.
         s.MakeMixed();
         screen::DrawChipA<L>(s.target(), kX, 0, &s.chip, s.cover.data(), 0, 32);
         for (int r = 0; r < 16; ++r) {
           for (int i = 0; i < 16; ++i) want.at(kX + i, r) &= KeepAfterFullScale(kLayout);
         }
       }},
      {"DrawChipA with t = 0 is DrawChip of ScalePixel(S, 32)",
       [](Scene& s, CanaryImage& want) {
         s.MakeMixed();
         screen::DrawChipA<L>(s.target(), kX, 0, &s.chip, s.cover.data(), 0, 0);
         // Even at t = 0 the source goes through ScalePixel, so comparing with the plain chip
         // would fail wherever that clears a bit. Flags and alphas are kept, so DrawChip still
         // blends the translucent rows.
         const SpriteChip scaled = WithPixels(s.chip, [&](int r, int i) {
           return pixel_model::ScalePixel(kLayout, s.chip.rows[r].pixels[i], 32);
         });
         screen::DrawChip<L>(want.info(), kX, 0, &scaled, s.cover.data(), 0);
       }},
      {"DrawChipF with f = 32 draws K' through the chip's coverage",
       [](Scene& s, CanaryImage& want) {
         s.MakeMixed();
         const std::uint16_t k = s.random.Pixel(kLayout);
         // The shift binds tighter than the bitwise or, so this is the colour with weight 32 above
         // it.
         screen::DrawChipF<L>(s.target(), kX, 0, &s.chip, s.cover.data(), 0, k | 32u << 16);
         const std::uint16_t faded = pixel_model::ScalePixel(kLayout, k, 32);
         // The chip's own colours vanish, but its shape stays: an opaque row takes the faded fill
         // as it is, while a translucent row needs it scaled by each pixel's alpha, since DrawChip
         // expects premultiplied pixels there.
         const SpriteChip filled = WithPixels(s.chip, [&](int r, int i) {
           return s.chip.rows[r].flag == 0
                      ? faded
                      : pixel_model::ScalePixel(kLayout, faded, s.chip.alpha[r][i]);
         });
         screen::DrawChip<L>(want.info(), kX, 0, &filled, s.cover.data(), 0);
       }},
      {"DrawChipF with f = 0 is DrawChip of ScalePixel(S, 32)",
       [](Scene& s, CanaryImage& want) {
         s.MakeMixed();
         // Weight 0 with all colour bits set, so any trace of the fill colour would show against
         // the expected image.
         screen::DrawChipF<L>(s.target(), kX, 0, &s.chip, s.cover.data(), 0, 0xFFFF);
         const SpriteChip scaled = WithPixels(s.chip, [&](int r, int i) {
           return pixel_model::ScalePixel(kLayout, s.chip.rows[r].pixels[i], 32);
         });
         screen::DrawChip<L>(want.info(), kX, 0, &scaled, s.cover.data(), 0);
       }},
      {"overlay weight 32 replaces the pixel with the overlay pixel",
       [](Scene& s, CanaryImage& want) {
         for (int r = 0; r < 16; ++r) {
           for (int i = 0; i < 16; ++i) {
             // The overlay pointer passed below is the start of the plane, so chip pixel (r, i)
             // lies at 80 * r + i; the target offset kX plays no part in it.
             s.overlayWeight[80 * r + i] = 32;
             s.overlayColour[80 * r + i] = s.random.Pixel(kLayout);
             want.at(kX + i, r) = s.overlayColour[80 * r + i];
           }
         }
         screen::DrawChipC<L>(s.target(), kX, 0, &s.chip, s.cover.data(), 0, s.overlayColour.data(),
                              s.overlayWeight.data());
       }},
      {"overlay weight 0 adds the overlay pixel unscaled",
       [](Scene& s, CanaryImage& want) {
         for (int r = 0; r < 16; ++r) {
           for (int i = 0; i < 16; ++i) {
             // The expected value is a plain 16-bit addition, which is right for each channel only
             // while no sum carries into the next one. Both addends therefore come from HalfPixel.
             // The weights are still 0 from the scene's initialiser.
             s.chip.rows[r].pixels[i] = s.random.HalfPixel(kLayout);
             s.overlayColour[80 * r + i] = s.random.HalfPixel(kLayout);
             want.at(kX + i, r) = static_cast<std::uint16_t>(
                 pixel_model::ScalePixel(kLayout, s.chip.rows[r].pixels[i], 32) +
                 s.overlayColour[80 * r + i]);
           }
         }
         screen::DrawChipC<L>(s.target(), kX, 0, &s.chip, s.cover.data(), 0, s.overlayColour.data(),
                              s.overlayWeight.data());
       }},
      {"a mask chip of all 0xFFFF hides the whole chip",
       [](Scene& s, CanaryImage&) {
         // The expected image is left unnamed and unchanged: with every pixel masked, neither
         // alpha 5 nor the fill of weight 8 may alter the background.
         SpriteChip mask{};
         for (auto& row : mask.rows) row.mask = 0xFFFF;
         screen::DrawChipAFCM<L>(s.target(), kX, 0, &s.chip, s.cover.data(), 0, 5, 0x00087BEF,
                                 s.overlayColour.data(), s.overlayWeight.data(), &mask);
       }},
      {"a mask chip of all 0 changes nothing",
       [](Scene& s, CanaryImage& want) {
         s.MakeMixed();
         const SpriteChip mask{};
         screen::DrawChipAFCM<L>(s.target(), kX, 0, &s.chip, s.cover.data(), 0, 5, 0x00087BEF,
                                 s.overlayColour.data(), s.overlayWeight.data(), &mask);
         // Draws onto the untouched copy with the same arguments minus the mask, so the images can
         // differ only through what the zero mask does.
         screen::DrawChipAFC<L>(want.info(), kX, 0, &s.chip, s.cover.data(), 0, 5, 0x00087BEF,
                                s.overlayColour.data(), s.overlayWeight.data());
       }},
  };
}

TYPED_TEST(SpriteChipDraw, EdgeCases) {
  for (const auto& edge : ChipEdgeCases<TypeParam>()) {
    SCOPED_TRACE(edge.name);
    // Built anew for each case, because cases change the chip, cover and overlay. The fixed seed
    // gives every case the same starting scene, independent of the order they run in.
    ChipScene<TypeParam> scene;
    CanaryImage expected = scene.image;
    edge.run(scene, expected);
    EXPECT_TRUE(pixel_model::SamePixels(scene.image, expected));
  }
}

}  // namespace
