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

// Writes <program folder>/Wave/QRS00.WAV with QRS00.POS, <program folder>/MIDI/QRS00.mid (and
// the same for the cave's QRS01) and
// <data folder>/Logo.avi (320 x 240, 15 fps, 2 s, 16-bit pictures and a tone).
void WriteSampleMedia(const std::filesystem::path& dataFolder,
                      const std::filesystem::path& programFolder);

}  // namespace qrvtools
