#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/export.h"

namespace host {

// What our own walk of a standard MIDI file found.
struct SmfInfo {
  int format = 0;
  int trackCount = 0;
  int division = 0;               // ticks per quarter note
  std::uint64_t lengthTicks = 0;  // the latest end of track
  std::uint64_t lengthMicroseconds = 0;
};

// Files above this are refused unread.
inline constexpr std::size_t kMaxMidiFileBytes = 16u << 20;
// The synthesiser's player holds at most this many tracks and counts ticks in an int.
inline constexpr int kMaxMidiTracks = 128;
inline constexpr std::uint64_t kMaxMidiTicks = 0x7FFFFFFF;

// Accepts formats 0 and 1 with a ticks-per-quarter division whose every track is whole and
// closed by its end-of-track event; anything else is refused. With `playable`, it also
// receives the same song written plainly (a 6-byte header, only the tracks, no running status,
// no escaped system-exclusive data and no meta event of a length the synthesiser refuses), so
// the synthesiser only ever reads what this walk checked.
QRV_HOST_API std::optional<SmfInfo> ParseStandardMidiFile(
    std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* playable = nullptr);

}  // namespace host
