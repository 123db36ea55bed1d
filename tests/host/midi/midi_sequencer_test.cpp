/*
 * Plays a half-second song on host::MidiSequencer and checks when it ends, which notices reach the
 * window and which device ids are accepted. Audio output is in manual mode, so the tests move song
 * time forward by rendering frames themselves; a song's end comes back as a kMmMciNotify message,
 * which TakeNotices reads from the queue. The base fixture offers no SoundFont, while a derived
 * one swaps in a real font and compares samples. SoundFont candidates are set before Acquire, and
 * Release comes before the window is freed.
 */
#include "host/midi/midi_sequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/audio_output.h"
#include "host/messages.h"
#include "host/midi/sound_fonts.h"
#include "host/transcript.h"
#include "host/window.h"
#include "tests/support/temp_folder.h"
#include "tools/media_writers/midi_writer.h"

namespace {

using qrvtools::BuildMidiFile;
using qrvtools::MidiSong;

constexpr const char* kTimGm = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// 480 ticks at 500,000 us a quarter and division 480: half a second, 11,025 frames.
MidiSong OneNoteSong() {
  MidiSong song;
  // The end of track adds 0 ticks, so the song ends at the note off: 480 / 480 quarters x 0.5 s x
  // 22,050 frames a second = 11,025.
  song.tracks.push_back({{qrvtools::ProgramChange(0, 0, 0), qrvtools::NoteOn(0, 0, 69, 110),
                          qrvtools::NoteOff(480, 0, 69), qrvtools::EndOfTrack(0)}});
  return song;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before Open reads it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

class MidiSequencerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::AudioOutput::SetManualMode(true);
    // An empty list keeps a font installed on the machine out of the timing tests; the nullopt in
    // TearDown ends the override.
    host::SetSoundFontCandidatesForTests(std::vector<std::string>{});
    host::WindowParams params;
    params.title = "midi";
    params.width = 32;
    params.height = 32;
    params.proc = &host::DefaultWindowProc;
    params.frameWidth = 16;
    params.frameHeight = 16;
    window_ = host::CreateWindow(params);
    ASSERT_NE(window_, nullptr);
    TakeNotices();
    host::MidiSequencer::Acquire();
    song_ = folder_.Path() + "/song.mid";
    WriteFile(song_, BuildMidiFile(OneNoteSong()));
  }

  void TearDown() override {
    // Release drops the open devices, so none that names the window as its notice target is left
    // when the window goes.
    host::MidiSequencer::Release();
    host::FreeWindow(window_);
    TakeNotices();
    host::SetSoundFontCandidatesForTests(std::nullopt);
  }

  static std::vector<std::int16_t> Render(int frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    host::AudioOutput::Core().Render(out.data(), frames);
    return out;
  }

  // The notices queued for the test window, taken off the queue.
  std::vector<std::uint32_t> TakeNotices() {
    std::vector<std::uint32_t> ids;
    host::Message message;
    while (host::PeekMessage(message, true)) {
      // Other messages are taken off the queue too and dropped. A notice carries its device id in
      // lParam.
      if (message.message != kMmMciNotify) continue;
      EXPECT_EQ(message.window, window_);
      EXPECT_EQ(message.wParam, kMciNotifySuccessful);
      ids.push_back(static_cast<std::uint32_t>(message.lParam));
    }
    return ids;
  }

  // Renders in steps of `step` frames until a notice comes or `limit` frames were rendered;
  // returns the frames rendered when it came (0: none came).
  int RenderUntilNotice(int limit, int step, std::uint32_t expectedId) {
    for (int rendered = 0; rendered < limit;) {
      Render(step);
      // The count moves in whole steps: with 64, an end at frame 11,025 is seen at 173 x 64 =
      // 11,072 at the earliest.
      rendered += step;
      const std::vector<std::uint32_t> ids = TakeNotices();
      if (!ids.empty()) {
        // The whole list is compared, so a second notice or another device's id in the same step
        // fails as well.
        EXPECT_EQ(ids, std::vector<std::uint32_t>{expectedId});
        return rendered;
      }
    }
    return 0;
  }

  qrvtest::TempFolder folder_;
  std::string song_;
  WindowHandle window_ = nullptr;
};

TEST_F(MidiSequencerTest, ASongEndsOnTimeWithExactlyOneNotice) {
  const std::uint32_t id = host::MidiSequencer::Open(song_);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(host::MidiSequencer::Play(id, window_));
  const int at = RenderUntilNotice(30000, 64, id);
  // Without a notice the helper returns 0, which fails this lower bound.
  EXPECT_GE(at, 11025);
  EXPECT_LE(at, 11025 + 256);
  Render(22050);
  EXPECT_TRUE(TakeNotices().empty());
  // Without a SoundFont the song is silent but keeps its time.
  EXPECT_EQ(host::MidiSequencer::SoundFontInUse(), "");
}

TEST_F(MidiSequencerTest, PlayGoesOnFromWhereTheDeviceStopped) {
  const std::uint32_t id = host::MidiSequencer::Open(song_);
  ASSERT_TRUE(host::MidiSequencer::Play(id, window_));
  Render(5000);
  ASSERT_TRUE(host::MidiSequencer::Stop(id));
  // More than the 6,025 frames left, so a device that ran on would have sent its notice here.
  Render(20000);
  EXPECT_TRUE(TakeNotices().empty());
  ASSERT_TRUE(host::MidiSequencer::Play(id, window_));
  const int at = RenderUntilNotice(30000, 64, id);
  // About 6,025 frames remain; starting over would take 11,025 and miss the upper bound of 6,281.
  EXPECT_GE(at, 11025 - 5000 - 256);
  EXPECT_LE(at, 11025 - 5000 + 256);
}

TEST_F(MidiSequencerTest, NoNoticeForADeviceStoppedClosedOrRewoundBeforeItsEnd) {
  const struct {
    const char* name;
    bool (*action)(std::uint32_t);
  } cases[] = {
      {"Stop", &host::MidiSequencer::Stop},
      {"Close", &host::MidiSequencer::Close},
      {"SeekToStart", &host::MidiSequencer::SeekToStart},
  };
  for (const auto& c : cases) {
    const std::uint32_t id = host::MidiSequencer::Open(song_);
    ASSERT_TRUE(host::MidiSequencer::Play(id, window_)) << c.name;
    // Ends 25 frames before the song does, so the action meets a playing device; the 22,050 frames
    // after it would carry a running song well past its end.
    Render(11000);
    EXPECT_TRUE(c.action(id)) << c.name;
    Render(22050);
    EXPECT_TRUE(TakeNotices().empty()) << c.name;
    host::MidiSequencer::Close(id);
  }
  // A rewound device plays its whole song again.
  const std::uint32_t id = host::MidiSequencer::Open(song_);
  ASSERT_TRUE(host::MidiSequencer::Play(id, window_));
  Render(8000);
  // Without the rewind only 3,025 frames would remain after these 8,000, and the lower bound would
  // fail.
  ASSERT_TRUE(host::MidiSequencer::SeekToStart(id));
  ASSERT_TRUE(host::MidiSequencer::Play(id, window_));
  const int at = RenderUntilNotice(30000, 64, id);
  EXPECT_GE(at, 11025);
  EXPECT_LE(at, 11025 + 256);
}

TEST_F(MidiSequencerTest, IdsOnlyGrowAndUnknownIdsAnswerFalse) {
  const std::uint32_t a = host::MidiSequencer::Open(song_);
  const std::uint32_t b = host::MidiSequencer::Open(song_);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(b, a + 1);
  EXPECT_TRUE(host::MidiSequencer::Close(a));
  const std::uint32_t c = host::MidiSequencer::Open(song_);
  // The closed id a is not handed out again, so a caller still holding it cannot reach a newer
  // device.
  EXPECT_EQ(c, b + 1);
  EXPECT_EQ(host::MidiSequencer::DeviceCount(), 2u);
  // Undoes the one Acquire in SetUp, which drops b and c although they were never closed.
  host::MidiSequencer::Release();
  EXPECT_EQ(host::MidiSequencer::DeviceCount(), 0u);
  EXPECT_EQ(host::MidiSequencer::Open(song_), 0u) << "nothing acquired";
  // Serves the next Open and also pairs with the Release in TearDown. The refused Open used up no
  // id, hence d is c + 1.
  host::MidiSequencer::Acquire();
  const std::uint32_t d = host::MidiSequencer::Open(song_);
  EXPECT_EQ(d, c + 1);
  // In turn: the zero that Open returns on failure, a closed id, two dropped by Release, and one
  // not yet given out.
  for (const std::uint32_t unknown : {0u, a, b, c, d + 1}) {
    EXPECT_FALSE(host::MidiSequencer::Play(unknown, window_)) << unknown;
    EXPECT_FALSE(host::MidiSequencer::SeekToStart(unknown)) << unknown;
    EXPECT_FALSE(host::MidiSequencer::Stop(unknown)) << unknown;
    EXPECT_FALSE(host::MidiSequencer::Close(unknown)) << unknown;
  }
}

TEST_F(MidiSequencerTest, FilesThatCannotPlayOpenNothing) {
  std::vector<std::uint8_t> broken = BuildMidiFile(OneNoteSong());
  broken.resize(broken.size() - 2);  // the end of track is cut
  WriteFile(folder_.Path() + "/broken.mid", broken);
  EXPECT_EQ(host::MidiSequencer::Open(folder_.Path() + "/broken.mid"), 0u);
  EXPECT_EQ(host::MidiSequencer::Open(folder_.Path() + "/missing.mid"), 0u);
  EXPECT_EQ(host::MidiSequencer::DeviceCount(), 0u);
  // Found whatever the case of its name.
  std::filesystem::create_directory(folder_.Path() + "/midi");
  WriteFile(folder_.Path() + "/midi/qrs00.MID", BuildMidiFile(OneNoteSong()));
  // The folder differs in case as well as the file name, so both parts of the path have to be
  // matched that way.
  EXPECT_NE(host::MidiSequencer::Open(folder_.Path() + "/MIDI/QRS00.mid"), 0u);
}

TEST(SoundFonts, CandidatesComeFromTheEnvironmentThenTheDebianFonts) {
  using List = std::vector<std::string>;
  const std::string fluid = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  EXPECT_EQ(host::SoundFontCandidates("a.sf2;b.sf2"), (List{"a.sf2", "b.sf2", fluid, kTimGm}));
  EXPECT_EQ(host::SoundFontCandidates(nullptr), (List{fluid, kTimGm}));
  // The leading and trailing semicolons make empty entries, which are left out.
  EXPECT_EQ(host::SoundFontCandidates(";c.sf2;"), (List{"c.sf2", fluid, kTimGm}));
}

class MidiWithSoundFontTest : public MidiSequencerTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kTimGm)) GTEST_SKIP() << kTimGm << " is not installed";
    MidiSequencerTest::SetUp();
  }

  // Renders the song on a fresh synthesiser using the candidates given.
  std::vector<std::int16_t> RenderSong(const std::vector<std::string>& candidates) {
    // SetUp has already acquired with no font, so that state is released first and Acquire starts
    // over with the new candidates.
    host::MidiSequencer::Release();
    host::SetSoundFontCandidatesForTests(candidates);
    host::MidiSequencer::Acquire();
    const std::uint32_t id = host::MidiSequencer::Open(song_);
    EXPECT_TRUE(host::MidiSequencer::Play(id, window_));
    std::vector<std::int16_t> samples;
    // 20 x 512 = 10,240 frames, short of 11,025, so the note is held throughout and the song does
    // not end in here.
    for (int i = 0; i < 20; ++i) {
      const std::vector<std::int16_t> block = Render(512);
      samples.insert(samples.end(), block.begin(), block.end());
    }
    return samples;
  }
};

TEST_F(MidiWithSoundFontTest, TheNextCandidateIsTriedAndTheNoteSoundsTheSameTwice) {
  const int threads = host::CountProcessThreads();
  const std::vector<std::int16_t> first = RenderSong({folder_.Path() + "/none.sf2", kTimGm});
  EXPECT_EQ(host::MidiSequencer::SoundFontInUse(), kTimGm);
  EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](std::int16_t s) { return s != 0; }));
  const std::vector<std::int16_t> second = RenderSong({kTimGm});
  // Equal samples need a synthesiser with nothing left over from the first run, which is why
  // RenderSong releases and acquires each time.
  EXPECT_EQ(first, second);
  // Loading the SoundFont leaves no thread behind.
  EXPECT_EQ(host::CountProcessThreads(), threads);
}

TEST_F(MidiSequencerTest, StressFromThreeThreads) {
  std::atomic<bool> done{false};
  // Rendering goes on until both workers are joined, so songs advance while their devices are
  // opened, rewound and closed.
  std::thread renderer([&done] {
    while (!done.load()) Render(256);
  });
  const auto worker = [this](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      const std::uint32_t id = host::MidiSequencer::Open(song_);
      host::MidiSequencer::Play(id, window_);
      std::this_thread::yield();
      host::MidiSequencer::SeekToStart(id);
      host::MidiSequencer::Play(id, window_);
      host::MidiSequencer::Stop(id);
      host::MidiSequencer::Play(id, window_);
      // Rounds 0, 3, up to 99 leave their device open, 34 for each worker, and TearDown's Release
      // has to drop them.
      if (i % 3 != 0) host::MidiSequencer::Close(id);
    }
  };
  std::thread a(worker, 100);
  std::thread b(worker, 100);
  a.join();
  b.join();
  done.store(true);
  renderer.join();
  TakeNotices();
}

}  // namespace
