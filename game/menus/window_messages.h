#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

// Numbered messages between windows. A param is an i32 value, or the address of a record the
// sender owns for the duration of the call. Numbers not listed here are private between a
// window and the children it made.
inline constexpr std::int32_t kMsgClose = 0;
inline constexpr std::int32_t kMsgRefresh = 1;
inline constexpr std::int32_t kMsgPointerMoved = 2;
inline constexpr std::int32_t kMsgPointerClick = 3;
inline constexpr std::int32_t kMsgPointerPressed = 4;
inline constexpr std::int32_t kMsgSetPosition = 5;
inline constexpr std::int32_t kMsgPositionChanged = 6;
inline constexpr std::int32_t kMsgDrawRow = 7;
inline constexpr std::int32_t kMsgRowCount = 8;
inline constexpr std::int32_t kMsgRowWidth = 9;
inline constexpr std::int32_t kMsgCursorMarker = 10;
inline constexpr std::int32_t kMsgLeft = 11;
inline constexpr std::int32_t kMsgRight = 12;
inline constexpr std::int32_t kMsgDecide = 13;
inline constexpr std::int32_t kMsgCancel = 14;
inline constexpr std::int32_t kMsgHighlightedRow = 15;
inline constexpr std::int32_t kMsgSetText = 73;
inline constexpr std::int32_t kMsgScrollPosition = 74;
inline constexpr std::int32_t kMsgScrollRange = 75;
inline constexpr std::int32_t kMsgTopRowChanged = 76;
inline constexpr std::int32_t kMsgSceneReset = 87;
inline constexpr std::int32_t kMsgCloseCaption = 88;

// Message 7.
struct DrawRowParam {
  LockInfo* surface;
  std::int32_t row;
  std::int32_t x;
  std::int32_t y;
  bool scrollBarShown;
};

// Messages 13 and 14; row -1 for a cancel.
struct DecideParam {
  std::int32_t byKey;
  std::int32_t row;
};

// Messages 5 and 6.
struct ListPosition {
  std::int32_t topRow;
  std::int32_t cursorRow;
};

// Message 75.
struct ScrollRange {
  std::int32_t maxTopRow;
  std::int32_t pageRows;
};
