#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/state/character_stats.h"
#include "game/menus/list_control.h"

class ChipSet;

// Messages of LearnedMagicList: to its parent 83/84 (left/right: an answer of 0 lets the list
// page itself), 85/86 (cancel by key/by pointer); from its parent 82 (show that member).
inline constexpr std::int32_t kMsgLearnedShowMember = 82;
inline constexpr std::int32_t kMsgLearnedLeft = 83;
inline constexpr std::int32_t kMsgLearnedRight = 84;
inline constexpr std::int32_t kMsgLearnedCancelKey = 85;
inline constexpr std::int32_t kMsgLearnedCancelPointer = 86;

// Messages of MagicListWindow to its parent.
inline constexpr std::int32_t kMsgMagicListLeft = 42;           // answer 0: the list pages
inline constexpr std::int32_t kMsgMagicListRight = 43;          // answer 0: the list pages
inline constexpr std::int32_t kMsgMagicListDecide = 44;         // param: the magic
inline constexpr std::int32_t kMsgMagicListCancelKey = 45;      //
inline constexpr std::int32_t kMsgMagicListCancelPointer = 46;  //
inline constexpr std::int32_t kMsgMagicListRowCount = 47;       // answer: rows
inline constexpr std::int32_t kMsgMagicListRowMagic = 48;       // param row; answer <0: none
inline constexpr std::int32_t kMsgMagicListUsable = 49;         // param magic; nonzero: usable

// Room for a magic's description line in a list (FormatMagicInfo cuts longer ones).
inline constexpr std::size_t kMagicInfoSize = 256;

// The row icon of a magic: element chip 80 + element, or for the weapon attack (kind 0) the
// weapon element's chip 90..93, 94 without one; -1 for none.
std::int32_t MagicRowIcon(std::int32_t magicId, const CharacterStats& stats);
// The use pips of a magic, right to left from `right` 4 pixels apart: the rank's pips, the
// uses left filled (chip 79), the spent ones empty (78). None left of `left`.
void DrawMagicPips(LockInfo* layer, std::int32_t right, std::int32_t left, std::int32_t y,
                   std::int32_t magicId, const CharacterStats& stats);

// Page 0 of the magic menu: a member's learned magic whose rank is above 0, in the order of
// the spell list, with the uses left as pips; nothing is used from it. The cursor and top row
// are remembered per character (MagicFocus and MagicTop at 2c).
class LearnedMagicList final : public ListControl {
 public:
  LearnedMagicList(std::int32_t parentSlot, const RECT& rect, std::int32_t descriptionPanel,
                   std::int32_t memberIndex);

  void Open() override;
  void Layout() override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;
  std::int32_t RowCount() override;
  void DrawRows(LockInfo* layer) override;
  void DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) override;
  void MoveLeft() override;
  void MoveRight() override;
  void Decide(bool byKey) override;
  void Cancel(bool byKey) override;
  void OnHighlight(bool on) override;
  void OnCursorMoved() override;
  void ReportPosition() override;
  void Update() override;

  void ShowMember(std::int32_t memberIndex);
  // The magic of a row, -1 for none.
  std::int32_t RowMagic(std::int32_t row);
  // The character shown, -1 when the member slot holds none.
  std::int32_t Character() const;

  RECT rect;
  std::int32_t panel;
  std::int32_t member;
  std::int32_t shownMagic = -1;
  char info[kMagicInfoSize] = {};

 private:
  void ShowDescription();
  std::int32_t ParentAnswer(std::int32_t message);
};
static_assert(sizeof(LearnedMagicList) <= 1024);

// The magic list of the battle's command input: rows, usability and decisions belong to the
// parent (messages 42-49); unusable magic shows a flat icon and a grey name; row 0 (the
// weapon attack) has no pips.
class MagicListWindow final : public ListControl {
 public:
  // `stats` is the member's computed stats, kept alive by the parent; `flag` is kept for the
  // parent and read by no list operation.
  MagicListWindow(std::int32_t parentSlot, const RECT& rect, std::int32_t descriptionPanel,
                  const CharacterStats* stats, std::int32_t flag);

  void Layout() override;
  std::int32_t RowCount() override;
  void DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) override;
  void MoveLeft() override;
  void MoveRight() override;
  void Decide(bool byKey) override;
  void Cancel(bool byKey) override;
  void OnHighlight(bool on) override;
  void Update() override;

  std::int32_t RowMagic(std::int32_t row);
  bool IsUsable(std::int32_t magicId);

  RECT rect;
  std::int32_t panel;
  std::int32_t shownMagic = -1;
  const CharacterStats* memberStats;
  std::int32_t flag;
  char info[kMagicInfoSize] = {};

 private:
  void ShowDescription();
  std::int32_t ToParent(std::int32_t message, std::intptr_t param);
};
static_assert(sizeof(MagicListWindow) <= 1024);
