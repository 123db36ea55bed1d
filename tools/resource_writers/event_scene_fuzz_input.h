#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/core/base/file_id.h"

// The input of the event_scene fuzz target, shared by the target and the seed writer:
//   i8 sequence (message 13's word, any value), u8 flags (bit 0 the device path, bits 1..2 the
//   scene kind, bits 3..7 the frames the sequence runs: EventSceneFrames), u8 step (a frame
//   advances the clock by 256 x (1 + step mod 64)), then for each
//   of the event scene's files in kEventSceneFiles order a u32 length (little-endian) and that
//   many bytes; a length of 0 keeps the scene's own entry, and a length beyond the input is cut
//   to what is there.

namespace qrvtools {

// Sequence 0's mesh; sequence 1's track, meshes, picture and second track; sequence 2's tracks,
// meshes and pictures, its view picture and its pattern picture.
inline constexpr std::array<FileId, 13> kEventSceneFiles = {0x6015, 0x6016, 0x6017, 0x6018, 0x6019,
                                                            0x601A, 0x601B, 0x601C, 0x601D, 0x601F,
                                                            0x6020, 0x1029, 0x102A};

// The frames the sequence runs for the flags: 1 + 1.5 x bits 3..7, so 1..47.
inline constexpr int EventSceneFrames(std::uint8_t flags) { return 1 + (flags >> 3) * 3 / 2; }
// The flags bits 3..7 that give at least `frames` frames (at most 47).
inline constexpr std::uint8_t EventSceneFrameBits(int frames) {
  return static_cast<std::uint8_t>(((frames - 1) * 2 + 2) / 3 << 3);
}

struct EventSceneFuzzInput {
  std::int8_t sequence = 0;
  std::uint8_t flags = 0;
  std::uint8_t step = 0;
  // Empty: the scene's own entry.
  std::array<std::optional<std::span<const std::uint8_t>>, kEventSceneFiles.size()> files;
};

std::vector<std::uint8_t> BuildEventSceneFuzzInput(
    std::int8_t sequence, std::uint8_t flags, std::uint8_t step,
    const std::array<std::vector<std::uint8_t>, kEventSceneFiles.size()>& files);
EventSceneFuzzInput SplitEventSceneFuzzInput(std::span<const std::uint8_t> data);

}  // namespace qrvtools
