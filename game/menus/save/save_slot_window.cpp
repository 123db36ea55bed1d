/*
 * Lists the eight save slots of one page and reports what the player does with them to its owner.
 * ReadRows fills the rows from the files when the list opens and on each page change or reread
 * message, so drawing touches no file. The list does not turn its own page or judge a choice: it
 * sends a message, and the owner answers with kSlotListSetPage or acts on the row. Pages 1 to 10
 * cover slots 8 to 87, which leaves slots 0 and 1 out of the list.
 */
#include "game/menus/save/save_slot_window.h"

#include <algorithm>
#include <cstdio>

#include "game/core/base/exceptions.h"
#include "game/core/data/settings.h"
#include "game/core/save/save_file.h"
#include "game/core/save/save_name.h"
#include "game/core/text/text_writer.h"
#include "game/core/world/game.h"
#include "game/menus/layer_clip.h"
#include "game/menus/save/save_texts.h"
#include "host/file_time.h"

namespace {

constexpr std::int32_t kPromptRow = 1;
constexpr std::int32_t kPromptColour = 8;
constexpr std::int32_t kErrorColour = 3;
constexpr std::int32_t kEmptyColour = 8;
constexpr std::int32_t kLastUsedChip = 16;
constexpr std::int32_t kTimeFontSize = 14;

}  // namespace

// Slot 19 gives 19 / 8 = page 2; slot 3 gives 0, raised to 1; slot 100 gives 12, lowered to 10.
std::int32_t SlotPage(std::int32_t slot) { return std::clamp(slot / kSlotsPerPage, 1, kSlotPages); }

void ReadSlotRow(SaveSlotRow& row, std::int32_t slot) {
  row = SaveSlotRow{};
  row.slot = slot;
  // Set ahead of the read, so that a damaged file counts as existing with an error and only a
  // missing one is cleared.
  row.exists = true;
  try {
    row.level = ReadSaveHeader(row.place, slot);
  } catch (const FileException& e) {
    // Code 0 is taken as a missing file, an ordinary empty slot; any other code marks the row as
    // unreadable.
    if (e.code == 0) {
      row.exists = false;
    } else {
      row.error = true;
    }
    return;
  }
  const std::optional<std::string> name = SaveFileName(slot);
  host::LocalTime time;
  const host::FileTimeStatus status =
      name ? host::FileModifiedLocalTime(*name, &time) : host::FileTimeStatus::kNoFile;
  // The file can vanish between the header read and this query, so its absence is checked a second
  // time.
  if (status == host::FileTimeStatus::kNoFile) {
    row.exists = false;
    return;
  }
  if (status == host::FileTimeStatus::kBadTime) {
    row.error = true;
    return;
  }
  // The order is fixed by SaveSlotRow::fileTime, and DrawRow picks the fields by index.
  const std::int32_t fields[9] = {time.second,     time.minute,    time.hour,
                                  time.dayOfMonth, time.month,     time.year,
                                  time.weekday,    time.dayOfYear, time.daylight};
  std::copy(std::begin(fields), std::end(fields), row.fileTime);
}

SaveSlotWindow::SaveSlotWindow(std::int32_t parentSlot, std::int32_t firstPage,
                               std::int32_t initialRow, std::int32_t left, std::int32_t top)
    : ListWidget(parentSlot, initialRow),
      page(std::clamp(firstPage, 1, kSlotPages)),
      x(left),
      y(top) {}

std::int32_t SaveSlotWindow::ToParent(std::int32_t message, std::intptr_t param) {
  // Without a parent there is nobody to tell; a slot of -1 would broadcast.
  if (parent < 0) return 0;
  return WindowManager::Instance()->SendMessage(Slot(), parent, message, param);
}

void SaveSlotWindow::Layout() {
  client = RECT{x, y, x + kWidth, y + kSlotsPerPage * kRowHeight};
  outer = client;
}

void SaveSlotWindow::Open() {
  ListWidget::Open();
  ReadRows();
}

void SaveSlotWindow::ReadRows() {
  // Page 2 reads slots 16 to 23. Each call opens the files again, so the rows match the disk only
  // as of the last read.
  for (std::int32_t i = 0; i < kSlotsPerPage; ++i) ReadSlotRow(rows[i], page * kSlotsPerPage + i);
}

bool SaveSlotWindow::RowRect(RECT* out, std::int32_t row) {
  if (row < 0 || row >= kSlotsPerPage) return false;
  *out = RECT{client.left, client.top + kRowHeight * row, client.right,
              client.top + kRowHeight * row + kRowHeight};
  return true;
}

std::int32_t SaveSlotWindow::OnMessage(std::int32_t from, std::int32_t message,
                                       std::intptr_t param) {
  switch (message) {
    case kSlotListSetPage:
      // The page is clamped before the fall-through, because ReadRows computes slot numbers from
      // it.
      page = std::clamp(static_cast<std::int32_t>(param), 1, kSlotPages);
      [[fallthrough]];
    case kSlotListReread:
      ReadRows();
      WindowManager::Instance()->MarkDirty(Slot());
      return 0;
    default:
      return ListWidget::OnMessage(from, message, param);
  }
}

void SaveSlotWindow::DrawRow(LockInfo* layer, std::int32_t row, std::int32_t left,
                             std::int32_t top) {
  if (row < 0 || row >= kSlotsPerPage) return;
  TextWriter writer;
  writer.SetOrigin(left + 4, top + 2);
  // Before a mode is chosen only row 1 draws, and it draws the prompt in place of its slot.
  if (!rowsShown) {
    if (row != kPromptRow) return;
    writer.SetColour(kPromptColour);
    writer.Draw(layer, kChooseModeText);
    return;
  }
  const SaveSlotRow& r = rows[row];
  // Tested before exists, since an unreadable file has both flags set and must not look like an
  // empty slot.
  if (r.error) {
    writer.SetColour(kErrorColour);
    writer.Draw(layer, kReadErrorText);
    return;
  }
  if (!r.exists) {
    writer.SetColour(kEmptyColour);
    writer.Draw(layer, kNoDataText);
    return;
  }
  const Game* game = Game::Instance();
  if (r.slot == Settings.SaveNumber && game != nullptr && game->systemChips != nullptr) {
    DrawLayerChip(*game->systemChips, layer, left + 4, top + 2, kLastUsedChip);
  }
  writer.SetCursor(12, 0);
  writer.SetColour(0);
  // The header's place is NUL-terminated within its 16 bytes.
  char text[48];
  std::snprintf(text, sizeof text, "Lv%2d %-14s ", r.level, r.place);
  writer.Draw(layer, text);
  writer.size = kTimeFontSize;
  writer.Move(0, 2);
  // The stored month counts from 0, so it gets 1 added: month 0, day 3, 9:05 prints as 01/03
  // 09:05.
  std::snprintf(text, sizeof text, "%.2d/%.2d %.2d:%.2d", r.fileTime[4] + 1, r.fileTime[3],
                r.fileTime[2], r.fileTime[1]);
  writer.Draw(layer, text);
}

void SaveSlotWindow::MoveLeft() { ToParent(kSlotListPreviousPage, 0); }

void SaveSlotWindow::MoveRight() { ToParent(kSlotListNextPage, 0); }

void SaveSlotWindow::Decide(bool) {
  if (cursor < 0 || cursor >= kSlotsPerPage) return;
  // Sends empty and damaged rows too and leaves the refusal to the owner. The address points into
  // this window, so it holds good only until the next ReadRows.
  ToParent(kSlotListChosen, reinterpret_cast<std::intptr_t>(&rows[cursor]));
}

void SaveSlotWindow::Cancel(bool byKey) { ToParent(kSlotListCancel, byKey ? 1 : 0); }
