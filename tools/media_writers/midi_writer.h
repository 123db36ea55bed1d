#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qrvtools {

// One delta-timed event of a track: the delta and the event's bytes as the file holds them
// (status first). `deltaBytes`, when given, replaces the delta's own encoding.
struct MidiEvent {
  std::uint32_t delta = 0;
  std::vector<std::uint8_t> bytes;
  std::optional<std::vector<std::uint8_t>> deltaBytes = std::nullopt;
};

MidiEvent NoteOn(std::uint32_t delta, int channel, int key, int velocity);
MidiEvent NoteOff(std::uint32_t delta, int channel, int key);
MidiEvent ProgramChange(std::uint32_t delta, int channel, int program);
MidiEvent Controller(std::uint32_t delta, int channel, int controller, int value);
MidiEvent Tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter);
MidiEvent EndOfTrack(std::uint32_t delta);
// A meta event of any type; `length` replaces the true length.
MidiEvent Meta(std::uint32_t delta, std::uint8_t type, std::vector<std::uint8_t> data,
               std::optional<std::uint32_t> length = std::nullopt);
// A system-exclusive event (status 0xF0 or 0xF7) with its length.
MidiEvent SysEx(std::uint32_t delta, std::uint8_t status, std::vector<std::uint8_t> data,
                std::optional<std::uint32_t> length = std::nullopt);

struct MidiTrack {
  std::vector<MidiEvent> events;
  // Replaces the chunk's true length.
  std::optional<std::uint32_t> length = std::nullopt;
  // A chunk of another type written before this track.
  std::optional<std::vector<std::uint8_t>> chunkBefore = std::nullopt;
};

struct MidiSong {
  std::uint16_t format = 0;
  std::uint16_t division = 480;  // 0x8000 and up: SMPTE
  std::vector<MidiTrack> tracks;
  // Leaves out a channel status equal to the one before it.
  bool runningStatus = false;
  std::optional<std::uint16_t> trackCount = std::nullopt;
  std::optional<std::uint32_t> headerLength = std::nullopt;  // and bytes of padding to match
  std::vector<std::uint8_t> trailing;
};

// A standard MIDI file.
std::vector<std::uint8_t> BuildMidiFile(const MidiSong& song);

// Our test tune: a one-channel melody of `notes` quarter notes at 500,000 us a quarter and
// division 480, with a program change; format 0.
MidiSong SimpleTune(int notes, int program = 0);

}  // namespace qrvtools
