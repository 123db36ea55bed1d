// The software cursor of the input state: the game draws the pointer into the back buffer
// just before a flip and erases it from the saved background before it draws the next frame.

#include <utility>

#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/input/input_state.h"

namespace {

// The hot spot of a record's cursor; records only ever hold ids that were drawn.
POINT HotSpotOf(std::int32_t cursorId) {
  const std::optional<CursorShape> shape = CursorShapeOf(cursorId);
  return shape ? shape->hotSpot : POINT{0, 0};
}

}  // namespace

std::int32_t InputState::SetCursor(std::int32_t id) {
  cursorId = id;
  return id;
}

void InputState::DrawCursor(LockInfo* lock, bool show) {
  CursorSaveRecord& record = *currentRecord;
  record.cursorId = -1;
  if (cursorId < 0 || !mouseMode || !show) return;
  // An id without a shape, or whose image the file does not hold, draws nothing; the record
  // stays empty, so nothing is erased either.
  const std::optional<CursorShape> shape = CursorShapeOf(cursorId);
  if (!shape || shape->image >= cursorImageCount) return;
  record.cursorId = cursorId;
  ScreenTable.DrawCursor(lock, record.x - shape->hotSpot.x, record.y - shape->hotSpot.y,
                         &cursorImages[shape->image].image, record.buffer);
}

void InputState::EraseCursor(LockInfo* lock, std::int32_t record, const RECT* clip) {
  CursorSaveRecord& saved = record == 0 ? *currentRecord : *otherRecord;
  if (saved.cursorId < 0) return;
  const POINT hotSpot = HotSpotOf(saved.cursorId);
  ScreenTable.EraseCursor(lock, saved.x - hotSpot.x, saved.y - hotSpot.y, saved.buffer, clip);
  if (record == 0) saved.cursorId = -1;
}

void InputState::SwapCursorRecords() {
  // Each page of a full-screen flipping chain keeps its own saved background.
  if (ScreenTable.IsFullScreen() && Settings.frame.sync) std::swap(currentRecord, otherRecord);
}

void InputState::ResetCursorRecords() {
  for (CursorSaveRecord& record : records) {
    record.x = 0;
    record.y = 0;
    record.cursorId = -1;
  }
  currentRecord = &records[0];
  otherRecord = &records[1];
}
