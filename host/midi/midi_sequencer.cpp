#include "host/midi/midi_sequencer.h"

#include <dlfcn.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "host/audio_core.h"
#include "host/audio_output.h"
#include "host/audio_source.h"
#include "host/file.h"
#include "host/messages.h"
#include "host/midi/smf_parser.h"
#include "host/midi/sound_fonts.h"

namespace host {
namespace {

constexpr int kRenderChunk = 512;

void PrintFluidMessage(int level, const char* message, void*) {
  std::fprintf(stderr, "fluidsynth: %s: %s\n", level == FLUID_PANIC ? "panic" : "error", message);
}

// Panics and errors are worth reading; a missing preset must not print once per note.
void QuietFluidLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    fluid_set_log_function(FLUID_PANIC, PrintFluidMessage, nullptr);
    fluid_set_log_function(FLUID_ERR, PrintFluidMessage, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  });
}

// FluidSynth loads a SoundFont's samples in OpenMP tasks, whose worker threads then stay for
// the rest of the process; with one thread the loading runs on the calling thread alone.
void LoadOnThisThreadOnly() {
  using SetThreads = void (*)(int);
  static const SetThreads setThreads = []() -> SetThreads {
    // The OpenMP run-time comes with FluidSynth when it uses one; it is not loaded here.
    void* runtime = dlopen("libgomp.so.1", RTLD_NOLOAD | RTLD_LAZY);
    if (runtime == nullptr) return nullptr;
    return reinterpret_cast<SetThreads>(dlsym(runtime, "omp_set_num_threads"));
  }();
  if (setThreads != nullptr) setThreads(1);
}

std::int16_t ToSample(float value) {
  const long scaled = std::lround(static_cast<double>(value) * 32768.0);
  return static_cast<std::int16_t>(std::clamp(scaled, -32768L, 32767L));
}

struct Device {
  std::vector<std::uint8_t> song;  // the checked, plainly written file
  std::uint64_t lengthTicks = 0;
  fluid_player_t* player = nullptr;
  WindowHandle window = nullptr;
  bool playing = false;  // a Play whose end is still to be told
};

struct Notice {
  std::uint32_t id;
  WindowHandle window;
};

class Sequencer final : public AudioSource {
 public:
  void Acquire() {
    std::lock_guard use(useMutex_);
    if (uses_++ > 0) return;
    outputOpen_ = AudioOutput::Open();
    if (outputOpen_) AudioOutput::Core().AddSource(this);
  }

  void Release() {
    std::lock_guard use(useMutex_);
    if (uses_ == 0 || --uses_ > 0) return;
    if (outputOpen_) {
      AudioOutput::Core().RemoveSource(this);
      AudioOutput::Close();
      outputOpen_ = false;
    }
    std::lock_guard lock(mutex_);
    for (auto& [id, device] : devices_) delete_fluid_player(device.player);
    devices_.clear();
    notices_.clear();
    if (synth_ != nullptr) delete_fluid_synth(synth_);
    if (settings_ != nullptr) delete_fluid_settings(settings_);
    synth_ = nullptr;
    settings_ = nullptr;
    soundFont_.clear();
  }

  std::uint32_t Open(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes)) return 0;
    return OpenBytes(bytes);
  }

  std::uint32_t OpenBytes(std::span<const std::uint8_t> bytes) {
    Device device;
    const std::optional<SmfInfo> info = ParseStandardMidiFile(bytes, &device.song);
    if (!info) return 0;
    device.lengthTicks = info->lengthTicks;
    std::lock_guard use(useMutex_);
    if (uses_ == 0 || !outputOpen_) return 0;
    if (synth_ == nullptr && !MakeSynth()) return 0;
    std::lock_guard lock(mutex_);
    const std::uint32_t id = nextId_++;
    devices_.emplace(id, std::move(device));
    return id;
  }

  bool Play(std::uint32_t id, WindowHandle window) {
    std::lock_guard lock(mutex_);
    Device* device = Find(id);
    if (device == nullptr) return false;
    if (device->player == nullptr) device->player = NewPlayer(device->song);
    if (device->player == nullptr) return false;
    device->window = window;
    device->playing = true;
    fluid_player_play(device->player);
    return true;
  }

  bool SeekToStart(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    Device* device = Find(id);
    if (device == nullptr) return false;
    Silence(id, *device);
    delete_fluid_player(device->player);
    device->player = NewPlayer(device->song);
    fluid_synth_system_reset(synth_);
    return true;
  }

  bool Stop(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    Device* device = Find(id);
    if (device == nullptr) return false;
    Silence(id, *device);
    if (device->player != nullptr) fluid_player_stop(device->player);
    return true;
  }

  bool Close(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    Device* device = Find(id);
    if (device == nullptr) return false;
    Silence(id, *device);
    delete_fluid_player(device->player);
    devices_.erase(id);
    return true;
  }

  int Uses() {
    std::lock_guard use(useMutex_);
    return uses_;
  }

  std::size_t DeviceCount() {
    std::lock_guard lock(mutex_);
    return devices_.size();
  }

  std::string SoundFontInUse() {
    std::lock_guard use(useMutex_);
    return soundFont_;
  }

  void MixInto(std::int32_t* sums, int frames) override {
    std::lock_guard lock(mutex_);
    if (synth_ == nullptr || !Busy()) return;
    left_.resize(kRenderChunk);
    right_.resize(kRenderChunk);
    for (int done = 0; done < frames;) {
      const int count = std::min(kRenderChunk, frames - done);
      fluid_synth_write_float(synth_, count, left_.data(), 0, 1, right_.data(), 0, 1);
      for (int i = 0; i < count; ++i) {
        *sums++ += ToSample(left_[static_cast<std::size_t>(i)]);
        *sums++ += ToSample(right_[static_cast<std::size_t>(i)]);
      }
      done += count;
    }
    for (auto& [id, device] : devices_) {
      if (device.playing && device.player != nullptr && Ended(device)) {
        // Stopped here, so the player does not reset the synthesiser later on its own.
        device.playing = false;
        fluid_player_stop(device.player);
        notices_.push_back({id, device.window});
      }
    }
  }

  void AfterRender() override {
    std::vector<Notice> due;
    {
      std::lock_guard lock(mutex_);
      due.swap(notices_);
    }
    for (const Notice& notice : due) {
      PostWindowMessage(notice.window, kMmMciNotify, kMciNotifySuccessful,
                        static_cast<std::intptr_t>(notice.id));
    }
  }

 private:
  // Files above the limit are refused unread.
  static bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    const File file = OpenDataFile(path);
    if (!file.IsValid()) return false;
    const std::int64_t size = file.Size();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxMidiFileBytes) return false;
    bytes.resize(static_cast<std::size_t>(size));
    return file.ReadAt(0, bytes.data(), bytes.size()).status == File::Status::kComplete;
  }

  // useMutex_ held: nothing renders with the synthesiser before it is published.
  bool MakeSynth() {
    QuietFluidLog();
    fluid_settings_t* settings = new_fluid_settings();
    if (settings == nullptr) return false;
    fluid_settings_setnum(settings, "synth.sample-rate", kAudioRate);
    // The player's clock is the rendered samples, so songs keep time under any audio driver
    // and in tests that render by hand.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (synth == nullptr) {
      delete_fluid_settings(settings);
      return false;
    }
    std::string loaded;
    LoadOnThisThreadOnly();
    for (const std::string& candidate : CurrentSoundFontCandidates()) {
      if (fluid_synth_sfload(synth, candidate.c_str(), 1) != FLUID_FAILED) {
        loaded = candidate;
        break;
      }
    }
    std::lock_guard lock(mutex_);
    settings_ = settings;
    synth_ = synth;
    soundFont_ = loaded;
    return true;
  }

  fluid_player_t* NewPlayer(const std::vector<std::uint8_t>& song) {
    fluid_player_t* player = new_fluid_player(synth_);
    if (player == nullptr) return nullptr;
    if (fluid_player_add_mem(player, song.data(), song.size()) != FLUID_OK) {
      delete_fluid_player(player);
      return nullptr;
    }
    return player;
  }

  Device* Find(std::uint32_t id) {
    const auto it = devices_.find(id);
    return it == devices_.end() ? nullptr : &it->second;
  }

  // The device's song is over for now: no notice for it, and every sound cut.
  void Silence(std::uint32_t id, Device& device) {
    device.playing = false;
    std::erase_if(notices_, [id](const Notice& notice) { return notice.id == id; });
    fluid_synth_all_sounds_off(synth_, -1);
  }

  // The song's last tick was reached. The player itself reports its end only seconds later,
  // when the last sounds could have died away.
  static bool Ended(Device& device) {
    const int tick = fluid_player_get_current_tick(device.player);
    return (tick >= 0 && static_cast<std::uint64_t>(tick) >= device.lengthTicks) ||
           fluid_player_get_status(device.player) == FLUID_PLAYER_DONE;
  }

  bool Busy() const {
    for (const auto& entry : devices_) {
      if (entry.second.playing) return true;
    }
    return fluid_synth_get_active_voice_count(synth_) > 0;
  }

  std::mutex useMutex_;  // before mutex_
  int uses_ = 0;
  bool outputOpen_ = false;
  std::string soundFont_;  // guarded by useMutex_ and mutex_

  // Guards everything below; MixInto holds it while the synthesiser renders, so players are
  // only made and deleted while it does not.
  std::mutex mutex_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  std::map<std::uint32_t, Device> devices_;
  std::uint32_t nextId_ = 1;
  std::vector<Notice> notices_;
  std::vector<float> left_;
  std::vector<float> right_;
};

Sequencer& TheSequencer() {
  // Never destroyed: the audio thread may still render while the process exits.
  static Sequencer* sequencer = new Sequencer;
  return *sequencer;
}

}  // namespace

void MidiSequencer::Acquire() { TheSequencer().Acquire(); }
void MidiSequencer::Release() { TheSequencer().Release(); }
std::uint32_t MidiSequencer::Open(const std::string& path) { return TheSequencer().Open(path); }
std::uint32_t MidiSequencer::OpenBytes(std::span<const std::uint8_t> bytes) {
  return TheSequencer().OpenBytes(bytes);
}
bool MidiSequencer::Play(std::uint32_t id, WindowHandle window) {
  return TheSequencer().Play(id, window);
}
bool MidiSequencer::SeekToStart(std::uint32_t id) { return TheSequencer().SeekToStart(id); }
bool MidiSequencer::Stop(std::uint32_t id) { return TheSequencer().Stop(id); }
bool MidiSequencer::Close(std::uint32_t id) { return TheSequencer().Close(id); }
int MidiSequencer::Uses() { return TheSequencer().Uses(); }
std::size_t MidiSequencer::DeviceCount() { return TheSequencer().DeviceCount(); }
std::string MidiSequencer::SoundFontInUse() { return TheSequencer().SoundFontInUse(); }

}  // namespace host
