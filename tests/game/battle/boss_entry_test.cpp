// The three-part boss enters on the boss fixture: a field whose map lists the jointed-arm scene
// effect, a battle of the two arms (slots 8 and 9) and the body (slot 10). The body's entrance
// carries both arms of the real effect from their rest pose onto the arm units over 61 frames,
// and the frame with the arms attached is compared with a golden image in both layouts, on the
// device path and on the software path (a screen without a device).
// QRV_UPDATE_GOLDEN=1 rewrites the goldens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/units/arm_unit.h"
#include "game/battle/units/battle_actor.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "tests/support/battle_fixture.h"
#include "tests/support/battle_fixture_screen.h"
#include "tests/support/golden_image.h"
#include "tools/battle_writers/boss_battle_set.h"

namespace {

constexpr std::int32_t kEntryBodySlot = 10;
constexpr std::int32_t kEntryArmSlots[2] = {8, 9};
constexpr std::int32_t kEntryAttachSound = 0x7139;
constexpr std::int32_t kEntryAttachFrames = 60;
// The map's effect flashes white for 240 frames after the scene starts; the field runs these
// frames first, so the battle opens on a plain view.
constexpr int kEntryFieldFrames = 250;
constexpr int kEntryTurnFrames = 4;
// The view the boss fights in: 512 x 320 pixels from the view's scroll.
constexpr int kEntryViewWidth = 512;
constexpr int kEntryViewHeight = 320;
constexpr int kEntryScreenWidth = 640;

std::vector<std::int32_t>& EntrySounds() {
  static std::vector<std::int32_t> sounds;
  return sounds;
}

// The tip of arm `arm` (0: the slot-8 arm, 1: the slot-9 arm) as the scene's arm effect
// answers it, in map pixels; its root is never at (0, 0), so a zero root means no effect
// answered.
bool EntryTip(int arm, ArmPoint& tip) {
  const ArmJointPoints points = ArmUnit::ReadJoints(arm);
  tip = {points.tip.x + 512, points.tip.y};
  return points.root.x != 0 || points.root.y != 0;
}

struct EntryPresent {
  std::uint32_t elapsed = 0;  // whole frames since the attachment began
  bool attached = false;
  ArmPoint tips[2];
  ArmPoint expected[2];
};

struct EntryRun {
  std::vector<EntryPresent> presents;
  std::vector<std::uint16_t> view;  // the view of the first frame with the arms attached
  bool effectFound = false;
  // The sounds played before the first turn frame: the entrance's.
  std::vector<std::int32_t> entrySounds;
};

// (RGB565, 3-D device).
class BossEntryTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {
 protected:
  static EntryRun* run;

  static void Presented() {
    if (CurrentBattle == nullptr) return;
    auto* body = dynamic_cast<BossBodyUnit*>(CurrentBattle->units[kEntryBodySlot]);
    ArmPoint tips[2];
    if (body == nullptr || !EntryTip(0, tips[0]) || !EntryTip(1, tips[1])) return;
    run->effectFound = true;
    const Game& game = *Game::Instance();
    if (body->attachStart == 0 && body->armsAttached == 0) return;
    EntryPresent present;
    present.elapsed = (game.frameCounterA - body->attachStart) / 256;
    present.attached = body->armsAttached != 0;
    for (int arm = 0; arm < 2; ++arm) {
      present.tips[arm] = tips[arm];
      const std::int32_t* tail = CurrentBattle->units[kEntryArmSlots[arm]]->actor.tail;
      // The message of the entrance's last poll, one frame before this present.
      const std::int32_t e = std::min<std::int32_t>(static_cast<std::int32_t>(present.elapsed) - 1,
                                                    kEntryAttachFrames);
      const auto step = [&](int from, int to) {
        return tail[from] + (tail[to] - tail[from]) * e / kEntryAttachFrames;
      };
      present.expected[arm] = {step(BattleActor::kAttachStartX, BattleActor::kAttachEndX),
                               step(BattleActor::kAttachStartY, BattleActor::kAttachEndY)};
    }
    if (present.attached && run->view.empty()) {
      const Map* map = game.scene;
      const POINT origin = MapToScreen(map->scrollX, map->scrollY, map->scrollX, map->scrollY);
      for (int y = 0; y < kEntryViewHeight; ++y) {
        for (int x = 0; x < kEntryViewWidth; ++x) {
          run->view.push_back(qrvtest::BattleBackPixel(origin.x + x, origin.y + y));
        }
      }
      EXPECT_LE(origin.x + kEntryViewWidth, kEntryScreenWidth);
    }
    run->presents.push_back(present);
  }

  EntryRun Run(bool rgb565, bool device3D) {
    EntryRun result;
    run = &result;
    qrvtest::BattleFixtureOptions options;
    options.rgb565 = rgb565;
    options.seed = 1;
    options.mapText = qrvtools::BossFieldMapText();
    options.startMapEffects = true;
    options.device3D = device3D;
    options.leaderX = qrvtools::kBossLeaderX;
    options.leaderY = qrvtools::kBossLeaderY;
    options.party = {{0, 0, 0}, {1, 4, 0}};
    options.battleBgm = options.bgm;
    qrvtest::BattleFixture fixture(options);
    qrvtools::AddBossBattle(fixture.archives(), 2);
    fixture.Load();
    for (int frame = 0; frame < kEntryFieldFrames; ++frame) fixture.FieldFrame();
    EntrySounds().clear();
    const auto observer =
        Mixer.SetPlayObserver([](std::int32_t id, bool) { EntrySounds().push_back(id); });
    BattleTesting.maxTurnFrames = kEntryTurnFrames;
    fixture.onPresent = &BossEntryTest::Presented;
    BattleTesting.onTurnFrame = [](void*) {
      if (run->entrySounds.empty()) run->entrySounds = EntrySounds();
    };
    fixture.Run();
    Mixer.SetPlayObserver(observer);
    run = nullptr;
    return result;
  }
};

EntryRun* BossEntryTest::run = nullptr;

TEST_P(BossEntryTest, TheBodyAttachesTheArmsOfTheSceneEffectOver61Frames) {
  const auto [rgb565, device3D] = GetParam();
  const EntryRun entry = Run(rgb565, device3D);
  ASSERT_TRUE(entry.effectFound) << "the scene has no jointed-arm effect during the battle";
  ASSERT_FALSE(entry.presents.empty()) << "the body never began to attach the arms";

  // While attaching, each drawn frame shows the arms where the last poll put them; both arms
  // reach every point of the way.
  std::uint32_t lastAttaching = 0;
  bool attachedSeen = false;
  for (const EntryPresent& p : entry.presents) {
    if (p.attached) {
      attachedSeen = true;
      continue;
    }
    ASSERT_FALSE(attachedSeen) << "the arms let go again";
    if (p.elapsed == 0) continue;
    lastAttaching = p.elapsed;
    for (int arm = 0; arm < 2; ++arm) {
      EXPECT_EQ(p.tips[arm].x, p.expected[arm].x) << "arm " << arm << " at " << p.elapsed;
      EXPECT_EQ(p.tips[arm].y, p.expected[arm].y) << "arm " << arm << " at " << p.elapsed;
    }
  }
  ASSERT_TRUE(attachedSeen);
  // 61 polls: elapsed 0..60 attach, the poll at 61 ends the entrance.
  EXPECT_GE(lastAttaching, static_cast<std::uint32_t>(kEntryAttachFrames - 1));
  EXPECT_LE(lastAttaching, static_cast<std::uint32_t>(kEntryAttachFrames + 1));
  int attachSounds = 0;
  for (const std::int32_t id : entry.entrySounds) attachSounds += id == kEntryAttachSound ? 1 : 0;
  EXPECT_EQ(attachSounds, 1) << "the attaching sound plays at elapsed 0 only";

  ASSERT_EQ(entry.view.size(), static_cast<std::size_t>(kEntryViewWidth) * kEntryViewHeight);
  const qrvtest::Image16 image{entry.view.data(), kEntryViewWidth, kEntryViewHeight,
                               kEntryViewWidth, rgb565};
  EXPECT_TRUE(qrvtest::MatchesGolden(
      image, std::filesystem::path(QRV_GOLDEN_DIR) / "battle" /
                 (std::string("boss_arms_attached") + (device3D ? "" : "_software") +
                  (rgb565 ? "_565.ppm" : "_555.ppm"))));
}

INSTANTIATE_TEST_SUITE_P(Layouts, BossEntryTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                           return std::string(std::get<0>(info.param) ? "Rgb565" : "Rgb555") +
                                  (std::get<1>(info.param) ? "Device" : "Software");
                         });

}  // namespace
