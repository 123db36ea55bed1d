#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Tile-animation files: full-view delta frames of 32 x 20 tiles (512 x 320 pixels).

namespace qrvtools {

inline constexpr int kTileAnimationWidth = 512;
inline constexpr int kTileAnimationHeight = 320;
inline constexpr int kTileAnimationColumns = 32;
inline constexpr int kTileAnimationRows = 20;
inline constexpr int kTileAnimationTiles = kTileAnimationColumns * kTileAnimationRows;

using TileChip = std::array<std::uint16_t, 256>;  // 16 x 16 RGB555, rows top first

// One whole frame as the player sees it.
struct TileAnimationPicture {
  std::vector<std::uint16_t> pixels =
      std::vector<std::uint16_t>(kTileAnimationWidth * kTileAnimationHeight, 0);

  // Paints the part of the rectangle that lies inside the frame.
  void Fill(int x, int y, int width, int height, std::uint16_t colour);
  TileChip Tile(int column, int row) const;
};

// One frame as the file holds it: its chips and, per tile, the chip shown from now on or -1.
struct TileAnimationDelta {
  std::vector<TileChip> chips;
  std::array<std::int16_t, kTileAnimationTiles> entries;
  // Written in place of the chip count when set, so that a test can make the count lie.
  std::optional<std::int32_t> chipCountWord;

  TileAnimationDelta() { entries.fill(-1); }
};

struct TileAnimationOptions {
  std::array<std::uint8_t, 8> header{};  // the reader skips it
  bool endMarker = true;
  std::int32_t endMarkerValue = -1;
};

// The deltas of a looping animation: a frame keeps the tiles that differ from the frame before.
// The first frame also keeps those that differ from black (the player starts from blank tiles)
// or from the last frame (playback wraps to it). Equal tiles of a frame share one chip.
// Throws std::invalid_argument for a frame of the wrong size.
std::vector<TileAnimationDelta> TileAnimationDeltas(std::span<const TileAnimationPicture> frames);

// The file: the 8-byte header, each frame {i32 n, n x 512 chip bytes, 640 s16 entries}, the
// end marker. Entries are written as given, so a test can name chips a frame lacks.
std::vector<std::uint8_t> WriteTileAnimation(std::span<const TileAnimationDelta> deltas,
                                             const TileAnimationOptions& options = {});

std::vector<std::uint8_t> BuildTileAnimation(std::span<const TileAnimationPicture> frames,
                                             const TileAnimationOptions& options = {});

}  // namespace qrvtools
