/*
 * Builds Standard MIDI Files with the MIDI writer and checks which ones
 * host::ParseStandardMidiFile accepts, how long it says they last and what its plain copy holds.
 * Many cases start from the same valid one-note song and change its fields, or the bytes built
 * from it, until they reach a rule of the format or a limit of the synthesiser. Two tests also
 * parse the plain copy again, which must give the same length as the file it came from.
 */
#include "host/midi/smf_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/media_writers/midi_writer.h"

namespace {

using qrvtools::BuildMidiFile;
using qrvtools::EndOfTrack;
using qrvtools::MidiEvent;
using qrvtools::MidiSong;
using qrvtools::MidiTrack;
using qrvtools::NoteOff;
using qrvtools::NoteOn;
using qrvtools::Tempo;

MidiTrack Track(std::vector<MidiEvent> events) { return MidiTrack{std::move(events)}; }

MidiSong OneNote() {
  MidiSong song;
  // Accepted as it stands, so a refusal comes from what a case changes. It lasts 480 ticks, the
  // note off's delta, since the end of track adds 0.
  song.tracks.push_back(Track({NoteOn(0, 0, 60, 100), NoteOff(480, 0, 60), EndOfTrack(0)}));
  return song;
}

struct RefusedCase {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

std::vector<RefusedCase> RefusedCases() {
  std::vector<RefusedCase> cases;
  const auto add = [&cases](std::string name, const MidiSong& song) {
    cases.push_back({std::move(name), BuildMidiFile(song)});
  };
  {
    std::vector<std::uint8_t> bytes = BuildMidiFile(OneNote());
    // Bytes 4 to 7 hold the header length, high byte first, so this turns 6 into 5.
    bytes[7] = 5;  // header length 5
    cases.push_back({"header shorter than 6", bytes});
    bytes = BuildMidiFile(OneNote());
    bytes[1] = 'X';
    cases.push_back({"wrong magic", bytes});
    cases.push_back(
        {"cut inside the header", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10)});
  }
  MidiSong song = OneNote();
  song.format = 2;
  add("format 2", song);
  song = OneNote();
  // A set top bit selects time-code timing: the high byte 0xE7 is -25, for 25 frames a second, and
  // 0x28 is 40 ticks a frame.
  song.division = 0xE728;
  add("SMPTE division", song);
  song = OneNote();
  song.division = 0;
  add("division 0", song);
  song = OneNote();
  song.trackCount = 0;
  add("0 tracks", song);
  song = OneNote();
  song.format = 1;
  song.trackCount = 2;
  add("fewer chunks than tracks", song);
  song = OneNote();
  song.tracks.push_back(song.tracks[0]);
  add("format 0 with two tracks", song);
  song = OneNote();
  song.tracks[0].length = 1000;
  add("track past the file", song);
  song = OneNote();
  // A delta has 7 bits a byte and at most 4 bytes. These five spell 0x10000000, one above the
  // largest delta, 0x0FFFFFFF.
  song.tracks[0].events[1].deltaBytes = std::vector<std::uint8_t>{0x81, 0x80, 0x80, 0x80, 0x00};
  add("5-byte delta", song);
  song = OneNote();
  song.tracks[0].events[0].bytes = {60, 100};
  add("running status first", song);
  song = OneNote();
  // The meta event goes between the two notes and cancels the running status, so the note off, now
  // event 2, has no status to fall back on.
  song.tracks[0].events.insert(song.tracks[0].events.begin() + 1, qrvtools::Meta(0, 0x01, {'a'}));
  song.tracks[0].events[2].bytes = {60, 64};
  add("running status after a meta event", song);
  song = OneNote();
  song.tracks[0].events[0].bytes[2] = 0x80;
  add("data byte 0x80", song);
  song = OneNote();
  // Declares 200 bytes of text while only 2 are given; the two sysex cases below do the same with
  // 100 and 50.
  song.tracks[0].events.insert(song.tracks[0].events.begin(),
                               qrvtools::Meta(0, 0x01, {'a', 'b'}, 200));
  add("meta length past the chunk", song);
  song = OneNote();
  song.tracks[0].events.insert(song.tracks[0].events.begin(),
                               qrvtools::SysEx(0, 0xF0, {1, 2, 0xF7}, 100));
  add("sysex length past the chunk", song);
  song = OneNote();
  song.tracks[0].events.insert(song.tracks[0].events.begin(), qrvtools::SysEx(0, 0xF7, {1}, 50));
  add("escaped sysex length past the chunk", song);
  song = OneNote();
  song.tracks[0].events.pop_back();
  add("missing end of track", song);
  song = OneNote();
  song.tracks[0].events.back() = qrvtools::Meta(0, 0x2F, {0});
  add("end of track with data", song);
  song = OneNote();
  song.tracks[0].events.insert(song.tracks[0].events.begin(), qrvtools::Meta(0, 0x51, {7, 0xA1}));
  add("tempo of two bytes", song);
  song = OneNote();
  song.tracks[0].events.insert(song.tracks[0].events.begin(), Tempo(0, 0));
  add("tempo 0", song);
  song = OneNote();
  song.tracks[0].events.insert(song.tracks[0].events.begin(), MidiEvent{0, {0xF8}});
  add("real-time status in a file", song);
  song = OneNote();
  song.format = 1;
  // A copy, because assign must not be given a reference to an element of the vector it replaces.
  // Format 1 allows several tracks, so here their number is what counts.
  const MidiTrack one = song.tracks[0];
  song.tracks.assign(host::kMaxMidiTracks + 1, one);
  add("more tracks than the synthesiser holds", song);
  song = OneNote();
  // Nine deltas of 268,435,455, this one and the eight inserted before the end of track, make
  // 2,415,919,095 ticks; eight would make 2,147,483,640, which a signed 32-bit count still holds.
  song.tracks[0].events[1].delta = 0x0FFFFFFF;
  song.tracks[0].events.insert(
      song.tracks[0].events.end() - 1,
      {NoteOn(0x0FFFFFFF, 0, 60, 1), NoteOn(0x0FFFFFFF, 0, 60, 1), NoteOn(0x0FFFFFFF, 0, 60, 1),
       NoteOn(0x0FFFFFFF, 0, 60, 1), NoteOn(0x0FFFFFFF, 0, 60, 1), NoteOn(0x0FFFFFFF, 0, 60, 1),
       NoteOn(0x0FFFFFFF, 0, 60, 1), NoteOn(0x0FFFFFFF, 0, 60, 1)});
  add("more ticks than the synthesiser counts", song);
  return cases;
}

TEST(SmfParser, RefusesMalformedFiles) {
  for (const RefusedCase& c : RefusedCases()) {
    EXPECT_FALSE(host::ParseStandardMidiFile(c.bytes)) << c.name;
  }
}

TEST(SmfParser, RefusesFilesAbove16MiBUnread) {
  std::vector<std::uint8_t> bytes = BuildMidiFile(OneNote());
  // The song passes at its own size first, and trailing bytes are allowed, so the padded file is
  // refused for its size.
  ASSERT_TRUE(host::ParseStandardMidiFile(bytes));
  bytes.resize(host::kMaxMidiFileBytes + 1);
  EXPECT_FALSE(host::ParseStandardMidiFile(bytes));
}

TEST(SmfParser, AcceptsWhatTheFormatAllowsAndTimesItExactly) {
  struct Case {
    std::string name;
    MidiSong song;
    std::uint64_t ticks;
    std::uint64_t microseconds;  // the sum of ticks x tempo / division
  };
  std::vector<Case> cases;
  cases.push_back({"one note", OneNote(), 480, 500000});
  MidiSong song = OneNote();
  song.headerLength = 10;
  song.tracks[0].chunkBefore = std::vector<std::uint8_t>{'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2};
  song.trailing = {1, 2, 3};
  cases.push_back({"extra header bytes, unknown chunk, trailing bytes", song, 480, 500000});
  song = OneNote();
  song.runningStatus = true;
  // A note on with velocity 0 ends a note, so all four events can share one status byte. The end
  // of track's delta counts too: 240 + 240 + 10 = 490 ticks, or 510,416 microseconds rounded down.
  song.tracks[0].events = {NoteOn(0, 0, 60, 100), NoteOn(240, 0, 60, 0), NoteOn(0, 0, 64, 100),
                           NoteOn(240, 0, 64, 0), EndOfTrack(10)};
  cases.push_back({"running status", song, 490, 490ull * 500000 / 480});
  // Format 1: the tempo map in track 0, the notes in track 1 ending later.
  song = MidiSong{};
  song.format = 1;
  song.division = 96;
  song.tracks.push_back(
      Track({Tempo(0, 600000), Tempo(96, 300000), Tempo(48, 1000000), EndOfTrack(0)}));
  // Ends at tick 10 + 300 + 5 + 0 + 7 = 322, after track 0's 144, and the longer track sets the
  // length.
  song.tracks.push_back(Track({NoteOn(10, 1, 40, 90), NoteOff(300, 1, 40),
                               qrvtools::SysEx(5, 0xF0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}),
                               qrvtools::SysEx(0, 0xF7, {0x01}), EndOfTrack(7)}));
  // The last tempo holds for the 178 ticks after track 0 ends: (57,600,000 + 14,400,000 +
  // 178,000,000) / 96 = 2,604,166, divided once at the end.
  cases.push_back({"tempo changes in track 0 of format 1", song, 322,
                   (96ull * 600000 + 48ull * 300000 + (322ull - 144) * 1000000) / 96});
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes = BuildMidiFile(c.song);
    std::vector<std::uint8_t> playable;
    const std::optional<host::SmfInfo> info = host::ParseStandardMidiFile(bytes, &playable);
    ASSERT_TRUE(info) << c.name;
    EXPECT_EQ(info->format, c.song.format) << c.name;
    EXPECT_EQ(info->trackCount, static_cast<int>(c.song.tracks.size())) << c.name;
    EXPECT_EQ(info->division, c.song.division) << c.name;
    EXPECT_EQ(info->lengthTicks, c.ticks) << c.name;
    EXPECT_EQ(info->lengthMicroseconds, c.microseconds) << c.name;
    // The plain copy says the same and is plain: a 6-byte header, tracks only.
    const std::optional<host::SmfInfo> again = host::ParseStandardMidiFile(playable);
    ASSERT_TRUE(again) << c.name;
    EXPECT_EQ(again->lengthMicroseconds, c.microseconds) << c.name;
    EXPECT_EQ(playable[7], 6) << c.name;
    // An 8-byte chunk head and 6 header bytes put the first track at byte 14, even where the
    // source had a longer header or an unknown chunk.
    EXPECT_EQ(std::string(playable.begin() + 14, playable.begin() + 18), "MTrk") << c.name;
  }
}

TEST(SmfParser, PlainCopyDropsWhatTheSynthesiserRefusesAndKeepsTheTiming) {
  MidiSong song = OneNote();
  song.runningStatus = true;
  // The deltas 100 and 20 belong to events the copy drops, so they have to pass to the next event
  // kept or the note would end early.
  song.tracks[0].events = {NoteOn(0, 0, 60, 100),
                           qrvtools::SysEx(100, 0xF7, {0x43}),
                           qrvtools::Meta(20, 0x58, {4, 2}),  // a time signature of 2 bytes
                           NoteOn(0x0FFFFFFF, 0, 60, 0),
                           qrvtools::SysEx(0x0FFFFFFF, 0xF7, {}),
                           EndOfTrack(5)};
  std::vector<std::uint8_t> playable;
  const auto info = host::ParseStandardMidiFile(BuildMidiFile(song), &playable);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->lengthTicks, 120ull + 2 * 0x0FFFFFFF + 5);
  const auto again = host::ParseStandardMidiFile(playable);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->lengthTicks, info->lengthTicks);
  // 120 + 0x0FFFFFFF is more than one delta can hold, so an empty meta event of type 0x7F takes
  // 0x0FFFFFFF and the note keeps 120 (0x78). A meta event cancels running status, hence the 0x90
  // written out again.
  const std::vector<std::uint8_t> expectedTrack = {
      0x00, 0x90, 60,   100,                     // note on
      0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x7F, 0x00,  // the carried delta that does not fit
      0x78, 0x90, 60,   0x00,                    // the rest, 120, with the full status
      0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x7F, 0x00,  // the dropped F7's delta
      0x05, 0xFF, 0x2F, 0x00};
  // Track data starts after the 14-byte header and 8 bytes of chunk type and length.
  const std::vector<std::uint8_t> track(playable.begin() + 22, playable.end());
  EXPECT_EQ(track, expectedTrack);
}

}  // namespace
