#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/media_writers/midi_writer.h"

namespace qrvtools {

// The sample tune: four bars of quarter notes at 120 bpm (8 s), a broken chord a bar.
inline constexpr int kSampleTuneBars = 4;
inline constexpr std::uint32_t kSampleTuneFrames = 8 * 22050;
// Its loop: from the start of bar 2 to the end.
inline constexpr std::uint32_t kSampleTuneLoopStart = 2 * 22050;

// The tune as 22050 Hz 16-bit stereo PCM of our own synthesised tones, moved by `transpose`
// semitones.
std::vector<std::int16_t> SampleTunePcm();
std::vector<std::int16_t> SampleTunePcm(int transpose);
// The same tune as a standard MIDI file's song.
MidiSong SampleTuneSong();
MidiSong SampleTuneSong(int transpose);
// The cave's tune (track 1, QRS01) is the sample tune a fifth lower.
inline constexpr int kCaveTuneTranspose = -7;

// The adventure's tracks by their number (PlayMusic n plays QRSnn): 0 the town, 1 the cave (the
// sample tune above), 2 the world map and the port, 3 a battle, 4 the victory, 5 the boss. Each
// of 2..5 is a four-bar tune of its own (melody and bass, its own key, tempo and sound).
inline constexpr int kSampleTrackCount = 6;
struct TrackLoop {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};
// Track n as 22050 Hz 16-bit stereo PCM, its loop in frames of that PCM and as a MIDI song.
std::vector<std::int16_t> SampleTrackPcm(int track);
TrackLoop SampleTrackLoop(int track);
MidiSong SampleTrackSong(int track);

// Writes <program folder>/Wave/QRSnn.WAV with QRSnn.POS and <program folder>/MIDI/QRSnn.mid for
// every track above, and <data folder>/Logo.avi (320 x 240, 15 fps, 2 s, 16-bit pictures and
// a tone).
void WriteSampleMedia(const std::filesystem::path& dataFolder,
                      const std::filesystem::path& programFolder);

}  // namespace qrvtools
