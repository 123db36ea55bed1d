#pragma once

#include <cstdint>
#include <optional>

// A sound effect as the sound archive stores it (read raw): a 12-byte header {u32 unread,
// u32 format, u32 byte size of the data}, then PCM at 22,050 Hz of format 0 (16-bit signed
// stereo), 1 (16-bit signed mono), 2 (8-bit unsigned stereo) or 3 (8-bit unsigned mono).

inline constexpr std::uint32_t kSoundHeaderSize = 12;
inline constexpr std::int32_t kSoundFormatCount = 4;

struct SoundHeader {
  std::int32_t format = 0;
  std::uint32_t byteSize = 0;
  std::uint32_t frames = 0;
};

std::int32_t SoundBytesPerFrame(std::int32_t format);
inline bool IsStereoFormat(std::int32_t format) { return format == 0 || format == 2; }
inline bool IsEightBitFormat(std::int32_t format) { return format >= 2; }

// The header of an entry of `entrySize` bytes; nothing unless the format is one of the four,
// the data lies inside the entry and holds at least one frame.
std::optional<SoundHeader> CheckSoundHeader(const std::uint8_t header[kSoundHeaderSize],
                                            std::uint32_t entrySize);
