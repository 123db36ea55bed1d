/*
 * Carries a list from input to decision over whichever window base it is given. FocusTick maps the
 * menu command to a move, a decision or a cancel, and sends pointer commands through the manager,
 * to be handled in OnMessage. Moves and pointer tests just set the cursor; Update then notices the
 * difference from lastCursor, clamps and calls OnCursorMoved. Subclasses supply RowCount and
 * RowRect, and nearly everything else, from hit tests to drawing, is built on those two. Row
 * rectangles and pointer positions are compared in layer coordinates.
 */
#pragma once

#include <cstdint>
#include <type_traits>

#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/input/input_state.h"
#include "game/menus/framed_window.h"
#include "game/menus/layer_clip.h"
#include "game/menus/menu_metrics.h"
#include "game/menus/system_sounds.h"
#include "game/menus/window.h"
#include "game/menus/window_manager.h"
#include "game/menus/window_messages.h"

// The list behaviour every menu is built on: a cursor row moved by the keys or the pointer, a
// decision, a cancel, the pulsing click highlight. Written once over its base so that the
// plain list (ListWidget) and the framed one (FramedMenu) share it.
template <class Base>
class ListBase : public Base {
 public:
  static constexpr std::int32_t kPointerShape = 24;

  ListBase(std::int32_t parentSlot, std::int32_t initialCursor)
      : Base(parentSlot), cursor(initialCursor) {}

  void Open() override {
    Base::Open();
    dragging = false;
    highlighted = false;
    // The opening cursor does not count as a move. lastRowCount stays 0, so the first Update of a
    // list with rows clamps the cursor and marks the window dirty.
    lastCursor = cursor;
  }
  void Erase() override;
  void Draw(LockInfo* layer) override {
    Base::Draw(layer);
    DrawRows(layer);
  }
  void Tick() override {
    WindowManager& manager = *WindowManager::Instance();
    // Sent in every tick with focus, not only on a press: OnMessage answers it by calling OnClick,
    // which works out whether the highlight is on.
    if (manager.focus == this->Slot()) manager.DispatchInput(this->Slot(), kMsgPointerPressed, 0);
    Update();
  }
  void FocusTick() override;
  void OnFocus(bool gained) override {
    // A drag must not outlive the focus, so StopDrag runs even if none is going on, and EndDrag
    // has to cope with that.
    if (!gained) {
      StopDrag();
      return;
    }
    // Cleared without calling OnHighlight, so the next pressed message reports the highlight anew
    // if it is on.
    highlighted = false;
    ClampCursor();
    OnCursorMoved();
  }
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;

  // ---- The list operations ----
  virtual void DrawRows(LockInfo* layer) {
    const std::int32_t n = RowCount();
    for (std::int32_t row = 0; row < n; ++row) {
      RECT rect;
      // A false result means the row has no place on the screen now, for example when it is
      // scrolled out.
      if (RowRect(&rect, row)) DrawRow(layer, row, rect.left, rect.top);
    }
  }
  virtual void DrawRow(LockInfo*, std::int32_t, std::int32_t, std::int32_t) {}
  virtual bool OnClick();
  // A click that keeps the highlight on the cursor row wherever the pointer is, for the
  // pickers that take the row nearest the pointer.
  bool HighlightCursorRow();
  virtual void MoveUp() { Step(-1); }
  virtual void MoveDown() { Step(1); }
  virtual void MoveLeft() { ClampCursor(); }
  virtual void MoveRight() { ClampCursor(); }
  virtual void PageUp() { MoveUp(); }
  virtual void PageDown() { MoveDown(); }
  virtual void OnPointerMove();
  virtual void DragTo(POINT) {}
  virtual bool CanDrag() { return true; }
  virtual void EndDrag() {}
  // The shift binds before the mask, so this reads one bit of the held keys.
  virtual bool IsDragHeld(POINT) { return (Input.held >> kLeftHeldBit & 1) != 0; }
  virtual void OnHighlight(bool) {}
  virtual void OnCursorMoved() {}
  virtual void Decide(bool) {}
  virtual void Cancel(bool) { CloseWindow(this); }
  virtual bool OnPointerClick();
  virtual bool OnCancelClick() {
    Cancel(false);
    return true;
  }
  virtual void Update() {
    const std::int32_t n = RowCount();
    // A changed row count can leave the cursor past the end, so it is clamped before the cursor is
    // compared below. A cursor moved by that clamp is then reported in the same call.
    if (n != lastRowCount) {
      ClampCursor();
      WindowManager::Instance()->MarkDirty(this->Slot());
    }
    if (cursor != lastCursor) {
      ClampCursor();
      OnCursorMoved();
    }
    lastRowCount = n;
    lastCursor = cursor;
  }
  virtual void BeginDrag() {
    if (!CanDrag()) return;
    dragging = true;
    const POINT p = PointerInLayer();
    // The position is applied at once, before the button is tested, so a button already let go
    // still gives one DragTo and one EndDrag.
    DragTo(p);
    if (!IsDragHeld(p)) StopDrag();
  }
  virtual void StopDrag() {
    dragging = false;
    EndDrag();
  }
  virtual void ClampCursor();
  virtual void MovePointerToCursor(std::uint32_t ms) {
    RECT rect;
    if (!CursorRect(&rect)) return;
    // Aims just inside the right end of the row: for a row from (10, 20) to (110, 40) the point is
    // (102, 28), turned into screen coordinates.
    const POINT p = WindowManager::Instance()->ToScreen(rect.right - 8, rect.top + 8);
    Input.MovePointer(p, ms);
  }
  virtual std::int32_t RowCount() = 0;
  virtual bool RowRect(RECT* out, std::int32_t row) = 0;
  // Fails for an empty list, a disabled cursor row or a row out of view. The highlight, the
  // pointer click and the pointer glide all depend on it.
  virtual bool CursorRect(RECT* out) {
    if (RowCount() < 1 || !IsRowEnabled(cursor)) return false;
    return RowRect(out, cursor);
  }
  virtual bool IsCursorRow(std::int32_t row) { return row == cursor; }
  virtual bool IsRowEnabled(std::int32_t) { return true; }

  // Wrapping moves for subclasses.
  void MoveUpWrap() { Wrap(-1); }
  void MoveDownWrap() { Wrap(1); }
  void SetCursor(std::int32_t row) {
    const std::int32_t before = cursor;
    cursor = row;
    ClampCursor();
    // Compared after clamping, so a request that ends on the old row makes no sound.
    if (cursor != before) PlayCursorSound();
  }
  // Decides only on an existing, enabled cursor row: a list without rows never decides.
  bool CanDecide() { return cursor >= 0 && cursor < RowCount() && IsRowEnabled(cursor); }
  bool Visible() const {
    const WindowManager& manager = *WindowManager::Instance();
    const std::int32_t slot = this->Slot();
    return manager.IsAllocated(slot) && manager.slots[slot].visible != 0;
  }
  POINT PointerInLayer() const {
    return WindowManager::Instance()->ToLayer(Input.pointer.x, Input.pointer.y);
  }
  static bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
  }

  std::int32_t cursor = 0;
  std::int32_t lastCursor = 0;
  std::int32_t lastRowCount = 0;
  bool dragging = false;
  bool highlighted = false;

 private:
  static constexpr int kLeftHeldBit = 32;

  void Step(std::int32_t direction) {
    const std::int32_t before = cursor;
    const std::int32_t n = RowCount();
    // Looks past disabled rows and stops at the ends without wrapping: from row 1 with row 2
    // disabled, a step down lands on 3. If nothing enabled lies that way the cursor stays, and the
    // clamp below still checks it.
    for (std::int32_t row = cursor + direction; row >= 0 && row < n; row += direction) {
      if (IsRowEnabled(row)) {
        cursor = row;
        break;
      }
    }
    ClampCursor();
    if (cursor != before) PlayCursorSound();
  }
  void Wrap(std::int32_t direction) {
    const std::int32_t n = RowCount();
    if (n < 1) return;
    const std::int32_t before = cursor;
    std::int32_t row = cursor;
    for (std::int32_t i = 0; i < n; ++i) {
      // The remainder of a negative number is negative in C++, so n is added before the second
      // one: from row 0 of 5, going up gives (-1 + 5) % 5 = 4.
      row = ((row + direction) % n + n) % n;
      // Back at the start means no other row is enabled. The count of n steps also ends the loop
      // when the cursor began outside the list.
      if (row == before) break;
      if (IsRowEnabled(row)) {
        cursor = row;
        break;
      }
    }
    ClampCursor();
    if (cursor != before) PlayCursorSound();
  }
};

using ListWidget = ListBase<Window>;
using FramedMenu = ListBase<FramedWindow>;

// ---- Out-of-line members ---------------------------------------------------------------------

template <class Base>
void ListBase<Base>::Erase() {
  WindowManager& manager = *WindowManager::Instance();
  // FramedMenu keeps the framed window's erase.
  if constexpr (!std::is_same_v<Base, Window>) {
    Base::Erase();
  } else if (manager.backgroundMode && this->parent < 0) {
    LockInfo layer;
    if (ScreenHandles.layer == nullptr || !ScreenTable.Lock(ScreenHandles.layer, &layer)) return;
    const RECT clip = ClipToSurface(layer, this->outer);
    // The picture is laid from the layer's origin and clipped to the window, so it lines up with
    // the background around it.
    if (!IsEmptyRect(clip)) manager.backgroundPicture.DrawRect(&layer, 0, 0, &clip);
    ScreenTable.Unlock(&layer);
  }
}

template <class Base>
void ListBase<Base>::FocusTick() {
  WindowManager& manager = *WindowManager::Instance();
  // Copied now because the handlers below may close this window, and the check at the end must not
  // read the slot from the object.
  const std::int32_t slot = this->Slot();
  const std::int32_t before = cursor;
  // Decide and Cancel get true from the key commands here and false from the pointer paths, so a
  // subclass can tell them apart.
  switch (MenuCommandFromInput()) {
    case 1:
      MoveUp();
      break;
    case 2:
      MoveDown();
      break;
    case 3:
      MoveLeft();
      break;
    case 4:
      MoveRight();
      break;
    case 5:
      if (CanDecide()) Decide(true);
      break;
    case 6:
      Cancel(true);
      break;
    case 8:
      manager.DispatchInput(slot, kMsgPointerClick, 0);
      break;
    case 9:
      OnCancelClick();
      break;
    case 10:
      PageUp();
      // The pointer goes along with the cursor; left behind in mouse mode, it could pull the
      // cursor back to the row under it at the next pointer move.
      if (cursor != before) MovePointerToCursor(kGlideMs);
      break;
    case 11:
      PageDown();
      if (cursor != before) MovePointerToCursor(kGlideMs);
      break;
    default:
      manager.DispatchInput(slot, kMsgPointerMoved, 0);
      break;
  }
  // A decision or a cancel may have closed the window or given its slot to another. Update runs
  // only if the slot is allocated, not closing and still holds this object.
  if (manager.IsAllocated(slot) && manager.slots[slot].closing == 0 &&
      manager.WindowAt(slot) == this) {
    Update();
  }
}

template <class Base>
std::int32_t ListBase<Base>::OnMessage(std::int32_t from, std::int32_t message,
                                       std::intptr_t param) {
  switch (message) {
    case kMsgRefresh:
      MovePointerToCursor(kGlideMs);
      return 0;
    case kMsgPointerMoved:
      OnPointerMove();
      return 0;
    case kMsgPointerClick:
      return OnPointerClick() ? 1 : 0;
    case kMsgPointerPressed: {
      const bool r = OnClick();
      // OnHighlight is called on a change, not for each message, so a subclass can start or stop
      // an effect there.
      if (r != highlighted) {
        highlighted = r;
        OnHighlight(r);
      }
      return highlighted ? 1 : 0;
    }
    default:
      return Base::OnMessage(from, message, param);
  }
}

template <class Base>
void ListBase<Base>::ClampCursor() {
  const std::int32_t n = RowCount();
  // An empty list parks the cursor on 0, which is not a valid row; CanDecide and CursorRect check
  // the count for that reason.
  if (n < 1) {
    cursor = 0;
    return;
  }
  if (cursor < 0) cursor = 0;
  if (cursor > n - 1) cursor = n - 1;
  std::int32_t previous = -1;
  for (std::int32_t row = 0; row < cursor; ++row) {
    if (IsRowEnabled(row)) previous = row;
  }
  // Takes the first enabled row from the cursor on, otherwise the last enabled one before it. With
  // rows 2 to 4 of 5 disabled, a cursor on 3 goes back to 1. If no row is enabled it stays where
  // it is.
  for (std::int32_t row = cursor; row < n; ++row) {
    if (IsRowEnabled(row)) {
      cursor = row;
      return;
    }
  }
  if (previous >= 0) cursor = previous;
}

template <class Base>
bool ListBase<Base>::OnClick() {
  if (!Visible()) return false;
  // During a drag the highlight holds wherever the pointer is, and the stored rectangle is not
  // renewed.
  if (dragging) {
    Input.SetCursor(kPointerShape);
    return true;
  }
  WindowManager& manager = *WindowManager::Instance();
  const std::int32_t slot = this->Slot();
  RECT rect;
  if (Input.mouseMode) {
    // In mouse mode the pointer must be on the cursor row itself. OnPointerMove brings the cursor
    // there first, so the two work as a pair.
    if (!CursorRect(&rect) || !Contains(rect, PointerInLayer())) return false;
    manager.clickHighlight = true;
    manager.clickRect = rect;
    Input.SetCursor(kPointerShape);
    // Pointing at the cursor row is enough to take the focus, unless the slot refuses it.
    if (manager.slots[slot].noFocus == 0) manager.SetFocus(slot);
    return true;
  }
  // Without the mouse the pointer's place is ignored and the window must already have the focus.
  if (manager.focus != slot || !CursorRect(&rect)) return false;
  manager.clickHighlight = true;
  manager.clickRect = rect;
  Input.SetCursor(kPointerShape);
  return true;
}

template <class Base>
bool ListBase<Base>::HighlightCursorRow() {
  if (!Visible()) return false;
  if (!dragging) {
    RECT cell;
    if (!CursorRect(&cell)) return false;
    WindowManager& manager = *WindowManager::Instance();
    manager.clickHighlight = true;
    manager.clickRect = cell;
  }
  Input.SetCursor(kPointerShape);
  return true;
}

template <class Base>
void ListBase<Base>::OnPointerMove() {
  if (!Visible() || !Input.mouseMode) return;
  const POINT p = PointerInLayer();
  // While dragging, the pointer drives DragTo and the cursor does not follow the rows. The release
  // is tested after the last position has been applied.
  if (dragging) {
    DragTo(p);
    if (!IsDragHeld(p)) StopDrag();
    return;
  }
  const std::int32_t n = RowCount();
  for (std::int32_t row = 0; row < n; ++row) {
    RECT rect;
    // Disabled rows are passed over, and a pointer outside the rows leaves the cursor alone. The
    // new cursor is picked up by the next Update, without a sound.
    if (IsRowEnabled(row) && RowRect(&rect, row) && Contains(rect, p)) {
      cursor = row;
      return;
    }
  }
}

template <class Base>
bool ListBase<Base>::OnPointerClick() {
  RECT rect;
  // The click counts only on the cursor row, so one elsewhere in the window returns false and
  // decides nothing.
  if (!Visible() || !CanDecide() || !CursorRect(&rect) || !Contains(rect, PointerInLayer())) {
    return false;
  }
  // Focus is taken before deciding, so a window opened by Decide can take it over. No member is
  // touched after Decide, which may close this window.
  WindowManager::Instance()->SetFocus(this->Slot());
  Decide(false);
  return true;
}
