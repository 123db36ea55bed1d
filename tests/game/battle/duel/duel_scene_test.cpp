// The duel sub-scene played inside a running battle of the battle fixture: its figures are
// tool-written frame tables, its frames are watched at every present on the in-process screen.
#include "game/battle/duel/duel_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/pool/pool_motions.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/character_stats.h"
#include "host/input_records.h"
#include "tests/support/battle_fixture.h"
#include "tests/support/battle_fixture_screen.h"
#include "tests/support/golden_image.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/battle_writers/duel_script_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Prepare stores each side's chips and frame table under these ids, and Combatant or the test
// itself writes the same ids into the stats, which is how a duel finds its figure. A changed id
// has to reach both places.
constexpr FileId kPartyDuelChips = 0x2110;
constexpr FileId kPartyDuelFrames = 0x2111;
constexpr FileId kEnemyDuelChips = 0x2112;
constexpr FileId kEnemyDuelFrames = 0x2113;

// What a present of the duel showed.
struct DuelSeen {
  std::int32_t bar = 0;
  std::int32_t hitsDone = 0;
  std::int32_t dealt = 0;
  // The first parameter of the scene's hit counter, or -1 while the scene has no counter. A
  // counter that shows 0 can therefore be told from a missing one.
  std::int32_t counter = 0;
  std::int32_t defenderFade = 0;
  bool looping = false;
  int letters = 0;
};

// The defaults make the plain duel that PlayDuel({}) runs: the party strikes for 100 against 200
// of 200 HP, so the defender keeps half and does not fade.
struct DuelRunParams {
  std::int32_t partyKind = 0;
  std::int32_t enemyKind = DuelScene::kDefenderKind;
  bool showHits = true;
  std::int32_t amount = 100;
  // Also decides who gets defenderHp and defenderMaxHp: the side that does not attack. The
  // attacker gets 500 of 500.
  bool partyAttacks = true;
  std::int32_t defenderHp = 200;
  std::int32_t defenderMaxHp = 200;
};

// The defender's figure: scripts 0..3 each `script`, by default picture 0 for two frames.
Bytes DefenderTable(const std::function<void(qrvtools::DuelScriptBuilder&)>& script =
                        [](qrvtools::DuelScriptBuilder& b) { b.Frame(0, 0, 0, 1); }) {
  qrvtools::DuelScriptBuilder figure;
  figure.SetPicture(0, qrvtools::BlockDuelPicture(20, 1, 4, 4, 0));
  // The side's kind picks the list to play, so all four lists hold the same script and a test may
  // pass any kind from 0 to 3.
  for (int kind = 0; kind < 4; ++kind) script(figure.NewList());
  return figure.FrameTable();
}

// An attacker whose script `kind` is `script` (earlier scripts show one frame).
Bytes AttackerTable(int kind, const std::function<void(qrvtools::DuelScriptBuilder&)>& script) {
  qrvtools::DuelScriptBuilder figure;
  figure.SetPicture(0, qrvtools::BlockDuelPicture(4, 1, 4, 4, 0));
  // One picture width to the right of picture 0: columns 8..11 instead of 4..7.
  figure.SetPicture(1, qrvtools::BlockDuelPicture(8, 1, 4, 4, 0));
  // Fills the lists before `kind`, so that the next NewList gets that index. For kind 1 one filler
  // list is written and `script` goes into the second.
  for (int k = 0; k < kind; ++k) figure.NewList().Frame(0, 0, 0, 0);
  figure.NewList();
  script(figure);
  return figure.FrameTable();
}

// Three hits three frames apart.
Bytes ThreeHitAttacker() {
  return AttackerTable(0, [](qrvtools::DuelScriptBuilder& b) {
    // The last argument of Frame is one less than the number of frames shown, so the 2 between two
    // hits makes the three frames.
    b.Frame(0, 0, 0, 1).Hit(2).Frame(1, 0, 0, 2).Hit(2).Frame(0, 0, 0, 2).Hit(2).Frame(1, 0, 0, 2);
  });
}

class DuelSceneTest : public ::testing::Test {
 protected:
  // The hooks are global and their context is this fixture. Left in place, they would lead a later
  // battle to an object that is gone.
  ~DuelSceneTest() override { BattleTesting = BattleTestHooks{}; }

  // A battle of one member against one enemy that stands still, with the duel's files.
  void Prepare(const Bytes& partyTable, const Bytes& enemyTable, bool rgb565 = true) {
    qrvtest::BattleFixtureOptions options;
    options.rgb565 = rgb565;
    // Builds a new fixture on each call, so a test can prepare several battles in a row. Members
    // such as played_ and seen_ are not touched here; a loop has to reset them itself.
    fixture_.emplace(options);
    qrvtest::BattleFixture& f = *fixture_;
    f.archives().AddEnemyKind(qrvtools::kFixtureEnemyKindFile, qrvtools::FixtureEnemy());
    qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
    qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(qrvtools::kFixtureEnemyKindFile),
                           1);
    qrvtools::SetPlacement(battle, 0, {30, 12, 2, 4, 0});
    f.archives().SetBattles({battle});
    for (const auto& [id, entry] : qrvtools::DuelCommonEntries()) f.SetEntry(id, entry);
    f.SetEntry(kPartyDuelChips, qrvtools::ArchiveEntry::Packed(qrvtools::SampleDuelFigureChips()));
    f.SetEntry(kEnemyDuelChips, qrvtools::ArchiveEntry::Packed(qrvtools::SampleDuelFigureChips()));
    f.SetEntry(kPartyDuelFrames, qrvtools::ArchiveEntry::Packed(partyTable));
    f.SetEntry(kEnemyDuelFrames, qrvtools::ArchiveEntry::Packed(enemyTable));
    f.Load();
  }

  // Sets just the two file words and the HP words; the rest stays as a new CharacterStats has it.
  // Values are cut to 16 bits.
  static CharacterStats Combatant(FileId chips, FileId frames, std::int32_t hp,
                                  std::int32_t maxHp) {
    CharacterStats stats;
    stats.SetWord(CharacterStats::kDuelChipFileWord, static_cast<std::uint16_t>(chips));
    stats.SetWord(CharacterStats::kDuelFrameFileWord, static_cast<std::uint16_t>(frames));
    stats.SetWord(CharacterStats::kHpWord, static_cast<std::uint16_t>(hp));
    stats.SetWord(CharacterStats::kMaxHpWord, static_cast<std::uint16_t>(maxHp));
    return stats;
  }

  // Plays DuelScene::Run at the battle's first turn frame; `during` runs inside it (the duel
  // is scene_ then) after each present, `withBattle` instead of the scene when set.
  void PlayDuel(const DuelRunParams& p) {
    params_ = p;
    // TurnFrame is static and gets the fixture back through this pointer.
    BattleTesting.context = this;
    BattleTesting.onTurnFrame = &DuelSceneTest::TurnFrame;
    BattleTesting.maxTurnFrames = 2;
    // scene_ is set only while TurnFrame is inside Run, so presents of the surrounding battle add
    // nothing to seen_.
    fixture_->onPresent = [this] {
      if (scene_ != nullptr) Watch(*scene_);
    };
    const qrvtest::BattleRunResult run = fixture_->Run();
    EXPECT_EQ(run.result, 3);
    // Without this, a battle that never reached a turn frame would leave the results at their
    // starting values. The assertion returns from PlayDuel only; the calling test goes on.
    ASSERT_TRUE(played_);
  }

  static void TurnFrame(void* context) {
    auto* self = static_cast<DuelSceneTest*>(context);
    // The hook can be called again on the second turn frame, and the duel must play once. A loop
    // over cases sets played_ back to false, or its next battle would play no duel.
    if (self->played_) return;
    self->played_ = true;
    Battle& battle = *CurrentBattle;
    // A test that sets withBattle drives the battle itself: params_ is not read, and scene_,
    // result_ and final_ stay as they were.
    if (self->withBattle) {
      self->withBattle(battle);
      return;
    }
    const DuelRunParams& p = self->params_;
    const bool partyDefends = !p.partyAttacks;
    const CharacterStats party =
        Combatant(kPartyDuelChips, kPartyDuelFrames, partyDefends ? p.defenderHp : 500,
                  partyDefends ? p.defenderMaxHp : 500);
    const CharacterStats enemy =
        Combatant(kEnemyDuelChips, kEnemyDuelFrames, partyDefends ? 500 : p.defenderHp,
                  partyDefends ? 500 : p.defenderMaxHp);
    // An allocation of 0 bytes yields the arena's current top without moving it. ArenaRelease goes
    // back to it at the end and so frees the scene too.
    void* before = ArenaAlloc(0);
    DuelScene* scene = ArenaNew<DuelScene>();
    battle.duel = scene;
    self->scene_ = scene;
    self->result_ = scene->Run(p.partyKind, p.enemyKind, p.showHits, p.amount, -1, p.partyAttacks,
                               &party, &enemy);
    // After Run the arena's top must be back at the mark the scene holds, which shows that what
    // Run allocated above it was released. The scene lies in the arena itself, so this and the
    // copies below come before ArenaRelease.
    self->arenaBackAtMark_ = ArenaAlloc(0) == scene->arenaMark;
    self->final_ = Seen(*scene);
    self->hitCount_ = scene->hitCount;
    self->noHits_ = scene->noHits;
    self->defenderExists_ = scene->objects[DuelScene::kDefenderKey].Exists();
    // Cleared before the memory is released, since the present and input callbacks test scene_
    // before they use it.
    self->scene_ = nullptr;
    battle.duel = nullptr;
    ArenaRelease(before);
  }

  static DuelSeen Seen(const DuelScene& scene) {
    DuelSeen seen;
    seen.bar = scene.barPercent;
    seen.hitsDone = scene.hitsDone;
    seen.dealt = scene.dealt;
    seen.counter = scene.hitCounter != nullptr ? scene.hitCounter->params[0] : -1;
    seen.defenderFade = scene.objects[DuelScene::kDefenderKey].fade;
    for (int i = 0; i < scene.pool.count; ++i) {
      const SpriteSlot& slot = scene.pool.slots[i];
      // A slot counts only while its free bit is clear, so a motion left behind in a free slot
      // adds no letter.
      if ((slot.state & SpriteSlot::kFree) == 0 && slot.motion == &SlidingLetter) ++seen.letters;
    }
    return seen;
  }

  void Watch(const DuelScene& scene) {
    // Recorded before the test's own callback runs, so inside onDuelPresent seen_.size() already
    // includes the current present.
    seen_.push_back(Seen(scene));
    if (onDuelPresent) onDuelPresent(scene);
  }

  // Converts an RGB555 value to the format of the running screen. It reads the screen handle at
  // the time of the call, so the tests call it from inside a present.
  static std::uint16_t Screen(std::uint16_t rgb555) {
    std::uint16_t pixel = rgb555;
    ScreenTable.ConvertPixel(ScreenHandles.screen, &pixel, 1);
    return pixel;
  }

  // Optional so that a test can drop one battle and build the next within the same test object.
  std::optional<qrvtest::BattleFixture> fixture_;
  DuelRunParams params_;
  std::function<void(Battle&)> withBattle;
  // A test that sets this in a loop captures locals of the current pass by reference, so it must
  // set it anew before each PlayDuel.
  std::function<void(const DuelScene&)> onDuelPresent;
  // Not owned: the scene lives in the arena. Input scripts also use a non-null value as the sign
  // that the duel is on.
  DuelScene* scene_ = nullptr;
  bool played_ = false;
  std::int32_t result_ = -1;
  bool arenaBackAtMark_ = false;
  DuelSeen final_;
  std::int32_t hitCount_ = -1;
  std::int32_t noHits_ = -1;
  bool defenderExists_ = false;
  // One entry per present of the duel, so its size doubles as the frame number for scripted input.
  std::vector<DuelSeen> seen_;
};

TEST_F(DuelSceneTest, ThreeHitsOfOneHundredShowThirtyThreeThirtyThreeAndThirtyFour) {
  Prepare(ThreeHitAttacker(), DefenderTable());
  PlayDuel({});
  EXPECT_EQ(result_, 100);
  EXPECT_EQ(hitCount_, 3);
  EXPECT_TRUE(arenaBackAtMark_);
  std::vector<std::int32_t> shares;
  int hits = 0;
  for (const DuelSeen& s : seen_) {
    // A change of hitsDone marks the present on which a hit landed; the counter read there is that
    // hit's share.
    if (s.hitsDone != hits) shares.push_back(s.counter);
    hits = s.hitsDone;
  }
  // 100 / 3 is 33 in whole numbers. The first two hits show that, and the last takes what is left:
  // 100 - 66 = 34.
  EXPECT_EQ(shares, (std::vector<std::int32_t>{33, 33, 34}));
  EXPECT_EQ(final_.dealt, 100);

  // The bar starts full and falls 2 points a frame to each hit's mark: 84, 67, then 50.
  ASSERT_FALSE(seen_.empty());
  std::vector<std::int32_t> rests;
  for (std::size_t i = 1; i < seen_.size(); ++i) {
    const std::int32_t step = seen_[i].bar - seen_[i - 1].bar;
    // The marks are let through whatever the step, because an odd distance cannot be covered in
    // twos. From 84 to 67 is 17 points, so the last step is a single point.
    EXPECT_TRUE(step == 0 || step == -2 || seen_[i].bar == 84 || seen_[i].bar == 67 ||
                seen_[i].bar == 50)
        << "frame " << i << " from " << seen_[i - 1].bar << " to " << seen_[i].bar;
  }
  EXPECT_EQ(final_.bar, 50);
  // The amount was below the defender's HP: it stays.
  for (const DuelSeen& s : seen_) EXPECT_EQ(s.defenderFade, 0);
  // The result line comes after the loop.
  EXPECT_GT(seen_.back().letters, 0);
}

TEST_F(DuelSceneTest, TheDryRunCountsHitsPastASkipWhichTheRunPassesOver) {
  Prepare(AttackerTable(1,
                        [](qrvtools::DuelScriptBuilder& b) {
                          b.Frame(0, 0, 0, 0).Skip(2).Hit(2).Hit(2).Hit(2).Frame(1, 0, 0, 3);
                        }),
          DefenderTable());
  DuelRunParams p;
  // The script with the skip is list 1 of the table; list 0 is the filler that AttackerTable
  // writes.
  p.partyKind = 1;
  p.amount = 90;
  PlayDuel(p);
  EXPECT_EQ(hitCount_, 3);
  // The run meets one hit of the three counted: it shows a third.
  EXPECT_EQ(final_.hitsDone, 1);
  // The share is 90 / 3 = 30, from the three hits of the dry run. The two hits skipped over are
  // not made up for, so 60 of the amount is never shown.
  EXPECT_EQ(final_.dealt, 30);
}

TEST_F(DuelSceneTest, DecideDuringTheLoopEndsItAtOnceWithoutTheFinishingFrames) {
  Prepare(ThreeHitAttacker(), DefenderTable());
  fixture_->onInput = [&](qrvtest::ScriptedInput& in) {
    // 0x80 is the high bit by which a DirectInput key state marks a key as down.
    if (scene_ != nullptr && seen_.size() == 4) in.keys[kDikReturn] = 0x80;
  };
  DuelRunParams p;
  p.amount = 500;  // at least the defender's HP: the figure would fade out
  PlayDuel(p);
  // The result is the full amount although the duel broke off before its end: the return value
  // does not depend on how much was shown.
  EXPECT_EQ(result_, 500);
  // The fourth present's poll saw the key: no frame after it.
  EXPECT_EQ(seen_.size(), 4u);
  for (const DuelSeen& s : seen_) {
    EXPECT_EQ(s.defenderFade, 0);
    EXPECT_EQ(s.letters, 0);
  }
  EXPECT_TRUE(arenaBackAtMark_);
}

TEST_F(DuelSceneTest, TheRightButtonAlsoEndsTheDuel) {
  Prepare(ThreeHitAttacker(), DefenderTable());
  fixture_->onInput = [&](qrvtest::ScriptedInput& in) {
    if (scene_ != nullptr && seen_.size() == 2) in.rightButton = true;
  };
  PlayDuel({});
  // The button is down from the poll after the second present, and no third present may follow.
  EXPECT_EQ(seen_.size(), 2u);
}

TEST_F(DuelSceneTest, ADefenderBroughtToNothingFadesOutOneStepAFrame) {
  Prepare(ThreeHitAttacker(), DefenderTable());
  DuelRunParams p;
  // Exactly the defender's HP, the smallest amount that leaves nothing.
  p.amount = 200;
  PlayDuel(p);
  std::vector<std::int32_t> fades;
  for (const DuelSeen& s : seen_) {
    // Once out of sight it stays so for the rest of the tail.
    if (s.defenderFade > 0 && (fades.empty() || fades.back() != 32)) {
      fades.push_back(s.defenderFade);
    }
  }
  std::vector<std::int32_t> expected;
  for (int f = 1; f <= 32; ++f) expected.push_back(f);
  EXPECT_EQ(fades, expected);
  EXPECT_EQ(final_.bar, 0);
}

TEST_F(DuelSceneTest, HiddenHitsNeitherCountNorFade) {
  Prepare(ThreeHitAttacker(), DefenderTable());
  DuelRunParams p;
  p.amount = 200;
  p.showHits = false;
  PlayDuel(p);
  // The dry run still counts the hits. Hiding them affects the run alone, where the bar stays full
  // even though the amount equals the defender's HP.
  EXPECT_EQ(hitCount_, 3);
  EXPECT_EQ(final_.hitsDone, 0);
  EXPECT_EQ(final_.bar, 100);
  for (const DuelSeen& s : seen_) EXPECT_EQ(s.defenderFade, 0);
}

TEST_F(DuelSceneTest, EitherSideOfKindFourMeansNoHits) {
  const struct {
    std::int32_t partyKind, enemyKind;
    std::uint8_t noHits;
  } cases[] = {{0, 2, 0}, {4, 2, 1}, {0, 4, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kinds " << c.partyKind << ", " << c.enemyKind);
    fixture_.reset();
    // Without these two resets TurnFrame would return at once, and letters seen in an earlier case
    // would count for this one.
    played_ = false;
    seen_.clear();
    Prepare(ThreeHitAttacker(), DefenderTable());
    DuelRunParams p;
    p.partyKind = c.partyKind;
    p.enemyKind = c.enemyKind;
    PlayDuel(p);
    EXPECT_EQ(noHits_, c.noHits);
    // Kind 4 on the defending side leaves the defender out altogether. On the attacking side it
    // also means no hits, but the defender is still there.
    EXPECT_EQ(defenderExists_, c.enemyKind != 4);
    // No result line without hits.
    int letters = 0;
    // The result line is on screen for part of the duel only, so the largest count over all
    // presents decides.
    for (const DuelSeen& s : seen_) letters = std::max(letters, s.letters);
    EXPECT_EQ(letters > 0, c.noHits == 0);
  }
}

TEST_F(DuelSceneTest, WipesSetTheLayerAlphaByColumnOrRow) {
  const struct {
    std::uint8_t opcode;
    int n;
    bool columns;
    // The values fit (n - distance from the starting edge) * 32 / 8 for columns and * 32 / 6 for
    // rows, cut to whole numbers and held within 0..32. Row 3 of opcode 10 is 2 from row 5, so (7
    // - 2) * 32 / 6 = 26. With n = 40, column 31 still gets 9 * 4 = 36, held at 32.
    std::vector<std::pair<int, int>> alphas;  // line, alpha
  } cases[] = {
      {7, 3, true, {{0, 12}, {1, 8}, {2, 4}, {3, 0}}},
      {7, 40, true, {{0, 32}, {31, 32}}},
      {8, 2, false, {{0, 10}, {1, 5}, {2, 0}}},
      {9, 3, true, {{31, 12}, {30, 8}, {29, 4}, {28, 0}}},
      {10, 7, false, {{5, 32}, {4, 32}, {3, 26}, {2, 21}, {1, 16}, {0, 10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "opcode " << int{c.opcode} << " over " << c.n);
    fixture_.reset();
    played_ = false;
    seen_.clear();
    Prepare(
        AttackerTable(
            0, [&](qrvtools::DuelScriptBuilder& b) { b.Wipe(c.opcode, c.n).Frame(0, 0, 0, 2); }),
        DefenderTable());
    std::vector<std::vector<int>> firstGrid;
    onDuelPresent = [&](const DuelScene& scene) {
      // Keeps the grid of the first present; the expected values hold for that frame.
      if (!firstGrid.empty()) return;
      firstGrid.assign(kChipGridRows, std::vector<int>(kChipGridColumns));
      for (int r = 0; r < kChipGridRows; ++r) {
        for (int col = 0; col < kChipGridColumns; ++col) {
          firstGrid[r][col] = scene.grid[r * kChipGridColumns + col].alpha[DuelScene::kAttackerKey];
        }
      }
      EXPECT_EQ(scene.objects[DuelScene::kAttackerKey].mode, DuelObject::kWipe);
    };
    PlayDuel({});
    ASSERT_FALSE(firstGrid.empty());
    for (const auto& [line, alpha] : c.alphas) {
      // Goes along the whole line, so the wipe must also set cells that the attacker's picture
      // does not cover.
      for (int k = 0; k < (c.columns ? kChipGridRows : kChipGridColumns); ++k) {
        const int value = c.columns ? firstGrid[k][line] : firstGrid[line][k];
        EXPECT_EQ(value, alpha) << "line " << line << " cell " << k;
      }
    }
  }
}

TEST_F(DuelSceneTest, ATintFromThreeBytesLastsOneFrame) {
  Prepare(
      AttackerTable(
          0, [](qrvtools::DuelScriptBuilder& b) { b.Tint(0xFF, 0x80, 0x08).Frame(0, 0, 0, 2); }),
      DefenderTable());
  std::vector<std::int32_t> fills;
  std::uint16_t expected = 0;
  onDuelPresent = [&](const DuelScene& scene) {
    // Each byte keeps its top five bits: 0xFF gives 31, 0x80 gives 16 and 0x08 gives 1, which pack
    // to 0x7C00 + 0x0200 + 0x0001 = 0x7E01. Converted here because the screen has to be running.
    if (fills.empty()) expected = Screen(0x7E01);
    // Picture 0 of the attacker covers columns 4..7 of rows 1..4.
    fills.push_back(scene.grid[1 * kChipGridColumns + 4].fill[DuelScene::kAttackerKey]);
  };
  PlayDuel({});
  // The frame after the tint shows for three presents, so there is a second one on which the fill
  // must be back to 0.
  ASSERT_GE(fills.size(), 2u);
  EXPECT_EQ(fills[0], expected);
  EXPECT_EQ(fills[1], 0);
}

// A fade word of the data is doubled; the drawing takes 0..32, so a larger one draws as 32.
TEST_F(DuelSceneTest, FadesFromTheDataAreDoubledAndDrawnAtMostAt32) {
  const struct {
    int level;
    // 5 doubles to 10, and 40 to 80, which draws as 32. 0x7FFF doubles to 65534, which a signed
    // 16-bit value would hold as -2; the expected 32 rules that out.
    int alpha;
  } cases[] = {{0, 0}, {5, 10}, {16, 32}, {40, 32}, {0x7FFF, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fade " << c.level);
    fixture_.reset();
    played_ = false;
    seen_.clear();
    Prepare(AttackerTable(
                0, [&](qrvtools::DuelScriptBuilder& b) { b.Fade(c.level).Frame(0, 0, 0, 2); }),
            DefenderTable());
    // -1 stands for not yet read, since 0 is a valid alpha and the expected one of the first case.
    int alpha = -1;
    onDuelPresent = [&](const DuelScene& scene) {
      if (alpha < 0) alpha = scene.grid[1 * kChipGridColumns + 4].alpha[DuelScene::kAttackerKey];
    };
    PlayDuel({});
    EXPECT_EQ(alpha, c.alpha);
  }
}

// The panel image's bands (see DuelPanelImage): top frame, the two bottom frames, the bar.
constexpr std::uint16_t kTopBand = 0x2108;
constexpr std::uint16_t kPartyBottomBand = 0x4210;
constexpr std::uint16_t kEnemyBottomBand = 0x2D6B;
// Like the other bands an RGB555 value, here full green; the probes pass it through Screen before
// comparing.
constexpr std::uint16_t kBarBand = 0x03E0;

TEST_F(DuelSceneTest, PanelsAndBarForEitherSideWithTheirSyncRectangles) {
  const struct {
    bool partyAttacks;
    std::int32_t hp;
    // The bottom frame is that of the attacking side, while the bar in it shows the defender's HP.
    std::uint16_t bottom;
  } cases[] = {{true, 100, kPartyBottomBand},
               {true, 57, kPartyBottomBand},
               {false, 100, kEnemyBottomBand},
               {false, 57, kEnemyBottomBand}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.partyAttacks ? "party" : "enemy") << " attacks, HP " << c.hp);
    fixture_.reset();
    played_ = false;
    seen_.clear();
    const Bytes attacker =
        AttackerTable(0, [](qrvtools::DuelScriptBuilder& b) { b.Frame(0, 0, 0, 3); });
    if (c.partyAttacks) {
      Prepare(attacker, DefenderTable());
    } else {
      // The attacker's table goes to whichever side strikes, so the two tables change places.
      Prepare(DefenderTable(), attacker);
    }
    struct Probe {
      int x, y;
      std::uint16_t expected, got;
    };
    std::vector<Probe> probes;
    std::vector<RECT> syncs;
    onDuelPresent = [&](const DuelScene& scene) {
      if (!probes.empty()) return;
      const std::int32_t p = scene.barPercent;
      // The bar is 230 pixels wide when full. 57 percent gives 131: with the party attacking it
      // runs from x = 77 to 208, and the probes at 206 and 210 lie on either side of its end.
      const std::int32_t bar = p * 230 / 100;
      // Away from the image's lighter edge every 16 columns.
      const auto probe = [&](int x, int y, std::uint16_t band) {
        probes.push_back({x, y, Screen(band), qrvtest::BattleBackPixel(x, y)});
      };
      probe(203, 118, kTopBand);
      if (c.partyAttacks) {
        probe(77 + bar - 2, 230, kBarBand);
        // With a full or nearly full bar this point would fall outside the 230 pixels of the bar,
        // so it is left out.
        if (bar < 228) probe(77 + bar + 2, 230, c.bottom);
        probe(310, 230, c.bottom);
      } else {
        // When the enemy attacks, the bar is anchored on the right and empties from the left. At
        // 57 percent the empty part is 230 - 131 = 99 wide, so the bar begins at 237 + 99 = 336.
        const std::int32_t empty = 230 - bar;
        if (empty > 2) probe(237 + empty - 2, 230, c.bottom);
        probe(237 + empty + 2, 230, kBarBand);
        probe(60, 230, c.bottom);
      }
      for (int i = 0; i < SyncRectList.count; ++i) syncs.push_back(*SyncRectList.rects[i]);
    };
    DuelRunParams p;
    p.partyAttacks = c.partyAttacks;
    // The attacker plays list 0, the one AttackerTable wrote; the defender can take list 2 because
    // DefenderTable fills four.
    p.partyKind = c.partyAttacks ? 0 : 2;
    p.enemyKind = c.partyAttacks ? 2 : 0;
    p.defenderHp = c.hp;
    p.defenderMaxHp = 100;
    PlayDuel(p);
    ASSERT_FALSE(probes.empty());
    for (const Probe& probe : probes) {
      EXPECT_EQ(probe.got, probe.expected) << "at (" << probe.x << ", " << probe.y << ")";
    }
    // RECT has no comparison of its own, so the four edges are compared one by one.
    const auto has = [&](RECT r) {
      return std::any_of(syncs.begin(), syncs.end(), [&](const RECT& s) {
        return s.left == r.left && s.top == r.top && s.right == r.right && s.bottom == r.bottom;
      });
    };
    EXPECT_TRUE(has({16, 111, 528, 128}));
    EXPECT_TRUE(has({16, 224, 528, 240}));
    EXPECT_TRUE(has(c.partyAttacks ? RECT{77, 224, 307, 240} : RECT{237, 224, 493, 240}));
  }
}

TEST_F(DuelSceneTest, AnEnemyWithoutMaximumHpShowsAnEmptyBar) {
  Prepare(ThreeHitAttacker(), DefenderTable());
  DuelRunParams p;
  p.defenderHp = 50;
  p.defenderMaxHp = 0;
  PlayDuel(p);
  ASSERT_FALSE(seen_.empty());
  // The bar is a percentage of the maximum, and with a maximum of 0 it has to read 0 from the
  // first present on. The hits still deal their shares.
  for (const DuelSeen& s : seen_) EXPECT_EQ(s.bar, 0);
  EXPECT_EQ(final_.dealt, 100);
}

TEST_F(DuelSceneTest, ScriptsEndAtTheirListsEnd) {
  const struct {
    const char* name;
    std::int32_t kind;
    Bytes table;
    // The hits the run meets, not those the dry run counts: a skip past the end of the list drops
    // the hit behind it.
    std::int32_t hitsShown;
  } cases[] = {
      {"a skip of 500", 0,
       AttackerTable(0, [](qrvtools::DuelScriptBuilder& b) { b.Hit(2).Skip(500).Hit(2); }), 1},
      {"list 40 of 3", 40, ThreeHitAttacker(), 0},
      {"no end", 0,
       [] {
         qrvtools::DuelScriptBuilder b;
         b.SetPicture(0, qrvtools::BlockDuelPicture(0, 0, 2, 2, 0));
         b.NewList().Frame(0, 0, 0, 1).Hit(2).Hit(2);
         return b.FrameTableWithoutLastEnd();
       }(),
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fixture_.reset();
    played_ = false;
    seen_.clear();
    Prepare(c.table, DefenderTable());
    DuelRunParams p;
    p.partyKind = c.kind;
    PlayDuel(p);
    EXPECT_EQ(final_.hitsDone, c.hitsShown);
    // The amount comes back whole even in the case where no hit is shown.
    EXPECT_EQ(result_, 100);
    EXPECT_TRUE(arenaBackAtMark_);
  }
}

// The defender's list starts the defender again before it waits: without an end it would run
// for ever within one step. It ends after one pass over its instructions, and the duel with it.
TEST_F(DuelSceneTest, AListThatStartsItsOwnObjectBeforeItWaitsEnds) {
  Prepare(
      AttackerTable(0,
                    [](qrvtools::DuelScriptBuilder& b) {
                      b.Frame(0, 0, 0, 1).StartDefender().Frame(1, 0, 0, 2);
                    }),
      DefenderTable([](qrvtools::DuelScriptBuilder& b) { b.StartDefender().Frame(0, 0, 0, 1); }));
  DuelRunParams p;
  p.showHits = false;
  PlayDuel(p);
  EXPECT_EQ(result_, 100);
  EXPECT_TRUE(arenaBackAtMark_);
}

// The defender's list waits, then starts the defender again: the play goes round for ever. The
// dry run stops where it comes round (two hits counted, the attacker's), and the duel shows
// its frames until the player ends it.
TEST_F(DuelSceneTest, ADryRunThatGoesRoundStopsWithTheHitsCountedSoFar) {
  Prepare(
      AttackerTable(0,
                    [](qrvtools::DuelScriptBuilder& b) {
                      b.Frame(0, 0, 0, 1).StartDefender().Hit(2).Frame(1, 0, 0, 2).Hit(2);
                    }),
      DefenderTable([](qrvtools::DuelScriptBuilder& b) { b.Frame(0, 0, 0, 3).StartDefender(); }));
  fixture_->onInput = [&](qrvtest::ScriptedInput& in) {
    // This list never ends by itself, so the button is what lets PlayDuel return. The exact count
    // of 40 below shows that the duel was still running until then.
    if (scene_ != nullptr && seen_.size() == 40) in.rightButton = true;
  };
  DuelRunParams p;
  p.showHits = false;
  PlayDuel(p);
  EXPECT_EQ(hitCount_, 2);
  EXPECT_EQ(seen_.size(), 40u);
  EXPECT_TRUE(arenaBackAtMark_);
}

TEST_F(DuelSceneTest, AHitBeyondTheCountedOnesShowsWhatIsLeft) {
  // 65,537 hits count as 1 in the 16-bit hit count: the run meets 65,536 more than counted.
  Prepare(AttackerTable(0,
                        [](qrvtools::DuelScriptBuilder& b) {
                          for (int i = 0; i < 65537; ++i) b.Hit(2);
                        }),
          DefenderTable());
  PlayDuel({});
  EXPECT_EQ(hitCount_, 1);
  // The one counted hit takes all of 100 / 1 = 100. The hits after it find nothing left, so the
  // sum stays at 100 and the counter ends at 0.
  EXPECT_EQ(final_.dealt, 100);
  EXPECT_EQ(final_.counter, 0);
}

TEST_F(DuelSceneTest, RunDuelPlaysTheUnitsAndStandsByAnAmountOfNothing) {
  Prepare(ThreeHitAttacker(), DefenderTable());
  std::vector<float> factors;
  bool duelSetDuring = false;
  bool duelClearedAfter = false;
  bool arenaKept = false;
  onDuelPresent = [&](const DuelScene&) { duelSetDuring = true; };
  // Runs in place of the usual scene, from TurnFrame. An assertion that fails inside leaves this
  // function only; factors then stays empty and the comparison after PlayDuel fails.
  withBattle = [&](Battle& battle) {
    BattleUnit* member = battle.units[0];
    BattleUnit* enemy = battle.units[8];
    ASSERT_NE(member, nullptr);
    ASSERT_NE(enemy, nullptr);
    for (BattleUnit* unit : {member, enemy}) {
      const bool isMember = unit == member;
      // RunDuel is given unit slots instead of stats, so the duel's files have to be written into
      // the units themselves.
      unit->stats.SetWord(CharacterStats::kDuelChipFileWord,
                          static_cast<std::uint16_t>(isMember ? kPartyDuelChips : kEnemyDuelChips));
      unit->stats.SetWord(
          CharacterStats::kDuelFrameFileWord,
          static_cast<std::uint16_t>(isMember ? kPartyDuelFrames : kEnemyDuelFrames));
    }
    void* before = ArenaAlloc(0);
    // Replaces the callback PlayDuel installed, which would see nothing here because scene_ stays
    // null. The scene is reached through the battle, whose duel pointer is set while RunDuel
    // plays.
    fixture_->onPresent = [&] {
      if (CurrentBattle != nullptr && CurrentBattle->duel != nullptr) {
        Watch(*CurrentBattle->duel);
      }
    };
    // A magic-proof target and a percent of 0 both hand over 0.
    factors.push_back(battle.RunDuel(0, 8, 0, 0, true, 0));
    factors.push_back(battle.RunDuel(0, 8, 0, 0, false, 0));
    factors.push_back(battle.RunDuel(0, 8, 0, 0, true, 60));
    duelClearedAfter = battle.duel == nullptr;
    // One mark taken before the three calls: the top must be the same after all of them, so no
    // duel leaves memory behind.
    arenaKept = ArenaAlloc(0) == before;
  };
  PlayDuel({});
  EXPECT_EQ(factors, (std::vector<float>{1.0f, 1.0f, 1.0f}));
  // A float division of 0 by 0 gives NaN, the likely way for an amount of nothing to go wrong.
  for (const float f : factors) EXPECT_FALSE(std::isnan(f));
  EXPECT_TRUE(duelSetDuring);
  EXPECT_TRUE(duelClearedAfter);
  EXPECT_TRUE(arenaKept);
}

}  // namespace

namespace {

// The band and its panels a few frames after the second of three hits: the figures, the hit
// flash, the sparks, the counter and the draining bar.
TEST_F(DuelSceneTest, GoldenBandMidDuelInBothLayouts) {
  // The area spans x 16..527 and y 111..239, which takes in both panel strips, synchronised as
  // {16, 111, 528, 128} and {16, 224, 528, 240}, and the figures between them.
  constexpr int kLeft = 16;
  constexpr int kTop = 111;
  constexpr int kWidth = 512;
  constexpr int kHeight = 129;
  for (const bool rgb565 : {true, false}) {
    SCOPED_TRACE(rgb565 ? "RGB565" : "RGB555");
    fixture_.reset();
    played_ = false;
    seen_.clear();
    Prepare(ThreeHitAttacker(), DefenderTable(), rgb565);
    std::vector<std::uint16_t> band;
    int afterSecond = 0;
    onDuelPresent = [&](const DuelScene& scene) {
      // The order of the tests matters: afterSecond goes up only on presents that already show two
      // hits, and the third of these is kept. With hits three frames apart, that is the last
      // present before the third hit.
      if (!band.empty() || scene.hitsDone < 2 || ++afterSecond < 3) return;
      band.resize(static_cast<std::size_t>(kWidth * kHeight));
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          band[static_cast<std::size_t>(y * kWidth + x)] =
              qrvtest::BattleBackPixel(kLeft + x, kTop + y);
        }
      }
    };
    PlayDuel({});
    ASSERT_FALSE(band.empty());
    // The image only points at the pixels in band, so band has to stay alive and unchanged until
    // the comparison is done.
    const qrvtest::Image16 image{band.data(), kWidth, kHeight, kWidth, rgb565};
    EXPECT_TRUE(
        qrvtest::MatchesGolden(image, std::filesystem::path(QRV_GOLDEN_DIR) / "battle" /
                                          (rgb565 ? "duel_band_565.ppm" : "duel_band_555.ppm")));
  }
}

}  // namespace
