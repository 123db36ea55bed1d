#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "drivers/contracts/screen_records.h"
#include "game/core/base/file_id.h"

// The game's pointer images: file 4101 (SYSTEM.dat entry 5, stored packed) holds records of
// 1,824 bytes, as many as the file holds, and each cursor id names one image and its hot spot.

inline constexpr FileId kCursorImageFile = 0x1005;

// One record: the image the screen library draws (pixels RGB555 in the file, the screen format
// once loaded), then bytes nothing reads.
struct CursorRecord {
  CursorImage image;
  std::uint8_t unread[576];
};
static_assert(sizeof(CursorRecord) == 1824);

// Ids 0..23 are three sets of eight direction arrows (id = 8 x set + direction code); 24 is the
// pointer over an active item, 25 the plain pointer.
inline constexpr std::int32_t kCursorIdCount = 28;
inline constexpr std::int32_t kActivePointer = 24;
inline constexpr std::int32_t kPlainPointer = 25;

struct CursorShape {
  std::int32_t image;
  POINT hotSpot;
};

// Nothing for an id outside 0..27.
std::optional<CursorShape> CursorShapeOf(std::int32_t id);
