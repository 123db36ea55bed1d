/*
 * Checks the tile composer one operation at a time against the functions of tile_model. A test
 * builds a TileNode, Compose stores it in the node lists and runs ComposeTile on a copy of a 16 x
 * 16 tile, and the model changes another copy of the same tile, after which the pixels must agree.
 * The large test draws its operands from a seeded generator. The smaller ones use hand-made
 * operands for corner interpolation, clipping at image edges, and wrapping of windows and
 * textures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/chip_set.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tests/game/field/maps/map_game_fixture.h"
#include "tests/support/tile_op_model.h"

namespace maptest {
namespace {

using tile_model::Tile;

class TileOpTest : public MapGameTest {
 protected:
  TileOpTest() {
    tiles_ = ArenaNew<SortedTileMap>(0, 0);
    tiles_->Init();
  }

  // The tile after one node; `isVolatile` gets what the composer reported.
  Tile Compose(const TileNode& node, const Tile& before, bool* isVolatile = nullptr) {
    // Resetting the count lets each call reuse the same node storage, so hundreds of calls do not
    // fill the lists. ComposeTile gets the node's index directly, so no list head is involved.
    tiles_->lists->count = 0;
    const std::uint16_t n = tiles_->AddNode(node);
    Tile tile = before;
    const bool v = tiles_->ComposeTile(tile.data(), n, *tiles_->lists);
    if (isVolatile != nullptr) *isVolatile = v;
    return tile;
  }

  SortedTileMap* tiles_ = nullptr;
};

// Seeded operands of every kind an operation reads.
struct Operands {
  // One generator feeds every operand in a fixed order. Adding, removing or moving a draw
  // therefore changes the later operands of every seed.
  explicit Operands(std::uint32_t seed) : rng(seed) {
    for (auto& chip : mapChips) {
      for (int i = 0; i < 256; ++i) {
        chip.pixels[i] = Pixel();
        chip.alpha[i] = Weight();
      }
    }
    for (int i = 0; i < 256; ++i) {
      tile[i] = Pixel();
      pixels[i] = Pixel();
      // The sprite chip holds the same picture as mapChips[0], laid out in rows: i = 35 goes to
      // row 2, column 3. One model chip can thus serve the map chip and the sprite operations.
      spriteChip.rows[i / 16].pixels[i % 16] = mapChips[0].pixels[i];
      spriteChip.alpha[i / 16][i % 16] = mapChips[0].alpha[i];
      // Values from 33 to 40 lie above 32, the largest level the corners get, so the plane also
      // covers weights beyond that range.
      plane[i] = static_cast<std::uint8_t>(Between(0, 40));
    }
    // At least one tile in each direction, and usually no multiple of 16, so tiles at the right
    // and bottom edges are often partly covered.
    imageWidth = Between(16, 40);
    imageHeight = Between(16, 40);
    imagePixels.resize(static_cast<std::size_t>(imageWidth) * imageHeight);
    imageAlpha.resize(imagePixels.size());
    for (auto& p : imagePixels) p = Pixel();
    for (auto& a : imageAlpha) a = static_cast<std::uint8_t>(OneIn(3) ? 32 : Between(0, 40));
    // Sized for the 256 x 24 image. The small image reads from the start of the same bytes and
    // needs at most 40 * 40 = 1,600 of them.
    indexBytes.resize(256 * 24);
    for (auto& b : indexBytes) b = static_cast<std::uint8_t>(Between(0, 255));
    // 65,536 entries cover each index that two bytes can form.
    table.resize(65536);
    for (auto& e : table) {
      // One entry in four has weight 0, one in four has 255, and the rest lie between 1 and 300,
      // so some weights exceed 255.
      const int w = OneIn(4) ? 0 : (OneIn(3) ? 255 : Between(1, 300));
      // An entry holds its colour in the low 16 bits and its weight from bit 16 up: colour 0x1234
      // at weight 255 is 0x00FF1234.
      e = std::uint32_t{Pixel()} | static_cast<std::uint32_t>(w) << 16;
    }
    // Allocated on the heap because it holds two arrays of 65,536 entries, which is a lot for the
    // stack.
    texture = std::make_unique<TileTexture>();
    for (int i = 0; i < 65536; ++i) {
      texture->pixels[i] = Pixel();
      texture->weights[i] = Weight();
    }
    for (int r = 0; r < 16; ++r) {
      // A span byte has its first column in the high four bits and its length in the low four. A
      // length of 16 does not fit there, so the byte 16 stands for a full row, and it is drawn
      // often to exercise that case.
      spans[r] = static_cast<std::uint8_t>(OneIn(4) ? 16 : Between(0, 255));
      rowSteps[r] = static_cast<std::uint16_t>(Between(0, 0xFFFF));
      // Repeats the same spans and steps in the four-byte entries of op 25, with the step's low
      // byte first: step 0x0100 is stored as 0x00, 0x01. Both forms must stay equal, because the
      // model reads spans and rowSteps while the composer reads spanWords.
      spanWords[4 * r] = spans[r];
      spanWords[4 * r + 1] = static_cast<std::uint8_t>(Between(0, 255));  // not read
      spanWords[4 * r + 2] = static_cast<std::uint8_t>(rowSteps[r]);
      spanWords[4 * r + 3] = static_cast<std::uint8_t>(rowSteps[r] >> 8);
    }
  }

  // Both limits can be drawn.
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool OneIn(int n) { return Between(1, n) == 1; }
  // Marker bit included.
  std::uint16_t Pixel() { return static_cast<std::uint16_t>(Between(0, 0xFFFF)); }
  // 0 and 255 often, the rest between.
  std::uint8_t Weight() {
    // Each of the three outcomes has a chance of one third: 1/3 for 0, then half of the remaining
    // 2/3 for 255.
    return static_cast<std::uint8_t>(OneIn(3) ? 0 : (OneIn(2) ? 255 : Between(1, 254)));
  }

  // The standard fixes the sequence of mt19937 but not how uniform_int_distribution uses it, so a
  // seed can give other operands with another standard library.
  std::mt19937 rng;
  Tile tile{};
  MapChip mapChips[2]{};
  SpriteChip spriteChip{};
  std::uint16_t pixels[256]{};
  std::uint8_t plane[256]{};
  int imageWidth = 0;
  int imageHeight = 0;
  std::vector<std::uint16_t> imagePixels;
  std::vector<std::uint8_t> imageAlpha;
  std::vector<std::uint8_t> indexBytes;
  std::vector<std::uint32_t> table;
  std::unique_ptr<TileTexture> texture;
  std::uint8_t spans[16]{};
  std::uint16_t rowSteps[16]{};
  std::uint8_t spanWords[64]{};
};

// The picture view's nodes (ops 14, 15): position words, then a colour and level word (14) or
// two step bytes and a level byte (15).
TileNode PictureNode(std::uint8_t op, int x, int y, std::uint16_t colour, int level, int stepX,
                     int stepY, const Bitmap* picture) {
  TileNode n =
      TileNode::Image(op, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), picture);
  if (op == 14) {
    n.SetWord(2, colour);
    n.SetWord(3, static_cast<std::uint16_t>(level));
  } else {
    n.operand[4] = static_cast<std::uint8_t>(stepX);
    n.operand[5] = static_cast<std::uint8_t>(stepY);
    n.operand[6] = static_cast<std::uint8_t>(level);
  }
  return n;
}

TEST_F(TileOpTest, EveryOperationAgreesWithTheModel) {
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    Operands o(seed);
    const tile_model::Chip chip{o.mapChips[0].pixels, o.mapChips[0].alpha};
    const tile_model::Chip extra{o.mapChips[1].pixels, o.mapChips[1].alpha};
    // The set is attached to this local array, which therefore has to live until the cases below
    // have run.
    SpriteChip sprites[1] = {o.spriteChip};
    ChipPattern pattern{};
    ChipSet set;
    set.Attach(sprites, &pattern, 1, 1);
    Bitmap bitmap;
    bitmap.width = o.imageWidth;
    bitmap.height = o.imageHeight;
    bitmap.pixels = o.imagePixels.data();
    bitmap.alpha = o.imageAlpha.data();
    const tile_model::Image image{o.imageWidth, o.imageHeight, o.imagePixels.data(),
                                  o.imageAlpha.data()};
    const IndexedImage small{o.imageWidth, o.imageHeight, o.indexBytes.data(), o.table.data()};
    const tile_model::Indexed smallModel{small.width, small.height, small.pixels, small.table};
    const IndexedImage wide{256, 24, o.indexBytes.data(), o.table.data()};
    const tile_model::Indexed wideModel{256, 24, wide.pixels, wide.table};
    const GradientRecord gradient{static_cast<std::uint16_t>(o.Between(0, 0xFFFF)),
                                  static_cast<std::uint16_t>(o.Between(0, 0xFFFF)),
                                  static_cast<std::uint16_t>(o.Between(0, 0xFFFF)), o.table.data()};
    // The same corners are kept twice: in the record the node points to and in plain ints for the
    // model. The range of -600 to 600 leaves the 256-texel texture on both sides, so wrapping is
    // tested for negative positions too.
    TextureCorners corners{};
    int u[4];
    int v[4];
    for (int k = 0; k < 4; ++k) {
      u[k] = corners.u[k] = static_cast<std::int16_t>(o.Between(-600, 600));
      v[k] = corners.v[k] = static_cast<std::int16_t>(o.Between(-600, 600));
    }
    corners.level = o.Between(0, 32);
    corners.plane = o.plane;
    // Offsets up to 15 either way leave at least one row and one column of the chip inside the
    // tile.
    const int dx = o.Between(-15, 15);
    const int dy = o.Between(-15, 15);
    // This is where the tile's corner lies in the image. At -20 the tile ends at column -4, and at
    // width + 4 it starts past the edge, so tiles that miss the image entirely are drawn as well.
    const int ix = o.Between(-20, o.imageWidth + 4);
    const int iy = o.Between(-20, o.imageHeight + 4);
    // Both window corners start inside the 256 x 24 image, but 16 columns or rows from there can
    // run over its edge.
    const std::uint8_t win[4] = {
        static_cast<std::uint8_t>(o.Between(0, 255)), static_cast<std::uint8_t>(o.Between(0, 23)),
        static_cast<std::uint8_t>(o.Between(0, 255)), static_cast<std::uint8_t>(o.Between(0, 23))};
    int weights[4];
    int levels[4];
    for (int k = 0; k < 4; ++k) {
      weights[k] = o.Weight();
      levels[k] = o.Weight();
    }
    const int level = o.Weight();
    const auto colour = o.Pixel();
    // Picture positions reach past the edges; steps from a point (0) to a whole pixel (255).
    const int px = o.Between(0, o.imageWidth + 4);
    const int py = o.Between(0, o.imageHeight + 4);
    // Op 15 takes positions in 1/128 pixel, so px * 128 + fraction places the start between two
    // columns. The largest value is 44 * 128 + 127 = 5,759, which fits the node's 16-bit word.
    const int fraction = o.Between(0, 127);
    const int stepChoices[] = {0, 1, 128, 255, o.Between(0, 255)};
    // Seeds 1 to 24 go through each pairing of the five choices except first with first. Seed 7
    // takes choice 2 across and choice 1 down, which are the steps 128 and 1.
    const int steps[2] = {stepChoices[seed % 5], stepChoices[(seed / 5) % 5]};

    // Each case pairs a node with the model call that must have the same effect. The lambdas
    // capture by reference, so they may run only inside this pass of the seed loop.
    const struct {
      const char* name;
      TileNode node;
      std::function<void(Tile&)> model;
    } cases[] = {
        {"0", TileNode::Chip(0, 0, 0, 0, o.mapChips),
         [&](Tile& t) { tile_model::ChipOver(t, chip, false); }},
        {"16", TileNode::Chip(16, 0, 0, 0, o.mapChips),
         [&](Tile& t) { tile_model::ChipOver(t, chip, true); }},
        {"2", TileNode::Chip(2, 0, 0, 1, o.mapChips),
         [&](Tile& t) { tile_model::ChipWithExtra(t, chip, extra, false); }},
        {"17", TileNode::Chip(17, 0, 0, 1, o.mapChips),
         [&](Tile& t) { tile_model::ChipWithExtra(t, chip, extra, true); }},
        {"3", TileNode::Pixels(3, 0, o.pixels, static_cast<std::uint8_t>(level)),
         [&](Tile& t) { tile_model::PixelsAtLevel(t, o.pixels, level); }},
        {"4",
         TileNode::Weights(0, o.pixels, static_cast<std::uint8_t>(weights[0]),
                           static_cast<std::uint8_t>(weights[1]),
                           static_cast<std::uint8_t>(weights[2]),
                           static_cast<std::uint8_t>(weights[3])),
         [&](Tile& t) { tile_model::CornerWeights(t, o.pixels, weights); }},
        {"5", TileNode::Sprite(5, 0, 0, dx, dy, &set),
         [&](Tile& t) { tile_model::ChipAt(t, chip, dx, dy); }},
        {"6",
         TileNode::Levels(
             0, static_cast<std::uint8_t>(levels[0]), static_cast<std::uint8_t>(levels[1]),
             static_cast<std::uint8_t>(levels[2]), static_cast<std::uint8_t>(levels[3])),
         [&](Tile& t) { tile_model::CornerLevels(t, levels); }},
        {"7",
         TileNode::Image(7, 0, static_cast<std::int16_t>(ix), static_cast<std::int16_t>(iy),
                         &bitmap),
         [&](Tile& t) { tile_model::ImagePart(t, image, ix, iy, false); }},
        {"8",
         TileNode::Image(8, 0, static_cast<std::int16_t>(ix), static_cast<std::int16_t>(iy),
                         &bitmap),
         [&](Tile& t) { tile_model::ImagePart(t, image, ix, iy, true); }},
        {"9",
         TileNode::Image(9, 0, static_cast<std::int16_t>(ix), static_cast<std::int16_t>(iy),
                         &small),
         [&](Tile& t) { tile_model::IndexedPart(t, smallModel, ix, iy); }},
        {"10", TileNode::Windows(10, 0, win[0], win[1], win[2], win[3], &wide),
         [&](Tile& t) {
           tile_model::IndexedWindows(t, wideModel, win[0], win[1], win[2], win[3], false);
         }},
        {"11", TileNode::Windows(11, 0, win[0], win[1], win[2], win[3], &wide),
         [&](Tile& t) {
           tile_model::IndexedWindows(t, wideModel, win[0], win[1], win[2], win[3], true);
         }},
        {"14", PictureNode(14, px, py, colour, level, 0, 0, &bitmap),
         [&](Tile& t) { tile_model::PicturePart(t, image, px, py, colour, level); }},
        {"15",
         PictureNode(15, px * 128 + fraction, py * 128, 0, level, steps[0], steps[1], &bitmap),
         [&](Tile& t) {
           tile_model::ScaledPicture(t, image, px * 128 + fraction, py * 128, steps[0], steps[1],
                                     level);
         }},
        {"12", TileNode::Colour(12, 0, colour, static_cast<std::uint16_t>(level)),
         [&](Tile& t) { tile_model::FadeAll(t, colour, level); }},
        {"13", TileNode::Colour(13, 0, colour, 0), [&](Tile& t) { tile_model::AddAll(t, colour); }},
        {"20", TileNode::Pixels(20, 0, o.pixels),
         [&](Tile& t) { tile_model::Copy(t, o.pixels, false); }},
        {"21", TileNode::Pixels(21, 0, o.pixels),
         [&](Tile& t) { tile_model::Copy(t, o.pixels, true); }},
        {"23", TileNode::Spans(23, 0, o.spans, colour),
         [&](Tile& t) { tile_model::SolidSpans(t, o.spans, colour); }},
        {"24", TileNode::Gradient(24, 0, o.spans, &gradient),
         [&](Tile& t) {
           tile_model::GradientSpans(t, o.spans, nullptr, gradient.value, gradient.stepX,
                                     gradient.stepY, o.table.data());
         }},
        {"25", TileNode::Gradient(25, 0, o.spanWords, &gradient),
         [&](Tile& t) {
           // Op 25 takes its step along the row from each entry, so the model gets rowSteps and a
           // zero stepX, although the record holds some other stepX. The step from row to row
           // still comes from the record.
           tile_model::GradientSpans(t, o.spans, o.rowSteps, gradient.value, 0, gradient.stepY,
                                     o.table.data());
         }},
        {"26", TileNode::Texture(26, 0, o.texture.get(), &corners),
         [&](Tile& t) {
           tile_model::Textured(t, o.texture->pixels, o.texture->weights, u, v, corners.level,
                                nullptr);
         }},
        {"27", TileNode::Texture(27, 0, o.texture.get(), &corners),
         [&](Tile& t) {
           // Op 27 takes its strength per pixel from the plane. The level handed to the model is
           // 0, whatever corners.level holds.
           tile_model::Textured(t, o.texture->pixels, o.texture->weights, u, v, 0, o.plane);
         }},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      bool isVolatile = false;
      const Tile got = Compose(c.node, o.tile, &isVolatile);
      // Both sides start from the same random tile, so a pixel that the operation should leave
      // alone is checked as well.
      Tile want = o.tile;
      c.model(want);
      // A fatal check stops at the first wrong pixel instead of reporting up to 256 of them.
      for (int i = 0; i < 256; ++i) ASSERT_EQ(got[i], want[i]) << "pixel " << i;
      // The composer must report a tile as volatile for operations numbered 19 and up, which here
      // means 20, 21 and 23 to 27.
      EXPECT_EQ(isVolatile, c.node.op >= 19);
    }
  }
}

TEST_F(TileOpTest, CornerWeightsAndLevels) {
  std::uint16_t pixels[256];
  std::fill(pixels, pixels + 256, 0x7FFF);
  const Tile black{};
  // Weights 255 at the left, 0 at the right: the source fades out across the row.
  const Tile faded = Compose(TileNode::Weights(0, pixels, 255, 0, 255, 0), black);
  EXPECT_EQ(faded[0], 0x7FFF);
  // Weights are interpolated in sixteenths of the tile: 255 - 255 * 8 / 16 gives 127 at column 8,
  // and 255 - 255 * 15 / 16 gives 15 at column 15. The right corner's own weight is thus not
  // reached inside the tile.
  EXPECT_EQ(faded[8], tile_model::Blend(0x7FFF, 0, 127));
  EXPECT_EQ(faded[15], tile_model::Blend(0x7FFF, 0, 15));
  Tile white;
  white.fill(0xFFFF);
  // Full light everywhere keeps the tile; none makes it black.
  EXPECT_EQ(Compose(TileNode::Levels(0, 255, 255, 255, 255), white), white);
  // The comparison covers whole 16-bit values, so no light must clear the top bit of 0xFFFF too.
  EXPECT_EQ(Compose(TileNode::Levels(0, 0, 0, 0, 0), white), black);
  // A corner lit, the others dark: only the top-left pixel keeps all its light.
  const Tile corner = Compose(TileNode::Levels(0, 255, 0, 0, 0), white);
  EXPECT_EQ(corner[0], 0xFFFF);
  EXPECT_LT(corner[17] & 31, 31);
  // At the last pixel the lit corner's share is 255 / 16 / 16, just under 1, which rounds down to
  // no light.
  EXPECT_EQ(corner[255], 0);
}

TEST_F(TileOpTest, ImagePartsStayInsideTheImage) {
  // A 24 x 4 bitmap placed 8 columns from its right edge: 8 columns copied, the rest kept.
  std::vector<std::uint16_t> bitmapPixels(24 * 4, 0x1234);
  Bitmap bitmap;
  bitmap.width = 24;
  bitmap.height = 4;
  bitmap.pixels = bitmapPixels.data();
  Tile before;
  before.fill(0x0001);
  const Tile got = Compose(TileNode::Image(8, 0, 16, 0, &bitmap), before);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(got[y * 16 + x], x < 8 && y < 4 ? 0x1234 : 0x0001) << x << "," << y;
    }
  }
  // Windows at (250, last row) of a 256-wide image wrap onto its first pixels.
  std::vector<std::uint8_t> bytes(256 * 3);
  // The period of 7 does not divide 256, so the same column holds different values in neighbouring
  // rows and a read from the wrong row shows up.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 7);
  std::vector<std::uint32_t> table(65536);
  for (std::uint32_t i = 0; i < table.size(); ++i) table[i] = 0x00FF0000u | (i & 0x7FFF);
  const IndexedImage image{256, 3, bytes.data(), table.data()};
  // Column 250 + 6 = 256 of the last row runs on into the next row, which is the image's start.
  // Wrapping within the row would read byte 512 instead, whose value is 512 % 7 = 1 and not 0.
  const Tile windows = Compose(TileNode::Windows(10, 0, 250, 2, 250, 2, &image), before);
  // Pixel (6, 0) of the window is the image's first pixel: index 0.
  EXPECT_EQ(windows[6], 0);
  // Both windows start at the same place, so the two halves of the index are equal. Byte 762 is
  // 762 % 7 = 6, which gives index and colour 0x0606.
  EXPECT_EQ(windows[0], (bytes[2 * 256 + 250] << 8 | bytes[2 * 256 + 250]) & 0x7FFF);
}

TEST_F(TileOpTest, GradientSpansAndTexturesWrap) {
  // Op 25 reads its span from the entry's low byte and its step from the entry.
  std::uint8_t words[64] = {};
  // A full row for the first entry. The other entries stay zero, which is an empty span, so
  // row[16] below must still be black.
  words[0] = 0x10;
  words[1] = 0xFF;
  words[2] = 0x00;
  words[3] = 0x01;  // step 1.0
  std::vector<std::uint32_t> table(256);
  for (std::uint32_t i = 0; i < 256; ++i) table[i] = 0x00FF0000u | i;
  // The table index is the high byte of the value, which is why 256 entries are enough: 0x0500
  // starts at entry 5, and a step of 0x0100 moves on by one entry per pixel, up to entry 20.
  const GradientRecord gradient{0x0500, 0, 0, table.data()};
  const Tile row = Compose(TileNode::Gradient(25, 0, words, &gradient), Tile{});
  for (int x = 0; x < 16; ++x) EXPECT_EQ(row[x], 5 + x);
  EXPECT_EQ(row[16], 0);
  // Corners from u 250 to 260: the texels of the right part come from columns 0..3.
  auto texture = std::make_unique<TileTexture>();
  for (int i = 0; i < 65536; ++i) {
    // Each texel's colour is its own column number, so the result shows which column was read.
    texture->pixels[i] = static_cast<std::uint16_t>(i & 255);
    texture->weights[i] = 255;
  }
  TextureCorners corners{{250, 260, 250, 260}, {0, 0, 0, 0}, 32, nullptr};
  bool isVolatile = false;
  const Tile mapped =
      Compose(TileNode::Texture(26, 0, texture.get(), &corners), Tile{}, &isVolatile);
  EXPECT_TRUE(isVolatile);
  for (int x = 0; x < 16; ++x) {
    // At x = 10 this gives 250 + 100 / 16 = 256, which wraps to column 0, and at x = 15 it gives
    // 259, which is column 3.
    const int u = 250 + x * 10 / 16;
    EXPECT_EQ(mapped[x], tile_model::ConstantBlend(static_cast<std::uint16_t>(u % 256), 0, 255))
        << x;
  }
}

}  // namespace
}  // namespace maptest
