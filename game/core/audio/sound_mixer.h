#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include "drivers/contracts/sound_driver.h"
#include "host/event.h"
#include "host/thread.h"
#include "host/ticket_lock.h"

// One voice: the sample it plays (the first slot of its run, -1 = not playing) and where.
// In a block's snapshot a negative position means the voice starts that many frames into the
// block.
struct Voice {
  std::int32_t slot = -1;
  std::int32_t soundId = -1;
  std::int32_t volume = 0x10000;
  std::int32_t position = 0;  // frames from the sample's start
  bool loop = false;
};

// One slot of the sample cache. A sound takes a run of n slots (n a power of two, starting at a
// multiple of n); every slot of the run holds the same record.
struct SampleSlot {
  static constexpr std::int32_t kFreeAge = std::numeric_limits<std::int32_t>::max();

  std::int32_t soundId = -1;  // -1 = free
  std::int32_t format = 0;
  std::int32_t age = kFreeAge;
  std::uint32_t byteSize = 0;
  std::int32_t frames = 0;
};

// The one sound-effect mixer. Eight voices (0..3 general, 4..7 the four channels) are mixed
// in software into one looping buffer of the sound library, a ring of 16 blocks that a thread
// of its own refills as the play cursor leaves them. A new sound is mixed straight into the
// queued blocks from the write cursor, and a stop or a volume change re-renders them from
// per-block snapshots of the voices, so both are heard at once. Samples come from the sound
// archive into a cache of 32 slots of one second each.
//
// Threads: the game thread makes every public call but Init and Shutdown (window thread); the
// mixing thread refills. The mixer's lock guards every field the mixing thread reads and every
// access to the driver's buffer.
class SoundMixer {
 public:
  static constexpr std::uint32_t kBufferBytes = 0x10000;
  static constexpr std::uint32_t kSampleRate = 22050;
  static constexpr std::int32_t kBlocks = 16;
  static constexpr std::uint32_t kBlockBytes = 4096;
  static constexpr std::int32_t kBlockFrames = 1024;
  static constexpr std::int32_t kVoices = 8;
  static constexpr std::int32_t kGeneralVoices = 4;
  static constexpr std::int32_t kChannels = 4;
  static constexpr std::int32_t kSlots = 32;
  static constexpr std::uint32_t kSlotBytes = 88'200;
  static constexpr std::int32_t kUnity = 0x10000;

  SoundMixer() = default;
  SoundMixer(const SoundMixer&) = delete;
  SoundMixer& operator=(const SoundMixer&) = delete;

  // Window thread, in InitDevices at every pass: takes a fresh sample pool from the arena and
  // starts the mixing thread; without a sound object there is no buffer.
  void Init();
  // Window thread: ends and joins the thread and frees what Init made, in every state Init
  // can leave; without Init, or a second time, nothing.
  void Shutdown();

  // Clamped to 0..0x10000, then the queued audio is re-rendered.
  void SetMasterVolume(std::int32_t volume);
  // The general voice the sound plays on, or -1.
  std::int32_t Play(std::int32_t soundId, bool loop);
  // Told of every Play of a sound id above 0, with or without a sound device: for tests that
  // check which sounds a caller played. Null: none. Returns the one replaced.
  using PlayObserver = void (*)(std::int32_t soundId, bool loop);
  PlayObserver SetPlayObserver(PlayObserver observer);
  void StopVoice(std::int32_t voice);
  bool PlayOnChannel(std::int32_t soundId, std::int32_t channel, bool loop);
  void StopChannel(std::int32_t channel);
  void SetChannelVolume(std::int32_t channel, std::int32_t volume, bool remixNow);
  std::int32_t GetChannelVolume(std::int32_t channel);
  void Remix();
  // Makes a sample resident: its first slot, or -1.
  std::int32_t LoadSound(std::int32_t soundId);
  // Mixes ahead; the yield point and every packed read call it.
  void Pump();

 protected:
  // Reads `count` bytes from the start of the entry being loaded.
  using EntryReader = std::function<void(void* destination, std::uint32_t count)>;

  static std::int32_t ClampVolume(std::int32_t volume) {
    return volume < 0 ? 0 : volume > kUnity ? kUnity : volume;
  }

  // The operations below marked "lock held" expect lock_ held by the caller.

  // Voices and mixing (sound_voices.cpp).
  void ResetVoices();
  void StartVoice(std::int32_t voice, std::int32_t slot, bool loop);            // lock held
  void StopVoiceNow(std::int32_t voice);                                        // lock held
  void SetVoiceVolume(std::int32_t voice, std::int32_t volume, bool remixNow);  // lock held
  std::int32_t VoiceVolume(std::int32_t voice) const;                           // lock held
  void EndVoice(Voice& voice, bool atSampleEnd);
  void StopVoicesOfSlot(std::int32_t slot);                              // lock held
  std::int32_t PickVoice(std::int32_t first, std::int32_t count) const;  // lock held
  void SaveSnapshot(std::int32_t block);                                 // lock held
  void ClearVoiceSnapshots(std::int32_t voice);                          // lock held
  void SetSnapshotVolume(std::int32_t voice, std::int32_t volume);       // lock held
  void MixAhead();                                                       // lock held
  void RemixLocked();                                                    // lock held
  // Mixes `frames` frames of the voice into `destination` (stereo pairs) and moves it on.
  void MixVoice(std::int16_t* destination, Voice& voice, std::int32_t frames);
  void MixSamples(std::int16_t* destination, const Voice& voice, std::int32_t frames) const;

  // The sample cache (sample_cache.cpp).
  void ResetSlots();
  std::int32_t RunEnd(std::int32_t slot) const;  // lock held
  static std::int32_t SlotsNeeded(std::uint32_t byteSize);
  void AgeSlots();                                                 // lock held
  void TouchRun(std::int32_t slot);                                // lock held
  std::int32_t FindSound(std::int32_t soundId) const;              // lock held
  bool RunEvictable(std::int32_t start, std::int32_t n) const;     // lock held
  std::int32_t PickRun(std::int32_t n) const;                      // lock held
  std::int32_t AllocRun(std::int32_t n);                           // takes the lock
  void FreeRun(std::int32_t slot);                                 // lock held
  void StoreRun(std::int32_t start, const SampleSlot& record);     // lock held
  bool IsRunStart(std::int32_t slot, std::int32_t soundId) const;  // lock held
  // LoadSound after the cache lookup, with the entry's bytes read through `read`.
  std::int32_t LoadEntry(std::int32_t soundId, std::uint32_t entrySize, const EntryReader& read);

  // The mixing thread.
  int ThreadLoop();

  PlayObserver playObserver_ = nullptr;

  std::int32_t masterVolume_ = kUnity;
  SoundBuffer* buffer_ = nullptr;
  std::uint8_t* pool_ = nullptr;  // kSlots x kSlotBytes from the arena
  std::int32_t nextBlock_ = 0;
  host::Thread thread_;
  std::unique_ptr<host::Event> notifyEvent_;
  std::unique_ptr<host::Event> quitEvent_;
  host::TicketLock lock_;
  Voice voices_[kVoices];
  Voice snapshots_[kBlocks][kVoices];
  SampleSlot slots_[kSlots];
  std::int16_t mixBuffer_[kBlockBytes / sizeof(std::int16_t)] = {};
};

extern SoundMixer Mixer;
