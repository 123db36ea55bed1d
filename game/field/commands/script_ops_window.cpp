// Commands that talk to the player: choice windows and notices, the status panel's message
// line, and the shop with its event queue.

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "game/core/audio/sound_mixer.h"
#include "game/core/input/input_state.h"
#include "game/core/state/game_state.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/game.h"
#include "game/field/commands/script_ops.h"
#include "game/field/commands/shop_event_queue.h"
#include "game/field/script/script_cursor.h"
#include "game/field/script/script_engine.h"
#include "game/field/script/script_game.h"
#include "game/menus/notice_window.h"
#include "game/menus/script_choice_window.h"
#include "game/menus/status_panel.h"
#include "game/menus/window_manager.h"

namespace {

// Bits 4 to 7, 19, 20, 24 and 25, none of them shared with kWaitKeyDecide. OpOpenShop suppresses
// the whole set, whether or not the keys are held.
constexpr KeyMask kShopKeys = 0x031800F0;
// Either bit alone ends the wait in OpPanelWaitKey, which tests the mask against keys pressed, not
// keys held.
constexpr KeyMask kWaitKeyDecide = (KeyMask{1} << 18) | (KeyMask{1} << 26);
constexpr std::int32_t kWaitKeySound = 0x7004;
constexpr std::uint16_t kGoodsEnd = 0xFFFF;

// Reads x, y, columns, lines and the cancel value, then row texts up to an empty one that ends the
// list. The reads must keep this order, as each takes the next operand of the script code. The
// command does not wait for the player's choice; OpWaitWindows does that.
std::uint8_t OpChoiceWindow(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  ChoicePlacement where;
  where.x = cursor.U16();
  where.y = cursor.U16();
  where.columns = cursor.U16();
  where.lines = cursor.U16();
  const std::int16_t cancel = cursor.S16();
  // The rows stay in the script code, which outlives the window.
  const char* rows[ScriptChoiceWindow::kMaxRows] = {};
  int rowCount = 0;
  for (;;) {
    const std::string_view text = cursor.Text();
    // Tested before the empty check, so that a failed read is not taken for the end of the list.
    if (engine.Faulted()) return 0;
    if (text.empty()) break;
    // Rows beyond kMaxRows are read and dropped: the loop must still reach the empty text, or Next
    // would leave the script among the operands.
    if (rowCount < ScriptChoiceWindow::kMaxRows) rows[rowCount++] = text.data();
  }
  // Keys already down when the window opens must not act on it.
  Input.SuppressKeys(Input.held);
  // Without a free slot nothing opens and the script goes on past its texts.
  ScriptChoiceWindow* window =
      WindowManager::Instance() != nullptr ? NewWindow<ScriptChoiceWindow>(cancel, where) : nullptr;
  if (window != nullptr) {
    for (int i = 0; i < rowCount; ++i) window->AddItem(rows[i]);
    OpenWindow(window, -1);
  }
  cursor.Next();
  return 0;
}

// Counts every open window of the manager, not just a choice window. Returning 1 without Next
// leaves the script at this command, so the test runs again on the thread's next turn. Without a
// manager the script goes straight on.
std::uint8_t OpWaitWindows(ScriptEngine& engine, ScriptThread& thread) {
  const WindowManager* manager = WindowManager::Instance();
  if (manager != nullptr && manager->OpenWindowCount() > 0) return 1;
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpPanelBeginMessage(ScriptEngine& engine, ScriptThread& thread) {
  StatusPanel* panel = Panel(engine);
  // Another message still shows: wait for its end.
  if (panel != nullptr && !panel->BeginMessage()) return 1;
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpPanelEndMessage(ScriptEngine& engine, ScriptThread& thread) {
  if (StatusPanel* panel = Panel(engine)) panel->EndMessage();
  const Game* game = engine.GameObject();
  // The end is kept as a frame count, or 0 when there is no game object to count frames.
  engine.messageEndTime = game != nullptr ? static_cast<std::int32_t>(game->frameCounterA) : 0;
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpPanelSetMessage(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::string_view text = cursor.Text();
  if (engine.Faulted()) return 0;
  // Only the pointer is passed and the length is lost, so the text relies on its terminator in the
  // script code.
  if (StatusPanel* panel = Panel(engine)) panel->SetMessage(text.data());
  cursor.Next();
  return 0;
}

std::uint8_t OpPanelResetWriter(ScriptEngine& engine, ScriptThread& thread) {
  if (StatusPanel* panel = Panel(engine)) panel->ResetMessageWriter();
  ScriptCursor(engine, thread).Next();
  return 0;
}

// Three outcomes, tested in this order: while the text is unfinished, a key press counts for
// nothing; once it is done, a decide key plays the sound and moves the script on; otherwise the
// mark is drawn for this turn. Without a panel the command still waits for the key.
std::uint8_t OpPanelWaitKey(ScriptEngine& engine, ScriptThread& thread) {
  StatusPanel* panel = Panel(engine);
  if (panel != nullptr && !panel->IsMessageDone()) return 1;
  if ((Input.pressed & kWaitKeyDecide) != 0) {
    // The key that ends the wait does nothing else this frame.
    Input.SuppressKeys(Input.pressed & ~kWaitKeyDecide);
    Mixer.Play(kWaitKeySound, false);
    ScriptCursor(engine, thread).Next();
    // Next has run, yet the turn ends here, so the same press is not seen at once by a second wait
    // that follows.
    return 1;
  }
  if (panel != nullptr) panel->DrawMoreMark();
  return 1;
}

// A missing panel counts as finished, so the script cannot hang here. The result is 1 even when
// the text is done, which puts the following command on a later turn.
std::uint8_t OpPanelWaitText(ScriptEngine& engine, ScriptThread& thread) {
  const StatusPanel* panel = Panel(engine);
  if (panel == nullptr || panel->IsMessageDone()) ScriptCursor(engine, thread).Next();
  return 1;
}

std::uint8_t OpPanelClearMessage(ScriptEngine& engine, ScriptThread& thread) {
  if (StatusPanel* panel = Panel(engine)) panel->ClearMessage(true);
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpPanelSetSpeaker(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::string_view text = cursor.Text();
  if (engine.Faulted()) return 0;
  // An empty text points at its terminator in the code: an empty speaker line.
  if (StatusPanel* panel = Panel(engine)) panel->SetSpeaker(text.data());
  cursor.Next();
  return 0;
}

std::uint8_t OpOpenShop(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  // Taken before the loop moves the cursor, since the shop window needs the start of the goods
  // list.
  const std::int64_t goodsAt = cursor.Position();
  // Steps over the item keys to the end mark: 5, 9, 0xFFFF takes three reads, or six bytes. The
  // test inside stops on a failed read that gave another value, the one after the loop on a failed
  // read that gave 0xFFFF.
  while (cursor.U16() != kGoodsEnd) {
    if (engine.Faulted()) return 0;
  }
  if (engine.Faulted()) return 0;
  const ScriptCodeRegion* region = engine.RegionOf(goodsAt, 2);
  Input.SuppressKeys(kShopKeys);
  ShopEventQueue& queue = ShopEvents();
  // Emptied before the window opens, so that events left from an earlier shop are not taken for
  // this one's.
  queue.Reset();
  const ShopWindowOpener opener = CurrentShopWindowOpener();
  if (opener != nullptr && region != nullptr) {
    // Turns a script position into an address: with a region starting at 1000 and goods at 1040,
    // the list begins 40 bytes into the region.
    opener(queue, region->bytes + (goodsAt - region->start));
  } else {
    // Until the shop window exists the script's wait for its events goes on.
    static bool reported = false;
    if (!reported) {
      reported = true;
      std::fputs("shop: no shop window\n", stderr);
    }
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpPopShopEvent(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t n = cursor.U16();
  if (engine.Faulted()) return 0;
  ShopEventQueue& queue = ShopEvents();
  // Pop gives 0 on an empty queue, which would look like an event of 0, so emptiness is tested
  // first. Next has not run, so the operand is read again on the next try.
  if (queue.IsEmpty()) return 1;
  const std::int32_t event = queue.Pop();
  // Work holds 256 entries: a larger index takes the event and writes nothing.
  if (n < kWorkCount) engine.State().Work[n] = event;
  if (StatusPanel* panel = Panel(engine)) panel->forcedDelay = -1;
  cursor.Next();
  return 0;
}

std::uint8_t OpNoticeText(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::string_view text = cursor.Text();
  if (engine.Faulted()) return 0;
  Input.SuppressKeys(Input.held);
  if (WindowManager::Instance() != nullptr) ShowNotice(text.data(), false, 0, -1);
  cursor.Next();
  return 0;
}

std::uint8_t OpChoiceSeriesBegin(ScriptEngine& engine, ScriptThread& thread) {
  BeginChoiceSeries();
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpChoiceSeriesEnd(ScriptEngine& engine, ScriptThread& thread) {
  EndChoiceSeries();
  ScriptCursor(engine, thread).Next();
  return 0;
}

}  // namespace

// Script code reaches the commands above by these numbers, so changing one makes existing scripts
// run a different command.
void RegisterWindowOps(ScriptOpTable& table) {
  table.Set(30, &OpChoiceWindow);
  table.Set(31, &OpWaitWindows);
  table.Set(66, &OpPanelBeginMessage);
  table.Set(67, &OpPanelEndMessage);
  table.Set(68, &OpPanelSetMessage);
  table.Set(69, &OpPanelResetWriter);
  table.Set(70, &OpPanelWaitKey);
  table.Set(71, &OpPanelWaitText);
  table.Set(72, &OpPanelClearMessage);
  table.Set(73, &OpPanelSetSpeaker);
  table.Set(106, &OpOpenShop);
  table.Set(107, &OpPopShopEvent);
  table.Set(116, &OpNoticeText);
  table.Set(138, &OpChoiceSeriesBegin);
  table.Set(139, &OpChoiceSeriesEnd);
}
