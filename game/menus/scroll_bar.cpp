/*
 * Draws a vertical scroll bar for a parent list and turns clicks, held areas and thumb drags into
 * a new position. ThumbLength and ThumbTop supply the geometry for RowRect, Draw and DragTo, so
 * the picture and the hit areas agree. A pointer press runs Decide, which starts the drag and
 * makes the first step; DragTo then repeats steps or follows the thumb. Moves made here reach the
 * parent through TellParent, while positions and ranges that arrive in OnMessage are not echoed
 * back.
 */
#include "game/menus/scroll_bar.h"

#include <algorithm>

#include "game/core/world/game.h"
#include "host/clock.h"

namespace {

// After the step made by the press itself, a held arrow or page area waits 500 ms, then steps at
// intervals of at least 66 ms.
constexpr std::uint32_t kFirstRepeatMs = 500;
constexpr std::uint32_t kRepeatMs = 66;

}  // namespace

void ScrollBar::Open() {
  ListWidget::Open();
  WindowManager::Instance()->SetNoFocus(Slot());
}

void ScrollBar::Layout() {
  // The bar takes its place from the right edge of the owner's client area, so the owner has to be
  // laid out first.
  const Window* owner = WindowManager::Instance()->WindowAt(parent);
  if (owner == nullptr) {
    client = outer = RECT{};
    return;
  }
  const RECT& p = owner->client;
  client = RECT{p.right - kWidth, p.top, p.right, p.bottom};
  outer = client;
}

std::int32_t ScrollBar::ThumbLength() const {
  const std::int64_t track = std::int64_t{client.bottom} - client.top - 32;
  const std::int64_t rows = std::int64_t{pageRows} + maxPosition;
  // The thumb gets the visible share of the track between the arrows. For a bar 200 high with
  // pageRows 10 and maxPosition 30, the track is 168 and the thumb 10 * 168 / 40 = 42.
  const std::int64_t length = rows > 0 ? pageRows * track / rows : track;
  return static_cast<std::int32_t>(std::max<std::int64_t>(length, kMinThumb));
}

std::int32_t ScrollBar::ThumbTop() const {
  const std::int32_t first = client.top + 16;
  // With no range the thumb rests at the top.
  if (maxPosition <= 0) return first;
  // The distance the thumb can travel. In that bar, with its top at 0, it is 126, so position 15
  // of 30 puts the thumb at 16 + 63 = 79.
  const std::int64_t run = std::int64_t{client.bottom} - 16 - ThumbLength() - first;
  return static_cast<std::int32_t>(first + run * position / maxPosition);
}

bool ScrollBar::RowRect(RECT* out, std::int32_t row) {
  const std::int32_t thumbTop = ThumbTop();
  const std::int32_t thumbEnd = thumbTop + ThumbLength();
  RECT r{client.left, 0, client.right, 0};
  switch (row) {
    case 0:
      r.top = client.top;
      r.bottom = client.top + 16;
      break;
    case 1:
      r.top = client.bottom - 16;
      r.bottom = client.bottom;
      break;
    case 2:
      r.top = client.top + 16;
      r.bottom = thumbTop;
      break;
    case 3:
      r.top = thumbEnd;
      r.bottom = client.bottom - 16;
      break;
    case 4:
      r.top = thumbTop;
      r.bottom = thumbEnd;
      break;
    default:
      return false;
  }
  // An empty area, such as the upper page area while the thumb rests at the top, is no row, and
  // out stays untouched.
  if (r.bottom <= r.top) return false;
  *out = r;
  return true;
}

void ScrollBar::Draw(LockInfo* layer) {
  const Game* game = Game::Instance();
  if (game == nullptr || game->systemChips == nullptr) return;
  ChipSet& chips = *game->systemChips;
  const std::int32_t x = client.left;
  const auto chip = [&](std::int32_t y, std::int32_t n) { DrawLayerChip(chips, layer, x, y, n); };
  chip(client.top, dragging && pressedArea == 0 ? 49 : 48);
  chip(client.top + 16, 50);
  for (std::int32_t y = client.top + 32; y + 16 <= client.bottom - 48; y += 16) chip(y, 51);
  chip(client.bottom - 48, 51);
  chip(client.bottom - 32, 52);
  chip(client.bottom - 16, dragging && pressedArea == 1 ? 54 : 53);
  const std::int32_t top = ThumbTop();
  const std::int32_t length = ThumbLength();
  chip(top - 8, 55);
  // The last middle piece is pulled up to stay 16 above the bottom cap: a length of 42 puts the
  // pieces at top + 8 and top + 18, not top + 24.
  for (std::int32_t y = top + 8; y < top + length - 8; y += 16) {
    chip(std::min(y, top + length - 24), 56);
  }
  chip(top + length - 8, 57);
}

std::int32_t ScrollBar::OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) {
  switch (message) {
    case kMsgScrollPosition:
      if (position != static_cast<std::int32_t>(param)) {
        position = static_cast<std::int32_t>(param);
        Redraw();
      }
      return 0;
    case kMsgScrollRange: {
      const auto* range = reinterpret_cast<const ScrollRange*>(param);
      if (range == nullptr) return 0;
      if (maxPosition != range->maxTopRow || pageRows != range->pageRows) {
        maxPosition = range->maxTopRow;
        pageRows = range->pageRows;
        Redraw();
      }
      // A shorter range can leave the old position beyond its end, so the clamp has to follow the
      // storing of the new maximum.
      const std::int32_t clamped = std::clamp(position, 0, std::max(0, maxPosition));
      if (clamped != position) {
        position = clamped;
        Redraw();
      }
      return 0;
    }
    default:
      return ListWidget::OnMessage(from, message, param);
  }
}

bool ScrollBar::OnClick() {
  const bool claimed = ListWidget::OnClick();
  // Scroll bars never pulse.
  if (claimed) WindowManager::Instance()->clickHighlight = false;
  if (Visible()) {
    const WindowManager& manager = *WindowManager::Instance();
    const RECT up =
        manager.RectToScreen(RECT{client.left, client.top, client.right, client.top + 16});
    const RECT down =
        manager.RectToScreen(RECT{client.left, client.bottom - 16, client.right, client.bottom});
    const RECT column = manager.RectToScreen(client);
    Input.AddSnapRect((up.left + up.right) / 2, (up.top + up.bottom) / 2, up);
    Input.AddSnapRect((down.left + down.right) / 2, (down.top + down.bottom) / 2, down);
    Input.AddSnapRect((column.left + column.right) / 2, -1, column);
  }
  return claimed;
}

void ScrollBar::Decide(bool byKey) {
  if (byKey) return;
  // BeginDrag comes before Step because Step needs the pressedArea that CanDrag records. A press
  // on the thumb itself, area 4, steps nothing.
  BeginDrag();
  const std::int32_t before = position;
  Step(pressedArea);
  TellParent(before);
  Redraw();
}

bool ScrollBar::CanDrag() {
  pressedArea = cursor;
  // Keeps the thumb from jumping to the pointer when grabbed: a thumb top of 79 and a pointer at
  // 85 give -6.
  grabOffset = ThumbTop() - PointerInLayer().y;
  lastRepeat = host::NowMs();
  repeatDelay = kFirstRepeatMs;
  return true;
}

void ScrollBar::DragTo(POINT p) {
  const std::uint32_t now = host::NowMs();
  const std::int32_t before = position;
  if (pressedArea >= 0 && pressedArea <= 3) {
    // Unsigned subtraction stays right when the millisecond count wraps. A late call still makes a
    // single step.
    if (now - lastRepeat >= repeatDelay) {
      Step(pressedArea);
      lastRepeat = now;
      repeatDelay = kRepeatMs;
    }
  } else if (pressedArea == 4) {
    const std::int32_t first = client.top + 16;
    const std::int64_t track = std::int64_t{client.bottom} - 16 - ThumbLength() - first;
    // A track of no length does not move the thumb.
    if (track > 0) {
      // The inverse of ThumbTop. In the same bar, grabOffset -6 and a pointer at 127 ask for a
      // thumb top of 121, which is 105 below first, so the position is 30 * 105 / 126 = 25.
      const std::int64_t at = std::int64_t{maxPosition} * (grabOffset + p.y - first) / track;
      position =
          static_cast<std::int32_t>(std::clamp<std::int64_t>(at, 0, std::max(0, maxPosition)));
    }
  }
  TellParent(before);
}

void ScrollBar::EndDrag() {
  Redraw();
  Input.SetCursor(kPointerShape);
}

void ScrollBar::Step(std::int32_t area) {
  std::int32_t delta = 0;
  switch (area) {
    case 0:
      delta = -1;
      break;
    case 1:
      delta = 1;
      break;
    case 2:
      delta = -pageRows;
      break;
    case 3:
      delta = pageRows;
      break;
    default:
      return;
  }
  position = std::clamp(position + delta, 0, std::max(0, maxPosition));
}

void ScrollBar::Redraw() { WindowManager::Instance()->MarkDirty(Slot()); }

void ScrollBar::TellParent(std::int32_t before) {
  // A bar already at its end does not move, so it sends the parent nothing.
  if (position == before) return;
  if (parent >= 0)
    WindowManager::Instance()->SendMessage(Slot(), parent, kMsgTopRowChanged, position);
  Redraw();
}
