/*
 * Saves, loads and deletes slot files, and leaves the game, from one page of the camp menu. The
 * window's own cursor picks one of four modes, Decide makes it current, and SetMode shows the
 * children that mode uses. The tab strip, slot list and end list report to OnMessage, which turns
 * their messages into page changes, file work or a cancel. While inactive is set no mode counts as
 * chosen, and the slot list shows only its prompt. A FileException from writing or loading a save
 * ends that command with a notice.
 */
#include "game/menus/save/save_load_menu.h"

#include <algorithm>
#include <cstring>

#include "game/core/audio/music.h"
#include "game/core/base/arena.h"
#include "game/core/base/exceptions.h"
#include "game/core/data/settings.h"
#include "game/core/program/game_thread.h"
#include "game/core/save/file_error_text.h"
#include "game/core/save/save_file.h"
#include "game/core/save/save_name.h"
#include "game/core/state/game_state.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/game.h"
#include "game/core/world/running_game.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/camp/page_tab_strip.h"
#include "game/menus/camp_menu_request.h"
#include "game/menus/list_window.h"
#include "game/menus/notice_window.h"
#include "game/menus/save/save_slot_window.h"
#include "game/menus/save/save_texts.h"

namespace {

constexpr std::int32_t kSaveLoadBasePicture = 4116;
constexpr std::int32_t kSaveLoadHighlightPicture = 4117;
constexpr std::int32_t kEndRowHeight = 20;
constexpr std::int32_t kEndRows = 2;
constexpr std::int32_t kSilentChannel = -1;

// Relative to the client's top-left.
constexpr RECT kModeRects[SaveLoadMenu::kModes] = {
    {48, 0, 90, 22}, {106, 0, 153, 22}, {168, 0, 218, 22}, {108, 22, 147, 43}};

// Where each move goes from each mode: save, load, delete on the upper line, end below.
constexpr std::int32_t kLeftOf[SaveLoadMenu::kModes] = {2, 0, 1, 0};
// Right from delete (2) wraps to save (0); from end (3), right gives delete and left gives save.
constexpr std::int32_t kRightOf[SaveLoadMenu::kModes] = {1, 2, 0, 2};
// One table serves both directions because there are only two lines: the upper modes go to end
// (3), and end goes to load (1).
constexpr std::int32_t kUpDownOf[SaveLoadMenu::kModes] = {3, 3, 3, 1};

void ShowFileError(const FileException& e) {
  ShowNotice(FileErrorDisplayText(e.code).c_str(), false, 0, 0);
}

// Gives null for a row outside the end list; the draw and width messages then draw nothing and
// answer 0.
const char* EndCommandText(std::int32_t row) {
  return row >= 0 && row < kEndRows ? kEndCommandTexts[row] : nullptr;
}

}  // namespace

std::int32_t SaveLoadMenu::To(std::int32_t slot, std::int32_t message, std::intptr_t param) {
  // A child that could not be made is slot -1, which would broadcast.
  if (slot < 0) return 0;
  return WindowManager::Instance()->SendMessage(Slot(), slot, message, param);
}

void SaveLoadMenu::Layout() {
  client = kRect;
  outer = kRect;
}

// Turns a mode's offsets into layer coordinates: with the client at 224, 32, row 0 spans 272 to
// 314 across and 32 to 54 down.
bool SaveLoadMenu::RowRect(RECT* out, std::int32_t row) {
  if (row < 0 || row >= kModes) return false;
  const RECT& r = kModeRects[row];
  *out =
      RECT{client.left + r.left, client.top + r.top, client.left + r.right, client.top + r.bottom};
  return true;
}

// Must run before the tab strip is made, because Open hands tabPicture to its constructor.
void SaveLoadMenu::SetPictures(std::int32_t baseId, std::int32_t highlightId) {
  CampMenuBase::SetPictures(baseId, highlightId);
  tabPicture = ArenaNew<Bitmap>();
  tabPicture->Load(kTabPicture, true);
}

// Switches the slot's active flag and the list's rowsShown together, so that a list showing only
// its prompt takes no part as an active window. Does nothing when the list was not made.
void SaveLoadMenu::SetSlotListActive(bool active) {
  WindowManager& manager = *WindowManager::Instance();
  if (!manager.IsAllocated(slotList)) return;
  manager.slots[slotList].active = active ? 1 : 0;
  static_cast<SaveSlotWindow*>(manager.WindowAt(slotList))->rowsShown = active;
  manager.MarkDirty(slotList);
}

void SaveLoadMenu::Open() {
  direct = CampMenuStartPage >= 0;
  inactive = !direct;
  // A start page past the last mode is pulled into range, so 7 opens the end mode (3).
  mode = direct ? std::clamp(CampMenuStartPage, 0, kModes - 1) : kSaveMode;
  page = SlotPage(Settings.SaveNumber);
  CampMenuBase::Open();
  SetPictures(kSaveLoadBasePicture, kSaveLoadHighlightPicture);
  // From the page's top, the tabs start at 64 and the slot list at 96, its 160 pixels reaching the
  // 256-pixel bottom. The end list covers 64 to 192 in the same place, so SetMode shows it only
  // when the other two are hidden.
  const auto [l, t, r, b] = client;
  if (auto* strip = NewWindow<PageTabStrip>(Slot(), page, l, t + 64, tabPicture)) {
    OpenWindow(strip);
    tabs = strip->Slot();
  }
  // The second remainder keeps the row in 0 to 7 for a negative number too: -1 gives (-1 + 8) % 8
  // = 7.
  const std::int32_t row = (Settings.SaveNumber % kSlotsPerPage + kSlotsPerPage) % kSlotsPerPage;
  if (auto* list = NewWindow<SaveSlotWindow>(Slot(), page, row, l, t + 96)) {
    OpenWindow(list);
    slotList = list->Slot();
    SetSlotListActive(!inactive);
  }
  if (auto* list = NewWindow<ListWindow>(Slot(), 0, RECT{l, t + 64, r, b - 64}, false, true,
                                         kEndRowHeight)) {
    OpenWindow(list);
    list->Update();
    endList = list->Slot();
  }
  SetMode(mode, false);
  if (Visible() && direct) FocusModeList();
}

void SaveLoadMenu::Close() {
  for (std::int32_t* child : {&endList, &slotList, &tabs}) {
    To(*child, kMsgClose, 0);
    *child = -1;
  }
  CampMenuBase::Close();
}

// Shows the children for the mode. While inactive the slot list is shown whatever the mode is,
// since it carries the prompt, and the other two stay hidden.
void SaveLoadMenu::SetMode(std::int32_t m, bool focus) {
  WindowManager& manager = *WindowManager::Instance();
  mode = m;
  manager.Show(tabs, m != kEndMode && !inactive);
  manager.Show(slotList, m != kEndMode || inactive);
  manager.Show(endList, m == kEndMode && !inactive);
  if (focus) {
    const std::int32_t list = m == kEndMode ? endList : slotList;
    if (list >= 0) manager.SetFocus(list);
  }
}

void SaveLoadMenu::FocusModeList() {
  WindowManager& manager = *WindowManager::Instance();
  const std::int32_t list = mode == kEndMode ? endList : slotList;
  auto* window = static_cast<ListWidget*>(manager.WindowAt(list));
  if (window == nullptr) return;
  window->MovePointerToCursor(kGlideMs);
  manager.SetFocus(list);
}

// Hiding also sets inactive, so when the page is shown again the player has to choose a mode
// before the rows appear.
void SaveLoadMenu::OnShow(bool visible) {
  WindowManager& manager = *WindowManager::Instance();
  if (visible) {
    SetSlotListActive(!inactive);
    SetMode(mode, false);
    return;
  }
  for (const std::int32_t child : {tabs, slotList, endList}) manager.Show(child, false);
  inactive = true;
}

void SaveLoadMenu::OnFocus(bool gained) {
  CampMenuBase::OnFocus(gained);
  // The cursor may have moved to a mode that was never decided on; regaining the focus puts it
  // back on the current one.
  if (gained) cursor = mode;
}

void SaveLoadMenu::MoveTo(std::int32_t row) {
  // A direct request locks the mode.
  if (direct || cursor < 0 || cursor >= kModes) return;
  const std::int32_t before = cursor;
  cursor = row;
  if (cursor != before) PlayCursorSound();
}

// The table is indexed before MoveTo can reject a cursor outside the modes, so the index has to be
// clamped here.
void SaveLoadMenu::MoveLeft() { MoveTo(kLeftOf[std::clamp(cursor, 0, kModes - 1)]); }
void SaveLoadMenu::MoveRight() { MoveTo(kRightOf[std::clamp(cursor, 0, kModes - 1)]); }
void SaveLoadMenu::MoveUp() { MoveTo(kUpDownOf[std::clamp(cursor, 0, kModes - 1)]); }
void SaveLoadMenu::MoveDown() { MoveTo(kUpDownOf[std::clamp(cursor, 0, kModes - 1)]); }

void SaveLoadMenu::PageUp() { StepPage(-1); }

void SaveLoadMenu::PageDown() { StepPage(1); }

void SaveLoadMenu::StepPage(std::int32_t direction) {
  if (inactive) return;
  // The end list has one page: it only takes the focus.
  if (mode != kEndMode) SetPage((page - 1 + direction + kSlotPages) % kSlotPages + 1);
  FocusModeList();
}

void SaveLoadMenu::Decide(bool byKey) {
  // Must be worked out before inactive is cleared. A click on the mode already in use changes
  // nothing, while a key always goes on, since SetMode must then move the focus into the list.
  const bool changeMode = inactive || cursor != mode || byKey;
  inactive = false;
  SetSlotListActive(true);
  if (!changeMode) return;
  PlayPickSound();
  SetMode(cursor, byKey);
  WindowManager::Instance()->MarkDirty(Slot());
}

void SaveLoadMenu::Cancel(bool byKey) {
  // Opened straight from the status panel: there is no camp menu row to go back to.
  CampMenuBase::Cancel(byKey && !direct);
}

// A key steps back from the list to the mode row, keeping the menu open. A pointer cancel, or any
// cancel in a direct request, goes to the base class instead.
void SaveLoadMenu::CancelFromChild(bool byKey) {
  if (!byKey || direct) {
    CampMenuBase::Cancel(false);
    return;
  }
  WindowManager::Instance()->SetFocus(Slot());
  cursor = mode;
  PlayCancelSound();
}

// The sound marks a real change only, but the messages go out regardless, so choosing the current
// page again rereads its files.
void SaveLoadMenu::SetPage(std::int32_t p) {
  if (p != page) PlayPickSound();
  page = p;
  To(slotList, kSlotListSetPage, p);
  To(tabs, kTabStripSetPage, p);
}

// The row lies in the slot list's own array, which a reread overwrites; the file methods therefore
// take the slot number by value.
void SaveLoadMenu::ChooseSlot(const SaveSlotRow& row) {
  switch (mode) {
    case kSaveMode:
      // Saving over a slot asks nothing.
      PlayDecideSound();
      SaveToSlot(row.slot);
      return;
    case kLoadMode:
    case kDeleteMode:
      if (!row.exists || row.error) {
        PlayBuzzerSound();
        return;
      }
      PlayDecideSound();
      if (mode == kLoadMode) {
        LoadFromSlot(row.slot);
      } else {
        DeleteSlot(row.slot);
      }
      return;
    default:
      return;
  }
}

// The write comes first: if it throws, SaveNumber and the copies in slots 0 and 1 stay as they
// were.
void SaveLoadMenu::SaveToSlot(std::int32_t s) {
  const GameState* state = LiveState();
  if (state == nullptr) return;
  try {
    WriteSaveFile(s, *state);
  } catch (const FileException& e) {
    ShowFileError(e);
    return;
  }
  Settings.SaveNumber = s;
  WriteSettings();
  CopySaveFile(0, s);
  CopySaveFile(1, s);
  WindowManager::Instance()->PostMessage(Slot(), slotList, kSlotListReread, 0);
}

void SaveLoadMenu::LoadFromSlot(std::int32_t s) {
  // A trial load first: only a file that loads whole may become the continue slot, since a
  // damaged body would otherwise replace the last good game.
  GameState* trial = AllocTempState();
  try {
    LoadSaveFile(*trial, s);
  } catch (const FileException& e) {
    // The trial state is freed on both paths; here it goes before the notice, which waits on the
    // player.
    FreeTempState(trial);
    ShowFileError(e);
    return;
  }
  FreeTempState(trial);
  CopySaveFile(1, s);
  Settings.SaveNumber = s;
  WriteSettings();
  // The trial copy is already gone and this method leaves the live state untouched; the load
  // itself is asked for by broadcast, after slot 1 and the settings are in place.
  WindowManager::Instance()->SendMessage(Slot(), -1, kCampLoadSlot, 0);
}

// Leaves Settings.SaveNumber alone even when it names the deleted slot; the reread then shows that
// row as empty.
void SaveLoadMenu::DeleteSlot(std::int32_t s) {
  DeleteSaveFile(s);
  WindowManager::Instance()->PostMessage(Slot(), slotList, kSlotListReread, 0);
}

// Writes the running game to slot 1 and drops slot 0 only after that succeeded. If the write fails
// the notice is shown and the game goes on.
void SaveLoadMenu::ReturnToTitle() {
  const GameState* state = LiveState();
  if (state == nullptr) return;
  try {
    WriteSaveFile(1, *state);
  } catch (const FileException& e) {
    ShowFileError(e);
    return;
  }
  DeleteSaveFile(0);
  WindowManager::Instance()->SendMessage(Slot(), -1, kCampReturnToTitle, 0);
}

void SaveLoadMenu::EndGame() {
  const GameState* state = LiveState();
  if (state == nullptr) return;
  try {
    WriteSaveFile(1, *state);
  } catch (const FileException& e) {
    ShowFileError(e);
    return;
  }
  DeleteSaveFile(0);
  // Does not return, so nothing placed after it would run.
  QuitProgram();
}

// Deletes slot 0 itself as well, so a caller that does not come through EndGame also leaves no
// resume slot.
void SaveLoadMenu::QuitProgram() {
  Game& game = *Game::Instance();
  DeleteSaveFile(0);
  game.SaveAmbientSe(true);
  for (int ch = 0; ch < 4; ++ch) {
    game.state->SE[ch] = kSilentChannel;
    game.state->SEVolume[ch] = kUnityVolume;
  }
  MusicManager.FadeOut(kMusicFadeMs, true);
  game.FadeScreen(nullptr, 0, 0);
  ExitGameThread(&game, 0);
}

std::int32_t SaveLoadMenu::OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) {
  switch (message) {
    case kMsgDrawRow: {
      const auto* p = reinterpret_cast<const DrawRowParam*>(param);
      if (const char* text = EndCommandText(p->row)) DrawText(p->surface, p->x, p->y, 0, text);
      return 0;
    }
    case kMsgRowCount:
      return kEndRows;
    case kMsgRowWidth: {
      const char* text = EndCommandText(static_cast<std::int32_t>(param));
      // Counts 8 pixels a byte, and a GBK character here takes two bytes: the 8-byte first text is
      // 64 pixels wide, the 12-byte second one 96.
      return text != nullptr ? 8 * static_cast<std::int32_t>(std::strlen(text)) : 0;
    }
    case kMsgDecide: {
      const auto* p = reinterpret_cast<const DecideParam*>(param);
      PlayDecideSound();
      // The row numbers follow the order of kEndCommandTexts, so reordering the texts means
      // changing these tests too.
      if (p->row == 0) {
        EndGame();
      } else if (p->row == 1) {
        ReturnToTitle();
      }
      return 0;
    }
    case kMsgCancel:
      // The end list reports its cancel through a DecideParam, whereas the slot list sends the key
      // flag as the plain parameter.
      CancelFromChild(reinterpret_cast<const DecideParam*>(param)->byKey != 0);
      return 0;
    case kSlotListPreviousPage:
      SetPage(page <= 1 ? kSlotPages : page - 1);
      return 0;
    case kSlotListNextPage:
      SetPage(page >= kSlotPages ? 1 : page + 1);
      return 0;
    case kTabStripChosen:
      SetPage(std::clamp(static_cast<std::int32_t>(param), 1, kSlotPages));
      return 0;
    case kSlotListChosen:
      ChooseSlot(*reinterpret_cast<const SaveSlotRow*>(param));
      return 0;
    case kSlotListCancel:
      CancelFromChild(param != 0);
      return 0;
    case kTabStripCancelByKey:
    case kTabStripCancelByPointer:
      CancelFromChild(message == kTabStripCancelByKey);
      return 0;
    default:
      return CampMenuBase::OnMessage(from, message, param);
  }
}
