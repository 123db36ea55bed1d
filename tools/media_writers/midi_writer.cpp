/*
 * Builds MIDI events as raw bytes and joins them into a file. The channel helpers share one
 * function that forms the status byte, while tempo and end of track go through the meta event
 * builder. The file builder then adds delta times and chunk headers, taking the caller's override
 * wherever a count or length has one. Nothing checks that events are valid or that a track has its
 * end event, so malformed files can be built on purpose.
 */
#include "tools/media_writers/midi_writer.h"

namespace qrvtools {
namespace {

void PutBe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Writes seven bits per byte, high group first, with the top bit set on all but the last byte. The
// groups come out low first, so they are buffered and emitted backwards; five hold any 32-bit
// value. 480 splits into 0x60 and 0x03 and is written as 83 60, and 0 still gives one byte.
void PutVarLen(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
  out.push_back(groups[0]);
}

// Only the low four bits of the channel are kept, so they cannot spill into the status: 0x90 on
// channel 9 gives 0x99. Data values are cut to a byte but not to MIDI's seven bits.
MidiEvent Channel(std::uint32_t delta, int status, int channel, std::vector<int> data) {
  MidiEvent event{delta, {static_cast<std::uint8_t>(status | (channel & 15))}};
  for (const int value : data) event.bytes.push_back(static_cast<std::uint8_t>(value));
  return event;
}

}  // namespace

MidiEvent NoteOn(std::uint32_t delta, int channel, int key, int velocity) {
  return Channel(delta, 0x90, channel, {key, velocity});
}

MidiEvent NoteOff(std::uint32_t delta, int channel, int key) {
  return Channel(delta, 0x80, channel, {key, 64});
}

MidiEvent ProgramChange(std::uint32_t delta, int channel, int program) {
  return Channel(delta, 0xC0, channel, {program});
}

MidiEvent Controller(std::uint32_t delta, int channel, int controller, int value) {
  return Channel(delta, 0xB0, channel, {controller, value});
}

// The tempo is a 24-bit big-endian number, so bits above 23 are lost; 500000 is written as 07 A1
// 20.
MidiEvent Tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter) {
  return Meta(delta, 0x51,
              {static_cast<std::uint8_t>(microsecondsPerQuarter >> 16),
               static_cast<std::uint8_t>(microsecondsPerQuarter >> 8),
               static_cast<std::uint8_t>(microsecondsPerQuarter)});
}

MidiEvent EndOfTrack(std::uint32_t delta) { return Meta(delta, 0x2F, {}); }

MidiEvent Meta(std::uint32_t delta, std::uint8_t type, std::vector<std::uint8_t> data,
               std::optional<std::uint32_t> length) {
  MidiEvent event{delta, {0xFF, type}};
  PutVarLen(event.bytes, length.value_or(static_cast<std::uint32_t>(data.size())));
  event.bytes.insert(event.bytes.end(), data.begin(), data.end());
  return event;
}

MidiEvent SysEx(std::uint32_t delta, std::uint8_t status, std::vector<std::uint8_t> data,
                std::optional<std::uint32_t> length) {
  MidiEvent event{delta, {status}};
  PutVarLen(event.bytes, length.value_or(static_cast<std::uint32_t>(data.size())));
  event.bytes.insert(event.bytes.end(), data.begin(), data.end());
  return event;
}

std::vector<std::uint8_t> BuildMidiFile(const MidiSong& song) {
  std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd'};
  const std::uint32_t headerLength = song.headerLength.value_or(6);
  PutBe(out, headerLength, 4);
  PutBe(out, song.format, 2);
  PutBe(out, song.trackCount.value_or(static_cast<std::uint16_t>(song.tracks.size())), 2);
  PutBe(out, song.division, 2);
  // The three fields above take six bytes whatever length is declared, so a length below 6 adds no
  // padding and removes nothing.
  for (std::uint32_t i = 6; i < headerLength; ++i) out.push_back(0);
  for (const MidiTrack& track : song.tracks) {
    if (track.chunkBefore)
      out.insert(out.end(), track.chunkBefore->begin(), track.chunkBefore->end());
    std::vector<std::uint8_t> body;
    // Zero is no channel status, so each track's first channel event keeps its status byte.
    std::uint8_t running = 0;
    for (const MidiEvent& event : track.events) {
      if (event.deltaBytes) {
        body.insert(body.end(), event.deltaBytes->begin(), event.deltaBytes->end());
      } else {
        PutVarLen(body, event.delta);
      }
      std::size_t first = 0;
      if (!event.bytes.empty()) {
        const std::uint8_t status = event.bytes[0];
        if (status >= 0x80 && status < 0xF0) {
          if (song.runningStatus && status == running) first = 1;
          running = status;
        } else if (status >= 0xF0) {
          // Meta and system-exclusive events cancel running status, so the next channel event must
          // carry its status byte again.
          running = 0;
        }
      }
      body.insert(body.end(), event.bytes.begin() + static_cast<std::ptrdiff_t>(first),
                  event.bytes.end());
    }
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    PutBe(out, track.length.value_or(static_cast<std::uint32_t>(body.size())), 4);
    out.insert(out.end(), body.begin(), body.end());
  }
  out.insert(out.end(), song.trailing.begin(), song.trailing.end());
  return out;
}

MidiSong SimpleTune(int notes, int program) {
  static constexpr int kScale[] = {60, 62, 64, 65, 67, 69, 71, 72};
  MidiTrack track;
  track.events.push_back(Tempo(0, 500000));
  track.events.push_back(ProgramChange(0, 0, program));
  for (int i = 0; i < notes; ++i) {
    // The scale repeats after eight notes: note 8 is key 60 again.
    const int key = kScale[i % 8];
    track.events.push_back(NoteOn(0, 0, key, 100));
    track.events.push_back(NoteOff(480, 0, key));
  }
  track.events.push_back(EndOfTrack(0));
  MidiSong song;
  song.tracks.push_back(std::move(track));
  return song;
}

}  // namespace qrvtools
