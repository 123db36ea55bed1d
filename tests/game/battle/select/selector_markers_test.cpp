// Marker placement over small and large units, and the summon preview's sheet from data that
// may be too large or too short.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/core/graphics/chip_set.h"
#include "tests/game/battle/select/select_fixture.h"

namespace selecttest {
namespace {

constexpr FileId kWideKindFile = 0x2334;
constexpr FileId kShortSpiritRecord = 0x2340;
constexpr FileId kBigSpiritRecord = 0x2341;
constexpr FileId kBigSpiritChips = 0x2342;
constexpr FileId kBigSpiritPatterns = 0x2343;

// Slot 8 a small fixture enemy (1 x 2 chips), slot 9 a large one (4 x 4).
void AddWideFoe(SelectorBattle& scene) {
  qrvtools::EnemyKindSpec wide = qrvtools::FixtureEnemy();
  wide.chipFile = static_cast<std::uint16_t>(kWideKindFile + 1);
  wide.patternFile = static_cast<std::uint16_t>(kWideKindFile + 2);
  wide.sheetWidth = 4;
  wide.sheetHeight = 4;
  scene.fixture().archives().AddEnemyKind(kWideKindFile, wide);
  qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
  qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(qrvtools::kFixtureEnemyKindFile), 1);
  qrvtools::SetEnemyKind(battle, 1, static_cast<std::uint16_t>(kWideKindFile), 1);
  // Placement 0 becomes slot 8 and placement 1 slot 9; the last number picks the kind set above,
  // so slot 9 reports a width of 4.
  qrvtools::SetPlacement(battle, 0, {24, 15, 2, 4, 0});
  qrvtools::SetPlacement(battle, 1, {32, 18, 2, 4, 1});
  scene.fixture().archives().SetBattles({battle});
}

TEST(SelectorMarkersTest, PlaceMarkerCentresOverWideUnitsAndCyclesTheCursorFramesBySize) {
  // No enemies are passed because AddWideFoe puts its own battle into the archives, which has to
  // happen before Run starts the battle.
  SelectorBattle scene(std::vector<EnemyCell>{});
  AddWideFoe(scene);
  scene.Run([](Battle& battle) {
    ASSERT_EQ(battle.units[8]->Width(), 1);
    ASSERT_EQ(battle.units[9]->Width(), 4);
    struct Case {
      std::int32_t slot;
      std::int32_t dx;
      std::int32_t firstFrame;
    };
    // A width of 1 keeps x at 200 and cycles frames 24 to 28; a width of 4 moves x to 208 and
    // cycles 0 to 4.
    const Case cases[] = {{8, 0, 24}, {9, 8, 0}};
    for (const Case& c : cases) {
      Actor& marker = battle.markers[kAreaMarkMarker].actor;
      // 99 lies outside both frame ranges, so a case passes only if the marker has a new frame by
      // the first update.
      marker.PtnNo = 99;
      battle.PlaceMarker(kAreaMarkMarker, c.slot, 200, 150, true);
      EXPECT_EQ(marker.DispPosX, 200 + c.dx) << "slot " << c.slot;
      EXPECT_EQ(marker.DispPosY, 150);
      EXPECT_EQ(marker.DispPosZ, battle.units[c.slot]->actor.actor.DispPosZ);
      // The cycle runs on the marker's motions: frames f .. f + 4 only.
      std::vector<std::int32_t> seen;
      // Movement is judged by the first and last samples alone, so the count matters: a length
      // that ended on the starting frame would fail even with a running cycle.
      for (int frame = 0; frame < 60; ++frame) {
        battle.FrameUpdate(false);
        seen.push_back(marker.PtnNo);
      }
      for (const std::int32_t p : seen) {
        EXPECT_GE(p, c.firstFrame) << "slot " << c.slot;
        EXPECT_LE(p, c.firstFrame + 4) << "slot " << c.slot;
      }
      EXPECT_NE(seen.front(), seen.back());
    }
    // Without animation only the place changes; a number outside the markers does nothing.
    Actor& marker = battle.markers[kCursorMarker].actor;
    // Pixels become cells of 16: 48 / 16 = 3 and 64 / 16 = 4.
    battle.PlacePreview(kCursorMarker, 48, 64, false);
    EXPECT_EQ(marker.DispPosX, 48);
    EXPECT_EQ(marker.X, 3);
    EXPECT_EQ(marker.Y, 4);
    // One number past the upper end and one below zero; no check follows, so these pass by
    // returning.
    battle.PlacePreview(kBattleMarkers, 1, 1, true);
    battle.PlaceMarker(-1, 8, 1, 1, true);
  });
}

TEST(SelectorMarkersTest, TheSpiritPreviewHoldsWhatItsSheetHoldsAndAShortRecordGivesNone) {
  SelectorBattle scene(std::vector<EnemyCell>{{24, 15}});
  qrvtools::SpiritSpec big = qrvtools::FixtureSpirit();
  big.chipFile = static_cast<std::uint16_t>(kBigSpiritChips);
  big.patternFile = static_cast<std::uint16_t>(kBigSpiritPatterns);
  scene.fixture().SetEntry(kBigSpiritRecord,
                           qrvtools::ArchiveEntry::Packed(qrvtools::WriteSpiritRecord(big)));
  // 100 chips and 30 patterns are more than the 80 and 24 the preview sheet is expected to have
  // room for, so loading has to stop at the sheet's capacity.
  scene.fixture().SetEntry(kBigSpiritChips,
                           qrvtools::ArchiveEntry::Packed(qrvtools::SolidChips(100)));
  scene.fixture().SetEntry(kBigSpiritPatterns,
                           qrvtools::ArchiveEntry::Packed(qrvtools::SingleChipPatterns(30, 100)));
  std::vector<std::uint8_t> shortRecord = qrvtools::WriteSpiritRecord(qrvtools::FixtureSpirit());
  // Only the length differs from the fixture's spirit record, so the null preview below comes from
  // the cut to 40 bytes.
  shortRecord.resize(40);
  scene.fixture().SetEntry(kShortSpiritRecord, qrvtools::ArchiveEntry::Packed(shortRecord));
  std::vector<qrvtools::MagicSpec> magic = SelectMagicTable();
  // Points the summon spell at the cut record, so the selector run below has no preview to show.
  magic[kSummonSpell] = SelectMagic(kUsableOnFoes, 7, 4, 0, kShortSpiritRecord);
  scene.fixture().archives().SetMagic(magic);
  scene.Run([&scene](Battle& battle) {
    EXPECT_EQ(SummonCellSelector::LoadSpiritPreview(kShortSpiritRecord), nullptr);
    ChipSet* sheet = SummonCellSelector::LoadSpiritPreview(kBigSpiritRecord);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->chipCapacity, 80);
    EXPECT_EQ(sheet->patternCapacity, 24);
    EXPECT_LE(sheet->chipCount, 80);

    // The selector works without a preview: the cursor starts on the member's cell, one step
    // left is free.
    std::int32_t remembered = -1;
    std::vector<Step> steps;
    Idle(steps, 8);
    Tap(steps, kDikLeft);
    Tap(steps, kDikLeft);
    Tap(steps, kDikReturn);
    // After the last step the script taps cancel, so a selector that missed the return key ends
    // unconfirmed and fails the assertion instead of hanging.
    scene.Script(steps);
    ::Input.mouseMode = false;
    SummonCellSelector selector;
    const Actor& member = battle.units[0]->actor.actor;
    const auto outcome = SelectorBattle::RunSelector(
        selector, 0, kSummonSpell, &remembered, [&battle](TargetSelector&) {
          // Checked between Run and End, while the markers are still as the run left them.
          EXPECT_EQ(battle.markers[kPreviewMarker].actor.actorChips, nullptr);
        });
    ASSERT_TRUE(outcome.confirmed);
    EXPECT_EQ(outcome.choice.Cell().x, member.X - 2);
    EXPECT_EQ(outcome.choice.Cell().y, member.Y);
  });
}

}  // namespace
}  // namespace selecttest
