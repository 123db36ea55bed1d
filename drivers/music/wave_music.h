#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "drivers/contracts/music_driver.h"
#include "drivers/music/read_source.h"

namespace host {
class Event;
class Thread;
}  // namespace host

namespace lirra {

// The ring: 16 blocks of 4096 frames at 22050 Hz, about 2.97 s.
inline constexpr std::uint32_t kRingBytes = 0x40000;
inline constexpr std::uint32_t kBlockBytes = 0x4000;
inline constexpr std::uint32_t kBlockFrames = kBlockBytes / 4;
inline constexpr int kBlocks = 16;
inline constexpr std::uint32_t kRate = 22050;
// Fade levels run 0..kUnityLevel; a sample's gain is level >> 14 (0..65536).
inline constexpr std::int64_t kUnityLevel = 0x40000000;
// The scratch FadeIn needs at least.
inline constexpr std::uint32_t kFadeInScratchBytes = kBlockBytes;

// The open track: its source and where its PCM lies there (whole frames, present bytes only).
struct TrackFile {
  std::unique_ptr<ReadSource> source;
  std::uint64_t dataOffset = 0;
};

}  // namespace lirra

// The music object of the WAV library. Positions count bytes of the track's data; every field
// and the ring are guarded by `lock`.
struct WaveMusic {
  WindowHandle window = nullptr;  // not used further
  SoundDevice* device = nullptr;
  SoundBuffer* buffer = nullptr;   // the ring
  host::Thread* thread = nullptr;  // the stream thread
  host::Event* events[2] = {};     // [0] block notification, [1] quit
  std::int32_t fillIndex = 0;      // the next block to fill
  std::int64_t readPos = 0;
  std::int64_t endPos = 0;     // where the track ends or jumps back
  std::int64_t loopStart = 0;  // where it jumps back to; -1 = play once
  std::int64_t fadeLevel = 0;
  std::int64_t fadeStep = 0;  // 0 none, above 0 fading out, below 0 fading in
  bool stopAtFadeEnd = false;
  std::unique_ptr<lirra::TrackFile> file;  // null = no track
  std::mutex lock;
};

namespace lirra {

// The exports. All but IsPlaying and Repeat do nothing for a null object; FadeOut, FadeIn and
// UpdateStream also do nothing while no track is open.
WaveMusic* InitMusic(WindowHandle window, SoundDevice* device, const SoundApi* api,
                     const char* discRoot, char* errText);
void FreeMusic(WaveMusic* music);
void Play(WaveMusic* music, const char* track, std::int32_t startFrame);
void Stop(WaveMusic* music);
void FadeOut(WaveMusic* music, std::int32_t ms, bool stopAtEnd);
void FadeIn(WaveMusic* music, std::int32_t ms, void* scratch);
void UpdateStream(WaveMusic* music);
void Repeat(WaveMusic* music, WindowHandle window, std::uint32_t deviceId);
void SetVolume(WaveMusic* music, std::int32_t volume);
bool IsPlaying(WaveMusic* music);

// Play over sources already open (the loop-point source may be null): what Play does once it
// found the files. For fuzzing.
void PlaySources(WaveMusic* music, std::unique_ptr<ReadSource> track,
                 std::unique_ptr<ReadSource> loopPoints, std::int32_t startFrame);
// The ring refill Play, UpdateStream and the stream thread do; for fuzzing and the benchmark.
// The lock is taken inside.
void RefillToCursor(WaveMusic* music);
// n blocks from fillIndex on, with the lock taken inside (the benchmark).
void FillBlocks(WaveMusic* music, int n);

// Frames a fade of `ms` lasts: ms x 22050 / 1000, at least 1 and at most kUnityLevel.
std::int64_t FadeFrames(std::int32_t ms);

// Test hook: the InitMusic step that fails from now on (1 the object, 2 the events, 3 the
// thread; 0 none).
void FailInitStepForTests(int step);

}  // namespace lirra
