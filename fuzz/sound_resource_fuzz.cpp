// Arbitrary bytes as a sound-archive entry: the mixer's sample loader checks the header and
// copies the data into its pool; a sound it accepts plays looping through 16 refills of a
// ring standing in for the sound library's buffer. Nothing may crash, hang or read outside
// the pool.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"

namespace {

constexpr std::int32_t kSoundId = 0x7000;

struct FakeRing {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(SoundMixer::kBufferBytes);
  std::uint32_t play = 0;
  std::uint32_t write = 0;
};
FakeRing ring;
SoundBuffer* const kRingBuffer = reinterpret_cast<SoundBuffer*>(&ring);

void BindFakeRing() {
  SoundTable.Lock = [](SoundBuffer* buffer, SoundLock* out, std::uint32_t, std::uint32_t) {
    *out = SoundLock{buffer, 0, SoundMixer::kBufferBytes, 0, ring.bytes.data()};
    return true;
  };
  SoundTable.Unlock = [](SoundLock*) {};
  SoundTable.GetCurrentPosition = [](SoundBuffer*, std::uint32_t* play, std::uint32_t* write) {
    *play = ring.play;
    *write = ring.write;
  };
}

class FuzzMixer : public SoundMixer {
 public:
  FuzzMixer()
      : storage_(static_cast<std::uint8_t*>(ArenaAlloc(std::size_t{kSlots} * kSlotBytes))) {}

  void Start() {
    pool_ = storage_;
    buffer_ = kRingBuffer;
    nextBlock_ = 0;
    masterVolume_ = kUnity;
    ResetVoices();
    ResetSlots();
  }

  std::int32_t LoadFrom(const std::uint8_t* data, std::size_t size) {
    return LoadEntry(
        kSoundId, static_cast<std::uint32_t>(size),
        [data](void* destination, std::uint32_t count) { std::memcpy(destination, data, count); });
  }

  void Refill(std::int32_t blocks) {
    for (std::int32_t block = 1; block <= blocks; ++block) {
      ring.play = static_cast<std::uint32_t>(block % kBlocks) * kBlockBytes;
      const std::lock_guard lock(lock_);
      MixAhead();
    }
  }

 private:
  std::uint8_t* storage_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzMixer* const mixer = [] {
    ArenaInit();
    BindFakeRing();
    return new FuzzMixer;
  }();
  if (size > 4'000'000) return 0;
  mixer->Start();
  ring.play = 0;
  ring.write = 1000;
  if (mixer->LoadFrom(data, size) < 0) return 0;
  // Cached now: the play finds it without reading an archive.
  mixer->Play(kSoundId, true);
  mixer->Refill(16);
  return 0;
}
