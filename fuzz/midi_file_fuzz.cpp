// Arbitrary bytes as a standard MIDI file: our walk checks it, and a file it accepts plays
// through the sequencer without a SoundFont for at most 10 s of rendered samples.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/require.h"
#include "host/audio_output.h"
#include "host/midi/midi_sequencer.h"
#include "host/midi/smf_parser.h"
#include "host/midi/sound_fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  [[maybe_unused]] static const bool ready = [] {
    host::AudioOutput::SetManualMode(true);
    host::SetSoundFontCandidatesForTests(std::vector<std::string>{});
    host::MidiSequencer::Acquire();
    return true;
  }();
  std::vector<std::uint8_t> playable;
  const std::optional<host::SmfInfo> info = host::ParseStandardMidiFile({data, size}, &playable);
  if (!info) return 0;
  // What the walk writes for the synthesiser says the same.
  const std::optional<host::SmfInfo> again = host::ParseStandardMidiFile(playable);
  Require(again && again->lengthTicks == info->lengthTicks &&
          again->lengthMicroseconds == info->lengthMicroseconds);
  const std::uint32_t id = host::MidiSequencer::OpenBytes({data, size});
  Require(id != 0);
  host::MidiSequencer::Play(id, nullptr);
  const std::uint64_t songFrames = info->lengthMicroseconds * 22050 / 1000000 + 2048;
  const auto frames = static_cast<int>(std::min<std::uint64_t>(songFrames, 10 * 22050));
  std::vector<std::int16_t> out(2 * 2048);
  for (int done = 0; done < frames; done += 2048)
    host::AudioOutput::Core().Render(out.data(), 2048);
  host::MidiSequencer::Close(id);
  return 0;
}
