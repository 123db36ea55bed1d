/*
 * Shows a script's choice as a framed list and leaves the chosen row in the game state's
 * MenuSelect. The window owns the texts' pointers and the placement, while a child ListWindow
 * handles the cursor and asks for rows through OnMessage. Open and Close pair up on the modal
 * count, the cursor level and the mouse clip. Between BeginChoiceSeries and EndChoiceSeries,
 * consecutive windows share one saved pointer position, so the pointer goes back only once.
 */
#include "game/menus/script_choice_window.h"

#include "game/core/input/input_state.h"
#include "game/core/text/text_writer.h"
#include "game/core/world/game.h"
#include "game/menus/list_window.h"
#include "game/menus/menu_metrics.h"
#include "game/menus/system_sounds.h"
#include "game/menus/window_manager.h"
#include "game/menus/window_messages.h"

// -1 means no series, 0 a series with no window opened yet, and 1 or more the number of windows
// opened in it.
std::int32_t ChoiceSeriesCounter = -1;
POINT ChoiceSavedPointer{};

namespace {

constexpr std::int32_t kDecideCommand = 5;
constexpr std::int32_t kClickCommand = 8;

void SetMenuSelect(std::int32_t row) {
  Game* game = Game::Instance();
  if (game != nullptr) game->state->MenuSelect = row;
}

void ChangeCursorLevel(std::int32_t delta) {
  Game* game = Game::Instance();
  if (game != nullptr) game->state->CursorDispLevel += delta;
}

}  // namespace

// Stores the pointer, not a copy, so the text must live as long as the window. Items beyond
// kMaxRows are dropped.
void ScriptChoiceWindow::AddItem(const char* text) {
  if (rowCount < kMaxRows) rows[rowCount++] = text;
}

void ScriptChoiceWindow::Layout() {
  client = area;
  outer = area;
  InflateFrame();
}

void ScriptChoiceWindow::Open() {
  WindowManager& manager = *WindowManager::Instance();
  // Outside a series, or for its first window, the sound plays and the pointer is saved; later
  // windows would otherwise save a position already moved by the list.
  if (ChoiceSeriesCounter < 1) {
    PlayDecideSound();
    ChoiceSavedPointer = Input.pointer;
  }
  if (ChoiceSeriesCounter >= 0) ++ChoiceSeriesCounter;
  const std::int64_t x = placement.x;
  const std::int64_t y = placement.y;
  // Positions count in 16 pixels and columns in 8, with 4 pixels added on each side: x 5 with 10
  // columns spans 76 to 164. The products are formed in 64 bits so that large script values cannot
  // overflow before the cast.
  area = RECT{static_cast<std::int32_t>(16 * x - 4), static_cast<std::int32_t>(16 * y),
              static_cast<std::int32_t>(16 * x + 8 * std::int64_t{placement.columns} + 4),
              static_cast<std::int32_t>(16 * y + kRowHeight * std::int64_t{placement.lines})};
  ChangeCursorLevel(1);
  FramedWindow::Open();
  ++manager.modalCount;
  ListWindow* list = NewWindow<ListWindow>(Slot(), 0, client, false, false, kRowHeight);
  if (list == nullptr) {
    // Without its list nothing can be chosen: the choice ends as a cancel would.
    SetMenuSelect(cancelRow >= 0 ? cancelRow : 0);
    CloseWindow(this);
    return;
  }
  OpenWindow(list, -1);
  list->Update();
  list->MovePointerToCursor(kGlideMs);
  listSlot = list->Slot();
  list->ClipMouse();
  manager.SetFocus(listSlot);
}

void ScriptChoiceWindow::Close() {
  WindowManager& manager = *WindowManager::Instance();
  // Open has raised the counter to at least 1 inside a series, so there the pointer waits for
  // EndChoiceSeries.
  if (ChoiceSeriesCounter < 1) Input.MovePointer(ChoiceSavedPointer, kGlideMs);
  Input.pointerChanged = true;
  ChangeCursorLevel(-1);
  --manager.modalCount;
  // The list's mouse clip is lifted while the list still exists; the close message comes after.
  if (Window* list = manager.WindowAt(listSlot); list != nullptr) list->UnclipMouse();
  if (listSlot >= 0) manager.SendMessage(Slot(), listSlot, kMsgClose, 0);
  listSlot = -1;
}

void ScriptChoiceWindow::Tick() {
  // A window with no rows and no cancel row could never close: the decide key or a click
  // closes it as row 0.
  if (rowCount > 0 || cancelRow >= 0) return;
  const WindowManager& manager = *WindowManager::Instance();
  // Input counts only while this window's own list has the focus, so a key meant for another
  // window does not close it.
  if (listSlot < 0 || manager.focus != listSlot) return;
  const std::int32_t command = MenuCommandFromInput();
  if (command != kDecideCommand && command != kClickCommand) return;
  SetMenuSelect(0);
  PlayDecideSound();
  CloseWindow(this);
}

std::int32_t ScriptChoiceWindow::OnMessage(std::int32_t from, std::int32_t message,
                                           std::intptr_t param) {
  switch (message) {
    case kMsgDrawRow: {
      const auto* p = reinterpret_cast<const DrawRowParam*>(param);
      // Rows can be null as well as out of range, and either one draws nothing.
      if (p == nullptr || p->row < 0 || p->row >= rowCount || rows[p->row] == nullptr) return 0;
      TextWriter writer;
      writer.SetOrigin(p->x, p->y);
      writer.Draw(p->surface, rows[p->row]);
      return 0;
    }
    case kMsgRowCount:
      return rowCount;
    case kMsgDecide: {
      const auto* p = reinterpret_cast<const DecideParam*>(param);
      if (p == nullptr) return 0;
      SetMenuSelect(p->row);
      // Deciding on the cancel row gives the same MenuSelect as the cancel key, so it gets the
      // same sound.
      if (p->row == cancelRow) {
        PlayCancelSound();
      } else {
        PlayDecideSound();
      }
      CloseWindow(this);
      return 0;
    }
    case kMsgCancel:
      // With no cancel row the key is swallowed and the player must choose.
      if (cancelRow < 0) return 0;
      SetMenuSelect(cancelRow);
      PlayCancelSound();
      CloseWindow(this);
      return 0;
    default:
      return Window::OnMessage(from, message, param);
  }
}

void BeginChoiceSeries() { ChoiceSeriesCounter = 0; }

void EndChoiceSeries() {
  // Without a series in progress there is nothing to restore, so an unmatched call leaves the
  // pointer where it is.
  if (ChoiceSeriesCounter >= 0) Input.MovePointer(ChoiceSavedPointer, kGlideMs);
  ChoiceSeriesCounter = -1;
}
