#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/graphics/graphics_hooks.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"

namespace {

// The game's frame counter A as the sound de-duplication reads it.
class SoundClock final : public GraphicsHooks {
 public:
  std::uint32_t FrameCounterA() const override { return frameA; }
  std::int32_t ActorCount() const override { return 0; }
  bool MapToScreen(std::int32_t, std::int32_t, POINT*) const override { return false; }
  void DrawActor(LockInfo*, Actor*) override {}

  // 256 units a frame.
  void Frames(std::uint32_t n) { frameA += n * 256; }

  std::uint32_t frameA = 0x1000;
};

std::vector<std::int32_t> soundsPlayed;

// A sound resource of 64 silent 16-bit samples: a word, the format, the byte size, the samples.
std::vector<std::uint8_t> SilentSound() {
  std::vector<std::uint8_t> bytes(12 + 128, 0);
  bytes[4] = 1;
  bytes[8] = 128;
  return bytes;
}

// Sound ids the tests play, and the battle's common ones, each a silent sound.
void WriteSounds(const std::string& folder) {
  std::map<FileId, qrvtools::ArchiveEntry> entries;
  for (FileId id = 0x7000; id <= 0x7410; ++id) {
    entries[id] = qrvtools::ArchiveEntry::Raw(SilentSound());
  }
  qrvtools::WriteDataFolder(folder, entries);
}

std::vector<bool> soundsLooped;

void RecordSound(std::int32_t id, bool loop) {
  soundsPlayed.push_back(id);
  soundsLooped.push_back(loop);
}

class BattleSoundTest : public ::testing::Test {
 protected:
  BattleSoundTest() {
    ArenaInit();
    SetArchiveHooks({});
    WriteSounds(data_.Path());
    DataFolder = data_.Path();
    EXPECT_TRUE(LoadArchiveTables());
    soundsPlayed.clear();
    soundsLooped.clear();
    previousHooks_ = SetGraphicsHooks(&clock_);
    previousObserver_ = Mixer.SetPlayObserver(&RecordSound);
    battle_ = new (ArenaAlloc(sizeof(Battle))) Battle;
  }
  ~BattleSoundTest() override {
    Mixer.SetPlayObserver(previousObserver_);
    SetGraphicsHooks(previousHooks_);
    CurrentBattle = nullptr;
  }

  qrvtest::TempFolder data_;
  SoundClock clock_;
  GraphicsHooks* previousHooks_ = nullptr;
  SoundMixer::PlayObserver previousObserver_ = nullptr;
  Battle* battle_ = nullptr;
};

TEST_F(BattleSoundTest, TheSameSoundTwiceWithinTwoFramesPlaysOnce) {
  battle_->PlaySe(0x7100, 0);
  EXPECT_EQ(battle_->PlaySe(0x7100, 0), -1);
  clock_.Frames(1);
  EXPECT_EQ(battle_->PlaySe(0x7100, 0), -1);
  // Another sound in the same frame is not held back.
  battle_->PlaySe(0x7101, 0);
  EXPECT_EQ(soundsPlayed, (std::vector<std::int32_t>{0x7100, 0x7101}));

  clock_.Frames(1);
  battle_->PlaySe(0x7100, 0);
  EXPECT_EQ(soundsPlayed, (std::vector<std::int32_t>{0x7100, 0x7101, 0x7100}));
  // Played again, the sound counts its two frames from now.
  clock_.Frames(1);
  EXPECT_EQ(battle_->PlaySe(0x7100, 0), -1);
}

TEST_F(BattleSoundTest, AFifthSoundTakesTheEntryStartedLongestAgo) {
  // Entries 0..3 start at frames 0, 1, 1, 2: entry 0 is the oldest.
  const std::int32_t ids[4] = {0x7200, 0x7201, 0x7202, 0x7203};
  const std::uint32_t gaps[4] = {0, 1, 0, 1};
  for (int i = 0; i < 4; ++i) {
    clock_.Frames(gaps[i]);
    battle_->PlaySe(ids[i], 0);
  }
  battle_->PlaySe(0x7204, 0);
  EXPECT_EQ(battle_->recentSe[0], 0x7204);
  EXPECT_EQ(battle_->recentSe[1], 0x7201);

  // Of two entries of the same age the later one goes: entries 1 and 2 started together.
  battle_->PlaySe(0x7205, 0);
  EXPECT_EQ(battle_->recentSe[1], 0x7201);
  EXPECT_EQ(battle_->recentSe[2], 0x7205);
  // The replaced sound is forgotten: it plays at once.
  battle_->PlaySe(0x7200, 0);
  EXPECT_EQ(soundsPlayed.back(), 0x7200);
}

TEST_F(BattleSoundTest, ResetForgetsTheRecentSounds) {
  battle_->PlaySe(0x7300, 0);
  battle_->ResetSe();
  for (const std::int32_t id : battle_->recentSe) EXPECT_EQ(id, -1);
  battle_->PlaySe(0x7300, 0);
  EXPECT_EQ(soundsPlayed, (std::vector<std::int32_t>{0x7300, 0x7300}));
}

TEST_F(BattleSoundTest, ChannelOneLoops) {
  battle_->PlaySe(0x7400, 0);
  battle_->PlaySe(0x7401, 1);
  EXPECT_EQ(soundsLooped, (std::vector<bool>{false, true}));
}

}  // namespace
