/*
 * Checks how the music manager turns track numbers and fades into calls on the music driver table.
 * A fake table logs each call with its object and arguments, and the tests compare that log and
 * the track the manager remembers. The manager is one global object, so the fixture stops it
 * before and after each test and clears the log once the setup is done.
 */
#include "game/core/audio/music.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "tests/game/core/fake_tables.h"

namespace {

using qrvtest::FakeMusic;
using qrvtest::Log;
using Calls = std::vector<std::string>;

class MusicTest : public ::testing::Test {
 protected:
  MusicTest() {
    ArenaInit();
    MusicTable = FakeMusic::Table();
    Devices.music = &FakeMusic::object;
    MusicManager.Stop();
    Log().Clear();
  }
  ~MusicTest() override {
    // Emptied before the last Stop, so that call finds no driver entry and leaves the shared log
    // alone.
    MusicTable = {};
    Devices.music = nullptr;
    MusicManager.Stop();
  }
};

// A track number is an index, not the number in the name: index 10 holds QRS11, and 62 and 70
// share QRN35. Index 14 is the only empty name.
TEST(MusicTrackTable, HoldsTheSeventyThreeNames) {
  EXPECT_STREQ(MusicTrackTable[0], "QRS00");
  EXPECT_STREQ(MusicTrackTable[10], "QRS11");
  EXPECT_STREQ(MusicTrackTable[14], "");
  EXPECT_STREQ(MusicTrackTable[35], "QRN80");
  EXPECT_STREQ(MusicTrackTable[62], "QRN35");
  EXPECT_STREQ(MusicTrackTable[70], "QRN35");
  EXPECT_STREQ(MusicTrackTable[72], "QRN36");
  int empty = 0;
  for (const char* name : MusicTrackTable) empty += name[0] == '\0' ? 1 : 0;
  EXPECT_EQ(empty, 1);
}

// Looping is passed on as 0 and playing once as -1. The empty name at 14 makes no driver call at
// all but still forgets the track, while numbers outside the table, 73 and -1, stop the music.
TEST_F(MusicTest, PlayTurnsTrackNumbersIntoNames) {
  const struct {
    std::int32_t track;
    bool loop;
    Calls calls;
    std::int32_t current;
  } cases[] = {
      {5, false, {"Play object QRS05 -1"}, 5}, {0, true, {"Play object QRS00 0"}, 0},
      {70, true, {"Play object QRN35 0"}, 70}, {14, true, {}, -1},
      {73, true, {"Stop object"}, -1},         {-1, false, {"Stop object"}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.track);
    // Sets a known track first, so a current track of -1 afterwards must come from the call under
    // test.
    MusicManager.Play(3, true);
    Log().Clear();
    MusicManager.Play(c.track, c.loop);
    EXPECT_EQ(Log().Calls(), c.calls);
    EXPECT_EQ(MusicManager.CurrentTrack(), c.current);
  }
}

TEST_F(MusicTest, FadeOutForgetsTheTrackOnlyWhenAsked) {
  MusicManager.Play(7, true);
  MusicManager.FadeOut(1000, false);
  EXPECT_EQ(MusicManager.CurrentTrack(), 7);
  MusicManager.FadeOut(1000, true);
  EXPECT_EQ(MusicManager.CurrentTrack(), -1);
  EXPECT_EQ(Log().Calls(),
            (Calls{"Play object QRS07 0", "FadeOut object 1000 0", "FadeOut object 1000 1"}));
}

TEST_F(MusicTest, FadeInLendsATemporaryBlock) {
  // Static, because the table entry is a plain function pointer and its lambda cannot capture
  // locals.
  static void* scratch;
  static void* topDuringCall;
  MusicTable.FadeIn = [](MusicObject*, std::int32_t, void* block) {
    scratch = block;
    topDuringCall = ArenaTop();
  };
  void* const top = ArenaTop();
  MusicManager.FadeIn(500);
  // The block is taken from the top for the call only.
  EXPECT_LT(topDuringCall, scratch);
  EXPECT_EQ(static_cast<char*>(top) - static_cast<char*>(scratch),
            static_cast<std::ptrdiff_t>(kMusicFadeInScratch));
  EXPECT_EQ(ArenaTop(), top);
}

// Play, FadeIn, FadeOut and Stop still reach the driver with a null object.
TEST_F(MusicTest, WithoutAnObjectOnlyStreamAndVolumeAreSkipped) {
  Devices.music = nullptr;
  MusicManager.UpdateStream();
  MusicManager.SetVolume(0x8000);
  MusicManager.Play(1, true);
  MusicManager.FadeIn(100);
  MusicManager.FadeOut(100, true);
  MusicManager.Stop();
  EXPECT_EQ(Log().Calls(),
            (Calls{"Play null QRS01 0", "FadeIn null 100", "FadeOut null 100 1", "Stop null"}));
}

TEST_F(MusicTest, StreamAndVolumeGoToTheObject) {
  MusicManager.UpdateStream();
  MusicManager.SetVolume(0x8000);
  EXPECT_EQ(Log().Calls(), (Calls{"UpdateStream object", "SetVolume object 32768"}));
}

// The remembered track follows the calls even when the table is empty: Play sets it and FadeOut
// with true clears it.
TEST_F(MusicTest, WithoutALibraryNothingIsCalledButTheTrackIsKept) {
  MusicTable = {};
  MusicManager.Play(5, true);
  MusicManager.UpdateStream();
  MusicManager.FadeIn(10);
  MusicManager.StopDriver();
  EXPECT_EQ(MusicManager.CurrentTrack(), 5);
  MusicManager.FadeOut(10, true);
  EXPECT_EQ(MusicManager.CurrentTrack(), -1);
  EXPECT_TRUE(Log().Calls().empty());
}

}  // namespace
