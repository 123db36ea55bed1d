/*
 * Plays a tile animation effect on a test bench and compares the result with frames painted here.
 * The helpers paint three known frames, pack them into an animation file and put it in a bench;
 * Arm then adds the effect, sends its message and prepares it, in that order, since preparing an
 * unarmed effect loads nothing. Scene kinds 1 and 3 replace the contents of the map's tile lists,
 * checked through nodes and chip pixels. Kind 0 keeps a picture of its own, checked through the
 * back buffer. In both modes bit 0 of mapEffectFlags shows that an animation is in place.
 */
#include "game/effects/tiles/tile_animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/devices/screen_handles.h"
#include "game/core/world/game.h"
#include "game/field/maps/sorted_tile_map.h"
#include "game/field/maps/tile_list.h"
#include "tests/support/effect_bench.h"
#include "tests/support/stderr_capture.h"
#include "tools/effect_writers/tile_animation_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qrvtest::BenchNode;
using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;
using qrvtools::TileAnimationPicture;

// Parameter 0 selects file id 0x6021, and this is its low byte. MakeBench fills just this entry,
// so the tests that play an animation pass 0 as the file parameter.
constexpr std::uint32_t kFileIndex = 0x21;  // parameter 0 = 0
constexpr std::uint32_t kSecond = 15'360;
// Left, top, right, bottom: 512 by 320 pixels, which is 32 by 20 tiles of 16, starting one tile in
// from the buffer's corner.
constexpr RECT kView{16, 16, 528, 336};

// Three frames over a grey ground: a block that moves right a tile a frame, and a tile whose
// colour says which frame is showing.
std::vector<TileAnimationPicture> Frames() {
  std::vector<TileAnimationPicture> frames(3);
  for (int f = 0; f < 3; ++f) {
    frames[f].Fill(0, 0, 512, 320, 0x2108);
    // In tiles the block covers rows 10 and 11 and columns 4 + f and 5 + f: 4-5, then 5-6, then
    // 6-7. Tests that look at tiles 10 * 32 + 4 to 10 * 32 + 7 depend on this.
    frames[f].Fill(64 + 16 * f, 160, 32, 32, 0x7C00);
    // The bottom right tile, column 31 and row 19, turns 0x001F, 0x03E0 and 0x7C00 in turn, so no
    // two frames are equal.
    frames[f].Fill(496, 304, 16, 16, static_cast<std::uint16_t>(0x001F << (5 * f)));
  }
  return frames;
}

SceneEffectParams Params(std::int32_t file, std::int32_t rate) {
  SceneEffectParams params{};
  params.value[0] = file;
  params.value[1] = rate;
  return params;
}

std::unique_ptr<EffectBench> MakeBench(std::int32_t kind, const Bytes& file, bool rgb565 = true,
                                       std::int32_t scrollX = 0, std::int32_t scrollY = 0) {
  EffectBenchOptions options;
  options.sceneKind = kind;
  options.rgb565 = rgb565;
  options.scrollX = scrollX;
  options.scrollY = scrollY;
  options.effectEntries[kFileIndex] = file;
  return std::make_unique<EffectBench>(options);
}

// Added, armed by the script's message and prepared as a scene load does.
TileAnimationEffect* Arm(EffectBench& bench, std::int32_t rate = 1) {
  auto* effect = static_cast<TileAnimationEffect*>(bench.AddEffect(15, Params(0, rate)));
  if (effect == nullptr) return nullptr;
  // False means the effect consumed the message and ended the broadcast. It has to come before the
  // prepare below, which is where an armed effect loads its file.
  EXPECT_FALSE(bench.SendMessage(TileAnimationEffect::kArmMessage));
  bench.StartAndPrepare();
  return effect;
}

// The chip's address lies in the operand bytes from offset 8. It is copied out with memcpy because
// a byte buffer promises no alignment for a pointer. The result points at pixels the node refers
// to, so the bench and its effect must still be alive when it is read.
const std::uint16_t* NodePixels(const BenchNode& node) {
  const void* p = nullptr;
  std::memcpy(&p, node.operand.data() + 8, sizeof p);
  return static_cast<const std::uint16_t*>(p);
}

std::vector<std::uint16_t> Tile(const TileAnimationPicture& frame, int column, int row) {
  const qrvtools::TileChip chip = frame.Tile(column, row);
  return std::vector<std::uint16_t>(chip.begin(), chip.end());
}

// The size check matters as much as the fields: a list that still holds a node from the map or
// another effect beside the animation's fails here, which is how the tests tell replacing from
// adding.
bool IsAnimationNode(const std::vector<BenchNode>& nodes) {
  return nodes.size() == 1 && nodes[0].op == 3 && nodes[0].depth == 0 && !nodes[0].second &&
         nodes[0].operand[4] == 255 && nodes[0].operand[5] == 0 && nodes[0].operand[6] == 0 &&
         nodes[0].operand[7] == 0;
}

// The period is 15'360 divided by the rate, rounded down: 60 gives 256, and 7 gives 2'194 from
// 2'194.3. A rate of 15'361 would round to 0, so rates outside 1 to 15'360 make the effect inert,
// as do file numbers outside 0 to 4.
TEST(TileAnimationEffect, TheFactoryMakesItAndTheParametersPickFileAndPeriod) {
  const struct {
    std::int32_t file, rate;
    bool inert;
    std::int32_t fileId;
    std::uint32_t period;
  } cases[] = {
      {0, 1, false, 0x6021, 15'360},
      {1, 60, false, 0x6025, 256},
      {2, 7, false, 0x6033, 2'194},
      {3, 15'360, false, 0x6034, 1},
      {4, 2, false, 0x6035, 7'680},
      {-1, 1, true, 0, 0},
      {5, 1, true, 0, 0},
      {0, 0, true, 0, 0},
      {0, 15'361, true, 0, 0},
      {0, -3, true, 0, 0},
  };
  auto bench = MakeBench(1, qrvtools::BuildTileAnimation(Frames()));
  for (const auto& c : cases) {
    // A fresh capture for each case, opened before the effect is created, so that the text holds
    // this case's complaint alone and the newline count can be exact.
    qrvtest::StderrCapture capture;
    auto* effect = static_cast<TileAnimationEffect*>(bench->AddEffect(15, Params(c.file, c.rate)));
    const std::string said = capture.Text();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Inert(), c.inert) << c.file << " " << c.rate;
    if (c.inert) {
      // One line naming the values.
      EXPECT_NE(said.find(std::to_string(c.file)), std::string::npos) << said;
      EXPECT_NE(said.find(std::to_string(c.rate)), std::string::npos) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    } else {
      EXPECT_EQ(said, "");
      EXPECT_EQ(effect->AnimationFile(), c.fileId);
      EXPECT_EQ(effect->Period(), c.period);
    }
  }
}

TEST(TileAnimationEffect, AnInertEffectConsumesTheArmingMessageAndDoesNothing) {
  auto bench = MakeBench(1, qrvtools::BuildTileAnimation(Frames()));
  qrvtest::StderrCapture capture;
  auto* effect = static_cast<TileAnimationEffect*>(bench->AddEffect(15, Params(0, 0)));
  capture.Stop();
  EXPECT_FALSE(bench->SendMessage(TileAnimationEffect::kArmMessage));
  // Another message id still passes through, so being inert does not make the effect swallow the
  // whole broadcast.
  EXPECT_TRUE(bench->SendMessage(270));
  bench->StartAndPrepare();
  bench->RunFrames(2);
  EXPECT_FALSE(effect->Armed());
  EXPECT_EQ(bench->game().mapEffectFlags & 1, 0u);
  EXPECT_FALSE(IsAnimationNode(bench->NodesAt(0, 0)));
}

// Armed and prepared, the animation leaves every pass to the effects around it.
TEST(TileAnimationEffect, ItsNeighboursSeeEveryPassInOrder) {
  auto bench = MakeBench(1, qrvtools::BuildTileAnimation(Frames()));
  const auto arm = [](SceneEffect& effect) {
    EffectMessageData data{};
    EXPECT_FALSE(effect.Message(TileAnimationEffect::kArmMessage, data));
  };
  EXPECT_EQ(qrvtest::NeighbourPasses(*bench, 15, Params(0, 1), arm),
            qrvtest::ExpectedNeighbourPasses());
}

TEST(TileAnimationEffect, NotArmedAtPrepareItWaitsForTheNextPrepare) {
  auto bench = MakeBench(1, qrvtools::BuildTileAnimation(Frames()));
  auto* effect = static_cast<TileAnimationEffect*>(bench->AddEffect(15, Params(0, 1)));
  bench->StartAndPrepare();
  bench->RunFrames(1);
  EXPECT_EQ(bench->game().mapEffectFlags & 1, 0u);
  EXPECT_FALSE(IsAnimationNode(bench->NodesAt(0, 0)));
  // Armed after Prepare: nothing is loaded and nothing drawn until the effects are prepared.
  EXPECT_FALSE(bench->SendMessage(TileAnimationEffect::kArmMessage));
  EXPECT_TRUE(effect->Armed());
  bench->RunFrames(2);
  EXPECT_EQ(bench->game().mapEffectFlags & 1, 0u);
  EXPECT_FALSE(IsAnimationNode(bench->NodesAt(0, 0)));
  bench->PrepareEffects();
  bench->RunFrames(1);
  EXPECT_EQ(bench->game().mapEffectFlags & 1, 1u);
  EXPECT_TRUE(IsAnimationNode(bench->NodesAt(0, 0)));
}

// Puts one node into every list of the tile window in the after-map pass.
class NodeStamp final : public SceneEffect {
 public:
  explicit NodeStamp(SortedTileMap& map) : map_(map) {}
  // Must be built from the same values as the node DrawAfterMap inserts, because the test compares
  // the lists with this one field by field.
  static BenchNode Node() {
    const TileNode node = TileNode::Colour(12, 7, 0x1234, 9);
    return BenchNode{node.op, node.depth,
                     std::vector<std::uint8_t>(node.operand, node.operand + 16), false};
  }
  void DrawAfterMap() override {
    // One row and one column more than the animation covers, so that the lists just outside its 20
    // by 32 area hold something that could be wrongly replaced.
    for (int row = 0; row < 21; ++row) {
      for (int column = 0; column < 33; ++column) {
        TileListHead* head =
            map_.CellListAt(FloorDiv16(map_.scrollX) + column, FloorDiv16(map_.scrollY) + row);
        const std::uint16_t n = map_.AddNode(TileNode::Colour(12, 7, 0x1234, 9));
        if (head != nullptr && n != kNoNode) map_.InsertNode(*head, n, n, false);
      }
    }
  }

 private:
  SortedTileMap& map_;
};

TEST(TileAnimationEffect, TileModeReplacesOnlyTheViewsThirtyTwoByTwentyLists) {
  const std::vector<TileAnimationPicture> frames = Frames();
  const Bytes file = qrvtools::BuildTileAnimation(frames);
  for (const std::int32_t kind : {1, 3}) {
    SCOPED_TRACE(kind);
    // Neither scroll value is a multiple of 16, and the window starts at map cell 2, 1. The
    // animation must still follow the view: its tile at a column and row belongs in the list at
    // the same place in the window.
    auto bench = MakeBench(kind, file, true, 40, 24);
    // Stands for what the map and the effects before this one put into the lists.
    NodeStamp stamp(*bench->sorted());
    // Added before Arm adds the animation, so the stamps are already in the lists when the
    // animation's turn comes in the same pass.
    bench->AddEffectObject(&stamp);
    auto* effect = Arm(*bench);
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->TileMode());
    EXPECT_EQ(bench->game().mapEffectFlags & 1, 1u);
    bench->RunFrames(1);
    for (int row = 0; row < 20; ++row) {
      for (int column = 0; column < 32; ++column) {
        const std::vector<BenchNode> nodes = bench->NodesAt(row, column);
        ASSERT_TRUE(IsAnimationNode(nodes)) << row << " " << column;
        const std::uint16_t* pixels = NodePixels(nodes[0]);
        EXPECT_EQ(std::vector<std::uint16_t>(pixels, pixels + 256), Tile(frames[0], column, row))
            << row << " " << column;
      }
    }
    const std::vector<BenchNode> stamped = {NodeStamp::Node()};
    // Column 32 and, below, row 20 lie outside the view and must hold the stamp alone. This loop
    // includes the corner at 20, 32, so the next one stops at column 31.
    for (int row = 0; row < 21; ++row) EXPECT_EQ(bench->NodesAt(row, 32), stamped) << row;
    for (int column = 0; column < 32; ++column) {
      EXPECT_EQ(bench->NodesAt(20, column), stamped) << column;
    }
  }
}

TEST(TileAnimationEffect, TileModeStepsByThePeriodAndKeepsTilesNoFrameNames) {
  const std::vector<TileAnimationPicture> frames = Frames();
  auto bench = MakeBench(1, qrvtools::BuildTileAnimation(frames));
  auto* effect = Arm(*bench, 60);  // 256 units a frame
  ASSERT_NE(effect, nullptr);
  for (int step = 0; step < 4; ++step) {
    // Indices are row * 32 + column. Tile 0 stays grey throughout, tiles 324 to 327 are crossed by
    // the block, and 639 is the tile that changes colour. Column 5 is red in both frame 0 and
    // frame 1, so it must survive a step that does not alter it.
    for (int t : {0, 10 * 32 + 4, 10 * 32 + 5, 10 * 32 + 6, 10 * 32 + 7, 19 * 32 + 31}) {
      // The chips are checked before the clock moves, so step 0 sees what the prepare left, and
      // step 3 sees frame 0 again after the wrap.
      const std::vector<std::uint16_t> expected = Tile(frames[step % 3], t % 32, t / 32);
      EXPECT_EQ(std::vector<std::uint16_t>(effect->TileChip(t), effect->TileChip(t) + 256),
                expected)
          << step << " " << t;
    }
    bench->RunFrames(1, 256);
  }
}

// The view's pixels after a pause of 50 periods equal those of stepping through them.
TEST(TileAnimationEffect, AJumpOfFiftyPeriodsEqualsSteppingFrameByFrame) {
  const Bytes file = qrvtools::BuildTileAnimation(Frames());
  for (const std::int32_t kind : {1, 0}) {
    for (const bool rgb565 : {true, false}) {
      SCOPED_TRACE(std::to_string(kind) + (rgb565 ? " 565" : " 555"));
      std::uint64_t stepped = 0;
      std::size_t steppedOffset = 0;
      {
        auto bench = MakeBench(kind, file, rgb565);
        auto* effect = Arm(*bench, 60);
        ASSERT_NE(effect, nullptr);
        // 50 steps over three frames end on frame 2, as 50 % 3 is 2. A jump that was ignored or
        // counted as a single step would therefore show a different frame.
        bench->RunFrames(50, 256);
        stepped = bench->BackChecksum(kView);
        steppedOffset = effect->Cursor().current.offset;
      }
      auto bench = MakeBench(kind, file, rgb565);
      auto* effect = Arm(*bench, 60);
      ASSERT_NE(effect, nullptr);
      bench->RunFrames(1, 50 * 256);
      EXPECT_EQ(bench->BackChecksum(kView), stepped);
      // Equal pixels are not enough: the read position must agree too, or the two runs would drift
      // apart at later steps.
      EXPECT_EQ(effect->Cursor().current.offset, steppedOffset);
    }
  }
}

TEST(TileAnimationEffect, OwnPictureModeDrawsAtTheViewOriginAndAFailedLockStillUpdates) {
  const std::vector<TileAnimationPicture> frames = Frames();
  {
    // With rgb565 off, the back buffer holds the same 15-bit values as the painted frames, so the
    // pixels can be compared without conversion.
    auto bench = MakeBench(0, qrvtools::BuildTileAnimation(frames), false);
    auto* effect = Arm(*bench, 60);
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->TileMode());
    EXPECT_EQ(bench->game().mapEffectFlags & 1, 1u);
    // The first frame shows frame 0 at once, the next frame 1.
    bench->RunFrames(1, 0);
    EXPECT_EQ(bench->BackPixels(kView), frames[0].pixels);
    bench->RunFrames(1, 256);
    EXPECT_EQ(bench->BackPixels(kView), frames[1].pixels);

    bench->FailLocksOf(ScreenHandles.back);
    bench->RunFrames(1, 256);
    bench->FailLocksOf(nullptr);
    // The effect's own picture has moved on to frame 2 although nothing reached the back buffer,
    // which still shows frame 1. Frames hold only changes, so a skipped update would leave later
    // frames wrong.
    EXPECT_EQ(
        std::vector<std::uint16_t>(effect->Picture().pixels, effect->Picture().pixels + 512 * 320),
        frames[2].pixels);
    EXPECT_EQ(bench->BackPixels(kView), frames[1].pixels);
  }
}

TEST(TileAnimationEffect, AOneFrameFileReappliesItsFrameEveryPeriod) {
  std::vector<TileAnimationPicture> frames(1);
  frames[0].Fill(32, 32, 64, 16, 0x03E0);
  auto bench = MakeBench(0, qrvtools::BuildTileAnimation(frames), false);
  auto* effect = Arm(*bench, 60);
  ASSERT_NE(effect, nullptr);
  const std::uint32_t start = effect->Cursor().lastStep;
  for (int step = 1; step <= 3; ++step) {
    bench->RunFrames(1, 256);
    // The single frame starts right after the 8-byte header, and the cursor returns there after
    // each step.
    EXPECT_EQ(effect->Cursor().current.offset, 8u);
    // The first step is due as soon as the effect runs, and the 256 units that pass bring a second
    // one. So after one run lastStep is start + 512, after two start + 768.
    EXPECT_EQ(effect->Cursor().lastStep, start + 256u * static_cast<std::uint32_t>(step + 1));
    EXPECT_EQ(bench->BackPixels(kView), frames[0].pixels);
  }
}

// Files the writer makes wrong on purpose, played in tile mode.
TEST(TileAnimationEffect, BadFilesAreReadSafely) {
  const auto deltas = qrvtools::TileAnimationDeltas(Frames());
  qrvtools::TileAnimationOptions noMarker;
  noMarker.endMarker = false;
  auto missingChip = deltas;
  // Column 4 of row 10 goes from red to grey in frame 1, so frame 1 has to name a chip for it.
  // Pointing that entry at a chip the frame does not have makes the effect on this tile visible.
  missingChip[1].entries[10 * 32 + 4] = 40;
  auto lyingFirst = deltas;
  // At 512 bytes a chip this count claims 512 MiB, far more than the entry holds, so the first
  // frame cannot be read and nothing plays.
  lyingFirst[0].chipCountWord = 1 << 20;
  const struct {
    std::string name;
    Bytes file;
    bool plays;
  } cases[] = {
      {"header only", Bytes(8), false},
      {"empty entry", Bytes{}, false},
      {"first chip count past the entry", qrvtools::WriteTileAnimation(lyingFirst), false},
      {"no end marker", qrvtools::WriteTileAnimation(deltas, noMarker), true},
      {"an entry naming a missing chip", qrvtools::WriteTileAnimation(missingChip), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bench = MakeBench(1, c.file);
    auto* effect = Arm(*bench, 60);
    ASSERT_NE(effect, nullptr);
    const std::uint16_t* before = effect->TileChip(10 * 32 + 4);
    bench->RunFrames(4, 256);
    EXPECT_EQ((bench->game().mapEffectFlags & 1) != 0, c.plays);
    EXPECT_EQ(IsAnimationNode(bench->NodesAt(0, 0)), c.plays);
    if (!c.plays) continue;
    // Four steps of three frames: back at frame 1, the first frame again after the last.
    EXPECT_EQ(effect->Cursor().current.offset, 8 + 4 + 512 * deltas[0].chips.size() + 1280);
    if (c.name == "an entry naming a missing chip") {
      // Frame 1 names no chip for the tile, so it keeps frame 0's red one.
      EXPECT_EQ(effect->TileChip(10 * 32 + 4), before);
    }
  }
}

}  // namespace
