// The boss battle's data read back through the game's readers: the effect-motion file from the
// repository's text, the magic rows its actions name, and the files the arm effect and the
// twin defeat read.
#include "tools/battle_writers/boss_battle_set.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/battle/effects/effect_motion_file.h"
#include "game/core/base/arena.h"
#include "game/effects/geometry/jointed_arm.h"
#include "tools/battle_writers/effect_motion_builder.h"
#include "tools/resource_writers/chip_writer.h"

namespace {

// The view the boss fights in: a path point outside it would put an arm off the screen.
constexpr double kBossViewWidth = 512;
constexpr double kBossViewHeight = 320;
constexpr int kBossMotions = 11;
constexpr int kBossLoopMotion = 7;

struct BossScriptSummary {
  int commands = 0;
  bool loops = false;
  std::vector<int> sounds;
  bool pathsInView = true;
  int calls = 0;
};

class BossMotionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ArenaInit();
    mark_ = ArenaAlloc(0);
    file_ = qrvtools::BossMotionFile();
  }
  void TearDown() override { ArenaRelease(mark_); }

  BossScriptSummary Summarise(std::int32_t offset) const {
    const EffectMotionFile motions(file_.data(), file_.size());
    MotionCommand commands[kMotionCommandLimit];
    BossScriptSummary summary;
    // The unit stands in the middle of the view: `own` points are its point.
    summary.commands = motions.ParseScript(offset, {256, 160, 16}, commands);
    for (int c = 0; c < summary.commands; ++c) {
      const MotionCommand& command = commands[c];
      switch (command.opcode) {
        case kMotionLoop:
          summary.loops = true;
          break;
        case kMotionSound:
          summary.sounds.push_back(command.words[0]);
          break;
        case kMotionCall:
          ++summary.calls;
          break;
        case kMotionPath:
          for (int p = 0; p < command.path->count; ++p) {
            const double x = command.path->x[p];
            const double y = command.path->y[p];
            if (x < 0 || x >= kBossViewWidth || y < 0 || y >= kBossViewHeight) {
              summary.pathsInView = false;
            }
          }
          break;
        case kMotionTiming:
          EXPECT_EQ(command.words[2], 0) << "a curve with a repeated t at " << offset;
          break;
        default:
          break;
      }
    }
    return summary;
  }

  void* mark_ = nullptr;
  std::vector<std::uint8_t> file_;
};

TEST_F(BossMotionFileTest, EveryMotionMovesTheBossWithinTheView) {
  const EffectMotionFile motions(file_.data(), file_.size());
  for (int motion = 0; motion < kBossMotions; ++motion) {
    SCOPED_TRACE("motion " + std::to_string(motion));
    const std::vector<MotionGroup> groups = motions.MotionGroups(motion);
    ASSERT_FALSE(groups.empty());
    bool sound = false;
    for (const MotionGroup& group : groups) {
      EXPECT_TRUE(group.unitSlot == 8 || group.unitSlot == 9) << "only the arms move";
      ASSERT_FALSE(group.scriptOffsets.empty());
      for (const std::int32_t offset : group.scriptOffsets) {
        const BossScriptSummary s = Summarise(offset);
        EXPECT_LT(s.commands, kMotionCommandLimit) << "cut at the bound";
        EXPECT_TRUE(s.pathsInView);
        EXPECT_EQ(s.calls, 0);
        // Only the guard runs until its action is freed; every other script comes to its
        // end, so that the action playing it ends too.
        EXPECT_EQ(s.loops, motion == kBossLoopMotion);
        sound = sound || !s.sounds.empty();
        for (const int id : s.sounds) {
          EXPECT_TRUE(id == 0x7139 || id == 0x713A || id == 0x714A) << std::hex << id;
        }
      }
    }
    EXPECT_TRUE(sound || motion == kBossLoopMotion) << "a motion announces itself";
  }
  EXPECT_TRUE(motions.MotionGroups(kBossMotions).empty());
}

TEST_F(BossMotionFileTest, TheTextRoundTripsThroughTheDisassembler) {
  const std::string text = qrvtools::DisassembleEffectMotion(file_);
  EXPECT_EQ(qrvtools::WriteEffectMotionText(text), file_);
  EXPECT_EQ(qrvtools::DisassembleEffectMotion(qrvtools::WriteEffectMotionText(text)), text);
}

TEST(BossBattleSetTest, ActionsNameTheBossRowsAndTheFilesAreTheEffectsAndDefeats) {
  const std::vector<qrvtools::MagicSpec> magic = qrvtools::BossMagicTable();
  ASSERT_EQ(magic.size(), static_cast<std::size_t>(qrvtools::kBossMagicCount));
  const auto row = [&](int index) {
    return magic[static_cast<std::size_t>(index)].words[qrvtools::kMagicHandlerWord];
  };
  EXPECT_EQ(row(qrvtools::kBossStrikeMagic), 54);
  EXPECT_EQ(row(qrvtools::kBossRainMagic), 55);
  EXPECT_EQ(row(qrvtools::kBossCarryMagic), 56);
  EXPECT_EQ(row(qrvtools::kBossVolleyMagic), 57);
  EXPECT_EQ(row(qrvtools::kBossLeftFlourishMagic), 63);
  EXPECT_EQ(row(qrvtools::kBossRightFlourishMagic), 63);
  EXPECT_EQ(row(113), 80);
  EXPECT_EQ(row(114), 59);
  EXPECT_EQ(row(130), 65);
  EXPECT_EQ(magic[qrvtools::kBossLeftFlourishMagic].words[5], 4);
  EXPECT_EQ(magic[qrvtools::kBossRightFlourishMagic].words[5], 5);

  // Every action the AI types may pick is a record of the table.
  for (const qrvtools::EnemyKindSpec& kind :
       {qrvtools::BossArmKind(0), qrvtools::BossArmKind(1), qrvtools::BossBodyKind()}) {
    for (const qrvtools::ActionEntry& action : kind.actions) {
      EXPECT_LT(action.action, magic.size());
      EXPECT_NE(row(action.action), qrvtools::kNoneHandlerRow) << kind.name;
    }
  }
  EXPECT_EQ(qrvtools::BossArmKind(0).unitKind, 6);
  EXPECT_EQ(qrvtools::BossArmKind(0).aiType, 23);
  EXPECT_EQ(qrvtools::BossArmKind(1).unitKind, 7);
  EXPECT_EQ(qrvtools::BossArmKind(1).aiType, 24);
  EXPECT_EQ(qrvtools::BossBodyKind().unitKind, 8);
  EXPECT_EQ(qrvtools::BossBodyKind().aiType, 25);

  EXPECT_EQ(qrvtools::kArmEffectPictureFile, static_cast<FileId>(JointedArmEffect::kPictureFile));
  EXPECT_EQ(qrvtools::kArmEffectChipFile, static_cast<FileId>(JointedArmEffect::kChipFile));
  EXPECT_EQ(qrvtools::kArmEffectPatternFile, static_cast<FileId>(JointedArmEffect::kPatternFile));
  EXPECT_EQ(qrvtools::kBossMotionFile, static_cast<FileId>(kEffectMotionFileId));
  const FileId twinWords[6] = {8749, 8750, 8751, 8779, 8780, 8781};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(qrvtools::kTwinDefeatChipFiles[k], twinWords[k]);
    EXPECT_EQ(qrvtools::kTwinDefeatPatternFiles[k], twinWords[3 + k]);
  }
  // The defeated looks differ from the unhurt body and from each other.
  std::set<std::vector<std::uint8_t>> looks;
  for (int look = -1; look < 3; ++look) looks.insert(qrvtools::BossBodyChips(look));
  EXPECT_EQ(looks.size(), 4u);
}

// The twin defeat reloads its files into the sheets the survivors already hold, and a sheet
// keeps its size: each file must fit the arms' and the body's sheets, with every chip its
// patterns name inside it, and the arms' own pattern must stay empty.
TEST(BossBattleSetTest, TheTwinDefeatSheetsFitTheSheetsOfTheUnitsThatTakeThem) {
  constexpr std::size_t kArmIdlePattern = 8;
  const auto chipNumbers = [](const std::vector<std::uint8_t>& patterns, std::size_t pattern) {
    std::vector<std::uint16_t> numbers;
    for (std::size_t cell = 0; cell < 16; ++cell) {
      const std::size_t at = pattern * qrvtools::kPatternBytes + 2 * cell;
      const auto number = static_cast<std::uint16_t>(patterns[at] | patterns[at + 1] << 8);
      if (number != qrvtools::kNoChip) numbers.push_back(number);
    }
    return numbers;
  };
  struct Taker {
    const char* name;
    std::vector<std::uint8_t> chips;
    std::vector<std::uint8_t> patterns;
  };
  const Taker takers[2] = {{"arm", qrvtools::BossArmChips(), qrvtools::BossArmPatterns()},
                           {"body", qrvtools::BossBodyChips(-1), qrvtools::BossBodyPatterns()}};
  for (int look = 0; look < 3; ++look) {
    const std::vector<std::uint8_t> chips = qrvtools::BossBodyChips(look);
    const std::vector<std::uint8_t> patterns = qrvtools::BossBodyPatterns();
    const std::size_t chipCount = chips.size() / qrvtools::kChipBytes;
    for (const Taker& taker : takers) {
      EXPECT_LE(chips.size(), taker.chips.size()) << taker.name << ", look " << look;
      EXPECT_LE(patterns.size(), taker.patterns.size()) << taker.name << ", look " << look;
    }
    for (std::size_t k = 0; k < patterns.size() / qrvtools::kPatternBytes; ++k) {
      for (const std::uint16_t number : chipNumbers(patterns, k)) {
        EXPECT_LT(number, chipCount) << "pattern " << k << ", look " << look;
      }
    }
    EXPECT_TRUE(chipNumbers(patterns, kArmIdlePattern).empty()) << "look " << look;
  }
  EXPECT_TRUE(chipNumbers(takers[0].patterns, kArmIdlePattern).empty());
}

}  // namespace
