/*
 * Runs the camp page on which items are used or thrown away. Open creates a description panel and
 * then an item list as separate windows; the list reports choices by message, and OnMessage passes
 * them to UseItem or DiscardItem depending on the mode. The mode is at once the chosen row of the
 * page and the index of the list's filter, and SetMode keeps the two in step. Both windows are
 * remembered by slot number rather than by pointer.
 */
#include "game/menus/camp/item_menu.h"

#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/world/game.h"
#include "game/menus/camp/camp_menu_base.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/camp/camp_pages.h"
#include "game/menus/camp/item_script.h"
#include "game/menus/camp/item_texts.h"
#include "game/menus/camp/item_window.h"
#include "game/menus/camp/member_picker.h"
#include "game/menus/menu_metrics.h"
#include "game/menus/select_window.h"
#include "game/menus/text_panel.h"

namespace {

// The mode rows' hot areas of the page picture, from the client's top-left.
constexpr RECT kModeRows[2] = {{59, 2, 93, 21}, {149, 2, 198, 21}};
constexpr std::int32_t kItemBasePicture = 4112;
constexpr std::int32_t kItemHighlightPicture = 4113;
constexpr std::int32_t kListGlyphSize = 16;

constexpr std::uint16_t kMayDiscard = 1;
constexpr std::uint16_t kMayUse = 4;
constexpr std::uint16_t kConsumedOnUse = 8;
// The magic kind that heals one member; every other kind reaches the whole party.
constexpr std::uint16_t kOneMemberKind = 3;
constexpr std::int32_t kHealSound = 0x7020;

// The filter (value = mask) of each mode's item list.
constexpr std::int32_t kModeFilter[2] = {kMayUse, kMayDiscard};

RECT PanelRect(const RECT& client) {
  return RECT{client.left, client.bottom - 54, client.left + 256, client.bottom};
}

RECT ListRect(const RECT& client) {
  return FitRectToRows(RECT{client.left, client.top + 30, client.left + 256, client.top + 188},
                       kListGlyphSize);
}

}  // namespace

ItemMenu::ItemMenu(ChipSet* const* memberPortraits)
    : CampMenuBase(-1, 0), portraits(memberPortraits) {}

void ItemMenu::Layout() {
  client = kCampPageRect;
  outer = kCampPageRect;
}

bool ItemMenu::RowRect(RECT* out, std::int32_t row) {
  if (row < 0 || row >= 2) return false;
  const RECT& r = kModeRows[row];
  *out =
      RECT{client.left + r.left, client.top + r.top, client.left + r.right, client.top + r.bottom};
  return true;
}

// A slot number can outlast its window, so the slot is checked on each call, and a list that is
// already closing counts as gone. The cast holds because Open stores only an ItemWindow's slot in
// itemList.
ItemWindow* ItemMenu::List() const {
  const WindowManager& manager = *WindowManager::Instance();
  if (!manager.IsAllocated(itemList) || manager.slots[itemList].closing != 0) return nullptr;
  return static_cast<ItemWindow*>(manager.WindowAt(itemList));
}

void ItemMenu::Open() {
  mode = kUseMode;
  lastTarget = 0;
  CampMenuBase::Open();
  CampMenuBase::SetPictures(kItemBasePicture, kItemHighlightPicture);
  const std::int32_t slot = Slot();
  if (auto* panel = NewWindow<TextPanel>(slot, PanelRect(client), kPanelStyle)) {
    OpenWindow(panel, -1);
    descriptionPanel = panel->Slot();
  }
  // The panel has to exist first, since the list takes its slot number. Filter 0 with mask 0
  // matches any item and stands only until SetMode sets the real one below.
  if (auto* list = NewWindow<ItemWindow>(slot, ListRect(client), descriptionPanel, 0, 0)) {
    OpenWindow(list, -1);
    itemList = list->Slot();
  }
  SetMode(kUseMode);
}

void ItemMenu::Close() {
  WindowManager& manager = *WindowManager::Instance();
  const std::int32_t slot = Slot();
  // A slot of -1 would broadcast the close.
  if (itemList >= 0) manager.SendMessage(slot, itemList, kMsgClose, 0);
  if (descriptionPanel >= 0) manager.SendMessage(slot, descriptionPanel, kMsgClose, 0);
  CampMenuBase::Close();
}

// Any value but kDiscardMode becomes kUseMode, so mode is a valid index of kModeFilter. As value
// and mask are equal, the bit must be set: flags of 5 pass in both modes, flags of 1 only when
// discarding.
void ItemMenu::SetMode(std::int32_t newMode) {
  mode = newMode == kDiscardMode ? kDiscardMode : kUseMode;
  WindowManager& manager = *WindowManager::Instance();
  if (ItemWindow* list = List()) list->SetFilter(kModeFilter[mode], kModeFilter[mode]);
  manager.MarkDirty(Slot());
}

void ItemMenu::OnShow(bool visible) {
  CampMenuBase::OnShow(visible);
  WindowManager& manager = *WindowManager::Instance();
  manager.Show(itemList, visible);
  // The panel goes with the page, so no description stays over another page.
  manager.Show(descriptionPanel, visible);
  if (visible) SetMode(mode);
}

void ItemMenu::MoveUp() { SetCursor(0); }

void ItemMenu::MoveDown() { SetCursor(RowCount() - 1); }

void ItemMenu::MoveLeft() { SetCursor(cursor - 1); }

void ItemMenu::MoveRight() { SetCursor(cursor + 1); }

void ItemMenu::PageUp() { Page(true); }

void ItemMenu::PageDown() { Page(false); }

void ItemMenu::Page(bool up) {
  ItemWindow* list = List();
  if (list == nullptr) return;
  FocusList();
  if (up) {
    list->PageUp();
  } else {
    list->PageDown();
  }
  list->MovePointerToCursor(kGlideMs);
}

// The cursor row number doubles as the mode. A click on the mode already chosen has nothing to
// change, but a key press goes on, because it also moves the focus into the list.
void ItemMenu::Decide(bool byKey) {
  if (cursor == mode && !byKey) return;
  PlayPickSound();
  SetMode(cursor);
  if (byKey) FocusList();
}

void ItemMenu::FocusList() {
  if (List() != nullptr) WindowManager::Instance()->SetFocus(itemList);
}

std::int32_t ItemMenu::OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) {
  const auto key = static_cast<std::int32_t>(param);
  switch (message) {
    case kChooseItem:
      if (mode == kUseMode) {
        UseItem(key);
        return 0;
      }
      {
        // Both the preset result and the cancel value are 1, so the item is dropped only on an
        // answer of 0.
        AskParams ask;
        ask.result = 1;
        ask.cancelValue = 1;
        ask.prompt = kDiscardItemPrompt;
        ask.snapshot = 1;
        ask.decideSound = -1;
        if (AskChoice(ask) == 0) DiscardItem(key);
      }
      FocusList();
      return 0;
    case kItemCancelByKey:
      PlayCancelSound();
      WindowManager::Instance()->SetFocus(Slot());
      return 0;
    case kItemCancelByPointer:
      Cancel(false);
      return 0;
    // While discarding, each key is accepted here, because the list has already tested the discard
    // flag before asking.
    case kMayChoose:
      return mode == kDiscardMode || IsUsable(key) ? 1 : 0;
    default:
      return CampMenuBase::OnMessage(from, message, param);
  }
}

// Only categories 0 and 1 end in ApplyItemMagic, so only they need a target: a target mask of 0
// refuses them. Higher categories pass here and are sorted out in UseItem.
bool ItemMenu::IsUsable(std::int32_t key) {
  Game* game = Game::Instance();
  const ItemRecord* item = game != nullptr ? game->GetItemRecord(key) : nullptr;
  if (item == nullptr) return false;
  if (item->category > 1) return true;
  return game->GetMagicTargets(item->effect) != 0;
}

void ItemMenu::UseItem(std::int32_t key) {
  Game* game = Game::Instance();
  const ItemRecord* item = game != nullptr ? game->GetItemRecord(key) : nullptr;
  if (item == nullptr) {
    PlayCancelSound();
    return;
  }
  const bool consumed = (item->flags & kConsumedOnUse) != 0;
  WindowManager& manager = *WindowManager::Instance();
  switch (item->category) {
    case 0:
    case 1:
      if (!ApplyItemMagic(key)) return;
      break;
    case 4:
      PlayDecideSound();
      // The camp menu is the one window that answers it, whatever slot it has.
      manager.SendMessage(Slot(), -1, kCampRest, 0);
      break;
    case 5:
      PlayDecideSound();
      manager.SendMessage(Slot(), -1, kCampShowWorldMap, 0);
      break;
    case 6:
      RunItemScript(key);
      break;
    default:
      PlayCancelSound();
      return;
  }
  // Reached only by the cases that break. An unknown key, a category without a use or a target the
  // player declined returns earlier, and the item stays.
  if (consumed) game->state->Inventory.Remove(key, 1);
}

bool ItemMenu::ApplyItemMagic(std::int32_t key) {
  Game& game = *Game::Instance();
  WindowManager& manager = *WindowManager::Instance();
  const ItemRecord* item = game.GetItemRecord(key);
  if (item == nullptr) return false;
  MagicCopy magic;
  game.GetMagic(magic, item->effect);
  Party& party = game.state->Party;
  std::int32_t target = lastTarget;
  if (magic.EffectKind() == kOneMemberKind) {
    const RECT pickerRect = PanelRect(client);
    manager.Show(descriptionPanel, false);
    // The picker gets the target mask inverted: for a mask of 5, bits 0 and 2 are clear and the
    // rest set.
    RunMemberPicker(Slot(), pickerRect, &target, portraits, ~game.GetMagicTargets(item->effect));
    manager.Show(descriptionPanel, true);
  } else {
    AskParams ask;
    ask.result = 0;
    ask.cancelValue = 1;
    ask.prompt = kUseItemPrompt;
    ask.decideSound = -1;
    ask.cancelSound = -1;
    // A party-wide item has no single target, so yes becomes slot 0 and no becomes -1, which lets
    // both branches share the check below.
    target = AskChoice(ask) == 0 ? 0 : -1;
  }
  FocusList();
  // A picker answer beyond the party is no member.
  if (target < 0 || target >= Party::kSlots || !IsCharacter(party.Who[target])) {
    PlayCancelSound();
    return false;
  }
  PlaySystemSound(kHealSound);
  const std::int32_t user = party.Who[0];
  if (magic.EffectKind() == kOneMemberKind) {
    game.ApplyMagicToMember(user, party.Who[target], item->effect, 1);
  } else {
    for (std::int32_t slot = 0; slot < Party::kSlots; ++slot) {
      if (IsCharacter(party.Who[slot])) {
        game.ApplyMagicToMember(user, party.Who[slot], item->effect, 1);
      }
    }
  }
  // Stored only after success, so backing out keeps the earlier choice; a party-wide item sets it
  // to 0.
  lastTarget = target;
  return true;
}

// The leading colons in the call pick the free function; without them the method would call
// itself.
void ItemMenu::RunItemScript(std::int32_t key) {
  ::RunItemScript(key);
  FocusList();
}

// Tests the discard flag again on its own, so the rule holds for a key from any caller, and takes
// one piece away, not the whole stock.
void ItemMenu::DiscardItem(std::int32_t key) {
  Game* game = Game::Instance();
  const ItemRecord* item = game != nullptr ? game->GetItemRecord(key) : nullptr;
  if (item == nullptr || (item->flags & kMayDiscard) == 0) {
    PlayCancelSound();
    return;
  }
  PlayDecideSound();
  game->state->Inventory.Remove(key, 1);
  WindowManager& manager = *WindowManager::Instance();
  manager.MarkDirty(Slot());
  manager.MarkDirty(itemList);
}

Window* NewItemPage(ChipSet* const* portraits) { return NewWindow<ItemMenu>(portraits); }
