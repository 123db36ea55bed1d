/*
 * Runs the equipment page as a parent window that passes messages between five child windows. Open
 * restores the saved part and member, creates the children and sends the candidate list its
 * selection. The part list's drawing, cursor and decisions arrive in OnMessage; choosing a part or
 * member refills the candidates through SendList, and an accepted candidate comes back as
 * kEquipDecided and changes party and inventory in EquipOrUnequip. Part and member choices are
 * written to the game state at once, so the next Open finds them.
 */
#include "game/menus/camp/equip_menu.h"

#include <algorithm>

#include "game/core/data/data_tables.h"
#include "game/core/text/font_setup.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/game.h"
#include "game/menus/camp/camp_members.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/camp/camp_pages.h"
#include "game/menus/camp/equip_candidate_list.h"
#include "game/menus/camp/equip_messages.h"
#include "game/menus/camp/equip_texts.h"
#include "game/menus/camp/party_face_grid.h"
#include "game/menus/camp/stat_compare.h"
#include "game/menus/layer_clip.h"
#include "game/menus/list_window.h"
#include "game/menus/menu_metrics.h"
#include "game/menus/text_panel.h"

namespace {

constexpr RECT kCampRect{224, 32, 480, 288};
constexpr std::int32_t kPartFont = 12;
constexpr std::int32_t kPartRowHeight = 20;
constexpr std::int32_t kPartRowLeft = 28;

GameState* EquipMenuState() {
  Game* game = Game::Instance();
  return game != nullptr ? game->state : nullptr;
}

}  // namespace

// The parent of -1 makes Layout use the fixed camp rectangle.
Window* NewEquipPage(ChipSet* menuChips) { return NewWindow<EquipMenu>(-1, menuChips); }

std::int32_t EquipMenu::To(std::int32_t slot, std::int32_t message, std::intptr_t param) {
  // A child that could not be made is slot -1, which would broadcast.
  if (slot < 0) return 0;
  return WindowManager::Instance()->SendMessage(Slot(), slot, message, param);
}

std::int32_t EquipMenu::Character() const { return PartySlotCharacter(member); }

void EquipMenu::Layout() {
  const WindowManager& manager = *WindowManager::Instance();
  const Window* owner = parent >= 0 ? manager.WindowAt(parent) : nullptr;
  if (owner != nullptr) {
    // A parent client area ending at 640, 480 gives the square from 384, 224 to 640, 480.
    client = RECT{owner->client.right - kSize, owner->client.bottom - kSize, owner->client.right,
                  owner->client.bottom};
  } else {
    client = kCampRect;
  }
  outer = client;
}

void EquipMenu::Open() {
  GameState* state = EquipMenuState();
  // The saved part is forced into 0..3, because it indexes the equipment arrays; a saved 7 becomes
  // 3. Part and member are set before the children are made, since the part list and the face grid
  // take them as start values.
  part = state != nullptr ? std::clamp(state->EquipPart, 0, kParts - 1) : 0;
  member = ClampMember(state != nullptr ? state->EquipMember : 0);
  CampMenuBase::Open();
  CampMenuBase::SetPictures(kBasePicture, kHighlightPicture);
  WindowManager& manager = *WindowManager::Instance();
  // Without a member the page shows its picture only.
  if (Character() >= 0) {
    const auto [l, t, r, b] = client;
    if (auto* grid = NewWindow<PartyFaceGrid>(Slot(), l, t + 112, member, menuChips)) {
      OpenWindow(grid);
      faceGrid = grid->Slot();
    }
    // The description panel and the comparison are created before the candidate list, whose
    // constructor takes their slots. If either fails, its slot stays -1 and the list leaves out
    // that message.
    if (auto* text = NewWindow<TextPanel>(Slot(), RECT{l, b - 54, l + 256, b}, kPanelStyle)) {
      OpenWindow(text);
      panel = text->Slot();
    }
    if (auto* values = NewWindow<StatCompare>(Slot(), RECT{r - 188, t + 112, r - 8, t + 182})) {
      OpenWindow(values);
      compare = values->Slot();
    }
    if (auto* parts = NewWindow<ListWindow>(Slot(), part, RECT{l, t, l + 130, t + 80}, true, false,
                                            kPartRowHeight)) {
      parts->rowLeft = kPartRowLeft;
      parts->rowRight = 0;
      OpenWindow(parts);
      parts->Update();
      partList = parts->Slot();
    }
    if (auto* list =
            NewWindow<EquipCandidateList>(Slot(), RECT{r - 116, t, r, t + 96}, compare, panel)) {
      OpenWindow(list);
      candidateList = list->Slot();
    }
    // Has to follow the assignment of candidateList, as To drops messages for slot -1. Until this
    // message arrives the list has category -1 and shows only the unequip row.
    SendList();
  }
  manager.SetNoFocus(Slot());
}

void EquipMenu::Close() {
  // The loop runs over pointers to the fields so that each can be reset to -1 after its window is
  // closed. Later calls to To, Focus and OnShow then skip the closed children instead of reaching
  // a slot that may no longer be theirs.
  for (std::int32_t* child : {&faceGrid, &panel, &compare, &partList, &candidateList}) {
    To(*child, kMsgClose, 0);
    *child = -1;
  }
  CampMenuBase::Close();
}

void EquipMenu::OnShow(bool visible) {
  WindowManager& manager = *WindowManager::Instance();
  for (const std::int32_t child : {faceGrid, panel, compare, partList, candidateList}) {
    if (child >= 0) manager.Show(child, visible);
  }
}

void EquipMenu::Focus(std::int32_t slot) {
  if (slot >= 0) WindowManager::Instance()->SetFocus(slot);
}

void EquipMenu::SendList() {
  const std::int32_t c = Character();
  const GameState* state = EquipMenuState();
  // A member naming no character still reaches the list, which then offers nothing.
  const std::int32_t category =
      c >= 0 && state != nullptr ? state->Party.GetEquipField(c, part) : -1;
  // The struct is local; the candidate list copies its three fields while handling the message,
  // before this method returns.
  EquipListParam param{member, part, category};
  To(candidateList, kEquipSetList, reinterpret_cast<std::intptr_t>(&param));
}

void EquipMenu::DescribePart(std::int32_t row) {
  const std::int32_t c = Character();
  const GameState* state = EquipMenuState();
  const char* text = nullptr;
  ItemCopy item;
  // Equipment holds item keys, so the lookup is GetItem by key and not GetItemAt by table index as
  // in the candidate list. If it fails, as for an empty part, a null text goes to the panel.
  if (c >= 0 && state != nullptr && row >= 0 && row < kParts &&
      DataTables::Current()->GetItem(item, state->Party.CharacterStatus[c].Equipment[row])) {
    text = item.description;
  }
  To(panel, kMsgSetText, reinterpret_cast<std::intptr_t>(text));
}

void EquipMenu::DrawPartRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) {
  const std::int32_t c = Character();
  const GameState* state = EquipMenuState();
  const Game* game = Game::Instance();
  if (c < 0 || state == nullptr || row < 0 || row >= kParts) return;
  const CharacterStatus& status = state->Party.CharacterStatus[c];
  // Without system chips only the icon is left out; the name is still drawn.
  if (game->systemChips != nullptr) {
    DrawLayerChip(*game->systemChips, layer, x - 2, y, GetMagicKindCode(status.EquipType[row]));
  }
  ItemCopy item;
  const char* name =
      DataTables::Current()->GetItem(item, status.Equipment[row]) ? item.name : kEmptyPartText;
  SetFontSize(kPartFont);
  DrawText(layer, x + 20, y + 2, 0, name);
  SetFontSize(16);
}

void EquipMenu::ChoosePart(bool byKey, std::int32_t row) {
  if (row < 0 || row >= kParts) return;
  // A key decision always moves on to the candidates, even for the part already chosen. A pointer
  // decision on another part refills the list but leaves the focus alone, and on the same part it
  // only redraws. The new part is stored before SendList, which reads it.
  if (row != part || byKey) {
    part = row;
    if (GameState* state = EquipMenuState()) state->EquipPart = row;
    SendList();
    if (byKey) Focus(candidateList);
    PlayPickSound();
  }
  WindowManager::Instance()->MarkDirty(Slot());
}

void EquipMenu::SelectMember(std::int32_t m, bool refresh) {
  // The member is clamped and stored first, because SendList and the face grid message both use
  // the new value.
  member = ClampMember(m);
  if (GameState* state = EquipMenuState()) state->EquipMember = member;
  WindowManager& manager = *WindowManager::Instance();
  manager.MarkDirty(Slot());
  SendList();
  To(faceGrid, kFaceGridHighlight, member);
  // With refresh set, the description is renewed too, for the part under the part list's cursor,
  // which need not be the chosen part.
  if (!refresh || partList < 0) return;
  const auto* parts = static_cast<const ListWindow*>(manager.WindowAt(partList));
  if (parts != nullptr) DescribePart(parts->cursor);
}

void EquipMenu::StepMember(std::int32_t direction) {
  const std::int32_t n = PartyMemberCount();
  if (n < 1) return;
  // Wraps at both ends; adding n keeps the remainder from staying negative. With 4 members,
  // stepping by -1 from member 0 gives -1, then 3. A party of one steps onto itself and returns
  // without a sound.
  const std::int32_t next = ((member + direction) % n + n) % n;
  if (next == member) return;
  SelectMember(next, true);
  PlayPickSound();
}

void EquipMenu::EquipOrUnequip(std::int32_t itemIndex) {
  GameState* state = EquipMenuState();
  const std::int32_t c = Character();
  if (state == nullptr || c < 0) return;
  if (itemIndex < 0) {
    // A reference, so that writing -1 below empties the part in the party itself.
    std::int16_t& worn = state->Party.CharacterStatus[c].Equipment[part];
    // The item goes into the inventory first and the part is cleared only if that succeeds.
    // Clearing it first would lose the item when Add refuses it.
    if (worn >= 0 && state->Inventory.Add(worn, 1, true)) {
      worn = -1;
      PlayDecideSound();
    } else {
      PlayBuzzerSound();
    }
  } else if (state->Party.Equip(state->Inventory, member, itemIndex, true)) {
    PlayDecideSound();
  } else {
    PlayBuzzerSound();
  }
  WindowManager::Instance()->MarkDirty(Slot());
}

std::int32_t EquipMenu::OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) {
  switch (message) {
    case kMsgDrawRow: {
      const auto* row = reinterpret_cast<const DrawRowParam*>(param);
      if (row != nullptr) DrawPartRow(row->surface, row->row, row->x, row->y);
      return 0;
    }
    case kMsgRowCount:
      // Without a character the part list has no rows to draw or decide on.
      return Character() >= 0 ? kParts : 0;
    case kMsgCursorMarker:
      // Marks the chosen part, which can differ from the part list's cursor row until a decision
      // is made.
      return param == part ? 1 : 0;
    case kMsgLeft:
      StepMember(-1);
      return 1;
    case kMsgRight:
      StepMember(1);
      return 1;
    case kMsgDecide: {
      const auto* decide = reinterpret_cast<const DecideParam*>(param);
      if (decide != nullptr) ChoosePart(decide->byKey != 0, decide->row);
      return 0;
    }
    case kMsgCancel: {
      const auto* cancel = reinterpret_cast<const DecideParam*>(param);
      // A missing parameter counts as a cancel that did not come from a key.
      Cancel(cancel != nullptr && cancel->byKey != 0);
      return 0;
    }
    case kMsgHighlightedRow:
      DescribePart(static_cast<std::int32_t>(param));
      return 0;
    case kCampTakeFocus:
    case kFaceGridClaimed:
      Focus(partList);
      return 0;
    case kEquipDecided:
      EquipOrUnequip(static_cast<std::int32_t>(param));
      return 0;
    case kEquipCancelByKey:
      // Steps back one level, from the candidates to the parts, and keeps the page open.
      PlayCancelSound();
      Focus(partList);
      return 0;
    case kEquipCancelOther:
      Cancel(false);
      return 0;
    case kFaceGridPicked:
      // Compared before SelectMember overwrites member; picking the current member again makes no
      // sound.
      if (param != member) PlayPickSound();
      SelectMember(static_cast<std::int32_t>(param), false);
      return 0;
    default:
      return CampMenuBase::OnMessage(from, message, param);
  }
}
