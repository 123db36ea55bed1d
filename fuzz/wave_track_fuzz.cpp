// Arbitrary bytes as a WAV track with its loop-point file: the WAV library plays it from
// memory into a ring standing in for the sound library's buffer, refills it 40 times behind a
// moving play cursor, fades it out and in, and stops. Nothing may hang or read outside the
// file or the ring.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "drivers/music/wave_music.h"
#include "host/clock.h"
#include "tools/media_writers/fuzz_inputs.h"

namespace {

struct FakeRing {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(lirra::kRingBytes);
  std::uint32_t play = 0;
  std::uint32_t write = 0;
};
FakeRing ring;
SoundBuffer* const kRing = reinterpret_cast<SoundBuffer*>(&ring);
SoundDevice* const kDevice = reinterpret_cast<SoundDevice*>(&ring);

SoundApi FakeSound() {
  SoundApi api;
  api.CreateBuffer = [](SoundDevice*, std::uint32_t, std::uint32_t) { return kRing; };
  api.FreeBuffer = [](SoundBuffer*) {};
  api.Lock = [](SoundBuffer* buffer, SoundLock* out, std::uint32_t, std::uint32_t) {
    *out = SoundLock{buffer, 0, lirra::kRingBytes, 0, ring.bytes.data()};
    return true;
  };
  api.Unlock = [](SoundLock*) {};
  api.Play = [](SoundBuffer*, bool) {};
  api.Stop = [](SoundBuffer*) {};
  api.GetCurrentPosition = [](SoundBuffer*, std::uint32_t* play, std::uint32_t* write) {
    if (play != nullptr) *play = ring.play;
    if (write != nullptr) *write = ring.write;
  };
  api.SetCurrentPosition = [](SoundBuffer*, std::uint32_t position) {
    ring.play = position % lirra::kRingBytes;
    ring.write = ring.play;
  };
  api.SetNotify = [](SoundBuffer*, std::uint32_t, const SoundNotifyPosition*) {};
  api.SetVolume = [](SoundBuffer*, std::int32_t) {};
  return api;
}

// The play cursor moves a little more than a block each time, the write cursor ahead of it.
void MoveCursor(int step) {
  ring.play = static_cast<std::uint32_t>(step * 0x4400) % lirra::kRingBytes & ~3u;
  ring.write = (ring.play + 0x1000) % lirra::kRingBytes;
}

WaveMusic* gMusic = nullptr;

// The stream thread must end before the process's statics go.
void FreeMusicAtExit() { lirra::FreeMusic(gMusic); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static WaveMusic* const music = [] {
    // FreeMusic's second passes at once.
    static host::FakeClock clock;
    host::SetClock(&clock);
    static const SoundApi api = FakeSound();
    char text[1024];
    gMusic = lirra::InitMusic(nullptr, kDevice, &api, "", text);
    std::atexit(FreeMusicAtExit);
    return gMusic;
  }();
  qrvtools::WaveTrackFuzzInput input;
  if (!qrvtools::SplitWaveTrackFuzzInput({data, size}, &input)) return 0;
  using Input = qrvtools::WaveTrackFuzzInput;
  std::unique_ptr<lirra::ReadSource> points;
  if ((input.options & Input::kHasLoopPoints) != 0) {
    points = std::make_unique<lirra::MemorySource>(input.loopPoints);
  }
  lirra::PlaySources(music, std::make_unique<lirra::MemorySource>(input.wave), std::move(points),
                     (input.options & Input::kPlayOnce) != 0 ? -1 : 0);
  std::vector<std::uint8_t> scratch(lirra::kFadeInScratchBytes);
  for (int step = 1; step <= 40; ++step) {
    MoveCursor(step);
    lirra::RefillToCursor(music);
    if (step == 10 && (input.options & Input::kFadeOut) != 0) {
      lirra::FadeOut(music, input.FadeMs(), (input.options & 16) != 0);
    }
    if (step == 20 && (input.options & Input::kFadeIn) != 0) {
      lirra::FadeIn(music, input.FadeMs(), scratch.data());
    }
  }
  lirra::Stop(music);
  return 0;
}
