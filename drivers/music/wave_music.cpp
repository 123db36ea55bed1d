/*
 * Streams a WAV track through a looping sound buffer used as a ring of 16 blocks. Play opens the
 * track and its optional loop points, and PlaySources fills the ring and starts it. From then on
 * the buffer's notifications wake StreamLoop, which refills the blocks the play cursor has left
 * behind. Fades change the samples themselves, in audio already queued as well as in new blocks.
 * The game's calls and the stream thread share the stream's position, ring index and fade under
 * music->lock, and an open file means the track is still being streamed.
 */
#include "drivers/music/wave_music.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "drivers/music/loop_points.h"
#include "drivers/music/music_texts.h"
#include "drivers/music/riff_reader.h"
#include "host/clock.h"
#include "host/event.h"
#include "host/paths.h"
#include "host/thread.h"

namespace lirra {
namespace {

// The library's copy of the game's sound table and the disc's track folder ("" without a disc).
SoundApi gSound;
std::string gDiscFolder;
// The step InitMusic is made to fail at: 1 the object, 2 the events, 3 the thread, 0 none.
int gFailStep = 0;

void WriteText(char* errText, const char* text) {
  if (errText != nullptr) std::strcpy(errText, text);
}

// A SoundApi that has every entry this library calls.
bool Complete(const SoundApi* api) {
  // InitMusic refuses a table with a gap, so calls through gSound need no null checks.
  return api != nullptr && api->CreateBuffer != nullptr && api->FreeBuffer != nullptr &&
         api->Lock != nullptr && api->Unlock != nullptr && api->Play != nullptr &&
         api->Stop != nullptr && api->GetCurrentPosition != nullptr &&
         api->SetCurrentPosition != nullptr && api->SetNotify != nullptr &&
         api->SetVolume != nullptr;
}

// The whole ring, locked; empty when the lock failed.
class RingLock {
 public:
  // Offset and length 0 ask for the whole ring. A lock that gave no data or too few bytes is
  // released here, because the destructor unlocks only when data_ is set.
  explicit RingLock(SoundBuffer* buffer) {
    if (gSound.Lock(buffer, &lock_, 0, 0) && lock_.data != nullptr && lock_.bytes >= kRingBytes) {
      data_ = static_cast<std::uint8_t*>(lock_.data);
    } else if (lock_.buffer != nullptr) {
      gSound.Unlock(&lock_);
    }
  }
  ~RingLock() {
    if (data_ != nullptr) gSound.Unlock(&lock_);
  }
  RingLock(const RingLock&) = delete;
  RingLock& operator=(const RingLock&) = delete;

  std::uint8_t* Data() const { return data_; }
  // Valid only after Data() was found non-null, with an index of 0 to 15.
  std::uint8_t* Block(int index) const {
    return data_ + static_cast<std::size_t>(index) * kBlockBytes;
  }

 private:
  SoundLock lock_{};
  std::uint8_t* data_ = nullptr;
};

void CloseFile(WaveMusic* music) { music->file.reset(); }

// Lock held for all of these.

void StopStream(WaveMusic* music) {
  gSound.Stop(music->buffer);
  // Rewinding puts the play cursor in block 0, where PlaySources also starts filling.
  gSound.SetCurrentPosition(music->buffer, 0);
  CloseFile(music);
}

// Each frame scaled by the gain of the level it starts at, the level then moved by the step.
void ScaleFrame(std::int16_t* frame, std::int64_t level) {
  // The two shifts divide by 2^30 in all: level 2^29 gives gain 32768, which turns a sample of
  // 1000 into 500.
  const std::int64_t gain = level >> 14;
  frame[0] = static_cast<std::int16_t>((frame[0] * gain) >> 16);
  frame[1] = static_cast<std::int16_t>((frame[1] * gain) >> 16);
}

// Returns whether the level was above zero on entry, so the block in which the fade ends still
// counts as audible. With level 5 and step 2, three frames are scaled at 5, 3 and 1, then the rest
// are zeroed and the level stays 0.
bool FadeOutFrames(WaveMusic* music, std::uint8_t* frames, std::uint32_t n) {
  const bool wasAudible = music->fadeLevel > 0;
  auto* samples = reinterpret_cast<std::int16_t*>(frames);
  for (std::uint32_t i = 0; i < n; ++i) {
    ScaleFrame(samples + 2 * i, music->fadeLevel);
    music->fadeLevel -= music->fadeStep;
    if (music->fadeLevel <= 0) {
      std::memset(samples + 2 * (i + 1), 0, (n - i - 1) * kFrameBytes);
      music->fadeLevel = 0;
      break;
    }
  }
  return wasAudible;
}

// The step is negative here, so subtracting it raises the level. Once unity is reached the
// remaining frames are left as they are.
bool FadeInFrames(WaveMusic* music, std::uint8_t* frames, std::uint32_t n) {
  const bool belowUnity = music->fadeLevel < kUnityLevel;
  auto* samples = reinterpret_cast<std::int16_t*>(frames);
  for (std::uint32_t i = 0; i < n; ++i) {
    ScaleFrame(samples + 2 * i, music->fadeLevel);
    music->fadeLevel -= music->fadeStep;
    if (music->fadeLevel >= kUnityLevel) {
      music->fadeLevel = kUnityLevel;
      break;
    }
  }
  return belowUnity;
}

// One block of the stream into dst: the track from readPos, jumping back at the loop end or
// ending a once-track with silence; then the block's step of a running fade.
void FillBlock(WaveMusic* music, std::uint8_t* const block) {
  // The buffer goes on looping after a track ends, so old blocks must be overwritten or they would
  // be heard again.
  if (music->file == nullptr) {
    std::memset(block, 0, kBlockBytes);
    return;
  }
  std::uint8_t* dst = block;
  std::int64_t remaining = kBlockBytes;
  while (remaining > 0) {
    // A block may span the loop: with 10000 bytes left before endPos, these are read first and the
    // other 6384 come from loopStart.
    const std::int64_t count = std::min(music->endPos - music->readPos, remaining);
    // This reference dies with CloseFile and must not be used after it.
    const TrackFile& file = *music->file;
    const std::size_t got =
        file.source->ReadAt(file.dataOffset + static_cast<std::uint64_t>(music->readPos), dst,
                            static_cast<std::size_t>(count));
    if (static_cast<std::int64_t>(got) < count) {
      // The file gave less than its data promised: silence, and the track ends here.
      std::memset(dst + got, 0, static_cast<std::size_t>(remaining) - got);
      // A loop start that yields no bytes would give silent blocks for ever, so the file is closed
      // instead of going back there.
      const bool nothingAtLoopStart = got == 0 && music->readPos == music->loopStart;
      if (music->loopStart < 0 || nothingAtLoopStart) {
        CloseFile(music);
      } else {
        music->readPos = music->loopStart;
      }
      break;
    }
    music->readPos += count;
    dst += count;
    remaining -= count;
    if (music->readPos == music->endPos) {
      if (music->loopStart < 0) {
        CloseFile(music);
        std::memset(dst, 0, static_cast<std::size_t>(remaining));
        break;
      }
      music->readPos = music->loopStart;
    }
  }
  if (music->fadeStep > 0) {
    // The file closes on the first block that starts at level zero, one after the fade ran out.
    // Without stopAtFadeEnd the track keeps advancing in silence, and FadeIn can bring it back.
    if (!FadeOutFrames(music, block, kBlockFrames) && music->stopAtFadeEnd) CloseFile(music);
  } else if (music->fadeStep < 0) {
    FadeInFrames(music, block, kBlockFrames);
  }
}

void FillBlocksLocked(WaveMusic* music, int n) {
  const RingLock ring(music->buffer);
  // fillIndex has not moved, so a later refill makes up for the failed lock.
  if (ring.Data() == nullptr) return;
  for (int i = 0; i < n; ++i) {
    FillBlock(music, ring.Block(music->fillIndex));
    music->fillIndex = (music->fillIndex + 1) & 15;
  }
}

// Refills from fillIndex up to, but not including, the block being played. A cursor at 50000 is in
// block 3, so from fillIndex 1 blocks 1 and 2 are filled; the mask handles the wrap, as from 14 to
// block 1 it gives 3 blocks.
void RefillToCursorLocked(WaveMusic* music) {
  std::uint32_t play = 0;
  gSound.GetCurrentPosition(music->buffer, &play, nullptr);
  const auto playBlock = static_cast<std::int32_t>((play >> 14) & 15);
  if (playBlock != music->fillIndex) FillBlocksLocked(music, (playBlock - music->fillIndex) & 15);
}

int StreamLoop(WaveMusic* music) {
  host::SetCurrentThreadPriority(host::ThreadPriority::kTimeCritical);
  for (;;) {
    const int which = host::WaitAny({music->events[0], music->events[1]}, host::kInfinite);
    // Only the first event asks for a refill; the second is set by FreeMusic to end the thread.
    if (which != 0) return 0;
    const std::lock_guard guard(music->lock);
    RefillToCursorLocked(music);
  }
}

}  // namespace

std::int64_t FadeFrames(std::int32_t ms) {
  const std::int64_t frames = std::int64_t{ms} * kRate / 1000;
  // The lower bound avoids a division by zero in the fades, and the upper one keeps their step at
  // 1 or more. At 22050 Hz, 2000 ms give 44100 frames.
  return std::clamp<std::int64_t>(frames, 1, kUnityLevel);
}

void FailInitStepForTests(int step) { gFailStep = step; }

// Each error text is written before the step it belongs to, so a failure can simply return. The
// last one remains after a success too, and the caller must go by the returned pointer.
WaveMusic* InitMusic(WindowHandle window, SoundDevice* device, const SoundApi* api,
                     const char* discRoot, char* errText) {
  // Without a disc the second folder would be one at the root of the file system.
  gDiscFolder = discRoot != nullptr && discRoot[0] != '\0'
                    ? std::string(discRoot) + "\\QRV_WIN\\Wave"
                    : std::string();
  WriteText(errText, "");
  if (device == nullptr || !Complete(api)) return nullptr;

  WriteText(errText, music_text::kNoObjectMemory);
  auto* music = gFailStep == 1 ? nullptr : new (std::nothrow) WaveMusic;
  if (music == nullptr) return nullptr;
  music->window = window;
  music->device = device;
  // Copied before the thread starts, since the thread calls through it. A later InitMusic replaces
  // it for every object.
  gSound = *api;

  WriteText(errText, music_text::kNoEvents);
  if (gFailStep != 2) {
    music->events[0] = new (std::nothrow) host::Event;
    music->events[1] = new (std::nothrow) host::Event;
  }
  if (music->events[0] == nullptr || music->events[1] == nullptr) {
    // FreeMusic copes with a partly built object, but its one-second sleep applies on these paths
    // too.
    FreeMusic(music);
    return nullptr;
  }

  WriteText(errText, music_text::kNoThread);
  if (gFailStep != 3) music->thread = new (std::nothrow) host::Thread;
  if (music->thread == nullptr ||
      !music->thread->Start([music] { return StreamLoop(music); }, "wave music")) {
    // Deleted and cleared here so that FreeMusic does not try to join a thread that never started.
    delete music->thread;
    music->thread = nullptr;
    FreeMusic(music);
    return nullptr;
  }

  // The thread already runs but cannot touch the buffer yet: its refill event is tied to the
  // buffer only by SetNotify below.
  music->buffer = gSound.CreateBuffer(device, kRingBytes, kRate);
  if (music->buffer == nullptr) {
    WriteText(errText, "");
    FreeMusic(music);
    return nullptr;
  }
  {
    const RingLock ring(music->buffer);
    if (ring.Data() != nullptr) std::memset(ring.Data(), 0, kRingBytes);
  }
  SoundNotifyPosition positions[kBlocks];
  for (int i = 0; i < kBlocks; ++i) {
    // One notice at the start of each block, all setting the same event; the refill works out from
    // the cursor how many blocks are due.
    positions[i] = {static_cast<std::uint32_t>(i) * kBlockBytes, music->events[0]};
  }
  gSound.SetNotify(music->buffer, kBlocks, positions);
  return music;
}

void FreeMusic(WaveMusic* music) {
  if (music == nullptr) return;
  host::SleepMs(1000);
  if (music->buffer != nullptr) gSound.Stop(music->buffer);
  // The thread must be joined before the events, file and buffer it uses are released. The lock is
  // not held here, as the thread may need it to finish its last refill.
  if (music->thread != nullptr) {
    music->events[1]->Set();
    music->thread->Join();
    delete music->thread;
  }
  delete music->events[0];
  delete music->events[1];
  CloseFile(music);
  if (music->buffer != nullptr) gSound.FreeBuffer(music->buffer);
  delete music;
}

// Takes over both sources. A negative startFrame plays once from the beginning; zero or more
// starts at that frame and loops. The old track is stopped even when the new one cannot be played.
void PlaySources(WaveMusic* music, std::unique_ptr<ReadSource> track,
                 std::unique_ptr<ReadSource> loopPoints, std::int32_t startFrame) {
  if (music == nullptr) return;
  const std::lock_guard guard(music->lock);
  StopStream(music);
  if (track == nullptr) return;
  const std::optional<WaveData> data = FindWaveData(*track);
  // A track without PCM plays nothing.
  if (!data || data->size == 0) return;
  music->file = std::make_unique<TrackFile>(TrackFile{std::move(track), data->offset});
  music->readPos = startFrame < 0 ? 0 : std::int64_t{startFrame} * kFrameBytes;
  music->fillIndex = 0;
  music->endPos = static_cast<std::int64_t>(data->size);
  music->loopStart = startFrame >= 0 ? 0 : -1;
  music->fadeLevel = kUnityLevel;
  music->fadeStep = 0;
  music->stopAtFadeEnd = true;
  if (loopPoints != nullptr) {
    if (const auto points = ReadLoopPoints(*loopPoints, data->size / kFrameBytes)) {
      // Points of 100 and 1000 frames give a loop from byte 400 to byte 4000. A track played once
      // keeps its -1 but still ends at the end point.
      if (music->loopStart >= 0) music->loopStart = std::int64_t{points->start} * kFrameBytes;
      music->endPos = std::int64_t{points->end} * kFrameBytes;
    }
  }
  // Keeps readPos below endPos, which FillBlock relies on for a positive byte count.
  if (music->readPos >= music->endPos) music->readPos = 0;
  // A full turn brings fillIndex back to 0, and the ring holds the new track before the buffer
  // starts.
  FillBlocksLocked(music, kBlocks);
  gSound.Play(music->buffer, true);
}

void Play(WaveMusic* music, const char* track, std::int32_t startFrame) {
  if (music == nullptr || track == nullptr) return;
  // The first folder where the track opens is the only one tried.
  std::string folders[2] = {"Wave", gDiscFolder};
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    const std::string base = folder + "\\" + track;
    std::unique_ptr<ReadSource> wave = FileSource::Open(host::GamePathToNative(base + ".WAV"));
    if (wave == nullptr) continue;
    // PlaySources takes the lock itself, so it is not held here. A missing .POS file gives null,
    // and the track then uses all its data.
    PlaySources(music, std::move(wave), FileSource::Open(host::GamePathToNative(base + ".POS")),
                startFrame);
    return;
  }
  // A track found in no folder still ends the one playing.
  const std::lock_guard guard(music->lock);
  StopStream(music);
}

void Stop(WaveMusic* music) {
  if (music == nullptr) return;
  const std::lock_guard guard(music->lock);
  StopStream(music);
}

void FadeOut(WaveMusic* music, std::int32_t ms, bool stopAtEnd) {
  if (music == nullptr) return;
  const std::lock_guard guard(music->lock);
  if (music->file == nullptr) return;
  // The fade starts from the current level, so it takes the full time only from unity.
  music->fadeStep = kUnityLevel / FadeFrames(ms);
  music->stopAtFadeEnd = stopAtEnd;
  std::uint32_t write = 0;
  gSound.GetCurrentPosition(music->buffer, nullptr, &write);
  int block = static_cast<int>((write >> 14) & 15);
  // The frame within the block: a write cursor at 50000 gives block 3, frame 212.
  std::uint32_t frame = (write >> 2) & 0xFFF;
  const RingLock ring(music->buffer);
  if (ring.Data() == nullptr) return;
  // The audio queued after the write cursor, up to the next block to fill, fades at once.
  bool audible = true;
  do {
    // Only the first block is entered part way. The test comes after the step, so when the cursor
    // is in the block at fillIndex the whole ring is faded.
    audible = FadeOutFrames(music, ring.Block(block) + frame * kFrameBytes, kBlockFrames - frame);
    block = (block + 1) & 15;
    frame = 0;
  } while (block != music->fillIndex);
  if (!audible && stopAtEnd) CloseFile(music);
}

// Scratch must hold one whole block, because FillBlock writes full blocks while the ring's frames
// before the write cursor have to stay untouched.
void FadeIn(WaveMusic* music, std::int32_t ms, void* scratch) {
  if (music == nullptr || scratch == nullptr) return;
  const std::lock_guard guard(music->lock);
  if (music->file == nullptr) return;
  music->fadeLevel = 0;
  const std::int64_t step = -(kUnityLevel / FadeFrames(ms));
  std::uint32_t play = 0;
  std::uint32_t write = 0;
  gSound.GetCurrentPosition(music->buffer, &play, &write);
  const auto end = static_cast<std::int32_t>((play >> 14) & 15);
  std::uint32_t frame = (write >> 2) & 0xFFF;
  const RingLock ring(music->buffer);
  if (ring.Data() == nullptr) return;
  auto* block = static_cast<std::uint8_t*>(scratch);
  // Everything queued after the write cursor up to the block being played is made anew from
  // the stream at a rising level; the first frames of the first block are dropped.
  music->fillIndex = static_cast<std::int32_t>((write >> 14) & 15);
  do {
    // With no step set, FillBlock leaves the block unfaded, and the rise can begin at the first
    // frame that is copied. The step set afterwards also carries the fade on into later refills.
    music->fadeStep = 0;
    FillBlock(music, block);
    music->fadeStep = step;
    FadeInFrames(music, block + frame * kFrameBytes, kBlockFrames - frame);
    std::memcpy(ring.Block(music->fillIndex) + frame * kFrameBytes, block + frame * kFrameBytes,
                (kBlockFrames - frame) * kFrameBytes);
    music->fillIndex = (music->fillIndex + 1) & 15;
    frame = 0;
  } while (music->fillIndex != end);
}

void RefillToCursor(WaveMusic* music) {
  if (music == nullptr) return;
  const std::lock_guard guard(music->lock);
  RefillToCursorLocked(music);
}

void FillBlocks(WaveMusic* music, int n) {
  if (music == nullptr) return;
  const std::lock_guard guard(music->lock);
  FillBlocksLocked(music, n);
}

void UpdateStream(WaveMusic* music) {
  if (music == nullptr) return;
  const std::lock_guard guard(music->lock);
  // Unlike RefillToCursor, this leaves the ring alone once the file is closed; the silence is then
  // written by the stream thread.
  if (music->file != nullptr) RefillToCursorLocked(music);
}

void Repeat(WaveMusic*, WindowHandle, std::uint32_t) {}

void SetVolume(WaveMusic* music, std::int32_t volume) {
  if (music == nullptr) return;
  // No lock is needed, as the buffer pointer stays the same from InitMusic to FreeMusic.
  gSound.SetVolume(music->buffer, volume);
}

bool IsPlaying(WaveMusic* music) {
  if (music == nullptr) return false;
  const std::lock_guard guard(music->lock);
  // Turns false when the last of the track has been put in the ring, while queued audio may still
  // be sounding.
  return music->file != nullptr;
}

}  // namespace lirra
