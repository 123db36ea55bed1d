// Ambient sound sources on the channel recorder: distances, the volume rules, the snapshot, the
// fade and the restore, and volumes beyond 32 bits of intermediate arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/core/audio/sound_mixer.h"
#include "game/core/base/file_id.h"
#include "game/core/world/channel_mixer.h"
#include "tests/game/core/fake_sound.h"
#include "tests/game/core/world/scene_fixture.h"
#include "tools/device_writers/sound_resource_writer.h"

namespace worldtest {
namespace {

class AmbientTest : public SceneTest {
 protected:
  AmbientTest() {
    for (int ch = 0; ch < 4; ++ch) {
      game_.state->SE[ch] = -1;
      game_.state->SEVolume[ch] = 65536;
    }
    game_.state->SEVCCount = 0;
    // The listener at map (256, 160).
    map_.SetScroll(0, 0);
  }

  RecordingChannels channels_;
};

// The volume a single source gives channel 0 from level 8, with the listener at (256, 160).
std::int32_t VolumeFor(SceneGame& game, const SEVC& s) {
  game.state->SE[0] = 3;
  game.state->SEVolume[0] = 32768;
  game.ClearSeSources();
  game.AddSeSource(0, s.X0, s.Y0, s.X1, s.Y1, s.KeepRange, s.ZeroRange, s.MaxVolume);
  game.UpdateAmbientSe(false);
  return game.state->SEVolume[0];
}

TEST_F(AmbientTest, DistanceToTheSegment) {
  // KeepRange d + 1 gives full volume and ZeroRange d silence exactly when the distance is d.
  const struct {
    const char* name;
    std::int32_t x0, y0, x1, y1, d;
  } cases[] = {
      {"before P0", 266, 160, 300, 160, 10},  // u < 0: |listener - P0|
      {"projection inside", 200, 100, 300, 100, 60},
      {"beyond P1", 100, 160, 250, 168, 10},  // u >= L: |listener - P1|
      {"zero length", 259, 164, 259, 164, 5},
      {"long segment", 0, 0, 512, 0, 160},  // the projection (256, 0)
      {"sqrt 2 truncated", 257, 161, 257, 161, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VolumeFor(game_, SEVC{0, c.x0, c.y0, c.x1, c.y1, c.d + 1, c.d + 2, 65536}), 65536)
        << c.name;
    EXPECT_EQ(VolumeFor(game_, SEVC{0, c.x0, c.y0, c.x1, c.y1, c.d, c.d, 65536}), 0) << c.name;
  }
  EXPECT_TRUE(Logged({"SetChannelVolume", "Remix"}).empty());
}

TEST_F(AmbientTest, VolumeRules) {
  game_.state->SE[1] = 7;
  // 100 pixels from the source with ranges 64 and 192: 65536 - 36 x 65536 / 128 = 47104, level
  // 11 of 16.
  game_.AddSeSource(1, 356, 160, 356, 160, 64, 192, 65536);
  game_.UpdateAmbientSe(true);
  EXPECT_EQ(Log().Calls(), (Calls{"SetChannelVolume 1,45056", "Remix"}));
  EXPECT_EQ(game_.state->SEVolume[1], 45056);
  // Within the same sixteenth: nothing.
  Log().Clear();
  game_.state->SEVolume[1] = 45056 + 4000;
  game_.UpdateAmbientSe(true);
  EXPECT_TRUE(Log().Calls().empty());
  EXPECT_EQ(game_.state->SEVolume[1], 49056);
  // Beyond ZeroRange: level 0.
  map_.SetScroll(1000, 0);
  game_.UpdateAmbientSe(true);
  EXPECT_EQ(Log().Calls(), (Calls{"SetChannelVolume 1,0", "Remix"}));
  // Apply off: the state changes, the mixer hears nothing.
  Log().Clear();
  map_.SetScroll(0, 0);
  game_.UpdateAmbientSe(false);
  EXPECT_EQ(game_.state->SEVolume[1], 45056);
  EXPECT_TRUE(Log().Calls().empty());
}

TEST_F(AmbientTest, ChannelsLeftAlone) {
  // Channel 0 has no sound, channel 2 only a source of maximum 0, channel 3 no source.
  game_.state->SE[2] = 4;
  game_.state->SE[3] = 5;
  game_.state->SEVolume[2] = 100;
  game_.state->SEVolume[3] = 100;
  game_.AddSeSource(0, 256, 160, 256, 160, 64, 192, 65536);
  game_.AddSeSource(2, 256, 160, 256, 160, 64, 192, 0);
  game_.UpdateAmbientSe(true);
  EXPECT_TRUE(Log().Calls().empty());
  EXPECT_EQ(game_.state->SEVolume[0], 65536);
  EXPECT_EQ(game_.state->SEVolume[2], 100);
  EXPECT_EQ(game_.state->SEVolume[3], 100);
  // No scene: nothing at all.
  game_.scene = nullptr;
  game_.state->SE[0] = 1;
  game_.state->SEVolume[0] = 0;
  game_.UpdateAmbientSe(true);
  EXPECT_TRUE(Log().Calls().empty());
}

TEST_F(AmbientTest, TheLouderSourceWinsAndTheLargerMaximumScales) {
  game_.state->SE[0] = 1;
  game_.state->SEVolume[0] = 0;
  // Near and quiet (full at 16384) against far and loud (65536 - 36 x 65536 / 128 = 47104).
  game_.AddSeSource(0, 256, 160, 256, 160, 64, 192, 16384);
  game_.AddSeSource(0, 356, 160, 356, 160, 64, 192, 65536);
  game_.UpdateAmbientSe(true);
  EXPECT_EQ(game_.state->SEVolume[0], 45056);
  // A near one at full 20000 against a far one of maximum 65536 heard at 16384: v 20000 of
  // m 65536 is level 4.
  game_.state->SEVolume[0] = 0;
  game_.ClearSeSources();
  game_.AddSeSource(0, 256, 160, 256, 160, 64, 192, 20000);
  game_.AddSeSource(0, 416, 160, 416, 160, 64, 192, 65536);
  game_.UpdateAmbientSe(true);
  EXPECT_EQ(game_.state->SEVolume[0], 16384);
}

TEST_F(AmbientTest, ASeventeenthSourceIsNotStored) {
  for (int i = 0; i < 17; ++i) game_.AddSeSource(i % 4, i, 0, 0, 0, 1, 2, 3);
  EXPECT_EQ(game_.state->SEVCCount, 16);
  EXPECT_EQ(game_.state->SEVC[15].X0, 15);
}

TEST_F(AmbientTest, SnapshotAndFade) {
  game_.state->SE[0] = 3;
  game_.state->SEVolume[0] = 10000;
  game_.state->SE[1] = 4;
  game_.state->SEVolume[1] = 20000;
  game_.SaveAmbientSe(true);
  EXPECT_TRUE(game_.ambientSnapshot.valid);
  EXPECT_EQ(game_.ambientSnapshot.se[0], 3);
  EXPECT_EQ(game_.ambientSnapshot.volume[1], 20000);
  EXPECT_EQ(game_.ambientSnapshot.se[2], -1);
  // Channel 0 keeps its sound at a new volume, channel 1 changes its sound.
  game_.state->SEVolume[0] = 30000;
  game_.state->SE[1] = 9;
  const struct {
    std::int32_t level;
    Calls calls;
  } cases[] = {
      {0, {"SetChannelVolume 0,10000", "SetChannelVolume 1,20000", "Remix"}},
      {128, {"SetChannelVolume 0,20000", "SetChannelVolume 1,10000", "Remix"}},
      {256, {"SetChannelVolume 0,30000", "SetChannelVolume 1,0", "Remix"}},
  };
  for (const auto& c : cases) {
    Log().Clear();
    game_.FadeAmbientSe(c.level);
    EXPECT_EQ(Log().Calls(), c.calls) << c.level;
  }
  game_.SaveAmbientSe(false);
  for (int ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(game_.ambientSnapshot.se[ch], -1);
    EXPECT_EQ(game_.ambientSnapshot.volume[ch], 65536);
  }
  Log().Clear();
  game_.FadeAmbientSe(128);
  EXPECT_EQ(Log().Calls(), (Calls{"Remix"}));
  game_.ambientSnapshot.valid = false;
  Log().Clear();
  game_.FadeAmbientSe(128);
  EXPECT_TRUE(Log().Calls().empty());
}

TEST_F(AmbientTest, RestoreStopsStartsAndSetsEveryChannel) {
  // 0 unchanged, 1 changed, 2 started, 3 stopped.
  const std::int32_t before[4] = {3, 4, -1, 6};
  for (int ch = 0; ch < 4; ++ch) {
    game_.state->SE[ch] = before[ch];
    game_.state->SEVolume[ch] = 1000 * (ch + 1);
  }
  game_.SaveAmbientSe(true);
  game_.state->SE[1] = 8;
  game_.state->SE[2] = 9;
  game_.state->SE[3] = -1;
  game_.state->SEVolume[0] = 500;
  game_.RestoreAmbientSe();
  EXPECT_EQ(Log().Calls(),
            (Calls{"StopChannel 1", "StopChannel 3", "SetChannelVolume 1,0", "PlayOnChannel 8,1,1",
                   "SetChannelVolume 2,0", "PlayOnChannel 9,2,1", "SetChannelVolume 0,500",
                   "SetChannelVolume 1,2000", "SetChannelVolume 2,3000", "SetChannelVolume 3,65536",
                   "Remix"}));
  EXPECT_FALSE(game_.ambientSnapshot.valid);
  Log().Clear();
  game_.RestoreAmbientSe();
  EXPECT_TRUE(Log().Calls().empty());
}

TEST_F(AmbientTest, VolumesBeyond32BitsOfArithmetic) {
  game_.state->SE[0] = 2;
  // A zero-length source 1,046,512 pixels to the right of the listener.
  game_.AddSeSource(0, 256 + 1046512, 160, 256 + 1046512, 160, 0, 1048560, 16776960);
  game_.UpdateAmbientSe(true);
  EXPECT_EQ(Log().Calls(), (Calls{"SetChannelVolume 0,32768", "Remix"}));
  // A saved volume far out of range, faded half way toward 0 on the same sound.
  Log().Clear();
  game_.state->SEVolume[0] = 2000000000;
  game_.SaveAmbientSe(true);
  game_.state->SEVolume[0] = 0;
  game_.FadeAmbientSe(128);
  EXPECT_EQ(Log().Calls(), (Calls{"SetChannelVolume 0,1000000000", "Remix"}));
}

// The sample data with two looping sounds in the sound archive.
std::map<FileId, qrvtools::ArchiveEntry> SoundEntries() {
  std::map<FileId, qrvtools::ArchiveEntry> entries = GameEntries();
  for (std::uint32_t index : {1u, 2u}) {
    entries[MakeFileId(7, index)] = qrvtools::ArchiveEntry::Raw(
        qrvtools::BuildSoundResource(1, std::vector<std::int32_t>(4000, 100 * index)));
  }
  return entries;
}

// The real mixer on the fake sound library.
class RealMixerAmbientTest : public ::testing::Test {
 protected:
  struct MixerRunning {
    MixerRunning() {
      qrvtest::FakeSoundBuffer::Reset();
      SoundTable = qrvtest::FakeSoundBuffer::Table();
      Devices.sound = &qrvtest::FakeSoundBuffer::device;
      Mixer.Init();
    }
    ~MixerRunning() {
      Mixer.Shutdown();
      SoundTable = SoundApi{};
    }
    MixerRunning(const MixerRunning&) = delete;
    MixerRunning& operator=(const MixerRunning&) = delete;
  };

  WorldGlobals globals_{SoundEntries()};
  MixerRunning mixer_;
  SceneGame game_;
};

TEST_F(RealMixerAmbientTest, ARestoredChannelPlaysItsSoundAtItsVolume) {
  const auto sound = static_cast<std::int32_t>(MakeFileId(7, 2));
  game_.state->SE[1] = static_cast<std::int32_t>(MakeFileId(7, 1));
  game_.state->SEVolume[1] = 30000;
  game_.SaveAmbientSe(true);
  game_.state->SE[1] = sound;
  game_.state->SEVolume[1] = 12345;
  game_.RestoreAmbientSe();
  EXPECT_EQ(Mixer.GetChannelVolume(1), 12345);
  EXPECT_GE(Mixer.LoadSound(sound), 0);
  EXPECT_EQ(Mixer.GetChannelVolume(0), 65536);
}

}  // namespace
}  // namespace worldtest
