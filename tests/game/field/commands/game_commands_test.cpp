/*
 * Runs assembled scripts against a live game object and compares the state, the thread's position,
 * the status panel and the sounds played with worked values. A test sets up actors or the party,
 * assembles a short source with Load and steps it with Run. A further Run without a Load resumes
 * the same thread, so a waiting command shows as a thread still standing at that command's label.
 * Played sounds reach a shared list through a mixer observer that the fixture installs and takes
 * out again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/audio/sound_mixer.h"
#include "game/core/base/data_error.h"
#include "game/core/base/exceptions.h"
#include "game/core/input/input_state.h"
#include "game/core/save/save_file.h"
#include "tests/game/field/commands/game_command_fixture.h"

namespace scripttest {
namespace {

// The observer lambda captures nothing, so it reaches the list through this function. The list
// outlives a test, which is why the fixture's constructor clears it.
std::vector<std::int32_t>& Played() {
  static std::vector<std::int32_t> played;
  return played;
}

// Battle 0: placements 0 and 2; battle 1: the six battle placements, the seventh and eighth
// empty; battle 2: four placements. Placement i stands at (10 + i, 20 + i, i) facing 6 when i is
// odd, 2 when even.
std::vector<qrvtools::BattleSpec> Battles() {
  std::vector<qrvtools::BattleSpec> battles(3);
  // Bit i marks placement i as present: 0b101 gives placements 0 and 2.
  const int present[3] = {0b101, 0b111111, 0b1111};
  for (int b = 0; b < 3; ++b) {
    for (int i = 0; i < 8; ++i) {
      // A placement takes five words, the first at word 11, so placement 2 starts at word 21.
      std::uint16_t* entry = &battles[b].words[11 + 5 * i];
      entry[0] = static_cast<std::uint16_t>(10 + i);
      entry[1] = static_cast<std::uint16_t>(20 + i);
      entry[2] = static_cast<std::uint16_t>(i);
      // The odd placements carry 0xFF in the high byte and must still come out as pattern 6: only
      // the low byte counts as the facing.
      entry[3] = static_cast<std::uint16_t>(i % 2 != 0 ? 0xFF06 : 0x0002);
      // 0xFFFF marks an empty placement. Its coordinates are filled in all the same, so an actor
      // placed there by mistake would show up at a recognisable position.
      entry[4] = (present[b] & (1 << i)) != 0 ? static_cast<std::uint16_t>(i) : 0xFFFF;
    }
  }
  return battles;
}

class GameCommandsTest : public GameCommandTest {
 protected:
  // The battles go to the base constructor because the data folder's entries are built there,
  // before this body runs.
  GameCommandsTest() : GameCommandTest(Battles()) {
    Played().clear();
    // The previous observer is kept and put back by the destructor, so later tests do not report
    // into this list.
    saved_ = Mixer.SetPlayObserver([](std::int32_t id, bool) { Played().push_back(id); });
  }
  ~GameCommandsTest() override { Mixer.SetPlayObserver(saved_); }

  // Whether actor i stands where SetActorPos with reset puts it at (x, y, z).
  static bool PlacedAt(const Actor& a, std::int32_t x, std::int32_t y, std::int32_t z) {
    // Display positions are in sixteenths of a map unit: x = 3 gives DispPosX 48. An Interval of 0
    // means that no movement is left under way.
    return a.X == x && a.Y == y && a.Z == z && a.Ground == z && a.OldX == x && a.OldY == y &&
           a.OldZ == z && a.DispPosX == x * 16 && a.DispPosY == y * 16 && a.DispPosZ == z * 16 &&
           a.Interval == 0;
  }

  SoundMixer::PlayObserver saved_ = nullptr;
};

TEST_F(GameCommandsTest, LeaderFloorFallAndSnap) {
  map_.probeHeight = [](std::int32_t, std::int32_t, std::int32_t) { return 3; };
  Actor& a = ActorRec(5);
  a.X = 5;
  a.Z = 3;
  Load("SetLeader 5\nCheckFloor 5\nYield\n");
  Run();
  EXPECT_EQ(game_.glideActor, 5);
  EXPECT_EQ(engine_.result, 1);
  EXPECT_EQ(a.Ground, 3);
  map_.probeHeight = nullptr;
  Load("CheckFloor 5\nYield\n");
  Run();
  EXPECT_EQ(engine_.result, 0);

  // The first row rests on the ground and answers 1. The second hangs at 4 over ground 2 and has
  // not landed after one step. The third starts on the ground, but a vertical speed of 1 takes it
  // off, and the timed form sets the interval to 1024.
  const struct {
    std::int32_t z, ground, vecZ;
    const char* timed;
    std::int32_t result, interval;
  } falls[] = {{2, 2, 0, "0", 1, 0}, {4, 2, 0, "0", 0, 0}, {0, 0, 1, "1", 0, 1024}};
  for (const auto& f : falls) {
    a.Z = f.z;
    a.Ground = f.ground;
    a.VecZ = f.vecZ;
    a.Interval = 0;
    Load(std::string("ApplyFall 5, ") + f.timed + "\nYield\n");
    // 9 is neither answer, so a command that left the result alone would fail.
    engine_.result = 9;
    Run();
    EXPECT_EQ(engine_.result, f.result) << f.z;
    EXPECT_EQ(engine_.result, a.Z == a.Ground ? 1 : 0) << f.z;
    EXPECT_EQ(a.Interval, f.interval) << f.z;
  }

  a.X = 3;
  a.Y = 4;
  a.Z = 2;
  // A non-zero interval lets PlacedAt show that the snap clears it.
  a.Interval = 5;
  Load("SnapActor 5\nYield\n");
  Run();
  EXPECT_TRUE(PlacedAt(a, 3, 4, 2));
}

TEST_F(GameCommandsTest, PlaceFormation) {
  // Empty placements use up no actor: battle 0 from actor 4 puts placement 2 on actor 5 and leaves
  // 6 alone. Battle 2 from actor 126 has room for two of its four placements, as 127 is the last
  // actor; -1 says that no actor follows.
  const struct {
    int battle, first;
    std::vector<int> placed;  // placement of each actor from `first` on
    int untouched;            // the first actor left alone
  } cases[] = {{0, 4, {0, 2}, 6}, {1, 10, {0, 1, 2, 3, 4, 5}, 16}, {2, 126, {0, 1}, -1}};
  for (const auto& c : cases) {
    // Each actor's X is its own number, which is how the check on the untouched actor recognises
    // it.
    for (int i = 0; i < kActors; ++i) game_.SetActorPos(ActorRec(i), i, 1, 0, 0, true);
    const auto before = std::make_unique<GameState>();
    std::memcpy(static_cast<void*>(before.get()), &State(), sizeof(GameState));
    Load("PlaceFormation " + std::to_string(c.battle) + ", " + std::to_string(c.first) +
         "\nL: Yield\n");
    Run();
    // Yield is one byte long, and the thread stops just past it.
    EXPECT_EQ(thread_.Offset, Sym("L") + 1);
    for (std::size_t k = 0; k < c.placed.size(); ++k) {
      const int p = c.placed[k];
      const Actor& a = ActorRec(c.first + static_cast<int>(k));
      EXPECT_TRUE(PlacedAt(a, 10 + p, 20 + p, p)) << c.battle << " " << p;
      EXPECT_EQ(a.PtnNo, p % 2 != 0 ? 6 : 2) << c.battle << " " << p;
    }
    // Nothing else of the state changed, the actors after the last placed one included.
    for (std::size_t k = 0; k < c.placed.size(); ++k) {
      // The placed actors were checked above. Copying them into the snapshot leaves only unwanted
      // changes for the byte comparison to find.
      before->Actor[c.first + k] = ActorRec(c.first + static_cast<int>(k));
    }
    EXPECT_EQ(std::memcmp(before.get(), &State(), sizeof(GameState)), 0) << c.battle;
    if (c.untouched >= 0) {
      EXPECT_EQ(ActorRec(c.untouched).X, c.untouched);
    }
  }

  // The table holds three battles; a number beyond them must leave Run as a DataError.
  Load("PlaceFormation 999, 0\nYield\n");
  EXPECT_THROW(Run(), DataError);
}

TEST_F(GameCommandsTest, JoinLeaderFillsTheTrailWithTheCameraPosition) {
  // The camera follows actor 2, so its X, Y and Ground give the position (7, 8, 3) that fills the
  // trail and places the joining actor.
  State().ScrollTarget = 2;
  ActorRec(2).X = 7;
  ActorRec(2).Y = 8;
  ActorRec(2).Ground = 3;
  // Slot 0 is marked with 9 to show that only slots 1 to 15 are filled. The indices start at 6 and
  // 9 to show that they are reset whatever they held.
  engine_.trail[0][0] = 9;
  engine_.trailNewest = 6;
  engine_.trailOldest = 9;
  Load("JoinLeader 5\nYield\n");
  Run();
  EXPECT_EQ(engine_.trailNewest, 1);
  EXPECT_EQ(engine_.trailOldest, 0);
  EXPECT_EQ(engine_.trail[0][0], 9);
  for (int i = 1; i < 16; ++i) {
    EXPECT_EQ(engine_.trail[i][0], 7) << i;
    EXPECT_EQ(engine_.trail[i][1], 8) << i;
    EXPECT_EQ(engine_.trail[i][2], 3) << i;
  }
  EXPECT_TRUE(PlacedAt(ActorRec(5), 7, 8, 3));
}

TEST_F(GameCommandsTest, ValuesTheSaveCheckUsedToRefuseAreStoredAndSaved) {
  State().ScenarioFileNo = static_cast<std::int32_t>(kCommandScene);
  map_.scrollX = 11;
  map_.scrollY = 12;
  // With a scroll target of 300 there is no actor to join, so JoinLeader must leave actor 1 byte
  // for byte as it was and the trail unfilled.
  const Actor joiner = ActorRec(1);
  Load(
      "SetValue 8, [300 =]\nSetValue 35, [9 =]\nSetActorField 0, 23, [200 =]\nJoinLeader 1\n"
      "Yield\n");
  Run();
  EXPECT_EQ(State().ScrollTarget, 300);
  EXPECT_EQ(State().PartNo, 9);
  EXPECT_EQ(ActorRec(0).SyncActor, 200);
  EXPECT_EQ(std::memcmp(&joiner, &ActorRec(1), sizeof(Actor)), 0);
  EXPECT_EQ(engine_.trailNewest, 0);
  // Both updates must cope with a sync actor of 200 and a scroll target of 300, past the 128
  // actors added; the scroll stays at (11, 12).
  game_.UpdateActors();
  game_.UpdateCamera(0);
  EXPECT_EQ(map_.scrollX, 11);
  EXPECT_EQ(map_.scrollY, 12);

  WriteSaveFile(1, State());
  // Loading into a separate state proves that the values come from the file and not from the
  // running game.
  GameState* loaded = AllocState();
  LoadSaveFile(*loaded, 1);
  EXPECT_EQ(loaded->ScrollTarget, 300);
  EXPECT_EQ(loaded->PartNo, 9);
  EXPECT_EQ(loaded->Actor[0].SyncActor, 200);

  // An entry the scene does not hold cannot be loaded again: that save stays refused.
  Load("SetValue 6, [50 =]\nYield\n");
  Run();
  EXPECT_EQ(State().EntryNo, 50);
  WriteSaveFile(2, State());
  // Writing the save goes through and only loading refuses it. The try block is there to check the
  // exception's code as well as its type.
  try {
    LoadSaveFile(*loaded, 2);
    ADD_FAILURE() << "accepted";
  } catch (const FileException& e) {
    EXPECT_EQ(e.code, 2);
  }
}

TEST_F(GameCommandsTest, MemberMessageWithNothingToLearnIsDoneAtOnce) {
  // An empty party and members at level 0 must end the same way: no sound, no message, and the
  // thread at the next command.
  for (const bool members : {false, true}) {
    Party& party = State().Party;
    for (std::uint8_t& who : party.Who) who = Party::kEmptySlot;
    if (members) {
      party.Who[0] = 3;
      party.Who[1] = 4;
      party.CharacterStatus[3].Level = 0;
      party.CharacterStatus[4].Level = 0;
    }
    Load("Push 0\nMemberMessage \"Learned\"\nL: Nop\n");
    Run();
    EXPECT_EQ(thread_.Offset, Sym("L")) << members;
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(panel_.messageStart, nullptr);
  }
}

TEST_F(GameCommandsTest, MemberMessageShowsOneMessagePerLearnedMagic) {
  Party& party = State().Party;
  for (std::uint8_t& who : party.Who) who = Party::kEmptySlot;
  // The member in slot 1 stays at level 0, so exactly one message is due.
  party.Who[0] = 2;
  party.Who[1] = 5;
  party.CharacterStatus[2].Level = 1;  // learns its first magic, Heal (1)
  party.CharacterStatus[2].MagicUseFlag = 0;
  party.CharacterStatus[5].Level = 0;
  Load("Push 0\nM: MemberMessage \"Learned\"\nL: Nop\n");
  Run();
  EXPECT_EQ(thread_.Offset, Sym("M"));
  EXPECT_EQ(Played(), std::vector<std::int32_t>{0x701B});
  EXPECT_EQ(State().LearnedChr, 2);
  EXPECT_EQ(State().LearnedMagic, 1);
  EXPECT_EQ(panel_.messageStart, engine_.messageText);
  EXPECT_STREQ(engine_.messageText, "Learned");

  // While the text types, and once typed until a key is pressed, the command waits.
  Input.pressed = KeyMask{1} << 18;
  Run();
  Input.pressed = 0;
  // Moving the position to the text's terminating zero makes the message count as fully typed.
  panel_.messagePosition = panel_.messageStart + std::strlen(panel_.messageStart);
  Run();
  EXPECT_EQ(thread_.Offset, Sym("M"));
  EXPECT_EQ(Played().size(), 1u);
  EXPECT_NE(panel_.messageStart, nullptr);

  // This key closes the typed message and plays 0x7004. The thread stays at M, because the command
  // must run again to look for the next magic.
  Input.pressed = KeyMask{1} << 26;
  Run();
  Input.pressed = 0;
  EXPECT_EQ(Played(), (std::vector<std::int32_t>{0x701B, 0x7004}));
  EXPECT_EQ(panel_.messageStart, nullptr);
  EXPECT_EQ(thread_.Offset, Sym("M"));

  // Nobody has anything more to learn: done, the counter past the last member.
  Run();
  EXPECT_EQ(thread_.Offset, Sym("L"));
  EXPECT_EQ(engine_.GetStackValue(thread_, 0), 2);
  EXPECT_EQ(Played().size(), 2u);
}

TEST_F(GameCommandsTest, MemberMessageCopiesWholeCharactersOnly) {
  Party& party = State().Party;
  for (std::uint8_t& who : party.Who) who = Party::kEmptySlot;
  party.Who[0] = 2;
  party.CharacterStatus[2].Level = 1;
  // The copy holds at most 255 bytes. After 253 letters the pair just fits and the last letter is
  // dropped; after 254 the pair would end at 256, so it is left out whole.
  const struct {
    int plain;
    std::size_t copied;
  } cases[] = {{253, 255}, {254, 254}};
  for (const auto& c : cases) {
    // Without these two resets the second case would find the magic already learned, or the first
    // message still showing.
    party.CharacterStatus[2].MagicUseFlag = 0;
    panel_.messageStart = nullptr;
    // `plain` letters, a GBK pair, one more letter.
    Load("Push 0\nMemberMessage \"" + std::string(static_cast<std::size_t>(c.plain), 'a') +
         "\\xB0\\xA1b\"\nNop\n");
    Run();
    EXPECT_EQ(std::strlen(engine_.messageText), c.copied) << c.plain;
  }
}

}  // namespace
}  // namespace scripttest
