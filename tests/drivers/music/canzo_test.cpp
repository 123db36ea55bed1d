// Canzo in-process on the host's sequencer in manual audio mode, with a test window that
// receives the end-of-song notices, in a temporary program folder, on a fake clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "drivers/music/midi_music.h"
#include "drivers/music/music_texts.h"
#include "host/audio_output.h"
#include "host/clock.h"
#include "host/messages.h"
#include "host/midi/midi_sequencer.h"
#include "host/midi/sound_fonts.h"
#include "host/program_path.h"
#include "host/window.h"
#include "tests/support/temp_folder.h"
#include "tools/media_writers/midi_writer.h"

namespace {

// Half a second: 11,025 frames.
std::vector<std::uint8_t> HalfSecondSong() {
  qrvtools::MidiSong song;
  // The note-off comes 480 ticks in and the end of track follows with a delta of 0, so those 480
  // ticks are the whole length of the song.
  song.tracks.push_back(
      {{qrvtools::NoteOn(0, 0, 60, 100), qrvtools::NoteOff(480, 0, 60), qrvtools::EndOfTrack(0)}});
  return qrvtools::BuildMidiFile(song);
}

// SetUp builds the folder, window and music object anew for each test. The driver posts its end
// notices to window_, and the tests read them from the queue and call Repeat themselves, as a
// window's handler would.
class CanzoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::AudioOutput::SetManualMode(true);
    // An empty list leaves no sound font to pick, so the result does not depend on the fonts the
    // machine has. TearDown passes nullopt instead, which is not the same as an empty list.
    host::SetSoundFontCandidatesForTests(std::vector<std::string>{});
    previous_ = std::filesystem::current_path();
    ASSERT_TRUE(host::ChangeWorkingFolder(folder_.Path()));
    std::filesystem::create_directory(folder_.Path() + "/MIDI");
    // Both tracks have the same bytes under different names, enough to test a change of track.
    // QRS99 is left out on purpose for the missing track test.
    for (const char* name : {"QRS00", "QRS01"}) {
      const std::vector<std::uint8_t> bytes = HalfSecondSong();
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before a test can open it.
      std::ofstream(folder_.Path() + "/MIDI/" + name + ".mid", std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
    host::WindowParams params;
    params.title = "canzo";
    params.width = 32;
    params.height = 32;
    params.proc = &host::DefaultWindowProc;
    params.frameWidth = 16;
    params.frameHeight = 16;
    window_ = host::CreateWindow(params);
    ASSERT_NE(window_, nullptr);
    // Throws away what creating the window may have queued, so that a later notice can come from
    // the music alone.
    Notices();
    music_ = canzo::InitMusic(window_, nullptr, nullptr, nullptr, errText_);
    ASSERT_NE(music_, nullptr);
  }

  void TearDown() override {
    // GoogleTest runs TearDown even after a failed ASSERT in SetUp, so music_ may still be null
    // here; FreeMusic accepts that.
    canzo::FreeMusic(music_);
    EXPECT_EQ(host::MidiSequencer::Uses(), 0);
    host::FreeWindow(window_);
    Notices();
    // Must come before folder_ is destroyed, or the process would be left standing in a deleted
    // folder.
    host::ChangeWorkingFolder(previous_.string());
    host::SetSoundFontCandidatesForTests(std::nullopt);
  }

  // Empties the whole queue: messages of other kinds are dropped, and the device ids are returned
  // in the order they arrived.
  std::vector<std::uint32_t> Notices() {
    std::vector<std::uint32_t> ids;
    host::Message message;
    while (host::PeekMessage(message, true)) {
      if (message.message == kMmMciNotify)
        ids.push_back(static_cast<std::uint32_t>(message.lParam));
    }
    return ids;
  }

  // Renders up to `frames` frames in small steps; the first notice that came (0: none).
  std::uint32_t RenderUntilNotice(int frames) {
    std::vector<std::int16_t> out(512 * 2);
    // Rounds up to whole steps: 20000 frames take 40 steps, or 20,480 frames. That is past the
    // song's first end at 11,025 but short of a second at 22,050.
    for (int done = 0; done < frames; done += 512) {
      host::AudioOutput::Core().Render(out.data(), 512);
      const std::vector<std::uint32_t> ids = Notices();
      if (!ids.empty()) return ids.front();
    }
    return 0;
  }

  std::int32_t Device() const { return music_->deviceId; }

  qrvtest::TempFolder folder_;
  std::filesystem::path previous_;
  // Declared before useClock_, which keeps its address; members are destroyed in reverse order, so
  // the clock outlives its use.
  host::FakeClock clock_{100};
  host::ScopedClock useClock_{&clock_};
  WindowHandle window_ = nullptr;
  char errText_[1024] = {};
  MidiMusic* music_ = nullptr;
};

TEST_F(CanzoTest, InitMusicWritesItsTextFirstAndStartsWithNoDevice) {
  // The text is set although InitMusic succeeded, so callers must judge failure by the null result
  // and not by the text.
  EXPECT_STREQ(errText_, music_text::kNoObjectMemory);
  EXPECT_EQ(Device(), -1);
  EXPECT_FALSE(canzo::IsPlaying(music_));
  EXPECT_EQ(host::MidiSequencer::Uses(), 1);
}

TEST_F(CanzoTest, AMissingTrackSleepsAndOpensNothing) {
  const std::uint32_t before = clock_.NowMs();
  canzo::Play(music_, "QRS99", 0);
  // The sleep moves the fake clock, so the test sees the full 1500 ms without waiting for them.
  EXPECT_EQ(clock_.NowMs() - before, 1500u);
  EXPECT_EQ(Device(), -1);
  EXPECT_FALSE(canzo::IsPlaying(music_));
}

TEST_F(CanzoTest, ALoopedTrackStartsAgainAtEachNotice) {
  canzo::Play(music_, "QRS00", 0);
  const std::int32_t id = Device();
  ASSERT_GT(id, 0);
  EXPECT_EQ(RenderUntilNotice(20000), static_cast<std::uint32_t>(id));
  canzo::Repeat(music_, window_, static_cast<std::uint32_t>(id));
  // The same id shows that a loop restarts the open device instead of opening a new one.
  EXPECT_EQ(Device(), id);
  EXPECT_EQ(RenderUntilNotice(20000), static_cast<std::uint32_t>(id)) << "a second end";
}

TEST_F(CanzoTest, AOnceTrackIsClosedByItsNoticeOrAnyOther) {
  // A start of -1 plays the track once, where 0 loops it; this decides whether Repeat closes or
  // restarts.
  canzo::Play(music_, "QRS00", -1);
  const std::int32_t first = Device();
  ASSERT_EQ(RenderUntilNotice(20000), static_cast<std::uint32_t>(first));
  canzo::Repeat(music_, window_, static_cast<std::uint32_t>(first));
  EXPECT_FALSE(canzo::IsPlaying(music_));
  EXPECT_EQ(host::MidiSequencer::DeviceCount(), 0u);
  // A notice naming an older device closes the current one too.
  canzo::Play(music_, "QRS01", -1);
  ASSERT_TRUE(canzo::IsPlaying(music_));
  canzo::Repeat(music_, window_, static_cast<std::uint32_t>(first));
  EXPECT_FALSE(canzo::IsPlaying(music_));
  EXPECT_EQ(host::MidiSequencer::DeviceCount(), 0u);
}

TEST_F(CanzoTest, FadeOutStopsAtOnceFadeInStartsTheTrackAgain) {
  canzo::Play(music_, "QRS00", 0);
  const std::int32_t first = Device();
  canzo::Stop(music_);
  EXPECT_EQ(Device(), -1);
  // 30000 frames reach well past the song's end at 11,025, so a device still playing would have
  // sent its notice by now.
  EXPECT_EQ(RenderUntilNotice(30000), 0u);
  const std::uint32_t before = clock_.NowMs();
  canzo::FadeIn(music_);
  EXPECT_EQ(clock_.NowMs() - before, 1500u);
  EXPECT_GT(Device(), first);
  EXPECT_EQ(RenderUntilNotice(20000), static_cast<std::uint32_t>(Device()));
}

TEST_F(CanzoTest, PlayWhilePlayingClosesTheOldDeviceQuietly) {
  canzo::Play(music_, "QRS00", 0);
  const std::int32_t first = Device();
  canzo::Play(music_, "QRS01", 0);
  EXPECT_GT(Device(), first);
  EXPECT_EQ(host::MidiSequencer::DeviceCount(), 1u);
  // Notices are returned oldest first, so one left over from the replaced device would show up
  // here with the wrong id.
  EXPECT_EQ(RenderUntilNotice(20000), static_cast<std::uint32_t>(Device()));
}

TEST_F(CanzoTest, FadeInWithoutATrackDoesNothing) {
  const std::uint32_t before = clock_.NowMs();
  canzo::FadeIn(music_);
  EXPECT_EQ(clock_.NowMs(), before);
  EXPECT_EQ(Device(), -1);
  canzo::Play(music_, nullptr, 0);
  EXPECT_EQ(clock_.NowMs(), before);
  canzo::FadeIn(music_);
  EXPECT_EQ(Device(), -1);
}

TEST_F(CanzoTest, NullObjectsAndTheEmptyEntriesDoNothing) {
  canzo::Nothing(music_);
  canzo::Play(nullptr, "QRS00", 0);
  canzo::Stop(nullptr);
  canzo::FadeIn(nullptr);
  canzo::Repeat(nullptr, window_, 1);
  canzo::Nothing(nullptr);
  canzo::FreeMusic(nullptr);
  EXPECT_FALSE(canzo::IsPlaying(nullptr));
  EXPECT_EQ(host::MidiSequencer::DeviceCount(), 0u);
}

TEST_F(CanzoTest, TheMidiFolderIsFoundWhateverTheCaseOfItsNames) {
  // The music object already exists at this point, so the names have to be looked up when Play
  // runs, not when InitMusic does.
  std::filesystem::rename(folder_.Path() + "/MIDI", folder_.Path() + "/midi");
  std::filesystem::rename(folder_.Path() + "/midi/QRS00.mid", folder_.Path() + "/midi/qrs00.MID");
  canzo::Play(music_, "QRS00", 0);
  EXPECT_TRUE(canzo::IsPlaying(music_));
}

// There is no value to check: a deadlock would show as a test that hangs in the loop or in join.
TEST_F(CanzoTest, RepeatOnTheWindowThreadWhilePlayRunsDoesNotDeadlock) {
  std::atomic<bool> done{false};
  std::thread window([&] {
    while (!done.load()) {
      canzo::Repeat(music_, window_, static_cast<std::uint32_t>(std::max(Device(), 0)));
    }
  });
  for (int round = 0; round < 200; ++round) {
    // The choices of track and mode repeat every six rounds, so Repeat meets both looped tracks,
    // which it restarts, and once tracks, which it closes.
    canzo::Play(music_, round % 2 == 0 ? "QRS00" : "QRS01", round % 3 == 0 ? -1 : 0);
  }
  // Has to be set before join, since the thread's loop has no other way to end.
  done.store(true);
  window.join();
  SUCCEED();
}

}  // namespace
