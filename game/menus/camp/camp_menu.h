#pragma once

#include <cstdint>

#include "game/menus/camp/camp_menu_base.h"

class ChipSet;

// The menu the player opens on the field: six rows at the left of the view (magic, items,
// equipment, tactics, save/load, options), each owning a page to its right of which exactly
// one is shown. Deciding on a row shows its page and gives it the focus; a page's messages 19
// to 22 end the menu with a result for the system menu.
class CampMenu final : public CampMenuBase {
 public:
  static constexpr std::int32_t kRows = 6;
  static constexpr RECT kRect{32, 112, 176, 304};
  static constexpr std::int32_t kMenuPicture = 4108;
  static constexpr std::int32_t kMenuHighlightPicture = 4109;
  static constexpr std::int32_t kMenuChipFile = 4143;
  static constexpr std::int32_t kMenuPatternFile = 4144;
  static constexpr std::int32_t kPortraitPatternFile = 70;
  static constexpr std::int32_t kItemRow = 1;
  static constexpr std::int32_t kSaveLoadRow = 4;

  // *result := 0; the page messages set 1 to 4.
  explicit CampMenu(std::int32_t* resultCode);

  void Open() override;
  void Close() override;
  void Layout() override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;
  void Decide(bool byKey) override;
  // Every cancel closes the whole menu.
  void Cancel(bool byKey) override;
  void MoveLeft() override;
  void MoveRight() override;
  std::int32_t RowCount() override { return kRows; }
  bool RowRect(RECT* out, std::int32_t row) override;
  bool IsCursorRow(std::int32_t row) override { return row == shownRow; }
  bool IsRowEnabled(std::int32_t row) override;
  // Also loads the member portraits and the camp menus' chips the pages draw with.
  void SetPictures(std::int32_t baseId, std::int32_t highlightId) override;

  std::int32_t* result;
  std::int32_t shownRow = 0;
  std::int32_t pages[kRows] = {-1, -1, -1, -1, -1, -1};
  ChipSet* memberPortraits[4] = {};
  ChipSet* menuChips = nullptr;

 private:
  void MakePages();
};
