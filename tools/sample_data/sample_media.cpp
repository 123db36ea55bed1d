/*
 * Synthesises the sample's music and a short logo film, and writes them as files. Each track comes
 * from one table of notes, rendered once to stereo PCM and once to a MIDI song, with loop points
 * counted in PCM frames. Tracks 0 and 1 share a broken-chord tune at two pitches, while later
 * tracks mix two voices described by a Tune. WriteSampleMedia drives it all and gives the wave,
 * loop and MIDI files of a track the same base name.
 */
#include "tools/sample_data/sample_media.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tools/media_writers/avi_writer.h"
#include "tools/media_writers/wave_writer.h"

namespace qrvtools {
namespace {

constexpr int kRate = 22050;
// Half a second, which is a quarter note at the 500000 microseconds SampleTuneSong sets; change
// both together or the wave and the MIDI song drift apart.
constexpr int kQuarterFrames = kRate / 2;
// One broken chord a bar, four quarter notes each: C, F, G, C.
constexpr int kNotes[kSampleTuneBars * 4] = {60, 64, 67, 64, 65, 69, 72, 69,
                                             67, 71, 74, 71, 60, 64, 67, 72};

// Creates the folder first, since an output stream does not make missing folders. A failed open
// leaves the stream in a failed state, so the one test after the write covers both steps.
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Equal temperament around key 69 at 440 Hz, with twelve keys to a doubling: key 60 is nine below
// and gives about 261.6 Hz.
double Frequency(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

constexpr double kTuneTwoPi = 2 * 3.14159265358979;

// The tunes of tracks 2..5: two voices of notes counted in eighths, four bars of eight.
struct TuneNote {
  int key;  // 0: a rest
  int eighths;
};

enum class TuneTimbre { kFlute, kSquare, kBrass, kOrgan };

// The program reaches only the MIDI song and the level only the mixed wave, so a change of balance
// in one is not heard in the other.
struct TuneVoice {
  int program;  // General MIDI
  double level;
  std::vector<TuneNote> notes;
};

struct Tune {
  int eighthFrames;  // 22050 * 30 / beats a minute
  // 60,000,000 / beats a minute. It must describe the same tempo as eighthFrames: 140 bpm gives
  // 428571 here and 4725 frames there.
  std::uint32_t microsecondsPerQuarter;
  TuneTimbre timbre;
  double decay;  // how fast a note dies away over its length
  int loopBar;   // the loop runs from this bar to the end
  TuneVoice melody;
  TuneVoice bass;
};

// The notes of each voice, rests included, add up to this. A shorter voice would end in silence; a
// longer one would be cut off in the wave but play on in the MIDI song.
constexpr int kTuneEighths = 32;

// Track 2, the road: D major at 100 bpm, a flute over a plucked bass.
// Track 3, a battle: A minor at 150 bpm, a square lead over driving bass eighths.
// Track 4, the victory: a C major fanfare at 140 bpm on brass; the first bar is its call.
// Track 5, the boss: E minor at 90 bpm on an organ, the bass falling to a low B.
const Tune& TuneOf(int track) {
  // Built once, on the first call, so the references handed out stay valid while the program runs.
  static const Tune tunes[] = {
      {6615,
       600000,
       TuneTimbre::kFlute,
       1.5,
       1,
       {73,
        0.8,
        {{69, 2},
         {74, 2},
         {78, 3},
         {76, 1},
         {74, 2},
         {71, 2},
         {69, 4},
         {67, 2},
         {71, 2},
         {76, 3},
         {74, 1},
         {73, 2},
         {76, 2},
         {74, 4}}},
       {32, 0.6, {{50, 4}, {45, 4}, {43, 4}, {50, 4}, {52, 4}, {45, 4}, {45, 4}, {50, 4}}}},
      {4410,
       400000,
       TuneTimbre::kSquare,
       2.5,
       0,
       {80, 0.8, {{69, 1}, {69, 1}, {72, 1}, {69, 1}, {76, 2}, {74, 2}, {72, 1}, {71, 1},
                  {69, 2}, {68, 2}, {64, 2}, {65, 1}, {69, 1}, {72, 1}, {77, 1}, {76, 2},
                  {72, 2}, {71, 1}, {68, 1}, {64, 1}, {68, 1}, {69, 4}}},
       {33, 0.8, {{45, 1}, {45, 1}, {57, 1}, {45, 1}, {45, 1}, {45, 1}, {57, 1}, {45, 1},
                  {40, 1}, {40, 1}, {52, 1}, {40, 1}, {40, 1}, {40, 1}, {52, 1}, {40, 1},
                  {41, 1}, {41, 1}, {53, 1}, {41, 1}, {41, 1}, {41, 1}, {53, 1}, {41, 1},
                  {40, 1}, {40, 1}, {40, 1}, {40, 1}, {45, 1}, {45, 1}, {45, 1}, {45, 1}}}},
      {4725,
       428571,
       TuneTimbre::kBrass,
       1.0,
       1,
       {56,
        0.7,
        {{67, 1},
         {67, 1},
         {67, 1},
         {72, 5},
         {0, 1},
         {69, 1},
         {71, 1},
         {72, 1},
         {74, 2},
         {76, 2},
         {77, 2},
         {76, 2},
         {74, 2},
         {71, 2},
         {72, 8}}},
       {58, 0.5, {{48, 8}, {41, 4}, {43, 4}, {50, 4}, {43, 4}, {48, 8}}}},
      {7350,
       666667,
       TuneTimbre::kOrgan,
       0.4,
       0,
       {19,
        0.6,
        {{64, 2},
         {67, 2},
         {66, 2},
         {63, 2},
         {64, 2},
         {71, 2},
         {72, 3},
         {71, 1},
         {69, 2},
         {67, 2},
         {66, 2},
         {67, 1},
         {69, 1},
         {71, 4},
         {63, 4}}},
       {19, 0.6, {{40, 8}, {40, 4}, {45, 4}, {48, 4}, {45, 4}, {35, 8}}}},
  };
  // Entries 0..3 hold tracks 2..5. Tracks 0 and 1 have no Tune, so callers deal with them before
  // coming here. The test uses the track count and not the table's length, so raising the count
  // needs a new entry too.
  if (track < 2 || track >= kSampleTrackCount) {
    throw std::out_of_range("no sample track " + std::to_string(track));
  }
  return tunes[track - 2];
}

// Adds a few harmonics to the base tone. The sums are not scaled to a peak of 1, so the timbres
// differ in loudness and the caller limits the mix.
double TuneWave(TuneTimbre timbre, double phase) {
  switch (timbre) {
    case TuneTimbre::kFlute:
      return std::sin(phase) + 0.15 * std::sin(2 * phase);
    case TuneTimbre::kSquare:
      // The first four terms of a square wave's series: odd harmonics, each at one over its
      // number.
      return std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5 +
             std::sin(7 * phase) / 7;
    case TuneTimbre::kBrass:
      return std::sin(phase) + 0.6 * std::sin(2 * phase) + 0.4 * std::sin(3 * phase) +
             0.2 * std::sin(4 * phase);
    case TuneTimbre::kOrgan:
      return std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.35 * std::sin(3 * phase) +
             0.25 * std::sin(4 * phase);
  }
  return 0;
}

// Adds the voice to what the mix already holds, so voices can be laid over each other in turn. The
// position moves on for rests as well, which keeps later notes in time.
void TuneMixVoice(const Tune& tune, const TuneVoice& voice, std::vector<double>& mix) {
  std::size_t at = 0;
  for (const TuneNote& note : voice.notes) {
    const int length = note.eighths * tune.eighthFrames;
    if (note.key != 0) {
      const double step = kTuneTwoPi * Frequency(note.key) / kRate;
      for (int i = 0; i < length && at + i < mix.size(); ++i) {
        // Soft edges at both ends, so that notes and the loop join without a click.
        const double edges = std::min({1.0, i / 200.0, (length - i) / 200.0});
        // The decay is relative to the note's length: at 1.5 a note of any length falls to about
        // 0.22 of its level by its end, before the edge fade of 200 frames, roughly 9 ms.
        const double envelope = std::exp(-tune.decay * i / length) * edges;
        mix[at + i] += TuneWave(tune.timbre, step * i) * envelope * voice.level;
      }
    }
    at += static_cast<std::size_t>(length);
  }
}

MidiTrack TuneVoiceTrack(const TuneVoice& voice, int channel) {
  constexpr std::uint32_t kEighthTicks = 240;
  MidiTrack track;
  track.events.push_back(ProgramChange(0, channel, voice.program));
  // MIDI times count from the previous event, so a rest has no event of its own and is added to
  // the next note's start. In track 4 the one-eighth rest makes the following NoteOn wait 240
  // ticks.
  std::uint32_t rest = 0;
  for (const TuneNote& note : voice.notes) {
    const std::uint32_t length = kEighthTicks * static_cast<std::uint32_t>(note.eighths);
    if (note.key == 0) {
      rest += length;
      continue;
    }
    track.events.push_back(NoteOn(rest, channel, note.key, 96));
    track.events.push_back(NoteOff(length, channel, note.key));
    rest = 0;
  }
  // A rest at the end of the voice is carried here, so the track keeps its full length.
  track.events.push_back(EndOfTrack(rest));
  return track;
}

std::string TuneTrackName(int track) {
  char name[8];
  std::snprintf(name, sizeof name, "QRS%02d", track);
  return name;
}

}  // namespace

std::vector<std::int16_t> SampleTunePcm() { return SampleTunePcm(0); }

std::vector<std::int16_t> SampleTunePcm(int transpose) {
  std::vector<std::int16_t> samples;
  samples.reserve(2 * kSampleTuneFrames);
  for (const int key : kNotes) {
    const double step = 2 * 3.14159265358979 * Frequency(key + transpose) / kRate;
    for (int i = 0; i < kQuarterFrames; ++i) {
      // A tone with an octave above it, dying away over the quarter.
      const double envelope = std::exp(-3.0 * i / kQuarterFrames) * std::min(1.0, i / 200.0);
      // The peak stays below 1.3, so the scaled sample stays below 11700 and needs no clamping.
      const double value = (std::sin(step * i) + 0.3 * std::sin(2 * step * i)) * envelope;
      const auto sample = static_cast<std::int16_t>(std::lround(value * 9000));
      // Pushed twice because the output is interleaved stereo with the same sound on both sides.
      samples.push_back(sample);
      samples.push_back(sample);
    }
  }
  return samples;
}

MidiSong SampleTuneSong() { return SampleTuneSong(0); }

MidiSong SampleTuneSong(int transpose) {
  MidiTrack track;
  track.events.push_back(Tempo(0, 500000));
  track.events.push_back(ProgramChange(0, 0, 0));
  for (const int key : kNotes) {
    track.events.push_back(NoteOn(0, 0, key + transpose, 100));
    // The note ends 480 ticks, one quarter, after it starts, and the next NoteOn follows with no
    // delay.
    track.events.push_back(NoteOff(480, 0, key + transpose));
  }
  track.events.push_back(EndOfTrack(0));
  MidiSong song;
  song.tracks.push_back(std::move(track));
  return song;
}

std::vector<std::int16_t> SampleTrackPcm(int track) {
  if (track == 0 || track == 1) return SampleTunePcm(track == 0 ? 0 : kCaveTuneTranspose);
  const Tune& tune = TuneOf(track);
  // Mixing in doubles lets the voices add up without overflow; rounding to 16 bits happens once,
  // at the end.
  std::vector<double> mix(static_cast<std::size_t>(kTuneEighths * tune.eighthFrames), 0.0);
  TuneMixVoice(tune, tune.melody, mix);
  TuneMixVoice(tune, tune.bass, mix);
  std::vector<std::int16_t> samples;
  samples.reserve(2 * mix.size());
  for (const double value : mix) {
    // The limit of 3.5 times 9000 is 31500, which fits a signed 16-bit sample.
    const auto sample = static_cast<std::int16_t>(std::lround(std::clamp(value, -3.5, 3.5) * 9000));
    samples.push_back(sample);
    samples.push_back(sample);
  }
  return samples;
}

TrackLoop SampleTrackLoop(int track) {
  if (track == 0 || track == 1) return {kSampleTuneLoopStart, kSampleTuneFrames};
  const Tune& tune = TuneOf(track);
  // Counted in frames, not in single samples of the stereo data. Track 4 loops from bar 1, so it
  // runs from 8 * 4725 = 37800 to 32 * 4725 = 151200 and its opening call is heard once.
  return {static_cast<std::uint32_t>(tune.loopBar * 8 * tune.eighthFrames),
          static_cast<std::uint32_t>(kTuneEighths * tune.eighthFrames)};
}

MidiSong SampleTrackSong(int track) {
  if (track == 0 || track == 1) return SampleTuneSong(track == 0 ? 0 : kCaveTuneTranspose);
  const Tune& tune = TuneOf(track);
  MidiSong song;
  // Format 1 plays the tracks side by side; separate channels let each voice keep its own program.
  song.format = 1;
  song.tracks.push_back(TuneVoiceTrack(tune.melody, 0));
  // The tempo goes in front of the first track's events. Its zero delay leaves the notes that
  // follow where they were.
  song.tracks.front().events.insert(song.tracks.front().events.begin(),
                                    Tempo(0, tune.microsecondsPerQuarter));
  song.tracks.push_back(TuneVoiceTrack(tune.bass, 1));
  return song;
}

// Writes three files for each track and then the film. A failed write throws at once, and the
// files already written stay in place.
void WriteSampleMedia(const std::filesystem::path& dataFolder,
                      const std::filesystem::path& programFolder) {
  for (int track = 0; track < kSampleTrackCount; ++track) {
    const std::string name = TuneTrackName(track);
    WaveOptions wave;
    wave.samples = SampleTrackPcm(track);
    WriteFile(programFolder / "Wave" / (name + ".WAV"), BuildWaveFile(wave));
    const TrackLoop loop = SampleTrackLoop(track);
    WriteFile(programFolder / "Wave" / (name + ".POS"), BuildLoopPointFile(loop.start, loop.end));
    WriteFile(programFolder / "MIDI" / (name + ".mid"), BuildMidiFile(SampleTrackSong(track)));
  }

  AviOptions logo;
  logo.width = 320;
  logo.height = 240;
  logo.fps = 15;
  logo.frames = 30;
  logo.bitsPerPixel = 16;
  // A dark field with a bright band sweeping down and a frame around it.
  logo.picture = [](int frame, int x, int y) -> Rgb {
    // The literals 316 and 236 are the width and height less the 4-pixel border, so they must
    // follow any change of picture size.
    if (x < 4 || y < 4 || x >= 316 || y >= 236) return 0xF8D040;
    // At 8 rows a frame, 30 frames take the band down the 240 rows.
    const int band = frame * 8;
    if (y >= band && y < band + 16) return 0x40A0F8;
    // Dividing before multiplying gives flat blocks of 40 x 30 pixels, with red and green each
    // rising from 0 to 56 in steps of 8.
    return static_cast<Rgb>((x / 40 * 8) << 16 | (y / 30 * 8) << 8 | 0x30);
  };
  logo.sound = true;
  // Two seconds of sound, to match 30 frames at 15 a second.
  const int frames = 2 * kRate;
  for (int i = 0; i < frames; ++i) {
    // Only the end is faded, over the last 2000 frames, because the sine already starts from zero.
    const double envelope = std::min(1.0, (frames - i) / 2000.0);
    const auto sample = static_cast<std::int16_t>(
        std::lround(std::sin(2 * 3.14159265358979 * 523.25 * i / kRate) * 6000 * envelope));
    logo.soundSamples.push_back(sample);
    logo.soundSamples.push_back(sample);
  }
  WriteFile(dataFolder / "Logo.avi", BuildAviFile(logo));
}

}  // namespace qrvtools
