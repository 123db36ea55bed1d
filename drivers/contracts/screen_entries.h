#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "drivers/contracts/screen_records.h"
#include "host/window_messages.h"

// The entry points of the screen library, generated from the one list in screen_entries.def.
//
// To generate code from the list, define
//   QRV_SCREEN_ENTRY(name, result, parameters, arguments, bound)
// and include "drivers/contracts/screen_entries.def"; the file undefines nothing, so #undef the
// macro afterwards.

// One function-pointer type per entry point, named after it.
namespace screen_fn {
#define QRV_SCREEN_ENTRY(name, result, parameters, arguments, bound) \
  using name = result(*) parameters;
#include "drivers/contracts/screen_entries.def"
#undef QRV_SCREEN_ENTRY
}  // namespace screen_fn

// Every exported name, in list order.
inline constexpr const char* kScreenEntryNames[] = {
#define QRV_SCREEN_ENTRY(name, result, parameters, arguments, bound) #name,
#include "drivers/contracts/screen_entries.def"
#undef QRV_SCREEN_ENTRY
};

inline constexpr std::size_t kScreenEntryCount = std::size(kScreenEntryNames);
static_assert(kScreenEntryCount == 90);
