#pragma once

#include <cstdint>

// Private messages between the camp menu and its pages. The pickers and pages keep their
// own message numbers in their own headers.
inline constexpr std::int32_t kCampFocusBack = 16;      // broadcast: a page's cancel key
inline constexpr std::int32_t kCampTakeFocus = 17;      // camp menu to the shown page
inline constexpr std::int32_t kCampCloseAll = 18;       // broadcast: every camp window closes
inline constexpr std::int32_t kCampShowWorldMap = 19;   // result 1
inline constexpr std::int32_t kCampRest = 20;           // result 2
inline constexpr std::int32_t kCampLoadSlot = 21;       // result 3
inline constexpr std::int32_t kCampReturnToTitle = 22;  // result 4
