// The results of actions: damage rules, hit and status rolls, knockback and colour ramps, on a
// battle built in arena storage with the battle's own party and enemy units, a game object
// over tables written on the spot and scripted draws of the game's generator.
#include "game/battle/effects/effect_results.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/pool/pool_motions.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/battle/units/enemy_unit.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/state/actor.h"
#include "game/core/world/effect_amount.h"
#include "game/core/world/game.h"
#include "game/core/world/game_files.h"
#include "host/random.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"

namespace {

// Actions of the results tables.
enum ResultsAction : std::uint16_t {
  // Each value is also the index of its record in ResultsMagicTable. kResultsActionCount must stay
  // last, as it sizes that table.
  kResultsStrike,     // kind 0, one foe, the weapon's reach
  kResultsFire,       // kind 1, element 0
  kResultsPlainBolt,  // kind 1 without an element
  kResultsSleep,      // kind 14 (by chance), power 50, one foe
  kResultsBless,      // kind 14 on the own side
  kResultsSlow,       // kind 8: a status that always takes
  kResultsCure,       // kind 2 on the own side, power 30
  kResultsActionCount,
};

// The weapon key, carrying element 1.
constexpr std::int16_t kResultsWindBlade = 60;

// The first two go into the target word of a record: kResultsFoe for actions aimed at the other
// side, kResultsOwn for those on the user's own. kResultsMagicProof is a flag of a unit instead.
constexpr std::uint16_t kResultsFoe = 0x11;
constexpr std::uint16_t kResultsOwn = 0x05;
constexpr std::uint32_t kResultsMagicProof = 0x2000;

// Makes one record of the magic table. Only what differs between the test actions is an argument;
// range, chant, wait and name are the same for all of them.
qrvtools::MagicSpec ResultsMagic(std::uint16_t flags, std::uint16_t kind, std::uint16_t element,
                                 std::uint16_t power) {
  qrvtools::MagicSpec record;
  record.words[qrvtools::kMagicTargetWord] = flags;
  record.words[qrvtools::kMagicKindWord] = kind;
  record.words[qrvtools::kMagicElementWord] = element;
  record.words[qrvtools::kMagicPowerWord] = power;
  record.words[qrvtools::kMagicRangeWord] = 1;
  record.words[qrvtools::kMagicChantWord] = 0x8000;
  record.words[qrvtools::kMagicWaitWord] = 0x8000;
  record.name = "result";
  return record;
}

std::vector<qrvtools::MagicSpec> ResultsMagicTable() {
  std::vector<qrvtools::MagicSpec> magic(kResultsActionCount);
  magic[kResultsStrike] = ResultsMagic(kResultsFoe, 0, 0, 0);
  magic[kResultsFire] = ResultsMagic(kResultsFoe, 1, 0, 10);
  // Element 6 lies outside the four affinities, 0 to 3, that a unit has, so no affinity applies to
  // this action.
  magic[kResultsPlainBolt] = ResultsMagic(kResultsFoe, 1, 6, 10);
  magic[kResultsSleep] = ResultsMagic(kResultsFoe, 14, 0, 50);
  magic[kResultsBless] = ResultsMagic(kResultsOwn, 14, 0, 50);
  magic[kResultsSlow] = ResultsMagic(kResultsFoe, 8, 0, 50);
  magic[kResultsCure] = ResultsMagic(kResultsOwn, 2, 0, 30);
  return magic;
}

// Fails the test on a draw the rule should not make.
std::function<void()> ResultsNoMoreDraws(const char* what) {
  // The callback for a draw beyond the scripted ones. It records a failure and lets the test go
  // on. The text is held by pointer and must outlive the script; callers pass literals. Checking
  // Remaining() for 0 afterwards catches the opposite case, a draw that was never made.
  return [what] { ADD_FAILURE() << what << ": one draw too many"; };
}

// The engine with what it is asked to start written down and its interrupts only written down.
class ResultsEffectsDouble : public BattleEffects {
 public:
  // One recorded start. The targets are copied because the request only points to a list of the
  // caller's, which may be gone when the test looks. `tableHandler` is true when the request named
  // no handler.
  struct Started {
    EffectActor* actor;
    std::int32_t owner;
    std::vector<std::int32_t> targets;
    std::int32_t magic;
    std::int32_t mode;
    std::uint32_t flags;
    bool tableHandler;
    std::int32_t paramA;
    std::int32_t paramB;
  };
  void StartActor(const EffectStart& start) override {
    // The values follow the member order of Started, so a new member has to be added in both
    // places. The targets stay empty here, as the list may be null.
    Started s{start.actor,
              start.owner,
              {},
              start.magic,
              start.mode,
              start.flags,
              start.handler == nullptr,
              start.paramA,
              start.paramB};
    if (start.targets != nullptr) {
      s.targets.assign(start.targets->slots, start.targets->slots + start.targets->count);
    }
    started.push_back(s);
    // The real start still runs, so a test can look at the request and also at the actor that came
    // of it.
    BattleEffects::StartActor(start);
  }
  // The base is not called: effects that are running stay as they are, and whatever else changes
  // is the work of the rule under test.
  void InterruptEffects(std::int32_t owner, std::uint32_t mask) override {
    interrupts.push_back({owner, mask});
  }
  // Every result display taken.
  void FillDisplays() {
    // The result displays are the actors from kGeneralEffectActors on. Marking them by their flags
    // takes them without a start, so `started` stays empty.
    for (int i = kGeneralEffectActors; i < kEffectActors; ++i) actors[i].flags = 0x30;
  }

  std::vector<Started> started;
  std::vector<std::pair<std::int32_t, std::uint32_t>> interrupts;
};

// A number or letters the results put into the pool.
struct ResultsPopup {
  // The motion tells what kind of popup it is: damage digits, healing digits, drain digits or the
  // letters of a miss.
  SpriteMotion motion;
  std::int32_t slot;
  // Where the digits or letters begin in the chips. The tests expect 144 for damage to an enemy,
  // 160 for damage to a member, 176 for healing, 192 for restored MP, 208 for a miss and 240 for
  // drained MP.
  std::int32_t chipBase;
  std::int32_t value;
  bool operator==(const ResultsPopup&) const = default;
};

// A battle put together by hand over data tables written to a temporary folder. No test runs a
// frame: each one places units, calls a result rule directly and then reads HP, flags, colours,
// popups and recorded starts.
class ResultsTest : public ::testing::Test {
 protected:
  static constexpr std::int32_t kRows = 20;

  // The order matters: the arena comes before whatever is taken from it, and the tables must lie
  // in the data folder before LoadArchiveTables reads them.
  void SetUp() override {
    ArenaInit();
    qrvtools::TableSet tables = qrvtools::SampleTables();
    tables.magic = qrvtools::WriteMagicTable(ResultsMagicTable());
    std::vector<qrvtools::ItemSpec> items(1);
    items[0] = {.key = static_cast<std::uint16_t>(kResultsWindBlade),
                .category = 8,
                .name = "wind blade",
                .description = ""};
    items[0].elements = {0, 1, 0, 0};
    tables.items = qrvtools::WriteItemTable(items);
    std::map<FileId, qrvtools::ArchiveEntry> entries;
    qrvtools::AddTableEntries(entries, tables);
    for (const FileId sheet : {kSystemChipFile, FileId{0x1033}}) {
      entries[sheet] = qrvtools::ArchiveEntry::Packed({});
    }
    DataFolder = folder_.Path();
    qrvtools::WriteDataFolder(folder_.Path(), entries);
    ASSERT_TRUE(LoadArchiveTables());
    game_ = std::make_unique<Game>();
    table_.assign(kBattleActors, nullptr);
    // The game only borrows this table from the fixture, so TearDown unhooks it before the game is
    // destroyed.
    game_->actors = table_.data();
    // Built in arena storage and never destroyed as an object; TearDown clears CurrentBattle and
    // sets the arena up again.
    battle_ = new (ArenaAlloc(sizeof(Battle))) Battle;
    // A flat field of height 2 over the whole grid.
    cells_.assign(static_cast<std::size_t>(kGridColumns * kRows), GridCell{2, 0, 0});
    battle_->grid = BattleGrid{0, 0, kRows, cells_.data()};
    Battle::ComputeStepMasks(battle_->grid);
    effects_ = std::make_unique<ResultsEffectsDouble>();
    effects_->battle = battle_;
    battle_->effects = effects_.get();
    pool_ = ArenaNew<SpriteEffectPool>();
    pool_->Init(32, nullptr, 1);
    battle_->spritePool = pool_;
    // A fixed seed makes draws outside a scripted block the same in every run.
    host::SeedRandom(1);
  }

  void TearDown() override {
    CurrentBattle = nullptr;
    // A hook may hold the address of a test's local variable, as in the test of ShowResult, so
    // none may outlast its test.
    BattleTesting = BattleTestHooks{};
    // TearDown runs even when the ASSERT in SetUp has failed, and then there is no game yet.
    if (game_ != nullptr) game_->actors = nullptr;
    game_.reset();
    ArenaInit();
  }

  // A unit of the slot's side, 2 x 3 chips, at grid (column, row) with `hp` of 100 HP.
  BattleUnit& Place(std::int32_t slot, std::int32_t column, std::int32_t row, std::int32_t hp = 100,
                    std::int32_t kind = -1) {
    // A kind of -1 is chosen by the slot: 8 and up is an enemy, below that a party member. Spirits
    // have to be asked for by kind.
    if (kind < 0) kind = slot >= 8 ? kEnemyUnitKind : kPartyUnitKind;
    BattleUnit* unit = CreateBattleUnit(slot, kind);
    if (kind == kEnemyUnitKind) {
      // Only an enemy gets its size here; other kinds keep the one they are created with.
      static_cast<EnemyUnit*>(unit)->width = 2;
      static_cast<EnemyUnit*>(unit)->height = 3;
    }
    // The flags start again from the side alone, so a loop that places the same slot for every row
    // carries no state over from the row before.
    unit->flags = slot >= 8 ? kUnitEnemySide : kUnitPlayerSide;
    CharacterStatus status = unit->stats.Status();
    // -1 is an empty place. Without this a weapon could bring its element into a damage rule;
    // tests that want one call Equip.
    for (std::int16_t& key : status.Equipment) key = -1;
    unit->stats.SetStatus(status);
    unit->stats.SetWord(CharacterStats::kMaxHpWord, 100);
    unit->stats.SetWord(CharacterStats::kHpWord, static_cast<std::uint16_t>(hp));
    // 2 is the normal affinity. The damage rows show the others: 0 triples magic, 1 adds 40
    // percent, 3 halves it and 4 makes immune.
    for (int e = 0; e < 4; ++e) unit->stats.SetWord(CharacterStats::kAffinityWord + e, 2);
    unit->stats.SetWord(CharacterStats::kStatusAffinityWord, 2);
    Actor& actor = unit->actor.actor;
    actor.Status = 0;
    actor.X = column;
    // Y is stored as the row less the height of 2, so that ScreenRow, which adds Z, gives the row
    // back: row 10 is kept as 8 and 2.
    actor.Y = row - 2;
    actor.Z = 2;
    actor.Ground = 2;
    actor.OldX = actor.X;
    actor.OldY = actor.Y;
    actor.OldZ = actor.Z;
    // -1 is the priority of a unit without a flash; the rows for a miss and for drained MP expect
    // it unchanged.
    unit->actor.tail[BattleActor::kColourPriority] = -1;
    battle_->units[slot] = unit;
    return *unit;
  }

  static void Equip(BattleUnit& unit, std::int16_t key) {
    // This is a copy: the new key counts only once SetStatus has written the whole status back.
    // Place 0 of the equipment is the weapon.
    CharacterStatus status = unit.stats.Status();
    status.Equipment[0] = key;
    unit.stats.SetStatus(status);
  }

  static std::int32_t Column(const BattleUnit& unit) { return unit.actor.actor.X; }
  static std::int32_t ScreenRow(const BattleUnit& unit) {
    return unit.actor.actor.Y + unit.actor.actor.Z;
  }

  // The popups spawned since the last call, in slot order, and the pool emptied.
  std::vector<ResultsPopup> TakePopups() {
    std::vector<ResultsPopup> popups;
    for (std::int32_t i = 0; i < pool_->count; ++i) {
      SpriteSlot& slot = pool_->slots[i];
      if ((slot.state & SpriteSlot::kFree) != 0) continue;
      // A popup keeps its target slot, its chip base and its number in the first three parameters.
      // They are read before the slot is released.
      popups.push_back({slot.motion, slot.params[0], slot.params[1], slot.params[2]});
      pool_->Release(slot);
    }
    return popups;
  }
  // An action's effect actor of `owner` for `magic`.
  static EffectActor ActionActor(std::int32_t owner, std::int32_t magic, std::int32_t mode = 0) {
    // A plain value that takes no place among the engine's actors. Mode 0 is a plain use of the
    // action and mode 1 the use of an item, which changes both magic-proofing and the way an
    // amount is found.
    EffectActor actor{};
    actor.owner = owner;
    actor.magic = magic;
    actor.mode = mode;
    return actor;
  }
  static std::int32_t Colour(const BattleUnit& unit) {
    return unit.actor.tail[BattleActor::kColour];
  }
  // Colour, priority and frames, in the order of the expected lists.
  static std::vector<std::int32_t> Flash(const BattleUnit& unit) {
    return {unit.actor.tail[BattleActor::kColour], unit.actor.tail[BattleActor::kColourPriority],
            unit.actor.tail[BattleActor::kColourFrames]};
  }

  qrvtest::TempFolder folder_;
  std::unique_ptr<Game> game_;
  std::unique_ptr<ResultsEffectsDouble> effects_;
  // The pool and the battle are arena storage, hence the plain pointers. The game and the grid
  // point into `table_` and `cells_`, so neither vector may be resized during a test.
  SpriteEffectPool* pool_ = nullptr;
  std::vector<Actor*> table_;
  std::vector<GridCell> cells_;
  Battle* battle_ = nullptr;
};

// ---- ApplyDamageRules ------------------------------------------------------------------------

TEST_F(ResultsTest, DamageRulesApplyAffinityStateLethalSofteningMinimumAndCap) {
  struct Row {
    const char* name;
    std::int32_t target;  // slot 1 (a member) or 8 (an enemy)
    std::uint16_t magic;
    std::int32_t amount;
    std::uint32_t targetFlags;  // added to the side
    int affinityElement;        // -1: all normal
    std::uint16_t affinity;
    bool weapon;
    std::int32_t hp;
    std::int32_t maxHp;
    std::int32_t expect;
  };
  // Results are cut to whole numbers: 101 x 1.4 = 141.4 gives 141 and half of 101 gives 50.
  // Immunity to the magic alone still ends at the minimum of 1, while a magic-proof unit skips the
  // minimum and takes 0. A weapon's element can only raise the damage: affinities 3 and 4 leave
  // 101 as it is.
  const Row rows[] = {
      {"zero becomes one", 8, kResultsFire, 0, 0, -1, 2, false, 100, 100, 1},
      {"capped at 999", 8, kResultsFire, 1200, 0, -1, 2, false, 100, 100, 999},
      {"magic-proof takes no magic", 8, kResultsFire, 100, kResultsMagicProof, -1, 2, false, 100,
       100, 0},
      {"magic-proof takes zero magic without the minimum", 8, kResultsFire, 0, kResultsMagicProof,
       -1, 2, false, 100, 100, 0},
      {"magic-proof takes blows", 8, kResultsStrike, 100, kResultsMagicProof, -1, 2, false, 100,
       100, 100},
      {"immune to the magic still takes 1", 8, kResultsFire, 100, 0, 0, 4, false, 100, 100, 1},
      {"weak to the magic", 8, kResultsFire, 100, 0, 0, 0, false, 100, 100, 300},
      {"sensitive to the magic", 8, kResultsFire, 101, 0, 0, 1, false, 100, 100, 141},
      {"resistant to the magic", 8, kResultsFire, 101, 0, 0, 3, false, 100, 100, 50},
      {"another element's affinity", 8, kResultsFire, 100, 0, 1, 0, false, 100, 100, 100},
      {"magic without an element", 8, kResultsPlainBolt, 100, 0, 0, 0, false, 100, 100, 100},
      {"weak to the weapon", 8, kResultsStrike, 100, 0, 1, 0, true, 100, 100, 300},
      {"sensitive to the weapon", 8, kResultsStrike, 101, 0, 1, 1, true, 100, 100, 141},
      {"resisting the weapon changes nothing", 8, kResultsStrike, 101, 0, 1, 3, true, 100, 100,
       101},
      {"immune to the weapon changes nothing", 8, kResultsStrike, 101, 0, 1, 4, true, 100, 100,
       101},
      {"no weapon element", 8, kResultsStrike, 100, 0, 1, 0, false, 100, 100, 100},
      {"defending halves", 8, kResultsStrike, 101, kUnitStandingBy, -1, 2, false, 100, 100, 50},
      {"lethal hit softened", 1, kResultsStrike, 450, 0, -1, 2, false, 420, 1000, 405},
      {"softened hit would still fell", 1, kResultsStrike, 450, 0, -1, 2, false, 400, 1000, 450},
      {"hit that is not lethal", 1, kResultsStrike, 450, 0, -1, 2, false, 500, 1000, 450},
      {"lethal hit below 30 percent", 1, kResultsStrike, 290, 0, -1, 2, false, 280, 1000, 290},
      {"lethal hit of 30 percent", 1, kResultsStrike, 300, 0, -1, 2, false, 280, 1000, 270},
      {"enemies are not spared", 8, kResultsStrike, 450, 0, -1, 2, false, 420, 1000, 450},
      {"a zero maximum is not spared", 1, kResultsStrike, 450, 0, -1, 2, false, 420, 0, 450},
  };
  for (const Row& row : rows) {
    // The user always stands on the other side: enemy 8 against a member, member 0 against an
    // enemy.
    BattleUnit& user = Place(row.target == 1 ? 8 : 0, 10, 10);
    BattleUnit& target = Place(row.target, 12, 10, row.hp);
    // A blow that would fell a member and takes at least 30 percent of its maximum HP loses a
    // tenth, provided that this saves the member. 450 against 420 HP becomes 405, but against 400
    // HP it stays 450. Of a maximum of 1000, 290 is too little for the rule, while 300 becomes
    // 270. A maximum of 0 turns the rule off.
    target.stats.SetWord(CharacterStats::kMaxHpWord, static_cast<std::uint16_t>(row.maxHp));
    target.flags |= row.targetFlags;
    if (row.affinityElement >= 0) {
      target.stats.SetWord(CharacterStats::kAffinityWord + row.affinityElement, row.affinity);
    }
    if (row.weapon) Equip(user, kResultsWindBlade);
    // The script is empty: without the evasive flag, the damage rules may not draw at all.
    host::ScopedRandomScript none({}, ResultsNoMoreDraws(row.name));
    EXPECT_EQ(ApplyDamageRules(*battle_, user.slot, row.target, row.magic, row.amount), row.expect)
        << row.name;
  }
}

TEST_F(ResultsTest, AnEvasiveTargetDodgesOnADrawBelow33AfterTheHitRollAndTheSpread) {
  Place(0, 10, 10).stats.SetWord(CharacterStats::kHitWord, 50);
  BattleUnit& target = Place(8, 12, 10);
  target.flags |= kUnitEvasive;
  // The two sides of the border: a dodge draw of 32 takes the damage to 0 and 33 lets it all
  // through.
  for (const int dodge : {32, 33}) {
    // The hit roll, the spread of the amount, then the dodge.
    host::ScopedRandomScript draws({10, 2, dodge}, ResultsNoMoreDraws("evasive"));
    ASSERT_TRUE(RollHit(*battle_, 0, 8, kResultsFire, 5));
    const std::int32_t amount = 40;
    const std::int32_t spread = AddSpread(amount);
    // A spread draw of 2 leaves 40 unchanged, so a different result below can come only from the
    // dodge.
    EXPECT_EQ(spread, amount);
    EXPECT_EQ(ApplyDamageRules(*battle_, 0, 8, kResultsFire, spread), dodge < 33 ? 0 : amount)
        << dodge;
    EXPECT_EQ(draws.Remaining(), 0u);
  }
}

// ---- RollHit ---------------------------------------------------------------------------------

TEST_F(ResultsTest, HitRollsByReachStatusAndEvasion) {
  struct Row {
    const char* name;
    std::int32_t targetSlot;
    std::int32_t column;  // the target's; the user stands at 10
    // -1 asks for the action's own reach. The rows fit a distance of the column difference less 1:
    // column 14 is reached with 3 but not with 2, and the action's own reach gets to column 12 but
    // not to 13.
    std::int32_t reach;
    std::uint32_t targetFlags;
    std::int32_t targetStatus;
    std::int32_t hp;
    std::uint16_t hit;
    std::uint16_t evasion;
    // Empty where the outcome is settled without a draw, as for targets that are held, out of
    // reach, fallen, absent or hidden.
    std::vector<int> draws;
    bool expect;
  };
  // A held, stopped or exposed target within reach is hit without a roll. Being fallen, absent or
  // hidden comes first, though: such a target is missed even when it is also held.
  const Row rows[] = {
      {"held in reach", 8, 14, 3, kUnitHeld, 0, 100, 50, 20, {}, true},
      {"stopped in reach", 8, 14, 3, kUnitStopped, 0, 100, 50, 20, {}, true},
      {"exposed in reach", 8, 14, 3, 0x1000000, 0, 100, 50, 20, {}, true},
      {"held out of reach", 8, 14, 2, kUnitHeld, 0, 100, 50, 20, {}, false},
      {"out of the action's own reach", 8, 13, -1, kUnitHeld, 0, 100, 50, 20, {}, false},
      {"in the action's own reach", 8, 12, -1, kUnitHeld, 0, 100, 50, 20, {}, true},
      {"fallen", 8, 12, 3, kUnitFallen | kUnitHeld, 0, 100, 50, 20, {}, false},
      {"absent", 8, 12, 3, kUnitAbsent | kUnitHeld, 0, 100, 50, 20, {}, false},
      {"hidden actor", 8, 12, 3, kUnitHeld, kHiddenStatus, 100, 50, 20, {}, false},
      {"dodged", 8, 12, 3, 0, 0, 100, 50, 20, {19}, false},
      {"struck", 8, 12, 3, 0, 0, 100, 50, 20, {20}, true},
      {"draw taken modulo hit + evasion", 8, 12, 3, 0, 0, 100, 50, 20, {70 + 19}, false},
      {"defending dodges better", 8, 12, 3, kUnitStandingBy, 0, 100, 50, 20, {29}, false},
      {"defending struck", 8, 12, 3, kUnitStandingBy, 0, 100, 50, 20, {30}, true},
      {"member at 30 percent dodges better", 1, 12, 3, 0, 0, 30, 50, 20, {29}, false},
      {"member at 31 percent", 1, 12, 3, 0, 0, 31, 50, 20, {20}, true},
      {"enemy at 30 percent", 8, 12, 3, 0, 0, 30, 50, 20, {20}, true},
      {"both defending and low", 1, 12, 3, kUnitStandingBy, 0, 30, 50, 20, {39}, false},
      {"no hit and no evasion lands", 8, 12, 3, 0, 0, 100, 0, 0, {}, true},
      {"no hit against evasion", 8, 12, 3, 0, 0, 100, 0, 5, {4}, false},
  };
  for (const Row& row : rows) {
    BattleUnit& user = Place(row.targetSlot == 1 ? 8 : 0, 10, 10);
    BattleUnit& target = Place(row.targetSlot, row.column, 10, row.hp);
    user.stats.SetWord(CharacterStats::kHitWord, row.hit);
    // The draw is taken modulo hit + evasion and dodges when it is below the evasion. With 50 and
    // 20, 19 dodges, 20 strikes, and 89 modulo 70 is 19 again. Defending moves the border from 20
    // to 30, and so does a member's HP at 30 percent or less; with both, 39 still dodges. When hit
    // and evasion are both 0 nothing is drawn and the blow lands.
    target.stats.SetWord(CharacterStats::kEvasionWord, row.evasion);
    target.flags |= row.targetFlags;
    target.actor.actor.Status = row.targetStatus;
    host::ScopedRandomScript draws(row.draws, ResultsNoMoreDraws(row.name));
    EXPECT_EQ(RollHit(*battle_, user.slot, row.targetSlot, kResultsStrike, row.reach), row.expect)
        << row.name;
    EXPECT_EQ(draws.Remaining(), 0u) << row.name;
  }
}

// ---- RollStatus ------------------------------------------------------------------------------

TEST_F(ResultsTest, StatusRollsByImmunitySideAndStatusAffinity) {
  // The status under test is itself a flag of the unit, so the same bit in `targetFlags` means
  // that the target already has it.
  constexpr std::uint32_t kSleepBit = 0x20000;
  struct Row {
    const char* name;
    std::int32_t targetSlot;
    std::uint16_t magic;
    std::int32_t mode;
    std::uint32_t statusBit;
    std::uint32_t targetFlags;
    std::uint16_t statusAffinity;
    std::vector<int> draws;
    std::int32_t expect;
  };
  // The rows fix the order of the checks. A fallen target or one on the wrong side resists even if
  // the bit is set; after that, a bit already set is reported before any immunity. The flags 0x20,
  // 0x40 and 0x80 each ward off one status, 0x20000, 0x8000 and 0x10000 in that order, and do
  // nothing against the others.
  const Row rows[] = {
      {"already set", 8, kResultsSleep, 0, kSleepBit, kSleepBit, 2, {}, kStatusAlreadySet},
      {"already set though immune",
       8,
       kResultsSleep,
       0,
       kSleepBit,
       kSleepBit | 0x20,
       2,
       {},
       kStatusAlreadySet},
      {"fallen target",
       8,
       kResultsSleep,
       0,
       kSleepBit,
       kUnitFallen | kSleepBit,
       2,
       {},
       kStatusResisted},
      {"wrong side", 1, kResultsSleep, 0, kSleepBit, kSleepBit, 2, {}, kStatusResisted},
      {"immune to 0x20000", 8, kResultsSleep, 0, kSleepBit, 0x20, 2, {}, kStatusResisted},
      {"immune to 0x8000", 8, kResultsSleep, 0, 0x8000, 0x40, 2, {}, kStatusResisted},
      {"immune to 0x10000", 8, kResultsSleep, 0, 0x10000, 0x80, 2, {}, kStatusResisted},
      {"another immunity", 8, kResultsSleep, 0, kSleepBit, 0x40 | 0x80, 2, {50}, kStatusTaken},
      {"magic-proof against a plain use",
       8,
       kResultsSleep,
       0,
       kSleepBit,
       kResultsMagicProof,
       2,
       {},
       kStatusResisted},
      {"magic-proof against an item",
       8,
       kResultsSleep,
       1,
       kSleepBit,
       kResultsMagicProof,
       2,
       {50},
       kStatusTaken},
      {"spirit of the own side",
       4,
       kResultsBless,
       0,
       kSleepBit,
       kUnitSpirit,
       2,
       {},
       kStatusResisted},
      {"member of the own side", 1, kResultsBless, 0, kSleepBit, 0, 2, {50}, kStatusTaken},
      {"not a chance category", 8, kResultsSlow, 0, kSleepBit, 0, 4, {}, kStatusTaken},
      {"chance met", 8, kResultsSleep, 0, kSleepBit, 0, 2, {50}, kStatusTaken},
      {"chance missed", 8, kResultsSleep, 0, kSleepBit, 0, 2, {51}, kStatusResisted},
      {"draw modulo 100", 8, kResultsSleep, 0, kSleepBit, 0, 2, {150}, kStatusTaken},
      {"weak always", 8, kResultsSleep, 0, kSleepBit, 0, 0, {99}, kStatusTaken},
      {"sensitive +30", 8, kResultsSleep, 0, kSleepBit, 0, 1, {80}, kStatusTaken},
      {"sensitive +30 missed", 8, kResultsSleep, 0, kSleepBit, 0, 1, {81}, kStatusResisted},
      {"resistant -30", 8, kResultsSleep, 0, kSleepBit, 0, 3, {20}, kStatusTaken},
      {"resistant -30 missed", 8, kResultsSleep, 0, kSleepBit, 0, 3, {21}, kStatusResisted},
      {"immune never", 8, kResultsSleep, 0, kSleepBit, 0, 4, {0}, kStatusResisted},
  };
  for (const Row& row : rows) {
    Place(0, 10, 10);
    Place(1, 10, 12);
    BattleUnit& target = Place(row.targetSlot, 12, 10);
    target.flags |= row.targetFlags;
    // For an action of chance the power of 50 is the highest draw that takes, modulo 100: 50 takes
    // and 51 fails. Affinity 1 moves the border to 80 and 3 to 20. Affinity 0 takes even at 99 and
    // 4 fails even at 0, yet both still use up a draw. An action of kind 8 neither draws nor looks
    // at the affinity.
    target.stats.SetWord(CharacterStats::kStatusAffinityWord, row.statusAffinity);
    host::ScopedRandomScript draws(row.draws, ResultsNoMoreDraws(row.name));
    EXPECT_EQ(RollStatus(*battle_, 0, row.targetSlot, row.mode, row.magic, row.statusBit),
              row.expect)
        << row.name;
    EXPECT_EQ(draws.Remaining(), 0u) << row.name;
  }
}

// ---- Knockback -------------------------------------------------------------------------------

TEST_F(ResultsTest, KnockbackPushesAwayFromTheAttackerAndClearsTheStepWord) {
  struct Row {
    const char* name;
    std::int32_t fromColumn, fromRow;
    std::uint32_t flags;
    std::int32_t strength;
    std::int32_t dx, dy;
  };
  const Row rows[] = {
      {"from the left", 7, 10, 0, 2, 2, 0},
      {"from the right", 13, 10, 0, 2, -2, 0},
      {"from above", 10, 7, 0, 3, 0, 3},
      // A diagonal push costs two cells of its strength a step.
      {"from the upper left", 7, 7, 0, 4, 2, 2},
      {"a unit that stands its ground", 7, 10, 0x40, 2, 0, 0},
  };
  for (const Row& row : rows) {
    Place(0, row.fromColumn, row.fromRow);
    BattleUnit& unit = Place(8, 10, 10);
    unit.flags |= row.flags;
    // A value other than 0, so that clearing it shows. A unit that stands its ground keeps the 7,
    // since nothing was done to it.
    unit.turnWord = 7;
    // The push runs from the attacker towards the target. From (7, 10) to (10, 10) with strength 2
    // the unit ends at column 12; from (7, 7) a strength of 4 pays for two diagonal steps and it
    // ends at (12, 12).
    Knockback(*battle_, 0, 8, row.strength);
    EXPECT_EQ(Column(unit), 10 + row.dx) << row.name;
    EXPECT_EQ(ScreenRow(unit), 10 + row.dy) << row.name;
    EXPECT_EQ(unit.turnWord, row.flags != 0 ? 7 : 0) << row.name;
  }
}

// ---- FadeUnitColour --------------------------------------------------------------------------

TEST_F(ResultsTest, ColourRampsInterpolateEachFieldAndStopPastTheEnd) {
  // White at no intensity towards black at 32.
  constexpr std::uint32_t kFrom = 0x00007FFF;
  // A colour packs its intensity from bit 16 up and three fields of 5 bits below it. Here the
  // intensity climbs from 0 to 32 while each field falls from 31 to 0.
  constexpr std::uint32_t kTo = 0x00200000;
  struct Row {
    const char* name;
    std::int32_t steps, step;
    bool expect;
    std::int32_t colour;
  };
  // It is the change that is cut to a whole number, not the result: a quarter of -31 is -7.75, cut
  // to -7, so each field is 24 and not 23.
  const std::int32_t quarter = (8 << 16) | (24 << 10) | (24 << 5) | 24;
  const Row rows[] = {
      {"first", 4, 0, true, static_cast<std::int32_t>(kFrom)},
      {"a quarter", 4, 1, true, quarter},
      {"the end", 4, 4, true, static_cast<std::int32_t>(kTo)},
      {"past the end", 4, 5, false, -5},
      {"a ramp without steps", 0, 0, true, static_cast<std::int32_t>(kTo)},
  };
  for (const Row& row : rows) {
    BattleUnit& unit = Place(0, 10, 10);
    // A marker: past the end the call returns false and must leave the colour alone. A step equal
    // to the number of steps still belongs to the ramp and gives its final colour.
    unit.actor.tail[BattleActor::kColour] = -5;
    EXPECT_EQ(FadeUnitColour(unit, kFrom, kTo, row.steps, row.step, 512, -1), row.expect)
        << row.name;
    EXPECT_EQ(unit.actor.tail[BattleActor::kColour], row.colour) << row.name;
    if (row.expect) {
      EXPECT_EQ(unit.actor.tail[BattleActor::kColourPriority], 512) << row.name;
      EXPECT_EQ(unit.actor.tail[BattleActor::kColourFrames], -1) << row.name;
    }
  }
  // Each field on its own, counting down as well as up.
  BattleUnit& unit = Place(0, 10, 10);
  ASSERT_TRUE(FadeUnitColour(unit, 0x00100003, 0x0000001F << 5, 3, 2, 1, 4));
  // Two thirds of the way: the intensity goes from 16 down by 10 to 6, the middle field from 0 up
  // to 20 (62 / 3, cut) and the lowest field from 3 down to 1.
  EXPECT_EQ(unit.actor.tail[BattleActor::kColour], (6 << 16) | (20 << 5) | 1);
}

// ---- Showing results ---------------------------------------------------------------------

TEST_F(ResultsTest, DealDamageLowersHpPopsTheSideDigitsFlashesAndBreaksAHold) {
  struct Row {
    const char* name;
    std::int32_t slot;
    std::int32_t amount;
    std::int32_t hpAfter;
    std::int32_t chipBase;
  };
  // HP stops at 0, but the popup shows the full 250. An amount of 0 is still a hit: it pops its
  // digit, flashes the unit and breaks the hold. Only a negative amount is ignored.
  const Row rows[] = {
      {"an enemy", 8, 30, 70, 144},
      {"a member", 1, 30, 70, 160},
      {"more than its HP", 8, 250, 0, 144},
      {"nothing", 1, 0, 100, 160},
  };
  for (const Row& row : rows) {
    BattleUnit& unit = Place(row.slot, 12, 10);
    unit.flags |= kUnitHeld;
    // The double only ever adds to this list, so the entry of the row before has to go.
    effects_->interrupts.clear();
    DealDamage(*effects_, row.slot, row.amount);
    EXPECT_EQ(unit.Hp(), row.hpAfter) << row.name;
    EXPECT_EQ(TakePopups(),
              (std::vector<ResultsPopup>{{DamageDigits, row.slot, row.chipBase, row.amount}}))
        << row.name;
    EXPECT_EQ(Flash(unit), (std::vector<std::int32_t>{0x107FE0, 16, 4})) << row.name;
    // The recorded interrupt did nothing, so it is DealDamage itself that cleared the flag.
    EXPECT_EQ(unit.flags & kUnitHeld, 0u) << row.name;
    EXPECT_EQ(effects_->interrupts,
              (std::vector<std::pair<std::int32_t, std::uint32_t>>{{row.slot, 0x1000}}))
        << row.name;
  }
  // A negative amount does nothing at all.
  BattleUnit& unit = Place(8, 12, 10);
  DealDamage(*effects_, 8, -1);
  EXPECT_EQ(unit.Hp(), 100);
  EXPECT_TRUE(TakePopups().empty());
}

TEST_F(ResultsTest, ShowResultHandsTheAmountToAResultDisplayOfTheTarget) {
  struct Seen {
    std::int32_t target, base, amount;
  };
  std::vector<Seen> seen;
  // The hook gets the address of a local vector, which is valid only inside this test.
  BattleTesting.context = &seen;
  BattleTesting.onResult = [](void* context, std::int32_t target, std::int32_t base,
                              std::int32_t amount) {
    static_cast<std::vector<Seen>*>(context)->push_back({target, base, amount});
  };
  Place(0, 10, 10);
  BattleUnit& enemy = Place(8, 12, 10);
  const EffectActor actor = ActionActor(0, kResultsFire, 2);
  // The fourth argument divides the amount: 61 / 2 = 30 in whole numbers. The hook sees both, 61
  // as the base and 30 as the amount, and the display gets the 30.
  ShowResult(*effects_, actor, 8, 2, 61);
  ASSERT_EQ(effects_->started.size(), 1u);
  const ResultsEffectsDouble::Started& s = effects_->started[0];
  EXPECT_EQ(effects_->IndexOf(*s.actor), kGeneralEffectActors);
  EXPECT_EQ(s.owner, 0);
  EXPECT_EQ(s.targets, std::vector<std::int32_t>{8});
  // The display is started under a magic number of its own, 100, and not under that of the action.
  // The mode, in contrast, is passed on.
  EXPECT_EQ(s.magic, 100);
  EXPECT_EQ(s.mode, 2);
  EXPECT_EQ(s.flags, kEffectTopLevel);
  EXPECT_TRUE(s.tableHandler);
  EXPECT_EQ(s.paramA, 30);
  EXPECT_EQ(s.paramB, 0);
  const EffectActor& display = *s.actor;
  EXPECT_EQ(display.paramA, 30);
  EXPECT_EQ(display.magic, 100);
  // An actor's target list starts with its count, followed by the slots.
  EXPECT_EQ(display.targets[0], 1);
  EXPECT_EQ(display.targets[1], 8);
  EXPECT_TRUE(effects_->AnyResultShowing());
  // The display applies it, not ShowResult.
  EXPECT_EQ(enemy.Hp(), 100);
  EXPECT_TRUE(TakePopups().empty());
  // The next one takes the next display.
  ShowResult(*effects_, actor, 8, 1, 5);
  ASSERT_EQ(effects_->started.size(), 2u);
  // No frame has run, so the first display is still busy and the second result must take the one
  // after it.
  EXPECT_EQ(effects_->IndexOf(*effects_->started[1].actor), kGeneralEffectActors + 1);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, 8);
  EXPECT_EQ(seen[0].base, 61);
  EXPECT_EQ(seen[0].amount, 30);
  // A spirit's display is its own.
  Place(4, 12, 12, 100, kSpiritUnitKind);
  ShowResult(*effects_, actor, 4, 1, 5);
  ASSERT_EQ(effects_->started.size(), 3u);
  // 105 where other targets get 100: the display depends on the kind of the target unit.
  EXPECT_EQ(effects_->started[2].magic, 105);
}

TEST_F(ResultsTest, ShowResultComputesAMissingAmountThroughTheDamageRules) {
  BattleUnit& user = Place(0, 10, 10);
  user.stats.SetWord(CharacterStats::kMagicAttackWord, 40);
  BattleUnit& enemy = Place(8, 12, 10);
  // Affinity 0 to element 0, the element of kResultsFire, triples the damage.
  enemy.stats.SetWord(CharacterStats::kAffinityWord, 0);
  // The action's amount from the user's stats, with the same spread, tripled for the weakness.
  const CharacterStats& ownStats = user.stats;
  MagicCopy fire;
  DataTables::Current()->GetMagic(fire, kResultsFire);
  std::int32_t base = 0;
  {
    // The draw of 4 is scripted twice so that both calculations meet the same spread. The block
    // ends the first script before the second one begins.
    host::ScopedRandomScript draws({4});
    base = CalcEffectAmount(ownStats, enemy.stats, fire, 0);
  }
  host::ScopedRandomScript draws({4}, ResultsNoMoreDraws("computed result"));
  // An amount of -1 has ShowResult work out the amount itself. The single scripted draw also shows
  // that the damage rules draw nothing more for a target that is not evasive.
  ShowResult(*effects_, ActionActor(0, kResultsFire), 8, 1, -1);
  ASSERT_EQ(effects_->started.size(), 1u);
  EXPECT_EQ(effects_->started[0].paramA, base * 3);
}

TEST_F(ResultsTest, FallenAndAbsentTargetsGetNoResult) {
  Place(0, 10, 10);
  for (const std::uint32_t out : {kUnitFallen, kUnitAbsent}) {
    BattleUnit& unit = Place(8, 12, 10);
    unit.flags |= out;
    ShowResult(*effects_, ActionActor(0, kResultsStrike), 8, 1, 10);
    // The unit's HP is full, so a wrong healing would not show in it; the return value here and
    // the empty pool after the loop do show it.
    EXPECT_FALSE(HealHp(*effects_, ActionActor(0, kResultsStrike), 8, 10));
    RestoreMp(*effects_, ActionActor(0, kResultsStrike), 8);
    EXPECT_EQ(unit.Hp(), 100);
  }
  EXPECT_TRUE(effects_->started.empty());
  EXPECT_TRUE(TakePopups().empty());
}

TEST_F(ResultsTest, WithEveryDisplayBusyTheDamageStillCountsAndTheBattleCanBeWon) {
  Place(0, 10, 10);
  BattleUnit& first = Place(8, 12, 10, 40);
  BattleUnit& last = Place(9, 12, 13, 40);
  effects_->FillDisplays();
  // With no display free, ShowResult deals the damage itself and at once: 40 - 25 = 15, with the
  // usual digits but no start.
  ShowResult(*effects_, ActionActor(0, kResultsStrike), 8, 1, 25);
  EXPECT_TRUE(effects_->started.empty());
  EXPECT_EQ(first.Hp(), 15);
  EXPECT_EQ(first.flags & kUnitFallen, 0u);
  EXPECT_EQ(TakePopups(), (std::vector<ResultsPopup>{{DamageDigits, 8, 144, 25}}));
  // The second blow takes the 15 left down to 0. Nothing is started that could do it later, so the
  // fallen flag has to be set within this call as well.
  ShowResult(*effects_, ActionActor(0, kResultsStrike), 8, 1, 25);
  ShowResult(*effects_, ActionActor(0, kResultsStrike), 9, 1, 99);
  EXPECT_EQ(first.Hp(), 0);
  EXPECT_EQ(last.Hp(), 0);
  EXPECT_NE(first.flags & kUnitFallen, 0u);
  EXPECT_NE(last.flags & kUnitFallen, 0u);
  // Both enemies are down and none counts as standing, although no display ever ran.
  EXPECT_EQ(battle_->CountStanding(kEnemySide), 0);
}

TEST_F(ResultsTest, RecoveryAndMissPopupsShowWhatChanged) {
  struct Row {
    const char* name;
    std::int32_t hp, mp;
    std::function<void(BattleEffects&)> call;
    ResultsPopup popup;
    std::int32_t hpAfter, mpAfter;
    std::vector<std::int32_t> flash;
  };
  // An item's use: the power itself.
  const EffectActor potion = ActionActor(0, kResultsCure, 1);
  // A popup shows what really changed, not what was offered: 30 on top of 90 with a maximum of 100
  // pops a 10, for HP and MP alike.
  const Row rows[] = {
      {"heal",
       50,
       50,
       [&](BattleEffects& e) { EXPECT_TRUE(HealHp(e, potion, 1, 30)); },
       {HealDigits, 1, 176, 30},
       80,
       50,
       {0x1023FF, 32, 16}},
      {"heal past the maximum",
       90,
       50,
       [&](BattleEffects& e) { EXPECT_TRUE(HealHp(e, potion, 1, 30)); },
       {HealDigits, 1, 176, 10},
       100,
       50,
       {0x1023FF, 32, 16}},
      {"heal by the action",
       10,
       50,
       [&](BattleEffects& e) { EXPECT_TRUE(HealHp(e, potion, 1, -1)); },
       {HealDigits, 1, 176, 30},
       40,
       50,
       {0x1023FF, 32, 16}},
      {"restore MP",
       50,
       50,
       [&](BattleEffects& e) { RestoreMp(e, potion, 1); },
       {DamageDigits, 1, 192, 30},
       50,
       80,
       {0x1023F0, 28, 16}},
      {"restore MP past the maximum",
       50,
       90,
       [&](BattleEffects& e) { RestoreMp(e, potion, 1); },
       {DamageDigits, 1, 192, 10},
       50,
       100,
       {0x1023F0, 28, 16}},
      {"drain MP",
       50,
       50,
       [&](BattleEffects& e) { DrainMp(e, potion, 1, 20); },
       {DrainDigits, 1, 240, 20},
       50,
       30,
       {-7, -1, -7}},
      {"miss",
       50,
       50,
       [&](BattleEffects& e) { ShowMiss(e, 1); },
       {MissLetters, 1, 208, 0},
       50,
       50,
       {-7, -1, -7}},
  };
  for (const Row& row : rows) {
    Place(0, 10, 10);
    BattleUnit& unit = Place(1, 12, 10, row.hp);
    unit.stats.SetWord(CharacterStats::kMaxMpWord, 100);
    unit.stats.SetWord(CharacterStats::kMpWord, static_cast<std::uint16_t>(row.mp));
    // Markers for a flash that must not come: draining MP and a miss leave colour and frames at -7
    // and the priority at the -1 set by Place.
    unit.actor.tail[BattleActor::kColour] = -7;
    unit.actor.tail[BattleActor::kColourFrames] = -7;
    // No draw is allowed, since an item's amount has no spread.
    host::ScopedRandomScript draws({}, ResultsNoMoreDraws(row.name));
    row.call(*effects_);
    EXPECT_EQ(unit.Hp(), row.hpAfter) << row.name;
    EXPECT_EQ(unit.Mp(), row.mpAfter) << row.name;
    // Exactly one popup for each call; reading it also empties the pool for the next row.
    EXPECT_EQ(TakePopups(), std::vector<ResultsPopup>{row.popup}) << row.name;
    EXPECT_EQ(Flash(unit), row.flash) << row.name;
  }
}

}  // namespace
