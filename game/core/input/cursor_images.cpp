#include "game/core/input/cursor_images.h"

namespace {

// The arrows' hot spots by direction code 0..7: the tip of an arrow pointing that way.
constexpr POINT kArrowHotSpots[8] = {{0, 12},  {2, 1},   {12, 0},  {22, 1},
                                     {23, 11}, {22, 21}, {11, 24}, {2, 21}};

}  // namespace

std::optional<CursorShape> CursorShapeOf(std::int32_t id) {
  if (id < 0 || id >= kCursorIdCount) return std::nullopt;
  if (id < 24) {
    const std::int32_t set = id / 8;
    const std::int32_t direction = id % 8;
    return CursorShape{10 * set + direction, kArrowHotSpots[direction]};
  }
  return CursorShape{id == kPlainPointer ? 9 : 8, POINT{0, 0}};
}
