// Seeds of the wave_track and midi_file fuzz targets: tracks and songs our writers make, and
// the broken files the readers must refuse or survive.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fuzz_seeds/seed_text.h"
#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/media_writers/fuzz_inputs.h"
#include "tools/media_writers/midi_writer.h"
#include "tools/media_writers/wave_writer.h"

namespace {

using qrvtools::WaveTrackFuzzInput;

Bytes Track(std::uint32_t frames) {
  qrvtools::WaveOptions options;
  // A frame is one 16-bit sample for each of two channels, 4 bytes, so Track(900) holds 3,600
  // bytes of data.
  options.samples = qrvtools::IndexedPcm(frames);
  return qrvtools::BuildWaveFile(options);
}

void WriteWaveTrackSeeds(const std::filesystem::path& folder) {
  const auto write = [&folder](const std::string& name, std::uint8_t options, const Bytes& pos,
                               const Bytes& wave) {
    qrvtools::WriteSeed(folder, name,
                        AsText(qrvtools::BuildWaveTrackFuzzInput(options, pos, wave)));
  };
  const Bytes none;
  // These flags combine with a fade length code placed above them by a shift of 4, so code 4 adds
  // 0x40 and code 13 adds 0xD0. The code must stay below 16 to fit the option byte.
  const std::uint8_t loop = WaveTrackFuzzInput::kHasLoopPoints;
  const std::uint8_t once = WaveTrackFuzzInput::kPlayOnce;
  const std::uint8_t out = WaveTrackFuzzInput::kFadeOut;
  const std::uint8_t in = WaveTrackFuzzInput::kFadeIn;
  write("looping", 0, none, Track(900));
  write("looping-with-points", loop, qrvtools::BuildLoopPointFile(100, 700), Track(900));
  write("once-with-points", loop | once, qrvtools::BuildLoopPointFile(100, 700), Track(900));
  write("fade-out-100ms", out | (4 << 4), none, Track(900));
  write("fade-in-0ms", in, none, Track(900));
  // Both fades read the one length code, since the option byte has room for a single one.
  write("both-fades-long", out | in | (13 << 4), qrvtools::BuildLoopPointFile(0, 800), Track(900));
  // F1: loop points that make no progress or lie outside the data.
  write("points-equal", loop, qrvtools::BuildLoopPointFile(100, 100), Track(500));
  write("points-backwards", loop, qrvtools::BuildLoopPointFile(500, 100), Track(600));
  write("points-zero", loop, qrvtools::BuildLoopPointFile(0, 0), Track(500));
  // The end point is one frame past the 500 that exist, the smallest overshoot.
  write("points-past-the-data", loop, qrvtools::BuildLoopPointFile(0, 501), Track(500));
  // Frame numbers times 4 wrap around in 32-bit arithmetic: 0x40000000 becomes 0 and 0x40000001
  // becomes 4, which would pass for a loop over the first frame. A range check has to come before
  // the multiplication or use a wider type.
  write("points-huge", loop, qrvtools::BuildLoopPointFile(0x40000000, 0x40000001), Track(500));
  // F2: data shorter than its chunk says.
  qrvtools::WaveOptions shortData;
  shortData.samples = qrvtools::IndexedPcm(300);
  // The chunk claims 400,000 bytes, while 300 frames supply 1,200.
  shortData.dataSize = 100000 * 4;
  write("data-shorter-than-its-chunk", once, none, qrvtools::BuildWaveFile(shortData));
  // F4: data that is not a whole number of frames.
  qrvtools::WaveOptions odd;
  odd.samples = qrvtools::IndexedPcm(250);
  // One sample more than 250 whole frames makes 1,002 bytes, which is 4 * 250 + 2.
  odd.samples.push_back(7);
  write("data-of-4n-plus-2-bytes", 0, none, qrvtools::BuildWaveFile(odd));
  qrvtools::WaveOptions list;
  list.samples = qrvtools::IndexedPcm(300);
  // RIFF chunks are padded to an even length, so after these 5 bytes a reader must step over 6 to
  // find the next chunk.
  list.chunksBeforeData.push_back({"LIST", {'I', 'N', 'F', 'O', 'x'}});
  write("odd-list-before-data", 0, none, qrvtools::BuildWaveFile(list));
  // The copy keeps the odd LIST chunk, so this file differs from the one before in its form type
  // alone.
  qrvtools::WaveOptions avi = list;
  avi.form = "AVI ";
  write("form-avi", 0, none, qrvtools::BuildWaveFile(avi));
}

using qrvtools::EndOfTrack;
using qrvtools::MidiSong;
using qrvtools::NoteOff;
using qrvtools::NoteOn;

std::vector<std::pair<std::string, MidiSong>> MidiSongs() {
  std::vector<std::pair<std::string, MidiSong>> songs;
  songs.emplace_back("tune-format-0", qrvtools::SimpleTune(8, 5));
  MidiSong format1;
  format1.format = 1;
  format1.division = 96;
  // Tempo is in microseconds per quarter note, and the change at tick 192 comes after 192 / 96 = 2
  // quarter notes, or 0.8 seconds.
  format1.tracks.push_back(
      {{qrvtools::Tempo(0, 400000), qrvtools::Tempo(192, 700000), EndOfTrack(0)}});
  // The deltas add up to a note end at tick 210, beyond the tempo change: 0.8 seconds for the
  // first 192 ticks and 18 * 700000 / 96 microseconds for the rest, about 0.93 seconds in all.
  format1.tracks.push_back({{qrvtools::ProgramChange(0, 1, 40), NoteOn(0, 1, 50, 90),
                             qrvtools::Controller(10, 1, 7, 100), NoteOff(200, 1, 50),
                             qrvtools::SysEx(0, 0xF0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}),
                             qrvtools::SysEx(4, 0xF7, {0x01}), EndOfTrack(0)}});
  songs.emplace_back("tempo-changes-format-1", format1);
  MidiSong running = qrvtools::SimpleTune(4);
  running.runningStatus = true;
  // The notes end with a note-on of velocity 0 instead of a note-off, so one status byte can serve
  // all four events.
  running.tracks[0].events = {NoteOn(0, 2, 60, 100), NoteOn(100, 2, 60, 0), NoteOn(0, 2, 62, 100),
                              NoteOn(100, 2, 62, 0), EndOfTrack(0)};
  songs.emplace_back("running-status", running);
  // The parser's malformed cases.
  MidiSong song = qrvtools::SimpleTune(2);
  song.format = 2;
  songs.emplace_back("format-2", song);
  // Each case starts again from a fresh tune, so the faults do not pile up.
  song = qrvtools::SimpleTune(2);
  // The set top bit selects SMPTE time: the high byte 0xE7 is -25 for 25 frames a second and the
  // low byte 0x28 is 40 ticks a frame, or 1,000 ticks a second.
  song.division = 0xE728;
  songs.emplace_back("smpte-division", song);
  song = qrvtools::SimpleTune(2);
  song.trackCount = 0;
  songs.emplace_back("no-tracks", song);
  song = qrvtools::SimpleTune(2);
  // Format 0 allows a single track, so the format has to change too; otherwise the count of 3
  // would be wrong for a second reason.
  song.format = 1;
  song.trackCount = 3;
  songs.emplace_back("fewer-chunks-than-tracks", song);
  song = qrvtools::SimpleTune(2);
  song.tracks[0].length = 5000;
  songs.emplace_back("track-past-the-file", song);
  song = qrvtools::SimpleTune(2);
  // The first four bytes all have the continuation bit set, so the number needs a fifth, while
  // MIDI allows four at most.
  song.tracks[0].events[2].deltaBytes = std::vector<std::uint8_t>{0x81, 0x80, 0x80, 0x80, 0x00};
  songs.emplace_back("five-byte-delta", song);
  song = qrvtools::SimpleTune(2);
  // The first byte is below 0x80 and so no status, and no earlier event has left a status to
  // reuse.
  song.tracks[0].events[0].bytes = {0x40, 0x10};
  songs.emplace_back("running-status-first", song);
  song = qrvtools::SimpleTune(2);
  song.tracks[0].events[2].bytes[1] = 0x90;
  songs.emplace_back("data-byte-above-7f", song);
  song = qrvtools::SimpleTune(2);
  // The event goes in front of the others and claims 900 bytes while carrying one, so a reader
  // that trusts the length skips past the whole chunk.
  song.tracks[0].events.insert(song.tracks[0].events.begin(), qrvtools::Meta(0, 1, {'a'}, 900));
  songs.emplace_back("meta-past-the-chunk", song);
  song = qrvtools::SimpleTune(2);
  // The end-of-track event is the last of the tune, so removing the final event leaves the notes
  // intact.
  song.tracks[0].events.pop_back();
  songs.emplace_back("no-end-of-track", song);
  song = qrvtools::SimpleTune(2);
  // A standard MIDI header holds 6 bytes of data, so a length of 4 leaves out the division.
  song.headerLength = 4;
  songs.emplace_back("short-header", song);
  return songs;
}

void WriteMidiSeeds(const std::filesystem::path& folder) {
  for (const auto& [name, song] : MidiSongs()) {
    qrvtools::WriteSeed(folder, name, AsText(qrvtools::BuildMidiFile(song)));
  }
}

}  // namespace

QRV_SEED_WRITER("wave_track", WriteWaveTrackSeeds);
QRV_SEED_WRITER("midi_file", WriteMidiSeeds);
