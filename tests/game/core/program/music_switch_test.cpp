// The music library switched at run time with the real libraries, and the window procedure's
// end-of-song notices arriving meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "game/core/audio/music.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/program/window_proc.h"
#include "host/audio_output.h"
#include "host/clock.h"
#include "host/library.h"
#include "host/messages.h"
#include "host/midi/sound_fonts.h"
#include "host/window.h"
#include "tests/game/core/run_fixture.h"
#include "tools/media_writers/midi_writer.h"
#include "tools/media_writers/wave_writer.h"

namespace {

// The parent folders are made first because an output stream does not create them. The stream is a
// temporary, so the file is flushed and closed before the function returns and a library can open
// it at once.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

class MusicSwitchTest : public ::testing::Test {
 protected:
  // clock_ is declared before clockScope_, so the clock exists when its address is taken here. The
  // globals are reset before anything below fills them.
  MusicSwitchTest() : clockScope_(&clock_) {
    qrvtest::ResetGameGlobals();
    // The tests pull the mix themselves in DeliverNextNotice, so the end of a song depends on
    // rendered frames and not on real time.
    host::AudioOutput::SetManualMode(true);
    host::SetSoundFontCandidatesForTests(std::vector<std::string>{});
    for (const char* name : {"Sonnel", "Lirra", "Canzo", "Mutra"}) program_.InstallReal(name);
    qrvtools::WaveOptions wave;
    wave.samples = qrvtools::IndexedPcm(100000);
    WriteFile(program_.Path() + "/Wave/QRS05.WAV", qrvtools::BuildWaveFile(wave));
    WriteFile(program_.Path() + "/MIDI/QRS05.mid",
              qrvtools::BuildMidiFile(qrvtools::SimpleTune(4)));
    // The working folder belongs to the whole process, so the old one is kept for the destructor
    // to restore.
    previous_ = std::filesystem::current_path();
    host::ChangeWorkingFolder(program_.Path());
    // The music library's window is the game window, whose procedure passes notices back.
    host::WindowParams params;
    params.title = "switch";
    params.width = 32;
    params.height = 32;
    params.proc = &GameWndProc;
    params.frameWidth = 16;
    params.frameHeight = 16;
    window = host::CreateWindow(params);
    // The address only serves as a non-null screen value: the GetHWnd put in on the next line
    // ignores its argument and returns the static window.
    ScreenHandles.screen = reinterpret_cast<ScreenRecord*>(&window);
    ScreenTable.GetHWnd = [](ScreenRecord*) { return window; };
    EXPECT_TRUE(BindSoundPlugin("DLL\\Sonnel"));
    Devices.sound = SoundTable.InitSound(nullptr);
    EXPECT_NE(Devices.sound, nullptr);
  }
  // Order matters: music stops first, then the sound object is freed through SoundTable while the
  // library behind that table is still loaded. The window goes last, after the globals that led to
  // it are reset.
  ~MusicSwitchTest() override {
    MusicManager.Shutdown();
    SoundTable.FreeSound(Devices.sound);
    Devices.sound = nullptr;
    UnloadSoundPlugin();
    ScreenHandles.screen = nullptr;
    ScreenTable = {};
    host::ChangeWorkingFolder(previous_.string());
    host::SetSoundFontCandidatesForTests(std::nullopt);
    qrvtest::ResetGameGlobals();
    host::FreeWindow(window);
  }

  // Renders the mix until an end-of-song notice comes and hands it to the window procedure;
  // false when none came within `frames`.
  static bool DeliverNextNotice(int frames) {
    // Each frame takes two 16-bit values, so a block of 512 frames needs 1024. The rendered sound
    // is discarded; only the notices matter.
    std::vector<std::int16_t> out(2 * 512);
    // Whole blocks are rendered, so the limit rounds up: 3 * 22050 = 66150 frames become 130
    // blocks, or 66560 frames.
    for (int done = 0; done < frames; done += 512) {
      host::AudioOutput::Core().Render(out.data(), 512);
      host::Message message;
      while (host::PeekMessage(message, true)) {
        // Other messages are taken off the queue and dropped without being dispatched.
        if (message.message != kMmMciNotify) continue;
        host::DispatchMessage(message);
        return true;
      }
    }
    return false;
  }

  // Settings.BGM must be set before LoadDriver, which picks the library by it: 0 gives Lirra and 1
  // gives Canzo. A failed ASSERT here leaves only this helper, and the calling test goes on.
  void Start(std::int32_t bgm) {
    Settings.BGM = bgm;
    char text[kMusicErrorTextSize];
    ASSERT_TRUE(MusicManager.LoadDriver());
    MusicManager.Init(text);
  }

  bool Loaded(const char* name) const {
    return host::IsLibraryLoaded(program_.Dll() + "/" + name + ".so");
  }

  host::FakeClock clock_{1};
  host::ScopedClock clockScope_;
  qrvtest::ScopedTranscript transcript_;
  qrvtest::ProgramFolderFixture program_;
  std::filesystem::path previous_;
  // Static because the GetHWnd lambda becomes a plain function pointer and cannot capture the
  // fixture.
  static inline WindowHandle window = nullptr;
};

TEST_F(MusicSwitchTest, TheNewLibraryPlaysTheSameTrackLooped) {
  Start(0);
  ASSERT_NE(Devices.music, nullptr);
  // Played once, so the new library's looping shows.
  MusicManager.Play(5, false);
  ASSERT_TRUE(MusicTable.IsPlaying(Devices.music));
  // Drops the lines of the first load, so the comparison below holds the switch alone: the old
  // library is freed and unloaded before the new one is bound.
  transcript_.Clear();
  MusicManager.SwitchLibrary(1);
  EXPECT_FALSE(Loaded("Lirra"));
  EXPECT_TRUE(Loaded("Canzo"));
  EXPECT_EQ(Settings.BGM, 1);
  EXPECT_EQ(transcript_.Lines(), (std::vector<std::string>{"free music", "unload Lirra",
                                                           "bind Canzo: bound", "create music"}));
  EXPECT_EQ(MusicManager.CurrentTrack(), 5);
  EXPECT_TRUE(MusicTable.IsPlaying(Devices.music));
  // Looped: each end of the song comes back through the window procedure and restarts it.
  EXPECT_TRUE(DeliverNextNotice(3 * 22050));
  EXPECT_TRUE(MusicTable.IsPlaying(Devices.music));
  // One notice would also come from a song played once; a second proves that the first restarted
  // it.
  EXPECT_TRUE(DeliverNextNotice(3 * 22050)) << "a second end";
  EXPECT_TRUE(MusicTable.IsPlaying(Devices.music));
}

// The old library is unloaded before the new one is tried, so a failed switch does not fall back
// to Canzo. The track number outlives the failure.
TEST_F(MusicSwitchTest, AMissingLibraryLeavesNoTableAndTheTrackRecorded) {
  Start(1);
  MusicManager.Play(5, true);
  program_.Remove("Lirra");
  MusicManager.SwitchLibrary(0);
  EXPECT_FALSE(Loaded("Canzo"));
  EXPECT_EQ(MusicTable.Play, nullptr);
  EXPECT_EQ(Devices.music, nullptr);
  EXPECT_EQ(MusicManager.CurrentTrack(), 5);
}

TEST_F(MusicSwitchTest, NoticesDuringSwitchesNeverReachAFreedLibrary) {
  Start(0);
  MusicManager.Play(5, true);
  std::atomic<bool> done{false};
  // This local thread hides the fixture's static window. It must be joined before the test
  // returns, since destroying a joinable std::thread ends the process; hence no ASSERT stands
  // between here and the join.
  std::thread window([&done] {
    // The ids run from 1 to 50 and wrap: 49 gives 50, and 50 gives 1.
    for (std::uint32_t id = 1; !done.load(); id = id % 50 + 1) {
      GameWndProc(nullptr, kMmMciNotify, kMciNotifySuccessful, id);
    }
  });
  for (int round = 0; round < 20; ++round) {
    // Each round ends on 0, the library the test started with, so every one of the 80 calls asks
    // for a different setting from the one before.
    for (const std::int32_t bgm : {1, 2, 1, 0}) MusicManager.SwitchLibrary(bgm);
  }
  done.store(true);
  window.join();
  EXPECT_EQ(MusicManager.CurrentTrack(), 5);
}

}  // namespace
