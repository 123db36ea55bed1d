// Commands that leave the scene, save, start battles, and carry the leader's field logic: the
// trigger areas, the battle zones, talking to the actor in front and the per-frame field
// control with its menu key and load prompt.

#include <cstdint>
#include <string>

#include "game/battle/control/battle.h"
#include "game/core/base/arena.h"
#include "game/core/base/exceptions.h"
#include "game/core/input/input_state.h"
#include "game/core/save/save_file.h"
#include "game/core/state/game_state.h"
#include "game/core/state/pass_state.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/game.h"
#include "game/field/commands/field_triggers.h"
#include "game/field/commands/script_ops.h"
#include "game/field/script/script_cursor.h"
#include "game/field/script/script_engine.h"
#include "game/menus/select_window.h"
#include "game/menus/status_panel.h"
#include "game/menus/window_manager.h"
#include "host/clock.h"
#include "host/text.h"

namespace {

// Handlers that take control away from the running scene mostly leave a request on the Game (map
// change, title, menu, load slot), while a battle is run to its end inside its own handler. The
// trigger, battle-zone and talk commands share RunFieldCheck, which stores the check's answer in
// engine.result. FieldControl tests its inputs in a fixed order and returns at the first that
// applies. Pointer state is reset before a battle, the menu or the load prompt takes over. Where
// there is no Game, requests are dropped, except that RequestTitle then sets the flags itself.
constexpr std::int32_t kEndingKind = 16;
constexpr std::uint32_t kQuitPauseMs = 2000;
// Measured in the units of Game::frameCounterA, from which messageEndTime is subtracted in
// FieldControl.
constexpr std::uint32_t kMenuKeyGrace = 15360;
constexpr int kBattleOpWithExpression = 4;
constexpr KeyMask kMenuKeyHeld = KeyMask{1} << 28;
constexpr KeyMask kMenuKeyPressed = KeyMask{1} << 29;
constexpr KeyMask kMenuKeyReleased = KeyMask{1} << 23;
// This is the held bit 28 (0x10000000) together with the released bit 23 (0x00800000); the pressed
// bit 29 is not part of it.
constexpr KeyMask kMenuKeys = 0x10800000;
constexpr int kLoadKey = 0x44;

// "ＲＡＭロードしますか？"
constexpr char kLoadPromptText[] =
    "\x82\x71\x82\x60\x82\x6C\x83\x8D\x81\x5B\x83\x68\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";

// The glyph path draws GBK.
const char* LoadPrompt() {
  // Being static, the string is converted once, on the first call, and outlives the function, so
  // the returned pointer stays valid.
  static const std::string converted = host::FromUtf8(
      host::ToUtf8(kLoadPromptText, host::TextEncoding::kShiftJis), host::TextEncoding::kGbk);
  return converted.c_str();
}

// The field loop ends and the game goes back to the title.
void RequestTitle(ScriptEngine& engine) {
  if (Game* game = engine.GameObject()) {
    game->GoToTitle();
  } else {
    // With no Game to carry out the return, the field is hidden and the global flag raised
    // directly.
    engine.State().SystemFlag |= kFieldHidden;
    ReturnToTitle = true;
  }
}

std::uint8_t OpChangeMap(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t file = cursor.U16();
  const std::uint16_t entry = cursor.U16();
  const std::uint8_t kind = cursor.U8();
  const std::uint8_t save = cursor.U8();
  if (engine.Faulted()) return 0;
  // The save operand is a flag: 0 means no, any other byte yes. The thread is stepped even when
  // there is no Game to take the request.
  if (Game* game = engine.GameObject()) game->RequestMapChange(file, entry, kind, save != 0);
  cursor.Next();
  return 1;
}

std::uint8_t OpStartEnding(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t file = cursor.U16();
  const std::uint16_t entry = cursor.U16();
  if (engine.Faulted()) return 0;
  if (Game* game = engine.GameObject()) {
    // The ending is an ordinary map change with a fixed kind and no save, plus this flag, which is
    // set before the request is made.
    game->staffRollRequest = true;
    game->RequestMapChange(file, entry, kEndingKind, false);
  }
  cursor.Next();
  return 1;
}

std::uint8_t OpAutoSave(ScriptEngine& engine, ScriptThread& thread) {
  try {
    // Slot 0 is also the slot that the load prompt in FieldControl asks for. Only a FileException
    // is swallowed; other exceptions leave the handler.
    WriteSaveFile(0, engine.State());
  } catch (const FileException&) {
    // The automatic save is a convenience; the script goes on without it.
  }
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpQuit(ScriptEngine& engine, ScriptThread& thread) {
  // The request is in place before the pause, which then blocks this thread for two seconds.
  RequestTitle(engine);
  // The game thread keeps the shared lock while it waits, so the screen stays as it is.
  host::SleepMs(kQuitPauseMs);
  ScriptCursor(engine, thread).Next();
  return 1;
}

std::uint8_t OpStartBattle(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int16_t battle = cursor.S16();
  const std::uint16_t music = cursor.U16();
  const std::int16_t victoryMusic = cursor.S16();
  const std::uint16_t defeatMusic = cursor.U16();
  const std::uint16_t flags = cursor.U16();
  std::int32_t params[10];
  // The ten battle parameters are signed 16-bit operands, widened here because RunBattle takes
  // 32-bit values.
  for (std::int32_t& p : params) p = cursor.S16();
  if (engine.Faulted()) return 0;
  const GameState& state = engine.State();
  // Bit 15 set means "use the track kept in the game state": 0x8000 selects BattleBGMNo, while
  // 0x0012 plays track 18.
  const std::int32_t battleMusic = (music & 0x8000) != 0 ? state.BattleBGMNo : music;
  // This operand was read as signed, so a test for a negative number checks the same bit 15.
  const std::int32_t winMusic = victoryMusic < 0 ? state.WinBGMNo : victoryMusic;
  const std::int32_t loseMusic = (defeatMusic & 0x8000) != 0 ? state.LoseBGMNo : defeatMusic;

  // A request for zero bytes marks the current arena position. Releasing to it after the battle
  // gives back what was allocated in between, so nothing from the battle's arena memory may be
  // kept past that point.
  void* mark = ArenaAlloc(0);
  engine.ResetPointerState();
  // FieldControl opens the menu only while this latch is 0; clearing it keeps a key hold from
  // before the battle from counting afterwards.
  Input.menuKeyLatch = 0;
  std::int32_t outcome = 0;
  RunBattle(battle, battleMusic, winMusic, loseMusic, flags, params, outcome);
  // The script can read the outcome, which starts as 0 in case the battle does not set it.
  engine.result = outcome;
  ArenaRelease(mark);
  cursor.Next();
  // Only outcome 2 leads to the title. With any other the script goes on after the battle command.
  if (outcome != 2) return 0;
  RequestTitle(engine);
  return 1;
}

std::uint8_t OpBattleOp(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t actor = cursor.Actor();
  const std::uint8_t operation = cursor.U8();
  std::uint8_t operands[16];
  // All sixteen bytes are read whatever the operation is, because the cursor must stand behind
  // them before an expression or the next command can be read.
  for (std::uint8_t& b : operands) b = cursor.U8();
  if (engine.Faulted()) return 0;
  // Both a running battle and an installed handler are needed; either one missing takes the branch
  // that yields 0.
  if (CurrentBattle != nullptr && BattleSystem.runScriptOp != nullptr) {
    const std::int32_t value =
        BattleSystem.runScriptOp(thread, cursor, engine, actor, operation, operands);
    // The handler is given the cursor and can read on from it, so a fault may arise after the
    // first check. The result is then left untouched.
    if (engine.Faulted()) return 0;
    engine.result = value;
  } else {
    // Outside a battle the operation does nothing, but its expression is still read past.
    if (operation == kBattleOpWithExpression) cursor.Expr(0);
    // Reading past the expression can fault too, and the thread must not be stepped then.
    if (engine.Faulted()) return 0;
    engine.result = 0;
  }
  cursor.Next();
  return 0;
}

using FieldCheck = std::int32_t (*)(ScriptEngine&, Game&, std::int32_t);

// These commands have no operands, so the fault test comes after the check, the only step that
// could raise one. The check works for the actor that owns the thread.
std::uint8_t RunFieldCheck(ScriptEngine& engine, ScriptThread& thread, FieldCheck check) {
  Game* game = engine.GameObject();
  engine.result = game != nullptr ? check(engine, *game, thread.Actor) : 0;
  if (engine.Faulted()) return 0;
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpCheckTrigger(ScriptEngine& engine, ScriptThread& thread) {
  return RunFieldCheck(engine, thread, &CheckTrigger);
}

std::uint8_t OpCheckBattleZone(ScriptEngine& engine, ScriptThread& thread) {
  return RunFieldCheck(engine, thread, &CheckBattleZone);
}

std::uint8_t OpTalkToFront(ScriptEngine& engine, ScriptThread& thread) {
  return RunFieldCheck(engine, thread, &TalkToFront);
}

// 1 when the field takes no input this frame; the result stays as it was in the second after a
// panel message ended, and when the load prompt is declined.
void FieldControl(ScriptEngine& engine, Game& game) {
  // An open window takes precedence over the keys: nothing below is looked at, and the latch keeps
  // its value.
  if (game.windowManager != nullptr && game.windowManager->OpenWindowCount() > 0) {
    engine.result = 1;
    return;
  }
  // A fresh press ends the latched state, and the keys suppressed with it are the held and
  // released bits that the tests below look at.
  if (Input.menuKeyLatch != 0 && (Input.pressed & kMenuKeyPressed) != 0) {
    Input.menuKeyLatch = 0;
    Input.SuppressKeys(kMenuKeys);
  }
  if ((Input.held & kMenuKeyHeld) != 0) Input.menuKeyLatch = 1;
  if (game.statusPanel != nullptr && game.statusPanel->PollMenuButtons()) {
    engine.ResetPointerState();
    engine.result = 1;
    return;
  }
  // The menu opens on release, and not while the latch is set. The grace test subtracts as
  // unsigned, so a counter that wraps does no harm: with a message ended at 1000, a release at
  // 16000 gives 15000 and is ignored, one at 16360 gives 15360 and opens the menu.
  if (Input.menuKeyLatch == 0 && (Input.released & kMenuKeyReleased) != 0) {
    // The key that closed a message must not open the menu as well.
    if (game.frameCounterA - static_cast<std::uint32_t>(engine.messageEndTime) < kMenuKeyGrace) {
      return;
    }
    engine.ResetPointerState();
    game.menuRequest = true;
    engine.result = 1;
    return;
  }
  if ((Input.keyStates[kLoadKey] & 0x80) != 0) {
    engine.ResetPointerState();
    AskParams ask;
    ask.result = 0;
    // The accepting answer is 0, so cancelling must yield something else or it would count as a
    // yes.
    ask.cancelValue = 1;
    ask.prompt = LoadPrompt();
    ask.openSound = 0;
    ask.decideSound = 0;
    ask.cancelSound = 0;
    if (AskChoice(ask) == 0) {
      // Only the slot is noted here; the load itself is left to the Game.
      game.pendingLoadSlot = 0;
      engine.result = 1;
    }
    return;
  }
  // Reached only when no window, button or key claimed the frame.
  engine.result = 0;
}

std::uint8_t OpFieldControl(ScriptEngine& engine, ScriptThread& thread) {
  if (Game* game = engine.GameObject()) {
    FieldControl(engine, *game);
  } else {
    // Without a Game there is nothing to control, and the script gets the same answer as in a
    // frame where no input was claimed.
    engine.result = 0;
  }
  ScriptCursor(engine, thread).Next();
  return 0;
}

}  // namespace

// The field checks, field control and battle operation are registered beside the scene changes,
// each under the number scripts use for it.
void RegisterSceneOps(ScriptOpTable& table) {
  table.Set(10, &OpChangeMap);
  table.Set(11, &OpAutoSave);
  table.Set(32, &OpStartBattle);
  table.Set(81, &OpFieldControl);
  table.Set(82, &OpCheckTrigger);
  table.Set(83, &OpCheckBattleZone);
  table.Set(84, &OpTalkToFront);
  table.Set(108, &OpBattleOp);
  table.Set(135, &OpStartEnding);
  table.Set(136, &OpQuit);
}
