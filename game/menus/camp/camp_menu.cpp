/*
 * Runs the column of menu rows and the pages beside it. Opening loads the shared chip sets, builds
 * the pages from them, opens each page and shows just the one of the remembered row. Deciding
 * swaps the shown page, hands it the focus by message and writes the row back to the game state
 * for the next opening. The pages answer through OnMessage, which takes the focus back or stores a
 * result and closes the whole menu.
 */
#include "game/menus/camp/camp_menu.h"

#include "game/core/base/arena.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/characters.h"
#include "game/core/state/game_state.h"
#include "game/core/state/pass_state.h"
#include "game/core/world/game.h"
#include "game/core/world/running_game.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/camp/camp_pages.h"
#include "game/menus/camp_menu_request.h"

namespace {

// The item categories whose items the item page lists.
constexpr int kFirstListedCategory = 0;
constexpr int kLastListedCategory = 16;

}  // namespace

// The caller owns the result variable, which must outlive the menu because OnMessage writes to it
// later.
CampMenu::CampMenu(std::int32_t* resultCode) : CampMenuBase(-1, 0), result(resultCode) {
  *result = 0;
}

void CampMenu::Layout() {
  client = kRect;
  outer = kRect;
}

bool CampMenu::RowRect(RECT* out, std::int32_t row) {
  if (row < 0 || row >= kRows) return false;
  // Multiplying before dividing lets neighbouring rows share an edge without gaps, even if the
  // height does not divide by 6. At 192 high from top 112, row 2 spans 176 to 208.
  const std::int32_t height = client.bottom - client.top;
  *out = RECT{client.left, client.top + height * row / kRows, client.right,
              client.top + height * (row + 1) / kRows};
  return true;
}

bool CampMenu::IsRowEnabled(std::int32_t row) {
  // Bit n of the mask enables row n, so a mask of 0x2F turns off row 4 alone.
  if (row < 0 || row >= kRows || (CampMenuEntryMask >> row & 1) == 0) return false;
  if (row != kItemRow) return true;
  const GameState* state = LiveState();
  return state != nullptr &&
         state->Inventory.SumRange(kFirstListedCategory, kLastListedCategory) > 0;
}

void CampMenu::SetPictures(std::int32_t baseId, std::int32_t highlightId) {
  CampMenuBase::SetPictures(baseId, highlightId);
  const GameState* state = LiveState();
  for (std::int32_t i = 0; i < 4; ++i) {
    // Cleared first, so that a slot without a portrait stays null, which the pages take as empty.
    memberPortraits[i] = nullptr;
    // A slot naming no character is no member, whatever a saved game says.
    const int portrait = state != nullptr ? GetCharacterPortrait(state->Party.Who[i]) : -1;
    if (portrait < 0) continue;
    memberPortraits[i] = ArenaNew<ChipSet>();
    memberPortraits[i]->Load(portrait, kPortraitPatternFile, true);
  }
  menuChips = ArenaNew<ChipSet>();
  menuChips->Load(kMenuChipFile, kMenuPatternFile, true);
}

void CampMenu::MakePages() {
  // The position in this array is the row number, so the order must match the rows.
  Window* const made[kRows] = {
      NewMagicPage(memberPortraits, menuChips),
      NewItemPage(memberPortraits),
      NewEquipPage(menuChips),
      NewTacticsPage(memberPortraits, menuChips),
      NewSaveLoadPage(),
      NewOptionsPage(-1),
  };
  const WindowManager& manager = *WindowManager::Instance();
  for (std::int32_t i = 0; i < kRows; ++i) {
    pages[i] = made[i] != nullptr ? manager.SlotOf(made[i]) : -1;
  }
}

void CampMenu::Open() {
  shownRow = 0;
  CampMenuBase::Open();
  // Has to run before MakePages, which hands the portraits and chips loaded here to the pages.
  SetPictures(kMenuPicture, kMenuHighlightPicture);
  for (std::int32_t& page : pages) page = -1;
  MakePages();
  const GameState* state = LiveState();
  cursor = state != nullptr ? state->RootSelect : 0;
  // The remembered row is clamped before shownRow copies it, since shownRow selects the page to
  // show.
  ClampCursor();
  shownRow = cursor;
  WindowManager& manager = *WindowManager::Instance();
  for (std::int32_t i = 0; i < kRows; ++i) {
    Window* page = manager.WindowAt(pages[i]);
    if (page == nullptr) continue;
    // Hidden pages are opened too, so Decide only has to switch which one is visible.
    OpenWindow(page, -1);
    manager.Show(pages[i], i == shownRow);
  }
  // On a direct save/load request that page took the focus as it opened.
  if (shownRow != kSaveLoadRow || CampMenuStartPage < 0) manager.SetFocus(Slot());
}

void CampMenu::Close() {
  Input.pointerChanged = true;
  CampMenuBase::Close();
}

void CampMenu::Decide(bool byKey) {
  // A click on the row already shown does nothing; the key gives its page the focus again.
  if (cursor == shownRow && !byKey) return;
  shownRow = cursor;
  WindowManager& manager = *WindowManager::Instance();
  for (std::int32_t i = 0; i < kRows; ++i) {
    if (manager.WindowAt(pages[i]) == nullptr) continue;
    manager.Show(pages[i], i == shownRow);
    if (i == shownRow) manager.SendMessage(Slot(), pages[i], kCampTakeFocus, 0);
  }
  if (GameState* state = LiveState()) state->RootSelect = shownRow;
  PlayPickSound();
  manager.MarkDirty(Slot());
}

// Passing byKey on would make the base broadcast a focus request for the key instead of the close.
void CampMenu::Cancel(bool) { CampMenuBase::Cancel(false); }

void CampMenu::MoveLeft() {
  const std::int32_t before = cursor;
  cursor = 0;
  ClampCursor();
  if (cursor != before) PlayCursorSound();
}

void CampMenu::MoveRight() {
  const std::int32_t before = cursor;
  // Adding the row count overshoots from any row, such as 2 to 8, and leaves it to ClampCursor to
  // bring the cursor back into the list.
  cursor += kRows;
  ClampCursor();
  if (cursor != before) PlayCursorSound();
}

std::int32_t CampMenu::OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) {
  WindowManager& manager = *WindowManager::Instance();
  switch (message) {
    case kCampFocusBack:
      PlayCancelSound();
      manager.SetFocus(Slot());
      return 0;
    // These four message numbers are consecutive, so the subtraction yields results 1 to 4:
    // kCampLoadSlot, 21, gives 3. Renumbering them changes what the caller reads.
    case kCampShowWorldMap:
    case kCampRest:
    case kCampLoadSlot:
    case kCampReturnToTitle:
      *result = message - kCampShowWorldMap + 1;
      if (message == kCampReturnToTitle) ReturnToTitle = true;
      // Sent after the result is stored, because this broadcast closes the menu itself as well.
      manager.SendMessage(Slot(), -1, kCampCloseAll, 0);
      return 0;
    default:
      return CampMenuBase::OnMessage(from, message, param);
  }
}
