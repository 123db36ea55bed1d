#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "host/library.h"

namespace qrvtest {

// Fills a plug-in's table of entry points (one function pointer a slot, `names` in slot order)
// from an open library, as the game binds it; a null name leaves its slot null. Fails with the
// first name the library does not export, leaving `table` as it was.
template <class Table, std::size_t N>
::testing::AssertionResult BindTable(const host::Library& library, const char* const (&names)[N],
                                     Table& table) {
  static_assert(std::is_trivially_copyable_v<Table> && sizeof(Table) == N * sizeof(void*));
  void* slots[N] = {};
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == nullptr) continue;
    slots[i] = library.Symbol(names[i]);
    if (slots[i] == nullptr) return ::testing::AssertionFailure() << names[i] << " is missing";
  }
  std::memcpy(&table, slots, sizeof table);
  return ::testing::AssertionSuccess();
}

}  // namespace qrvtest
