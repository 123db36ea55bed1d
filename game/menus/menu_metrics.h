#pragma once

#include <cstdint>

// Values the menus share.

// The pointer glides to a moved cursor over this long.
inline constexpr std::uint32_t kGlideMs = 100;
// The height of a list row.
inline constexpr std::int32_t kRowHeight = 20;
// Text colour of an entry that cannot be chosen.
inline constexpr std::int32_t kGreyColour = 8;
// Frame style of the panels of the camp pages and the shop.
inline constexpr std::int32_t kPanelStyle = 14;
