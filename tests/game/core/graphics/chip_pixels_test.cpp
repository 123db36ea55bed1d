// Chip-set drawing through the in-process routines of both layouts: patterns against the
// reference model, clipped draws against unclipped ones cut to the clip rectangle, the clipping
// limits, and the chip grid.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/support/canary_image.h"
#include "tests/support/pixel_model.h"
#include "tests/support/pixel_random.h"
#include "tests/support/sprite_chip_model.h"

namespace graphicstest {
namespace {

using pixel_model::CanaryImage;
using pixel_model::ChipOptions;
using pixel_model::PixelRandom;

constexpr int kChipCount = 24;
// Marks an empty cell in patterns and in the chip grid, where nothing is drawn.
constexpr std::uint16_t kNo = 0xFFFF;
// The target is 640x480 inside a canary border.
constexpr std::uint32_t kTargetPitch = 640 + 2 * CanaryImage::kBorder;

// The options of one draw; the C and M pointers are the per-pattern planes and mask set.
struct DrawOptions {
  const char* name;
  // Zero means that no alpha is applied, not that the chip is fully transparent.
  std::uint32_t alpha;
  // The high half is the weight and the low half the colour. With a zero high half there is no
  // fill, so 0x0014'5A5A fills with weight 20.
  std::uint32_t fill;
  bool overlay;
  bool mask;
};

// Holds one chip set to draw and one to mask with, plus cover bits and overlay planes, all from
// one seeded generator so that a failure repeats. The tests compare what set_ draws with the
// model, with an unclipped draw or with the untouched picture.
template <class Layout>
class ChipPixelTest : public LayoutTest<Layout> {
 protected:
  static constexpr pixel_model::Layout L = ModelLayout<Layout>();

  void SetUp() override {
    LayoutTest<Layout>::SetUp();
    PixelRandom random(20240 + static_cast<int>(L));
    for (int k = 0; k < kChipCount; ++k) {
      chips_.push_back(random.Chip(L));
      maskChips_.push_back(random.Chip(L));
    }
    set_.Attach(chips_.data(), nullptr, kChipCount, 0);
    maskSet_.Attach(maskChips_.data(), nullptr, kChipCount, 0);
    // Pattern 0 uses every cell; pattern 1 leaves some empty; the mask pattern has holes.
    ChipPattern full{};
    ChipPattern sparse{};
    ChipPattern mask{};
    for (int k = 0; k < 16; ++k) {
      // At most 21, so that with the base of 2 used against the model the highest chip is 23, the
      // last of the 24.
      full.cells[k] = static_cast<std::uint16_t>(random.Between(0, kChipCount - 3));
      sparse.cells[k] = random.OneIn(3) ? kNo : static_cast<std::uint16_t>(k);
      // At most 20, which leaves room for the mask base of 1 that Pattern passes.
      mask.cells[k] = random.OneIn(4) ? kNo : static_cast<std::uint16_t>(random.Between(0, 20));
    }
    patterns_ = {full, sparse};
    maskPatterns_ = {mask};
    // The sets hold raw pointers into these vectors, so the vectors must not be reassigned or
    // grown without setting the pointers and capacities again.
    set_.patterns = patterns_.data();
    set_.patternCapacity = 2;
    maskSet_.patterns = maskPatterns_.data();
    maskSet_.patternCapacity = 1;
    cover_ = random.CoverMask(64);
    // The planes are 80 wide although a frame is 64: with shift 16 the last column starts at 48 +
    // 16 = 64 and its 16 pixels end at 79, still in the same row.
    for (int k = 0; k < 80 * 64; ++k) {
      // One weight serves both planes, because the colour is stored already multiplied by the
      // weight beside it.
      const int weight = random.Weight();
      overlayWeight_.push_back(static_cast<std::uint8_t>(weight));
      overlayColour_.push_back(random.Premultiplied(L, weight));
    }
  }

  CanaryImage Target(std::uint32_t seed) {
    PixelRandom random(seed);
    return CanaryImage(kTargetPitch, 480, L, random);
  }

  // Sends the same arguments to the clipped or the unclipped draw, so the two can differ only by
  // clipping. The trailing 0 and 1 choose mask pattern 0 with mask base 1, which ModelPattern has
  // to mirror.
  void Pattern(ChipSet& set, LockInfo* dst, int x, int y, int pattern, std::uint16_t base,
               const std::uint16_t* cover, int shift, const DrawOptions& o, bool clipped) {
    const std::uint16_t* colour = o.overlay ? overlayColour_.data() : nullptr;
    const std::uint8_t* weight = o.overlay ? overlayWeight_.data() : nullptr;
    const ChipSet* mask = o.mask ? &maskSet_ : nullptr;
    if (clipped) {
      set.DrawPatternClipped(dst, x, y, pattern, base, cover, shift, o.alpha, o.fill, colour,
                             weight, mask, 0, 1);
    } else {
      set.DrawPattern(dst, x, y, pattern, base, cover, shift, o.alpha, o.fill, colour, weight, mask,
                      0, 1);
    }
  }

  // The pattern walk drawn by the reference model of the DrawChip family.
  void ModelPattern(LockInfo* dst, int x, int y, const ChipPattern& pattern, int base,
                    const std::uint16_t* cover, int shift, const DrawOptions& o) {
    ChipOptions options;
    options.useAlpha = o.alpha != 0;
    options.useFill = (o.fill >> 16) != 0;
    options.useOverlay = o.overlay;
    options.useMask = o.mask;
    options.alpha = o.alpha;
    options.fill = o.fill;
    int entry = 0;
    for (int c = 0; c < 4; ++c) {
      // Cells are stored column by column, each from the bottom up. The entry number advances in
      // the loop header, so an empty cell that is skipped still moves it on.
      for (int r = 3; r >= 0; --r, ++entry) {
        if (pattern.cells[entry] == kNo) continue;
        // For the bottom chip of column 1 with shift 9 this is 48 * 80 + 16 + 9 = 3865.
        const int offset = 16 * r * 80 + 16 * c + shift;
        options.overlayColour = overlayColour_.data() + offset;
        options.overlayWeight = overlayWeight_.data() + offset;
        const std::uint16_t maskEntry = maskPatterns_[0].cells[entry];
        // An empty mask cell hides its chip completely instead of leaving it unmasked. The + 1 is
        // the mask base given in Pattern.
        options.maskChip = maskEntry == kNo ? &kHiddenMaskChip : &maskChips_[maskEntry + 1];
        // The anchor is the top left of the bottom chip in column 1. A frame at (300, 200)
        // therefore covers 284..347 across and 152..215 down.
        pixel_model::DrawChip(L, dst, x - 16 + 16 * c, y - 48 + 16 * r,
                              chips_[base + pattern.cells[entry]], cover + 16 * r * 5 + c, shift,
                              options);
      }
    }
  }

  std::vector<SpriteChip> chips_;
  std::vector<SpriteChip> maskChips_;
  std::vector<ChipPattern> patterns_;
  std::vector<ChipPattern> maskPatterns_;
  std::vector<std::uint16_t> cover_;
  std::vector<std::uint16_t> overlayColour_;
  std::vector<std::uint8_t> overlayWeight_;
  ChipSet set_;
  ChipSet maskSet_;
};
TYPED_TEST_SUITE(ChipPixelTest, Layouts, LayoutNames);

// The clipping tests pick entries 0, 1 and 5 by index, so a new entry belongs at the end.
const DrawOptions kOptions[] = {
    {"plain", 0, 0, false, false},
    {"alpha", 12, 0, false, false},
    {"fill", 0, 0x0014'5A5A, false, false},
    {"overlay", 0, 0, true, false},
    {"mask", 0, 0, false, true},
    {"all", 7, 0x0009'1234, true, true},
};

TYPED_TEST(ChipPixelTest, PatternsMatchTheReferenceModel) {
  for (const DrawOptions& o : kOptions) {
    for (const int pattern : {0, 1}) {
      for (const int shift : {0, 9, 16}) {
        SCOPED_TRACE(testing::Message()
                     << o.name << ", pattern " << pattern << ", shift " << shift);
        CanaryImage actual = this->Target(7);
        // Copied before either draw, so that blending starts from the same background in both
        // pictures.
        CanaryImage expected = actual;
        this->Pattern(this->set_, actual.info(), 300, 200, pattern, 2, this->cover_.data(), shift,
                      o, false);
        this->ModelPattern(expected.info(), 300, 200, this->patterns_[pattern], 2,
                           this->cover_.data(), shift, o);
        EXPECT_TRUE(pixel_model::SamePixels(actual, expected));
      }
    }
  }
}

// A canvas 64 pixels larger on every side than the 640x480 target, for unclipped draws whose
// frames reach outside the target.
class Canvas {
 public:
  // The sweeps start a frame no further out than 63 pixels left of or above the clip rectangle's
  // corner, so 64 is enough for any clip rectangle that starts at 0 or more.
  static constexpr int kMargin = 64;
  static constexpr std::uint32_t kPitch = 640 + 2 * kMargin;

  explicit Canvas(const CanaryImage& target) : pixels_(kPitch * (480 + 2 * kMargin), 0x1234) {
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) At(x, y) = target.at(x, y);
    }
    // info_ points into this object's own pixels_, so a copied Canvas would go on drawing into the
    // first one's buffer.
    info_ = LockInfo{nullptr, kPitch, 480 + 2 * kMargin, kPitch, pixels_.data()};
  }
  LockInfo* info() { return &info_; }
  // Takes target coordinates, from -64 up. Pixel (0, 0) is element 64 * 768 + 64 = 49216.
  std::uint16_t& At(int x, int y) { return pixels_[(y + kMargin) * kPitch + x + kMargin]; }

 private:
  std::vector<std::uint16_t> pixels_;
  LockInfo info_{};
};

// Sweeps draws over every position of `positions`, each drawn clipped into the target and
// unclipped onto the canvas; the target must then equal its first state with the canvas copied
// in inside the clip rectangle only.
template <class Draw>
void Sweep(CanaryImage& target, const std::vector<std::pair<int, int>>& positions, Draw draw) {
  const RECT& clip = kStartViewRect;
  // Neither picture is reset between positions. Draws pile up equally in the target and on the
  // canvas, so inside the clip rectangle a blending draw finds the same pixels in both.
  CanaryImage expected = target;
  Canvas canvas(target);
  for (const auto& [x, y] : positions) {
    draw(target.info(), x, y, true);
    draw(canvas.info(), x + Canvas::kMargin, y + Canvas::kMargin, false);
    // The frame's box, x - 16 .. x + 47 by y - 48 .. y + 15, cut to the clip rectangle. Only these
    // pixels may change in the target.
    for (int py = std::max<int>(y - 48, clip.top); py < std::min<int>(y + 16, clip.bottom); ++py) {
      for (int px = std::max<int>(x - 16, clip.left); px < std::min<int>(x + 48, clip.right);
           ++px) {
        expected.at(px, py) = canvas.At(px, py);
      }
    }
    // Early, near the draw that went wrong.
    for (int py = y - 49; py < y + 17; ++py) {
      for (int px = x - 17; px < x + 49; ++px) {
        if (px < -CanaryImage::kBorder || px >= 640 + CanaryImage::kBorder) continue;
        if (py < -CanaryImage::kBorder || py >= 480 + CanaryImage::kBorder) continue;
        // A failure leaves Sweep at once but not the calling test, which goes on with its next
        // run.
        ASSERT_EQ(target.at(px, py), expected.at(px, py))
            << "pixel (" << px << ", " << py << ") after the draw at (" << x << ", " << y << ")";
      }
    }
  }
  // The check after each draw looks only one pixel beyond the frame; this one also finds stray
  // writes elsewhere, the canary border included.
  EXPECT_TRUE(pixel_model::SamePixels(target, expected));
}

// Gives a cross rather than a full grid: a horizontal line of positions at height y, then a
// vertical one at x.
std::vector<std::pair<int, int>> Positions(int firstX, int lastX, int y, int x, int firstY,
                                           int lastY) {
  std::vector<std::pair<int, int>> positions;
  for (int px = firstX; px <= lastX; ++px) positions.push_back({px, y});
  for (int py = firstY; py <= lastY; ++py) positions.push_back({x, py});
  return positions;
}

TYPED_TEST(ChipPixelTest, ClippedPatternsEqualUnclippedOnesCutToTheClipRectangle) {
  const RECT& clip = kStartViewRect;
  // Every frame position that overlaps the clip rectangle, in both directions.
  const auto positions =
      Positions(clip.left - 47, clip.right + 15, 200, 250, clip.top - 15, clip.bottom + 47);
  const struct {
    int shift;
    const DrawOptions& options;
  } runs[] = {{0, kOptions[0]}, {7, kOptions[1]}, {15, kOptions[5]}};
  for (const auto& run : runs) {
    // Without a cover the draw gets a null pointer, and clipping alone decides which pixels are
    // hidden.
    for (const bool withCover : {false, true}) {
      SCOPED_TRACE(testing::Message() << "shift " << run.shift << ", " << run.options.name
                                      << (withCover ? ", with a cover" : ""));
      const std::uint16_t* cover = withCover ? this->cover_.data() : nullptr;
      CanaryImage target = this->Target(run.shift + 100);
      Sweep(target, positions, [&](LockInfo* dst, int x, int y, bool clipped) {
        // Pattern 1 has empty cells, so the sweep also passes over gaps in the frame.
        this->Pattern(this->set_, dst, x, y, 1, 0, cover, run.shift, run.options, clipped);
      });
    }
  }
}

TYPED_TEST(ChipPixelTest, ClippedChipsEqualUnclippedOnesCutToTheClipRectangle) {
  const RECT& clip = kStartViewRect;
  // A chip drawn at (x, y) covers x .. x + 15; the sweep's box is the frame's, anchored 16 to
  // the right and 48 down.
  const auto positions = Positions(clip.left - 15 + 16, clip.right - 1 + 16, 200 + 48, 250 + 16,
                                   clip.top - 15 + 48, clip.bottom - 1 + 48);
  for (const int shift : {0, 7, 15}) {
    for (const bool withCover : {false, true}) {
      SCOPED_TRACE(testing::Message() << "shift " << shift << (withCover ? ", with a cover" : ""));
      const std::uint16_t* cover = withCover ? this->cover_.data() : nullptr;
      // Shift 7 runs with alpha, shift 15 with a fill and shift 0 with neither, so each kind of
      // single-chip draw is swept once per cover choice.
      const std::uint32_t alpha = shift == 7 ? 20 : 0;
      const std::uint32_t fill = shift == 15 ? 0x000C'4321 : 0;
      CanaryImage target = this->Target(shift + 200);
      Sweep(target, positions, [&](LockInfo* dst, int x, int y, bool clipped) {
        // The same chip in both, chosen by the target position.
        const int margin = clipped ? 0 : Canvas::kMargin;
        // Canvas positions are 64 larger in both directions, so 128 comes off their sum. The sum
        // stays positive over the sweep; a negative one would give a negative chip number.
        const int chip = (x + y - 2 * margin) % kChipCount;
        if (clipped) {
          this->set_.DrawClipped(dst, x - 16, y - 48, chip, cover, shift, alpha, fill);
        } else {
          this->set_.Draw(dst, x - 16, y - 48, chip, cover, shift, alpha, fill);
        }
      });
    }
  }
}

TYPED_TEST(ChipPixelTest, DrawsOnePixelPastALimitWriteNothing) {
  const RECT& clip = kStartViewRect;
  CanaryImage target = this->Target(5);
  const CanaryImage before = target;
  // Each frame ends just outside: at clip.left - 48 its last column is clip.left - 1, and at
  // clip.bottom + 48 its first row is clip.bottom. Pattern 0 has no empty cell, so a wrong limit
  // would show.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{clip.left - 48, 200},
                                                             {clip.right + 16, 200},
                                                             {250, clip.top - 16},
                                                             {250, clip.bottom + 48}}) {
    this->Pattern(this->set_, target.info(), x, y, 0, 0, nullptr, 15, kOptions[5], true);
  }
  // A single chip is placed by its top left corner, so its limits are 16 pixels before the near
  // edges and the far edges themselves.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{
           {clip.left - 16, 200}, {clip.right, 200}, {250, clip.top - 16}, {250, clip.bottom}}) {
    this->set_.DrawClipped(target.info(), x, y, 0, nullptr, 15, 0, 0);
  }
  EXPECT_TRUE(pixel_model::SamePixels(target, before));
}

TYPED_TEST(ChipPixelTest, TheChipGridComposesLayersIntoOpaqueMapChips) {
  PixelRandom random(77);
  ChipGridCell cells[kChipGridColumns * kChipGridRows];
  for (ChipGridCell& cell : cells) {
    cell = ChipGridCell{};
    for (int layer = 0; layer < kChipGridLayers; ++layer) {
      cell.chip[layer] = random.OneIn(2) ? kNo : static_cast<std::uint16_t>(random.Between(0, 23));
      // Alpha and fill are drawn independently, so some layers carry both and test which one wins.
      cell.alpha[layer] = static_cast<std::uint8_t>(random.OneIn(3) ? random.Between(1, 32) : 0);
      cell.fill[layer] =
          random.OneIn(3) ? random.Between(0, 32) << 16 | random.Between(0, 0xFFFF) : 0;
    }
  }
  ChipSet* sets[kChipGridLayers];
  std::fill(std::begin(sets), std::end(sets), &this->set_);
  // One layer takes its chips from another set, which shows that the grid looks up the set by
  // layer.
  sets[4] = &this->maskSet_;
  // The back buffer starts as a pattern the grid must cover where it draws.
  LockInfo back{};
  ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.back, &back));
  for (std::uint32_t i = 0; i < back.pitch * back.height; ++i)
    back.bits[i] = static_cast<std::uint16_t>(i * 7);
  std::vector<std::uint16_t> expected(back.bits, back.bits + back.pitch * back.height);
  ScreenTable.Unlock(&back);

  DrawChipGrid(40, 100, sets, cells);

  for (int row = 0; row < kChipGridRows; ++row) {
    for (int column = 0; column < kChipGridColumns; ++column) {
      const ChipGridCell& cell = cells[row * kChipGridColumns + column];
      // Each cell starts from zeros. Pixels that no layer covers stay 0 and still replace the back
      // buffer, even in a cell without chips.
      std::vector<std::uint16_t> image(256, 0);
      const LockInfo info{nullptr, 16, 16, 16, image.data()};
      for (int layer = 0; layer < kChipGridLayers; ++layer) {
        if (cell.chip[layer] == kNo) continue;
        ChipOptions options;
        options.alpha = cell.alpha[layer];
        options.useAlpha = options.alpha != 0;
        options.fill = static_cast<std::uint32_t>(cell.fill[layer]);
        // The grid uses one effect per layer: a non-zero alpha makes it ignore the fill.
        options.useFill = !options.useAlpha && (options.fill >> 16) != 0;
        const std::vector<SpriteChip>& chips = layer == 4 ? this->maskChips_ : this->chips_;
        pixel_model::DrawChip(this->L, &info, 0, 0, chips[cell.chip[layer]], kClearCover, 0,
                              options);
      }
      for (int r = 0; r < 16; ++r) {
        std::copy_n(&image[r * 16], 16,
                    &expected[(100 + 16 * row + r) * back.pitch + 40 + 16 * column]);
      }
    }
  }
  ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.back, &back));
  const std::vector<std::uint16_t> actual(back.bits, back.bits + back.pitch * back.height);
  ScreenTable.Unlock(&back);
  EXPECT_TRUE(actual == expected);
}

}  // namespace
}  // namespace graphicstest
