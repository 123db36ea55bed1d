#pragma once

#include <cstdint>

#include "game/menus/list_widget.h"

// Messages between the slot list and its owner.
inline constexpr std::int32_t kSlotListSetPage = 23;       // owner to list: page 1..10
inline constexpr std::int32_t kSlotListReread = 24;        // owner to list
inline constexpr std::int32_t kSlotListPreviousPage = 25;  // list to owner
inline constexpr std::int32_t kSlotListNextPage = 26;      // list to owner
inline constexpr std::int32_t kSlotListChosen = 27;        // list to owner: SaveSlotRow address
inline constexpr std::int32_t kSlotListCancel = 28;        // list to owner: byKey

inline constexpr std::int32_t kSlotPages = 10;
inline constexpr std::int32_t kSlotsPerPage = 8;

// What a slot's header and file time say, as the list shows it.
struct SaveSlotRow {
  std::int32_t slot = 0;
  std::int32_t level = 1;
  char place[16] = {};
  // second, minute, hour, day of month, month 0-11, year, weekday, day of year, daylight flag.
  std::int32_t fileTime[9] = {};
  bool exists = false;
  bool error = false;
};

// The page of the slot nearest to `slot`: 1 below the first page, 10 above the last.
std::int32_t SlotPage(std::int32_t slot);

// Reads one slot's row: header first, then the file's modification time.
void ReadSlotRow(SaveSlotRow& row, std::int32_t slot);

// Eight save slots of one page, 20 pixels a row. Until its owner shows the rows (no mode
// chosen yet) it shows only a prompt; the owner also keeps its slot inactive meanwhile.
// The tab strip over the slot lists.
inline constexpr std::int32_t kTabPicture = 4122;

class SaveSlotWindow final : public ListWidget {
 public:
  static constexpr std::int32_t kRowHeight = 20;
  static constexpr std::int32_t kWidth = 256;

  SaveSlotWindow(std::int32_t parentSlot, std::int32_t page, std::int32_t initialRow,
                 std::int32_t x, std::int32_t y);

  void Open() override;
  void Layout() override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;
  std::int32_t RowCount() override { return kSlotsPerPage; }
  bool RowRect(RECT* out, std::int32_t row) override;
  void DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) override;
  void MoveLeft() override;
  void MoveRight() override;
  void Decide(bool byKey) override;
  void Cancel(bool byKey) override;

  void ReadRows();

  std::int32_t page;
  // Kept apart from the slot's active flag, which a modal loop clears while a notice is up.
  bool rowsShown = true;
  std::int32_t x;
  std::int32_t y;
  SaveSlotRow rows[kSlotsPerPage];

 private:
  std::int32_t ToParent(std::int32_t message, std::intptr_t param);
};
static_assert(sizeof(SaveSlotWindow) <= 1024);
