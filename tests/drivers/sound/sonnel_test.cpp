// DLL/Sonnel.so as the game and the music library bind it, on the host's audio output in
// manual mode: the test renders the mix itself and reads exact samples.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "drivers/contracts/sound_driver.h"
#include "host/audio_output.h"
#include "host/event.h"
#include "host/library.h"
#include "tests/support/driver_table.h"
#include "tests/support/elf_symbols.h"

namespace {

// Binds the sound library's entry points into a SoundApi and drives them with the host's output in
// manual mode, so that time passes only when a test calls Render. Sound goes in through Lock and
// Unlock, is mixed by Render, and comes back as frames that are compared exactly; cursors and
// events are checked between renders. Byte offsets and frame counts differ by a factor of four,
// the size of one stereo 16-bit frame. The fixture frees the buffers made with Create before it
// frees the device.
const std::string kPath = std::string(QRV_DLL_DIR) + "/Sonnel.so";

constexpr std::uint32_t kRate = 22050;

// The two samples lie side by side, so a vector of frames can be passed to the mixer as
// interleaved 16-bit samples and copied as raw bytes into a locked buffer.
struct Frame {
  std::int16_t left;
  std::int16_t right;
  bool operator==(const Frame&) const = default;
};

// Lets GoogleTest print frames as sample pairs when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Frame& frame) {
  return out << "(" << frame.left << ", " << frame.right << ")";
}

class SonnelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before InitSound, so that no audio thread takes frames the test means to render
    // itself.
    host::AudioOutput::SetManualMode(true);
    ASSERT_TRUE(library_.Open(kPath)) << library_.Error();
    ASSERT_TRUE(qrvtest::BindTable(library_, kSoundApiNames, api_));
    device_ = api_.InitSound(nullptr);
    ASSERT_NE(device_, nullptr);
  }

  void TearDown() override {
    // Create puts its buffers in this list, so a test must not free one of them itself, or it
    // would be freed twice.
    for (SoundBuffer* buffer : buffers_) api_.FreeBuffer(buffer);
    api_.FreeSound(device_);
  }

  SoundBuffer* Create(std::uint32_t bytes) {
    SoundBuffer* buffer = api_.CreateBuffer(device_, bytes, kRate);
    // EXPECT rather than ASSERT, because a fatal assertion can only return from a void function;
    // the caller may get null.
    EXPECT_NE(buffer, nullptr);
    if (buffer != nullptr) buffers_.push_back(buffer);
    return buffer;
  }

  // Writes frames at a byte offset through Lock and Unlock.
  void Write(SoundBuffer* buffer, std::uint32_t offset, const std::vector<Frame>& frames) {
    SoundLock lock{};
    const auto bytes = static_cast<std::uint32_t>(frames.size() * sizeof(Frame));
    ASSERT_TRUE(api_.Lock(buffer, &lock, offset, bytes));
    // Lock shortens a range that crosses the buffer's end, so this check keeps the copy below
    // inside the locked memory. Callers must pass a range that does not wrap.
    ASSERT_EQ(lock.bytes, bytes);
    std::memcpy(lock.data, frames.data(), bytes);
    api_.Unlock(&lock);
  }

  static std::vector<Frame> Render(int frames) {
    // The 0x5555 filling shows samples the mixer left unwritten, which zeros would hide as
    // silence. At least one frame must be asked for, since the address of the first is taken.
    std::vector<Frame> out(static_cast<std::size_t>(frames), Frame{0x5555, 0x5555});
    host::AudioOutput::Core().Render(&out[0].left, frames);
    return out;
  }

  std::pair<std::uint32_t, std::uint32_t> Cursors(SoundBuffer* buffer) {
    // Values that are no valid cursor, so a call that fails to store its results is noticed.
    std::uint32_t play = 0xDEAD;
    std::uint32_t write = 0xDEAD;
    api_.GetCurrentPosition(buffer, &play, &write);
    return {play, write};
  }

  host::Library library_;
  SoundApi api_;
  SoundDevice* device_ = nullptr;
  std::vector<SoundBuffer*> buffers_;
};

// Frames that carry their own index: (i, -i), from `first` on.
std::vector<Frame> Indexed(int first, int count) {
  // The index makes a skipped, repeated or misplaced frame visible, and the opposite signs show
  // swapped channels. Tests that must tell sound from silence start at 1, because frame 0 is (0,
  // 0).
  std::vector<Frame> frames;
  for (int i = first; i < first + count; ++i) {
    frames.push_back({static_cast<std::int16_t>(i), static_cast<std::int16_t>(-i)});
  }
  return frames;
}

std::vector<Frame> Constant(Frame frame, int count) {
  return std::vector<Frame>(static_cast<std::size_t>(count), frame);
}

std::vector<Frame> Join(std::vector<Frame> a, const std::vector<Frame>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(SonnelTest, ExportsExactlyTheTwelveEntryPoints) {
  const std::set<std::string> expected(std::begin(kSoundEntryNames), std::end(kSoundEntryNames));
  EXPECT_EQ(qrvtest::DefinedDynamicSymbols(kPath), expected);
  // These two names are in the bound table but are not exported, and binding still succeeds with
  // their pointers left null.
  EXPECT_EQ(api_.SetState, nullptr);
  EXPECT_EQ(api_.Restore, nullptr);
}

TEST_F(SonnelTest, VolumeScalesEverySample) {
  struct Case {
    std::int32_t volume;
    Frame expected;
  };
  // 65536 is full volume; larger values are capped to it and negative ones are silent. Results are
  // rounded down, not toward zero: at volume 100, 20000 * 100 / 65536 is about 30.5, which gives
  // 30 on the left and -31 on the right. Volume 1 therefore still leaves -1 of a negative sample.
  const Case cases[] = {
      {65536, {20000, -20000}},
      {32768, {10000, -10001}},
      {100, {30, -31}},
      {1, {0, -1}},
      {0, {0, 0}},
      {-1, {0, 0}},
      {INT32_MIN, {0, 0}},
      {65537, {20000, -20000}},
      {0x7FFFFFFF, {20000, -20000}},
  };
  SoundBuffer* buffer = Create(64);
  Write(buffer, 0, Constant({20000, -20000}, 16));
  api_.Play(buffer, true);
  for (const Case& c : cases) {
    api_.SetVolume(buffer, c.volume);
    EXPECT_EQ(Render(8), Constant(c.expected, 8)) << c.volume;
  }
}

TEST_F(SonnelTest, LockHandsOutTheFirstRegion) {
  struct Case {
    std::uint32_t offset, bytes;
    bool ok;
    std::uint32_t lockedOffset, lockedBytes;
  };
  // Zero bytes ask for the whole buffer. A range over the end is cut there, with no second region
  // for the rest: 60000 + 10000 gives 65536 - 60000 = 5536 bytes. An offset at or past the end, or
  // a length above the buffer's size, is refused.
  const Case cases[] = {
      {0, 0, true, 0, 65536},       {60000, 10000, true, 60000, 5536}, {100, 400, true, 100, 400},
      {65532, 4, true, 65532, 4},   {65536, 4, false, 0, 0},           {0, 70000, false, 0, 0},
      {0xFFFFFFFF, 1, false, 0, 0},
  };
  SoundBuffer* buffer = Create(65536);
  SoundLock whole{};
  ASSERT_TRUE(api_.Lock(buffer, &whole, 0, 0));
  // The start of the buffer's memory, against which the later lock pointers are checked. This lock
  // is not released, so the following ones also show that locks may overlap.
  auto* base = static_cast<std::uint8_t*>(whole.data);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offset << "+" << c.bytes);
    SoundLock lock;
    std::memset(&lock, 0x77, sizeof lock);
    const SoundLock before = lock;
    EXPECT_EQ(api_.Lock(buffer, &lock, c.offset, c.bytes), c.ok);
    if (!c.ok) {
      // A refused lock leaves the caller's structure as it was, byte for byte.
      EXPECT_EQ(std::memcmp(&lock, &before, sizeof lock), 0);
      continue;
    }
    EXPECT_EQ(lock.buffer, buffer);
    EXPECT_EQ(lock.offset, c.lockedOffset);
    EXPECT_EQ(lock.bytes, c.lockedBytes);
    EXPECT_EQ(lock.data, base + c.lockedOffset);
  }
  SoundLock none;
  std::memset(&none, 0x77, sizeof none);
  EXPECT_FALSE(api_.Lock(nullptr, &none, 0, 0));
  // Unlike a refused range, a null buffer does change the structure: its buffer pointer is
  // cleared.
  EXPECT_EQ(none.buffer, nullptr);
}

TEST_F(SonnelTest, WritingBehindTheWriteCursorIsNotHeard) {
  SoundBuffer* buffer = Create(8192);
  api_.Play(buffer, true);
  EXPECT_EQ(Render(256), Constant({0, 0}, 256));
  // The play cursor marks the start of the chunk rendered last and the write cursor its end: 256
  // frames of 4 bytes are 1024. The next render reads from the write cursor, so the 7s written at
  // 0 come too late for this pass and the 9s at 1024 are heard.
  EXPECT_EQ(Cursors(buffer), std::make_pair(0u, 1024u));
  Write(buffer, 0, Constant({7, 7}, 256));
  Write(buffer, 1024, Constant({9, 9}, 256));
  EXPECT_EQ(Render(256), Constant({9, 9}, 256));
  EXPECT_EQ(Cursors(buffer), std::make_pair(1024u, 2048u));
}

TEST_F(SonnelTest, ALoopingBufferWraps) {
  SoundBuffer* buffer = Create(4096);
  Write(buffer, 0, Indexed(0, 1024));
  api_.Play(buffer, true);
  // The buffer holds 1024 frames, so 1500 run 476 into the second pass. The next 1500 take the
  // remaining 548 and then 952 from the start, which leaves the cursors at frames 476 and 952.
  EXPECT_EQ(Render(1500), Join(Indexed(0, 1024), Indexed(0, 476)));
  EXPECT_EQ(Render(1500), Join(Indexed(476, 548), Indexed(0, 952)));
  EXPECT_EQ(Cursors(buffer), std::make_pair(476u * 4, 952u * 4));
}

TEST_F(SonnelTest, ABufferPlayedOnceStopsAtItsEnd) {
  SoundBuffer* buffer = Create(4096);
  Write(buffer, 0, Indexed(1, 1024));
  host::Event stopped;
  const SoundNotifyPosition notify[] = {{kSoundNotifyStop, &stopped}};
  api_.SetNotify(buffer, 1, notify);
  api_.Play(buffer, false);
  EXPECT_EQ(Render(1500), Join(Indexed(1, 1024), Constant({0, 0}, 476)));
  EXPECT_TRUE(stopped.Wait(0));
  // Reaching the end rewinds both cursors, whereas Stop keeps the position.
  EXPECT_EQ(Cursors(buffer), std::make_pair(0u, 0u));
  EXPECT_EQ(Render(100), Constant({0, 0}, 100));
  // The earlier wait consumed the signal, and rendering a buffer that has already ended must not
  // raise it again.
  EXPECT_FALSE(stopped.Wait(0));
  // Played again, it starts over.
  api_.Play(buffer, false);
  EXPECT_EQ(Render(10), Indexed(1, 10));
}

TEST_F(SonnelTest, NotificationsFireOncePerPassInOrder) {
  SoundBuffer* buffer = Create(0x10000);
  // The seventeenth position, 16 * 0x1000, equals the buffer's size. No byte lies there, so its
  // event must stay silent; the expected list has only 0 to 15.
  host::Event events[17];
  std::vector<SoundNotifyPosition> notify;
  for (std::uint32_t i = 0; i < 17; ++i) notify.push_back({i * 0x1000, &events[i]});
  api_.SetNotify(buffer, static_cast<std::uint32_t>(notify.size()), notify.data());
  api_.Play(buffer, true);

  std::vector<int> fired;
  for (int chunk = 0; chunk < 64; ++chunk) {
    // 512 frames are 0x800 bytes, half the distance between two positions, so a chunk passes at
    // most one of them and the order can be seen. 64 chunks make exactly two passes.
    Render(512);
    for (int i = 0; i < 17; ++i) {
      if (events[i].Wait(0)) fired.push_back(i);
    }
  }
  std::vector<int> expected;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 16; ++i) expected.push_back(i);
  }
  EXPECT_EQ(fired, expected);

  // A new list replaces the old one at any time; an empty one clears it.
  api_.SetNotify(buffer, 1, &notify[1]);
  // One full pass, enough to cross every position in the buffer once.
  Render(0x10000 / 4);
  EXPECT_FALSE(events[0].Wait(0));
  EXPECT_TRUE(events[1].Wait(0));
  api_.SetNotify(buffer, 0, nullptr);
  Render(0x10000 / 4);
  EXPECT_FALSE(events[1].Wait(0));
}

TEST_F(SonnelTest, StopKeepsThePositionAndAlwaysSignals) {
  SoundBuffer* buffer = Create(8192);
  Write(buffer, 0, Indexed(1, 2048));
  host::Event stopped;
  const SoundNotifyPosition notify[] = {{kSoundNotifyStop, &stopped}};
  api_.SetNotify(buffer, 1, notify);
  api_.Play(buffer, true);
  Render(256);
  api_.Stop(buffer);
  EXPECT_TRUE(stopped.Wait(0));
  // After a stop the play cursor joins the write cursor, at the end of what was rendered.
  EXPECT_EQ(Cursors(buffer), std::make_pair(1024u, 1024u));
  EXPECT_EQ(Render(16), Constant({0, 0}, 16));
  // Stopping a buffer that is already stopped signals the event again.
  api_.Stop(buffer);
  EXPECT_TRUE(stopped.Wait(0));
  api_.Play(buffer, true);
  // 256 frames were played before the stop, and numbering began at 1, so sound resumes with frame
  // 257.
  EXPECT_EQ(Render(16), Indexed(257, 16));
}

TEST_F(SonnelTest, SetCurrentPositionMovesBothCursorsToAWholeFrame) {
  struct Case {
    std::uint32_t position, cursor;
  };
  // Positions wrap at the buffer's size and are rounded down to a multiple of 4: 1027 becomes
  // 1024, and 8192 + 12 becomes 12.
  const Case cases[] = {{0, 0}, {5, 4}, {1027, 1024}, {8192, 0}, {8192 + 12, 12}};
  SoundBuffer* buffer = Create(8192);
  Write(buffer, 0, Indexed(0, 2048));
  for (const Case& c : cases) {
    api_.SetCurrentPosition(buffer, c.position);
    EXPECT_EQ(Cursors(buffer), std::make_pair(c.cursor, c.cursor)) << c.position;
  }
  api_.SetCurrentPosition(buffer, 400);
  api_.Play(buffer, false);
  // Byte 400 is frame 100; Play starts from the position set and does not rewind.
  EXPECT_EQ(Render(4), Indexed(100, 4));
}

TEST_F(SonnelTest, BuffersAreSummedAndClamped) {
  struct Case {
    Frame a, b, sum;
  };
  // The sum is formed beyond 16 bits and then limited, so 60000 becomes 32767 instead of wrapping
  // to a negative sample.
  const Case cases[] = {
      {{30000, -30000}, {30000, -30000}, {32767, -32768}},
      {{1000, -400}, {-400, 1000}, {600, 600}},
  };
  SoundBuffer* a = Create(64);
  SoundBuffer* b = Create(64);
  api_.Play(a, true);
  api_.Play(b, true);
  for (const Case& c : cases) {
    Write(a, 0, Constant(c.a, 16));
    Write(b, 0, Constant(c.b, 16));
    EXPECT_EQ(Render(16), Constant(c.sum, 16));
  }
}

TEST_F(SonnelTest, NullObjectsAreHarmless) {
  const std::size_t buffersBefore = host::AudioOutput::Core().BufferCount();
  EXPECT_EQ(api_.CreateBuffer(nullptr, 4096, kRate), nullptr);
  EXPECT_EQ(host::AudioOutput::Core().BufferCount(), buffersBefore);
  struct Case {
    std::uint32_t bytes, rate;
  };
  // Refused in turn: an empty buffer, a size that is not whole frames, a rate other than 22050,
  // and a size that is too large. The buffer count must not change, so a refused call leaves
  // nothing behind in the mixer.
  const Case refused[] = {{0, kRate}, {6, kRate}, {4096, 44100}, {0x10000000, kRate}};
  for (const Case& c : refused) {
    EXPECT_EQ(api_.CreateBuffer(device_, c.bytes, c.rate), nullptr) << c.bytes << " " << c.rate;
  }
  EXPECT_EQ(host::AudioOutput::Core().BufferCount(), buffersBefore);

  std::uint32_t play = 0xDEAD;
  std::uint32_t write = 0xDEAD;
  api_.GetCurrentPosition(nullptr, &play, &write);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(write, 0u);
  api_.GetCurrentPosition(nullptr, nullptr, nullptr);
  SoundLock lock{};
  api_.Unlock(&lock);
  api_.Unlock(nullptr);
  api_.Play(nullptr, true);
  api_.Stop(nullptr);
  api_.SetNotify(nullptr, 0, nullptr);
  api_.SetCurrentPosition(nullptr, 4);
  api_.SetVolume(nullptr, 100);
  api_.FreeBuffer(nullptr);
  api_.FreeSound(nullptr);
}

TEST_F(SonnelTest, BuffersOutliveTheirDevice) {
  SoundBuffer* buffer = Create(64);
  SoundDevice* second = api_.InitSound(nullptr);
  ASSERT_NE(second, nullptr);
  // Made through api_ and not Create, so the test can free it itself without TearDown freeing it
  // again.
  SoundBuffer* orphan = api_.CreateBuffer(second, 64, kRate);
  ASSERT_NE(orphan, nullptr);
  api_.FreeSound(second);
  Write(orphan, 0, Constant({3, 3}, 16));
  api_.Play(orphan, true);
  api_.Stop(orphan);
  api_.FreeBuffer(orphan);
  api_.Play(buffer, true);
  // Silence here means that the freed buffer with its 3s has left the mix, and that a new buffer
  // starts out as zeros.
  EXPECT_EQ(Render(4), Constant({0, 0}, 4));
}

// Uses no fixture, because the fixture's own open library would keep the file loaded after Close.
// It must therefore choose manual mode itself, and it frees the buffer and the device while the
// library's code is still there to do it.
TEST(SonnelLibrary, ClosingUnloadsTheLibrary) {
  host::AudioOutput::SetManualMode(true);
  host::Library library;
  ASSERT_TRUE(library.Open(kPath)) << library.Error();
  SoundApi sound;
  ASSERT_TRUE(qrvtest::BindTable(library, kSoundApiNames, sound));
  SoundDevice* device = sound.InitSound(nullptr);
  ASSERT_NE(device, nullptr);
  sound.FreeBuffer(sound.CreateBuffer(device, 64, kRate));
  sound.FreeSound(device);
  library.Close();
  EXPECT_FALSE(host::IsLibraryLoaded(kPath));
}

}  // namespace
