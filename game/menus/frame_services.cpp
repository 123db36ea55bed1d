/*
 * Turns the steps of a modal loop into calls on the Game object, its script engine, scene and
 * state. No state is kept here: the methods fetch Game::Instance() afresh, apart from Yield, which
 * goes to the window thread. BeginFrame polls the input last, so the steps after it work with that
 * frame's input.
 */
#include "game/menus/frame_services.h"

#include "game/core/data/settings.h"
#include "game/core/input/input_state.h"
#include "game/core/program/game_thread.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/script/script_engine.h"

void GameFrameServices::BeginFrame() {
  Game& game = *Game::Instance();
  game.AdvanceFrameA();
  game.AdvanceFrameB();
  game.RestoreSurfaces();
  game.UpdatePointer();
  Input.Poll();
}

void GameFrameServices::RunWorldScripts() {
  Game& game = *Game::Instance();
  // Without a script engine the actor scripts still run.
  if (game.scriptEngine != nullptr) game.scriptEngine->RunEventScript();
  game.RunActorScripts();
}

void GameFrameServices::AdvanceWorld() {
  Game& game = *Game::Instance();
  game.AdvanceClock();
  game.UpdateActors();
  if (game.scene != nullptr) game.scene->AnimateChips();
}

void GameFrameServices::IdleScene() {
  Game& game = *Game::Instance();
  game.IdleScene();
  game.PointerCursor();
}

void GameFrameServices::DrawScene() {
  Game& game = *Game::Instance();
  if ((game.state->SystemFlag & kFieldHidden) == 0) game.DrawFrame(0, 0x82);
}

bool GameFrameServices::Present() {
  return Game::Instance()->Present(static_cast<std::uint32_t>(Settings.FrameStep()),
                                   Settings.frame.sync);
}

void GameFrameServices::Yield() { YieldToWindowThread(); }
