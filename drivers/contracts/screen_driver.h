#pragma once

#include <cstddef>
#include <iterator>

#include "drivers/contracts/screen_entries.h"

// The game's table of the screen library: one pointer per bound entry point, in binding order.
// The exports KeepScreen, StoreScreen and SwapScreen have no slot.
struct ScreenDriver {
#define QRV_SCREEN_SLOT_true(name) screen_fn::name name = nullptr;
#define QRV_SCREEN_SLOT_false(name)
#define QRV_SCREEN_ENTRY(name, result, parameters, arguments, bound) QRV_SCREEN_SLOT_##bound(name)
#include "drivers/contracts/screen_entries.def"
#undef QRV_SCREEN_ENTRY
#undef QRV_SCREEN_SLOT_false
#undef QRV_SCREEN_SLOT_true
};

// The names of the table's slots, in table order.
inline constexpr const char* kScreenDriverNames[] = {
#define QRV_SCREEN_NAME_true(name) #name,
#define QRV_SCREEN_NAME_false(name)
#define QRV_SCREEN_ENTRY(name, result, parameters, arguments, bound) QRV_SCREEN_NAME_##bound(name)
#include "drivers/contracts/screen_entries.def"
#undef QRV_SCREEN_ENTRY
#undef QRV_SCREEN_NAME_false
#undef QRV_SCREEN_NAME_true
};

inline constexpr std::size_t kScreenDriverSlotCount = std::size(kScreenDriverNames);
static_assert(kScreenDriverSlotCount == 87);
static_assert(sizeof(ScreenDriver) == kScreenDriverSlotCount * sizeof(void*));

// Fills the table slot by slot, in table order, from lookup(name) -> void* (dlsym or the like).
// Returns the name of the first entry point that lookup does not find (the slots before it are
// filled, it and the rest stay null), or null when every slot was filled.
template <class Lookup>
const char* BindScreenDriver(ScreenDriver& table, Lookup&& lookup) {
#define QRV_SCREEN_BIND_true(name)                               \
  table.name = reinterpret_cast<screen_fn::name>(lookup(#name)); \
  if (table.name == nullptr) return #name;
#define QRV_SCREEN_BIND_false(name)
#define QRV_SCREEN_ENTRY(name, result, parameters, arguments, bound) QRV_SCREEN_BIND_##bound(name)
#include "drivers/contracts/screen_entries.def"
#undef QRV_SCREEN_ENTRY
#undef QRV_SCREEN_BIND_false
#undef QRV_SCREEN_BIND_true
  return nullptr;
}
