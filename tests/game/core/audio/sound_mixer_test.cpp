// The sound-effect mixer over a fake sound library whose buffer cursors the test sets.
#include "game/core/audio/sound_mixer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/core/audio/sound_resource.h"
#include "game/core/base/arena.h"
#include "game/core/base/byte_fields.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/program/device_setup.h"
#include "tests/game/core/fake_sound.h"
#include "tests/game/core/run_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/device_writers/sound_resource_writer.h"

namespace {

using qrvtest::FakeSoundBuffer;
using qrvtest::MixerProbe;
using qrvtools::ArchiveEntry;
using qrvtools::BuildSoundResource;
using qrvtools::SoundHeaderOverride;
using Bytes = std::vector<std::uint8_t>;
using Samples = std::vector<std::int32_t>;

// The ring is 65536 bytes in 16 blocks, so a block is 4096 bytes or 1024 frames of 16-bit stereo.
// Ring positions in the tests are frames, the cursors are bytes.
constexpr std::int32_t kFrames = SoundMixer::kBlockFrames;
constexpr std::uint32_t kBlockBytes = SoundMixer::kBlockBytes;

std::int32_t SoundId(std::uint32_t index) {
  return static_cast<std::int32_t>(MakeFileId(7, index));
}

// The data part of a sound entry.
Bytes Pcm(std::uint32_t format, const Samples& samples) {
  // The header is cut off because the cache slots hold sample data only; the format and sizes are
  // kept in SampleSlot.
  const Bytes entry = BuildSoundResource(format, samples);
  return Bytes(entry.begin() + kSoundHeaderSize, entry.end());
}

Samples Repeated(std::int32_t value, std::size_t count) { return Samples(count, value); }

// The ring's sample at `frame`, channel 0 or 1.
std::int16_t RingAt(std::int32_t frame, int channel = 0) {
  // Left and right alternate, so frame f has its left sample at 2 * f and its right one at 2 * f +
  // 1.
  return FakeSoundBuffer::samples[2 * frame + channel];
}

// Waits in real time for `done`, for at most 10 s.
template <class Predicate>
bool Eventually(Predicate done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One more look after the last sleep, in case the condition came true during it.
  return done();
}

// Drives the mixer's internals through MixerProbe. Tests that do not call Init have no mixing
// thread, so they set the buffer, cursors and voices themselves and run the mixing steps by hand,
// which keeps the results exact. The pool is taken from the arena here so that samples can be
// stored without Init.
class MixerTest : public ::testing::Test {
 protected:
  MixerTest() {
    FakeSoundBuffer::Reset();
    SoundTable = FakeSoundBuffer::Table();
    Devices = DeviceObjects{};
    Devices.sound = &FakeSoundBuffer::device;
    Settings = SettingsRecord{};
    ArenaInit();
    mixer_->pool_ = static_cast<std::uint8_t*>(
        ArenaAlloc(std::size_t{SoundMixer::kSlots} * SoundMixer::kSlotBytes));
  }
  ~MixerTest() override {
    // Comes before the tables are emptied, because Shutdown ends the mixing thread and stops and
    // frees the buffer through SoundTable.
    mixer_->Shutdown();
    SoundTable = SoundApi{};
    Devices = DeviceObjects{};
  }

  // Puts a sample into the cache at `slot` without the archive.
  void Store(std::int32_t slot, std::int32_t soundId, std::uint32_t format,
             const Samples& samples) {
    const Bytes data = Pcm(format, samples);
    std::memcpy(mixer_->pool_ + std::size_t{SoundMixer::kSlotBytes} * slot, data.data(),
                data.size());
    const auto byteSize = static_cast<std::uint32_t>(data.size());
    const std::int32_t frames = static_cast<std::int32_t>(
        byteSize /
        static_cast<std::uint32_t>(SoundBytesPerFrame(static_cast<std::int32_t>(format))));
    const std::int32_t n = MixerProbe::SlotsNeeded(byteSize);
    // Each slot of a run carries the same record, so the run can be recognised from any of its
    // slots. 100,000 bytes, for example, fill two slots of 88,200 with equal entries.
    for (std::int32_t s = slot; s < slot + n; ++s) {
      mixer_->slots_[s] =
          SampleSlot{soundId, static_cast<std::int32_t>(format), 0, byteSize, frames};
    }
  }
  // Stands in for Init: gives the mixer a buffer without a thread. nextBlock is the block to be
  // refilled next, while play and write are byte offsets into the ring.
  void UseRing(std::int32_t nextBlock, std::uint32_t play, std::uint32_t write) {
    mixer_->buffer_ = FakeSoundBuffer::Handle();
    mixer_->nextBlock_ = nextBlock;
    FakeSoundBuffer::play = play;
    FakeSoundBuffer::write = write;
  }
  void Start(std::int32_t voice, std::int32_t slot, bool loop) {
    // StartVoice expects its caller to hold lock_, as do MixAhead, PickRun and FreeRun in the
    // tests below. Calls such as StopVoice and Remix are made without it.
    const std::lock_guard lock(mixer_->lock_);
    mixer_->StartVoice(voice, slot, loop);
  }
  // Tests fill the ring with a value no voice produces, so frames that were left alone can be told
  // from frames mixed as silence.
  void FillRing(std::int16_t value) {
    std::fill(std::begin(FakeSoundBuffer::samples), std::end(FakeSoundBuffer::samples), value);
  }
  std::vector<std::int16_t> Ring() const {
    return std::vector<std::int16_t>(std::begin(FakeSoundBuffer::samples),
                                     std::end(FakeSoundBuffer::samples));
  }
  // Writes SE.dat (archive 7) with the given entries and loads the archive tables.
  void WriteSounds(const std::map<std::uint32_t, Bytes>& entries) {
    std::map<FileId, ArchiveEntry> archive;
    for (const auto& [index, bytes] : entries)
      archive[MakeFileId(7, index)] = ArchiveEntry::Raw(bytes);
    qrvtools::WriteDataFolder(data_.Path(), archive);
    DataFolder = data_.Path();
    // A failure here returns from this helper only; the calling test goes on.
    ASSERT_TRUE(LoadArchiveTables());
  }

  qrvtest::TempFolder data_;
  std::unique_ptr<MixerProbe> mixer_ = std::make_unique<MixerProbe>();
};

// ---- Arithmetic -------------------------------------------------------------------------

TEST_F(MixerTest, MixSamplesScalesAndAddsWithSaturation) {
  struct Case {
    const char* name;
    std::uint32_t format;  // 1: 16-bit mono, 3: 8-bit mono
    std::int32_t sample;
    std::int32_t master;
    std::int32_t volume;
    std::int16_t before;
    std::int16_t after;
  };
  // Scaling rounds down, not towards zero: -1 at half is -0.5 and stays -1, and -3 * 0x5555 =
  // -65535 becomes -1 where +65535 becomes 0. A byte b counts as (b - 128) * 257, so 0xFF gives
  // 127 * 257 = 32639 and 0x00 gives -32896, cut to -32768. Two half volumes multiply to a
  // quarter: 16384 becomes 4096.
  const Case cases[] = {
      {"16384 at unity", 1, 16384, 0x10000, 0x10000, 0, 16384},
      {"master half", 1, 16384, 0x8000, 0x10000, 0, 8192},
      {"voice half", 1, 16384, 0x10000, 0x8000, 0, 8192},
      {"both half", 1, 16384, 0x8000, 0x8000, 0, 4096},
      {"-1 at half stays -1", 1, -1, 0x8000, 0x10000, 0, -1},
      {"3 at a third", 1, 3, 0x5555, 0x10000, 0, 0},
      {"-3 at a third", 1, -3, 0x5555, 0x10000, 0, -1},
      {"master 0", 1, 32767, 0, 0x10000, 0, 0},
      {"byte 0x80 is silence", 3, 0x80, 0x10000, 0x10000, 0, 0},
      {"byte 0xFF", 3, 0xFF, 0x10000, 0x10000, 0, 32639},
      {"byte 0x81", 3, 0x81, 0x10000, 0x10000, 0, 257},
      {"byte 0x7F", 3, 0x7F, 0x10000, 0x10000, 0, -257},
      {"byte 0x01", 3, 0x01, 0x10000, 0x10000, 0, -32639},
      {"byte 0x00 is the bottom", 3, 0x00, 0x10000, 0x10000, 0, -32768},
      {"saturates up", 1, 1000, 0x10000, 0x10000, 32000, 32767},
      {"saturates down", 1, -1000, 0x10000, 0x10000, -32000, -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store(0, SoundId(1), c.format, {c.sample});
    mixer_->masterVolume_ = c.master;
    const Voice voice{0, SoundId(1), c.volume, 0, false};
    // Both channels start from the same value, so a mono sample must leave them equal.
    std::int16_t frame[2] = {c.before, c.before};
    mixer_->MixSamples(frame, voice, 1);
    // Mono reaches both channels.
    EXPECT_EQ(frame[0], c.after);
    EXPECT_EQ(frame[1], c.after);
  }
}

// In the stereo formats 0 and 2 the samples alternate left and right, and each must reach its own
// channel only.
TEST_F(MixerTest, StereoFormatsAddLeftThenRight) {
  const struct {
    std::uint32_t format;
    Samples samples;
    std::int16_t left, right;
  } cases[] = {
      {0, {100, -200}, 100, -200},
      {2, {0x81, 0x7F}, 257, -257},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    Store(0, SoundId(1), c.format, c.samples);
    std::int16_t frame[2] = {};
    mixer_->MixSamples(frame, Voice{0, SoundId(1), SoundMixer::kUnity, 0, false}, 1);
    EXPECT_EQ(frame[0], c.left);
    EXPECT_EQ(frame[1], c.right);
  }
}

TEST_F(MixerTest, VoicesAreAddedInTheirOrder) {
  // 30000 + 10000 - 10000 clips on the way; the other order does not.
  const struct {
    // The sum is cut to 16 bits after each voice. 30000 + 10000 is held at 32767 and then drops to
    // 22767; starting with -10000 the sum stays in range and ends at 30000.
    std::int32_t values[3];
    std::int16_t result;
  } cases[] = {{{30000, 10000, -10000}, 22767}, {{-10000, 30000, 10000}, 30000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    mixer_->masterVolume_ = SoundMixer::kUnity;
    for (std::int32_t v = 0; v < 3; ++v) {
      Store(v, SoundId(v + 1), 1, Repeated(c.values[v], 2 * kFrames));
      mixer_->voices_[v] = Voice{v, SoundId(v + 1), SoundMixer::kUnity, 0, false};
    }
    // With the play cursor one block ahead of block 0, exactly that block is mixed. The second
    // case runs over the first one's result, so the block also has to be cleared before voices are
    // added.
    UseRing(0, kBlockBytes, kBlockBytes);
    const std::lock_guard lock(mixer_->lock_);
    mixer_->MixAhead();
    EXPECT_EQ(RingAt(0), c.result);
    EXPECT_EQ(RingAt(kFrames - 1, 1), c.result);
  }
}

TEST(SoundHeader, FramesFollowTheFormatAndBadHeadersAreRefused) {
  struct Case {
    const char* name;
    std::uint32_t format;
    std::uint32_t byteSize;
    std::uint32_t entrySize;
    std::optional<std::uint32_t> frames;
  };
  // The header takes 12 bytes, so an entry of 412 holds up to 400 bytes of data. That is 100
  // frames at 4 bytes each in format 0 and 400 frames at 1 byte in format 3. A size that gives no
  // whole frame, such as 3 bytes of 16-bit stereo, is refused like an unknown format.
  const Case cases[] = {
      {"16-bit stereo", 0, 400, 412, 100},
      {"16-bit mono", 1, 400, 412, 200},
      {"8-bit stereo", 2, 400, 412, 200},
      {"8-bit mono", 3, 400, 412, 400},
      {"data shorter than the entry", 3, 10, 412, 10},
      {"no data", 0, 0, 12, std::nullopt},
      {"less than a frame", 0, 3, 15, std::nullopt},
      {"beyond the entry", 1, 2000, 100, std::nullopt},
      {"format 4", 4, 10, 22, std::nullopt},
      {"format 7", 7, 10, 22, std::nullopt},
      {"no header", 0, 0, 8, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The entry is built without samples, whatever size its header claims. CheckSoundHeader
    // therefore has to decide from the header and the entry size passed to it and must not read
    // the data.
    const Bytes entry =
        BuildSoundResource(0, {}, SoundHeaderOverride{.format = c.format, .byteSize = c.byteSize});
    const std::optional<SoundHeader> header = CheckSoundHeader(entry.data(), c.entrySize);
    EXPECT_EQ(header ? std::optional(header->frames) : std::nullopt, c.frames);
    if (header) {
      EXPECT_EQ(header->format, static_cast<std::int32_t>(c.format));
      EXPECT_EQ(header->byteSize, c.byteSize);
    }
  }
}

// ---- Voices over the ring -----------------------------------------------------------------

TEST_F(MixerTest, MixVoiceEndsLoopsAndStopsAtTheSampleEnd) {
  // Sample values are the position plus one, so an expected value shows where it was read, and 0
  // is left to mean untouched.
  Samples ramp;
  for (int i = 1; i <= 100; ++i) ramp.push_back(i);
  Store(0, SoundId(1), 1, ramp);
  struct Case {
    const char* name;
    bool loop;
    std::int32_t position;
    std::int32_t frames;
    std::vector<std::int16_t> expected;  // left channel; 0 = untouched
    std::int32_t slotAfter;
    std::int32_t positionAfter;
  };
  // Joins inclusive value ranges and then adds the untouched frames. {91, 100} followed by {1, 10}
  // describes one wrap around the end of the sample.
  auto run = [](std::initializer_list<std::pair<int, int>> parts, int untouched) {
    std::vector<std::int16_t> out;
    for (const auto& [from, to] : parts) {
      for (int v = from; v <= to; ++v) out.push_back(static_cast<std::int16_t>(v));
    }
    out.insert(out.end(), untouched, 0);
    return out;
  };
  // A voice played once ends in the same pass that uses its last frame, even when the block ends
  // there too, and is left with slot -1 and position 0. A looping voice wraps as often as needed:
  // 120 frames from position 90 are 10 + 100 + 10 and end at position 10.
  const Case cases[] = {
      {"once, ends inside", false, 90, 20, run({{91, 100}}, 10), -1, 0},
      {"looping, goes on", true, 90, 120, run({{91, 100}, {1, 100}, {1, 10}}, 0), 0, 10},
      {"once, ends exactly", false, 90, 10, run({{91, 100}}, 0), -1, 0},
      {"looping, ends exactly", true, 90, 10, run({{91, 100}}, 0), 0, 0},
      {"inside the sample", false, 10, 5, run({{11, 15}}, 0), 0, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Voice voice{0, SoundId(1), SoundMixer::kUnity, c.position, c.loop};
    std::vector<std::int16_t> block(2 * c.frames, 0);
    mixer_->MixVoice(block.data(), voice, c.frames);
    for (std::int32_t f = 0; f < c.frames; ++f) EXPECT_EQ(block[2 * f], c.expected[f]) << f;
    EXPECT_EQ(voice.slot, c.slotAfter);
    EXPECT_EQ(voice.position, c.positionAfter);
  }
}

// The play cursor is 8 bytes into block 3, so blocks 0 to 2 have been played and are refilled;
// block 3 is still playing and must keep its old samples. Each refilled block also saves the voice
// as it was at the block's start, at positions 0, 1024 and 2048, from which a later remix can
// render it again.
TEST_F(MixerTest, MixAheadRefillsTheBlocksThePlayCursorLeft) {
  Store(0, SoundId(1), 1, Repeated(100, 20000));
  mixer_->voices_[0] = Voice{0, SoundId(1), SoundMixer::kUnity, 0, true};
  FillRing(-7);
  UseRing(0, 3 * kBlockBytes + 8, 3 * kBlockBytes + 400);
  {
    const std::lock_guard lock(mixer_->lock_);
    mixer_->MixAhead();
  }
  for (std::int32_t f = 0; f < 16 * kFrames; ++f) {
    ASSERT_EQ(RingAt(f), f < 3 * kFrames ? 100 : -7) << f;
  }
  for (std::int32_t block = 0; block < 3; ++block) {
    EXPECT_EQ(mixer_->snapshots_[block][0].position, block * kFrames);
  }
  EXPECT_EQ(mixer_->NextBlock(), 3);
  EXPECT_EQ(mixer_->voices_[0].position, 3 * kFrames);
}

// The write cursor is 100 frames into block 5 and the queue ends where block 12 begins. A new
// voice is mixed into just that stretch, to be heard without waiting for the next refill. A sound
// of 500 frames ends inside block 5, at frame 600 of it.
TEST_F(MixerTest, StartVoiceMixesFromTheWriteCursorToTheQueuedEnd) {
  const struct {
    const char* name;
    std::size_t frames;
    std::int32_t end;  // ring frame where the sound ends
    bool sixthSnapshot;
  } cases[] = {
      {"long sound", 20000, 12 * kFrames, true},
      {"500 frames", 500, 5 * kFrames + 600, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSoundBuffer::Reset();
    // FakeSoundBuffer::Reset does not touch the mixer, so the snapshot the long sound left would
    // otherwise be taken for one of the short sound.
    mixer_->snapshots_[6][0] = Voice{};
    Store(0, SoundId(1), 1, Repeated(7, c.frames));
    UseRing(12, 5 * kBlockBytes, 5 * kBlockBytes + 4 * 100);
    Start(0, 0, false);
    for (std::int32_t f = 0; f < 16 * kFrames; ++f) {
      const bool sounding = f >= 5 * kFrames + 100 && f < c.end;
      ASSERT_EQ(RingAt(f, 1), sounding ? 7 : 0) << f;
    }
    // A negative position means the voice starts inside the block: from -100 it reaches sample 0
    // after 100 frames, which is where the write cursor stood. A remix of block 5 thus puts the
    // sound back at the same place.
    EXPECT_EQ(mixer_->snapshots_[5][0].position, -100);
    // The voice is recorded for block 6 only if it is still playing when that block begins.
    EXPECT_EQ(mixer_->snapshots_[6][0].slot >= 0, c.sixthSnapshot);
  }
}

// Stopping must leave the queue exactly as if the stopped voice had not been there. The ring is
// compared with one that a second mixer renders from the same cursors with the other voice alone.
TEST_F(MixerTest, StopVoiceRendersTheQueueAgainWithoutIt) {
  Store(0, SoundId(1), 0, Repeated(1000, 2 * 30000));
  Store(1, SoundId(2), 3, Repeated(0x90, 30000));
  UseRing(4, 3 * kBlockBytes + 40, 4 * kBlockBytes + 4 * 300);
  Start(0, 0, true);
  Start(1, 1, false);
  mixer_->StopVoice(0);
  // Copied now, because the fake ring is shared and is reset for the reference mixer.
  const std::vector<std::int16_t> stopped = Ring();
  EXPECT_EQ(mixer_->voices_[0].slot, -1);

  FakeSoundBuffer::Reset();
  MixerProbe reference;
  // The reference uses the same sample memory and a copy of the slot table, so both mixers read
  // identical sounds.
  reference.pool_ = mixer_->pool_;
  std::copy(std::begin(mixer_->slots_), std::end(mixer_->slots_), reference.slots_);
  reference.buffer_ = FakeSoundBuffer::Handle();
  reference.nextBlock_ = 4;
  FakeSoundBuffer::play = 3 * kBlockBytes + 40;
  FakeSoundBuffer::write = 4 * kBlockBytes + 4 * 300;
  {
    const std::lock_guard lock(reference.lock_);
    reference.StartVoice(1, 1, false);
  }
  EXPECT_EQ(stopped, Ring());
  // Rules out that the two rings are equal merely because both are silent at the write cursor.
  EXPECT_NE(RingAt(4 * kFrames + 300), 0);
}

TEST_F(MixerTest, AChannelVolumeChangeReachesTheQueueOnlyWithRemixNow) {
  Store(0, SoundId(1), 1, Repeated(1000, 20000));
  // With the next block and both cursors at 0 the whole ring counts as queued, so a remix changes
  // all 16 blocks.
  UseRing(0, 0, 0);
  // Channel c plays on voice 4 + c, so voice 4 is channel 0.
  Start(4, 0, true);
  EXPECT_EQ(RingAt(5 * kFrames), 1000);
  mixer_->SetChannelVolume(0, 0x8000, true);
  for (std::int32_t block = 0; block < 16; ++block) EXPECT_EQ(RingAt(block * kFrames), 500);
  // Without remixing, the new volume is stored but the queued audio keeps the old one. Once the
  // play cursor has moved to block 2, Pump refills blocks 0 and 1 at a quarter, giving 250, while
  // block 2 still holds 500.
  mixer_->SetChannelVolume(0, 0x4000, false);
  EXPECT_EQ(RingAt(5 * kFrames), 500);
  EXPECT_EQ(mixer_->GetChannelVolume(0), 0x4000);
  FakeSoundBuffer::play = 2 * kBlockBytes;
  mixer_->Pump();
  EXPECT_EQ(RingAt(0), 250);
  EXPECT_EQ(RingAt(2 * kFrames - 1), 250);
  EXPECT_EQ(RingAt(2 * kFrames), 500);
}

// The cases run on one playing voice. Coming back from volume 0 to a sample of 1000 shows that a
// remix renders from the stored sound and does not scale what is already in the ring.
TEST_F(MixerTest, TheMasterVolumeIsClampedAndRenderedAtOnce) {
  Store(0, SoundId(1), 1, Repeated(1000, 20000));
  UseRing(0, 0, 0);
  Start(0, 0, true);
  const struct {
    std::int32_t set;
    std::int32_t kept;
    std::int16_t sample;
  } cases[] = {{-5, 0, 0}, {0x8000, 0x8000, 500}, {0x20000, 0x10000, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    mixer_->SetMasterVolume(c.set);
    EXPECT_EQ(mixer_->masterVolume_, c.kept);
    EXPECT_EQ(RingAt(9 * kFrames + 5), c.sample);
  }
}

// Voice 4 exists but belongs to channel 0, so StopVoice(4) must leave it alone; channel sounds are
// stopped by channel number. The volume of an invalid channel reads as 0, and the last call checks
// that a valid number still works.
TEST_F(MixerTest, VoiceAndChannelNumbersOutsideZeroToThreeAreIgnored) {
  Store(0, SoundId(1), 1, Repeated(1000, 20000));
  Start(4, 0, true);
  mixer_->StopVoice(4);
  mixer_->StopVoice(-1);
  mixer_->StopChannel(4);
  mixer_->SetChannelVolume(-1, 0, true);
  mixer_->SetChannelVolume(4, 0, true);
  EXPECT_EQ(mixer_->voices_[4].slot, 0);
  EXPECT_EQ(mixer_->voices_[4].volume, SoundMixer::kUnity);
  EXPECT_EQ(mixer_->GetChannelVolume(4), 0);
  EXPECT_EQ(mixer_->GetChannelVolume(-3), 0);
  EXPECT_FALSE(mixer_->PlayOnChannel(SoundId(1), 4, false));
  EXPECT_FALSE(mixer_->PlayOnChannel(SoundId(1), -1, false));
  mixer_->StopChannel(0);
  EXPECT_EQ(mixer_->voices_[4].slot, -1);
}

// A voice is free when its slot is -1, and a free one wins even behind looping voices. Otherwise
// the largest position among those that do not loop is taken, the lowest number on a tie:
// positions 10, 50, 30, 50 give voice 1. When all four loop, voice 0 is taken after all.
TEST_F(MixerTest, PickVoiceTakesAFreeVoiceElseTheLongestPlayingOneThatDoesNotLoop) {
  struct State {
    std::int32_t slot;
    std::int32_t position;
    bool loop;
  };
  struct Case {
    const char* name;
    State voices[4];
    std::int32_t picked;
  };
  const Case cases[] = {
      {"all free", {{-1, 0, false}, {-1, 0, false}, {-1, 0, false}, {-1, 0, false}}, 0},
      {"the first free", {{0, 10, false}, {1, 20, false}, {-1, 0, false}, {-1, 0, false}}, 2},
      {"the longest playing", {{0, 10, false}, {1, 50, false}, {2, 30, false}, {3, 50, false}}, 1},
      {"all started just now", {{0, 0, false}, {1, 0, false}, {2, 0, false}, {3, 0, false}}, 0},
      {"a looping voice is kept",
       {{0, 10, false}, {1, 90, true}, {2, 30, false}, {3, 20, false}},
       2},
      {"a looping voice 0 is kept", {{0, 0, true}, {1, 0, false}, {2, 0, false}, {3, 0, false}}, 1},
      {"a free voice after loops", {{0, 5, true}, {1, 5, true}, {-1, 0, false}, {3, 5, true}}, 2},
      {"all loop", {{0, 9, true}, {1, 99, true}, {2, 9, true}, {3, 9, true}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::int32_t v = 0; v < 4; ++v) {
      const State& state = c.voices[v];
      mixer_->voices_[v] =
          Voice{state.slot, state.slot, SoundMixer::kUnity, state.position, state.loop};
    }
    EXPECT_EQ(mixer_->PickVoice(0, 4), c.picked);
  }
}

TEST_F(MixerTest, FiveSoundsInOneFrameReplaceTheLongestPlayingVoice) {
  WriteSounds({{1, BuildSoundResource(1, Repeated(10, 20000))},
               {2, BuildSoundResource(1, Repeated(20, 20000))},
               {3, BuildSoundResource(1, Repeated(30, 20000))},
               {4, BuildSoundResource(1, Repeated(40, 20000))},
               {5, BuildSoundResource(1, Repeated(50, 20000))}});
  // Without a buffer every voice stays at position 0: the fifth takes voice 0.
  for (std::uint32_t i = 1; i <= 4; ++i) EXPECT_EQ(mixer_->Play(SoundId(i), false), int(i - 1));
  EXPECT_EQ(mixer_->Play(SoundId(5), false), 0);
  EXPECT_EQ(mixer_->voices_[0].soundId, SoundId(5));
  // Played on: the one mixed furthest goes.
  mixer_->voices_[2].position = 700;
  EXPECT_EQ(mixer_->Play(SoundId(1), false), 2);
  EXPECT_TRUE(mixer_->PlayOnChannel(SoundId(3), 1, true));
  EXPECT_EQ(mixer_->voices_[5].soundId, SoundId(3));
  EXPECT_TRUE(mixer_->voices_[5].loop);
  // Zero and negative ids are refused before any voice is taken.
  for (const std::int32_t id : {0, -5}) {
    EXPECT_EQ(mixer_->Play(id, false), -1);
    EXPECT_FALSE(mixer_->PlayOnChannel(id, 0, false));
  }
}

// ---- The sample cache ---------------------------------------------------------------------

TEST(SlotsNeeded, ARunIsAPowerOfTwoSlots) {
  // A slot holds 88,200 bytes, and the slot count is rounded up to a power of two: 176,401 bytes
  // would fit in three slots but take four, and 1,411,201 bytes need 17 and take 32.
  const struct {
    std::uint32_t bytes;
    std::int32_t slots;
  } cases[] = {{1, 1},       {88'200, 1},     {88'201, 2},     {100'000, 2},
               {176'401, 4}, {1'411'200, 16}, {1'411'201, 32}, {2'000'000, 32}};
  for (const auto& c : cases) EXPECT_EQ(MixerProbe::SlotsNeeded(c.bytes), c.slots) << c.bytes;
}

// Format 3 uses one byte a sample, so the sample counts are the byte sizes. Runs start at a
// multiple of their length: the two-slot sound goes to slot 2 and leaves slot 1 free, the one of
// 16 slots goes to slot 16. Sounds that need more than 16 slots are refused, although nothing is
// playing that would block them.
TEST_F(MixerTest, SoundsTakeAlignedRunsAndLongOnesAreRefused) {
  WriteSounds({{1, BuildSoundResource(3, Repeated(0x90, 88'200))},
               {2, BuildSoundResource(3, Repeated(0x90, 100'000))},
               {3, BuildSoundResource(3, Repeated(0x90, 1'411'200))},
               {4, BuildSoundResource(3, Repeated(0x90, 1'411'201))},
               {5, BuildSoundResource(3, Repeated(0x90, 2'000'000))}});
  EXPECT_EQ(mixer_->LoadSound(SoundId(1)), 0);
  EXPECT_EQ(mixer_->LoadSound(SoundId(2)), 2);
  EXPECT_EQ(mixer_->slots_[3].soundId, SoundId(2));
  EXPECT_EQ(mixer_->LoadSound(SoundId(3)), 16);
  EXPECT_EQ(mixer_->slots_[31].soundId, SoundId(3));
  EXPECT_EQ(mixer_->LoadSound(SoundId(4)), -1);
  EXPECT_EQ(mixer_->LoadSound(SoundId(5)), -1);
  EXPECT_EQ(mixer_->Play(SoundId(5), false), -1);
}

// The sound used last has age 0 and the others grow older. Asking for a cached sound again only
// renews its age, here swapping the ages of slots 0 and 1.
TEST_F(MixerTest, ALoadedSoundIsNotReadAgainAndBecomesTheYoungest) {
  WriteSounds({{1, BuildSoundResource(1, Repeated(11, 100))},
               {2, BuildSoundResource(1, Repeated(22, 100))}});
  ASSERT_EQ(mixer_->LoadSound(SoundId(1)), 0);
  ASSERT_EQ(mixer_->LoadSound(SoundId(2)), 1);
  EXPECT_EQ(mixer_->slots_[0].age, 1);
  // The archive changes under it: a second load must not read it.
  WriteSounds({{1, BuildSoundResource(1, Repeated(99, 100))},
               {2, BuildSoundResource(1, Repeated(22, 100))}});
  EXPECT_EQ(mixer_->LoadSound(SoundId(1)), 0);
  EXPECT_EQ(mixer_->slots_[0].age, 0);
  EXPECT_EQ(mixer_->slots_[1].age, 1);
  // Still 11, the value from before the archive was rewritten with 99.
  EXPECT_EQ(LoadI16(mixer_->pool_), 11);
}

// Fills all 32 slots with one-slot sounds in order, so sound i lies in slot i - 1 and sound 1 is
// the oldest. Sound 33 is in the archive but not loaded, and loading it forces an eviction.
class FullCacheTest : public MixerTest {
 protected:
  FullCacheTest() {
    std::map<std::uint32_t, Bytes> sounds;
    for (std::uint32_t i = 1; i <= 33; ++i) {
      sounds[i] = BuildSoundResource(1, Repeated(static_cast<std::int32_t>(i), 100));
    }
    WriteSounds(sounds);
    for (std::uint32_t i = 1; i <= 32; ++i) {
      EXPECT_EQ(mixer_->LoadSound(SoundId(i)), static_cast<std::int32_t>(i - 1));
    }
  }
};

TEST_F(FullCacheTest, TheOldestRunIsEvicted) {
  EXPECT_EQ(mixer_->LoadSound(SoundId(33)), 0);
  EXPECT_EQ(mixer_->FindSound(SoundId(1)), -1);
}

// Slot 0 is the oldest but is passed over because a looping voice plays it. The next oldest is
// sound 2, as the loop renewed sounds 2 to 32 in that order.
TEST_F(FullCacheTest, ARunALoopingVoicePlaysIsKept) {
  ASSERT_TRUE(mixer_->PlayOnChannel(SoundId(1), 0, true));
  // Used again, the others leave sound 1 the oldest.
  for (std::uint32_t i = 2; i <= 32; ++i) mixer_->LoadSound(SoundId(i));
  EXPECT_EQ(mixer_->LoadSound(SoundId(33)), 1);
  EXPECT_EQ(mixer_->FindSound(SoundId(2)), -1);
  EXPECT_EQ(mixer_->voices_[4].soundId, SoundId(1));
}

// Voices that do not loop give no protection. They are stopped when their samples are replaced, or
// they would go on with the data of sound 33; channel 2 is voice 6.
TEST_F(FullCacheTest, ARunThatOnlyVoicesPlayingOncePlayIsEvictedAndStopsThem) {
  ASSERT_EQ(mixer_->Play(SoundId(1), false), 0);
  ASSERT_TRUE(mixer_->PlayOnChannel(SoundId(1), 2, false));
  for (std::uint32_t i = 2; i <= 32; ++i) mixer_->LoadSound(SoundId(i));
  EXPECT_EQ(mixer_->LoadSound(SoundId(33)), 0);
  EXPECT_EQ(mixer_->voices_[0].slot, -1);
  EXPECT_EQ(mixer_->voices_[6].slot, -1);
}

// Two voices on one sound add up to 1600. Freeing the run stops both, but the queued audio and the
// block snapshots still come from them. The remix must leave those snapshots out, both to reach
// silence and to avoid bringing the stopped voices back.
TEST_F(MixerTest, EvictionStopsItsVoicesAndTheRemixSkipsTheirSnapshots) {
  Store(0, SoundId(1), 1, Repeated(800, 20000));
  UseRing(0, 0, 0);
  Start(0, 0, false);
  Start(5, 0, false);
  EXPECT_EQ(RingAt(3 * kFrames), 1600);
  {
    const std::lock_guard lock(mixer_->lock_);
    mixer_->FreeRun(0);
  }
  EXPECT_EQ(mixer_->voices_[0].slot, -1);
  EXPECT_EQ(mixer_->voices_[5].slot, -1);
  mixer_->Remix();
  EXPECT_EQ(RingAt(3 * kFrames), 0);
  EXPECT_EQ(mixer_->voices_[0].slot, -1);
  EXPECT_EQ(mixer_->voices_[5].slot, -1);
}

TEST_F(MixerTest, ACandidateInsideALongerLoopingRunIsRefused) {
  // Slots 0 and 1 hold one sound that a looping voice plays; they are the oldest.
  for (std::int32_t s = 0; s < SoundMixer::kSlots; ++s) {
    // Both slots of the pair have age 100, and the others have their slot number as age. Without
    // the looping voice slot 0 would be chosen first; with it the oldest candidates are slot 31
    // for one slot and the pair at 30 for two.
    const bool pair = s < 2;
    mixer_->slots_[s] = SampleSlot{pair ? SoundId(1) : SoundId(10 + s), 1, pair ? 100 : s,
                                   pair ? 100'000u : 100u, 100};
  }
  // The voice names slot 0 only, yet slot 1 must be refused as well because it holds the rest of
  // the same sound.
  mixer_->voices_[6] = Voice{0, SoundId(1), SoundMixer::kUnity, 0, true};
  const std::lock_guard lock(mixer_->lock_);
  EXPECT_EQ(mixer_->PickRun(1), 31);
  EXPECT_EQ(mixer_->PickRun(2), 30);
  mixer_->voices_[6].loop = false;
  EXPECT_EQ(mixer_->PickRun(1), 0);
}

TEST_F(MixerTest, SamplesTheMixerCannotPlayAreRefusedWithoutHanging) {
  struct Case {
    const char* name;
    Bytes entry;
  };
  // Three bytes of data under a header that says 16-bit stereo: less than one frame of four bytes.
  Bytes threeBytes = BuildSoundResource(3, Samples{1, 2, 3}, SoundHeaderOverride{.format = 0});
  Bytes shortEntry = BuildSoundResource(1, Repeated(5, 44), SoundHeaderOverride{.byteSize = 2000});
  const Case cases[] = {
      {"format 0, size 0", BuildSoundResource(0, {})},
      {"format 0, size 3", threeBytes},
      {"format 3, size 0", BuildSoundResource(3, {})},
      {"size 2000 in an entry of 100 bytes", shortEntry},
      {"format 7", BuildSoundResource(1, Repeated(5, 20), SoundHeaderOverride{.format = 7})},
      {"an entry of 8 bytes", Bytes(8, 0)},
  };
  std::map<std::uint32_t, Bytes> sounds;
  std::uint32_t index = 1;
  for (const Case& c : cases) sounds[index++] = c.entry;
  // After the loop the index is one past the bad entries, so this playable sound follows them and
  // case i - 1 belongs to sound i.
  sounds[index] = BuildSoundResource(1, Repeated(300, 20000));
  ASSERT_EQ(shortEntry.size(), 100u);
  WriteSounds(sounds);
  UseRing(0, 0, 0);
  for (std::uint32_t i = 1; i < index; ++i) {
    SCOPED_TRACE(cases[i - 1].name);
    // Looping is asked for on purpose: a sound without a whole frame could wrap forever without
    // filling a block.
    EXPECT_EQ(mixer_->Play(SoundId(i), true), -1);
    EXPECT_FALSE(mixer_->PlayOnChannel(SoundId(i), 0, true));
  }
  // Voice 0 is still free, so the refused sounds took no voice, and the mixer goes on working
  // after them.
  EXPECT_EQ(mixer_->Play(SoundId(index), false), 0);
  for (std::int32_t block = 0; block < 16; ++block) EXPECT_EQ(RingAt(block * kFrames + 9), 300);
}

TEST_F(MixerTest, AVoiceOnASampleWithoutFramesEnds) {
  // Puts an empty sample straight into the cache, past the header check, so MixVoice itself has to
  // end the looping voice and not wait for progress that cannot come.
  mixer_->slots_[0] = SampleSlot{SoundId(1), 0, 0, 0, 0};
  Voice voice{0, SoundId(1), SoundMixer::kUnity, 0, true};
  std::int16_t block[2 * kFrames] = {};
  mixer_->MixVoice(block, voice, kFrames);
  EXPECT_EQ(voice.slot, -1);
}

// ---- The mixing thread ----------------------------------------------------------------------

TEST_F(MixerTest, InitStartsTheThreadThatRefillsOnEachNotification) {
  // Makes the later check for 0 meaningful: Init has to clear the ring before it is played.
  FillRing(-7);
  Settings.SEVolume = 0x30000;
  mixer_->Init();
  EXPECT_EQ(FakeSoundBuffer::Calls(),
            (std::vector<std::string>{"CreateBuffer 65536 22050", "Play loop"}));
  EXPECT_EQ(RingAt(100), 0);
  EXPECT_EQ(mixer_->masterVolume_, SoundMixer::kUnity);
  const std::vector<SoundNotifyPosition> notify = FakeSoundBuffer::Notify();
  // One position at the start of each of the 16 blocks wakes the mixing thread, and the extra one
  // ties the stopping of the buffer to the quit event.
  ASSERT_EQ(notify.size(), 17u);
  for (std::uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(notify[i].offset, i * kBlockBytes);
    EXPECT_EQ(notify[i].event, mixer_->notifyEvent_.get());
  }
  EXPECT_EQ(notify[16].offset, kSoundNotifyStop);
  EXPECT_EQ(notify[16].event, mixer_->quitEvent_.get());
  EXPECT_TRUE(mixer_->thread_.IsRunning());
  EXPECT_EQ(mixer_->NextBlock(), 0);

  // The cursor moves before the signal, or the thread could wake, find nothing to refill and go
  // back to waiting. With the cursor at block 2 it refills blocks 0 and 1, in its own time, which
  // is why the result is polled.
  FakeSoundBuffer::play = 2 * kBlockBytes;
  FakeSoundBuffer::Signal(false);
  EXPECT_TRUE(Eventually([&] { return mixer_->NextBlock() == 2; }));

  mixer_->Shutdown();
  // The buffer is stopped before it is freed, and both happen once.
  EXPECT_EQ(
      FakeSoundBuffer::Calls(),
      (std::vector<std::string>{"CreateBuffer 65536 22050", "Play loop", "Stop", "FreeBuffer"}));
  EXPECT_FALSE(mixer_->thread_.IsRunning());
  EXPECT_EQ(mixer_->notifyEvent_, nullptr);
  EXPECT_EQ(mixer_->quitEvent_, nullptr);
  EXPECT_EQ(mixer_->buffer_, nullptr);
}

// Creating the buffer is still tried, but without one there is no playing, locking, stopping or
// freeing. Voices are still assigned and stopped, so callers see the same answers, and the thread
// starts and has to be ended by Shutdown all the same.
TEST_F(MixerTest, WithoutASoundObjectVoicesFollowTheCallsAndNothingIsMixed) {
  Devices.sound = nullptr;
  WriteSounds({{1, BuildSoundResource(1, Repeated(5, 100))}});
  mixer_->Init();
  EXPECT_TRUE(mixer_->thread_.IsRunning());
  EXPECT_EQ(mixer_->Play(SoundId(1), true), 0);
  mixer_->Pump();
  mixer_->SetMasterVolume(0x4000);
  mixer_->StopVoice(0);
  EXPECT_EQ(FakeSoundBuffer::locks, 0);
  EXPECT_EQ(mixer_->voices_[0].slot, -1);
  mixer_->Shutdown();
  EXPECT_FALSE(mixer_->thread_.IsRunning());
  EXPECT_EQ(FakeSoundBuffer::Calls(), std::vector<std::string>{"CreateBuffer 65536 22050"});
}

TEST_F(MixerTest, ShutdownWithoutInitOrTwiceDoesNothing) {
  mixer_->Shutdown();
  mixer_->Shutdown();
  mixer_->Init();
  mixer_->Shutdown();
  mixer_->Shutdown();
  // One set of calls although Shutdown ran four times: it acts only after an Init and only once.
  EXPECT_EQ(
      FakeSoundBuffer::Calls(),
      (std::vector<std::string>{"CreateBuffer 65536 22050", "Play loop", "Stop", "FreeBuffer"}));
}

// Threads of this process named `name`.
int ThreadsNamed(const std::string& name) {
  int count = 0;
  // Linux lists each thread of the process as a folder here, and its comm file holds the thread's
  // name on one line.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    std::getline(comm, line);
    if (line == name) ++count;
  }
  return count;
}

TEST(MixerPasses, WithoutASoundDeviceEveryPassEndsItsMixingThread) {
  qrvtest::ResetGameGlobals();
  Desktop16Bit = true;
  qrvtest::ProgramFolderFixture program;
  program.InstallFixtures();
  program.Install("FixSoundNull", "Sonnel");
  // Two passes, so that a thread left over from the first would be counted in the second.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ArenaInit();
    ASSERT_NO_THROW(LoadPlugins());
    ASSERT_NO_THROW(InitDevices());
    EXPECT_EQ(Devices.sound, nullptr);
    // The thread names itself once it runs.
    EXPECT_TRUE(Eventually([] { return ThreadsNamed("mixer") == 1; }));
    FreeDevices();
    // Checked at once and not polled: the thread must already be gone when FreeDevices returns.
    EXPECT_EQ(ThreadsNamed("mixer"), 0);
  }
  qrvtest::ResetGameGlobals();
}

}  // namespace
