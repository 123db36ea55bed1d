/*
 * Validates a sound entry's raw header and turns its data size into a frame count, using the same
 * per-format frame size by which the mixer steps through samples.
 */
#include "game/core/audio/sound_resource.h"

#include "game/core/base/byte_fields.h"

std::int32_t SoundBytesPerFrame(std::int32_t format) {
  switch (format) {
    case 0:
      return 4;
    case 1:
    case 2:
      return 2;
    default:
      return 1;
  }
}

std::optional<SoundHeader> CheckSoundHeader(const std::uint8_t header[kSoundHeaderSize],
                                            std::uint32_t entrySize) {
  // Must come first: the subtraction below would wrap for a smaller entry.
  if (entrySize < kSoundHeaderSize) return std::nullopt;
  const std::uint32_t format = LoadU32(header + 4);
  const std::uint32_t byteSize = LoadU32(header + 8);
  if (format >= static_cast<std::uint32_t>(kSoundFormatCount)) return std::nullopt;
  if (byteSize > entrySize - kSoundHeaderSize) return std::nullopt;
  SoundHeader sound;
  sound.format = static_cast<std::int32_t>(format);
  sound.byteSize = byteSize;
  // Rounds down: 10 bytes of format 0 give 2 frames.
  sound.frames = byteSize / static_cast<std::uint32_t>(SoundBytesPerFrame(sound.format));
  if (sound.frames == 0) return std::nullopt;
  return sound;
}
