#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// A tile-animation file: an 8-byte header, then delta frames of 32 x 20 tiles, each
// {i32 chip count n, n chips of 16 x 16 x555 pixels, 640 s16 tile entries}, then a negative
// end marker. Every frame is checked against the bytes held before anything of it is used; a
// frame that does not fit whole counts as the end, so playback starts again at the first.

struct TileAnimationFrame {
  std::size_t offset = 0;  // of its chip count in the file
  std::int32_t chipCount = 0;
  const std::uint8_t* chips = nullptr;
  const std::uint8_t* entries = nullptr;
};

class TileAnimationFile {
 public:
  static constexpr int kColumns = 32;
  static constexpr int kRows = 20;
  static constexpr int kTiles = kColumns * kRows;
  static constexpr std::size_t kHeaderBytes = 8;
  static constexpr std::size_t kChipBytes = 512;
  static constexpr std::size_t kEntryBytes = 2 * kTiles;

  TileAnimationFile() = default;
  // The bytes stay the caller's (the arena's) and must outlive the file.
  explicit TileAnimationFile(std::span<const std::uint8_t> bytes);

  // Zero when the first frame is not whole: the animation has nothing to show.
  int FrameCount() const { return frameCount_; }
  TileAnimationFrame First() const;
  // The frame after `frame`: the first again after the last.
  TileAnimationFrame Next(const TileAnimationFrame& frame) const;

  // The chip tile 0..639 shows from this frame on: null when the entry keeps the tile as it
  // was, and also when it names a chip the frame lacks.
  static const std::uint8_t* ChipOf(const TileAnimationFrame& frame, int tile);

 private:
  // The frame at `offset`, or one with no entries when none fits whole there.
  TileAnimationFrame FrameAt(std::size_t offset) const;

  std::span<const std::uint8_t> bytes_;
  int frameCount_ = 0;
};

// Playback position: the current frame and the clock of the last step.
struct TileAnimationCursor {
  TileAnimationFrame current;
  std::uint32_t lastStep = 0;
};

// Steps the cursor by the whole periods elapsed by `clock` (unsigned difference, period >= 1)
// and calls `apply` for the frames the steps show, in order: with `applyCurrent` the frame
// each step leaves, else the one it reaches. Since a whole cycle sets every tile any frame
// touches, steps beyond one cycle are skipped in whole cycles: the result is the same and a
// long pause costs at most two cycles. Returns the number of frames applied, never more than
// the elapsed periods.
template <typename Apply>
std::uint32_t CatchUpTileAnimation(const TileAnimationFile& file, TileAnimationCursor& cursor,
                                   std::uint32_t clock, std::uint32_t period, bool applyCurrent,
                                   Apply&& apply) {
  if (file.FrameCount() == 0 || period == 0) return 0;
  const std::uint32_t steps = (clock - cursor.lastStep) / period;
  cursor.lastStep += steps * period;
  const auto cycle = static_cast<std::uint32_t>(file.FrameCount());
  std::uint32_t skip = steps > cycle ? (steps - cycle) % cycle : 0;
  const std::uint32_t shown = steps > cycle ? cycle : steps;
  for (; skip > 0; --skip) cursor.current = file.Next(cursor.current);
  for (std::uint32_t i = 0; i < shown; ++i) {
    if (applyCurrent) apply(cursor.current);
    cursor.current = file.Next(cursor.current);
    if (!applyCurrent) apply(cursor.current);
  }
  return shown;
}
