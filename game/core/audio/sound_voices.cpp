// The mixer's voices and the mixing itself: refills of the ring, new sounds inserted at the
// write cursor, and re-renders of the queued blocks from the per-block snapshots.

#include <algorithm>

#include "game/core/audio/sound_mixer.h"
#include "game/core/audio/sound_resource.h"
#include "game/core/base/byte_fields.h"
#include "game/core/devices/plugin_host.h"

namespace {

// Two 16-bit samples per frame, one for each channel.
constexpr std::int32_t kSamplesPerBlock = SoundMixer::kBlockFrames * 2;

// 16-bit saturation, so loud voices clip instead of wrapping.
std::int16_t AddSaturated(std::int16_t a, std::int32_t b) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(a + b, -32768, 32767));
}

// An arithmetic shift: a small negative sample stays -1 instead of becoming 0.
std::int32_t Scale(std::int32_t sample, std::uint32_t gain) {
  // The gain counts in 1/65536: 32768 turns 1000 into 500 and -1 into -1. The product is taken in
  // 64 bits because int32 times uint32 would be unsigned and lose the sign.
  return static_cast<std::int32_t>((std::int64_t{sample} * gain) >> 16);
}

// u x 0x101 - 0x8080: 0x80 is silence. The byte 0 would give -32,896, which does not fit 16
// bits; it is the bottom of the range.
std::int32_t WidenByte(std::uint8_t byte) { return byte == 0 ? -32768 : byte * 0x101 - 0x8080; }

// The driver's whole buffer, locked for one operation.
class LockedRing {
 public:
  explicit LockedRing(SoundBuffer* buffer) {
    if (buffer == nullptr) return;
    if (!SoundTable.Lock(buffer, &lock_, 0, 0)) return;
    // A buffer too short for Block() to index is given back here; locked_ stays false, so the
    // destructor does not unlock it again.
    if (lock_.bytes < SoundMixer::kBufferBytes) {
      SoundTable.Unlock(&lock_);
      return;
    }
    locked_ = true;
    SoundTable.GetCurrentPosition(buffer, &play_, &write_);
  }
  ~LockedRing() {
    if (locked_) SoundTable.Unlock(&lock_);
  }
  LockedRing(const LockedRing&) = delete;
  LockedRing& operator=(const LockedRing&) = delete;

  bool IsLocked() const { return locked_; }
  std::int16_t* Block(std::int32_t block) const {
    return static_cast<std::int16_t*>(lock_.data) + block * kSamplesPerBlock;
  }
  std::int32_t PlayBlock() const { return BlockOf(play_); }
  std::int32_t WriteBlock() const { return BlockOf(write_); }
  std::int32_t WriteFrame() const {
    // A frame is 4 bytes, so byte 10 of a block lies in frame 2.
    return static_cast<std::int32_t>(write_ / 4 % SoundMixer::kBlockFrames);
  }

 private:
  static std::int32_t BlockOf(std::uint32_t position) {
    return static_cast<std::int32_t>(position / SoundMixer::kBlockBytes % SoundMixer::kBlocks);
  }

  SoundLock lock_{};
  bool locked_ = false;
  std::uint32_t play_ = 0;
  std::uint32_t write_ = 0;
};

std::int32_t NextBlock(std::int32_t block) { return (block + 1) % SoundMixer::kBlocks; }

}  // namespace

// The snapshots go too, since RemixLocked would otherwise bring the old voices back.
void SoundMixer::ResetVoices() {
  std::fill(std::begin(voices_), std::end(voices_), Voice{});
  for (Voice(&snapshot)[kVoices] : snapshots_)
    std::fill(std::begin(snapshot), std::end(snapshot), Voice{});
}

// Adds the sound on top of what the queued blocks already hold and updates this voice's snapshot
// in each, so that later re-renders include it. The voice keeps its volume. If the ring cannot be
// locked, the voice stays set for MixAhead to play from its first frame.
void SoundMixer::StartVoice(std::int32_t voice, std::int32_t slot, bool loop) {
  Voice& playing = voices_[voice];
  playing = Voice{slot, slots_[slot].soundId, playing.volume, 0, loop};
  const LockedRing ring(buffer_);
  if (!ring.IsLocked()) return;
  // From the write cursor on, so the sound is heard in the very next chunk the device takes.
  std::int32_t block = ring.WriteBlock();
  std::int32_t frame = ring.WriteFrame();
  for (;;) {
    Voice& snapshot = snapshots_[block][voice];
    snapshot = playing;
    // Negative only when the sound starts inside the block: a start at frame 100 stores -100,
    // which RemixLocked reads as 100 frames to skip. MixVoice then moves the voice on by the rest
    // of the block, so the next snapshot holds the position reached there.
    snapshot.position -= frame;
    MixVoice(ring.Block(block) + 2 * frame, playing, kBlockFrames - frame);
    block = NextBlock(block);
    frame = 0;
    if (block == nextBlock_ || playing.slot < 0) break;
  }
}

// The snapshots must be cleared before the remix: RemixLocked reloads voices_ from them, and the
// voice would play on.
void SoundMixer::StopVoiceNow(std::int32_t voice) {
  EndVoice(voices_[voice], false);
  ClearVoiceSnapshots(voice);
  RemixLocked();
}

// Without remixNow the queued blocks keep the old loudness, but their snapshots already carry the
// new one for the next re-render.
void SoundMixer::SetVoiceVolume(std::int32_t voice, std::int32_t volume, bool remixNow) {
  volume = ClampVolume(volume);
  voices_[voice].volume = volume;
  SetSnapshotVolume(voice, volume);
  if (remixNow) RemixLocked();
}

std::int32_t SoundMixer::VoiceVolume(std::int32_t voice) const { return voices_[voice].volume; }

// Rewinds a looping voice that ran out; otherwise frees the voice, dropping its volume setting as
// well.
void SoundMixer::EndVoice(Voice& voice, bool atSampleEnd) {
  if (atSampleEnd && voice.loop) {
    voice.position = 0;
  } else {
    voice = Voice{};
  }
}

// Leaves the snapshots and the queued sound alone; RemixLocked drops stale snapshot voices through
// IsRunStart.
void SoundMixer::StopVoicesOfSlot(std::int32_t slot) {
  for (Voice& voice : voices_) {
    if (voice.slot == slot) voice = Voice{};
  }
}

std::int32_t SoundMixer::PickVoice(std::int32_t first, std::int32_t count) const {
  // A looping voice is taken only when every voice loops: else the first free one, the one
  // that has played longest, or the first that started just now.
  std::int32_t best = -1;
  std::int32_t bestPosition = 0;
  std::int32_t firstOnce = -1;
  for (std::int32_t v = first; v < first + count; ++v) {
    const Voice& voice = voices_[v];
    if (voice.loop) continue;
    if (voice.slot < 0) return v;
    if (firstOnce < 0) firstOnce = v;
    // Strictly greater, so ties go to the lower index and voices at position 0 are left to
    // firstOnce: positions 0, 300, 300 pick the second.
    if (voice.position > bestPosition) {
      best = v;
      bestPosition = voice.position;
    }
  }
  if (best >= 0) return best;
  return firstOnce >= 0 ? firstOnce : first;
}

// Must run before the block is mixed, as mixing moves the positions on: a snapshot is the state at
// the block's first frame.
void SoundMixer::SaveSnapshot(std::int32_t block) {
  std::copy(std::begin(voices_), std::end(voices_), snapshots_[block]);
}

void SoundMixer::ClearVoiceSnapshots(std::int32_t voice) {
  for (Voice(&snapshot)[kVoices] : snapshots_) snapshot[voice] = Voice{};
}

void SoundMixer::SetSnapshotVolume(std::int32_t voice, std::int32_t volume) {
  for (Voice(&snapshot)[kVoices] : snapshots_) snapshot[voice].volume = volume;
}

// Fills from nextBlock_ up to, but not into, the block being played: with nextBlock_ 2 and play
// block 5 it fills 2, 3 and 4.
void SoundMixer::MixAhead() {
  const LockedRing ring(buffer_);
  if (!ring.IsLocked()) return;
  const std::int32_t playBlock = ring.PlayBlock();
  while (nextBlock_ != playBlock) {
    SaveSnapshot(nextBlock_);
    std::int16_t* block = ring.Block(nextBlock_);
    std::fill(block, block + kSamplesPerBlock, std::int16_t{0});
    for (Voice& voice : voices_) {
      if (voice.slot >= 0) MixVoice(block, voice, kBlockFrames);
    }
    nextBlock_ = NextBlock(nextBlock_);
  }
}

// Renders the blocks from the write cursor up to nextBlock_ again, each from its own snapshot.
// This overwrites voices_ and leaves it as it stands at the start of nextBlock_, ready for
// MixAhead; a change made to voices_ alone is lost here.
void SoundMixer::RemixLocked() {
  const LockedRing ring(buffer_);
  if (!ring.IsLocked()) return;
  std::int32_t block = ring.WriteBlock();
  do {
    std::copy(std::begin(snapshots_[block]), std::end(snapshots_[block]), voices_);
    // Mixed aside and copied over when done, which keeps the cleared and half-mixed stages out of
    // the ring.
    std::fill(std::begin(mixBuffer_), std::end(mixBuffer_), std::int16_t{0});
    for (Voice& voice : voices_) {
      if (voice.slot < 0) continue;
      // A sample evicted since the snapshot was taken stopped its voices then.
      if (!IsRunStart(voice.slot, voice.soundId)) {
        voice = Voice{};
        continue;
      }
      if (voice.position >= 0) {
        MixVoice(mixBuffer_, voice, kBlockFrames);
      } else {
        const std::int32_t skip = -voice.position;
        voice.position = 0;
        MixVoice(mixBuffer_ + 2 * skip, voice, kBlockFrames - skip);
      }
    }
    std::copy(std::begin(mixBuffer_), std::end(mixBuffer_), ring.Block(block));
    block = NextBlock(block);
  } while (block != nextBlock_);
}

void SoundMixer::MixVoice(std::int16_t* destination, Voice& voice, std::int32_t frames) {
  const SampleSlot& sample = slots_[voice.slot];
  // A sample without frames would never reach its end.
  if (sample.frames <= 0 || voice.position < 0 || voice.position >= sample.frames) {
    EndVoice(voice, false);
    return;
  }
  // Each turn plays up to the sample's end. A looping voice at 70 of 100 frames, asked for 80,
  // mixes 30, rewinds, mixes 50 and stops at position 50.
  for (;;) {
    const std::int32_t remaining = sample.frames - voice.position;
    if (frames < remaining) break;
    MixSamples(destination, voice, remaining);
    EndVoice(voice, true);
    if (voice.slot < 0 || remaining == frames) return;
    destination += 2 * remaining;
    frames -= remaining;
  }
  MixSamples(destination, voice, frames);
  voice.position += frames;
}

void SoundMixer::MixSamples(std::int16_t* destination, const Voice& voice,
                            std::int32_t frames) const {
  const std::uint32_t master = static_cast<std::uint32_t>(masterVolume_);
  // Below kUnity the two volumes multiply as fractions of 65536: 32768 and 32768 give 16384, a
  // quarter.
  const std::uint32_t gain =
      voice.volume >= kUnity ? master : master * static_cast<std::uint32_t>(voice.volume) / 65536;
  const std::int32_t format = slots_[voice.slot].format;
  // Slots lie kSlotBytes apart in pool_; the position counts frames, hence the bytes per frame.
  const std::uint8_t* source = pool_ + std::size_t{kSlotBytes} * voice.slot +
                               std::size_t(voice.position) * SoundBytesPerFrame(format);
  std::int16_t* out = destination;
  switch (format) {
    case 0:
      for (std::int32_t f = 0; f < frames; ++f, source += 4, out += 2) {
        out[0] = AddSaturated(out[0], Scale(LoadI16(source), gain));
        out[1] = AddSaturated(out[1], Scale(LoadI16(source + 2), gain));
      }
      break;
    case 1:
      for (std::int32_t f = 0; f < frames; ++f, source += 2, out += 2) {
        // Mono is scaled once and added to both channels.
        const std::int32_t sample = Scale(LoadI16(source), gain);
        out[0] = AddSaturated(out[0], sample);
        out[1] = AddSaturated(out[1], sample);
      }
      break;
    case 2:
      for (std::int32_t f = 0; f < frames; ++f, source += 2, out += 2) {
        out[0] = AddSaturated(out[0], Scale(WidenByte(source[0]), gain));
        out[1] = AddSaturated(out[1], Scale(WidenByte(source[1]), gain));
      }
      break;
    default:
      for (std::int32_t f = 0; f < frames; ++f, ++source, out += 2) {
        const std::int32_t sample = Scale(WidenByte(source[0]), gain);
        out[0] = AddSaturated(out[0], sample);
        out[1] = AddSaturated(out[1], sample);
      }
      break;
  }
}
