#pragma once

#include <cstdint>

#include "game/core/data/data_records.h"
#include "game/core/state/character_stats.h"
#include "game/menus/camp/camp_menu_base.h"

class ChipSet;

// The magic page of the camp menu: a row of member faces over two lists for the selected
// member, the learned magic with its uses (page 0) and the magic castable from the menu
// (page 1), with a description panel below them. Casting heals one member chosen with the
// member picker, or the whole party after a question. The member and page, and each list's
// top row and cursor per character and page, are kept in the game state's menu cursors.
class MagicMenu final : public CampMenuBase {
 public:
  static constexpr std::int32_t kBasePicture = 4110;
  static constexpr std::int32_t kHighlightPicture = 4111;
  static constexpr std::int32_t kCastSound = 0x7020;

  // `portraits`: the camp menu's four portrait chip sets by member slot; `menuChips`: the camp
  // menus' chip set, whose pattern n is the small face of character n.
  MagicMenu(ChipSet* const* portraits, ChipSet* menuChips);

  void Open() override;
  void Close() override;
  void Layout() override;
  void OnShow(bool visible) override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;
  std::int32_t RowCount() override;
  bool RowRect(RECT* out, std::int32_t row) override;
  void DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) override;
  bool OnClick() override;
  void Decide(bool byKey) override;
  // The member row takes no direction keys; its lists step the selection instead.
  void MoveUp() override {}
  void MoveDown() override {}
  void MoveLeft() override {}
  void MoveRight() override {}

  void Select(std::int32_t s);
  void SelectPrevious() { Step(-1); }
  void SelectNext() { Step(1); }
  void CastMagic(std::int32_t magicId);
  // Castable rows of the member in slot `member`, 0 for no member.
  std::int32_t CastableCount(std::int32_t member);
  // The character in member slot `member`, -1 for none.
  static std::int32_t MemberCharacter(std::int32_t member);

  // Set while the menu itself positions the page-1 list, whose report is then not kept.
  bool syncing = false;
  // Member index x 2 + page.
  std::int32_t selection = 0;
  std::int32_t castableList = -1;
  std::int32_t learnedList = -1;
  std::int32_t descriptionPanel = -1;
  // The member slot chosen last since the menu opened.
  std::int32_t lastTarget = 0;
  ChipSet* const* memberPortraits;
  ChipSet* menuChips;
  // The selected member's stats for the page-1 list's questions, filled on each one.
  CharacterStats memberStats;

 private:
  void Step(std::int32_t direction);
  void FocusCurrentList();
  std::int32_t ChooseTarget(const MagicCopy& magic, std::int32_t magicId, std::int32_t target);
  std::int32_t Members() const;
};
static_assert(sizeof(MagicMenu) <= 1024);
