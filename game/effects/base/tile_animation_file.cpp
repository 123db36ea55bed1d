/*
 * Walks a tile-animation file in memory as a chain of variable-length frames, where each frame's
 * chip count gives the offset of the next. FrameAt does the bounds checks for the whole walk: the
 * constructor counts frames with it until one fails, and Next goes back to the first frame when it
 * finds no further one.
 */
#include "game/effects/base/tile_animation_file.h"

namespace {

std::int32_t ReadI32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
      static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

TileAnimationFile::TileAnimationFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
  // Counting once bounds the catch-up and tells an empty file from a playable one.
  for (TileAnimationFrame frame = FrameAt(kHeaderBytes); frame.entries != nullptr;
       frame = FrameAt(frame.offset + 4 + kChipBytes * static_cast<std::size_t>(frame.chipCount) +
                       kEntryBytes)) {
    ++frameCount_;
  }
}

TileAnimationFrame TileAnimationFile::FrameAt(std::size_t offset) const {
  TileAnimationFrame frame;
  // The offset is compared first so that the unsigned subtraction cannot wrap.
  if (offset > bytes_.size() || bytes_.size() - offset < 4) return frame;
  const std::int32_t n = ReadI32(bytes_.data() + offset);
  if (n < 0) return frame;
  // Two chips need 4 + 1024 + 1280 = 2308 bytes. The sum is 64-bit, so a huge count from the file
  // cannot overflow it and pass the check.
  const std::uint64_t need = 4 + kChipBytes * static_cast<std::uint64_t>(n) + kEntryBytes;
  if (need > bytes_.size() - offset) return frame;
  frame.offset = offset;
  frame.chipCount = n;
  frame.chips = bytes_.data() + offset + 4;
  frame.entries = frame.chips + kChipBytes * static_cast<std::size_t>(n);
  return frame;
}

TileAnimationFrame TileAnimationFile::First() const {
  return frameCount_ == 0 ? TileAnimationFrame{} : FrameAt(kHeaderBytes);
}

TileAnimationFrame TileAnimationFile::Next(const TileAnimationFrame& frame) const {
  if (frame.entries == nullptr) return First();
  const TileAnimationFrame next = FrameAt(
      frame.offset + 4 + kChipBytes * static_cast<std::size_t>(frame.chipCount) + kEntryBytes);
  return next.entries != nullptr ? next : First();
}

const std::uint8_t* TileAnimationFile::ChipOf(const TileAnimationFrame& frame, int tile) {
  if (frame.entries == nullptr || tile < 0 || tile >= kTiles) return nullptr;
  // Entries are little-endian; the 16-bit cast turns 0xFFFF into -1, which the range test below
  // answers with null.
  const auto entry =
      static_cast<std::int16_t>(frame.entries[2 * tile] | frame.entries[2 * tile + 1] << 8);
  if (entry < 0 || entry >= frame.chipCount) return nullptr;
  return frame.chips + kChipBytes * static_cast<std::size_t>(entry);
}
