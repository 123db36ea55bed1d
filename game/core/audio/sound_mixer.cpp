// The mixer's life (Init, Shutdown, the mixing thread) and its public calls.

#include "game/core/audio/sound_mixer.h"

#include <cstring>
#include <mutex>

#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"

namespace {

// Voice and channel numbers come from script operands and saved games; anything outside
// 0..3 is ignored here, which keeps the voice array safe for every caller.
bool IsVoiceNumber(std::int32_t number) { return number >= 0 && number < 4; }

}  // namespace

// The events must exist before the thread starts, because it waits on them at once. buffer_ is
// published under the lock only after the buffer has been silenced and its notifications set, and
// playback starts last.
void SoundMixer::Init() {
  {
    const std::lock_guard lock(lock_);
    buffer_ = nullptr;
    pool_ = static_cast<std::uint8_t*>(ArenaAlloc(std::size_t{kSlots} * kSlotBytes));
    nextBlock_ = 0;
    ResetVoices();
    ResetSlots();
  }
  notifyEvent_ = std::make_unique<host::Event>();
  quitEvent_ = std::make_unique<host::Event>();
  if (!thread_.Start([this] { return ThreadLoop(); }, "mixer")) return;

  // Without a sound object there is no buffer: the voices still follow every call.
  SoundBuffer* buffer = SoundTable.CreateBuffer(Devices.sound, kBufferBytes, kSampleRate);
  if (buffer == nullptr) return;
  SoundLock locked{};
  if (SoundTable.Lock(buffer, &locked, 0, 0)) {
    std::memset(locked.data, 0, locked.bytes);
    SoundTable.Unlock(&locked);
  }
  // One position at the first byte of each block (0, 4096, up to 61440) plus one for the stop. A
  // block of 1024 frames at 22050 Hz lasts about 46 ms, so the mixing thread wakes that often.
  SoundNotifyPosition positions[kBlocks + 1];
  for (std::int32_t block = 0; block < kBlocks; ++block) {
    positions[block] = {static_cast<std::uint32_t>(block) * kBlockBytes, notifyEvent_.get()};
  }
  positions[kBlocks] = {kSoundNotifyStop, quitEvent_.get()};
  SoundTable.SetNotify(buffer, kBlocks + 1, positions);
  {
    const std::lock_guard lock(lock_);
    buffer_ = buffer;
    masterVolume_ = ClampVolume(Settings.SEVolume);
  }
  SoundTable.Play(buffer, true);
}

void SoundMixer::Shutdown() {
  SoundBuffer* buffer = nullptr;
  {
    const std::lock_guard lock(lock_);
    buffer = buffer_;
  }
  // A stopped buffer signals its stop position, which is the quit event.
  if (buffer != nullptr) {
    SoundTable.Stop(buffer);
  } else if (quitEvent_ != nullptr) {
    quitEvent_->Set();
  }
  // Joined without the lock, which the thread may need to finish its last pass. The buffer and
  // events are released only afterwards, since the thread uses them.
  thread_.Join();
  {
    const std::lock_guard lock(lock_);
    buffer_ = nullptr;
  }
  if (buffer != nullptr) SoundTable.FreeBuffer(buffer);
  notifyEvent_.reset();
  quitEvent_.reset();
}

int SoundMixer::ThreadLoop() {
  host::SetCurrentThreadPriority(host::ThreadPriority::kTimeCritical);
  for (;;) {
    // The quit event, or a failed wait, ends the thread.
    if (host::WaitAny({notifyEvent_.get(), quitEvent_.get()}, host::kInfinite) != 0) return 0;
    // Held for one pass only and released before the next wait, so other callers can get in.
    const std::lock_guard lock(lock_);
    MixAhead();
  }
}

void SoundMixer::SetMasterVolume(std::int32_t volume) {
  const std::lock_guard lock(lock_);
  masterVolume_ = ClampVolume(volume);
  // Remix would take the lock a second time, hence the locked form.
  RemixLocked();
}

// Takes no lock: the observer is used only in Play, on the game thread. The returned value lets a
// caller restore the earlier one.
SoundMixer::PlayObserver SoundMixer::SetPlayObserver(PlayObserver observer) {
  const PlayObserver previous = playObserver_;
  playObserver_ = observer;
  return previous;
}

std::int32_t SoundMixer::Play(std::int32_t soundId, bool loop) {
  if (soundId <= 0) return -1;
  if (playObserver_ != nullptr) playObserver_(soundId, loop);
  // Loaded before taking the lock, because LoadSound locks for itself. Eviction happens only in
  // loads, which are made on the game thread too, so the slot stays valid until StartVoice.
  const std::int32_t slot = LoadSound(soundId);
  if (slot < 0) return -1;
  const std::lock_guard lock(lock_);
  const std::int32_t voice = PickVoice(0, kGeneralVoices);
  StartVoice(voice, slot, loop);
  return voice;
}

void SoundMixer::StopVoice(std::int32_t voice) {
  // Play's failure value of -1 is ignored here, so its result can be passed on unchecked.
  if (!IsVoiceNumber(voice)) return;
  const std::lock_guard lock(lock_);
  StopVoiceNow(voice);
}

bool SoundMixer::PlayOnChannel(std::int32_t soundId, std::int32_t channel, bool loop) {
  if (!IsVoiceNumber(channel) || soundId <= 0) return false;
  const std::int32_t slot = LoadSound(soundId);
  if (slot < 0) return false;
  const std::lock_guard lock(lock_);
  // A channel has a fixed voice, channel 2 being voice 6, so a new sound takes over from the one
  // playing there. Play picks from voices 0..3 and cannot disturb it.
  StartVoice(kGeneralVoices + channel, slot, loop);
  return true;
}

void SoundMixer::StopChannel(std::int32_t channel) {
  if (!IsVoiceNumber(channel)) return;
  const std::lock_guard lock(lock_);
  StopVoiceNow(kGeneralVoices + channel);
}

void SoundMixer::SetChannelVolume(std::int32_t channel, std::int32_t volume, bool remixNow) {
  if (!IsVoiceNumber(channel)) return;
  const std::lock_guard lock(lock_);
  SetVoiceVolume(kGeneralVoices + channel, volume, remixNow);
}

std::int32_t SoundMixer::GetChannelVolume(std::int32_t channel) {
  // An invalid channel reads as 0, the same as a silent one.
  if (!IsVoiceNumber(channel)) return 0;
  const std::lock_guard lock(lock_);
  return VoiceVolume(kGeneralVoices + channel);
}

void SoundMixer::Remix() {
  const std::lock_guard lock(lock_);
  RemixLocked();
}

// Takes the lock itself, so it must not be called from code that already holds it.
void SoundMixer::Pump() {
  const std::lock_guard lock(lock_);
  MixAhead();
}
