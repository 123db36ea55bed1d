#pragma once

#include <cstdint>

#include "game/core/data/data_tables.h"

// How many of each item the party holds: one count per record of the item table, at most 10
// of each and at most 64 kinds of ordinary items (those without flag 0x10). Items are named by
// key, or by their index in the item table. A key that is not in the table is held 0 times,
// has no room and can be neither added nor removed.
struct Inventory {
  static constexpr int kMaxCount = 10;
  static constexpr int kMaxKinds = 64;
  static constexpr std::uint16_t kUnlimitedFlag = 0x10;

  // checkLimit refuses a new ordinary kind once 64 are held. n is at least 1.
  bool Add(int itemKey, int n, bool checkLimit);
  bool AddAt(int itemIndex, int n, bool checkLimit);
  bool Remove(int itemKey, int n);
  bool RemoveAt(int itemIndex, int n);
  // How many more of the item fit.
  int Room(int itemKey) const;
  int Count(int itemKey) const;
  // The number of item records, the length of `counts`.
  static int Size();
  // Kinds held in categories a..b, both included; 0 when b < a.
  int SumRange(int a, int b) const;

  // Holds nothing and rebuilds categoryFirst from the item table.
  void Clear();
  // Takes other's counts into this inventory's own buffer, and its tables.
  void Restore(const Inventory& other);

  // The counts buffer: from the arena bottom, or a temporary block from its top.
  void AllocCounts();
  void AllocCountsTemp();
  void FreeCountsTemp();
  // Keep the buffer across a clear of the record that holds the inventory.
  std::uint8_t* GetCountsBuffer() const { return counts; }
  void SetCountsBuffer(std::uint8_t* buffer) { counts = buffer; }

  std::uint8_t* counts;
  std::int32_t kinds;  // ordinary kinds held
  std::int32_t categoryFirst[kItemCategories];
  std::int32_t categoryKinds[kItemCategories];
};
