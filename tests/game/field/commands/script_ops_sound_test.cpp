/*
 * Runs the music and sound channel commands from short scripts and compares what they tell the
 * player and the mixer with what they record in the game state. Each test loads a script and runs
 * it to its Yield; the next Run goes on from there. Music calls are read from the shared log and
 * channel calls from the fixture's recorder. The two results are checked apart, because several
 * commands record a sound without playing it. The last test checks that each command reads just
 * its own operands.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "game/core/save/save_file.h"
#include "game/core/state/game_state.h"
#include "tests/game/field/commands/service_command_fixture.h"

namespace cmdtest {
namespace {

// Starts each test from silence: no track, no sound on the four channels and full volume, 0x10000.
class SoundTest : public ServiceCommandTest {
 protected:
  SoundTest() {
    GameState& s = State();
    for (int ch = 0; ch < 4; ++ch) {
      s.SE[ch] = -1;
      s.SEVolume[ch] = 0x10000;
    }
    s.BGMNo = -1;
    // Whatever was logged while the fixture was being set up would otherwise count as calls of the
    // script.
    qrvtest::Log().Clear();
  }
  Calls Music() const {
    return worldtest::Only(qrvtest::Log().Calls(), {"Play", "Stop", "FadeOut", "FadeIn"});
  }
  std::uint32_t Now() { return globals.Clock().NowMs(); }
};

TEST_F(SoundTest, PlayMusicLoopsEveryTrackButTheTwoThatPlayOnce) {
  Load("PlayMusic 70\nYield\nPlayMusic 71\nYield\n");
  Run();
  EXPECT_EQ(State().BGMNo, 70);
  Run();
  EXPECT_EQ(State().BGMNo, 71);
  const Calls music = Music();
  ASSERT_EQ(music.size(), 2u);
  // The last number of the call is the loop setting: -1 for track 70, which repeats, and 0 for
  // track 71, which plays once.
  EXPECT_TRUE(music[0].ends_with(" -1")) << music[0];
  EXPECT_TRUE(music[1].ends_with(" 0")) << music[1];
}

// The track must still be recorded, since the state is all that such a run leaves behind.
TEST_F(SoundTest, AnImmediateRunOnlyRecordsTheTrack) {
  Load("PlayMusic 5\nYield\n");
  engine_.immediate = 1;
  Run();
  EXPECT_TRUE(Music().empty());
  EXPECT_EQ(State().BGMNo, 5);
}

TEST_F(SoundTest, StopAndResumeMusic) {
  State().BGMNo = 12;
  Load("StopMusic\nYield\n");
  Run();
  // The command hands the track it stopped to the script, so 12 is in the result although BGMNo is
  // already -1.
  EXPECT_EQ(engine_.result, 12);
  EXPECT_EQ(State().BGMNo, -1);
  State().BGMNo = 9;
  qrvtest::Log().Clear();
  Load("ResumeMusic\nYield\n");
  Run();
  ASSERT_EQ(Music().size(), 1u);
  // A resumed track is played with 0 at the end, unlike the -1 of a looping PlayMusic.
  EXPECT_TRUE(Music()[0].starts_with("Play object ") && Music()[0].ends_with(" 0"));
}

TEST_F(SoundTest, FadeOutForgetsTheTrackAndIsMusicFadingFollowsTheClock) {
  State().BGMNo = 3;
  Load("FadeOutMusic 1000\nYield\nF: IsMusicFading\nYield\n");
  Run();
  EXPECT_EQ(Music(), (Calls{"FadeOut object 1000 1"}));
  EXPECT_EQ(State().BGMNo, -1);
  const std::uint32_t start = Now();
  // The fade covers its start but not its end: at 999 ms it still runs and at 1000 it is over.
  for (const auto& [at, fading] : {std::pair{0u, 1}, {999u, 1}, {1000u, 0}}) {
    globals.Clock().Set(start + at);
    // Puts the thread back on the same command, so one script answers for each of the three times.
    thread_.Offset = Sym("F");
    Run();
    EXPECT_EQ(engine_.result, fading) << at;
  }
}

// The second operand decides whether the track is forgotten: with 0 BGMNo stays 3, with 1 it
// becomes -1. Fading in and out share fadeLength, so a fade-in replaces the length left by the
// fade-out.
TEST_F(SoundTest, FadeOutKeepAndFadeIn) {
  State().BGMNo = 3;
  Load("FadeOutMusicKeep 500, 0\nYield\nFadeOutMusicKeep 200, 1\nYield\nFadeInMusic 300\nYield\n");
  Run();
  EXPECT_EQ(State().BGMNo, 3);
  EXPECT_EQ(engine_.fadeLength, 500);
  Run();
  EXPECT_EQ(State().BGMNo, -1);
  Run();
  EXPECT_EQ(engine_.fadeLength, 300);
  EXPECT_EQ(engine_.fadeStart, Now());
  EXPECT_EQ(Music(), (Calls{"FadeOut object 500 0", "FadeOut object 200 1", "FadeIn object 300"}));
}

// A loop is recorded in SE, and the second command of the first case finds it there and does not
// play it again. An immediate run only records a loop, but it does play a one-shot sound, which is
// not recorded.
TEST_F(SoundTest, PlaySoundOnRecordsLoopsAndDoesNotRestartThem) {
  const struct {
    const char* script;
    bool immediate;
    Calls played;
    std::int32_t se1;
  } cases[] = {
      {"PlaySoundOn 9, 1, 1\nPlaySoundOn 9, 1, 1\n", false, {"PlayOnChannel 9,1,1"}, 9},
      {"PlaySoundOn 9, 1, 1\n", true, {}, 9},
      {"PlaySoundOn 9, 1, 0\n", true, {"PlayOnChannel 9,1,0"}, -1},
      // Bit 7 keeps the mixer out: a loop is only recorded, a one-shot sound does nothing.
      {"PlaySoundOn 9, 0x81, 1\n", false, {}, 9},
      {"PlaySoundOn 9, 0x81, 0\n", false, {}, -1},
  };
  for (const auto& c : cases) {
    State().SE[1] = -1;
    channels_.calls.clear();
    Load(std::string(c.script) + "Yield\n");
    engine_.immediate = c.immediate ? 1 : 0;
    Run();
    EXPECT_EQ(channels_.calls, c.played) << c.script;
    EXPECT_EQ(State().SE[1], c.se1) << c.script;
  }
}

// Operand 0x81 is channel 1 with bit 7 set: the mixer is not told to stop. In both cases the sound
// is forgotten and the mixer's volume, 4096, replaces the recorded one.
TEST_F(SoundTest, StopChannelForgetsTheSoundAndTakesTheMixersVolume) {
  for (const auto& [operand, stops] : {std::pair{"0x81", false}, {"1", true}}) {
    State().SE[1] = 9;
    channels_.volumes[1] = 4096;
    channels_.calls.clear();
    Load(std::string("StopChannel ") + operand + "\nYield\n");
    Run();
    EXPECT_EQ(channels_.calls, stops ? Calls{"StopChannel 1"} : Calls{}) << operand;
    EXPECT_EQ(State().SE[1], -1);
    EXPECT_EQ(State().SEVolume[1], 4096);
  }
}

TEST_F(SoundTest, SetChannelVolumeTakesANegativeOperandFromTheStack) {
  Load("Push 128\nSetChannelVolume 2, -1\nYield\nSetChannelVolume 2, -1\nYield\n");
  Run();
  EXPECT_EQ(channels_.calls, (Calls{"SetChannelVolume 2,32768", "Remix"}));
  // The operand counts in steps of 256: 128 * 256 is 32768.
  EXPECT_EQ(State().SEVolume[2], 32768);
  Run();
  // The one pushed value is used up, so the second command finds the stack empty and makes no
  // further mixer call.
  EXPECT_EQ(channels_.calls.size(), 2u);

  for (const auto& [script, immediate] :
       {std::pair{"SetChannelVolume 0x82, 64", false}, {"SetChannelVolume 2, 64", true}}) {
    channels_.calls.clear();
    Load(std::string(script) + "\nYield\n");
    engine_.immediate = immediate ? 1 : 0;
    Run();
    EXPECT_TRUE(channels_.calls.empty()) << script;
    // With bit 7 set or in an immediate run the volume is still recorded, as 64 * 256, and only
    // the mixer is left out.
    EXPECT_EQ(State().SEVolume[2], 64 * 256) << script;
  }
}

// Channel 9 is tried plainly and with bit 7 as 0x89, and 4 is the first number past the last
// channel. The operands must still be read, or the thread would not reach E.
TEST_F(SoundTest, ChannelsAboveThreeChangeNothing) {
  const std::unique_ptr<GameState> before = std::make_unique<GameState>();
  std::memcpy(static_cast<void*>(before.get()), game_.state, sizeof(GameState));
  Load("PlaySoundOn 5, 9, 1\nStopChannel 0x89\nSetChannelVolume 4, 100\nE: Yield\n");
  Run();
  EXPECT_EQ(thread_.Offset, Sym("E") + 1);
  EXPECT_TRUE(channels_.calls.empty());
  EXPECT_EQ(std::memcmp(before.get(), game_.state, sizeof(GameState)), 0);
}

TEST_F(SoundTest, AddSoundSourceNeedsBothEndsInTheCellBounds) {
  map_.minCellX = 2;
  map_.minCellY = 2;
  map_.maxCellX = 20;
  map_.maxCellY = 12;
  // x must lie below the right bound, y may equal the bottom one.
  for (const char* outside : {"1, 3, 5, 5", "3, 3, 20, 5", "3, 1, 5, 5", "3, 3, 5, 13"}) {
    Load(std::string("AddSoundSource 1, ") + outside + ", 2, 5, 100\nYield\n");
    Run();
    EXPECT_EQ(State().SEVCCount, 0) << outside;
  }
  Load("AddSoundSource 1, 2, 3, 19, 12, 2, 5, 100\nYield\n");
  Run();
  ASSERT_EQ(State().SEVCCount, 1);
  const SEVC& s = State().SEVC[0];
  EXPECT_EQ(s.Channel, 1);
  // Ends are stored at the middle of their cell: 2 * 16 + 8 is 40 and 19 * 16 + 8 is 312. The
  // ranges are plain cell lengths, 2 * 16 and 5 * 16, and the volume is 100 * 256.
  EXPECT_EQ(s.X0, 40);
  EXPECT_EQ(s.Y0, 56);
  EXPECT_EQ(s.X1, 312);
  EXPECT_EQ(s.Y1, 200);
  EXPECT_EQ(s.KeepRange, 32);
  EXPECT_EQ(s.ZeroRange, 80);
  EXPECT_EQ(s.MaxVolume, 25600);
}

TEST_F(SoundTest, ASourceOfAnotherChannelIsNeverHeardAndSaves) {
  Load("AddSoundSource 6, 1, 1, 3, 3, 4, 8, 256\nYield\n");
  Run();
  ASSERT_EQ(State().SEVCCount, 1);
  EXPECT_EQ(State().SEVC[0].Channel, 6);
  // All four real channels have a sound, so the silence below comes from the source's channel 6
  // and not from having nothing to play.
  for (int ch = 0; ch < 4; ++ch) State().SE[ch] = 7;
  channels_.calls.clear();
  // The qualified name calls Game's own version even if the fixture's game overrides it.
  game_.Game::UpdateAmbientSe(true);
  EXPECT_TRUE(channels_.calls.empty());
  WriteSaveFile(0, *game_.state);
  GameState* loaded = AllocState();
  LoadSaveFile(*loaded, 0);
  EXPECT_EQ(loaded->SEVCCount, 1);
  EXPECT_EQ(loaded->SEVC[0].Channel, 6);
}

// Every command of the group reads exactly its operands: the thread lands on the next one.
TEST_F(SoundTest, EachCommandEndsAtTheNextCommand) {
  for (const char* command :
       {"PlayMusic 3", "StopMusic", "FadeOutMusic 10", "IsMusicFading", "PlaySoundOn 9, 1, 0",
        "StopChannel 1", "AddSoundSource 1, 1, 1, 2, 2, 3, 4, 5", "SetChannelVolume 1, 100",
        "LoadSound 5", "ResumeMusic", "FadeInMusic 10", "FadeOutMusicKeep 10, 1"}) {
    Load(std::string(command) + "\nN: Yield\n");
    Run();
    // One past N means that the Yield itself was run. A command that read an operand too few or
    // too many would leave the thread somewhere else.
    EXPECT_EQ(thread_.Offset, Sym("N") + 1) << command;
  }
}

}  // namespace
}  // namespace cmdtest
