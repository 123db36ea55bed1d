// DLL/Mutra.so as the game binds it: every music call answered silently.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "drivers/contracts/music_driver.h"
#include "host/library.h"
#include "tests/support/driver_table.h"
#include "tests/support/elf_symbols.h"

namespace {

const std::string kPath = std::string(QRV_DLL_DIR) + "/Mutra.so";

// The fatal asserts in SetUp keep a test body from running when the library did not open or an
// entry was not bound.
class MutraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.Open(kPath)) << library_.Error();
    ASSERT_TRUE(qrvtest::BindTable(library_, kMusicDriverNames, music_));
  }

  host::Library library_;
  MusicDriver music_;
};

TEST_F(MutraTest, ExportsExactlyTheTenMusicEntryPoints) {
  // The set comparison fails on a missing entry and on an extra export alike; the size check also
  // catches a name listed twice, which the set would merge.
  const std::set<std::string> expected(std::begin(kMusicDriverNames), std::end(kMusicDriverNames));
  EXPECT_EQ(expected.size(), 10u);
  EXPECT_EQ(qrvtest::DefinedDynamicSymbols(kPath), expected);
}

TEST_F(MutraTest, InitMusicLeavesAnEmptyTextAndNoObject) {
  std::vector<char> errText(kMusicErrorTextSize, 'x');
  // The buffer now holds x, y, z, a terminator and then more x. Writing one zero byte gives an
  // empty text and leaves the y, while clearing more of the buffer would lose it.
  std::strcpy(errText.data(), "xyz");
  SoundApi sound;
  EXPECT_EQ(music_.InitMusic(nullptr, nullptr, &sound, "/media/disc", errText.data()), nullptr);
  EXPECT_STREQ(errText.data(), "");
  // Only the first byte is written.
  EXPECT_EQ(errText[1], 'y');
  // With no error text to write to, the call must still return null.
  EXPECT_EQ(music_.InitMusic(nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(MutraTest, EveryOtherCallDoesNothing) {
  // The fill is nonzero, so a FadeIn that cleared its scratch memory would show up.
  std::vector<unsigned char> scratch(0x8000, 0xA5);
  char track[] = "BGM\\M01.WAV";
  MusicObject* const music = nullptr;
  music_.Play(music, track, 0);
  music_.Play(music, track, -1);
  music_.Stop(music);
  music_.FadeOut(music, 1000, true);
  music_.FadeIn(music, 1000, scratch.data());
  music_.UpdateStream(music);
  music_.Repeat(music, nullptr, 7);
  music_.SetVolume(music, 0x10000);
  music_.SetVolume(music, INT32_MIN);
  EXPECT_FALSE(music_.IsPlaying(music));
  music_.FreeMusic(music);
  EXPECT_TRUE(
      std::all_of(scratch.begin(), scratch.end(), [](unsigned char b) { return b == 0xA5; }));
  EXPECT_STREQ(track, "BGM\\M01.WAV");
}

// A call is made before closing, so the unload is checked on a library that has already run.
TEST_F(MutraTest, ClosingUnloadsTheLibrary) {
  char errText[kMusicErrorTextSize];
  music_.InitMusic(nullptr, nullptr, nullptr, nullptr, errText);
  library_.Close();
  EXPECT_FALSE(host::IsLibraryLoaded(kPath));
}

}  // namespace
