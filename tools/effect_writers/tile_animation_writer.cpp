/*
 * Encodes whole pictures as a looping delta animation. TileAnimationDeltas reduces each frame to
 * its changed tiles and the distinct chips they show, and WriteTileAnimation serialises the result
 * in little-endian order. BuildTileAnimation joins the two stages; callers that want to alter the
 * deltas run them separately.
 */
#include "tools/effect_writers/tile_animation_writer.h"

#include <algorithm>
#include <stdexcept>

namespace qrvtools {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::int32_t value) {
  // Shifting the unsigned form keeps the bit pattern, so -1 becomes four 0xFF bytes.
  const auto v = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

void TileAnimationPicture::Fill(int x, int y, int width, int height, std::uint16_t colour) {
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  // The right edge comes from the unclipped x: x = -10 with width 30 paints columns 0 to 19. A
  // rectangle wholly outside leaves the loops empty.
  const int right = std::min(x + width, kTileAnimationWidth);
  const int bottom = std::min(y + height, kTileAnimationHeight);
  for (int row = top; row < bottom; ++row) {
    for (int column = left; column < right; ++column) {
      pixels[static_cast<std::size_t>(row) * kTileAnimationWidth + column] = colour;
    }
  }
}

TileChip TileAnimationPicture::Tile(int column, int row) const {
  TileChip chip{};
  for (int y = 0; y < 16; ++y) {
    const std::size_t at =
        static_cast<std::size_t>(row * 16 + y) * kTileAnimationWidth + column * 16;
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(at), 16, chip.begin() + y * 16);
  }
  return chip;
}

std::vector<TileAnimationDelta> TileAnimationDeltas(std::span<const TileAnimationPicture> frames) {
  for (const TileAnimationPicture& frame : frames) {
    // The pixel vector is public and can be resized, while Tile copies from it without a bounds
    // check.
    if (frame.pixels.size() != std::size_t{kTileAnimationWidth} * kTileAnimationHeight) {
      throw std::invalid_argument("a tile-animation frame is 512 x 320 pixels");
    }
  }
  const TileChip black{};
  std::vector<TileAnimationDelta> deltas(frames.size());
  for (std::size_t f = 0; f < frames.size(); ++f) {
    // Frame 0 is compared with the last frame because playback wraps. A lone frame is compared
    // with itself, so only its non-black tiles are kept.
    const TileAnimationPicture& before = frames[f == 0 ? frames.size() - 1 : f - 1];
    TileAnimationDelta& delta = deltas[f];
    for (int tile = 0; tile < kTileAnimationTiles; ++tile) {
      const int column = tile % kTileAnimationColumns;
      const int row = tile / kTileAnimationColumns;
      const TileChip chip = frames[f].Tile(column, row);
      const bool changed = chip != before.Tile(column, row) || (f == 0 && chip != black);
      if (!changed) continue;
      auto same = std::find(delta.chips.begin(), delta.chips.end(), chip);
      // insert returns an iterator to the new chip, needed because the old ones may be invalid. At
      // most 640 chips arise, so the index fits in 16 bits.
      if (same == delta.chips.end()) same = delta.chips.insert(delta.chips.end(), chip);
      delta.entries[tile] = static_cast<std::int16_t>(same - delta.chips.begin());
    }
  }
  return deltas;
}

std::vector<std::uint8_t> WriteTileAnimation(std::span<const TileAnimationDelta> deltas,
                                             const TileAnimationOptions& options) {
  std::vector<std::uint8_t> out(options.header.begin(), options.header.end());
  for (const TileAnimationDelta& delta : deltas) {
    Put32(out, delta.chipCountWord.value_or(static_cast<std::int32_t>(delta.chips.size())));
    for (const TileChip& chip : delta.chips) {
      for (std::uint16_t pixel : chip) Put16(out, pixel);
    }
    for (std::int16_t entry : delta.entries) Put16(out, static_cast<std::uint16_t>(entry));
  }
  // The marker stands where the next frame's chip count would be.
  if (options.endMarker) Put32(out, options.endMarkerValue);
  return out;
}

std::vector<std::uint8_t> BuildTileAnimation(std::span<const TileAnimationPicture> frames,
                                             const TileAnimationOptions& options) {
  return WriteTileAnimation(TileAnimationDeltas(frames), options);
}

}  // namespace qrvtools
