#pragma once

#include <cstdint>

#include "game/menus/camp/camp_menu_base.h"

class Bitmap;
struct SaveSlotRow;

// The camp menu's save and load page: four modes (save, load, delete, end) chosen on the
// page's picture, the page tabs and the slot list for the first three, a two-row list for the
// end. Opened for a direct request from the status panel it is locked to that mode, and any
// cancel in it ends the camp menu.
class SaveLoadMenu final : public CampMenuBase {
 public:
  static constexpr RECT kRect{224, 32, 480, 288};
  static constexpr std::int32_t kModes = 4;
  static constexpr std::int32_t kSaveMode = 0;
  static constexpr std::int32_t kLoadMode = 1;
  static constexpr std::int32_t kDeleteMode = 2;
  static constexpr std::int32_t kEndMode = 3;

  SaveLoadMenu() : CampMenuBase(-1, 0) {}

  void Open() override;
  void Close() override;
  void Layout() override;
  void OnShow(bool visible) override;
  void OnFocus(bool gained) override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;
  std::int32_t RowCount() override { return kModes; }
  bool RowRect(RECT* out, std::int32_t row) override;
  bool IsCursorRow(std::int32_t row) override { return !inactive && row == mode; }
  bool IsRowEnabled(std::int32_t row) override { return !direct || row == mode; }
  void MoveLeft() override;
  void MoveRight() override;
  void MoveUp() override;
  void MoveDown() override;
  void PageUp() override;
  void PageDown() override;
  void Decide(bool byKey) override;
  void Cancel(bool byKey) override;
  // Also reads the page tabs' picture.
  void SetPictures(std::int32_t baseId, std::int32_t highlightId) override;

  void SetMode(std::int32_t m, bool focus);
  void SetPage(std::int32_t p);
  void SaveToSlot(std::int32_t s);
  void LoadFromSlot(std::int32_t s);
  void DeleteSlot(std::int32_t s);
  void ReturnToTitle();
  void EndGame();
  // Ends the program: no resume slot, the ambient sound off, music and screen faded out.
  [[noreturn]] void QuitProgram();

  bool inactive = true;
  bool direct = false;
  std::int32_t mode = kSaveMode;
  std::int32_t page = 1;
  std::int32_t tabs = -1;
  std::int32_t slotList = -1;
  std::int32_t endList = -1;
  // An arena block, released with the camp menu's arena.
  Bitmap* tabPicture = nullptr;

 private:
  void MoveTo(std::int32_t row);
  // The page keys: the mode's list is focused and paged, 1 and 10 wrapping.
  void StepPage(std::int32_t direction);
  void ChooseSlot(const SaveSlotRow& row);
  void CancelFromChild(bool byKey);
  // Focuses the mode's list and glides the pointer onto its cursor.
  void FocusModeList();
  void SetSlotListActive(bool active);
  std::int32_t To(std::int32_t slot, std::int32_t message, std::intptr_t param);
};
static_assert(sizeof(SaveLoadMenu) <= 1024);
