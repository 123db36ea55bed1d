#pragma once

// An in-process stand-in for the sound library's table with one looping buffer whose cursors
// the test sets, and a probe that opens the mixer's internals to the mixer's tests.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/contracts/sound_driver.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/devices/plugin_host.h"
#include "host/event.h"

struct SoundDevice {
  int unused;
};

namespace qrvtest {

// The one fake buffer: 64 KiB of samples, the cursors, the notification list and a log of the
// calls that change its state. The cursors may be moved from any thread.
struct FakeSoundBuffer {
  static inline SoundDevice device{};
  static inline std::int16_t samples[SoundMixer::kBufferBytes / 2] = {};
  static inline std::atomic<std::uint32_t> play{0};
  static inline std::atomic<std::uint32_t> write{0};
  static inline std::atomic<int> locks{0};
  static inline std::mutex mutex;
  static inline std::vector<SoundNotifyPosition> notify;  // guarded by mutex
  static inline std::vector<std::string> calls;           // guarded by mutex

  static SoundBuffer* Handle() { return reinterpret_cast<SoundBuffer*>(&samples); }

  static void Log(const std::string& call) {
    const std::lock_guard lock(mutex);
    calls.push_back(call);
  }
  static std::vector<std::string> Calls() {
    const std::lock_guard lock(mutex);
    return calls;
  }
  static std::vector<SoundNotifyPosition> Notify() {
    const std::lock_guard lock(mutex);
    return notify;
  }

  static void Reset() {
    std::memset(samples, 0, sizeof samples);
    play = 0;
    write = 0;
    locks = 0;
    const std::lock_guard lock(mutex);
    notify.clear();
    calls.clear();
  }

  // Sets the events of one kind of position: the stop position, or every other one.
  static void Signal(bool stop) {
    for (const SoundNotifyPosition& position : Notify()) {
      if ((position.offset == kSoundNotifyStop) == stop && position.event != nullptr) {
        position.event->Set();
        if (!stop) return;  // every block position has the same event
      }
    }
  }

  static SoundApi Table() {
    SoundApi table;
    table.CreateBuffer = [](SoundDevice* device, std::uint32_t bytes,
                            std::uint32_t rate) -> SoundBuffer* {
      Log("CreateBuffer " + std::to_string(bytes) + " " + std::to_string(rate));
      return device == nullptr ? nullptr : Handle();
    };
    table.FreeBuffer = [](SoundBuffer*) { Log("FreeBuffer"); };
    table.Lock = [](SoundBuffer* buffer, SoundLock* out, std::uint32_t offset,
                    std::uint32_t bytes) {
      if (buffer != Handle() || offset != 0 || bytes != 0) return false;
      ++locks;
      *out = SoundLock{buffer, 0, SoundMixer::kBufferBytes, 0, samples};
      return true;
    };
    table.Unlock = [](SoundLock*) {};
    table.Play = [](SoundBuffer*, bool loop) { Log(loop ? "Play loop" : "Play once"); };
    table.Stop = [](SoundBuffer*) {
      Log("Stop");
      Signal(true);
    };
    table.GetCurrentPosition = [](SoundBuffer*, std::uint32_t* playOut, std::uint32_t* writeOut) {
      *playOut = play;
      *writeOut = write;
    };
    table.SetNotify = [](SoundBuffer*, std::uint32_t count, const SoundNotifyPosition* positions) {
      const std::lock_guard lock(mutex);
      notify.assign(positions, positions + count);
    };
    return table;
  }
};

// The mixer with its internals open.
class MixerProbe : public SoundMixer {
 public:
  using SoundMixer::AllocRun;
  using SoundMixer::buffer_;
  using SoundMixer::FindSound;
  using SoundMixer::FreeRun;
  using SoundMixer::IsRunStart;
  using SoundMixer::lock_;
  using SoundMixer::masterVolume_;
  using SoundMixer::MixAhead;
  using SoundMixer::MixSamples;
  using SoundMixer::MixVoice;
  using SoundMixer::nextBlock_;
  using SoundMixer::notifyEvent_;
  using SoundMixer::PickRun;
  using SoundMixer::PickVoice;
  using SoundMixer::pool_;
  using SoundMixer::quitEvent_;
  using SoundMixer::RemixLocked;
  using SoundMixer::slots_;
  using SoundMixer::SlotsNeeded;
  using SoundMixer::snapshots_;
  using SoundMixer::StartVoice;
  using SoundMixer::thread_;
  using SoundMixer::voices_;

  std::int32_t NextBlock() {
    const std::lock_guard lock(lock_);
    return nextBlock_;
  }
};

}  // namespace qrvtest
