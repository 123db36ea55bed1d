/*
 * Builds small tile animations in memory, reads them back frame by frame, and checks that catching
 * up over a long gap leaves the same tiles as stepping through it. ThreeFrames makes the deltas,
 * Write turns them into bytes, and TileAnimationFile walks those bytes. Frames and chips are
 * pointers into the bytes, so the byte vector must outlive the file object and any Player using
 * it. Each Player has its own cursor and tiles, so two of them can run over one file and be
 * compared.
 */
#include "game/effects/base/tile_animation_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tools/effect_writers/tile_animation_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Tiles = std::array<const std::uint8_t*, TileAnimationFile::kTiles>;
using qrvtools::TileAnimationDelta;
using qrvtools::TileAnimationOptions;

// Three frames: frame f has f + 1 chips, tile t of frame f shows chip t mod (f + 1) on the
// tiles of row f, the rest unchanged.
std::vector<TileAnimationDelta> ThreeFrames() {
  std::vector<TileAnimationDelta> deltas(3);
  for (int f = 0; f < 3; ++f) {
    deltas[f].chips.resize(static_cast<std::size_t>(f + 1));
    // Every chip is filled with a value of its own, such as 32, 33 and 34 for frame 2, so no two
    // chips have the same content.
    for (int c = 0; c <= f; ++c) deltas[f].chips[c].fill(static_cast<std::uint16_t>(f * 16 + c));
    for (int column = 0; column < 32; ++column) {
      // Tile 69 is row 2, column 5, so frame 2 shows its chip 5 mod 3 = 2 there.
      deltas[f].entries[f * 32 + column] = static_cast<std::int16_t>(column % (f + 1));
    }
  }
  return deltas;
}

Bytes Write(const std::vector<TileAnimationDelta>& deltas, bool marker = true,
            std::int32_t markerValue = -1) {
  TileAnimationOptions options;
  options.endMarker = marker;
  options.endMarkerValue = markerValue;
  return qrvtools::WriteTileAnimation(deltas, options);
}

// A frame is a 4-byte chip count, 512 bytes per chip, and 640 entries of two bytes. With one chip
// that is 1796 bytes, so the second frame starts at 8 + 1796 = 1804.
constexpr std::size_t FrameBytes(std::size_t chips) { return 4 + 512 * chips + 1280; }

TEST(TileAnimationFile, CountsOnlyWholeFramesAndWrapsAfterTheLast) {
  const auto good = ThreeFrames();
  auto lying = good;
  // Only the written count changes, not the chips that follow. A thousand chips would need 512,000
  // bytes, far past the end, so reading must stop after the first frame.
  lying[1].chipCountWord = 1000;
  auto huge = good;
  // 512 times this count is about 2^40, so a size worked out in 32 bits would wrap and might seem
  // to fit.
  huge[0].chipCountWord = std::numeric_limits<std::int32_t>::max();
  Bytes cut = Write(good, false);
  // With no end marker the last ten bytes belong to the third frame, so only two whole frames are
  // left.
  cut.resize(cut.size() - 10);
  Bytes cutCount = Write(good, false);
  // This keeps three of the four bytes of the second chip count.
  cutCount.resize(8 + FrameBytes(1) + 3);
  const struct {
    std::string name;
    Bytes file;
    int frames;
  } cases[] = {
      {"marker -1", Write(good), 3},
      {"marker INT32_MIN", Write(good, true, std::numeric_limits<std::int32_t>::min()), 3},
      {"no marker", Write(good, false), 3},
      {"last frame cut short", cut, 2},
      {"second chip count cut short", cutCount, 1},
      {"second chip count past the entry", Write(lying), 1},
      {"first chip count of INT32_MAX", Write(huge), 0},
      {"a marker at once", Write({}), 0},
      {"header only", Bytes(8), 0},
      {"header short", Bytes(7), 0},
      {"empty", Bytes{}, 0},
  };
  for (const auto& c : cases) {
    const TileAnimationFile file(c.file);
    EXPECT_EQ(file.FrameCount(), c.frames) << c.name;
    // Without a whole frame, First and Next both give a frame with null entries, and there is
    // nothing to walk.
    if (c.frames == 0) {
      EXPECT_EQ(file.First().entries, nullptr) << c.name;
      EXPECT_EQ(file.Next(file.First()).entries, nullptr) << c.name;
      continue;
    }
    // Every frame lies inside the bytes, and the frame after the last is the first.
    TileAnimationFrame frame = file.First();
    EXPECT_EQ(frame.offset, 8u) << c.name;
    for (int f = 0; f < c.frames; ++f, frame = file.Next(frame)) {
      EXPECT_EQ(frame.chipCount, f + 1) << c.name;
      // The entries are the last 1280 bytes of a frame, so if they end inside the file the whole
      // frame does.
      EXPECT_LE(frame.entries + 1280, c.file.data() + c.file.size()) << c.name;
    }
    EXPECT_EQ(frame.offset, 8u) << c.name;
  }
}

TEST(TileAnimationFile, AnEntryNamingAMissingChipKeepsTheTile) {
  auto deltas = ThreeFrames();
  // 2 is one past the last chip, and the next two entries are the extremes of a signed 16-bit
  // value.
  deltas[1].entries[32] = 2;  // frame 1 has chips 0 and 1
  deltas[1].entries[33] = -32'768;
  deltas[1].entries[34] = 32'767;
  const Bytes bytes = Write(deltas);
  const TileAnimationFile file(bytes);
  const TileAnimationFrame second = file.Next(file.First());
  EXPECT_EQ(TileAnimationFile::ChipOf(second, 32), nullptr);
  EXPECT_EQ(TileAnimationFile::ChipOf(second, 33), nullptr);
  EXPECT_EQ(TileAnimationFile::ChipOf(second, 34), nullptr);
  // Tile 35 is column 3 of row 1, and 3 mod 2 picks chip 1, which starts 512 bytes in.
  EXPECT_EQ(TileAnimationFile::ChipOf(second, 35), second.chips + 512);
  EXPECT_EQ(TileAnimationFile::ChipOf(second, 0), nullptr);  // unchanged
  // Tiles run from 0 to 639. An index on either side, or a frame without data, gives null instead
  // of a read outside the entries.
  EXPECT_EQ(TileAnimationFile::ChipOf(second, -1), nullptr);
  EXPECT_EQ(TileAnimationFile::ChipOf(second, 640), nullptr);
  EXPECT_EQ(TileAnimationFile::ChipOf(TileAnimationFrame{}, 0), nullptr);
}

// The tiles a run of steps leaves, as both modes keep them.
struct Player {
  explicit Player(const TileAnimationFile& f, bool current) : file(f), applyCurrent(current) {
    tiles.fill(nullptr);
    cursor.current = file.First();
  }
  // Returns how many frames were shown. A frame sets only the tiles it has a chip for, so the
  // others keep what earlier frames gave them.
  std::uint32_t Run(std::uint32_t clock, std::uint32_t period) {
    return CatchUpTileAnimation(file, cursor, clock, period, applyCurrent,
                                [&](const TileAnimationFrame& frame) {
                                  for (int t = 0; t < TileAnimationFile::kTiles; ++t) {
                                    if (const auto* chip = TileAnimationFile::ChipOf(frame, t)) {
                                      tiles[t] = chip;
                                    }
                                  }
                                });
  }
  const TileAnimationFile& file;
  bool applyCurrent;
  TileAnimationCursor cursor;
  Tiles tiles;
};

TEST(TileAnimationCatchUp, AJumpEqualsSteppingPeriodByPeriod) {
  const Bytes bytes = Write(ThreeFrames());
  const TileAnimationFile file(bytes);
  for (const bool applyCurrent : {true, false}) {
    // 50, 51 and 52 leave 2, 0 and 1 when divided by three, so a long jump is tried ending on each
    // frame.
    for (const std::uint32_t periods : {0u, 1u, 2u, 3u, 4u, 50u, 51u, 52u}) {
      const std::uint32_t period = 512;
      Player jump(file, applyCurrent);
      // The clock stops one short of the next period. For 4 periods it is 2559, yet lastStep must
      // be 2048, so the unused 511 still counts towards the next step.
      const std::uint32_t shown = jump.Run(periods * period + period - 1, period);
      // One round of three frames is enough, because a frame sets the same tiles each time it
      // comes up.
      EXPECT_EQ(shown, std::min(periods, 3u));
      Player walk(file, applyCurrent);
      for (std::uint32_t p = 1; p <= periods; ++p) EXPECT_EQ(walk.Run(p * period, period), 1u);
      EXPECT_EQ(jump.tiles, walk.tiles) << periods << " " << applyCurrent;
      EXPECT_EQ(jump.cursor.current.offset, walk.cursor.current.offset) << periods;
      EXPECT_EQ(jump.cursor.lastStep, periods * period);
    }
  }
}

TEST(TileAnimationCatchUp, ALongPauseIsBoundedAndGivesTheSameTiles) {
  const Bytes bytes = Write(ThreeFrames());
  const TileAnimationFile file(bytes);
  const std::uint32_t period = 15'360;  // one frame a second
  const std::uint32_t clock = 1u << 31;
  Player jump(file, false);
  // About 139,810 periods have passed, but no more than one round is shown.
  EXPECT_EQ(jump.Run(clock, period), 3u);
  Player walk(file, false);
  // The step past the last value is still far below 2^32, so the unsigned counter ends the loop
  // without wrapping.
  for (std::uint32_t t = period; t <= clock; t += period) walk.Run(t, period);
  EXPECT_EQ(jump.tiles, walk.tiles);
  EXPECT_EQ(jump.cursor.current.offset, walk.cursor.current.offset);
  EXPECT_EQ(jump.cursor.lastStep, walk.cursor.lastStep);
  // The clock counts modulo 2^32: a step across the wrap is one period.
  Player wrap(file, false);
  wrap.cursor.lastStep = 0xFFFF'FF00u;
  // 0x100 - 0xFFFFFF00 is 0x200 in unsigned 32-bit arithmetic, exactly one period.
  EXPECT_EQ(wrap.Run(0x100, 0x200), 1u);
  EXPECT_EQ(wrap.cursor.lastStep, 0x100u);
}

TEST(TileAnimationCatchUp, AFileWithoutAWholeFrameStaysInert) {
  const Bytes bytes(8);
  const TileAnimationFile file(bytes);
  Player player(file, true);
  // A period of 1 makes 2^30 steps due, but with no frame to show the call returns 0 and leaves
  // the cursor alone.
  EXPECT_EQ(player.Run(1u << 30, 1), 0u);
  EXPECT_EQ(player.cursor.lastStep, 0u);
  for (const auto* tile : player.tiles) EXPECT_EQ(tile, nullptr);
}

}  // namespace
