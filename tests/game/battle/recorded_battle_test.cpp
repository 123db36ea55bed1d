// Battles the player fights: a member on manual tactics and one under AI against two enemies,
// started by a field script's StartBattle on the battle fixture and driven by recorded keys,
// pointer and buttons. The input is a table of (when, what) steps, each waiting for what the
// screen shows (a ring, a list, a question, a selector) before it acts, so that a changed
// battle is re-recorded by reading the table rather than by counting frames.
//
// Each run is checked against tests/golden/battle/<run>-<565|555>.run (the result, the party's
// HP, the presents, the generator's next value and the CRC-32 of every presented frame) and,
// for the victory, against cropped goldens of the moments a player sees. QRV_UPDATE_GOLDEN=1
// rewrites them; QRV_BATTLE_FRAME_DUMP=<folder> also writes every 8th frame as a PPM there,
// for looking at a re-recorded run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/input/command_ring.h"
#include "game/battle/results/battle_results.h"
#include "game/battle/select/target_selector.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/data/level_rules.h"
#include "game/core/state/game_state.h"
#include "game/core/state/inventory.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/menus/notice_window.h"
#include "game/menus/window_manager.h"
#include "host/input_records.h"
#include "host/random.h"
#include "tests/game/battle/input/input_fixture.h"
#include "tests/support/battle_fixture.h"
#include "tests/support/battle_fixture_screen.h"
#include "tests/support/fake_font_scope.h"
#include "tests/support/fake_glyph_source.h"
#include "tests/support/golden_image.h"
#include "tests/support/golden_text.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/results_writers.h"
#include "tools/data_tables/table_writers.h"

namespace {

using inputtest::OpenQuestion;
using inputtest::OpenWindowOf;
using inputtest::RingOpen;
using qrvtest::BattleFixture;
using qrvtest::BattleFixtureOptions;
using qrvtest::BattleRunResult;

// ---- The data: magic, items, characters, enemies --------------------------------------------

constexpr int kRecMagicRecords = 112;
constexpr std::uint16_t kRecAttackHandler = 3;
constexpr std::uint16_t kRecResultHandler = 70;
constexpr std::uint16_t kRecPoisonHandler = 15;
constexpr std::uint16_t kRecCurePoisonHandler = 7;
constexpr std::uint16_t kRecAttackMagic = qrvtools::kSampleStrikeMagic;
constexpr std::uint16_t kRecPoisonMagic = 110;
constexpr std::uint16_t kRecCureMagic = 111;
constexpr std::uint16_t kRecOnFoes = kTargetUsable | kTargetOtherSide;
constexpr std::uint16_t kRecOnOwnSide = 0x5;
constexpr std::uint16_t kRecPoisonChantAT = 60;
constexpr std::uint16_t kRecPoisonFrames = 600;

// The item table: key 5 a herb that cures poison (used up by its command), key 6 the gem the
// enemies drop.
constexpr std::uint16_t kRecHerbKey = 5;
constexpr std::uint16_t kRecGemKey = 6;
constexpr std::uint16_t kRecBattleItem = 0x2;
constexpr std::uint16_t kRecUsedUp = 0x8;
constexpr int kRecHerbsHeld = 2;

// The character record bytes: the AI type, the skill row that sets the tactic, and the first
// action's AI weight.
constexpr std::size_t kRecCharacterBytes = 868;
constexpr std::size_t kRecAiTypeByte = 2 * 40;
constexpr std::size_t kRecSkillsByte = 860;
constexpr std::size_t kRecFirstActionByte = 120;
constexpr std::size_t kRecFirstActionWeightByte = 120 + 2;
constexpr char kRecManualTactic = 0;
constexpr char kRecAttackTactic = 2;

constexpr FileId kRecEnemyKindFile = 0x2330;
// Record values; the battle scales them to the enemy's level.
constexpr std::uint16_t kRecEnemyExp = 1000;
constexpr std::uint16_t kRecEnemySpoils = 500;
constexpr std::uint16_t kRecEnemyLevel = 1;
constexpr std::uint16_t kRecEnemyHp = 60;

constexpr std::int32_t kRecStartTurel = 100;

// Record 0 is the chant indicator of a unit two cells wide (95 and 96 of the wider ones), 6
// the blow every unit starts its action list with, 100 and 105 the result displays.
std::vector<qrvtools::MagicSpec> RecMagicTable() {
  qrvtools::BattleMagic filler;
  filler.handler = qrvtools::kNoneHandlerRow;
  std::vector<qrvtools::MagicSpec> magic(kRecMagicRecords, qrvtools::MakeMagic(filler));
  qrvtools::BattleMagic chant;
  chant.handler = qrvtools::kChantHandlerRow;
  chant.name = "Chant";
  for (const int at : {0, qrvtools::kSampleWideChantMagic, qrvtools::kSampleWideChantMagic + 1}) {
    magic[static_cast<std::size_t>(at)] = qrvtools::MakeMagic(chant);
  }
  qrvtools::BattleMagic attack;
  attack.targetFlags = kRecOnFoes;
  attack.handler = kRecAttackHandler;
  attack.rangeKind = 1;
  attack.reach = 1;
  attack.waitAT = 40;
  attack.name = "Attack";
  magic[kRecAttackMagic] = qrvtools::MakeMagic(attack);
  qrvtools::BattleMagic result;
  result.handler = kRecResultHandler;
  magic[qrvtools::kSampleResultMagic] = qrvtools::MakeMagic(result);
  magic[qrvtools::kSampleSpiritResultMagic] = qrvtools::MakeMagic(result);
  // A chanted poison on a cell and the units within two cells of it.
  qrvtools::BattleMagic poison;
  poison.targetFlags = kRecOnFoes;
  poison.handler = kRecPoisonHandler;
  poison.rangeKind = 5;
  poison.area = 2;
  poison.reach = 12;
  poison.chantAT = kRecPoisonChantAT;
  poison.waitAT = 40;
  poison.duration = kRecPoisonFrames;
  poison.name = "Poison";
  magic[kRecPoisonMagic] = qrvtools::MakeMagic(poison);
  qrvtools::BattleMagic cure;
  cure.targetFlags = kRecOnOwnSide;
  cure.handler = kRecCurePoisonHandler;
  cure.rangeKind = 1;
  cure.reach = 12;
  cure.waitAT = 40;
  cure.name = "Cure";
  magic[kRecCureMagic] = qrvtools::MakeMagic(cure);
  return magic;
}

std::string RecItemTable() {
  std::vector<qrvtools::ItemSpec> items(8);
  for (std::size_t k = 0; k < items.size(); ++k) {
    items[k].key = static_cast<std::uint16_t>(k);
    items[k].name = "item";
  }
  items[kRecHerbKey].effect = kRecCureMagic;
  items[kRecHerbKey].flags = kRecBattleItem | kRecUsedUp;
  items[kRecHerbKey].name = "Herb";
  items[kRecGemKey].name = "Gem";
  return qrvtools::WriteItemTable(items);
}

// Character 0 waits for the player's orders; every other one attacks the nearest enemy.
void RecCharacters(std::string& characters) {
  for (std::size_t at = 0; at + kRecCharacterBytes <= characters.size(); at += kRecCharacterBytes) {
    characters[at + kRecAiTypeByte] = 1;
    characters[at + kRecAiTypeByte + 1] = 0;
    characters[at + kRecSkillsByte] = at == 0 ? kRecManualTactic : kRecAttackTactic;
    characters[at + kRecFirstActionByte] = static_cast<char>(kRecAttackMagic);
    characters[at + kRecFirstActionByte + 1] = 0;
    characters[at + kRecFirstActionWeightByte] = 100;
    characters[at + kRecFirstActionWeightByte + 1] = 0;
  }
}

qrvtools::EnemyKindSpec RecEnemy() {
  qrvtools::EnemyKindSpec enemy = qrvtools::FixtureEnemy();
  enemy.level = kRecEnemyLevel;
  enemy.maxHp = enemy.hp = kRecEnemyHp;
  enemy.exp = kRecEnemyExp;
  enemy.spoils = kRecEnemySpoils;
  enemy.aiType = 2;
  enemy.stats.attack = 4;
  enemy.stats.defence = 4;
  enemy.actions = {{kRecAttackMagic, 100, 0}};
  enemy.dropTable = qrvtools::DropTableWords({{kRecGemKey, 100, 0}});
  return enemy;
}

// ---- The recorded input ---------------------------------------------------------------------

// What a step waits for.
enum class When {
  kRing,       // the manual member's command ring is open and waiting
  kQuestion,   // a yes / no question is open
  kMagicList,  // the action and magic list
  kItemList,   // the item list
  kSelector,   // a target selector (its cursor shown, no ring, no window)
  kAnything,   // any moment of the battle
  kCastDone,   // member 0's chant and its action under the spotlight are over
};

// What a step does once its moment shows.
enum class Do {
  kKey,        // press `key`
  kPointIcon,  // put the pointer on the ring icon `icon`
  kPointCell,  // put the pointer on the middle of cell (member 0's cell + (dx, dy))
  kPointFoe,   // put the pointer on the first enemy still standing
  kClick,      // the left button, where the pointer is
  kWait,       // nothing, for `polls` polls
  kShoot,      // crop the next presented frame as golden `shot`
  // Member 0's ring: the pointer onto member 0 starts the unit selection, a click on it
  // opens its ring (a unit with orders gets its ring only so).
  kOpenRing,
};

struct RecStep {
  const char* what;  // for a reader and for the failure message
  When when;
  Do act;
  int arg = 0;  // key, icon, wait polls
  int dx = 0;
  int dy = 0;
  const char* shot = nullptr;
};

RecStep Press(const char* what, When when, std::uint8_t key) { return {what, when, Do::kKey, key}; }
RecStep PointIcon(const char* what, RingIcon icon) {
  return {what, When::kRing, Do::kPointIcon, icon};
}
RecStep Click(const char* what, When when) { return {what, when, Do::kClick}; }
RecStep Pause(const char* what, When when, int polls) { return {what, when, Do::kWait, polls}; }
RecStep OpenRing(const char* what, When when) { return {what, when, Do::kOpenRing}; }
RecStep Shoot(const char* what, When when, const char* shot) {
  return {what, when, Do::kShoot, 0, 0, 0, shot};
}

// The victory: every order the Parts give a player, then blows until the enemies fall.
std::vector<RecStep> VictoryRecording() {
  return {
      // The first ring: cancelled, the retreat question answered "no".
      Pause("the first ring of member 0 opens", When::kRing, 6),
      Press("cancel the first ring", When::kRing, kDikEscape),
      Pause("the retreat question opens on \"no\"", When::kQuestion, 10),
      Press("keep \"no\"", When::kQuestion, kDikReturn),
      // The same ring again: walk by the move icon.
      PointIcon("point at the move icon", kIconMove),
      Pause("the icon turns", When::kRing, 12),
      Shoot("the ring with the move icon chosen", When::kRing, "recorded_ring"),
      Click("click the move icon", When::kRing),
      Pause("the move selector opens", When::kSelector, 8),
      {"point two cells up-left", When::kSelector, Do::kPointCell, 0, -2, -2},
      Pause("the cursor follows", When::kSelector, 6),
      Press("walk there", When::kSelector, kDikReturn),
      Pause("member 0 walks", When::kAnything, 90),
      // Member 0's ring again: the chanted poison on the enemies' area.
      OpenRing("pick member 0 and open its ring", When::kAnything),
      PointIcon("point at the action icon", kIconActions),
      Pause("the icon turns", When::kRing, 6),
      Click("open the action and magic list", When::kRing),
      Pause("the list glides open", When::kMagicList, 12),
      Press("go down to the poison", When::kMagicList, kDikDown),
      Pause("the row moves", When::kMagicList, 4),
      Shoot("the magic dialog", When::kMagicList, "recorded_magic"),
      Press("choose the poison", When::kMagicList, kDikReturn),
      Pause("the area selector opens on the nearest enemy", When::kSelector, 12),
      Shoot("the area selector", When::kSelector, "recorded_area"),
      Press("cast on that area", When::kSelector, kDikReturn),
      // Once the poison has landed: the herb on member 0 itself.
      OpenRing("pick member 0 and open its ring", When::kCastDone),
      PointIcon("point at the item icon", kIconItems),
      Pause("the icon turns", When::kRing, 6),
      Click("open the item list", When::kRing),
      Pause("the list glides open", When::kItemList, 12),
      Press("open the herbs' group", When::kItemList, kDikReturn),
      Pause("the group opens", When::kItemList, 4),
      Press("go down to the herb", When::kItemList, kDikDown),
      Pause("the row moves", When::kItemList, 4),
      Press("choose the herb", When::kItemList, kDikReturn),
      Pause("the unit selector opens", When::kSelector, 8),
      Press("use it on the member the cursor starts on", When::kSelector, kDikReturn),
  };
}

// The retreat: the first ring cancelled and "yes".
std::vector<RecStep> RetreatRecording() {
  return {
      Pause("the first ring of member 0 opens", When::kRing, 6),
      Press("cancel the first ring", When::kRing, kDikEscape),
      Pause("the retreat question opens on \"no\"", When::kQuestion, 10),
      Press("up to \"yes\"", When::kQuestion, kDikUp),
      Press("retreat", When::kQuestion, kDikReturn),
  };
}

// After the table: whenever member 0 has no blow on a standing enemy, its ring is opened (by
// picking it when needed) and the first enemy standing clicked.
constexpr int kRecAttackSettlePolls = 6;

// ---- The run --------------------------------------------------------------------------------

constexpr int kRecScreenWidth = 640;
constexpr int kRecScreenHeight = 480;
constexpr int kRecHudTop = 336;
// Crops: around the ring or a unit, around a dialog or notice.
constexpr int kRecSpotWidth = 256;
constexpr int kRecSpotHeight = 192;
constexpr int kRecBoxWidth = 320;
constexpr int kRecDialogLeft = 120;
constexpr int kRecDialogTop = 24;
constexpr int kRecDialogSide = 304;
// The results notices stand in the middle of the view.
constexpr int kRecNoticeLeft = 80;
constexpr int kRecNoticeTop = 112;
constexpr int kRecNoticeWidth = 384;
constexpr int kRecNoticeHeight = 128;
constexpr int kRecEnemyRowsLeft = 512;
// Presents a chant and the spotlight run before their shots, and a notice stays up.
constexpr int kRecChantShotPresents = 24;
constexpr int kRecSpotlightShotPresents = 40;
constexpr int kRecNoticePresents = 6;
constexpr int kRecNoticeShotPresents = 4;
constexpr int kRecDumpEvery = 8;
// Polls a step may wait for its moment before the run gives up.
constexpr int kRecStuckPolls = 1500;

struct RecShot {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint16_t> pixels;
};

struct RecRun {
  std::int32_t result = -1;
  std::array<std::int32_t, 2> hp{};
  int presents = 0;
  int nextRandom = -1;
  std::vector<std::uint32_t> sums;
  std::map<std::string, RecShot> shots;
  // Presents whose pointer image was not the battle's own while the ring waited.
  int ringPointerOthers = 0;
  // The enemies' experience and spoils as the battle scaled them (slots 8 and 9).
  std::array<std::int32_t, 2> foeExp{};
  std::array<std::int32_t, 2> foeSpoils{};
  bool chanted = false;
  bool spotlit = false;
  std::size_t stepsRun = 0;
  std::string stuckAt;

  std::string Text() const {
    std::ostringstream out;
    out << "result " << result << "\nhp " << hp[0] << ' ' << hp[1] << "\npresents " << presents
        << "\nnext_random " << nextRandom << "\n";
    for (const std::uint32_t sum : sums) {
      char text[12];
      std::snprintf(text, sizeof text, "%08x\n", sum);
      out << text;
    }
    return out.str();
  }
};

std::filesystem::path RecGoldenDir() { return std::filesystem::path(QRV_GOLDEN_DIR) / "battle"; }

RecShot RecCrop(int x, int y, int width, int height) {
  RecShot shot;
  shot.x = std::clamp(x, 0, kRecScreenWidth - width);
  shot.y = std::clamp(y, 0, kRecScreenHeight - height);
  shot.width = width;
  shot.height = height;
  shot.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      shot.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(col)] =
          qrvtest::BattleBackPixel(shot.x + col, shot.y + row);
    }
  }
  return shot;
}

POINT RecScreenOf(std::int32_t mapX, std::int32_t mapY) {
  const Map* map = Game::Instance()->scene;
  return MapToScreen(mapX, mapY, map->scrollX, map->scrollY);
}

// The first enemy still standing, or -1.
std::int32_t RecFirstFoe(const Battle& battle) {
  for (std::int32_t slot = 8; slot < kBattleSlots; ++slot) {
    const BattleUnit* unit = battle.units[slot];
    if (unit != nullptr && (unit->flags & (kUnitAbsent | kUnitFallen)) == 0) return slot;
  }
  return -1;
}

bool RecSelectorOpen() {
  if (CurrentBattle == nullptr || RingOpen() || OpenQuestion() != nullptr) return false;
  if (OpenWindowOf<FramedWindow>() != nullptr) return false;
  return (CurrentBattle->markers[kCursorMarker].actor.Status & kHiddenStatus) == 0;
}

bool RecShows(When when) {
  switch (when) {
    case When::kRing:
      return RingOpen();
    case When::kQuestion:
      return OpenQuestion() != nullptr;
    case When::kMagicList:
      return inputtest::MagicListOpen();
    case When::kItemList:
      return OpenWindowOf<BattleItemDialog>() != nullptr;
    case When::kSelector:
      return RecSelectorOpen();
    case When::kAnything:
      return CurrentBattle != nullptr;
    case When::kCastDone:
      return false;  // answered by the run, which knows what it saw
  }
  return false;
}

// The notice that is up and not closing: a closed notice's text may be gone with the frame
// that showed it.
const NoticeWindow* RecOpenNotice() {
  WindowManager* windows = WindowManager::Instance();
  if (windows == nullptr) return nullptr;
  for (std::int32_t slot = 0; slot < kWindowSlots; ++slot) {
    if (!windows->IsAllocated(slot) || windows->slots[slot].closing != 0) continue;
    if (const auto* notice = dynamic_cast<const NoticeWindow*>(windows->WindowAt(slot))) {
      return notice;
    }
  }
  return nullptr;
}

bool RecPickingUnit() {
  if (CurrentBattle == nullptr || RingOpen() || OpenQuestion() != nullptr) return false;
  if (OpenWindowOf<FramedWindow>() != nullptr) return false;
  // The ring's icons are hidden while the player picks, shown while a ring unfolds.
  const auto shown = [](std::int32_t marker) {
    return (CurrentBattle->markers[marker].actor.Status & kHiddenStatus) == 0;
  };
  return shown(command_input::kSelectionMarker) && !shown(command_input::kRingIconMarker);
}

class RecordedBattle {
 public:
  RecordedBattle(bool rgb565, std::vector<RecStep> steps)
      : steps_(std::move(steps)), rgb565_(rgb565) {
    BattleFixtureOptions options;
    options.rgb565 = rgb565;
    options.device3D = true;
    options.seed = 1;
    options.party = {{0, 0, 0}, {1, 4, 0}};
    // The battle keeps the field's music.
    options.battleBgm = options.bgm;
    fixture_.emplace(options);
    qrvtools::BattleArchiveSet& set = fixture_->archives();
    set.SetMagic(RecMagicTable());
    set.tables.items = RecItemTable();
    RecCharacters(set.tables.characters);
    set.AddEnemyKind(kRecEnemyKindFile, RecEnemy());
    qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 2);
    qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(kRecEnemyKindFile),
                           kRecEnemyLevel);
    qrvtools::SetPlacement(battle, 0, {26, 14, 2, 4, 0});
    qrvtools::SetPlacement(battle, 1, {27, 17, 2, 4, 0});
    set.SetBattles({battle});
  }
  ~RecordedBattle() { BattleTesting = BattleTestHooks{}; }

  BattleFixture& fixture() { return *fixture_; }

  RecRun Run() {
    BattleFixture& f = *fixture_;
    if (!f.loaded()) f.Load();
    glyphs_.emplace();
    GameState& state = f.state();
    state.Turel = kRecStartTurel;
    state.Inventory.Add(kRecHerbKey, kRecHerbsHeld, false);
    f.DecideAfterNoticePresents(kRecNoticePresents);
    const char* dump = std::getenv("QRV_BATTLE_FRAME_DUMP");
    dumpDir_ = dump != nullptr ? dump : "";
    f.onInput = [this](qrvtest::ScriptedInput& in) { Feed(in); };
    f.onPresent = [this] { Presented(); };
    BattleTesting.context = this;
    BattleTesting.onTurnFrame = &RecordedBattle::TurnFrame;
    const BattleRunResult run = f.Run();
    run_.result = run.result;
    run_.presents = run.presents;
    run_.nextRandom = host::NextRandom();
    run_.stepsRun = next_;
    after_ = run;
    return run_;
  }

  const BattleRunResult& after() const { return after_; }

 private:
  static void TurnFrame(void* context) {
    auto* self = static_cast<RecordedBattle*>(context);
    Battle& battle = *CurrentBattle;
    if (!self->prepared_) {
      self->prepared_ = true;
      // Member 0 knows the poison; its ring is the plain one (actions, items, skill, move).
      BattleUnit& member = *battle.units[0];
      inputtest::GiveSpell(member, 0, kRecPoisonMagic, 3);
      member.stats.SetWord(CharacterStats::kCommandSetWord, 0);
      for (int k = 0; k < 2; ++k) {
        const CharacterStats& foe = battle.units[8 + k]->stats;
        self->run_.foeExp[static_cast<std::size_t>(k)] = foe.Word(CharacterStats::kExpWord);
        self->run_.foeSpoils[static_cast<std::size_t>(k)] = foe.Word(CharacterStats::kSpoilsWord);
      }
    }
  }

  void Presented() {
    run_.sums.push_back(qrvtest::BattleBackFrameSum());
    const int index = static_cast<int>(run_.sums.size()) - 1;
    if (!dumpDir_.empty() && index % kRecDumpEvery == 0) Dump(index);
    if (CurrentBattle == nullptr) return;
    Battle& battle = *CurrentBattle;
    // The party's HP as the battle last showed it (after the results' level-ups too).
    for (int s = 0; s < 2; ++s) {
      const BattleUnit* unit = battle.units[s];
      run_.hp[static_cast<std::size_t>(s)] = unit != nullptr ? unit->Hp() : -1;
    }
    if (RingOpen() && Input.cursorId != command_input::kInputPointer) ++run_.ringPointerOthers;
    if (pendingShot_ != nullptr) {
      TakeShot(pendingShot_, battle);
      pendingShot_ = nullptr;
    }
    const BattleUnit* member = battle.units[0];
    // The chant: its indicator and range ring once they are up.
    if (member != nullptr && (member->flags & kUnitChanting) != 0) {
      run_.chanted = true;
      if (++chantPresents_ == kRecChantShotPresents) TakeShot("recorded_chant", battle);
    }
    // The poison's action under the spotlight.
    const bool spotlight = battle.effects != nullptr && battle.effects->spotlightValue >= 0;
    if (spotlight && chantPresents_ > 0 && !spotlitShot_) {
      run_.spotlit = true;
      if (++spotPresents_ == kRecSpotlightShotPresents) {
        TakeShot("recorded_spotlight", battle);
        spotlitShot_ = true;
      }
    }
    // The HUD once an enemy shows its poison and the scene is lit again.
    if (!spotlight && !RingOpen() && run_.shots.count("recorded_hud") == 0) {
      for (std::int32_t slot = 8; slot < kBattleSlots; ++slot) {
        const BattleUnit* unit = battle.units[slot];
        if (unit != nullptr && (unit->flags & 0x20000) != 0) {
          TakeShot("recorded_hud", battle);
          TakeShot("recorded_hud_enemies", battle);
          break;
        }
      }
    }
    // The results screens: the experience ("所得经验值") and the spoils ("战利品").
    if (const NoticeWindow* notice = RecOpenNotice()) {
      const std::string text = notice->text() != nullptr ? notice->text() : "";
      if (text != noticeText_) {
        noticeText_ = text;
        noticePresents_ = 0;
      }
      if (++noticePresents_ == kRecNoticeShotPresents) {
        // The spoils screen's header names the spoils ("战利品").
        if (text.find("\xD5\xBD\xC0\xFB\xC6\xB7") != std::string::npos) {
          TakeShot("recorded_spoils", battle);
        } else if (text.find("\xCB\xF9\xB5\xC3\xBE\xAD\xD1\xE9") != std::string::npos) {
          TakeShot("recorded_experience", battle);
        }
      }
    }
  }

  void TakeShot(const char* name, const Battle& battle) {
    if (run_.shots.count(name) != 0) return;
    const std::string n = name;
    const Actor& member = battle.units[0]->actor.actor;
    const POINT at = RecScreenOf(member.DispPosX + 16, member.DispPosY - 8);
    RecShot shot;
    if (n == "recorded_hud") {
      shot = RecCrop(0, kRecHudTop, kRecScreenWidth, kRecScreenHeight - kRecHudTop);
    } else if (n == "recorded_hud_enemies") {
      shot = RecCrop(kRecEnemyRowsLeft, 0, kRecScreenWidth - kRecEnemyRowsLeft, kRecHudTop);
    } else if (n == "recorded_magic") {
      shot = RecCrop(kRecDialogLeft, kRecDialogTop, kRecDialogSide, kRecDialogSide);
    } else if (n == "recorded_experience" || n == "recorded_spoils") {
      shot = RecCrop(kRecNoticeLeft, kRecNoticeTop, kRecNoticeWidth, kRecNoticeHeight);
    } else if (n == "recorded_area" || n == "recorded_spotlight" || n == "recorded_chant") {
      // Between the member and the enemies.
      const std::int32_t foe = 8;
      const Actor& enemy = battle.units[foe]->actor.actor;
      const POINT e = RecScreenOf(enemy.DispPosX + 16, enemy.DispPosY - 8);
      shot = RecCrop((at.x + e.x) / 2 - kRecBoxWidth / 2, (at.y + e.y) / 2 - kRecSpotHeight / 2,
                     kRecBoxWidth, kRecSpotHeight);
    } else {
      shot = RecCrop(at.x - kRecSpotWidth / 2, at.y - kRecSpotHeight / 2 - 24, kRecSpotWidth,
                     kRecSpotHeight);
    }
    run_.shots[n] = std::move(shot);
  }

  void Dump(int index) const {
    std::vector<std::uint16_t> frame(static_cast<std::size_t>(kRecScreenWidth) * kRecScreenHeight);
    for (int y = 0; y < kRecScreenHeight; ++y) {
      for (int x = 0; x < kRecScreenWidth; ++x) {
        frame[static_cast<std::size_t>(y) * kRecScreenWidth + static_cast<std::size_t>(x)] =
            qrvtest::BattleBackPixel(x, y);
      }
    }
    const qrvtest::Image16 image{frame.data(), kRecScreenWidth, kRecScreenHeight, kRecScreenWidth,
                                 rgb565_};
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.ppm", index);
    std::ofstream(std::filesystem::path(dumpDir_) / name, std::ios::binary)
        << qrvtest::ToPpm(image);
  }

  // The pointer stays where the last step put it, or where the game moved it since.
  void Feed(qrvtest::ScriptedInput& in) {
    if (CurrentBattle == nullptr) return;
    Battle& battle = *CurrentBattle;
    // A free poll after each act, so that a key or button is seen pressed again.
    if (rest_) {
      rest_ = false;
      return;
    }
    if (next_ >= steps_.size()) {
      AttackRule(battle, in);
      return;
    }
    const RecStep& step = steps_[next_];
    const bool shows = step.when == When::kCastDone ? CastDone() : RecShows(step.when);
    if (!shows) {
      run_.stuckAt = step.what;
      // A recording that no longer fits the battle: cancel out of it and end the battle.
      if (++stuckPolls_ > kRecStuckPolls) {
        BattleTesting.maxTurnFrames = 1;
        if ((stuckPolls_ & 1) == 0) {
          in.keys[OpenQuestion() != nullptr ? ((stuckPolls_ & 2) != 0 ? kDikUp : kDikReturn)
                                            : kDikEscape] = 0x80;
        }
      }
      return;
    }
    stuckPolls_ = 0;
    switch (step.act) {
      case Do::kKey:
        in.keys[step.arg] = 0x80;
        rest_ = true;
        break;
      case Do::kPointIcon:
        for (int i = 0; i < CommandRing::kMaxIcons; ++i) {
          const Actor& icon = battle.markers[command_input::kRingIconMarker + i].actor;
          if ((icon.Status & kHiddenStatus) != 0 || icon.PtnNo < 112) continue;
          if ((icon.PtnNo - 112) % 8 == step.arg) {
            SetPointer(in, RecScreenOf(icon.DispPosX + 16, icon.DispPosY));
            break;
          }
        }
        break;
      case Do::kPointCell: {
        const Actor& member = battle.units[0]->actor.actor;
        SetPointer(in, RecScreenOf((member.X + step.dx) * 16 + 8, (member.Y + step.dy) * 16 + 8));
        break;
      }
      case Do::kPointFoe: {
        const std::int32_t foe = RecFirstFoe(battle);
        if (foe >= 0) SetPointer(in, inputtest::UnitOnScreen(battle, foe));
        break;
      }
      case Do::kClick:
        in.leftButton = true;
        rest_ = true;
        break;
      case Do::kWait:
        if (++waited_ < step.arg) return;
        waited_ = 0;
        break;
      case Do::kShoot:
        pendingShot_ = step.shot;
        break;
      case Do::kOpenRing:
        if (!OpenMemberRing(battle, in)) return;
        break;
    }
    ++next_;
    run_.stuckAt.clear();
  }

  bool CastDone() const {
    if (CurrentBattle == nullptr || !run_.spotlit) return false;
    const bool spotlight =
        CurrentBattle->effects != nullptr && CurrentBattle->effects->spotlightValue >= 0;
    return !spotlight && (CurrentBattle->units[0]->flags & kUnitChanting) == 0;
  }

  // One poll toward member 0's open ring; true once it is open.
  bool OpenMemberRing(Battle& battle, qrvtest::ScriptedInput& in) {
    if (RingOpen()) return true;
    if (OpenQuestion() != nullptr || OpenWindowOf<FramedWindow>() != nullptr) return false;
    POINT at = inputtest::UnitOnScreen(battle, 0);
    if (RecPickingUnit()) {
      SetPointer(in, at);
      in.leftButton = true;
      rest_ = true;
      return false;
    }
    // The selection starts when the pointer moves onto the member.
    at.x += (pickJiggle_ ^= 1);
    SetPointer(in, at);
    return false;
  }

  // Blows until the victory: member 0's ring, the pointer onto the first enemy standing, a
  // few polls later the click.
  void AttackRule(Battle& battle, qrvtest::ScriptedInput& in) {
    const std::int32_t foe = RecFirstFoe(battle);
    if (foe < 0) return;
    const BattleUnit& member = *battle.units[0];
    if ((member.flags & kUnitFallen) != 0) return;
    if (!RingOpen()) {
      attackPolls_ = 0;
      const bool attacking = member.command.kind == kCommandDefault &&
                             member.command.targetSlot >= 8 &&
                             battle.units[member.command.targetSlot] != nullptr &&
                             (battle.units[member.command.targetSlot]->flags & kUnitFallen) == 0;
      if (!attacking) OpenMemberRing(battle, in);
      return;
    }
    SetPointer(in, inputtest::UnitOnScreen(battle, foe));
    if (++attackPolls_ >= kRecAttackSettlePolls) {
      in.leftButton = true;
      attackPolls_ = 0;
      rest_ = true;
    }
  }

  void SetPointer(qrvtest::ScriptedInput& in, POINT at) {
    in.pointerX = at.x;
    in.pointerY = at.y;
  }

  std::optional<BattleFixture> fixture_;
  std::optional<qrvtest::FakeFontScope> glyphs_;
  std::vector<RecStep> steps_;
  bool rgb565_ = true;
  std::size_t next_ = 0;
  int waited_ = 0;
  bool rest_ = false;
  bool prepared_ = false;
  int attackPolls_ = 0;
  int pickJiggle_ = 0;
  int stuckPolls_ = 0;
  const char* pendingShot_ = nullptr;
  int chantPresents_ = 0;
  int spotPresents_ = 0;
  bool spotlitShot_ = false;
  std::string noticeText_;
  int noticePresents_ = 0;
  std::string dumpDir_;
  RecRun run_;
  BattleRunResult after_;
};

// Compares a run with its golden file, or writes it when updating.
void RecCheckRun(const std::string& name, bool rgb565, const RecRun& run) {
  qrvtest::CheckGoldenText(name, run.Text(),
                           RecGoldenDir() / (name + (rgb565 ? "-565" : "-555") + ".run"));
}

class RecordedBattleTest : public ::testing::TestWithParam<bool> {};

TEST_P(RecordedBattleTest, ThePlayerWinsWithEveryKindOfOrder) {
  const bool rgb565 = GetParam();
  RecRun first;
  RecRun second;
  CharacterStatus before[2]{};
  CharacterStatus after[2]{};
  std::int32_t turel = 0;
  std::array<int, 4> levelExp{};
  int herbs = 0;
  int gems = 0;
  BattleRunResult run;
  for (RecRun* whole : {&first, &second}) {
    RecordedBattle b(rgb565, VictoryRecording());
    b.fixture().Load();
    for (int m = 0; m < 2; ++m) before[m] = b.fixture().state().Party.CharacterStatus[m];
    *whole = b.Run();
    run = b.after();
    const GameState& state = b.fixture().state();
    for (int m = 0; m < 2; ++m) after[m] = state.Party.CharacterStatus[m];
    turel = state.Turel;
    // The thresholds of the fixture's tables, read while they are installed.
    for (int l = 0; l < 4; ++l) levelExp[static_cast<std::size_t>(l)] = GetLevelExp(l);
    herbs = state.Inventory.Count(kRecHerbKey);
    gems = state.Inventory.Count(kRecGemKey);
  }

  ASSERT_EQ(first.stepsRun, VictoryRecording().size())
      << "the recording stopped waiting at: " << first.stuckAt;
  EXPECT_EQ(first.result, 1);
  EXPECT_EQ(run.currentBattleAfter, nullptr);
  EXPECT_EQ(run.arenaAfter, run.arenaBefore);
  EXPECT_TRUE(first.chanted) << "member 0 never chanted the poison";
  EXPECT_TRUE(first.spotlit) << "no spotlight during the poison";
  EXPECT_EQ(first.ringPointerOthers, 0) << "the ring showed another pointer image";

  // Experience: each member from both enemies, a lone member's penalty halved for two.
  const std::int32_t penalty = ExperiencePenalty(2);
  for (int m = 0; m < 2; ++m) {
    const std::int32_t gain =
        ExperienceFrom(before[m].Level, kRecEnemyLevel, penalty, first.foeExp[0]) +
        ExperienceFrom(before[m].Level, kRecEnemyLevel, penalty, first.foeExp[1]);
    std::int32_t exp = std::min(before[m].EXP + gain, 65535);
    // One level at most per battle, when the new total reaches the level's threshold; the new
    // level keeps the total below its own threshold.
    ASSERT_LT(before[m].Level, 3);
    const auto threshold = [&levelExp](int l) { return levelExp[static_cast<std::size_t>(l)]; };
    const bool up = exp >= threshold(before[m].Level);
    const int level = up ? before[m].Level + 1 : before[m].Level;
    if (up) exp = std::clamp(exp, threshold(level - 1), std::max(threshold(level) - 1, 0));
    EXPECT_EQ(after[m].EXP, exp) << "member " << m;
    EXPECT_EQ(after[m].Level, level) << "member " << m;
    EXPECT_EQ(static_cast<std::int32_t>(after[m].HP), first.hp[static_cast<std::size_t>(m)])
        << "member " << m << "'s HP is written back";
  }
  ASSERT_GT(first.foeExp[0], 0);
  EXPECT_EQ(turel, kRecStartTurel + first.foeSpoils[0] + first.foeSpoils[1]);
  EXPECT_EQ(herbs, kRecHerbsHeld - 1) << "the herb goes with its command";
  EXPECT_EQ(gems, 1) << "one kind, one drop of chance 100";

  // Two runs, the same frames.
  EXPECT_EQ(first.presents, second.presents);
  EXPECT_EQ(first.nextRandom, second.nextRandom);
  const std::size_t sums = std::min(first.sums.size(), second.sums.size());
  for (std::size_t i = 0; i < sums; ++i) {
    ASSERT_EQ(first.sums[i], second.sums[i]) << "present " << i << " differs between two runs";
  }
  RecCheckRun("recorded_victory", rgb565, first);

  for (const char* name :
       {"recorded_ring", "recorded_magic", "recorded_area", "recorded_chant", "recorded_spotlight",
        "recorded_hud", "recorded_hud_enemies", "recorded_experience", "recorded_spoils"}) {
    const auto shot = first.shots.find(name);
    ASSERT_NE(shot, first.shots.end()) << name << " was never seen";
    const RecShot& s = shot->second;
    const qrvtest::Image16 image{s.pixels.data(), s.width, s.height, s.width, rgb565};
    EXPECT_TRUE(qrvtest::MatchesGolden(
        image, RecGoldenDir() / (std::string(name) + (rgb565 ? "_565.ppm" : "_555.ppm"))));
  }
}

TEST_P(RecordedBattleTest, ThePlayerRetreatsFromTheFirstRing) {
  const bool rgb565 = GetParam();
  RecordedBattle b(rgb565, RetreatRecording());
  b.fixture().Load();
  const GameState& state = b.fixture().state();
  CharacterStatus before[2]{};
  for (int m = 0; m < 2; ++m) before[m] = state.Party.CharacterStatus[m];
  const RecRun whole = b.Run();
  const BattleRunResult& run = b.after();

  ASSERT_EQ(whole.stepsRun, RetreatRecording().size())
      << "the recording stopped waiting at: " << whole.stuckAt;
  EXPECT_EQ(whole.result, 3);
  EXPECT_EQ(run.currentBattleAfter, nullptr);
  EXPECT_EQ(run.arenaAfter, run.arenaBefore);
  EXPECT_EQ(run.actorsAfter, run.actorsBefore);
  for (int m = 0; m < 2; ++m) {
    const CharacterStatus& now = state.Party.CharacterStatus[m];
    EXPECT_EQ(now.HP, before[m].HP) << "member " << m;
    EXPECT_EQ(now.EXP, before[m].EXP) << "member " << m;
    EXPECT_EQ(now.Level, before[m].Level) << "member " << m;
  }
  EXPECT_EQ(state.Turel, kRecStartTurel);
  EXPECT_EQ(state.Inventory.Count(kRecHerbKey), kRecHerbsHeld);
  EXPECT_EQ(state.Inventory.Count(kRecGemKey), 0);
  RecCheckRun("recorded_retreat", rgb565, whole);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RecordedBattleTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Rgb565" : "Rgb555";
                         });

}  // namespace
