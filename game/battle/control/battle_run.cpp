// A battle from its start to the result it hands back, and its turn loop.
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/fx/fx_texture_page.h"
#include "game/battle/hud/battle_gauge.h"
#include "game/battle/hud/battle_hud.h"
#include "game/battle/rules/effect_random.h"
#include "game/battle/setup/battle_setup.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/audio/music.h"
#include "game/core/base/arena.h"
#include "game/core/data/data_records.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/input/input_state.h"
#include "game/core/program/game_thread.h"
#include "game/core/state/game_state.h"
#include "game/core/state/party.h"
#include "game/core/world/game.h"
#include "host/clock.h"

namespace {

constexpr std::int32_t kSpecialBattle = 126;
// The effect generator starts every battle here, so that a battle's effects repeat.
constexpr std::uint32_t kBattleEffectSeed = 5963;

// SystemFlag bits: 0 a battle runs, 2 the field is not drawn.
constexpr std::uint32_t kBattleRunning = 1;

// The caller's flags: bit 0 leaves the screen to the script; bit 1 with it, no fade and no pause.
constexpr std::int32_t kLeaveScreen = 1;
constexpr std::int32_t kLeaveQuietly = 2;

// The battle's sheets: chips and patterns.
constexpr std::int32_t kHudChips = 8193;
constexpr std::int32_t kSheetPatterns = 8194;
constexpr std::int32_t kMarkerChips = 8832;
constexpr std::int32_t kLayerChips = 8970;
constexpr std::int32_t kLayerPatterns = 8969;
constexpr std::int32_t kGaugePicture = 8687;

constexpr std::int32_t kFallenColour = 16 * 65536;
constexpr std::int32_t kFallenPattern = 15;
constexpr std::int32_t kFallenStatus = 0x20;
constexpr std::int32_t kFallenPosture = 8;
constexpr std::int32_t kPartyCommandKinds = 4;

constexpr std::uint32_t kOutcomeFadeMs = 500;
constexpr std::uint32_t kEndPauseMs = 1000;

// The end of a battle: the field's transition out and back in.
constexpr std::int32_t kTransitionKind = 8;
constexpr std::int32_t kEndTransitionRate = 20;

// The battle's notices, in GBK: no formation place, defeat, victory.
constexpr const char* kNoFormationText = "\xCE\xDE\xB7\xA8\xD7\xE9\xB3\xC9\xB6\xD3\xC1\xD0!";
constexpr const char* kDefeatText = "\xD5\xBD\xB6\xB7\xCA\xA7\xB0\xDC";
constexpr const char* kVictoryText = "\xD5\xBD\xB6\xB7\xCA\xA4\xC0\xFB";
constexpr std::int32_t kNoticeFrames = 120;

constexpr RECT kSpecialView = {16, 16, 528, 336};

// Yields at the game thread's yield point, so that the music fading meanwhile is fed and the
// window thread is not kept from the shared lock.
void WaitSince(std::uint32_t start, std::uint32_t ms) {
  while (host::NowMs() - start < ms) YieldToWindowThread();
}

// The same track is never faded and restarted.
void ChangeMusic(std::int32_t track, std::int32_t playing) {
  if (track == playing) return;
  const std::uint32_t start = host::NowMs();
  MusicManager.FadeOut(static_cast<std::int32_t>(kOutcomeFadeMs), true);
  WaitSince(start, kOutcomeFadeMs);
  MusicManager.Play(track, true);
}

ChipSet* LoadSheet(std::int32_t chips, std::int32_t patterns, bool prepare) {
  auto* sheet = ArenaNew<ChipSet>();
  sheet->Load(chips, patterns, prepare);
  return sheet;
}

}  // namespace

std::int32_t Battle::Run(std::int32_t battle, std::int32_t battleMusic, std::int32_t victoryMusic,
                         std::int32_t defeatMusic, std::int32_t flags,
                         const std::int32_t (&params)[10]) {
  const bool formed = Open(battle, battleMusic, params);
  return Fight(formed, battleMusic, victoryMusic, defeatMusic, flags);
}

bool Battle::Open(std::int32_t battle, std::int32_t battleMusic, const std::int32_t (&params)[10]) {
  Game& game = *Game::Instance();
  GameState& live = *game.state;
  scripts = game.scriptEngine;
  // A battle number outside the table is a data error before anything has changed.
  const BattleRecord& record = *game.GetBattleRecord(battle);

  // The seed, the frame pacing, the steering, and the state to come back to: a battle runs
  // the same way whatever ran before it.
  EffectRandomSeed = kBattleEffectSeed;
  ResetFramePacing();
  Input.steerWithoutButton = false;
  battleId = battle;
  special = battle == kSpecialBattle ? 1 : 0;
  backupState = AllocState();
  backupState->CopyFrom(live);

  // The field music fades while the battle sets up.
  const std::uint32_t musicStart = host::NowMs();
  const bool newMusic = battleMusic != live.BGMNo;
  if (newMusic) MusicManager.FadeOut(static_cast<std::int32_t>(kMusicFadeMs), true);

  // The sheets, the sounds and the effect engine.
  hudSheet = LoadSheet(kHudChips, kSheetPatterns, true);
  layerSheet = LoadSheet(kLayerChips, kLayerPatterns, true);
  markerSheet = LoadSheet(kMarkerChips, kSheetPatterns, false);
  game.ApplyTone(markerSheet, 0, -1);
  if (game.sceneKind != 1) {
    markerSheet->PremultiplyAlpha(0, markerSheet->chipCount);
    markerSheet->ConvertPixels(0, markerSheet->chipCount);
  }
  CreateSpritePool();
  ClearOverlays();
  EffectTexturePage.Init();
  ResetSe();
  effects =
      BattleTesting.effects != nullptr ? BattleTesting.effects : ArenaNew<BattleEffects>(this);
  gaugeImage = LoadGaugeImage(kGaugePicture);

  // Units, actors, view and grid.
  ReadEnemyKinds(record);
  CreateUnits(record);
  CharacterStats hero;
  live.Party.GetMemberStats(hero, 0);
  refSpeed = hero.Stat(4);
  viewX = record.words[kRecordViewX];
  viewY = record.words[kRecordViewY];
  live.SystemFlag |= kBattleRunning;
  ScrollTo(viewX, viewY);
  view[0] = viewX;
  view[1] = viewY;
  view[2] = viewX + 31;
  view[3] = viewY + 19;
  const Actor& leader = live.Actor[0];
  BuildGrid(leader.X, leader.Y, leader.Z);
  facing = leader.PtnNo & 6;

  // The HUD, and the battle music once the fade has run its time.
  hud = ArenaNew<BattleHud>();
  hud->Open(hudSheet);
  if (newMusic) {
    WaitSince(musicStart, kMusicFadeMs);
    MusicManager.Play(battleMusic, true);
  }

  // Entrances and formation.
  game.RunActorScripts();
  EnemyEntry(params + 4);
  AnnounceEnemies();
  const bool formed = FormParty(params) >= 0;
  if (!formed) ShowMessage(kNoFormationText, kNoticeFrames, false);

  // Members who come in without HP stand fallen from the first frame.
  for (int slot = 0; slot < Party::kSlots; ++slot) {
    BattleUnit* unit = units[slot];
    if (unit == nullptr || (unit->flags & kUnitAbsent) != 0 || unit->Hp() >= 1) continue;
    MarkFallen(slot);
    unit->RequestColour(kFallenColour, 1, -1);
    unit->SetPattern(kFallenPattern);
    unit->SetActorStatus(kFallenStatus);
    PlayMotion1(unit->actor.actor, kFallenPosture);
    StopMotion(unit->actor.actor, 0);
  }
  for (std::int32_t slot = 0; slot < kPartyCommandKinds; ++slot) {
    if (units[slot] != nullptr) hud->ShowCommand(slot, units[slot]->command.kind);
  }
  return formed;
}

std::int32_t Battle::Fight(bool formed, std::int32_t battleMusic, std::int32_t victoryMusic,
                           std::int32_t defeatMusic, std::int32_t flags) {
  Game& game = *Game::Instance();
  GameState& live = *game.state;

  // The turns, then what the enemies were worth.
  std::int32_t result = 0;
  if (formed) {
    TickColourRequests();
    result = RunTurns();
    // A deferred effect may have lit the scene from the turn loop after the last action ended;
    // its still picture lies in the battle's memory, which the caller gives back.
    if (effects != nullptr) effects->EndSpotlight();
  }
  std::int32_t experience = 0;
  for (std::int32_t slot = FirstSlot(kEnemySide); slot < kBattleSlots; ++slot) {
    if (units[slot] != nullptr) experience += units[slot]->stats.Status().EXP;
  }

  // Defeat leads to the game over; only the field's actor table comes back, since the
  // caller gives the battle's memory back at once.
  if (result == 2) {
    ChangeMusic(defeatMusic, battleMusic);
    ShowMessage(kDefeatText, 0, true);
    RestoreActorTable();
    return 2;
  }

  // A victory without experience to share shows nothing.
  if (result == 1) {
    ChangeMusic(victoryMusic, battleMusic);
    if (experience > 0) {
      ShowMessage(kVictoryText, 0, true);
      ShowResults();
    }
  }

  // Leaving: a script that takes the screen over gets the music faded and, over a blank field,
  // a pause, unless it asked for neither; otherwise the battle's view goes out.
  if ((flags & kLeaveScreen) != 0) {
    if ((flags & kLeaveQuietly) == 0) {
      MusicManager.FadeOut(static_cast<std::int32_t>(kMusicFadeMs), true);
      if ((live.SystemFlag & kFieldHidden) != 0) SleepOutsideSharedLock(kEndPauseMs);
    }
  } else {
    game.TransitionOut(kTransitionKind, 0, kEndTransitionRate, -1);
  }

  // What the battle keeps, and the field's actors.
  RestoreGameState();
  RestoreActorTable();

  // The field comes back with its music.
  if ((flags & kLeaveScreen) == 0) {
    const bool faded = MusicManager.CurrentTrack() != live.BGMNo;
    if (faded) MusicManager.FadeOut(static_cast<std::int32_t>(kMusicFadeMs), true);
    game.TransitionIn(kTransitionKind, 1, kEndTransitionRate, -1, 1);
    if (faded) MusicManager.Play(live.BGMNo, true);
  }

  // A clean screen for the field; the special battle ends on a white view.
  game.ClearScreen(false);
  if (special != 0) ScreenTable.FillScreen(ScreenHandles.back, 0xFFFF, &kSpecialView);
  AddSyncRect(&kWholeScreen);
  return result;
}

std::int32_t Battle::RunTurns() {
  RunStartActions();
  std::int32_t frames = 0;
  for (;;) {
    if (BattleTesting.onTurnFrame != nullptr) BattleTesting.onTurnFrame(BattleTesting.context);
    std::int32_t result = CheckOutcome();
    if (result != 0) return result;
    // A test that bounds the turn loop gives no commands: its manual members stand.
    if (BattleTesting.maxTurnFrames == 0) {
      result = CommandInput();
      if (result != 0) return result;
    }
    if (effects != nullptr) effects->TickDeferred();
    AITiming();
    ExecuteReady();
    MoveUnits();
    TickColourRequests();
    CountDownAT();
    FrameUpdate(true);
    TickUnitFrames();
    FramePresent(2);
    if (BattleTesting.maxTurnFrames > 0 && ++frames >= BattleTesting.maxTurnFrames) return 3;
  }
}
