// The battle's frame: its logic step, its drawn step, and the waits built from them.
#include "game/battle/control/battle.h"
#include "game/battle/hud/battle_gauge.h"
#include "game/battle/hud/battle_hud.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/constants.h"
#include "game/core/data/settings.h"
#include "game/core/graphics/graphics_hooks.h"
#include "game/core/input/input_state.h"
#include "game/core/input/key_mask.h"
#include "game/core/program/game_thread.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/menus/notice_window.h"
#include "game/menus/system_sounds.h"
#include "game/menus/window_manager.h"

namespace {

// SystemFlag bit 2: the field is not drawn.
// The battle's pointer image when nothing else asked for one this frame: the ring and the
// selectors set their own before they present, and the input poll clears it for the next.
constexpr std::int32_t kBattlePointer = 24;
// The field frame's own draw value and mask.
constexpr std::int32_t kFieldDrawValue = 0;
constexpr std::int32_t kFieldDrawMask = 0x82;
// Decide, cancel and the right button as the battle reads them.
constexpr KeyMask kMessageDismiss = KeyBits({38, 39, 40});
constexpr std::int32_t kMessageCloseSound = 0x7004;
constexpr std::int32_t kScrollSpeed = 4;
constexpr std::int32_t kCellPixels = 16;

// Whether the next FramePresent draws; a frame that fell behind, or a half-rate call, clears
// it for one call.
bool drawNextFrame = true;

}  // namespace

void Battle::TickColourRequests() {
  const GraphicsHooks* hooks = CurrentGraphicsHooks();
  const std::uint32_t frameA = hooks != nullptr ? hooks->FrameCounterA() : 0;
  const bool wholeFrame = (frameA & 0xFF) == 0;
  for (BattleUnit* unit : units) {
    if (unit == nullptr || (unit->flags & kUnitAbsent) != 0) continue;
    std::int32_t* tail = unit->actor.tail;
    if (tail[BattleActor::kColourFrames] == 0) {
      tail[BattleActor::kColourPriority] = -1;
      unit->actor.actor.Color = 0;
      continue;
    }
    unit->actor.actor.Color = tail[BattleActor::kColour];
    if (tail[BattleActor::kColourFrames] > 0 && wholeFrame) --tail[BattleActor::kColourFrames];
  }
}

void Battle::TickUnitFrames() {
  for (BattleUnit* unit : units) {
    if (unit != nullptr && (unit->flags & kUnitAbsent) == 0) unit->SyncParts();
  }
}

void Battle::FrameUpdate(bool advanceClock) {
  Game& game = *Game::Instance();
  // Every actor's script threads, the units' and markers' motions among them.
  game.RunActorScripts();
  game.AdvanceFrameA();
  if (game.frameCounterBFreeze == 0) game.AdvanceFrameB();
  if (advanceClock) game.AdvanceClock();
  TickPools();
  game.UpdateActors();
  for (BattleUnit* unit : units) {
    if (unit == nullptr || (unit->flags & kUnitAbsent) != 0) continue;
    if (unit->gauge != nullptr) unit->gauge->Update();
    if (unit->atGauge != nullptr) unit->atGauge->Update();
  }
  if (game.scene != nullptr) game.scene->AnimateChips();
}

void Battle::ResetFramePacing() { drawNextFrame = true; }

void Battle::FramePresent(std::int32_t step) {
  Game& game = *Game::Instance();
  game.windowManager->Tick();
  game.IdleScene();
  if (hud != nullptr) hud->Tick();
  if (Input.cursorId < 0) Input.SetCursor(kBattlePointer);
  if (drawNextFrame) {
    game.UpdateCamera(0);
    if ((game.state->SystemFlag & kFieldHidden) == 0)
      game.DrawFrame(kFieldDrawValue, kFieldDrawMask);
    game.windowManager->DrawWindows();
    if (drawNextFrame) {
      const auto budget =
          static_cast<std::uint32_t>(step * kClockUnitsPerFrame / Settings.frame.divisor);
      drawNextFrame = game.Present(budget, Settings.frame.sync);
    }
    // Half rate: the logic runs every call, the drawing every other one.
    if (step > 1) drawNextFrame = false;
  } else {
    drawNextFrame = true;
  }
  YieldToWindowThread();
  game.RestoreSurfaces();
  game.UpdatePointer();
  Input.Poll();
}

void Battle::ShowMessage(const char* text, std::int32_t ticks, bool closeSound) {
  if (text == nullptr) return;
  Game& game = *Game::Instance();
  NoticeWindow* notice = NewWindow<NoticeWindow>(text, false, -1, -1);
  if (notice != nullptr) OpenWindow(notice);
  const std::uint32_t start = game.frameCounterA;
  for (;;) {
    game.AdvanceFrameA();
    game.AdvanceFrameB();
    FramePresent(2);
    if ((Input.pressed & kMessageDismiss) != 0) break;
    if (ticks > 0 && FramesSince(game.frameCounterA, start) >= static_cast<std::uint32_t>(ticks)) {
      break;
    }
  }
  if (notice != nullptr) CloseWindow(notice);
  if (closeSound) PlaySystemSound(kMessageCloseSound);
}

void Battle::ScrollTo(std::int32_t cellX, std::int32_t cellY) {
  Map* map = Game::Instance()->scene;
  if (map == nullptr) return;
  map->ScrollTo(cellX * kCellPixels, cellY * kCellPixels, kScrollSpeed);
  while (map->IsScrolling()) {
    FrameUpdate(true);
    FramePresent(1);
  }
}
