/*
 * Runs the tactics page as a parent of three child windows: the formation grid, the skill list and
 * the face grid. The children report by message, and the page writes the results into the game
 * state and tells the children what to show. SelectMember is the common path for changing the
 * member, keeping the saved slot, the list and the faces in step. The row highlight follows
 * select, while cursor is the row the keys act on.
 */
#include "game/menus/camp/tactics_menu.h"

#include <algorithm>

#include "game/core/input/input_state.h"
#include "game/core/world/game.h"
#include "game/menus/camp/camp_members.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/camp/camp_pages.h"
#include "game/menus/camp/formation_grid.h"
#include "game/menus/camp/party_face_grid.h"
#include "game/menus/camp/skill_command_list.h"
#include "game/menus/camp/tactics_messages.h"

namespace {

constexpr RECT kTacticsRect{224, 32, 480, 288};
// The rows' hot areas from the client's top-left.
constexpr RECT kTacticsRows[2] = {{6, 6, 85, 26}, {6, 113, 85, 133}};

GameState* TacticsState() {
  Game* game = Game::Instance();
  return game != nullptr ? game->state : nullptr;
}

}  // namespace

Window* NewTacticsPage(ChipSet* const* portraits, ChipSet* menuChips) {
  return NewWindow<TacticsMenu>(portraits, menuChips);
}

std::int32_t TacticsMenu::To(std::int32_t slot, std::int32_t message, std::intptr_t param) {
  // A child that is not open has slot -1 and answers 0, so callers can send without checking.
  if (slot < 0) return 0;
  return WindowManager::Instance()->SendMessage(Slot(), slot, message, param);
}

std::int32_t TacticsMenu::Character() const { return PartySlotCharacter(member); }

void TacticsMenu::Layout() {
  client = kTacticsRect;
  outer = kTacticsRect;
}

bool TacticsMenu::RowRect(RECT* out, std::int32_t row) {
  if (row < 0 || row >= RowCount()) return false;
  const RECT& r = kTacticsRows[row];
  *out =
      RECT{client.left + r.left, client.top + r.top, client.left + r.right, client.top + r.bottom};
  return true;
}

void TacticsMenu::Open() {
  GameState* state = TacticsState();
  // The saved row and member are clamped before use, since both serve as indexes.
  select = state != nullptr ? std::clamp(state->BattleSelect, 0, RowCount() - 1) : 0;
  member = ClampMember(state != nullptr ? state->BattleMember : 0);
  CampMenuBase::Open();
  CampMenuBase::SetPictures(kBasePicture, kHighlightPicture);
  // Without a member the page shows its picture only.
  if (Character() < 0) return;
  const auto [l, t, r, b] = client;
  // A child that cannot be made keeps its slot at -1, and the page works on without it.
  if (auto* grid = NewWindow<FormationGrid>(Slot(), l + 80, t + 24, memberPortraits)) {
    OpenWindow(grid);
    formationGrid = grid->Slot();
  }
  if (auto* list = NewWindow<SkillCommandList>(Slot(), RECT{l + 64, t + 144, r, b})) {
    OpenWindow(list);
    skillList = list->Slot();
    To(skillList, kSkillSetMember, member);
  }
  if (auto* faces = NewWindow<PartyFaceGrid>(Slot(), l, t + 144, member, menuChips)) {
    OpenWindow(faces);
    faceGrid = faces->Slot();
  }
  // Comes after the children are open, because it restores the list's scroll position and the
  // highlighted face through their slots.
  SelectMember(member);
}

void TacticsMenu::Close() {
  // Children are closed before the page itself, and their slots reset so that later sends do
  // nothing.
  for (std::int32_t* child : {&formationGrid, &skillList, &faceGrid}) {
    To(*child, kMsgClose, 0);
    *child = -1;
  }
  CampMenuBase::Close();
}

void TacticsMenu::OnShow(bool visible) {
  WindowManager& manager = *WindowManager::Instance();
  // The children are separate windows, so hiding or showing the page has to be passed on to them.
  for (const std::int32_t child : {formationGrid, skillList, faceGrid}) {
    if (child >= 0) manager.Show(child, visible);
  }
}

void TacticsMenu::Focus(std::int32_t slot) {
  if (slot >= 0) WindowManager::Instance()->SetFocus(slot);
}

void TacticsMenu::SelectMember(std::int32_t m) {
  member = ClampMember(m);
  GameState* state = TacticsState();
  if (state != nullptr) state->BattleMember = member;
  WindowManager& manager = *WindowManager::Instance();
  // The list must have the new member before its scroll position is set, as its row count depends
  // on the member.
  To(skillList, kSkillSetMember, member);
  const std::int32_t c = Character();
  if (skillList >= 0 && state != nullptr && c >= 0) {
    auto* list = static_cast<SkillCommandList*>(manager.WindowAt(skillList));
    // The scroll position is kept by character, not by party slot. With a top row of 5 and four
    // rows to a page, a cursor at 2 is moved to 5 and one at 7 stays.
    list->SetTopRow(state->BattleTop[c]);
    // The cursor into the restored page, or the list would scroll back to it.
    list->cursor = std::clamp(list->cursor, list->topRow,
                              std::max(list->topRow, list->topRow + list->PageRows() - 1));
    list->Update();
  }
  To(faceGrid, kFaceGridHighlight, member);
  manager.MarkDirty(Slot());
}

void TacticsMenu::StepMember(std::int32_t direction) {
  // Stepping through members belongs to the command row, so that row is highlighted even when the
  // member cannot change.
  select = 1;
  WindowManager::Instance()->MarkDirty(Slot());
  const std::int32_t n = PartyMemberCount();
  if (n < 1) return;
  // Adding n keeps the result from going negative: from member 0 of 4, a step of -1 gives -1, then
  // 3.
  const std::int32_t next = ((member + direction) % n + n) % n;
  if (next == member) return;
  SelectMember(next);
  PlayPickSound();
}

void TacticsMenu::SetCommand(std::int32_t row) {
  GameState* state = TacticsState();
  const std::int32_t c = Character();
  if (state == nullptr || c < 0) return;
  // Compared before storing, so choosing the current command again is silent.
  if (row != state->Party.GetCommand(c)) PlayDecideSound();
  state->Party.SetCommand(c, row);
  if (skillList >= 0) WindowManager::Instance()->MarkDirty(skillList);
}

void TacticsMenu::Decide(bool byKey) {
  // A pointer decision is ignored here; clicks reach the children directly.
  if (!byKey) return;
  select = std::clamp(cursor, 0, RowCount() - 1);
  Focus(select == 0 ? formationGrid : skillList);
  if (GameState* state = TacticsState()) state->BattleSelect = select;
  PlayPickSound();
  WindowManager::Instance()->MarkDirty(Slot());
}

void TacticsMenu::MoveTo(std::int32_t row) {
  const std::int32_t before = cursor;
  cursor = row;
  ClampCursor();
  // Compared after clamping, so a move that ends on the same row makes no sound.
  if (cursor != before) PlayCursorSound();
}

bool TacticsMenu::OnClick() {
  if (Input.mouseMode) return false;
  return CampMenuBase::OnClick();
}

void TacticsMenu::Tick() {
  CampMenuBase::Tick();
  if (!Input.mouseMode || !Visible()) return;
  const POINT p = PointerInLayer();
  if (!Contains(client, p)) return;
  const std::int32_t n = RowCount();
  // Hovering splits the whole client into bands at the row tops, not just the hot areas. Row 1
  // starts at 32 + 113 = 145, so a pointer at y = 144 selects row 0 and one at 145 selects row 1.
  std::int32_t row = n - 1;
  for (std::int32_t i = 1; i < n; ++i) {
    RECT rect;
    if (RowRect(&rect, i) && rect.top > p.y) {
      row = i - 1;
      break;
    }
  }
  if (row != select) {
    select = row;
    WindowManager::Instance()->MarkDirty(Slot());
  }
}

std::int32_t TacticsMenu::OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) {
  switch (message) {
    case kMsgPositionChanged: {
      const auto* position = reinterpret_cast<const ListPosition*>(param);
      GameState* state = TacticsState();
      const std::int32_t c = Character();
      // Saved under the current character, for SelectMember to restore when that member is shown
      // again.
      if (position != nullptr && state != nullptr && c >= 0) state->BattleTop[c] = position->topRow;
      return 0;
    }
    case kCampTakeFocus:
      CampMenuBase::OnMessage(from, message, param);
      // Set after the base class has handled the message, so the keys start from the highlighted
      // row.
      cursor = select;
      return 0;
    // A key cancel in a child goes back one level, to the page; a pointer cancel, below, cancels
    // the page itself.
    case kFormationCancelByKey:
    case kSkillCancelByKey:
      PlayCancelSound();
      WindowManager::Instance()->SetFocus(Slot());
      return 0;
    case kFormationCancelByPointer:
    case kSkillCancelOther:
      Cancel(false);
      return 0;
    case kSkillPrevMember:
      StepMember(-1);
      // The reply is 1 even if the member stayed the same, which keeps the list from paging
      // instead.
      return 1;
    case kSkillNextMember:
      StepMember(1);
      return 1;
    case kSkillDecided:
      SetCommand(static_cast<std::int32_t>(param));
      return 0;
    case kFaceGridPicked:
      // The check has to come before SelectMember, which overwrites member.
      if (param != member) PlayPickSound();
      SelectMember(static_cast<std::int32_t>(param));
      return 0;
    case kFaceGridClaimed:
      Focus(skillList);
      return 0;
    default:
      return CampMenuBase::OnMessage(from, message, param);
  }
}
