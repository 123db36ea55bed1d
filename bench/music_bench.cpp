// Music against its real-time limit, printed as x_realtime (seconds of audio made a second):
// the WAV library's block fills from a 60 s track in the page cache (plain, looping on loop
// points, during a fade-out) beside SDL's WAV loader and a memcpy of the same bytes, and the MIDI
// sequencer rendering a dense 60 s song through the audio core in 512-frame blocks (with the
// installed SoundFont and without one) beside FluidSynth's own fast file renderer.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drivers/music/wave_music.h"
#include "drivers/sound/sound_device.h"
#include "host/audio_output.h"
#include "host/clock.h"
#include "host/midi/midi_sequencer.h"
#include "host/midi/sound_fonts.h"
#include "host/program_path.h"
#include "tests/support/temp_folder.h"
#include "tools/media_writers/midi_writer.h"
#include "tools/media_writers/wave_writer.h"

namespace {

// Frames a second. It turns frame counts into seconds of audio, and FluidSynth is set to the same
// rate so that the two MIDI figures compare.
constexpr double kRate = 22050;
// 1,323,000 frames. This is both the length of the WAV track and the point at which RenderSong
// starts its song again.
constexpr std::uint32_t kTrackFrames = 60 * 22050;
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Borrowed from main, whose folder object outlives the benchmark run.
qrvtest::TempFolder* gFolder = nullptr;
// The whole WAV file as written to disk, header included. BM_MemcpyTrack copies it from here.
std::vector<std::uint8_t> gWave;
std::vector<std::uint8_t> gSong;

// The stream is a temporary, so the file is flushed and closed when the statement ends, before any
// benchmark opens it.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Takes the frames of all iterations together, so call it after the loop. kIsRate divides the
// seconds of audio by the measured time: 1,323,000 frames are 60 s, and making them in 0.5 s gives
// 120.
void SetRealTime(benchmark::State& state, double frames) {
  state.counters["x_realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

// 60 s, 16 channels: every channel plays an eighth-note figure of two-note chords.
qrvtools::MidiSong DenseSong() {
  qrvtools::MidiSong song;
  song.format = 1;
  // Format 1 plays its tracks side by side, so the tempo in this first track (500,000 us a quarter
  // note, 120 a minute) governs the sixteen note tracks too.
  song.tracks.push_back({{qrvtools::Tempo(0, 500000), qrvtools::EndOfTrack(120 * 480)}});
  for (int channel = 0; channel < 16; ++channel) {
    qrvtools::MidiTrack track;
    track.events.push_back(qrvtools::ProgramChange(0, channel, channel * 8));
    for (int note = 0; note < 480; ++note) {
      // Keys run from 36 to 83, and the chord's upper note reaches 87. Since 7 and 48 share no
      // factor, a channel passes through 48 different keys before one repeats. Channel 1, note 10:
      // (5 + 70) % 48 = 27, so keys 63 and 67.
      const int key = 36 + (channel * 5 + note * 7) % 48;
      track.events.push_back(qrvtools::NoteOn(0, channel, key, 90));
      track.events.push_back(qrvtools::NoteOn(0, channel, key + 4, 80));
      // The first argument is the wait since the previous event. Only this one waits, so both
      // notes of a chord end together and the next chord starts at that same tick.
      track.events.push_back(qrvtools::NoteOff(240, channel, key));
      track.events.push_back(qrvtools::NoteOff(0, channel, key + 4));
    }
    track.events.push_back(qrvtools::EndOfTrack(0));
    song.tracks.push_back(std::move(track));
  }
  return song;
}

// --- WAV streaming ---

class WaveStream {
 public:
  // The function table is filled and the device opened before InitMusic, which is handed both.
  WaveStream() {
    api_.CreateBuffer = sonnel::CreateBuffer;
    api_.FreeBuffer = sonnel::FreeBuffer;
    api_.Lock = sonnel::Lock;
    api_.Unlock = sonnel::Unlock;
    api_.Play = sonnel::Play;
    api_.Stop = sonnel::Stop;
    api_.GetCurrentPosition = sonnel::GetCurrentPosition;
    api_.SetCurrentPosition = sonnel::SetCurrentPosition;
    api_.SetNotify = sonnel::SetNotify;
    api_.SetVolume = sonnel::SetVolume;
    device_ = sonnel::InitSound(nullptr);
    char text[1024];
    music_ = lirra::InitMusic(nullptr, device_, &api_, "", text);
  }
  // Reverse of the constructor: the music was given the device, so it goes first.
  ~WaveStream() {
    lirra::FreeMusic(music_);
    sonnel::FreeSound(device_);
  }
  WaveMusic* Music() { return music_; }

 private:
  // A member rather than a constructor local, because InitMusic receives its address and the music
  // lives as long as this object.
  SoundApi api_;
  SoundDevice* device_ = nullptr;
  WaveMusic* music_ = nullptr;
};

// One iteration fills one block, hence kBlockFrames in the total. The fade gets the largest 32-bit
// signed length, so that it is still running when the measurement ends.
void FillBlocks(benchmark::State& state, const char* track, bool fade) {
  WaveStream stream;
  lirra::Play(stream.Music(), track, 0);
  if (fade) lirra::FadeOut(stream.Music(), 0x7FFFFFFF, false);
  for (auto _ : state) lirra::FillBlocks(stream.Music(), 1);
  SetRealTime(state, static_cast<double>(state.iterations()) * lirra::kBlockFrames);
}

void BM_WaveFillBlocks(benchmark::State& state) { FillBlocks(state, "PLAIN", false); }
BENCHMARK(BM_WaveFillBlocks);

// LOOPED.WAV holds the same bytes as PLAIN.WAV. Only the LOOPED.POS file beside it differs, so the
// gap between the two figures is the cost of looping.
void BM_WaveFillBlocksLooping(benchmark::State& state) { FillBlocks(state, "LOOPED", false); }
BENCHMARK(BM_WaveFillBlocksLooping);

void BM_WaveFillBlocksFadingOut(benchmark::State& state) { FillBlocks(state, "PLAIN", true); }
BENCHMARK(BM_WaveFillBlocksFadingOut);

// What a user would take instead: SDL's loader reading the whole file.
void BM_SdlLoadWav(benchmark::State& state) {
  const std::string path = gFolder->Path() + "/Wave/PLAIN.WAV";
  for (auto _ : state) {
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The 1 makes SDL close the file itself, whether or not the load succeeds.
    if (SDL_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1, &spec, &buffer, &length) == nullptr) {
      state.SkipWithError(SDL_GetError());
      break;
    }
    // Each load allocates a new buffer, so the release belongs to the timed work.
    SDL_FreeWAV(buffer);
  }
  SetRealTime(state, static_cast<double>(state.iterations()) * kTrackFrames);
}
BENCHMARK(BM_SdlLoadWav)->Unit(benchmark::kMillisecond);

// The physical limit: copying the same bytes.
void BM_MemcpyTrack(benchmark::State& state) {
  std::vector<std::uint8_t> to(gWave.size());
  for (auto _ : state) {
    std::memcpy(to.data(), gWave.data(), gWave.size());
    // These two calls keep the compiler from dropping a copy whose result nobody reads.
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  SetRealTime(state, static_cast<double>(state.iterations()) * kTrackFrames);
}
BENCHMARK(BM_MemcpyTrack)->Unit(benchmark::kMillisecond);

// --- MIDI rendering ---

void RenderSong(benchmark::State& state, bool soundFont) {
  // Set on every run, since the list is shared state and would otherwise carry over from the
  // previous benchmark.
  host::SetSoundFontCandidatesForTests(soundFont ? std::vector<std::string>{kSoundFont}
                                                 : std::vector<std::string>{});
  host::MidiSequencer::Acquire();
  std::uint32_t id = host::MidiSequencer::OpenBytes(gSong);
  host::MidiSequencer::Play(id, nullptr);
  // 512 frames of two interleaved 16-bit samples.
  std::vector<std::int16_t> out(2 * 512);
  int rendered = 0;
  for (auto _ : state) {
    host::AudioOutput::Core().Render(out.data(), 512);
    // Counted in whole blocks, so the restart comes after 2,584 of them (1,323,008 frames). It is
    // rare enough to stay inside the timing.
    if ((rendered += 512) >= static_cast<int>(kTrackFrames)) {
      // The song over: from its start again.
      host::MidiSequencer::SeekToStart(id);
      host::MidiSequencer::Play(id, nullptr);
      rendered = 0;
    }
  }
  // Read while the sequencer is still held, before Close and Release.
  state.SetLabel(soundFont ? host::MidiSequencer::SoundFontInUse() : "no SoundFont");
  host::MidiSequencer::Close(id);
  host::MidiSequencer::Release();
  SetRealTime(state, static_cast<double>(state.iterations()) * 512);
}

void BM_MidiRenderWithSoundFont(benchmark::State& state) { RenderSong(state, true); }
BENCHMARK(BM_MidiRenderWithSoundFont);

void BM_MidiRenderWithoutSoundFont(benchmark::State& state) { RenderSong(state, false); }
BENCHMARK(BM_MidiRenderWithoutSoundFont);

// FluidSynth's own fast render of the same song and SoundFont into /dev/null.
void BM_FluidSynthFastRender(benchmark::State& state) {
  // A null function silences FluidSynth's warnings, which would break up the printed table.
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_settings_t* settings = new_fluid_settings();
  // The settings come before new_fluid_synth, which reads the sample rate when the synth is
  // created.
  fluid_settings_setnum(settings, "synth.sample-rate", kRate);
  fluid_settings_setstr(settings, "audio.file.name", "/dev/null");
  fluid_settings_setstr(settings, "audio.file.type", "raw");
  // Ties the player to the samples rendered instead of the system timer. Without it the song could
  // not advance faster than real time.
  fluid_settings_setstr(settings, "player.timing-source", "sample");
  fluid_synth_t* synth = new_fluid_synth(settings);
  fluid_synth_sfload(synth, kSoundFont, 1);
  fluid_file_renderer_t* renderer = new_fluid_file_renderer(synth);
  int period = 64;
  // Each process_block call renders one period, so the frame count needs the value the renderer
  // itself uses.
  fluid_settings_getint(settings, "audio.period-size", &period);
  fluid_player_t* player = nullptr;
  double frames = 0;
  for (auto _ : state) {
    // True on the first pass and whenever the song has ended. The new player is built with the
    // timing paused, and deleting a null player does nothing.
    if (player == nullptr || fluid_player_get_status(player) != FLUID_PLAYER_PLAYING) {
      state.PauseTiming();
      delete_fluid_player(player);
      player = new_fluid_player(synth);
      fluid_player_add_mem(player, gSong.data(), gSong.size());
      fluid_player_play(player);
      state.ResumeTiming();
    }
    fluid_file_renderer_process_block(renderer);
    frames += period;
  }
  // The player and the renderer both use the synth, and the synth uses the settings, so they go in
  // this order.
  delete_fluid_player(player);
  delete_fluid_file_renderer(renderer);
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  state.SetLabel(kSoundFont);
  SetRealTime(state, frames);
}
BENCHMARK(BM_FluidSynthFastRender);

}  // namespace

int main(int argc, char** argv) {
  // The libraries' sleeps (FreeMusic's second) pass at once.
  static host::FakeClock clock;
  host::SetClock(&clock);
  host::AudioOutput::SetManualMode(true);
  qrvtest::TempFolder folder;
  gFolder = &folder;
  // Must exist before the writes below, as ofstream does not create folders.
  std::filesystem::create_directory(folder.Path() + "/Wave");
  qrvtools::WaveOptions wave;
  wave.samples = qrvtools::IndexedPcm(kTrackFrames);
  gWave = qrvtools::BuildWaveFile(wave);
  WriteFile(folder.Path() + "/Wave/PLAIN.WAV", gWave);
  WriteFile(folder.Path() + "/Wave/LOOPED.WAV", gWave);
  WriteFile(folder.Path() + "/Wave/LOOPED.POS", qrvtools::BuildLoopPointFile(1000, 50000));
  gSong = qrvtools::BuildMidiFile(DenseSong());
  // The benchmarks name tracks without a path, so the working folder has to be the one that holds
  // Wave before they run.
  host::ChangeWorkingFolder(folder.Path());
  std::printf("real time: 22050 stereo frames a second; MIDI SoundFont: %s\n",
              std::filesystem::exists(kSoundFont) ? kSoundFont : "none installed");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
