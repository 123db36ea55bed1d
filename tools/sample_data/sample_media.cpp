#include "tools/sample_data/sample_media.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "tools/media_writers/avi_writer.h"
#include "tools/media_writers/wave_writer.h"

namespace qrvtools {
namespace {

constexpr int kRate = 22050;
constexpr int kQuarterFrames = kRate / 2;
// One broken chord a bar, four quarter notes each: C, F, G, C.
constexpr int kNotes[kSampleTuneBars * 4] = {60, 64, 67, 64, 65, 69, 72, 69,
                                             67, 71, 74, 71, 60, 64, 67, 72};

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

double Frequency(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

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
      const double value = (std::sin(step * i) + 0.3 * std::sin(2 * step * i)) * envelope;
      const auto sample = static_cast<std::int16_t>(std::lround(value * 9000));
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
    track.events.push_back(NoteOff(480, 0, key + transpose));
  }
  track.events.push_back(EndOfTrack(0));
  MidiSong song;
  song.tracks.push_back(std::move(track));
  return song;
}

void WriteSampleMedia(const std::filesystem::path& dataFolder,
                      const std::filesystem::path& programFolder) {
  WaveOptions wave;
  wave.samples = SampleTunePcm();
  WriteFile(programFolder / "Wave" / "QRS00.WAV", BuildWaveFile(wave));
  WriteFile(programFolder / "Wave" / "QRS00.POS",
            BuildLoopPointFile(kSampleTuneLoopStart, kSampleTuneFrames));
  WriteFile(programFolder / "MIDI" / "QRS00.mid", BuildMidiFile(SampleTuneSong()));
  // The cave's tune: the same a fifth lower.
  wave.samples = SampleTunePcm(kCaveTuneTranspose);
  WriteFile(programFolder / "Wave" / "QRS01.WAV", BuildWaveFile(wave));
  WriteFile(programFolder / "Wave" / "QRS01.POS",
            BuildLoopPointFile(kSampleTuneLoopStart, kSampleTuneFrames));
  WriteFile(programFolder / "MIDI" / "QRS01.mid",
            BuildMidiFile(SampleTuneSong(kCaveTuneTranspose)));

  AviOptions logo;
  logo.width = 320;
  logo.height = 240;
  logo.fps = 15;
  logo.frames = 30;
  logo.bitsPerPixel = 16;
  // A dark field with a bright band sweeping down and a frame around it.
  logo.picture = [](int frame, int x, int y) -> Rgb {
    if (x < 4 || y < 4 || x >= 316 || y >= 236) return 0xF8D040;
    const int band = frame * 8;
    if (y >= band && y < band + 16) return 0x40A0F8;
    return static_cast<Rgb>((x / 40 * 8) << 16 | (y / 30 * 8) << 8 | 0x30);
  };
  logo.sound = true;
  const int frames = 2 * kRate;
  for (int i = 0; i < frames; ++i) {
    const double envelope = std::min(1.0, (frames - i) / 2000.0);
    const auto sample = static_cast<std::int16_t>(
        std::lround(std::sin(2 * 3.14159265358979 * 523.25 * i / kRate) * 6000 * envelope));
    logo.soundSamples.push_back(sample);
    logo.soundSamples.push_back(sample);
  }
  WriteFile(dataFolder / "Logo.avi", BuildAviFile(logo));
}

}  // namespace qrvtools
