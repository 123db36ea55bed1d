/*
 * Runs a camp page where the player picks a party member from a row of faces and casts that
 * member's magic. One number, selection, encodes both member and page. Select turns it into what
 * is on screen: it shows and focuses one of two child lists, hides the other and saves the choice
 * in the game state. The focused list reports back through OnMessage, where left and right become
 * Step, a decision becomes CastMagic, and questions about rows are answered from freshly computed
 * stats. Open has to create the child windows before it calls Select, which needs their slots.
 */
#include "game/menus/camp/magic_menu.h"

#include <algorithm>

#include "game/core/audio/sound_mixer.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/world/game.h"
#include "game/core/world/running_game.h"
#include "game/menus/camp/camp_menu_base.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/camp/camp_pages.h"
#include "game/menus/camp/castable_magic.h"
#include "game/menus/camp/magic_cost_list.h"
#include "game/menus/camp/magic_lists.h"
#include "game/menus/camp/magic_menu_texts.h"
#include "game/menus/camp/member_picker.h"
#include "game/menus/layer_clip.h"
#include "game/menus/select_window.h"
#include "game/menus/text_panel.h"

namespace {

constexpr std::int32_t kFaceWidth = 64;
constexpr std::int32_t kFaceHeight = 32;
constexpr std::int32_t kMagicPanelHeight = 54;
constexpr std::int32_t kPanelTextStyle = 14;
// Both offsets count from the client top. 34 clears the 32-pixel face row with 2 pixels to spare,
// and the 158 pixels down to 192 hold nine whole rows of 16 with 14 left over.
constexpr std::int32_t kListTop = 34;
constexpr std::int32_t kListBottom = 192;
constexpr std::int32_t kListRowHeight = 16;
constexpr std::int32_t kPageZeroChip = 18;
constexpr std::int32_t kPageOneChip = 19;
constexpr std::uint32_t kHalfAlpha = 16;
// Effect kind of a magic that acts on one member; every other kind acts on the whole party.
constexpr std::uint16_t kOneMember = 3;
// Negative so that it can't be mistaken for a member slot; CastMagic tests for target < 0.
constexpr std::int32_t kCancelled = -1;

// Focus to a child that may be missing (-1 would leave no window focused).
void FocusChild(std::int32_t slot) {
  if (slot >= 0) WindowManager::Instance()->SetFocus(slot);
}

// A page number read from the saved cursors, which may hold anything.
std::int32_t SavedPage(std::int32_t c) { return LiveState()->MagicPage[c] == 1 ? 1 : 0; }

}  // namespace

Window* NewMagicPage(ChipSet* const* portraits, ChipSet* menuChips) {
  return NewWindow<MagicMenu>(portraits, menuChips);
}

// Both pointers are kept, not what they point to, so the portrait array and the chip set must
// outlive the menu.
MagicMenu::MagicMenu(ChipSet* const* portraits, ChipSet* chips)
    : CampMenuBase(-1, 0), memberPortraits(portraits), menuChips(chips) {}

std::int32_t MagicMenu::Members() const { return Game::Instance()->state->Party.Count(); }

// Checks the slot against the fixed party size, not the current member count, and turns an id past
// the character table into -1. Callers index per-character arrays with the result, so they test it
// for a negative value first.
std::int32_t MagicMenu::MemberCharacter(std::int32_t member) {
  const Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr || member < 0 || member >= Party::kSlots) {
    return -1;
  }
  const std::int32_t who = game->state->Party.Who[member];
  return who < kCharacterCount ? who : -1;
}

// Works on a local record, so counting another member's magic doesn't overwrite memberStats. A
// member whose stats can't be computed counts as having nothing to cast.
std::int32_t MagicMenu::CastableCount(std::int32_t member) {
  CharacterStats stats;
  const Game& game = *Game::Instance();
  if (!ComputeMemberStats(game, stats, MemberCharacter(member))) return 0;
  return CountCastableMagic(game, stats);
}

void MagicMenu::Layout() {
  client = kCampPageRect;
  outer = kCampPageRect;
}

std::int32_t MagicMenu::RowCount() { return Members(); }

// Faces stand side by side: row 2 covers x from client.left + 128 up to client.left + 192.
bool MagicMenu::RowRect(RECT* out, std::int32_t row) {
  if (row < 0 || row >= RowCount()) return false;
  const std::int32_t x = client.left + kFaceWidth * row;
  *out = RECT{x, client.top, x + kFaceWidth, client.top + kFaceHeight};
  return true;
}

void MagicMenu::Open() {
  lastTarget = 0;
  // With an empty party, max(0, count - 1) keeps the clamp's upper bound from falling below its
  // lower one, which std::clamp doesn't allow. With four members, a saved 7 becomes 3.
  const std::int32_t count = Members();
  // The saved member may be anything; with members, the first slot holding a character
  // stands in for one that holds none.
  std::int32_t m = std::clamp(LiveState()->MagicMember, 0, std::max(0, count - 1));
  if (MemberCharacter(m) < 0) {
    for (std::int32_t i = 0; i < count; ++i) {
      if (MemberCharacter(i) >= 0) {
        m = i;
        break;
      }
    }
  }
  const std::int32_t c = MemberCharacter(m);
  // Member 2 with saved page 1 gives 5. If that member has nothing castable now, the next line
  // drops it to 4, the learned page.
  selection = 2 * m + (c >= 0 ? SavedPage(c) : 0);
  if (selection % 2 == 1 && CastableCount(m) == 0) selection = 2 * m;

  CampMenuBase::Open();
  SetPictures(kBasePicture, kHighlightPicture);
  // Without a member the page shows its picture only.
  if (c < 0) {
    // Returns before any child window is created, so there is no list to take the focus.
    WindowManager::Instance()->SetNoFocus(Slot());
    return;
  }

  // Both lists get the same area, because Select shows one and hides the other.
  const RECT listArea = FitRectToRows(
      RECT{client.left, client.top + kListTop, client.left + 256, client.top + kListBottom},
      kListRowHeight);
  // The panel comes first because both lists are given its slot to write descriptions to.
  if (auto* panel = NewWindow<TextPanel>(
          Slot(),
          RECT{client.left, client.bottom - kMagicPanelHeight, client.left + 256, client.bottom},
          kPanelTextStyle)) {
    OpenWindow(panel, -1);
    descriptionPanel = panel->Slot();
  }
  if (auto* costs = NewWindow<MagicCostList>(Slot(), listArea, descriptionPanel, false)) {
    OpenWindow(costs, -1);
    castableList = costs->Slot();
  }
  if (auto* learned = NewWindow<LearnedMagicList>(Slot(), listArea, descriptionPanel, m)) {
    OpenWindow(learned, -1);
    learnedList = learned->Slot();
  }
  // Select runs last, once the slots are known; it hides one list, then focuses and positions the
  // other.
  WindowManager::Instance()->SetNoFocus(Slot());
  Select(selection);
}

void MagicMenu::Close() {
  WindowManager& manager = *WindowManager::Instance();
  for (const std::int32_t child : {descriptionPanel, castableList, learnedList}) {
    // A slot of -1 would broadcast.
    if (child >= 0) manager.SendMessage(Slot(), child, kMsgClose, 0);
  }
  CampMenuBase::Close();
}

// Switches to member s / 2 and page s % 2. The test for s < 0 is needed beside the character test,
// since -1 / 2 is 0 in C++ and would pass as member 0. A rejected s leaves the selection and the
// saved cursors as they were.
void MagicMenu::Select(std::int32_t s) {
  const std::int32_t c = MemberCharacter(s / 2);
  if (s < 0 || c < 0) return;
  WindowManager& manager = *WindowManager::Instance();
  GameState& state = *LiveState();
  selection = s;
  state.MagicMember = s / 2;
  state.MagicPage[c] = s % 2;
  if (s % 2 == 1) {
    // Showing and positioning the list can make it report a position. While syncing is set,
    // OnMessage drops that report, so it can't overwrite the saved values before they are read
    // below.
    syncing = true;
    manager.Show(learnedList, false);
    manager.Show(castableList, true);
    FocusChild(castableList);
    // Each character has two entries, one per page: character 3 uses index 7 here, and the learned
    // list uses index 6. The record is a local, so the list has to read it during the send.
    ListPosition position{state.MagicTop[2 * c + 1], state.MagicFocus[2 * c + 1]};
    if (castableList >= 0) {
      manager.SendMessage(Slot(), castableList, kMsgSetPosition,
                          reinterpret_cast<std::intptr_t>(&position));
    }
    syncing = false;
  } else {
    manager.Show(learnedList, true);
    FocusChild(learnedList);
    manager.Show(castableList, false);
    // Only the member is sent, since the learned list restores its own cursor and top row for each
    // character.
    if (learnedList >= 0) manager.SendMessage(Slot(), learnedList, kMsgLearnedShowMember, s / 2);
  }
  manager.MarkDirty(Slot());
}

// Walks the member and page pairs in one direction, passing over slots without a character and
// castable pages with no rows. If it comes round to the current selection, nothing changes and no
// sound plays.
void MagicMenu::Step(std::int32_t direction) {
  const std::int32_t n = 2 * Members();
  if (n < 1) return;
  std::int32_t s = selection;
  for (std::int32_t i = 0; i < n; ++i) {
    // Adding n before the second remainder wraps backward steps: with n = 8, going back from 0
    // gives -1, then 7.
    s = ((s + direction) % n + n) % n;
    if (s == selection) return;
    if (MemberCharacter(s / 2) < 0) continue;
    if (s % 2 == 1 && CastableCount(s / 2) == 0) continue;
    Select(s);
    PlayPickSound();
    return;
  }
}

void MagicMenu::FocusCurrentList() { FocusChild(selection % 2 == 1 ? castableList : learnedList); }

// A click on the faces must hand the focus back to the visible list, because the face row ignores
// the direction keys.
bool MagicMenu::OnClick() {
  if (!CampMenuBase::OnClick()) return false;
  FocusCurrentList();
  return true;
}

void MagicMenu::Decide(bool byKey) {
  if (byKey) return;
  const std::int32_t member = cursor;
  const std::int32_t c = MemberCharacter(member);
  if (c < 0) return;
  // Clicking the selected member's face flips its page: selection 5 becomes 4. Clicking another
  // face goes to that character's saved page, or to page 0 when nothing is castable.
  std::int32_t page = member == selection / 2 ? 1 - selection % 2 : SavedPage(c);
  if (page == 1 && CastableCount(member) == 0) page = 0;
  const std::int32_t s = 2 * member + page;
  if (s == selection) return;
  Select(s);
  PlayPickSound();
}

void MagicMenu::OnShow(bool visible) {
  WindowManager& manager = *WindowManager::Instance();
  // Select brings back just the list of the current page, along with its focus and position;
  // hiding has to cover both lists and the panel.
  if (visible) {
    Select(selection);
    manager.Show(descriptionPanel, true);
  } else {
    manager.Show(descriptionPanel, false);
    manager.Show(castableList, false);
    manager.Show(learnedList, false);
  }
}

void MagicMenu::DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) {
  const std::int32_t c = MemberCharacter(row);
  if (c < 0) return;
  const bool selected = row == selection / 2;
  if (menuChips != nullptr)
    DrawLayerPattern(*menuChips, layer, x, y + 16, c, selected ? 0 : kHalfAlpha);
  ChipSet* chips = Game::Instance()->systemChips;
  if (chips == nullptr) return;
  DrawLayerChip(*chips, layer, x + 32, y + 16, kPageZeroChip, selection == 2 * row ? 0 : kHalfAlpha,
                0);
  // The second page icon appears only if that page can be opened, the same test that Step and
  // Decide use.
  if (CastableCount(row) > 0) {
    DrawLayerChip(*chips, layer, x + 48, y + 16, kPageOneChip,
                  selection == 2 * row + 1 ? 0 : kHalfAlpha, 0);
  }
}

std::int32_t MagicMenu::OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) {
  const Game& game = *Game::Instance();
  const std::int32_t c = MemberCharacter(selection / 2);
  switch (message) {
    case kMsgPositionChanged: {
      const auto* position = reinterpret_cast<const ListPosition*>(param);
      // Keeps positions the player caused on the castable list; reports from the learned list fail
      // the sender test.
      if (!syncing && from == castableList && c >= 0 && position != nullptr) {
        LiveState()->MagicTop[2 * c + 1] = position->topRow;
        LiveState()->MagicFocus[2 * c + 1] = position->cursorRow;
      }
      return 0;
    }
    case kCampTakeFocus:
      FocusCurrentList();
      return 0;
    case kMagicListLeft:
    case kMsgLearnedLeft:
      SelectPrevious();
      // A nonzero answer tells the list that the menu has moved the selection; on 0 it would page
      // itself.
      return 1;
    case kMagicListRight:
    case kMsgLearnedRight:
      SelectNext();
      return 1;
    case kMagicListDecide:
      CastMagic(static_cast<std::int32_t>(param));
      return 0;
    case kMagicListCancelByKey:
    case kMsgLearnedCancelKey:
      Cancel(true);
      return 0;
    case kMagicListCancelByPointer:
    case kMsgLearnedCancelPointer:
      Cancel(false);
      return 0;
    case kMagicListRowCount:
      // Stats are computed anew for each question, so answers after a cast already reflect the MP
      // spent.
      return ComputeMemberStats(game, memberStats, c) ? CountCastableMagic(game, memberStats) : 0;
    case kMagicListRowMagic:
      if (!ComputeMemberStats(game, memberStats, c)) return -1;
      return CastableMagicAt(game, memberStats, static_cast<std::int32_t>(param));
    case kMagicListUsable:
      if (!ComputeMemberStats(game, memberStats, c)) return 0;
      return IsCastableNow(game, memberStats, static_cast<std::int32_t>(param)) ? 1 : 0;
    case kMagicListOwner: {
      // The list hands its own record: an answer cannot carry a pointer.
      auto* out = reinterpret_cast<CharacterStats*>(param);
      return out != nullptr && ComputeMemberStats(game, *out, c) ? 1 : 0;
    }
    default:
      return CampMenuBase::OnMessage(from, message, param);
  }
}

// Returns the chosen slot or a negative value on cancel, and blocks until the player answers. For
// party-wide magic the 0 just means yes, but CastMagic still stores it as lastTarget, so the next
// member picker starts at slot 0.
std::int32_t MagicMenu::ChooseTarget(const MagicCopy& magic, std::int32_t magicId,
                                     std::int32_t target) {
  WindowManager& manager = *WindowManager::Instance();
  if (magic.EffectKind() == kOneMember) {
    manager.Show(descriptionPanel, false);
    RECT area = client;
    // The picker takes the place of the hidden description panel, or the whole page if that panel
    // doesn't exist.
    if (manager.IsAllocated(descriptionPanel)) area = manager.WindowAt(descriptionPanel)->client;
    // The complement turns the mask of valid targets into the mask of refused ones: with bits 0
    // and 2 set, slots 1 and 3 are refused.
    RunMemberPicker(Slot(), area, &target, memberPortraits,
                    ~Game::Instance()->GetMagicTargets(magicId));
    FocusChild(castableList);
    manager.Show(descriptionPanel, true);
    return target;
  }
  AskParams ask;
  ask.result = 0;
  ask.cancelValue = 1;
  ask.prompt = kMagicCastPrompt;
  ask.decideSound = -1;
  ask.cancelSound = -1;
  target = AskChoice(ask) == 0 ? 0 : kCancelled;
  FocusChild(castableList);
  return target;
}

void MagicMenu::CastMagic(std::int32_t magicId) {
  Game& game = *Game::Instance();
  const std::int32_t caster = MemberCharacter(selection / 2);
  if (caster < 0) return;
  MagicCopy magic;
  game.GetMagic(magic, magicId);
  const std::int32_t target = ChooseTarget(magic, magicId, lastTarget);
  // Cancelling ends here, before any MP is spent and with lastTarget unchanged.
  if (target < 0) {
    PlayCancelSound();
    return;
  }
  Mixer.Play(kCastSound, false);
  const bool one = magic.EffectKind() == kOneMember;
  const std::int32_t first = one ? target : 0;
  const std::int32_t last = one ? target : Members() - 1;
  // Each application returns the cost and the last one is kept, so a party-wide cast is paid for
  // once, not once per member. If no slot held a character, nothing is spent.
  std::uint16_t cost = 0;
  bool applied = false;
  for (std::int32_t slot = first; slot <= last; ++slot) {
    const std::int32_t who = MemberCharacter(slot);
    // A slot naming nobody is no target and must not zero the cost.
    if (who < 0) continue;
    cost = game.ApplyMagicToMember(caster, who, magicId, 0);
    applied = true;
  }
  if (applied) game.SpendMp(game.state->Party.CharacterStatus[caster], cost);
  lastTarget = target;
  WindowManager& manager = *WindowManager::Instance();
  manager.MarkDirty(castableList);
  manager.MarkDirty(Slot());
}
