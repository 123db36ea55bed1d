/*
 * Provides two magic lists that look alike but get their rows differently. LearnedMagicList
 * computes the stats of a party member itself on each query and is for viewing, as its Decide only
 * sounds the buzzer. MagicListWindow asks its parent for rows and usability by message and reports
 * the choice back. The helpers at the top draw the rows and fill the description panel. Both lists
 * remember the magic last described, so Update sends a text only when the cursor reaches another
 * one. The learned list also keeps cursor and top row per character in the game state, and
 * ShowMember restores them.
 */
#include "game/menus/camp/magic_lists.h"

#include <algorithm>
#include <cstring>

#include "game/core/graphics/chip_set.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/game.h"
#include "game/core/world/magic_rules.h"
#include "game/menus/camp/castable_magic.h"
#include "game/menus/camp/magic_cost_list.h"
#include "game/menus/layer_clip.h"
#include "game/menus/menu_metrics.h"

namespace {

constexpr std::int32_t kMagicNameOffset = 24;
constexpr std::int32_t kPipStep = 4;
constexpr std::int32_t kPipFull = 79;
constexpr std::int32_t kPipEmpty = 78;
// Elements 0 to 9 take chips 80 to 89 and weapon elements 0 to 3 chips 90 to 93, so an unchecked
// element of 10 would show a weapon's picture.
constexpr std::int32_t kElementIcon = 80;
constexpr std::int32_t kWeaponIcon = 90;
constexpr std::int32_t kNoWeaponIcon = 94;
// The flat fill of an icon that cannot be used: colour 0 at level 16.
constexpr std::uint32_t kUnusableFill = 0x100000;
// Room the scroll bar takes at the right of the rows.
constexpr std::int32_t kMagicBarRoom = 8;

ChipSet* SystemChips() {
  Game* game = Game::Instance();
  return game != nullptr ? game->systemChips : nullptr;
}

// Character number of a member slot, -1 for an empty slot or a byte naming no character.
std::int32_t MemberCharacter(std::int32_t member) {
  const Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr || member < 0 || member >= Party::kSlots) {
    return -1;
  }
  const std::int32_t who = game->state->Party.Who[member];
  return who < kCharacterCount ? who : -1;
}

// A spell-list id that names a magic (the list marks its empty entries with 0xFFFF).
bool NamesMagic(std::uint16_t id) { return id < 0x8000; }

// The empty-list text centred in the client rectangle, in grey.
void DrawEmptyText(LockInfo* layer, const RECT& client) {
  const char* text = NoMagicText();
  const auto length = static_cast<std::int32_t>(std::strlen(text));
  DrawText(layer, (client.left + client.right - 8 * length) / 2,
           (client.top + client.bottom - 16) / 2, kGreyColour, text);
}

// Icon and name of a magic row.
void DrawIconAndName(LockInfo* layer, std::int32_t x, std::int32_t y, std::int32_t magicId,
                     const CharacterStats& stats, std::int32_t colour, bool flat) {
  Game* game = Game::Instance();
  if (game == nullptr) return;
  const std::int32_t icon = MagicRowIcon(magicId, stats);
  ChipSet* chips = SystemChips();
  // Without an icon the name still starts at the same offset, so the names stay in one column.
  if (icon >= 0 && chips != nullptr) {
    DrawLayerChip(*chips, layer, x, y, icon, 0, flat ? kUnusableFill : 0);
  }
  MagicCopy magic;
  game->GetMagic(magic, magicId);
  DrawText(layer, x + kMagicNameOffset, y, colour, magic.name);
}

// Sends 73 with null, then with the text when there is one: the panel redraws even when the
// buffer is the one it already shows.
void SetPanelText(std::int32_t from, std::int32_t panel, const char* text) {
  if (panel < 0) return;
  WindowManager& manager = *WindowManager::Instance();
  manager.SendMessage(from, panel, kMsgSetText, 0);
  if (text != nullptr) {
    manager.SendMessage(from, panel, kMsgSetText, reinterpret_cast<std::intptr_t>(text));
  }
}

// The description of a magic for a member into `buffer`.
const char* FormatInfo(char (&buffer)[kMagicInfoSize], std::int32_t magicId,
                       const CharacterStats& stats) {
  // The text lives in the caller's buffer, so it stays readable for as long as that buffer does;
  // null without a game makes SetPanelText just clear the panel.
  const Game* game = Game::Instance();
  if (game == nullptr) return nullptr;
  MagicCopy magic;
  game->GetMagic(magic, magicId);
  FormatMagicInfo(buffer, sizeof buffer, magic, stats);
  return buffer;
}

}  // namespace

// Effect kind 0 takes its icon from the weapon element in the member's stats, not from the magic:
// element 2 gives 92, and one outside 0 to 3 gives 94. Other kinds use the magic's own element,
// and -1 means no icon.
std::int32_t MagicRowIcon(std::int32_t magicId, const CharacterStats& stats) {
  const Game* game = Game::Instance();
  if (game == nullptr) return -1;
  MagicCopy magic;
  game->GetMagic(magic, magicId);
  if (magic.EffectKind() == 0) {
    const int element = GetWeaponElement(stats);
    return element >= 0 && element <= 3 ? kWeaponIcon + element : kNoWeaponIcon;
  }
  return magic.Element() <= 9 ? kElementIcon + magic.Element() : -1;
}

// Pips run leftwards from the right edge, full ones first. Rank 3 with 2 uses left puts full pips
// at right and right - 4 and an empty one at right - 8.
void DrawMagicPips(LockInfo* layer, std::int32_t right, std::int32_t left, std::int32_t y,
                   std::int32_t magicId, const CharacterStats& stats) {
  ChipSet* chips = SystemChips();
  if (chips == nullptr) return;
  const int slot = FindMagicSlot(stats, magicId);
  const int rank = GetMagicRank(stats, slot);
  const int left_uses = GetMagicUsesLeft(stats, slot);
  for (int i = 0; i < rank; ++i) {
    const std::int32_t x = right - kPipStep * i;
    // A rank from the tables can be far wider than the row.
    if (x < left) break;
    DrawLayerChip(*chips, layer, x, y, i < left_uses ? kPipFull : kPipEmpty);
  }
}

// ---- LearnedMagicList -------------------------------------------------------------------------

LearnedMagicList::LearnedMagicList(std::int32_t parentSlot, const RECT& area,
                                   std::int32_t descriptionPanel, std::int32_t memberIndex)
    : ListControl(parentSlot, 0, 0, false, false, kRowHeight),
      rect(area),
      panel(descriptionPanel),
      member(memberIndex) {}

void LearnedMagicList::Layout() {
  client = rect;
  outer = rect;
}

void LearnedMagicList::Open() {
  ListControl::Open();
  ShowMember(member);
}

std::int32_t LearnedMagicList::Character() const { return MemberCharacter(member); }

// Switches to another member's spells. A slot without a character leaves the present member,
// cursor and top row as they are, but the window is still updated and redrawn.
void LearnedMagicList::ShowMember(std::int32_t memberIndex) {
  const std::int32_t c = MemberCharacter(memberIndex);
  if (c >= 0) {
    // Set before anything else, since the row count that clamps the cursor is taken from this
    // member's spells.
    member = memberIndex;
    const GameState& state = *Game::Instance()->state;
    // This list uses the even entries: character 3 reads entry 6. OnCursorMoved and ReportPosition
    // write the same entries, so the index must match in all three places.
    SetTopRow(state.MagicTop[2 * c]);
    cursor = state.MagicFocus[2 * c];
    ClampCursor();
  }
  Update();
  WindowManager::Instance()->MarkDirty(Slot());
}

std::int32_t LearnedMagicList::OnMessage(std::int32_t from, std::int32_t message,
                                         std::intptr_t param) {
  if (message != kMsgLearnedShowMember) return ListControl::OnMessage(from, message, param);
  ShowMember(static_cast<std::int32_t>(param));
  return 0;
}

// Walks the spell entries and counts row down on those that name a magic with a rank above 0. With
// entries used, empty, used, row 1 is the third entry. -1 covers a row past the end and a member
// without stats.
std::int32_t LearnedMagicList::RowMagic(std::int32_t row) {
  CharacterStats stats;
  if (row < 0 || !ComputeMemberStats(*Game::Instance(), stats, Character())) return -1;
  for (int slot = 0; slot < CharacterStats::kSpellEntries; ++slot) {
    const std::uint16_t id = stats.Spell(slot).magic;
    if (!NamesMagic(id) || GetMagicRank(stats, slot) <= 0) continue;
    if (row-- == 0) return id;
  }
  return -1;
}

std::int32_t LearnedMagicList::RowCount() {
  CharacterStats stats;
  if (!ComputeMemberStats(*Game::Instance(), stats, Character())) return 0;
  std::int32_t n = 0;
  // The same test as in RowMagic; if the two differed, rows would be missing or come up empty.
  for (int slot = 0; slot < CharacterStats::kSpellEntries; ++slot) {
    if (NamesMagic(stats.Spell(slot).magic) && GetMagicRank(stats, slot) > 0) ++n;
  }
  return n;
}

void LearnedMagicList::DrawRows(LockInfo* layer) {
  if (RowCount() > 0) {
    ListControl::DrawRows(layer);
  } else {
    DrawEmptyText(layer, client);
  }
}

void LearnedMagicList::DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) {
  const std::int32_t id = RowMagic(row);
  CharacterStats stats;
  if (id < 0 || !ComputeMemberStats(*Game::Instance(), stats, Character())) return;
  DrawIconAndName(layer, x, y, id, stats, kGreyColour, false);
  // From a client.right of 256 the pips start at 240, or at 232 beside the scroll bar.
  const std::int32_t right = client.right - 16 - (ScrollBarShown() ? kMagicBarRoom : 0);
  DrawMagicPips(layer, right, client.left, y, id, stats);
}

// The 0 given without a parent reads as not handled, so the move methods fall back to ListControl.
std::int32_t LearnedMagicList::ParentAnswer(std::int32_t message) {
  if (parent < 0) return 0;
  return WindowManager::Instance()->SendMessage(Slot(), parent, message, 0);
}

void LearnedMagicList::MoveLeft() {
  if (ParentAnswer(kMsgLearnedLeft) == 0) ListControl::MoveLeft();
}

void LearnedMagicList::MoveRight() {
  if (ParentAnswer(kMsgLearnedRight) == 0) ListControl::MoveRight();
}

void LearnedMagicList::Decide(bool) { PlayBuzzerSound(); }

void LearnedMagicList::Cancel(bool byKey) {
  ParentAnswer(byKey ? kMsgLearnedCancelKey : kMsgLearnedCancelPointer);
}

void LearnedMagicList::OnHighlight(bool) { ShowDescription(); }

// Stored at each move, so the position is there for the next ShowMember of this character.
void LearnedMagicList::OnCursorMoved() {
  const std::int32_t c = Character();
  if (c >= 0) Game::Instance()->state->MagicFocus[2 * c] = cursor;
}

void LearnedMagicList::ReportPosition() {
  const std::int32_t c = Character();
  if (c >= 0) Game::Instance()->state->MagicTop[2 * c] = topRow;
}

void LearnedMagicList::Update() {
  ListControl::Update();
  const std::int32_t id = RowMagic(cursor);
  if (id != shownMagic) {
    shownMagic = id;
    ShowDescription();
  }
}

void LearnedMagicList::ShowDescription() {
  const std::int32_t id = RowMagic(cursor);
  CharacterStats stats;
  // Stays null for a list that is not highlighted or a row without a magic, which empties the
  // panel.
  const char* text = nullptr;
  if (highlighted && id >= 0 && ComputeMemberStats(*Game::Instance(), stats, Character())) {
    text = FormatInfo(info, id, stats);
  }
  SetPanelText(Slot(), panel, text);
}

// ---- MagicListWindow --------------------------------------------------------------------------

MagicListWindow::MagicListWindow(std::int32_t parentSlot, const RECT& area,
                                 std::int32_t descriptionPanel, const CharacterStats* stats,
                                 std::int32_t listFlag)
    : ListControl(parentSlot, 0, 0, false, false, kRowHeight),
      rect(area),
      panel(descriptionPanel),
      memberStats(stats),
      flag(listFlag) {}

void MagicListWindow::Layout() {
  client = rect;
  outer = rect;
}

std::int32_t MagicListWindow::ToParent(std::int32_t message, std::intptr_t param) {
  if (parent < 0) return 0;
  return WindowManager::Instance()->SendMessage(Slot(), parent, message, param);
}

std::int32_t MagicListWindow::RowCount() { return std::max(0, ToParent(kMsgMagicListRowCount, 0)); }

std::int32_t MagicListWindow::RowMagic(std::int32_t row) {
  if (row < 0 || row >= RowCount()) return -1;
  const std::int32_t id = ToParent(kMsgMagicListRowMagic, row);
  // All negative answers become -1, so Update sees one single value for no magic.
  return id >= 0 ? id : -1;
}

bool MagicListWindow::IsUsable(std::int32_t magicId) {
  return ToParent(kMsgMagicListUsable, magicId) != 0;
}

void MagicListWindow::DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) {
  const std::int32_t id = RowMagic(row);
  // The stats are the caller's own object, held by pointer: it has to outlive the window, and null
  // leaves the rows blank.
  if (id < 0 || memberStats == nullptr) return;
  const bool usable = IsUsable(id);
  DrawIconAndName(layer, x, y, id, *memberStats, usable ? 0 : kGreyColour, !usable);
  // Row 0 is the weapon attack, which has no uses to count.
  if (row > 0) DrawMagicPips(layer, client.right - 16, client.left, y, id, *memberStats);
}

void MagicListWindow::MoveLeft() {
  if (ToParent(kMsgMagicListLeft, 0) == 0) ListControl::MoveLeft();
}

void MagicListWindow::MoveRight() {
  if (ToParent(kMsgMagicListRight, 0) == 0) ListControl::MoveRight();
}

void MagicListWindow::Decide(bool) {
  const std::int32_t id = RowMagic(cursor);
  // An empty row is silent, while an unusable magic gets the buzzer. Usability is asked anew here,
  // so the answer at the moment of choosing counts, not the one last drawn.
  if (id < 0) return;
  if (!IsUsable(id)) {
    PlayBuzzerSound();
    return;
  }
  ToParent(kMsgMagicListDecide, id);
}

void MagicListWindow::Cancel(bool byKey) {
  ToParent(byKey ? kMsgMagicListCancelKey : kMsgMagicListCancelPointer, 0);
}

void MagicListWindow::OnHighlight(bool) { ShowDescription(); }

void MagicListWindow::Update() {
  ListControl::Update();
  // Compares ids, not rows, so a parent that swaps the magic under a resting cursor also gets a
  // new description.
  const std::int32_t id = RowMagic(cursor);
  if (id != shownMagic) {
    shownMagic = id;
    ShowDescription();
  }
}

void MagicListWindow::ShowDescription() {
  const std::int32_t id = RowMagic(cursor);
  const char* text = nullptr;
  if (highlighted && id >= 0 && memberStats != nullptr) text = FormatInfo(info, id, *memberStats);
  SetPanelText(Slot(), panel, text);
}
