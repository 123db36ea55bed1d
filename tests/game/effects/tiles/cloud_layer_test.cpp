// The cloud layer on the effect bench: the backdrop scrolled by script messages, the tile lists
// it rebuilds every frame, the row shades of the fade-in and fade-out, and the cloud bank's
// coverage nodes against a per-pixel computation of its boundary and level.
#include "game/effects/tiles/cloud_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/core/base/sine_table.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tests/support/effect_bench.h"
#include "tools/resource_writers/image_writer.h"

namespace {

using qrvtest::BenchNode;
using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

constexpr RECT kFrameView{16, 16, 528, 336};
constexpr std::int32_t kBackdropWidth = 512;

std::uint16_t BackdropPixel(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint16_t>(((y / 16) * 997 + (x / 16) * 31 + (x % 16) + 32 * (y % 16)) &
                                    0x7FFF);
}

std::vector<std::uint8_t> Backdrop(std::int32_t height) {
  qrvtools::ImageResource image{kBackdropWidth, height, {}, {}};
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < kBackdropWidth; ++x) image.pixels.push_back(BackdropPixel(x, y));
  }
  return qrvtools::BuildImage(image);
}

EffectBenchOptions Options(std::int32_t sceneKind = 1, bool enable3D = false, bool rgb565 = true,
                           std::int32_t backdropHeight = 640) {
  EffectBenchOptions options;
  options.sceneKind = sceneKind;
  options.enable3D = enable3D;
  options.rgb565 = rgb565;
  options.effectEntries = {{0x30, Backdrop(backdropHeight)}};
  return options;
}

CloudLayerEffect& AddCloud(EffectBench& bench) {
  SceneEffect* effect = bench.AddEffect(20);
  EXPECT_NE(effect, nullptr);
  return *static_cast<CloudLayerEffect*>(effect);
}

std::vector<BenchNode> NodesOf(EffectBench& bench, int row, int column, std::uint8_t op) {
  std::vector<BenchNode> out;
  for (const BenchNode& node : bench.NodesAt(row, column)) {
    if (node.op == op) out.push_back(node);
  }
  return out;
}

int CountNodes(EffectBench& bench, std::uint8_t op) {
  int n = 0;
  for (int row = 0; row < 21; ++row) {
    for (int col = 0; col < 33; ++col) n += static_cast<int>(NodesOf(bench, row, col, op).size());
  }
  return n;
}

std::uint16_t Word(const BenchNode& node, int i) {
  return static_cast<std::uint16_t>(node.operand[2 * i] | node.operand[2 * i + 1] << 8);
}

template <typename T>
const T* Pointer(const BenchNode& node, int offset) {
  const void* p = nullptr;
  std::memcpy(&p, node.operand.data() + offset, sizeof p);
  return static_cast<const T*>(p);
}

std::int32_t FloorModForTest(std::int32_t a, std::int32_t b) { return ((a % b) + b) % b; }

// Starts the scroll and moves it by `scroll` (8.8 pixels) in one frame.
void ScrollOnce(EffectBench& bench, std::int32_t scroll) {
  EXPECT_FALSE(bench.SendMessage(272, scroll));
  EXPECT_FALSE(bench.SendMessage(273));
  bench.RunFrames(1);
}

TEST(CloudLayer, PrepareSetsItsStartingValuesAndTakesTheMapsTiles) {
  EffectBench bench(Options());
  CloudLayerEffect& cloud = AddCloud(bench);
  bench.game().state->Time = 5000;
  bench.StartAndPrepare();
  ASSERT_TRUE(cloud.Ready());
  EXPECT_EQ(cloud.Started(), 0);
  EXPECT_EQ(cloud.Scroll(), 0);
  EXPECT_EQ(cloud.Speed(), 256);
  EXPECT_EQ(cloud.FadeOutAt(), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(cloud.CloudHeight(), 0);
  EXPECT_EQ(cloud.Backdrop().width, 512);
  EXPECT_EQ(cloud.Backdrop().height, 640);
  EXPECT_EQ(bench.game().mapEffectFlags & 1, 1u);
  for (int i : {0, 1, 128, 255}) {
    EXPECT_EQ(cloud.CloudShades()[i], static_cast<std::uint32_t>(255 - i) << 16 | 0x7FFF) << i;
  }
}

TEST(CloudLayer, PassesOthersOnAndLeavesTheActorsToTheMap) {
  EffectBench bench(Options());
  bench.AddPassRecorder("before");
  AddCloud(bench);
  bench.AddPassRecorder("after");
  bench.StartAndPrepare();
  bench.passLog().clear();
  bench.RunFrames(1);
  const std::vector<std::string> expected = {"before DrawBeforeMap",   "after DrawBeforeMap",
                                             "before DrawAfterMap",    "after DrawAfterMap",
                                             "before DrawActors 0,0",  "after DrawActors 0,0",
                                             "before DrawAfterActors", "after DrawAfterActors",
                                             "before DrawLast",        "after DrawLast"};
  EXPECT_EQ(bench.passLog(), expected);
}

// 272, 273 and 279 are consumed; anything else goes on to the next effect.
TEST(CloudLayer, ConsumesItsThreeMessagesOnly) {
  EffectBench bench(Options());
  CloudLayerEffect& cloud = AddCloud(bench);
  qrvtest::MessageSpy& spy = bench.AddMessageSpy();
  bench.StartAndPrepare();
  EXPECT_FALSE(bench.SendMessage(272, 700));
  EXPECT_FALSE(bench.SendMessage(279, -40));
  EXPECT_FALSE(bench.SendMessage(273));
  EXPECT_TRUE(bench.SendMessage(274, 1));
  EXPECT_TRUE(bench.SendMessage(8, 1));
  EXPECT_EQ(spy.log, (std::vector<std::string>{"274 1 0 0 0", "8 1 0 0 0"}));
  EXPECT_EQ(cloud.Speed(), 700);
  EXPECT_EQ(cloud.CloudHeight(), -40);
  EXPECT_EQ(cloud.Started(), 1);
}

TEST(CloudLayer, BackdropStandsStillUntilTheFirstStart) {
  EffectBench bench(Options());
  CloudLayerEffect& cloud = AddCloud(bench);
  bench.StartAndPrepare();
  EXPECT_FALSE(bench.SendMessage(272, 4096));
  bench.RunFrames(1);
  const std::vector<BenchNode> first = bench.NodesAt(20, 5);
  bench.RunFrames(30);
  EXPECT_EQ(cloud.Scroll(), 0);
  EXPECT_EQ(bench.map().scrollY, 0);
  EXPECT_EQ(bench.NodesAt(20, 5), first);
  // Started: 4,096 a frame (16 pixels).
  EXPECT_FALSE(bench.SendMessage(273));
  bench.RunFrames(3);
  EXPECT_EQ(cloud.Scroll(), 3 * 4096);
  EXPECT_EQ(bench.map().scrollX, 0);
  EXPECT_EQ(bench.map().scrollY, 48);
}

TEST(CloudLayer, MapScrollWrapsAtTheBackdropHeight) {
  EffectBench bench(Options());
  CloudLayerEffect& cloud = AddCloud(bench);
  bench.StartAndPrepare();
  ScrollOnce(bench, 256 * 600);
  EXPECT_EQ(bench.map().scrollY, 600);
  bench.RunFrames(1);
  EXPECT_EQ(cloud.Scroll(), 256 * 1200);
  EXPECT_EQ(bench.map().scrollY, 1200 - 640);
  // Backwards the scroll still lands inside the picture.
  EXPECT_FALSE(bench.SendMessage(272, -256 * 1300));
  bench.RunFrames(1);
  EXPECT_EQ(cloud.Scroll(), -256 * 100);
  EXPECT_EQ(bench.map().scrollY, 540);
}

// Any speed a script sends and any clock jump: the scroll wraps in 32 bits and the map's scroll
// stays inside the picture.
TEST(CloudLayer, ExtremeSpeedsAndClockJumpsKeepTheScrollInsideThePicture) {
  EffectBench bench(Options());
  CloudLayerEffect& cloud = AddCloud(bench);
  bench.StartAndPrepare();
  EXPECT_FALSE(bench.SendMessage(273));
  for (const std::int32_t speed : {std::numeric_limits<std::int32_t>::max(),
                                   std::numeric_limits<std::int32_t>::min(), -1, 77'777'777}) {
    SCOPED_TRACE(speed);
    EXPECT_FALSE(bench.SendMessage(272, speed));
    bench.RunFrames(1, 0x7FFF'FFFF);
    bench.RunFrames(2, 0x8000'0000);
    bench.RunFrames(1);
    EXPECT_GE(bench.map().scrollY, 0);
    EXPECT_LT(bench.map().scrollY, 640);
    EXPECT_EQ(bench.map().scrollY, FloorModForTest(cloud.Scroll() >> 8, 640));
  }
  EXPECT_EQ(bench.game().mapEffectFlags & 1, 1u);  // until the scene is reset
}

TEST(CloudLayer, RowShadesFadeInWithTheScrollAndOutAfterTheSecondStart) {
  const std::int64_t never = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::int32_t scroll;
    std::int64_t fadeOutAt;
    std::vector<std::pair<int, std::int32_t>> shades;  // row, shade
  };
  const Case cases[] = {
      {0, never, {{0, 255}, {10, 255}, {21, 255}}},
      {4096 * 10, never, {{0, 255}, {11, 255}, {12, 247}, {21, 175}}},
      {4096 * 10 + 4095, never, {{12, 247}}},
      {4096 * 40, never, {{0, 103}, {12, 7}, {13, 0}, {21, 0}}},
      // Five tiles past the fade-out: 40 + 8 i added.
      {4096 * 45, 4096 * 40, {{0, 103}, {7, 103}, {8, 104}, {13, 144}, {21, 208}}},
      {4096 * 80, 4096 * 40, {{0, 255}, {21, 255}}},
      {-4096, never, {{0, 255}, {21, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scroll);
    const auto shades = CloudLayerEffect::RowShades(c.scroll, c.fadeOutAt);
    for (const auto& [row, shade] : c.shades) EXPECT_EQ(shades[row], shade) << row;
  }
}

TEST(CloudLayer, SecondStartSchedulesTheFadeOutOnA4096Step) {
  EffectBench bench(Options());
  CloudLayerEffect& cloud = AddCloud(bench);
  bench.StartAndPrepare();
  ScrollOnce(bench, 5000);
  EXPECT_EQ(cloud.FadeOutAt(), std::numeric_limits<std::int32_t>::max());
  EXPECT_FALSE(bench.SendMessage(273));
  // (5,000 + 86,015) rounded down to 4,096.
  EXPECT_EQ(cloud.FadeOutAt(), 90'112);
  EXPECT_FALSE(bench.SendMessage(273));
  EXPECT_EQ(cloud.FadeOutAt(), 90'112);
  // The row shades follow: well past the fade-out every row is black again.
  EXPECT_FALSE(bench.SendMessage(272, 4096 * 60));
  bench.RunFrames(1);
  EXPECT_EQ(CountNodes(bench, 18), 33 * 21);
  EXPECT_EQ(CountNodes(bench, 8), 0);
}

// Rows: black where both edges are 255, the backdrop then a light node where the row is shaded,
// the backdrop alone where it is fully lit; on both settings of the device path. A fade-in
// never has black and fully lit rows at once, so three scrolls.
TEST(CloudLayer, RebuildsEveryTileListFromTheBackdrop) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "device" : "software");
    EffectBench bench(Options(1, device));
    AddCloud(bench);
    bench.StartAndPrepare();
    EXPECT_FALSE(bench.SendMessage(279, -200));  // no cloud
    EXPECT_FALSE(bench.SendMessage(273));
    std::int32_t scroll = 0;
    for (const std::int32_t tiles : {20, 20, 20}) {
      EXPECT_FALSE(bench.SendMessage(272, 4096 * tiles));
      bench.RunFrames(1);
      scroll += 4096 * tiles;
      SCOPED_TRACE(scroll);
      const std::int32_t pictureRow = (scroll >> 12) % 40;
      ASSERT_EQ(bench.map().scrollY, 16 * pictureRow);
      const auto shades =
          CloudLayerEffect::RowShades(scroll, std::numeric_limits<std::int32_t>::max());
      int black = 0;
      int lit = 0;
      for (int row = 0; row < 21; ++row) {
        for (int col : {0, 7, 31, 32}) {
          SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
          const std::vector<BenchNode> nodes = bench.NodesAt(row, col);
          const auto top = static_cast<std::uint8_t>(255 - shades[row]);
          const auto bottom = static_cast<std::uint8_t>(255 - shades[row + 1]);
          if ((top | bottom) == 0) {
            ASSERT_EQ(nodes.size(), 1u);
            EXPECT_EQ(nodes[0].op, 18);
            EXPECT_EQ(Word(nodes[0], 0), 0);
            ++black;
            continue;
          }
          lit += (top & bottom) == 255;
          ASSERT_EQ(nodes.size(), (top & bottom) == 255 ? 1u : 2u);
          EXPECT_EQ(nodes[0].op, 8);
          EXPECT_EQ(nodes[0].depth, 0);
          EXPECT_EQ(Word(nodes[0], 0), (16 * col) % 512);
          EXPECT_EQ(Word(nodes[0], 1), 16 * ((pictureRow + row) % 40));
          EXPECT_EQ(Pointer<Bitmap>(nodes[0], 8)->width, 512);
          if (nodes.size() == 2) {
            EXPECT_EQ(nodes[1].op, 6);
            EXPECT_EQ(nodes[1].depth, 1);
            EXPECT_EQ(
                std::vector<std::uint8_t>(nodes[1].operand.begin(), nodes[1].operand.begin() + 4),
                (std::vector<std::uint8_t>{top, top, bottom, bottom}));
          }
        }
      }
      // 20 tiles: row 0 black; 40: rows 13.. lit; 60: all lit.
      EXPECT_EQ(black, scroll == 4096 * 20 ? 4 : 0);
      EXPECT_EQ(lit, scroll == 4096 * 20 ? 0 : scroll == 4096 * 40 ? 8 * 4 : 21 * 4);
    }
  }
}

TEST(CloudLayer, BackdropRowsWrapAtThePictureHeight) {
  EffectBench bench(Options(1, false, true, 400));  // 25 rows
  AddCloud(bench);
  bench.StartAndPrepare();
  EXPECT_FALSE(bench.SendMessage(279, -200));
  ScrollOnce(bench, 256 * 160);  // ten rows
  ASSERT_EQ(bench.map().scrollY, 160);
  // Rows 11..20 are shaded, not black; window row i shows picture row (10 + i) mod 25.
  for (int row = 11; row < 21; ++row) {
    const std::vector<BenchNode> picture = NodesOf(bench, row, 4, 8);
    ASSERT_EQ(picture.size(), 1u) << row;
    EXPECT_EQ(Word(picture[0], 1), 16 * ((10 + row) % 25)) << row;
  }
}

TEST(CloudLayer, BankIsHiddenAtHeightMinus96) {
  for (const std::int32_t height : {-95, -96, -500}) {
    SCOPED_TRACE(height);
    EffectBench bench(Options());
    AddCloud(bench);
    bench.StartAndPrepare();
    EXPECT_FALSE(bench.SendMessage(279, height));
    bench.RunFrames(1);
    if (height == -95) {
      EXPECT_GT(CountNodes(bench, 24), 0);
    } else {
      EXPECT_EQ(CountNodes(bench, 24), 0);
    }
  }
}

// The edge at every 16th pixel, written out from the formula with the sine table.
std::vector<double> ExpectedEdge(std::uint32_t t) {
  std::vector<double> edge;
  for (std::uint32_t k = 0; k <= 32; ++k) {
    const double s1 = SineTable[(t / 96 + 32 * k) % 256];
    const double s2 = SineTable[(80 * k + 256 * 1024 - t / 64) % 256];
    const double s3 = SineTable[(t / 80 + 192 * k) % 256];
    const double sum = std::floor((s1 + 65536) * 96 / 6) + std::floor((s2 + 65536) * 96 / 10) +
                       std::floor((s3 + 65536) * 96 / 14);
    edge.push_back(96 + std::floor(sum / 65536));
  }
  return edge;
}

// Every view pixel's coverage as the nodes give it: -1 uncovered, else the table index.
std::vector<int> CoverageFromNodes(EffectBench& bench) {
  std::vector<int> level(512 * 320, -1);
  const int offset = bench.map().scrollY & 15;
  for (int row = 0; row < 21; ++row) {
    for (int col = 0; col < 32; ++col) {
      const std::vector<BenchNode> nodes = NodesOf(bench, row, col, 24);
      EXPECT_LE(nodes.size(), 1u);
      if (nodes.empty()) continue;
      EXPECT_EQ(nodes[0].depth, 2);
      // In the main list, straight after the backdrop (and its light).
      const std::vector<BenchNode> list = bench.NodesAt(row, col);
      const auto at = std::find(list.begin(), list.end(), nodes[0]);
      EXPECT_FALSE(at->second);
      EXPECT_TRUE(at != list.begin() &&
                  ((at - 1)->op == 8 || (at - 1)->op == 6 || (at - 1)->op == 18));
      const auto* spans = Pointer<std::uint8_t>(nodes[0], 8);
      const auto* gradient = Pointer<GradientRecord>(nodes[0], 0);
      EXPECT_EQ(gradient->table[0], 0x00FF7FFFu);
      for (int y = 0; y < 16; ++y) {
        const std::uint8_t b = spans[y];
        if (b == 0) continue;
        const int start = b == 16 ? 0 : b >> 4;
        const int end = b == 16 ? 16 : std::min(16, start + (b & 15));
        const int viewY = 16 * row + y - offset;
        if (viewY < 0 || viewY >= 320) continue;
        for (int x = start; x < end; ++x) {
          const auto value = static_cast<std::uint16_t>(gradient->value + y * gradient->stepY +
                                                        x * gradient->stepX);
          level[viewY * 512 + 16 * col + x] = value >> 8;
        }
      }
    }
  }
  return level;
}

// The bank keeps to the view while the backdrop scrolls: at a scroll of 7 pixels the tile rows
// start 7 pixels above the view.
TEST(CloudLayer, CoverageNodesFollowTheBoundaryAndLevelOfEveryPixel) {
  struct Case {
    std::int32_t height;
    std::uint32_t clock;
    std::int32_t scrollPixels;
  };
  const Case cases[] = {{0, 256, 0},       {70, 256, 0},       {-60, 256, 0},
                        {0, 1'000'000, 0}, {70, 1'000'000, 7}, {-60, 77'777, 7}};
  for (const auto& [height, clock, scrollPixels] : cases) {
    SCOPED_TRACE(std::to_string(height) + " at " + std::to_string(clock) + " scroll " +
                 std::to_string(scrollPixels));
    EffectBench bench(Options());
    AddCloud(bench);
    bench.SetClock(clock - 256, 0, 0);
    bench.StartAndPrepare();
    EXPECT_FALSE(bench.SendMessage(279, height));
    if (scrollPixels != 0) {
      EXPECT_FALSE(bench.SendMessage(272, 256 * scrollPixels));
      EXPECT_FALSE(bench.SendMessage(273));
    }
    bench.RunFrames(1);
    ASSERT_EQ(bench.game().state->Time, clock);
    ASSERT_EQ(bench.map().scrollY, scrollPixels);
    const std::vector<double> edge = ExpectedEdge(clock);
    EXPECT_EQ(CloudLayerEffect::CloudEdge(clock)[5], static_cast<std::int32_t>(edge[5]));
    const std::vector<int> got = CoverageFromNodes(bench);
    int covered = 0;
    for (int y = 0; y < 320; ++y) {
      for (int x = 0; x < 512; ++x) {
        const int k = x / 16;
        const double boundary = edge[k] + (edge[k + 1] - edge[k]) * (x - 16 * k) / 16 - height;
        const double level = (y - boundary) * 255 / edge[k];
        const int node = got[y * 512 + x];
        if (y < boundary || level > 256.5) {
          ASSERT_EQ(node, -1) << x << "," << y;
        } else if (level >= 0.05 && level <= 254.5) {
          ASSERT_NE(node, -1) << x << "," << y;
          ASSERT_NEAR(node, std::floor(level), 1) << x << "," << y;
          ++covered;
        }
      }
    }
    EXPECT_GT(covered, 1000);
  }
}

// Pixels in both layouts: a black row is black, a lit row without cloud shows the backdrop, and
// the bank is white at its edge.
TEST(CloudLayer, FrameShowsBackdropShadesAndTheBank) {
  for (const bool rgb565 : {true, false}) {
    SCOPED_TRACE(rgb565 ? "565" : "555");
    const auto display = [rgb565](std::uint16_t p) {
      return rgb565 ? static_cast<std::uint16_t>(((p & 0x7FE0) << 1) | (p & 0x1F)) : p;
    };
    EffectBench bench(Options(1, false, rgb565));
    AddCloud(bench);
    bench.StartAndPrepare();
    EXPECT_FALSE(bench.SendMessage(279, -200));
    ScrollOnce(bench, 4096 * 20);
    EXPECT_EQ(bench.BackPixels(kFrameView)[5 * 512 + 100], 0);  // row 0: black
    // Sixty tiles: every row lit, the view from picture row 20.
    EXPECT_FALSE(bench.SendMessage(272, 4096 * 40));
    bench.RunFrames(1);
    ASSERT_EQ(bench.map().scrollY, 320);
    EXPECT_EQ(bench.BackPixels(kFrameView)[243 * 512 + 37], display(BackdropPixel(37, 320 + 243)));
    // The bank is white at the top covered pixel of column 0 and leaves the pixel above alone.
    EXPECT_FALSE(bench.SendMessage(279, 0));
    EXPECT_FALSE(bench.SendMessage(272, 0));
    bench.RunFrames(1);
    const std::vector<std::uint16_t> cloudy = bench.BackPixels(kFrameView);
    const std::int32_t edge = CloudLayerEffect::CloudEdge(bench.game().state->Time)[0];
    EXPECT_EQ(cloudy[edge * 512], display(0x7FFF));
    EXPECT_EQ(cloudy[(edge - 1) * 512], display(BackdropPixel(0, 320 + edge - 1)));
  }
}

// F2: on a layered map (no tile lists) the effect sets nothing and the frame is the map's own.
TEST(CloudLayer, OnlyASortedTileMapIsTouched) {
  for (const std::int32_t kind : {0, 1, 2, 3}) {
    SCOPED_TRACE(kind);
    std::vector<std::uint16_t> plain;
    {
      EffectBench bench(Options(kind));
      bench.StartAndPrepare();
      bench.RunFrames(2);
      plain = bench.BackPixels(kFrameView);
    }
    EffectBench bench(Options(kind));
    CloudLayerEffect& cloud = AddCloud(bench);
    bench.StartAndPrepare();
    ScrollOnce(bench, 4096 * 10);
    bench.RunFrames(1);
    const bool sorted = bench.sorted() != nullptr;
    EXPECT_EQ(cloud.Ready(), sorted);
    EXPECT_EQ(bench.game().mapEffectFlags & 1, sorted ? 1u : 0u);
    EXPECT_EQ(bench.map().scrollY, sorted ? 320 : 0);
    if (sorted) {
      EXPECT_NE(bench.BackPixels(kFrameView), plain);
    } else {
      EXPECT_EQ(bench.BackPixels(kFrameView), plain);
    }
  }
}

// F1: added by a script after the scene was prepared, it never gets its backdrop: it draws
// nothing, but still takes and keeps its messages' values.
TEST(CloudLayer, AddedAfterPrepareDrawsNothingButStoresItsMessages) {
  std::vector<std::uint16_t> plain;
  std::vector<BenchNode> plainNodes;
  {
    EffectBench bench(Options());
    bench.StartAndPrepare();
    bench.RunFrames(3);
    plain = bench.BackPixels(kFrameView);
    plainNodes = bench.NodesAt(10, 10);
    for (BenchNode& node : plainNodes) node.operand.resize(8);  // pointers differ by bench
  }
  EffectBench bench(Options());
  bench.StartAndPrepare();
  CloudLayerEffect& cloud = AddCloud(bench);
  EXPECT_FALSE(bench.SendMessage(272, 9000));
  EXPECT_FALSE(bench.SendMessage(273));
  EXPECT_FALSE(bench.SendMessage(279, 30));
  bench.RunFrames(3);
  EXPECT_FALSE(cloud.Ready());
  EXPECT_EQ(cloud.Speed(), 9000);
  EXPECT_EQ(cloud.Started(), 1);
  EXPECT_EQ(cloud.CloudHeight(), 30);
  EXPECT_EQ(cloud.Scroll(), 0);
  EXPECT_EQ(bench.game().mapEffectFlags & 1, 0u);
  std::vector<BenchNode> nodes = bench.NodesAt(10, 10);
  for (BenchNode& node : nodes) node.operand.resize(8);
  EXPECT_EQ(nodes, plainNodes);
  EXPECT_EQ(bench.BackPixels(kFrameView), plain);
}

}  // namespace

namespace {

// A recorded run: the cloud layer on the sample sorted map for 180 frames at 16 pixels a frame
// with its bank 20 pixels up, faded in, then out after a second start at frame 60. The view's
// sums at frames 30 (fading in), 70 (lit), 100 (fading out) and 180 (black under the bank), by
// layout; the device path does not change a tile-list effect.
struct RecordedSums {
  bool rgb565;
  std::uint64_t sums[4];
};

std::vector<std::uint64_t> RecordRun(bool rgb565, bool enable3D) {
  // As the program does at start-up: the bank's edge follows the sine table.
  BuildSineTable();
  EffectBench bench(Options(1, enable3D, rgb565));
  AddCloud(bench);
  bench.SetClock(0, 0, 0);
  bench.StartAndPrepare();
  EXPECT_FALSE(bench.SendMessage(279, 20));
  EXPECT_FALSE(bench.SendMessage(272, 4096));
  EXPECT_FALSE(bench.SendMessage(273));
  std::vector<std::uint64_t> sums;
  for (const int until : {30, 60, 70, 100, 180}) {
    bench.RunFrames(until - bench.frame());
    if (until == 60) {
      EXPECT_FALSE(bench.SendMessage(273));
      continue;
    }
    sums.push_back(bench.BackChecksum(kFrameView));
  }
  return sums;
}

}  // namespace

TEST(CloudLayer, RecordedRunSums) {
  const RecordedSums expected[] = {
      {true, {0xa13db7b11b0c5f9c, 0xfe34e8b9a105f9d9, 0x35ac586ab3d2df9d, 0xdfc3c3f404d3fc51}},
      {false, {0x615419fb20a1a189, 0x05f1a61f4a09387c, 0x20b8b82a37f920ed, 0x2c0dd3bf87382fbd}},
  };
  for (const RecordedSums& e : expected) {
    for (const bool device : {false, true}) {
      SCOPED_TRACE(std::string(e.rgb565 ? "565" : "555") + (device ? " device" : " software"));
      const std::vector<std::uint64_t> sums = RecordRun(e.rgb565, device);
      ASSERT_EQ(sums.size(), 4u);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(sums[i], e.sums[i]) << std::hex << "0x" << sums[i];
    }
  }
}
